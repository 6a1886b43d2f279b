// SPDX-License-Identifier: GPL-2.0
//
// Inside the host device tree: how nodes and properties are stored.  Only the
// files of host/ include this; the module and the tools see struct device_node
// as an opaque type.
//
// A loaded tree is one buffer: the blob as it was given, then one record per
// node in walk order (pre-order, children in blob order), each followed by its
// properties, then the values of the synthesized "name" properties.  Every
// link (a node's name, parent, first child, next sibling; a property's name
// and value) is a 32-bit offset from the record that holds it, so a node costs
// 24 bytes and a property 12, with no allocation of their own.
#pragma once

#include "host/device_tree.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace tavik::host {

class node_writer;

// A link within the tree's buffer: an offset from the object holding it;
// 0 is null (nothing links to itself).
class link {
public:
	template <typename T>
	void set(const void *self, const T *target)
	{
		offset_ =
			target ? static_cast<std::int32_t>(reinterpret_cast<const char *>(target) -
							   static_cast<const char *>(self))
			       : 0;
	}
	template <typename T>
	T *get(const void *self) const
	{
		if (!offset_)
			return nullptr;
		const char *at = static_cast<const char *>(self) + offset_;
		return reinterpret_cast<T *>(const_cast<char *>(at));
	}

private:
	std::int32_t offset_ = 0;
};

// One property as the kernel's struct property holds it: the name and the
// value point into the retained blob (the synthesized "name" property's value
// into the buffer's own area for it), and an empty property keeps a non-null
// value pointer.
class property {
public:
	property(const char *name, int length, const void *value) : length_(length)
	{
		name_.set(this, name);
		value_.set(this, static_cast<const char *>(value));
	}
	const char *name() const { return name_.get<const char>(this); }
	int length() const { return length_; }
	const void *value() const { return value_.get<const char>(this); }

private:
	link name_;
	link value_;
	std::int32_t length_;
};

} // namespace tavik::host

struct device_node {
	using property = tavik::host::property;

	// The node's own name with its unit address ("pmic@10"); "" for the root.
	const char *full_name() const { return full_name_.get<const char>(this); }
	device_node *parent() const { return parent_.get<device_node>(this); }
	// The first child and the next sibling, in blob order.
	device_node *child() const { return child_.get<device_node>(this); }
	device_node *sibling() const { return sibling_.get<device_node>(this); }
	// Properties in blob order, the synthesized "name" last; they follow
	// the node's record.
	std::span<const property> properties() const
	{
		return { reinterpret_cast<const property *>(this + 1), count_ };
	}
	// The record after this node's properties: the next node of the walk,
	// if there is one.
	const void *end() const { return properties().data() + count_; }

	std::atomic<int> refcount { 1 };

private:
	friend class tavik::host::node_writer;
	tavik::host::link full_name_;
	tavik::host::link parent_;
	tavik::host::link child_;
	tavik::host::link sibling_;
	std::uint32_t count_ = 0;
};

namespace tavik::host {

struct device_tree::impl {
	// The blob, then the node records, then the synthesized names.
	std::unique_ptr<std::uint8_t[]> storage;
	device_node *root = nullptr;
	std::size_t nodes = 0;
	// Nodes dropped for their depth, and the path of the first of them.
	unsigned long too_deep = 0;
	std::string first_too_deep;
};

// Counts one call of a device-tree service or of kstrtoint; true when this
// is the call fail_service_call() chose, which must then fail.
bool count_service_call();

// The root of the live tree, or nullptr when no tree is live.
device_node *live_root();
// The calling thread's own live tree and log store, while a
// thread_isolation scope is open on it (tree.cpp, kernel_log.cpp).
void isolate_thread_tree(bool on);
void isolate_thread_log(bool on);
// The live tree itself, or nullptr.
const device_tree *live_device_tree();

// The first property called @name (compared case-sensitively), or nullptr.
const property *find_property(const device_node *np, const char *name);

// Where every property service starts, once per call: @name of @np in the
// live tree, or nullptr (also for a call the fault injection chose to fail).
const property *lookup(const device_node *np, const char *name);

// The value of @name when it is between @min and @max bytes long (@max 0: no
// upper bound), the byte counts 32-bit as in the kernel: else nullptr and
// @err, as of_find_property_value_of_size() gives them (-EINVAL absent,
// -ENODATA no value, -EOVERFLOW the size).
const std::uint8_t *value_of_size(const device_node *np, const char *name, std::uint32_t min,
				  std::uint32_t max, std::size_t *len, int *err);

} // namespace tavik::host
