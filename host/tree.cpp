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
// A blob whose loaded tree would pass 2 GiB is refused (links within the
// tree are 32-bit offsets).
// Nodes at depth 63 or more are skipped as the kernel skips them; where the
// kernel warns once (WARN_ON_ONCE in unflatten_dt_nodes), the tree keeps a
// warning naming the first node dropped and how many were.
#include "host/node.h"
#include "host/test_hooks.h"

#include <libfdt.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <utility>

namespace tavik::host {

namespace {

// The kernel unflattens at most FDT_MAX_DEPTH (64) levels and skips every
// node at depth 63 or more (the root is depth 0), children included.
constexpr int max_depth = 63;

std::atomic<const device_tree *> live { nullptr };
// The tree live on this thread, while it is isolated.
thread_local bool thread_isolated = false;
thread_local const device_tree *thread_live = nullptr;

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

// What unflattening a blob stores, counted before the blob is checked in
// full; each count is an upper bound, exact for a blob that fdt_check_full()
// accepts and that has no "name" property of its own.
struct tree_size {
	std::size_t nodes = 0;
	std::size_t properties = 0; // the synthesized "name" properties included
	std::size_t name_bytes = 0; // values of synthesized names that need a copy
};

// The bytes a name property's value needs of its own: the name without its
// "@unit" part, which starts at the last '@', and a NUL.  A name without a
// unit is its own value, in the blob.
std::size_t own_name_bytes(const char *full_name)
{
	const char *at = std::strrchr(full_name, '@');
	return at ? static_cast<std::size_t>(at - full_name) + 1 : 0;
}

// Walks every tag of the structure block once: checks that each tag moves
// the walk forward (a property length such as 0xfffffff4 wraps the next
// tag's offset back onto the property itself, and fdt_check_full() would
// loop forever), and counts what unflattening will store.
int scan_tags(const void *blob, tree_size &size)
{
	int offset = 0;
	int next = 0;
	int depth = 0;
	for (int tag = fdt_next_tag(blob, offset, &next); tag != FDT_END;
	     offset = next, tag = fdt_next_tag(blob, offset, &next)) {
		if (next <= offset)
			return -FDT_ERR_BADSTRUCTURE;
		const bool kept = depth < max_depth;
		if (tag == FDT_BEGIN_NODE && kept) {
			const char *name = fdt_get_name(blob, offset, nullptr);
			size.nodes++;
			size.properties++;
			size.name_bytes += name ? own_name_bytes(name) : 0;
		} else if (tag == FDT_PROP && depth <= max_depth) {
			size.properties++;
		}
		depth += tag == FDT_BEGIN_NODE ? 1 : tag == FDT_END_NODE ? -1 : 0;
	}
	return 0;
}

} // namespace

// Writes the node and property records of a tree in walk order into the
// areas of its buffer, linking each node to its parent and previous sibling.
class node_writer {
public:
	node_writer(std::uint8_t *records, std::uint8_t *names, std::uint8_t *end)
	    : at_(records), records_end_(names), names_(names), end_(end)
	{
		// The synthesized properties' name, once, in the buffer.
		name_name_ = copy_name("name", 4);
	}

	void begin_node(const char *full_name, int depth)
	{
		close_properties();
		auto *np = new (take(sizeof(device_node), records_end_)) device_node;
		np->full_name_.set(np, full_name);
		// The walk is in pre-order, so every node's parent is the last
		// node one level up.
		if (depth > 0) {
			device_node *parent = last_[depth - 1];
			np->parent_.set(np, parent);
			device_node *prev = last_[depth];
			if (prev && prev->parent() == parent)
				prev->sibling_.set(prev, np);
			else
				parent->child_.set(parent, np);
		}
		last_[depth] = np;
		open_ = np;
		has_name_ = false;
		nodes_++;
	}

	// A property of the node begun last, until a child begins or the node
	// ends: later ones are not the node's, as for the kernel.
	void add_property(const char *name, int length, const void *value)
	{
		if (!open_)
			return;
		new (take(sizeof(property), records_end_)) property(name, length, value);
		open_->count_++;
		has_name_ = has_name_ || std::strcmp(name, "name") == 0;
	}

