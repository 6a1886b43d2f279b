// SPDX-License-Identifier: GPL-2.0
//
// Finding a node of a blob by path as libfdt's fdt_path_offset() does, with
// its aliases (a path that does not start with '/' begins with a property of
// /aliases), but without recursion and with loop detection: libfdt follows
// an alias by calling itself, so a looping alias overflows its stack.
#pragma once

#include <map>
#include <string>
#include <string_view>

namespace tavik::tool {

struct fdt_lookup {
	int offset;	   // the node's offset; negative when not found
	std::string error; // why not: "alias loop (a -> b -> a)", ...
	// Whether libfdt would fault on the path (a loop, an alias that is not
	// a string), not merely find nothing.
	bool fault = false;
};

// Aliases that take the place of those of /aliases: what an overlay sets
// there before libfdt looks its targets up.
using alias_overrides = std::map<std::string, std::string, std::less<>>;

// Where libfdt's fdt_path_offset(@fdt, @path) ends, or why it would not end
// there, with @overrides in place of the aliases of the same names.  @fdt
// must have passed fdt_check_full().
fdt_lookup find_fdt_path(const void *fdt, std::string_view path,
			 const alias_overrides &overrides = {});

// The length of the longest node path in @fdt ("/a/b" is 4).
std::size_t longest_fdt_path(const void *fdt);

// The text of a property value that is one NUL-terminated string; empty
// with @ok false when it is not.
std::string_view fdt_string_value(const void *value, int length, bool &ok);

} // namespace tavik::tool
