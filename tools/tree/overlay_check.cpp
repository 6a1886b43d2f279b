// SPDX-License-Identifier: GPL-2.0
#include "tools/tree/overlay_check.h"

#include "tools/common/errors.h"
#include "tools/tree/fdt_path.h"

#include <libfdt.h>

#include <charconv>
#include <climits>
#include <cstring>
#include <set>
#include <string>
#include <utility>

namespace tavik::tool {

namespace {

constexpr std::size_t cell = 4;

// The struct-block offsets from a top-level node to the next one: the node
// and everything below it.
struct subtree {
	int begin = -1, end = -1;
	bool holds(int offset) const { return begin >= 0 && offset >= begin && offset < end; }
};

subtree subtree_at(const void *fdt, int top)
{
	if (top < 0)
		return {};
	const int next = fdt_next_subnode(fdt, top);
	return { top, next >= 0 ? next : INT_MAX };
}

// A property that libfdt writes a cell into: (node offset, name).
using written_set = std::set<std::pair<int, std::string>>;

class checker {
public:
	checker(const std::vector<std::uint8_t> &base, const std::vector<std::uint8_t> &fdto)
	    : base_(base.data()), fdto_(fdto.data()),
	      fixups_(subtree_at(fdto_, fdt_path_offset(fdto_, "/__fixups__"))),
	      local_(subtree_at(fdto_, fdt_path_offset(fdto_, "/__local_fixups__")))
	{}

	void run()
	{
		// libfdt applies a tree without fragments as nothing at all.
		if (fragments().empty())
			refuse("not an overlay",
			       "no fragment holds an __overlay__ node (a source needs /plugin/)");
		no_phandles_in(fixups_, "__fixups__");
		no_phandles_in(local_, "__local_fixups__");
		check_fixups();
		check_local_fixups();
		check_targets();
	}

	std::size_t longest_target() const { return longest_target_; }

private:
	[[noreturn]] static void refuse(const std::string &entry, const std::string &reason)
	{
		throw tree_error(entry + ": " + reason);
	}

	std::string path_of(const void *fdt, int offset) const
	{
		std::string path(4096, '\0');
		while (fdt_get_path(fdt, offset, path.data(), int(path.size())) == -FDT_ERR_NOSPACE)
			path.resize(path.size() * 2);
		path.resize(std::strlen(path.c_str()));
		return path;
	}

	// libfdt adds the base's largest phandle to every phandle property of
	// the overlay before it reads the fixups: in the fixup nodes that would
	// change the offsets after they were checked.
	void no_phandles_in(const subtree &nodes, const char *what) const
	{
		int depth = 0;
		for (int node = nodes.begin; node >= 0 && node < nodes.end;
		     node = fdt_next_node(fdto_, node, &depth)) {
			for (const char *name : { "phandle", "linux,phandle" })
				if (fdt_getprop(fdto_, node, name, nullptr))
					refuse(what + std::string(" node ") + path_of(fdto_, node),
					       std::string("holds a '") + name +
						       "' property, which libfdt shifts before "
						       "reading the fixups");
		}
	}

	// The cell at @offset of property @name of overlay node @node, which a
	// fixup names: it must exist, outside the fixup nodes, with room.
	void check_cell(const std::string &entry, int node, std::string_view name,
			std::uint64_t offset)
	{
		if (fixups_.holds(node) || local_.holds(node))
			refuse(entry, "it points into the overlay's own fixup nodes");
		int length = 0;
		if (!fdt_getprop_namelen(fdto_, node, name.data(), int(name.size()), &length))
			refuse(entry, "node " + path_of(fdto_, node) + " has no property '" +
					      std::string(name) + "'");
		if (offset + cell > std::uint64_t(length))
			refuse(entry, "offset " + std::to_string(offset) +
					      " leaves no room for a " + "cell in property '" +
					      std::string(name) + "' (" + std::to_string(length) +
					      " bytes)");
		written_.emplace(node, std::string(name));
	}

