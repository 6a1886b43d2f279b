// SPDX-License-Identifier: GPL-2.0
//
// Finding a node by path as Linux 6.1's of_find_node_opts_by_path() does:
// "/" is the root; a path starting with '/' is walked one whole node name
// (with its unit address) at a time; anything else starts with an alias, a
// property of /aliases whose value is looked up the same way (so a chain of
// aliases of any length is followed), and may go on with "/child..." below
// the alias's node.  A ':' ends the path: what follows is options, which the
// lookup ignores.
//
// Difference from the kernel: an alias whose value leads back to itself
// (directly or through other aliases) finds nothing and is reported as a
// loop; the kernel would recurse until its stack overflows.
#include "host/node.h"

#include <cstring>
#include <set>
#include <vector>

namespace tavik::host {

namespace {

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

const property *alias_named(const device_node *aliases, std::string_view name)
{
	if (!aliases)
		return nullptr;
	for (const property &prop : aliases->properties())
		if (name == prop.name())
			return &prop;
	return nullptr;
}

struct lookup {
	device_node *np = nullptr;
	std::string why_not; // empty when found
};

std::string chain_text(const std::vector<std::string_view> &chain)
{
	std::string text;
	for (const auto name : chain)
		text += (text.empty() ? "" : " -> ") + std::string(name);
	return text;
}

// As the kernel: an alias's value is looked up as a path of its own (itself
// perhaps an alias), then the rest of the path after the alias is walked
// below the node it found.  Iterative, so that a long chain cannot exhaust
// the stack; each rest is walked after the values inside it, innermost
// first.
lookup find(const device_tree &tree, std::string_view path)
{
	device_node *root = tree.root();
	if (!root)
		return { nullptr, "the tree is empty" };
	const device_node *aliases = child_named(root, "aliases");
	std::vector<std::string_view> rests, chain;
	std::set<std::string_view> seen;
	while (path != "/" && (path.empty() || path.front() != '/')) {
		const std::string_view alias = path.substr(0, path.find_first_of("/:"));
		chain.push_back(alias);
		if (!seen.insert(alias).second)
			return { nullptr, "alias loop: " + chain_text(chain) };
		const property *prop = alias_named(aliases, alias);
		if (!prop)
			return { nullptr, chain.size() == 1
						  ? "no such alias in /aliases"
						  : "alias '" +
							    std::string(chain[chain.size() - 2]) +
							    "' points at a missing alias '" +
							    std::string(alias) + "'" };
		rests.push_back(path.substr(alias.size()));
		path = value_text(*prop);
	}
	device_node *np = path == "/" ? root : walk(root, path);
	if (!np && !chain.empty())
		return { nullptr, "alias '" + std::string(chain.back()) +
					  "' points at a missing node '" + std::string(path) +
					  "'" };
	for (auto rest = rests.rbegin(); rest != rests.rend() && np; ++rest)
		np = walk(np, *rest);
	return { np, np ? "" : "no such node" };
}

} // namespace

device_node *device_tree::find_node(std::string_view path) const
{
	return find(*this, path).np;
}

std::string device_tree::why_not_found(std::string_view path) const
{
	return find(*this, path).why_not;
}

} // namespace tavik::host
