// SPDX-License-Identifier: GPL-2.0
//
// Loading the tree a command reads: a .dtb as it is, a .dts compiled with dtc
// first.
#pragma once

#include "host/device_tree.h"

#include <filesystem>

namespace tavik::tool {

// Loads @file: a name ending in ".dts" is compiled with dtc into a temporary
// blob (removed again), anything else is read as a blob.  Throws tree_error
// with a one-line message that names @file and the reason.
host::device_tree load_tree(const std::filesystem::path &file);

} // namespace tavik::tool
