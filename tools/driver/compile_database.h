// SPDX-License-Identifier: GPL-2.0
//
// A build folder's compile_commands.json (the kernel writes one with
// scripts/clang-tools/gen_compile_commands.py): the entry of one source,
// with the arguments that decide how it parses.
#pragma once

#include "tools/driver/compile_arguments.h"

#include <optional>
#include <string>
#include <vector>

namespace tavik::tool {

struct compile_entry {
	std::string directory;	   // absolute: where the command runs
	parse_arguments arguments; // without the compiler
	// For an entry derived from another source's: that source, as the
	// database names it, and how it was chosen.
	std::string derived_from;
	std::string derived_how;
};

// The entry of @file (a path as the user gave it, relative to the current
// folder) in @build_dir/compile_commands.json.  An entry names its source
// absolutely or relative to its "directory".  Returns nothing when no entry
// names @file.  Throws usage_error when the folder has no database, and
// tool_error naming the database when it cannot be read or is not a list of
// entries with "directory", "file" and "arguments" or "command".
std::optional<compile_entry> find_compile_entry(const std::string &build_dir,
						const std::string &file);

// Every source @build_dir/compile_commands.json names, absolute, in its
// order.  Throws as find_compile_entry() does.
std::vector<std::string> database_sources(const std::string &build_dir);

// For a @file the database has no entry for (a driver not in this build's
// configuration, or in no build yet): the entry of a neighbour, the first
// source by name in the same folder, else in the nearest folder above or
// beside it, with its source, its module names (KBUILD_MODNAME and the
// rest) and its Makefile's flags (ccflags-y, CFLAGS_<obj>.o) replaced by
// @file's.  Nothing when the database names no source at all.  Throws as
// find_compile_entry() does.
std::optional<compile_entry> derive_compile_entry(const std::string &build_dir,
						  const std::string &file);

} // namespace tavik::tool
