// SPDX-License-Identifier: GPL-2.0
//
// The generated subtree as device-tree source: every node of the seed's
// shape (gen.h) with its properties p0, p1, ... and, on most nodes, a
// compatible list.  Every value is written as bytes, so that what the tree
// holds is exactly what was generated: cells, string lists with empty and
// unterminated strings, integer texts in every form kstrtoint meets, and
// plain bytes of odd lengths.
#pragma once

#include "gen.h"

#include <string>

namespace tavik::gen {

// The subtree as a .dtsi fragment, to be included inside a root node.
std::string subtree_dtsi(const tavik_gen_tree &tree);

} // namespace tavik::gen
