// SPDX-License-Identifier: GPL-2.0
//
// Loading a flattened device tree blob and unflattening it the way Linux 6.1
// does: nodes and properties in blob order, values pointing into the retained
// blob, a "name" property appended to every node that has none, full_name set
// to the node's own unit name.
//
// Differences from the kernel: the whole blob is validated with
// fdt_check_full() before anything is read (the kernel checks the header
// only), blobs older than version 16 are refused (the kernel reads them), and
// a bad blob is reported by load_error rather than a log line.
// Nodes at depth 63 or more are skipped as the kernel skips them; where the
// kernel warns once (WARN_ON_ONCE in unflatten_dt_nodes), the tree keeps a
// warning naming the first node dropped and how many were.
#include "host/node.h"

#include <libfdt.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <utility>

namespace tavik::host {

namespace {

// The kernel unflattens at most FDT_MAX_DEPTH (64) levels and skips every
// node at depth 63 or more (the root is depth 0), children included.
constexpr int max_depth = 63;

std::atomic<const device_tree *> live { nullptr };

std::string describe(int err)
{
	const char *what = nullptr;
	switch (-err) {
	case FDT_ERR_BADMAGIC:
		what = "not a device tree blob";
		break;
	case FDT_ERR_TRUNCATED:
		what = "truncated device tree blob";
		break;
	case FDT_ERR_BADVERSION:
		what = "unsupported device tree blob version";
		break;
	case FDT_ERR_BADSTRUCTURE:
	case FDT_ERR_BADLAYOUT:
	case FDT_ERR_BADOFFSET:
	case FDT_ERR_BADSTATE:
		what = "corrupted device tree blob";
		break;
	default:
		what = "invalid device tree blob";
		break;
	}
	return std::string(what) + " (" + fdt_strerror(err) + ")";
}

// The node name without its "@unit" part; the unit starts at the last '@'.
std::string base_name(const char *full_name)
{
	const char *at = std::strrchr(full_name, '@');
	return at ? std::string(full_name, at) : std::string(full_name);
}

void add_properties(const void *blob, int offset, device_node &np)
{
	bool has_name = false;
	int prop = 0;
	fdt_for_each_property_offset(prop, blob, offset)
	{
		const char *name = nullptr;
		int len = 0;
		const void *value = fdt_getprop_by_offset(blob, prop, &name, &len);
		if (!value || !name)
			throw load_error(describe(len < 0 ? len : -FDT_ERR_INTERNAL));
		has_name = has_name || std::strcmp(name, "name") == 0;
		np.properties.push_back({ name, len, value });
	}
	if (!has_name) {
		np.name_value = base_name(np.full_name);
		// The string lives in the node, and nodes never move.
		np.properties.push_back({ "name", static_cast<int>(np.name_value.size() + 1),
					  np.name_value.c_str() });
	}
}

// Counts a node dropped for its depth; the first one is named.  The deepest
// node kept, @parent, is the first dropped node's parent.
void note_too_deep(device_tree::impl &tree, const device_node *parent, const void *blob,
		   int offset)
{
	if (tree.too_deep++ == 0) {
		const char *name = fdt_get_name(blob, offset, nullptr);
		tree.first_too_deep = node_path(parent) + "/" + (name ? name : "?");
	}
}

void unflatten(device_tree::impl &tree)
{
	const void *blob = tree.blob.data();
	// The last node seen at each depth: the parent of the next deeper one,
	// and the previous sibling of the next one at the same depth.
	device_node *last[max_depth] = {};
	int depth = 0;
	for (int offset = 0; offset >= 0; offset = fdt_next_node(blob, offset, &depth)) {
		if (depth < 0)
			break;
		if (depth >= max_depth) {
			note_too_deep(tree, last[max_depth - 1], blob, offset);
			continue;
		}
		int len = 0;
		const char *full_name = fdt_get_name(blob, offset, &len);
		if (!full_name)
			throw load_error(describe(len));

		device_node &np = tree.nodes.emplace_back();
		np.full_name = depth == 0 ? "" : full_name;
		// fdt_next_node() walks in pre-order and ends when the root
		// closes, so the root is the only node at depth 0 and every
		// other node's parent is the last node one level up.
		if (depth > 0) {
			np.parent = last[depth - 1];
			device_node *prev = last[depth];
			if (prev && prev->parent == np.parent)
				prev->sibling = &np;
			else
				np.parent->child = &np;
		}
		last[depth] = &np;
		add_properties(blob, offset, np);
	}
}

// Whether every tag of the structure block moves the walk forward.  A
// property length such as 0xfffffff4 wraps the next tag's offset back onto
// the property itself.
int check_tags_advance(const void *blob)
{
	int offset = 0;
	int next = 0;
	while (fdt_next_tag(blob, offset, &next) != FDT_END) {
		if (next <= offset)
			return -FDT_ERR_BADSTRUCTURE;
		offset = next;
	}
	return 0;
}

// Checks the whole blob with fdt_check_full(), guarding it against inputs
// that libfdt 1.6.1 does not survive: blobs older than version 16 (node names
// stored as full paths) can crash it, and a wrapping property length makes it
// loop forever.  dtc has written version 17 since 2007.
void validate(const std::vector<std::uint8_t> &blob)
{
	const void *fdt = blob.data();
	const bool short_header = blob.size() < FDT_V1_SIZE || blob.size() < fdt_header_size(fdt);
	if (!short_header && fdt_magic(fdt) == FDT_MAGIC && fdt_version(fdt) < 16)
		throw load_error("unsupported device tree blob version " +
				 std::to_string(fdt_version(fdt)) + ", 16 or later needed (" +
				 fdt_strerror(-FDT_ERR_BADVERSION) + ")");
	int err = short_header ? -FDT_ERR_TRUNCATED : fdt_check_header(fdt);
	if (!err && blob.size() < fdt_totalsize(fdt))
		err = -FDT_ERR_TRUNCATED;
	if (!err)
		err = check_tags_advance(fdt);
	if (!err)
		err = fdt_check_full(fdt, blob.size());
	if (err)
		throw load_error(describe(err));
}

struct file_closer {
	void operator()(std::FILE *f) const { std::fclose(f); }
};

} // namespace

device_node *live_root()
{
	const device_tree *tree = live.load(std::memory_order_acquire);
	return tree ? tree->root() : nullptr;
}

const property *find_property(const device_node *np, const char *name)
{
	if (!np || !name)
		return nullptr;
	for (const property &p : np->properties)
		if (std::strcmp(p.name, name) == 0)
			return &p;
	return nullptr;
}

device_tree::device_tree(std::unique_ptr<impl> impl) : impl_(std::move(impl)) {}
device_tree::device_tree(device_tree &&) noexcept = default;
device_tree &device_tree::operator=(device_tree &&) noexcept = default;
device_tree::~device_tree() = default;

device_tree device_tree::from_blob(std::vector<std::uint8_t> blob)
{
	validate(blob);
	auto tree = std::make_unique<impl>();
	tree->blob = std::move(blob);
	unflatten(*tree);
	return device_tree(std::move(tree));
}

device_tree device_tree::from_file(const std::filesystem::path &dtb)
{
	const std::string file = dtb.string();
	std::unique_ptr<std::FILE, file_closer> f(std::fopen(file.c_str(), "rb"));
	if (!f)
		throw load_error(file + ": cannot open (" + std::strerror(errno) + ")");
	std::vector<std::uint8_t> blob;
	std::uint8_t chunk[4096];
	std::size_t n = 0;
	while ((n = std::fread(chunk, 1, sizeof(chunk), f.get())) > 0)
		blob.insert(blob.end(), chunk, chunk + n);
	if (std::ferror(f.get()))
		throw load_error(file + ": cannot read (" + std::strerror(errno) + ")");
	if (blob.empty())
		throw load_error(file + ": empty file, not a device tree blob");
	try {
		return from_blob(std::move(blob));
	} catch (const load_error &e) {
		throw load_error(file + ": " + e.what());
	}
}

device_node *device_tree::root() const
{
	return impl_ && !impl_->nodes.empty() ? &impl_->nodes.front() : nullptr;
}

std::vector<std::string> device_tree::warnings() const
{
	if (!impl_ || impl_->too_deep == 0)
		return {};
	return { std::to_string(impl_->too_deep) + " node(s) deeper than the kernel unflattens (" +
		 std::to_string(max_depth - 1) + " levels below the root) dropped, as the kernel "
		 "drops them with a warning; the first is " + impl_->first_too_deep };
}

std::vector<device_node *> device_tree::nodes() const
{
	std::vector<device_node *> all;
	if (impl_)
		for (device_node &np : impl_->nodes)
			all.push_back(&np);
	return all;
}

live_tree::live_tree(const device_tree &tree)
    : previous_(live.exchange(&tree, std::memory_order_acq_rel))
{}

live_tree::~live_tree()
{
	live.store(previous_, std::memory_order_release);
}

std::string node_path(const device_node *np)
{
	if (!np)
		return "(null)";
	std::string path;
	for (; np && np->parent; np = np->parent)
		path.insert(0, std::string("/") + np->full_name);
	return path;
}

int node_refcount(const device_node *np)
{
	return np ? np->refcount.load(std::memory_order_relaxed) : 0;
}

} // namespace tavik::host