	// A label the overlay refers to: libfdt looks its path in the base's
	// __symbols__ up with fdt_path_offset(), aliases and all.  A label
	// that is missing is left to libfdt, which reports it.
	void check_label(const std::string &entry, const char *label) const
	{
		const int symbols = fdt_path_offset(base_, "/__symbols__");
		int length = 0;
		const void *value =
			symbols < 0 ? nullptr : fdt_getprop(base_, symbols, label, &length);
		if (!value)
			return;
		bool ok = false;
		const std::string_view path = fdt_string_value(value, length, ok);
		if (!ok)
			refuse(entry,
			       std::string("the base's label '") + label + "' is not one string");
		const fdt_lookup found = find_fdt_path(base_, path);
		if (found.fault)
			refuse(entry, std::string("the base's label '") + label + "' is '" +
					      std::string(path) + "': " + found.error);
	}

	// One "path:property:offset" entry of the fixups of @label, parsed as
	// libfdt parses it, but with the offset a plain decimal number.
	void check_fixup(const char *label, std::string_view text)
	{
		const std::string entry = std::string("__fixups__ entry '") + label + "' = '" +
					  std::string(text) + "'";
		const std::size_t colon = text.find(':');
		const std::size_t second =
			colon == text.npos ? text.npos : text.find(':', colon + 1);
		if (second == text.npos || second == colon + 1)
			refuse(entry, "not in the form path:property:offset");
		const std::string_view path = text.substr(0, colon);
		const std::string_view name = text.substr(colon + 1, second - colon - 1);
		const std::string_view digits = text.substr(second + 1);
		std::uint32_t offset = 0;
		const auto [end, err] =
			std::from_chars(digits.data(), digits.data() + digits.size(), offset);
		if (digits.empty() || err != std::errc() || end != digits.data() + digits.size() ||
		    offset > INT_MAX)
			refuse(entry, "the offset '" + std::string(digits) +
					      "' is not a decimal number of at most " +
					      std::to_string(INT_MAX));
		// libfdt would follow the overlay's own aliases for a relative
		// path, which the fixups of the same overlay may have changed.
		if (!path.starts_with('/'))
			refuse(entry, "the path does not start with '/'");
		const int node = fdt_path_offset_namelen(fdto_, path.data(), int(path.size()));
		if (node < 0)
			refuse(entry, "the overlay has no node " + std::string(path));
		check_cell(entry, node, name, offset);
		check_label(entry, label);
	}

	void check_fixups()
	{
		if (fixups_.begin < 0)
			return;
		int prop = 0;
		fdt_for_each_property_offset(prop, fdto_, fixups_.begin)
		{
			const char *label = nullptr;
			int length = 0;
			const auto *value = static_cast<const char *>(
				fdt_getprop_by_offset(fdto_, prop, &label, &length));
			if (!value || !label || length <= 0 || value[length - 1] != '\0')
				refuse(std::string("__fixups__ entry '") + (label ? label : "?") +
					       "'",
				       "not a list of strings");
			for (std::string_view list(value, std::size_t(length) - 1);;) {
				const std::size_t nul = list.find('\0');
				check_fixup(label, list.substr(0, nul));
				if (nul == list.npos)
					break;
				list.remove_prefix(nul + 1);
			}
		}
	}

	// The local fixups mirror the overlay's nodes; each property lists the
	// offsets of cells in the same-named property of the mirrored node.
	void check_local_fixups()
	{
		std::vector<std::pair<int, int>> pending; // (fixup node, overlay node)
		if (local_.begin >= 0)
			pending.emplace_back(local_.begin, 0);
		while (!pending.empty()) {
			const auto [fixup, node] = pending.back();
			pending.pop_back();
			check_local_node(fixup, node);
			int child = 0;
			fdt_for_each_subnode(child, fdto_, fixup)
			{
				const char *name = fdt_get_name(fdto_, child, nullptr);
				const int mirrored = fdt_subnode_offset(fdto_, node, name);
				if (mirrored < 0)
					refuse("__local_fixups__ node " + path_of(fdto_, child),
					       "the overlay has no node it stands for");
				pending.emplace_back(child, mirrored);
			}
		}
	}

