// SPDX-License-Identifier: GPL-2.0
#include "bench/host/generated_tree.h"

#include <libfdt.h>

#include <array>
#include <cstdio>
#include <stdexcept>
#include <string_view>

namespace tavik::bench {

namespace {

constexpr int devices_per_bus = 32;
constexpr int subnodes_per_device = 2;

// Writes a blob with libfdt's sequential writer; the walk index of the node
// being written decides whether it is a target.
class writer {
public:
	// The buffer was too small.
	struct no_space {};

	// Holds a reference to buf, which must outlive the writer and keep its size while the blob is
	// written. The node count includes the root.
	writer(std::vector<std::uint8_t> &buf, int nodes) : buf_(buf), nodes_(nodes) {}

	// The sequential writer demands this order: create, close the reserve map, write the nodes,
	// finish.
	void write()
	{
		check(fdt_create(buf_.data(), static_cast<int>(buf_.size())));
		check(fdt_finish_reservemap(buf_.data()));
		begin("");
		string("model", "Acme Phone Bench");
		string("compatible", "acme,phone-bench");
		cells("#address-cells", { 1 });
		cells("#size-cells", { 1 });
		// Every loop tests written_ before opening a node, so the tree has exactly nodes_ nodes
		// even if the last bus or device is cut short. A full bus adds 1 + 32 * 3 = 97.
		for (int bus = 0; written_ < nodes_; bus++)
			write_bus(bus);
		end();
		check(fdt_finish(buf_.data()));
	}

private:
	void write_bus(int bus)
	{
		begin("bus@" + hex(0x10000000u + bus * 0x100000u));
		string("compatible", "acme,simple-bus");
		cells("#address-cells", { 1 });
		cells("#size-cells", { 1 });
		cells("ranges", {});
		// Numbering runs on across buses: the first device of bus 1 is 32, at 0x10020000, so no
		// two devices share an address.
		for (int dev = 0; dev < devices_per_bus && written_ < nodes_; dev++)
			write_device(bus * devices_per_bus + dev);
		end();
	}

	void write_device(int dev)
	{
		const std::uint32_t addr = 0x10000000u + static_cast<std::uint32_t>(dev) * 0x1000u;
		begin("dev@" + hex(addr));
		// Model names repeat every 61 devices, so devices 0 and 61 are both "acme,block-0".
		const std::string model = "acme,block-" + std::to_string(dev % 61);
		compatible({ model, "acme,block" });
		cells("reg", { addr, 0x1000 });
		cells("interrupts", { 0, static_cast<std::uint32_t>(dev % 988), 4 });
		cells("clocks", { 1, static_cast<std::uint32_t>(dev % 200) });
		string("status", "okay");
		cells("acme,max-microamp", { 1500000 });
		for (int sub = 0; sub < subnodes_per_device && written_ < nodes_; sub++)
			write_subnode(sub);
		end();
	}

	void write_subnode(int sub)
	{
		begin(sub == 0 ? "config-default" : "config-sleep");
		// Subnodes get a compatible property only when they are a target.
		compatible({});
		string("pins", sub == 0 ? "gpio12" : "gpio13");
		cells("drive-strength", { 8 });
		property("bias-pull-up", nullptr, 0);
		end();
	}

	// Opens a node, counting it; the target's compatible is given to the
	// node whose turn it is, before the node's own properties.
	void begin(const std::string &name)
	{
		check(fdt_begin_node(buf_.data(), name.c_str()));
		// The root takes index 0. With 100 nodes the targets are 1, 50 and 99. target_ describes
		// the latest node opened, so a node's compatible must be written before its children
		// begin.
		const int index = written_++;
		target_ = index == 1		? position::first
			  : index == nodes_ / 2 ? position::middle
			  : index == nodes_ - 1 ? position::last
						: position::absent;
	}

	void end() { check(fdt_end_node(buf_.data())); }

	// A compatible list: the target's string first when the node is one.
	void compatible(const std::vector<std::string> &strings)
	{
		std::string value;
		// Each string keeps its NUL, as a compatible list is its strings laid end to end. An empty
		// list writes no property at all.
		if (target_ != position::absent)
			value = target_compatible(target_) + '\0';
		for (const std::string &s : strings)
			value += s + '\0';
		if (!value.empty())
			property("compatible", value.data(), static_cast<int>(value.size()));
	}

	void string(const char *name, const std::string &value)
	{
		// Sent through compatible() so that buses can be targets too.
		if (std::string_view(name) == "compatible")
			return compatible({ value });
		property(name, value.c_str(), static_cast<int>(value.size() + 1));
	}

	void cells(const char *name, std::initializer_list<std::uint32_t> values)
	{
		std::vector<fdt32_t> be;
		// Device tree cells are big-endian whatever the host is.
		for (std::uint32_t v : values)
			be.push_back(cpu_to_fdt32(v));
		property(name, be.data(), static_cast<int>(be.size() * sizeof(fdt32_t)));
	}

	void property(const char *name, const void *value, int len)
	{
		check(fdt_property(buf_.data(), name, value, len));
	}

	static std::string hex(std::uint32_t v)
	{
		std::array<char, 16> text {};
		std::snprintf(text.data(), text.size(), "%x", v);
		return text.data();
	}

	static void check(int err)
	{
		// Has a type of its own so that generate_tree can retry with more room; other errors end
		// the generation.
		if (err == -FDT_ERR_NOSPACE)
			throw no_space();
		if (err < 0)
			throw std::runtime_error(std::string("generating a tree: ") +
						 fdt_strerror(err));
	}

	std::vector<std::uint8_t> &buf_;
	int nodes_;
	int written_ = 0;
	position target_ = position::absent;
};

} // namespace

std::string target_compatible(position where)
{
	return std::string("acme,target-") + position_name(where);
}

const char *position_name(position where)
{
	switch (where) {
	case position::first:
		return "first";
	case position::middle:
		return "middle";
	case position::last:
		return "last";
	case position::absent:
		break;
	}
	return "absent";
}

// The nodes a walk in tree order meets, counting both the root and the target, so index + 1: for
// 100 nodes 2, 51 and 100. An absent target costs the whole tree.
int nodes_visited(position where, int nodes)
{
	switch (where) {
	case position::first:
		return 2;
	case position::middle:
		return nodes / 2 + 1;
	case position::last:
	case position::absent:
		break;
	}
	return nodes;
}

std::vector<std::uint8_t> generate_tree(int nodes)
{
	// With 3 nodes the first and middle targets would both be index 1; 4 is the smallest count
	// that keeps all three apart.
	if (nodes < 4)
		throw std::invalid_argument("a generated tree needs at least 4 nodes");
	// Starts at 256 bytes a node and doubles until the tree fits: 100 nodes try 25600 bytes, then
	// 51200. Each try begins again with a new buffer and writer.
	for (std::size_t size = static_cast<std::size_t>(nodes) * 256;; size *= 2) {
		std::vector<std::uint8_t> buf(size);
		try {
			writer(buf, nodes).write();
		} catch (const writer::no_space &) {
			continue;
		}
		// Trims the unused tail, leaving just the finished blob.
		buf.resize(fdt_totalsize(buf.data()));
		return buf;
	}
}

} // namespace tavik::bench
