// SPDX-License-Identifier: GPL-2.0
//
// A driver's C file parsed by libclang with the arguments of its build.
#pragma once

#include "tools/driver/driver_scan.h"

#include <clang-c/Index.h>

#include <string>
#include <vector>

namespace tavik::tool {

class translation_unit {
public:
	// Parses @file with the compile_commands.json entry for it (when
	// options.build_dir has one), then options' -I and -D.  Parsing goes on
	// past missing headers; each is noted on stderr.  Throws tool_error when
	// the file cannot be read or parsed at all.
	translation_unit(const std::string &file, const scan_options &options);
	~translation_unit();
	translation_unit(const translation_unit &) = delete;
	translation_unit &operator=(const translation_unit &) = delete;

	CXTranslationUnit get() const { return tu_; }
	// The main file's name as libclang spells it in locations.
	const std::string &main_file() const { return main_file_; }

private:
	CXIndex index_ = nullptr;
	CXTranslationUnit tu_ = nullptr;
	std::string main_file_;
};

// The compiler arguments for @file: its compile_commands.json entry in
// @build_dir without the compiler, the output and the file itself (with the
// entry's folder as the working directory), or none when there is no entry.
std::vector<std::string> database_arguments(const std::string &build_dir, const std::string &file);

} // namespace tavik::tool
