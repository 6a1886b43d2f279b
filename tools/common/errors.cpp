// SPDX-License-Identifier: GPL-2.0
#include "tools/common/errors.h"

namespace tavik::tool {

namespace {
// Holds the command name in a function-local static, built on first use, which the setter
// overwrites by reference.
std::string &current_command()
{
	static std::string name = "tavik";
	return name;
}
} // namespace

const std::string &command_name()
{
	return current_command();
}

void set_command_name(std::string name)
{
	current_command() = std::move(name);
}

} // namespace tavik::tool
