// SPDX-License-Identifier: GPL-2.0
//
// The node services of Linux 6.1's drivers/of/base.c over the host tree:
// parents and children (all or only the available ones), lookups by child
// name, by name over the whole tree, by path and by phandle, the phandle
// list parser behind of_parse_phandle(), and the availability and
// compatible tests.  Every node handed out holds one more reference and
// every node handed back is put, where the kernel does so.
//
// Differences from the kernel: no lock is taken (the tree never changes);
// a NULL name where the kernel would dereference it traps.
#include "host/big_endian.h"
#include "host/errno.h"
#include "host/kernel_api/linux_of.h"
#include "host/node.h"

#include <cstring>

namespace tavik::host {
namespace {

// The node's name up to its unit address, compared whole and case-sensitively.
bool name_is(const device_node *np, const char *name)
{
	if (!np)
		return false;
	if (!name)
		__builtin_trap(); // the kernel takes strlen(name)
	const char *node_name = np->full_name();
	const std::size_t len = std::strcspn(node_name, "@");
	return std::strlen(name) == len && std::strncmp(node_name, name, len) == 0;
}

// The phandle unflattening gives a node: the first "phandle" or
// "linux,phandle" property, overridden by any "ibm,phandle"; each read as
// one big-endian cell at the value, as the kernel reads it whatever the
// length (a blob always has four bytes there).
std::uint32_t phandle_of(const device_node *np)
{
	std::uint32_t handle = 0;
	for (const property &p : np->properties()) {
		const auto *b = static_cast<const std::uint8_t *>(p.value());
		const std::uint32_t cell = be32(b);
		const bool ordinary = !std::strcmp(p.name(), "phandle") ||
				      !std::strcmp(p.name(), "linux,phandle");
		if (ordinary && !handle)
			handle = cell;
		if (!std::strcmp(p.name(), "ibm,phandle"))
			handle = cell;
	}
	return handle;
}

// The node after @np in the whole-tree walk (pre-order, root first).
device_node *next_in_walk(const device_node *np)
{
	if (!np)
		return live_root();
	if (np->child())
		return np->child();
	while (np->parent() && !np->sibling())
		np = np->parent();
	return np->sibling();
}

// One entry of a phandle list, as of_phandle_iterator_next() walks it.
struct phandle_entry {
	std::uint32_t handle;
	device_node *node;	  // the provider, one reference; NULL when none
	const std::uint8_t *args; // the argument cells
	std::uint32_t count;
};

// Parses the entry at @cur (cells up to @end) into @e; @cur moves past it.
// 0, or -EINVAL with the kernel's log line for a list that does not parse.
int next_entry(const device_node *np, const char *cells_name, int cell_count,
	       const std::uint8_t *&cur, const std::uint8_t *end, phandle_entry &e)
{
	e.handle = be32(cur);
	cur += 4;
	e.node = nullptr;
	std::uint32_t count = 0;
	if (e.handle) {
		e.node = of_find_node_by_phandle(e.handle);
		if (cells_name) {
			if (!e.node) {
				_printk("\0013OF: %s: could not find phandle %d\n",
					node_path(np).c_str(), static_cast<int>(e.handle));
				return -EINVAL;
			}
			if (of_property_read_u32(e.node, cells_name, &count)) {
				if (cell_count < 0) {
					_printk("\0013OF: %s: could not get %s for %s\n",
						node_path(np).c_str(), cells_name,
						node_path(e.node).c_str());
					of_node_put(e.node);
					return -EINVAL;
				}
				count = static_cast<std::uint32_t>(cell_count);
			}
		} else {
			count = static_cast<std::uint32_t>(cell_count);
		}
		const auto left = (end - cur) / 4;
		if (static_cast<std::int64_t>(count) > left) {
			if (cells_name)
				_printk("\0013OF: %s: %s = %d found %td\n", node_path(np).c_str(),
					cells_name, static_cast<int>(count), left);
			else
				_printk("\0013OF: %s: phandle %s needs %d, found %td\n",
					node_path(np).c_str(),
					e.node ? e.node->full_name() : "<no-node>",
					static_cast<int>(count), left);
			of_node_put(e.node);
			return -EINVAL;
		}
	}
	e.args = cur;
	e.count = count;
	cur += 4 * std::size_t { count };
	return 0;
}

} // namespace
} // namespace tavik::host

using tavik::host::is_available;
using tavik::host::name_is;

