// SPDX-License-Identifier: GPL-2.0
//
// How a driver's C source is parsed: its build's include folders, macros,
// headers and compile database, and the limits of the parse.
#pragma once

#include "tools/tree/limited_child.h"

#include <string>
#include <vector>

namespace CLI {
class App;
}

namespace tavik::tool {

// How the driver is compiled, so that its macros resolve as in the real
// build: include folders, macro definitions and headers included first, and
// a folder holding a compile_commands.json whose entry for the file is used
// first; and the limits of the parse.
struct scan_options {
	std::vector<std::string> include_dirs;
	std::vector<std::string> defines;
	std::vector<std::string> include_files;
	std::string build_dir;
	bool verbose = false; // name the build's arguments that are dropped
	// A folder of saved parses kept between runs (tools/driver/parse_cache.h),
	// or "" for none.
	std::string parse_cache;
	// The parse's: far above what a kernel driver needs (about 1 s and
	// 150 MiB).
	process_limits limits = { .memory_bytes = std::uint64_t { 2048 } << 20,
				  .cpu_seconds = 20,
				  .file_bytes = std::uint64_t { 512 } << 20,
				  .wall_seconds = 20 };
};

// Adds -I DIR, -D NAME[=VALUE], --include FILE (all repeatable), -p
// BUILD_DIR, --verbose and the parse's limits to @command; with
// @short_flags false the first three are --from-I, --from-D and
// --from-include, for `tavik check`, whose -I is the tree's.
void add_scan_options(CLI::App &command, scan_options &options, bool short_flags);

} // namespace tavik::tool
