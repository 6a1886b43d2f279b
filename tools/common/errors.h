// SPDX-License-Identifier: GPL-2.0
//
// The errors that end a `tavik` command: each ends it with exit status 2 and
// a one-line message on stderr, beginning with the command's name.  Other
// folders derive their own (a plan's line, a trace's record) from tool_error.
#pragma once

#include <stdexcept>
#include <string>

namespace tavik::tool {

// Any failure that ends the command before it has a result: a file that
// cannot be read or written, a driver that cannot be parsed.
class tool_error : public std::runtime_error {
public:
	using std::runtime_error::runtime_error;
};

// The command line asks for something the command cannot take: an unknown
// reader, a missing or unused option, a number out of range.
class usage_error : public tool_error {
public:
	using tool_error::tool_error;
};

// The tree cannot be used: unreadable file, dtc failure, bad blob, no node at
// the given path.  The message names the file.
class tree_error : public tool_error {
public:
	using tool_error::tool_error;
};

// The command in use, as the tool's messages begin with it: "tavik read";
// "tavik" until a subcommand is known.
const std::string &command_name();
void set_command_name(std::string name);

} // namespace tavik::tool
