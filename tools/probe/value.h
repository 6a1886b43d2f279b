// SPDX-License-Identifier: GPL-2.0
//
// The values the probe interpreter computes: integers, texts, device-tree
// nodes, the probed device, objects the driver allocates, addresses of
// variables, and "unknown" with the expression that made it so.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

struct device_node;

namespace tavik::tool::probe {

class arena;
struct cell;
struct object;

inline constexpr std::size_t no_read = std::size_t(-1);

enum class value_kind : std::uint8_t {
	unknown,  // not evaluated: `why` says which expression and why
	integer,  // also NULL pointers and booleans
	text,	  // a constant C string
	node,	  // a device-tree node; np null for a NULL node
	device,	  // the probed device (level 0) or a parent device above it
	object,	  // memory the driver allocated, or a constant table
	address,  // &variable, &obj->field: where an output is written
	ints,	  // an array of integers (a read's output buffer)
	texts,	  // an array of texts
	function, // a function of the file, as a pointer
};

struct value {
	value_kind kind = value_kind::unknown;
	std::int64_t integer = 0;
	std::string text; // the text, or the function's name
	std::vector<std::int64_t> numbers;
	std::vector<std::string> strings;
	device_node *np = nullptr;
	unsigned level = 0; // device: 0 the probed one, 1 its parent, ...
	// device: an MFD cell's parent device's node (its own, np, may be
	// none); nullptr for a device created for np itself.
	device_node *cell_parent = nullptr;
	// The object, or the cell an address is of: the run's arena owns
	// both, so that copying a value copies a pointer.
	object *obj = nullptr;
	cell *target = nullptr; // address
	// Unknown: "EXPR: why".  Otherwise empty.
	std::string why;
	// An allocation, a lookup that may fail: its NULL-ness is not known.
	bool maybe_null = false;
	// "FILE:LINE" of the device-tree call this value comes from, so that a
	// branch on it names that call.
	std::string origin;
	// The index in the path's reads of the read named by origin, when
	// one read is: whether a failure of it is what a return carries.
	std::size_t origin_read = no_read;
	// Returned on a branch a condition the board does not decide chose
	// (an allocation, a register): an error in it is not the board's.
	bool environmental = false;
	// The value a read stored (not its return), as the driver holds it.
	bool read_value = false;
	// Unknown, but greater than 0 (an irq number a controller maps): a
	// comparison with a constant of at most 0 or 1 is decided.
	bool positive = false;
	// Unknown, but at least 0 (request_any_context_irq(): which of its
	// success codes is the irq chip's): a check for an error is decided.
	bool non_negative = false;
	// Unknown, but what the board holds decides it (a check of a core the
	// run does not evaluate): a branch on it is the board's, not an error
	// of the environment, and the verdict depends on it.
	bool board_decides = false;
	// Taken from the matched entry's data (its .data, the i2c id's
	// driver_data, or a table entry they pick): it differs by compatible.
	bool from_match = false;

	static value unknown(std::string why_text)
	{
		value v;
		v.why = std::move(why_text);
		return v;
	}
	static value number(std::int64_t n)
	{
		value v;
		v.kind = value_kind::integer;
		v.integer = n;
		return v;
	}
	static value of_text(std::string s)
	{
		value v;
		v.kind = value_kind::text;
		v.text = std::move(s);
		return v;
	}
	static value of_node(device_node *np)
	{
		value v;
		v.kind = value_kind::node;
		v.np = np;
		return v;
	}
	bool known() const { return kind != value_kind::unknown; }
};

// A variable, a field or an array element: where a value lives.
struct cell {
	value content;
	bool set = false;	  // written since it came to be
	bool set_by_read = false; // last written by a read's output, not by the driver
	bool zero_filled = false; // a field of zeroed memory: holds 0 until written
	bool local = false;	  // a variable of a function, not driver state
	// Watches: the read rows whose output this is, on the current path.
	std::vector<std::size_t> outputs_of;
};

// A struct the driver allocated (fields by name) or a constant table.
struct object {
	arena *owner = nullptr; // the arena it lives in, which makes its fields
	std::map<std::string, cell *> fields;
	std::vector<cell *> elements;
	bool zeroed = false; // devm_kzalloc: fields read as 0 until written
	// Pointer arithmetic in one allocation (`button = (void *)(pdata + 1)`):
	// the object @offset bytes from the first, which keeps each of them.
	object *first = nullptr;
	bool part = false; // one of the first's others, not a first
	std::int64_t offset = 0;
	std::map<std::int64_t, object *> others;
	// The field @name, made on first use in the owner.
	cell *field(const std::string &name);
};

// The object @n bytes past the one @base points at, in the same
// allocation; zeroed where the allocation is.
object *object_past(object *base, std::int64_t n);

// Whether a known value counts as true in a C condition; nullopt when
// that is not known.
std::optional<bool> truth(const value &v);

} // namespace tavik::tool::probe