	void check_local_node(int fixup, int node)
	{
		int prop = 0;
		fdt_for_each_property_offset(prop, fdto_, fixup)
		{
			const char *name = nullptr;
			int length = 0;
			const auto *value = static_cast<const std::uint8_t *>(
				fdt_getprop_by_offset(fdto_, prop, &name, &length));
			const std::string entry = "__local_fixups__ entry " +
						  path_of(fdto_, fixup) + ":" + (name ? name : "?");
			if (!value || !name || length % int(cell) != 0)
				refuse(entry, "not a list of cells");
			for (int at = 0; at < length; at += int(cell))
				check_cell(entry, node, name,
					   fdt32_ld(reinterpret_cast<const fdt32_t *>(value + at)));
		}
	}

	// The fragments that hold an __overlay__ node, in order.
	std::vector<int> fragments() const
	{
		std::vector<int> found;
		int fragment = 0;
		fdt_for_each_subnode(fragment, fdto_, 0)
		{
			if (fdt_subnode_offset(fdto_, fragment, "__overlay__") >= 0)
				found.push_back(fragment);
		}
		return found;
	}

	// A fragment's target-path (empty when it has none).  It is checked
	// also when the fragment has a phandle target: libfdt falls back on the
	// path when the phandle is 0, which a local fixup can make it.
	std::string_view target_path(int fragment) const
	{
		int length = 0;
		const void *value = fdt_getprop(fdto_, fragment, "target-path", &length);
		if (!value)
			return {};
		bool ok = false;
		const std::string_view path = fdt_string_value(value, length, ok);
		if (!ok)
			refuse("fragment " + path_of(fdto_, fragment),
			       "its target-path is not one string");
		return path;
	}

	// The aliases @fragment sets: the properties it merges into the base's
	// /aliases, as a fragment that targets that node (@target), or the root
	// with an "aliases" child.
	void note_aliases(int fragment, int target, alias_overrides &set) const
	{
		const int aliases = fdt_path_offset(base_, "/aliases");
		int merged = fdt_subnode_offset(fdto_, fragment, "__overlay__");
		if (target == 0)
			merged = fdt_subnode_offset(fdto_, merged, "aliases");
		else if (target != aliases || aliases < 0)
			merged = -1;
		if (merged >= 0)
			add_aliases(fragment, merged, set);
	}

	void add_aliases(int fragment, int node, alias_overrides &set) const
	{
		int prop = 0;
		fdt_for_each_property_offset(prop, fdto_, node)
		{
			const char *name = nullptr;
			int length = 0;
			const void *value = fdt_getprop_by_offset(fdto_, prop, &name, &length);
			bool ok = false;
			const std::string_view text = fdt_string_value(value, length, ok);
			if (!ok)
				refuse("fragment " + path_of(fdto_, fragment),
				       std::string("it sets the alias '") + (name ? name : "?") +
					       "' to a value that is not one string");
			set[name] = std::string(text);
		}
	}

	int find_target(int fragment, std::string_view path, const alias_overrides &aliases,
			const char *when) const
	{
		// A node that is not there (yet: an earlier fragment may add it)
		// is left to libfdt, which reports it; a loop is not.
		const fdt_lookup found = find_fdt_path(base_, path, aliases);
		if (found.fault)
			refuse("fragment " + path_of(fdto_, fragment),
			       "target-path '" + std::string(path) + "' is not in the tree " +
				       when + ": " + found.error);
		return found.offset;
	}

