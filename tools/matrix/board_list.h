// SPDX-License-Identifier: GPL-2.0
//
// The boards of a run: the trees named on the command line, then every .dts
// under each --boards folder, recursively, in path order.
#pragma once

#include <string>
#include <vector>

namespace tavik::tool::matrix {

// Throws tool_error for a folder that cannot be listed or holds no .dts.
std::vector<std::string> board_files(const std::vector<std::string> &trees,
				     const std::vector<std::string> &folders);

} // namespace tavik::tool::matrix
