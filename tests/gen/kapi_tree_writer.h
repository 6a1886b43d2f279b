// SPDX-License-Identifier: GPL-2.0
//
// The kernel API's generated subtree as device-tree source: every node of
// the seed's shape (kapi_gen.h) with its phandle, and, drawn from the seed,
// a compatible list, a status, a cells count, a phandle list with
// arguments ("refs", whose entries now and then have too few or too many
// arguments, an empty entry or no node behind them), gpio and supply
// references, and properties p0, p1, ... of every length: cells, 64-bit
// pairs, string lists of the call's words, odd runs of bytes and nothing.
#pragma once

#include "kapi_gen.h"

#include <string>

namespace tavik::gen {

// The subtree as a .dtsi fragment, to be included inside a root node.
std::string kapi_subtree_dtsi(const kapi_gen_tree &tree);

} // namespace tavik::gen