	// Each fragment's target-path, as libfdt looks it up: when it merges the
	// fragment, with the aliases the fragments before it set; and once more
	// after the last, when it adds the overlay's symbols.
	void check_targets()
	{
		alias_overrides set;
		for (const int fragment : fragments()) {
			const std::string_view path = target_path(fragment);
			if (path.empty())
				continue;
			if (written_.count({ fragment, "target-path" }))
				refuse("fragment " + path_of(fdto_, fragment),
				       "a fixup writes into its target-path");
			const int target = find_target(fragment, path, set, "it applies to");
			note_aliases(fragment, target, set);
			longest_target_ = std::max(longest_target_, path.size());
		}
		if (fdt_subnode_offset(fdto_, 0, "__symbols__") < 0)
			return;
		for (const int fragment : fragments())
			if (const std::string_view path = target_path(fragment); !path.empty())
				(void)find_target(fragment, path, set, "the overlay makes");
	}

	const void *base_;
	const void *fdto_;
	subtree fixups_, local_;
	written_set written_;
	std::size_t longest_target_ = 0;
};

// What overlay_symbol_update() adds to the base for each symbol of the
// overlay: a property whose value is the target's path and the rest of the
// symbol's path.
std::size_t symbols_room(const void *base, const void *fdto, std::size_t longest_target)
{
	const int symbols = fdt_subnode_offset(fdto, 0, "__symbols__");
	if (symbols < 0)
		return 0;
	const std::size_t target =
		std::max(longest_target, longest_fdt_path(base) + longest_fdt_path(fdto));
	std::size_t room = 64; // the __symbols__ node itself
	int prop = 0;
	fdt_for_each_property_offset(prop, fdto, symbols)
	{
		int length = 0;
		fdt_getprop_by_offset(fdto, prop, nullptr, &length);
		room += sizeof(struct fdt_property) +
			((target + std::size_t(std::max(length, 0)) + 2 + 3) & ~std::size_t { 3 });
	}
	return room;
}

// What libfdt's fdt_open_into() lays a blob out in: the header, the
// reservation map, the structure and the strings one after the other.  A
// blob whose blocks overlap (a reservation map running into the structure)
// needs more than its totalsize.  Every block lies within the blob (the
// blob was validated), and before version 17 the header has no structure
// size: libfdt measures the structure by walking it, within the blob too.
std::size_t open_size(const void *fdt)
{
	const std::size_t total = fdt_totalsize(fdt);
	const int reserved = fdt_num_mem_rsv(fdt);
	const std::size_t structure =
		fdt_version(fdt) >= 17 ? std::min<std::size_t>(fdt_size_dt_struct(fdt), total)
				       : total;
	const std::size_t strings = std::min<std::size_t>(fdt_size_dt_strings(fdt), total);
	const std::size_t laid_out =
		((sizeof(struct fdt_header) + 7) & ~std::size_t { 7 }) +
		(std::size_t(std::max(reserved, 0)) + 1) * sizeof(struct fdt_reserve_entry) +
		structure + strings;
	return std::max(total, laid_out);
}

} // namespace

std::size_t check_overlay(const std::vector<std::uint8_t> &base,
			  const std::vector<std::uint8_t> &fdto)
{
	checker check(base, fdto);
	check.run();
	const std::size_t room = open_size(base.data()) + open_size(fdto.data()) +
				 symbols_room(base.data(), fdto.data(), check.longest_target()) +
				 1024;
	if (room > INT_MAX)
		throw tree_error("the result could need " + std::to_string(room) +
				 " bytes, more than a blob can hold");
	return room;
}

int apply_checked_overlay(const std::vector<std::uint8_t> &base, void *fdto, void *out, int room)
{
	int err = fdt_open_into(base.data(), out, room);
	if (!err)
		err = fdt_overlay_apply(out, fdto);
	if (!err)
		err = fdt_pack(out);
	return err;
}

} // namespace tavik::tool
