// SPDX-License-Identifier: GPL-2.0
//
// The two ways a `tavik` command fails before or instead of running a reader.
// Both end the command with exit status 2 and a one-line message on stderr.
#pragma once

#include <stdexcept>
#include <string>

namespace tavik::tool {

// Any failure that ends the command without running the reader.
class tool_error : public std::runtime_error {
public:
	using std::runtime_error::runtime_error;
};

// The command line asks for something the reader cannot take: an unknown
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
