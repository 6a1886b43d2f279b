// SPDX-License-Identifier: GPL-2.0
//
// The 22 readers by name, the options each one takes, and running one of them
// with a prepared buffer the way a driver calls it.
#pragma once

#include "src/readers/reader_list.h"
#include "tools/read/number.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

struct device_node;

namespace tavik::tool {

// What a reader hands back besides its result.
enum class output_kind : std::uint8_t {
	scalar, // one value in a caller's variable (u8, u32, str2int)
	array,	// a buffer of `len` or `row` x `col` values
	string, // a text pointer in a caller's slot
	count,	// only the result (u32_count, count_strings)
};

// The numeric options a reader takes, each with the C type of the argument it
// becomes; num_type::none for an option the reader does not use.
struct reader_options {
	num_type default_value = num_type::none;
	num_type len = num_type::none;
	num_type index = num_type::none;
	num_type row = num_type::none;
	num_type col = num_type::none;
	num_type init = num_type::none;
};

// The eleven readers by node; each also has a _compatible twin.
enum class reader_kind : std::uint8_t {
#define TAVIK_READER_KIND(name, NAME, shape, data_t, num_t) name,
	TAVIK_READERS(TAVIK_READER_KIND)
#undef TAVIK_READER_KIND
};

struct reader_entry {
	std::string_view name; // after "tavik_read_": "u32", "string_index_compatible"
	reader_kind kind;
	bool by_compatible;
	output_kind output;
	reader_options options;
	std::string_view summary;
};

// Every reader, by-node twins first.
std::span<const reader_entry> readers();
// The reader called tavik_read_<name>, or nullptr.
const reader_entry *find_reader(std::string_view name);

// What every reader's C function name starts with.
inline constexpr std::string_view reader_prefix = "tavik_read_";
// The C function of @entry: "tavik_read_u32_compatible".
std::string function_name(const reader_entry &entry);
// The reader whose C function is @function, or nullptr (also for a name
// without the prefix).
const reader_entry *find_reader_function(std::string_view function);

// The option values of one call, already range-checked for the reader.
struct call_args {
	std::string tag;
	std::string prop;
	std::int64_t default_value = 0;
	std::int64_t len = 0;
	std::int64_t index = 0;
	std::int64_t row = 0;
	std::int64_t col = 0;
	std::int64_t init = 0;
};

// One argument of a reader's C call after `prop`, in call order: its C
// parameter name and where its constant goes (value nullptr: an output
// pointer, whose value is not an option).
struct c_argument {
	const char *name;
	std::int64_t call_args::*value;
	num_type reader_options::*type;
};
std::vector<c_argument> c_arguments(const reader_entry &entry);

// @value converted to the argument's C type, as the C call converts it.
std::int64_t as_c_type(std::int64_t value, num_type type);

// Where the reader looks: a node handle for a by-node reader, a compatible
// text for a _compatible one.
struct call_target {
	const device_node *np = nullptr;
	std::string node_path;
	std::string compatible;
};

// The most elements the tool puts in a caller's buffer.
inline constexpr std::uint32_t max_buffer_elements = 1u << 20;

// Elements of the caller's buffer for @entry: 1 for a scalar reader, `len`
// for an array reader, `row` * `col` in 32-bit unsigned arithmetic (wrapping,
// as the readers compute the shape limit) for string_array, 0 otherwise.
std::uint32_t buffer_elements(const reader_entry &entry, const call_args &args);

struct call_outcome {
	std::string function;  // "tavik_read_u32"
	std::string call_text; // the call as C writes it
	int result = 0;
	output_kind output = output_kind::count;
	std::vector<std::int64_t> data; // the buffer after the call
	std::optional<std::string> out; // the slot's text; nullopt when not written
};

// Runs @entry once against the live tree.  The buffer holds
// buffer_elements() values, each set to args.init first; a string slot
// starts null.
call_outcome run_reader(const reader_entry &entry, const call_args &args,
			const call_target &target);

} // namespace tavik::tool
