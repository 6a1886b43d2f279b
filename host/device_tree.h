// SPDX-License-Identifier: GPL-2.0
//
// The host device tree: a stand-in for the Linux 6.1 device-tree services
// (of_find_compatible_node, the of_property_read_* family, of_node_get/put),
// kstrtoint and the kernel log (_printk), for running tavik in a normal Linux
// process.  A tree is loaded from a flattened device tree blob and unflattened
// the way the kernel does it; while a tree is live, the kernel services declared
// in src/dt/kernel_services.h read it.  What the kernel's log holds is read
// through host/kernel_log.h; the counters and fault injection tests use are in
// host/test_hooks.h.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

struct device_node;

// Takes one more reference on @node (NULL allowed) and returns it.  The
// kernel declares it in <linux/of.h>; the module itself never calls it, so
// src/dt/kernel_services.h does not declare it.
extern "C" struct device_node *of_node_get(struct device_node *node);

namespace tavik::host {

// A blob that cannot be loaded: unreadable file, bad header, failed validation.
class load_error : public std::runtime_error {
public:
	using std::runtime_error::runtime_error;
};

// A device tree unflattened from a blob.  Nodes and property values stay valid,
// and node pointers stay stable, for the life of the object.
class device_tree {
public:
	// Validates the whole blob first; throws load_error for a bad one.
	static device_tree from_blob(std::vector<std::uint8_t> blob);
	// Reads a .dtb file; throws load_error naming the file and the reason.
	static device_tree from_file(const std::filesystem::path &dtb);

	device_tree(device_tree &&) noexcept;
	device_tree &operator=(device_tree &&) noexcept;
	~device_tree();

	// The root node ("/").
	device_node *root() const;
	// A node as the kernel's of_find_node_opts_by_path() finds it: a full
	// path ("/", "/soc/pmic@10"), an alias of /aliases ("serial0"), or an
	// alias followed by a path below it ("serial0/child"); a ":options"
	// suffix is ignored.  nullptr when none.
	device_node *find_node(std::string_view path) const;
	// Why find_node(@path) finds nothing: "no such node", "no such alias in
	// /aliases", "alias loop: a -> b -> a", "alias 'a' points at a missing
	// node '/x'"; empty when it finds a node.
	std::string why_not_found(std::string_view path) const;
	// Every node, in the order of the kernel's whole-tree walk (pre-order,
	// root first, children in blob order).
	std::vector<device_node *> nodes() const;
	// What the kernel would have warned about while unflattening (a node
	// too deep), one line each; empty for a clean tree.
	std::vector<std::string> warnings() const;

	struct impl;

private:
	explicit device_tree(std::unique_ptr<impl> impl);
	std::unique_ptr<impl> impl_;
};

// Makes @tree the tree that the kernel services read, for the scope's life;
// the previous live tree (or none) comes back afterwards.  With no live tree
// every lookup finds nothing.
class live_tree {
public:
	explicit live_tree(const device_tree &tree);
	~live_tree();
	live_tree(const live_tree &) = delete;
	live_tree &operator=(const live_tree &) = delete;

private:
	const device_tree *previous_;
	bool on_thread_; // made live on an isolated thread only
};

// For the scope's life, the calling thread has a live tree and a kernel log
// of its own: a live_tree made on it makes a tree live for this thread only
// (none is live here until one is), and _printk, log_records(), take_log()
// and clear_log() on it see only the records this thread wrote meanwhile.
// Other threads, and this one afterwards, see the process-wide tree and log
// as before.  So several trees can be checked at once, one per thread.  The
// log mask stays process-wide.  Scopes do not nest.
class thread_isolation {
public:
	thread_isolation();
	~thread_isolation();
	thread_isolation(const thread_isolation &) = delete;
	thread_isolation &operator=(const thread_isolation &) = delete;
};

// The node's full path as the kernel's %pOF prints it: names joined by "/",
// the root printing as "" and nullptr as "(null)".
std::string node_path(const device_node *np);
// One property of a node as the blob holds it.
struct property_view {
	std::string_view name;
	std::span<const std::uint8_t> value;
};
// The properties of @np in blob order, as the board wrote them; "name" is
// left out, as the kernel synthesizes one for every node that lacks it and
// the two cannot be told apart.  Empty for nullptr.
std::vector<property_view> node_properties(const device_node *np);
// The children of @np in blob order, as for_each_child_of_node() visits
// them; none for nullptr.
std::vector<device_node *> children(const device_node *np);
// As of_get_child_by_name(): the first child of @np whose name without its
// unit address ("cell" for "cell@1") equals @name, compared case-sensitively;
// nullptr when none.  No reference is taken.
device_node *child_by_name(const device_node *np, const char *name);

// As the kernel's __of_device_is_available(): true when @np has no "status"
// property, or one that is non-empty and reads "okay" or "ok"; false for
// nullptr.
bool is_available(const device_node *np);

// As __of_device_is_compatible() with a compatible string only: 0 when no
// string of the node's "compatible" list equals @compat (case ignored as the
// kernel's strcasecmp() ignores it) or @compat is empty; else INT_MAX / 2 -
// 4 * the index of the first equal string, so an earlier string scores more.
int compatible_score(const device_node *np, const char *compat);

// As of_match_node() over a table of compatible strings: the index of the
// entry with the highest score, the first of them on a tie; nullopt when no
// entry scores above 0.
std::optional<std::size_t> best_match(const device_node *np, std::span<const std::string> table);

} // namespace tavik::host