extern "C" {

bool of_node_name_eq(const struct device_node *np, const char *name)
{
	return name_is(np, name);
}

int of_device_is_compatible(const struct device_node *device, const char *compat)
{
	return compat ? tavik::host::compatible_score(device, compat) : 0;
}

bool of_device_is_available(const struct device_node *device)
{
	return is_available(device);
}

struct device_node *of_get_parent(const struct device_node *node)
{
	return node ? of_node_get(node->parent()) : nullptr;
}

struct device_node *of_get_next_parent(struct device_node *node)
{
	if (!node)
		return nullptr;
	struct device_node *parent = of_node_get(node->parent());
	of_node_put(node);
	return parent;
}

struct device_node *of_get_next_child(const struct device_node *node, struct device_node *prev)
{
	if (!node)
		return nullptr;
	struct device_node *next = prev ? prev->sibling() : node->child();
	of_node_get(next);
	of_node_put(prev);
	return next;
}

struct device_node *of_get_next_available_child(const struct device_node *node,
						struct device_node *prev)
{
	if (!node)
		return nullptr;
	struct device_node *next = prev ? prev->sibling() : node->child();
	while (next && !is_available(next))
		next = next->sibling();
	of_node_get(next);
	of_node_put(prev);
	return next;
}

struct device_node *of_get_child_by_name(const struct device_node *node, const char *name)
{
	if (!name && node && node->child())
		__builtin_trap(); // the kernel takes strlen(name) at the first child
	return of_node_get(tavik::host::child_by_name(node, name));
}

// The first child, in order, that of_device_is_compatible() scores.
struct device_node *of_get_compatible_child(const struct device_node *parent,
					    const char *compatible)
{
	struct device_node *child = nullptr;

	for_each_child_of_node(parent, child)
		if (of_device_is_compatible(child, compatible))
			break;
	return child;
}

struct device_node *of_find_node_opts_by_path(const char *path, const char **opts)
{
	const char *separator = std::strchr(path, ':');
	if (opts)
		*opts = separator ? separator + 1 : nullptr;
	const tavik::host::device_tree *tree = tavik::host::live_device_tree();
	return tree ? of_node_get(tree->find_node(path)) : nullptr;
}

struct device_node *of_find_node_by_name(struct device_node *from, const char *name)
{
	struct device_node *np = tavik::host::next_in_walk(from);
	while (np && !name_is(np, name))
		np = tavik::host::next_in_walk(np);
	of_node_get(np);
	of_node_put(from);
	return np;
}

// The first node of the whole-tree walk with @handle (0: none).
struct device_node *of_find_node_by_phandle(uint32_t handle)
{
	if (!handle)
		return nullptr;
	struct device_node *np = tavik::host::live_root();
	while (np && tavik::host::phandle_of(np) != handle)
		np = tavik::host::next_in_walk(np);
	return of_node_get(np);
}

// Entry @index of the phandle list @list_name: the provider node (one
// reference) and its arguments.  -ENOENT: no such property, no entry
// @index, or a 0 phandle there; -EINVAL: a negative @index, neither
// @cells_name nor a @cell_count, or a list that does not parse before the
// entry.
int __of_parse_phandle_with_args(const struct device_node *np, const char *list_name,
				 const char *cells_name, int cell_count, int index,
				 struct of_phandle_args *out_args)
{
	if (index < 0)
		return -EINVAL;
	if (cell_count < 0 && !cells_name)
		return -EINVAL;
	int size = 0;
	const auto *cur = static_cast<const std::uint8_t *>(of_get_property(np, list_name, &size));
	if (!cur)
		return -ENOENT;
	const std::uint8_t *end = cur + static_cast<std::ptrdiff_t>(size / 4) * 4;
	for (int at = 0; cur < end; at++) {
		tavik::host::phandle_entry e {};
		const int rc = tavik::host::next_entry(np, cells_name, cell_count, cur, end, e);
		if (rc)
			return rc;
		if (at != index) {
			of_node_put(e.node);
			continue;
		}
		if (!e.handle) {
			of_node_put(e.node);
			return -ENOENT;
		}
		if (!out_args) {
			of_node_put(e.node);
			return 0;
		}
		// As the kernel does, at most MAX_PHANDLE_ARGS arguments are kept.
		const std::uint32_t kept = e.count < MAX_PHANDLE_ARGS ? e.count : MAX_PHANDLE_ARGS;
		for (std::uint32_t i = 0; i < kept; i++)
			out_args->args[i] = tavik::host::be32(e.args + std::size_t { 4 } * i);
		out_args->np = e.node;
		out_args->args_count = static_cast<int>(kept);
		return 0;
	}
	return -ENOENT;
}

// The entries of the phandle list @list_name: -ENOENT without the
// property; with no @cells_name every cell is one (its length over 4,
// nothing parsed); else as the entries parse, -EINVAL at one that does not.
int of_count_phandle_with_args(const struct device_node *np, const char *list_name,
			       const char *cells_name)
{
	int size = 0;
	const auto *cur = static_cast<const std::uint8_t *>(of_get_property(np, list_name, &size));
	if (!cur)
		return -ENOENT;
	if (!cells_name)
		return size / 4;
	const std::uint8_t *end = cur + static_cast<std::ptrdiff_t>(size / 4) * 4;
	int count = 0;
	while (cur < end) {
		tavik::host::phandle_entry e {};
		const int rc = tavik::host::next_entry(np, cells_name, -1, cur, end, e);
		if (rc)
			return rc;
		of_node_put(e.node);
		count++;
	}
	return count;
}

} // extern "C"