	// Ends the open node's properties with a synthesized "name" when it
	// has none.
	void close_properties()
	{
		if (!open_)
			return;
		device_node *np = std::exchange(open_, nullptr);
		if (has_name_)
			return;
		const char *full_name = np->full_name();
		const char *value = full_name;
		if (const std::size_t own = own_name_bytes(full_name))
			value = copy_name(full_name, own - 1);
		open_ = np;
		add_property(name_name_, static_cast<int>(std::strlen(value) + 1), value);
		open_ = nullptr;
	}

	std::size_t nodes() const { return nodes_; }
	// The last node begun at the deepest level kept.
	const device_node *deepest() const { return last_[max_depth - 1]; }

private:
	// @size bytes at the cursor of the records area; a blob whose walk
	// disagrees with its counted size is refused rather than overrun.
	void *take(std::size_t size, const std::uint8_t *limit)
	{
		if (static_cast<std::size_t>(limit - at_) < size)
			throw load_error(describe(-FDT_ERR_INTERNAL));
		return std::exchange(at_, at_ + size);
	}

	const char *copy_name(const char *name, std::size_t length)
	{
		if (static_cast<std::size_t>(end_ - names_) < length + 1)
			throw load_error(describe(-FDT_ERR_INTERNAL));
		char *copy = reinterpret_cast<char *>(names_);
		std::memcpy(copy, name, length);
		copy[length] = '\0';
		names_ += length + 1;
		return copy;
	}

