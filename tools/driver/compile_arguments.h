// SPDX-License-Identifier: GPL-2.0
//
// The arguments of a compile command that decide how a source parses, and
// the rest, which are dropped: options that write files (dependency files,
// outputs, compilation records), load code or more options (plugins,
// response files, cc1 and backend options) or change the language.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tavik::tool {

struct parse_arguments {
	std::vector<std::string> kept;	  // include folders, macros, target, language mode
	std::vector<std::string> dropped; // as written; an option and its value as one text
};

// Splits @args (a compiler's arguments, without the compiler itself) into
// those kept for parsing and those dropped.  Arguments that are not options
// (the source, other inputs) are dropped.
parse_arguments parsing_arguments(const std::vector<std::string> &args);

// The words of a compile database's "command", unquoted as a POSIX shell
// would split them ('...', "..." with \" and \\, and \ outside quotes).
// Throws tool_error for an unterminated quote.
std::vector<std::string> split_command(std::string_view command);

} // namespace tavik::tool
