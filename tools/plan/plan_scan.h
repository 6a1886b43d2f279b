// SPDX-License-Identifier: GPL-2.0
//
// A driver's reads, found in its C source with libclang: every tavik_read_*
// call with its constant arguments evaluated, as a plan.
#pragma once

#include "tools/driver/scan_options.h"
#include "tools/plan/plan.h"

#include <string>
#include <vector>

namespace tavik::tool {

// The reads of @file in source order.  A read whose node is the probed
// device's own is planned on "match:" the driver's of_device_id table.  A
// call with an argument that is not a constant is kept with not_evaluated
// set.  Missing headers do not stop it; throws tool_error when the file
// cannot be parsed at all.
std::vector<plan_read> scan_driver(const std::string &file, const scan_options &options);
// The same for the C text @text, read as the file @file.
std::vector<plan_read> scan_driver_text(const std::string &file, const std::string &text,
					const scan_options &options);

} // namespace tavik::tool
