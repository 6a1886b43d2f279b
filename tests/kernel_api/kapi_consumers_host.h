// SPDX-License-Identifier: GPL-2.0
//
// The host model's answers to the lookups' calls on real providers
// (consumer_calls.h), in the lines the KUnit module prints for the kernel's.
#pragma once

#include "host/device_tree.h"

#include <string>
#include <vector>

namespace tavik::kapi_test {

// The lines of consumer call @index on @tree (live, holding the providers'
// fixture at its root).  Where the model leaves the provider's answer
// unknown, the line is the provider's as the fixture makes it: the gpio
// line the property's entry names, the fixed regulator's voltage, an enable
// that succeeds.
std::vector<std::string> consumer_call_lines(const host::device_tree &tree, unsigned int index);

} // namespace tavik::kapi_test
