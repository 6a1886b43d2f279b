// SPDX-License-Identifier: GPL-2.0
//
// A build folder's compile_commands.json (the kernel writes one with
// scripts/clang-tools/gen_compile_commands.py): the entry of one source,
// with the arguments that decide how it parses.
#pragma once

#include "tools/driver/compile_arguments.h"

#include <optional>
#include <string>

namespace tavik::tool {

struct compile_entry {
	std::string directory;	   // absolute: where the command runs
	parse_arguments arguments; // without the compiler
};

// The entry of @file (a path as the user gave it, relative to the current
// folder) in @build_dir/compile_commands.json.  An entry names its source
// absolutely or relative to its "directory".  Returns nothing when no entry
// names @file.  Throws usage_error when the folder has no database, and
// tool_error naming the database when it cannot be read or is not a list of
// entries with "directory", "file" and "arguments" or "command".
std::optional<compile_entry> find_compile_entry(const std::string &build_dir,
						const std::string &file);

} // namespace tavik::tool
