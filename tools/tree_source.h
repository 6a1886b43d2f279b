// SPDX-License-Identifier: GPL-2.0
//
// Loading the tree a command reads: a .dtb as it is, a .dts compiled with dtc
// first.
#pragma once

#include "host/device_tree.h"

#include <filesystem>
#include <vector>

namespace CLI {
class App;
}

namespace tavik::tool {

// How a command's tree is built: the folders a .dts's #include searches after
// its own, and the overlays applied over the base tree, in order.
struct tree_options {
	std::vector<std::filesystem::path> include_dirs;
	std::vector<std::filesystem::path> overlays;
};

// Adds -I DIR and --overlay FILE (both repeatable) to @command.
void add_tree_options(CLI::App &command, tree_options &options);

// Loads @file: a name ending in ".dts" is compiled with dtc into a temporary
// blob (removed again), anything else is read as a blob.  Throws tree_error
// with a one-line message that names @file and the reason.
host::device_tree load_tree(const std::filesystem::path &file, const tree_options &options = {});

} // namespace tavik::tool
