// SPDX-License-Identifier: GPL-2.0
//
// The host model's run of the generated kernel API calls (kapi_gen.h): each
// call through kernel_api::evaluate() on the live tree, printed in the lines
// the KUnit module prints for the kernel's own run of it.
#pragma once

#include "host/device_tree.h"
#include "kapi_gen.h"

#include <string>
#include <vector>

namespace tavik::kapi_test {

// The lines of call @index of @shape on @tree (live, holding the subtree of
// @shape's seed): the call, the log records it wrote, what it returned,
// stored and handed back ("not known" when the model does not answer), and
// each node whose reference count it changed, by how much.
std::vector<std::string> generated_call_lines(const host::device_tree &tree,
					      const kapi_gen_tree &shape, unsigned int index);

} // namespace tavik::kapi_test