	std::uint8_t *at_;
	std::uint8_t *records_end_;
	std::uint8_t *names_;
	std::uint8_t *end_;
	const char *name_name_ = nullptr;
	// The last node seen at each depth: the parent of the next deeper one,
	// and the previous sibling of the next one at the same depth.
	device_node *last_[max_depth] = {};
	device_node *open_ = nullptr;
	bool has_name_ = false;
	std::size_t nodes_ = 0;
};

namespace {

// The buffer's layout: the blob, the records (4-byte aligned), the names.
struct layout {
	std::size_t records;
	std::size_t names;
	std::size_t total;
};

layout lay_out(std::size_t blob_size, const tree_size &size)
{
	layout l {};
	l.records = (blob_size + alignof(device_node) - 1) / alignof(device_node) *
		    alignof(device_node);
	l.names = l.records + size.nodes * sizeof(device_node) + size.properties * sizeof(property);
	l.total = l.names + size.name_bytes + sizeof("name");
	// Links are 32-bit offsets within the buffer.
	if (l.total > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
		throw load_error("device tree blob too large (" + std::to_string(blob_size) +
				 " bytes)");
	return l;
}

// Counts a node dropped for its depth; the first one is named.  The deepest
// node kept, @parent, is the first dropped node's parent.
void note_too_deep(device_tree::impl &tree, const device_node *parent, const void *blob, int offset)
{
	if (tree.too_deep++ == 0) {
		const char *name = fdt_get_name(blob, offset, nullptr);
		tree.first_too_deep = node_path(parent) + "/" + (name ? name : "?");
	}
}

// Walks the checked blob's tags once, in blob order, writing every node at
// a depth the kernel keeps with its properties.
void unflatten(device_tree::impl &tree, const void *blob, node_writer &writer)
{
	int len = 0;
	// The walk starts at the root, the blob's first tag.
	if (!fdt_get_name(blob, 0, &len))
		throw load_error(describe(len));
	int depth = 0;
	int next = 0;
	for (int offset = 0;; offset = next) {
		switch (fdt_next_tag(blob, offset, &next)) {
		case FDT_BEGIN_NODE: {
			writer.close_properties();
			if (depth < max_depth) {
				const char *name = fdt_get_name(blob, offset, &len);
				if (!name)
					throw load_error(describe(len));
				// The root's own name, whatever the blob says, is "".
				writer.begin_node(depth == 0 ? name + len : name, depth);
			} else {
				note_too_deep(tree, writer.deepest(), blob, offset);
			}
			depth++;
			break;
		}
		case FDT_PROP: {
			const char *name = nullptr;
			const void *value = fdt_getprop_by_offset(blob, offset, &name, &len);
			if (!value || !name)
				throw load_error(describe(len < 0 ? len : -FDT_ERR_INTERNAL));
			writer.add_property(name, len, value);
			break;
		}
		case FDT_END_NODE:
			writer.close_properties();
			if (--depth == 0)
				return; // the root has closed
			break;
		case FDT_NOP:
			break;
		default:
			return;
		}
	}
}

// Checks the whole blob with fdt_check_full(), guarding it against inputs
// that libfdt 1.6.1 does not survive: blobs older than version 16 (node names
// stored as full paths) can crash it, and a wrapping property length makes it
// loop forever.  dtc has written version 17 since 2007.  Returns what the
// tree will store.
tree_size validate(const std::vector<std::uint8_t> &blob)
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
	tree_size size;
	if (!err)
		err = scan_tags(fdt, size);
	if (!err)
		err = fdt_check_full(fdt, blob.size());
	if (err)
		throw load_error(describe(err));
	return size;
}

struct file_closer {
	void operator()(std::FILE *f) const { std::fclose(f); }
};

} // namespace

device_node *live_root()
{
	const device_tree *tree =
		thread_isolated ? thread_live : live.load(std::memory_order_acquire);
	return tree ? tree->root() : nullptr;
}

const device_tree *live_device_tree()
{
	return thread_isolated ? thread_live : live.load(std::memory_order_acquire);
}

const property *find_property(const device_node *np, const char *name)
{
	if (!np || !name)
		return nullptr;
	for (const property &p : np->properties())
		if (std::strcmp(p.name(), name) == 0)
			return &p;
	return nullptr;
}

device_tree::device_tree(std::unique_ptr<impl> impl) : impl_(std::move(impl)) {}
device_tree::device_tree(device_tree &&) noexcept = default;
device_tree &device_tree::operator=(device_tree &&) noexcept = default;
device_tree::~device_tree() = default;

device_tree device_tree::from_blob(std::vector<std::uint8_t> blob)
{
	const layout l = lay_out(blob.size(), validate(blob));
	auto tree = std::make_unique<impl>();
	// Every byte past the blob is written before it is read: no zeroing.
	tree->storage = std::make_unique_for_overwrite<std::uint8_t[]>(l.total);
	std::uint8_t *base = tree->storage.get();
	std::copy(blob.begin(), blob.end(), base);
	node_writer writer(base + l.records, base + l.names, base + l.total);
	unflatten(*tree, base, writer);
	tree->root = reinterpret_cast<device_node *>(base + l.records);
	tree->nodes = writer.nodes();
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
	return impl_ ? impl_->root : nullptr;
}

std::vector<std::string> device_tree::warnings() const
{
	if (!impl_ || impl_->too_deep == 0)
		return {};
	return { std::to_string(impl_->too_deep) + " node(s) deeper than the kernel unflattens (" +
		 std::to_string(max_depth - 1) +
		 " levels below the root) dropped, as the kernel "
		 "drops them with a warning; the first is " +
		 impl_->first_too_deep };
}

std::vector<device_node *> device_tree::nodes() const
{
	std::vector<device_node *> all;
	if (!impl_)
		return all;
	all.reserve(impl_->nodes);
	device_node *np = impl_->root;
	for (std::size_t i = 0; i < impl_->nodes; i++) {
		all.push_back(np);
		// The records lie in walk order, each node's properties after it.
		np = static_cast<device_node *>(const_cast<void *>(np->end()));
	}
	return all;
}

live_tree::live_tree(const device_tree &tree)
    : previous_(thread_isolated ? std::exchange(thread_live, &tree)
				: live.exchange(&tree, std::memory_order_acq_rel)),
      on_thread_(thread_isolated)
{}

live_tree::~live_tree()
{
	if (on_thread_)
		thread_live = previous_;
	else
		live.store(previous_, std::memory_order_release);
}

void isolate_thread_tree(bool on)
{
	thread_isolated = on;
	thread_live = nullptr;
}

thread_isolation::thread_isolation()
{
	isolate_thread_tree(true);
	isolate_thread_log(true);
}

thread_isolation::~thread_isolation()
{
	isolate_thread_log(false);
	isolate_thread_tree(false);
}

std::string node_path(const device_node *np)
{
	if (!np)
		return "(null)";
	std::string path;
	for (; np && np->parent(); np = np->parent())
		path.insert(0, std::string("/") + np->full_name());
	return path;
}

std::vector<property_view> node_properties(const device_node *np)
{
	std::vector<property_view> all;
	if (!np)
		return all;
	for (const property &prop : np->properties()) {
		if (std::strcmp(prop.name(), "name") == 0)
			continue;
		const auto *bytes = static_cast<const std::uint8_t *>(prop.value());
		all.push_back({ prop.name(), { bytes, static_cast<std::size_t>(prop.length()) } });
	}
	return all;
}

int node_refcount(const device_node *np)
{
	return np ? np->refcount.load(std::memory_order_relaxed) : 0;
}

} // namespace tavik::host
