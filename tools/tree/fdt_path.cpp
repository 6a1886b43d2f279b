// SPDX-License-Identifier: GPL-2.0
#include "tools/tree/fdt_path.h"

#include <libfdt.h>

#include <cstring>
#include <set>
#include <vector>

namespace tavik::tool {

namespace {

// Walks "/a/b..." from @offset one component at a time, as libfdt does
// (a component without '@' also matches "name@unit").
int walk(const void *fdt, int offset, std::string_view path)
{
	std::size_t at = 0;
	while (at < path.size()) {
		// Repeated slashes count as one and a trailing slash is ignored, so an empty @path or "/"
		// gives back @offset itself.
		while (at < path.size() && path[at] == '/')
			at++;
		if (at == path.size())
			return offset;
		// For the last component find() gives npos, which min() turns into the end of @path.
		const std::size_t end = std::min(path.find('/', at), path.size());
		offset = fdt_subnode_offset_namelen(fdt, offset, path.data() + at, int(end - at));
		if (offset < 0)
			return offset;
		at = end;
	}
	return offset;
}

std::string chain_text(const std::vector<std::string> &chain)
{
	std::string text;
	for (const auto &name : chain)
		text += (text.empty() ? "" : " -> ") + name;
	return text;
}

} // namespace

std::string_view fdt_string_value(const void *value, int length, bool &ok)
{
	const auto *text = static_cast<const char *>(value);
	// The first NUL must also be the last byte: "ab\0" (length 3) passes, while "a\0b\0" (length
	// 4) fails because memchr() stops at index 1, not 3. A length of 0 or less is refused before
	// the cast to an unsigned size.
	ok = text && length > 0 &&
	     std::memchr(text, '\0', std::size_t(length)) == text + length - 1;
	return ok ? std::string_view(text, std::size_t(length) - 1) : std::string_view();
}

fdt_lookup find_fdt_path(const void *fdt, std::string_view path, const alias_overrides &overrides)
{
	// Each alias replaces the start of the path; what followed it is walked
	// after the alias's own value, innermost first.
	std::vector<std::string_view> rests;
	std::vector<std::string> chain;
	std::set<std::string_view> seen;
	const int aliases = fdt_path_offset(fdt, "/aliases");
	while (path.empty() || path.front() != '/') {
		const std::string_view name = path.substr(0, path.find('/'));
		// Recorded before the loop test, so that the message ends with the repeated name: "a -> b
		// -> a".
		chain.emplace_back(name);
		if (!seen.insert(name).second)
			return { -FDT_ERR_BADPATH, "alias loop (" + chain_text(chain) + ")", true };
		std::string_view target;
		// An override wins over the blob's property, and works even when the blob has no /aliases.
		if (const auto set = overrides.find(name); set != overrides.end()) {
			target = set->second;
		} else {
			int length = 0;
			const void *value =
				aliases < 0 ? nullptr
					    : fdt_getprop_namelen(fdt, aliases, name.data(),
								  int(name.size()), &length);
			if (!value)
				return { -FDT_ERR_BADPATH, "no alias '" + std::string(name) + "'" };
			bool ok = false;
			target = fdt_string_value(value, length, ok);
			if (!ok)
				return { -FDT_ERR_BADPATH,
					 "alias '" + std::string(name) + "' is not one string",
					 true };
		}
		// With a = "b/y" and b = "/z", the path "a/x" leaves "/x", then "/y", and @path ends as
		// "/z". The reverse walk below then takes /z, /y, /x.
		rests.push_back(path.substr(name.size()));
		path = target;
	}
	int offset = walk(fdt, 0, path);
	for (auto rest = rests.rbegin(); rest != rests.rend() && offset >= 0; ++rest)
		offset = walk(fdt, offset, *rest);
	if (offset < 0)
		return { offset, chain.empty()
					 ? "no such node"
					 : "no such node (through " + chain_text(chain) + ")" };
	return { offset, "" };
}

std::size_t longest_fdt_path(const void *fdt)
{
	// The path length at each depth: the parent's, a '/', the name.
	std::vector<std::size_t> at_depth { 0 };
	std::size_t longest = 1;
	int depth = 0;
	for (int offset = fdt_next_node(fdt, -1, &depth); offset >= 0 && depth >= 0;
	     offset = fdt_next_node(fdt, offset, &depth)) {
		int length = 0;
		fdt_get_name(fdt, offset, &length);
		// Parents come before their children, so the entry one level up belongs to this node's
		// parent; going back up drops the deeper entries.
		at_depth.resize(std::size_t(depth) + 1);
		if (depth > 0)
			at_depth[std::size_t(depth)] =
				at_depth[std::size_t(depth) - 1] + 1 + std::size_t(length);
		longest = std::max(longest, at_depth[std::size_t(depth)]);
	}
	return longest;
}

} // namespace tavik::tool
