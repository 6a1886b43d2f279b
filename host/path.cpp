// SPDX-License-Identifier: GPL-2.0
//
// Finding a node by path as Linux 6.1's of_find_node_opts_by_path() does:
// "/" is the root; a path starting with '/' is walked one whole node name
// (with its unit address) at a time; anything else starts with an alias, a
// property of /aliases whose value is looked up the same way, and may go on
// with "/child..." below the alias's node.  A ':' ends the path: what follows
// is options, which the lookup ignores.
//
// Difference from the kernel: an alias whose value leads back to itself
// (directly or through other aliases) finds nothing; the kernel would recurse
// until its stack overflows.
#include "host/node.h"

#include <cstring>

namespace tavik::host {

namespace {

// How many aliases a lookup follows before giving up on a loop.
constexpr int max_alias_hops = 8;

// The child of @parent whose whole name is the component at the start of
// @path (up to the next '/' or ':'); nullptr when none or empty.
device_node *child_named(const device_node *parent, std::string_view path)
{
	const std::string_view name = path.substr(0, path.find_first_of("/:"));
	if (name.empty())
		return nullptr;
	for (device_node *child = parent->child(); child; child = child->sibling())
		if (name == child->full_name())
			return child;
	return nullptr;
}

// Walks "/a/b..." down from @np; the walk stops after the component that a
// ':' ends.
device_node *walk(device_node *np, std::string_view path)
{
	const std::size_t options = path.find(':');
	std::size_t at = 0;
	while (np && at < path.size() && path[at] == '/') {
		np = child_named(np, path.substr(at + 1));
		const std::size_t next = path.find('/', at + 1);
		at = next == std::string_view::npos ? path.size() : next;
		if (options != std::string_view::npos && options < at)
			break;
	}
	return np;
}

// The text of a property's value up to its first NUL, within its length.
std::string_view value_text(const property &prop)
{
	const auto *text = static_cast<const char *>(prop.value());
	const std::size_t length = prop.length() > 0 ? std::size_t(prop.length()) : 0;
	return { text, strnlen(text, length) };
}

device_node *find(const device_tree &tree, std::string_view path, int hops);

// The node an alias at the start of @path names, then the rest of @path
// below it.
device_node *find_by_alias(const device_tree &tree, std::string_view path, int hops)
{
	const std::string_view alias = path.substr(0, path.find_first_of("/:"));
	const device_node *aliases = child_named(tree.root(), "aliases");
	if (!aliases || hops >= max_alias_hops)
		return nullptr;
	for (const property &prop : aliases->properties())
		if (alias == prop.name()) {
			device_node *np = find(tree, value_text(prop), hops + 1);
			return walk(np, path.substr(alias.size()));
		}
	return nullptr;
}

device_node *find(const device_tree &tree, std::string_view path, int hops)
{
	device_node *root = tree.root();
	if (!root)
		return nullptr;
	if (path == "/")
		return root;
	if (path.empty() || path.front() != '/')
		return find_by_alias(tree, path, hops);
	return walk(root, path);
}

} // namespace

device_node *device_tree::find_node(std::string_view path) const
{
	return find(*this, path, 0);
}

} // namespace tavik::host
