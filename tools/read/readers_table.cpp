// SPDX-License-Identifier: GPL-2.0
#include "tools/read/readers_table.h"

#include "tavik.h"
#include "tools/common/text.h"

#include <algorithm>
#include <array>
#include <type_traits>

namespace tavik::tool {

namespace {

// The number type of a reader's C argument type; none for void.
template <typename T>
constexpr num_type num_of = num_type::none;
// Only the types listed here have a number type. Any other one, such as char, gives none without
// an error, and an option of that type then counts as not taken by the reader.
template <>
constexpr num_type num_of<std::uint8_t> = num_type::u8;
template <>
constexpr num_type num_of<std::uint16_t> = num_type::u16;
template <>
constexpr num_type num_of<std::uint32_t> = num_type::u32;
template <>
constexpr num_type num_of<std::int32_t> = num_type::s32;

// What each shape of reader hands back and which options it takes, from the
// types of its buffer element and of its number.
struct shape_info {
	output_kind output;
	reader_options options;
};

// The ending after shape_ is the shape token used in TAVIK_READERS. A run_ function with the same
// ending must exist too, since both names are made by token pasting.
constexpr shape_info shape_value(num_type data, num_type number)
{
	// The fallback has the type of the number argument, while init has the type of the buffer
	// element it fills. Options not named here stay none, which makes take_parameters() refuse
	// them.
	return { output_kind::scalar, { .default_value = number, .init = data } };
}

constexpr shape_info shape_array(num_type data, num_type number)
{
	return { output_kind::array, { .len = number, .init = data } };
}

// The unused parameters keep one signature for all shapes, so that KIND_INFO can call each of them
// the same way.
constexpr shape_info shape_string(num_type, num_type)
{
	return { output_kind::string, {} };
}

constexpr shape_info shape_string_index(num_type, num_type number)
{
	return { output_kind::string, { .index = number } };
}

// There is no init because no buffer is passed; the row and col types are fixed and do not come
// from the list.
constexpr shape_info shape_count(num_type, num_type)
{
	return { output_kind::count, { .row = num_type::u32, .col = num_type::u32 } };
}

constexpr shape_info shape_table(num_type data, num_type)
{
	return { output_kind::array, { .row = num_type::u32, .col = num_type::u32, .init = data } };
}

// A kind without a case here gets an empty summary, so a new reader needs its text added by hand.
constexpr std::string_view summary(reader_kind kind)
{
	switch (kind) {
	case reader_kind::u8:
		return "one 8-bit value; --default stored when it cannot be read";
	case reader_kind::u32:
		return "one 32-bit cell; --default stored when it cannot be read";
	case reader_kind::u8_array:
		return "exactly --len 8-bit values";
	case reader_kind::u16_array:
		return "exactly --len 16-bit values";
	case reader_kind::u32_array:
		return "exactly --len 32-bit cells";
	case reader_kind::string:
		return "the first string";
	case reader_kind::string_index:
		return "string --index of a string list (default 0)";
	case reader_kind::u32_count:
		return "number of 32-bit cells, checked against --row x --col";
	case reader_kind::count_strings:
		return "number of strings, checked against --row x --col";
	case reader_kind::str2int:
		return "an integer written as text; --default stored on failure";
	case reader_kind::string_array:
		return "a --row x --col table of integers written as text";
	}
	return {};
}

// One by-node reader together with its twin. make_entry() turns it into two table entries that
// differ only in name and by_compatible.
struct reader_kind_info {
	reader_kind kind;
	std::string_view name;
	std::string_view compatible_name;
	output_kind output;
	reader_options options;
	std::string_view summary;
};

constexpr reader_kind_info kind_info(reader_kind kind, std::string_view name,
				     std::string_view compatible_name, shape_info shape)
{
	return { kind, name, compatible_name, shape.output, shape.options, summary(kind) };
}

// The size and order follow TAVIK_READERS. Stringizing u32 gives "u32", and the literal next to it
// is joined on to give "u32_compatible", so the names point at static text.
constexpr std::array kinds = {
#define KIND_INFO(name, NAME, shape, data_t, num_t)                                                \
	kind_info(reader_kind::name, #name, #name "_compatible",                                   \
		  shape_##shape(num_of<data_t>, num_of<num_t>)),
	TAVIK_READERS(KIND_INFO)
#undef KIND_INFO
};

constexpr reader_entry make_entry(const reader_kind_info &info, bool by_compatible)
{
	return { by_compatible ? info.compatible_name : info.name,
		 info.kind,
		 by_compatible,
		 info.output,
		 info.options,
		 info.summary };
}

// Expands the indexes twice. With eleven kinds the by-node entries take places 0 to 10 and their
// twins 11 to 21, in the same order.
template <std::size_t... I>
constexpr auto make_table(std::index_sequence<I...>)
{
	return std::array<reader_entry, 2 * sizeof...(I)> { make_entry(kinds[I], false)...,
							    make_entry(kinds[I], true)... };
}

// Built at compile time with static storage, so the spans and pointers handed out by readers() and
// find_reader() stay valid for the whole run.
constexpr auto table = make_table(std::make_index_sequence<kinds.size()>());

// One call of a by-node reader or of its _compatible twin, with the common
// leading arguments filled in from @args and @target.
struct call_env {
	// All four are references, so the environment must not outlive the run_reader() call that
	// makes it. invoke() can be const and still fill in the outcome, because it writes through the
	// reference.
	const reader_entry &entry;
	const call_args &args;
	const call_target &target;
	call_outcome &outcome;

	// Rest is deduced from the two function pointers, which must agree on it. std::type_identity_t
	// keeps the trailing values out of the deduction, so they convert to the reader's parameter
	// types instead of causing a mismatch.
	template <typename... Rest>
	void invoke(int (*by_node)(const char *, const device_node *, const char *, Rest...),
		    int (*by_compatible)(const char *, const char *, const char *, Rest...),
		    std::string_view rest_text, std::type_identity_t<Rest>... rest) const
	{
		const char *tag = args.tag.c_str();
		const char *prop = args.prop.c_str();
		const std::string where =
			entry.by_compatible ? c_quote(target.compatible) : target.node_path;
		// Needs outcome.function to be set already. A node path is put in without c_quote()
		// because it stands for a handle, while a compatible text is a real string argument.
		outcome.call_text = outcome.function + "(" + c_quote(args.tag) + ", " + where +
				    ", " + c_quote(args.prop) + ", " + std::string(rest_text) + ")";
		if (entry.by_compatible)
			outcome.result =
				by_compatible(tag, target.compatible.c_str(), prop, rest...);
		else
			outcome.result = by_node(tag, target.np, prop, rest...);
	}
};

// A caller's buffer of @elements values set to @init.  It never has less than
// one element so that its address is never null, even for a length of 0.
template <typename T>
std::vector<T> filled_buffer(std::uint32_t elements, std::int64_t init)
{
	// The parentheses matter: with braces, 4 and 0 would make a vector of the two values 4 and 0
	// instead of four zeros.
	return std::vector<T>(std::max<std::uint32_t>(elements, 1), static_cast<T>(init));
}

template <typename T>
std::vector<std::int64_t> widened(const std::vector<T> &buffer, std::uint32_t elements)
{
	// Uses the requested count and not the buffer's size, so the spare element of a zero-length
	// buffer is not reported. @elements must not be above the buffer's size.
	return { buffer.begin(), buffer.begin() + elements };
}

// T comes from the reader's own signature, so the variable and the fallback have exactly the C
// type it expects. The data is taken whatever the result is, which shows what a failed call left
// in the variable.
template <typename T>
void run_value(const call_env &env,
	       int (*by_node)(const char *, const device_node *, const char *, T *, T),
	       int (*by_compatible)(const char *, const char *, const char *, T *, T))
{
	auto buffer = filled_buffer<T>(1, env.args.init);
	const T fallback = static_cast<T>(env.args.default_value);
	// std::to_string() promotes an 8-bit fallback to int, so 65 is written as "65" and not as a
	// letter.
	env.invoke(by_node, by_compatible, "&data, " + std::to_string(fallback), buffer.data(),
		   fallback);
	env.outcome.data = widened(buffer, 1);
}

template <typename T, typename Len>
void run_array(const call_env &env,
	       int (*by_node)(const char *, const device_node *, const char *, T *, Len),
	       int (*by_compatible)(const char *, const char *, const char *, T *, Len))
{
	// Converted to the reader's length type before the buffer is made, so the allocation, the call
	// and the printed text all use the same number.
	const auto len = static_cast<Len>(env.args.len);
	auto buffer = filled_buffer<T>(len, env.args.init);
	env.invoke(by_node, by_compatible, "data, " + std::to_string(len), buffer.data(), len);
	env.outcome.data = widened(buffer, len);
}

void run_string(const call_env &env,
		int (*by_node)(const char *, const device_node *, const char *, const char **),
		int (*by_compatible)(const char *, const char *, const char *, const char **))
{
	// Starts as null so that a slot the reader never wrote can be told from one that holds an
	// empty string.
	const char *slot = nullptr;
	env.invoke(by_node, by_compatible, "&out", &slot);
	// Copies the text, so the outcome does not depend on the memory the reader's pointer leads to.
	if (slot)
		env.outcome.out = slot;
}

// Here the number comes before the output pointer, unlike in the value, array and table shapes,
// and c_arguments() lists the two in the same order.
template <typename Index>
void run_string_index(const call_env &env,
		      int (*by_node)(const char *, const device_node *, const char *, Index,
				     const char **),
		      int (*by_compatible)(const char *, const char *, const char *, Index,
					   const char **))
{
	const char *slot = nullptr;
	const auto index = static_cast<Index>(env.args.index);
	env.invoke(by_node, by_compatible, std::to_string(index) + ", &out", index, &slot);
	if (slot)
		env.outcome.out = slot;
}

std::string shape_text(const call_args &args)
{
	return std::to_string(args.row) + ", " + std::to_string(args.col);
}

// Sets no data: the number found, or the error, is the result itself. The casts bring the 64-bit
// options down to the C type that both readers take.
void run_count(const call_env &env,
	       int (*by_node)(const char *, const device_node *, const char *, std::uint32_t,
			      std::uint32_t),
	       int (*by_compatible)(const char *, const char *, const char *, std::uint32_t,
				    std::uint32_t))
{
	env.invoke(by_node, by_compatible, shape_text(env.args),
		   static_cast<std::uint32_t>(env.args.row),
		   static_cast<std::uint32_t>(env.args.col));
}

template <typename T>
void run_table(const call_env &env,
	       int (*by_node)(const char *, const device_node *, const char *, T *, std::uint32_t,
			      std::uint32_t),
	       int (*by_compatible)(const char *, const char *, const char *, T *, std::uint32_t,
				    std::uint32_t))
{
	// The same function gave take_parameters() the size it checked against the limit, so what is
	// allocated here is what was checked.
	const std::uint32_t elements = buffer_elements(env.entry, env.args);
	auto buffer = filled_buffer<T>(elements, env.args.init);
	env.invoke(by_node, by_compatible, "data, " + shape_text(env.args), buffer.data(),
		   static_cast<std::uint32_t>(env.args.row),
		   static_cast<std::uint32_t>(env.args.col));
	env.outcome.data = widened(buffer, elements);
}

} // namespace

std::span<const reader_entry> readers()
{
	return table;
}

// A linear search for the exact name, where twins are separate entries: "u32" never finds
// "u32_compatible". The pointer leads into the static table and must not be freed.
const reader_entry *find_reader(std::string_view name)
{
	const auto it = std::find_if(table.begin(), table.end(),
				     [name](const reader_entry &e) { return e.name == name; });
	return it == table.end() ? nullptr : &*it;
}

std::string function_name(const reader_entry &entry)
{
	return std::string(reader_prefix) + std::string(entry.name);
}

const reader_entry *find_reader_function(std::string_view function)
{
	// The prefix has to be tested first, since substr() throws when a name is shorter than the
	// position it starts from.
	return function.starts_with(reader_prefix)
		       ? find_reader(function.substr(reader_prefix.size()))
		       : nullptr;
}

std::uint32_t buffer_elements(const reader_entry &entry, const call_args &args)
{
	if (entry.output == output_kind::scalar)
		return 1;
	if (entry.output != output_kind::array)
		return 0;
	// Each factor is cast before the product, so it wraps at 32 bits: 3 by 4 gives 12, and 65536
	// by 65536 gives 0. Multiplying the 64-bit fields would not wrap there.
	if (entry.kind == reader_kind::string_array)
		return static_cast<std::uint32_t>(args.row) * static_cast<std::uint32_t>(args.col);
	return static_cast<std::uint32_t>(args.len);
}

call_outcome run_reader(const reader_entry &entry, const call_args &args, const call_target &target)
{
	call_outcome outcome;
	outcome.function = function_name(entry);
	outcome.output = entry.output;
	// Refers to the local outcome, whose function and output are set above; the run_ functions add
	// the rest.
	const call_env env { entry, args, target, outcome };
	// The list expands to one case for each kind. For u32 it passes both tavik_read_u32 and
	// tavik_read_u32_compatible, and invoke() picks one by by_compatible, so twins share a case.
	switch (entry.kind) {
#define RUN(name, NAME, shape, data_t, num_t)                                                      \
	case reader_kind::name:                                                                    \
		run_##shape(env, tavik_read_##name, tavik_read_##name##_compatible);               \
		break;
		TAVIK_READERS(RUN)
#undef RUN
	}
	return outcome;
}

// Written by hand, so the order must be kept the same as in the signatures the run_ functions
// take. init is missing because it fills the buffer and is not an argument of the call.
std::vector<c_argument> c_arguments(const reader_entry &entry)
{
	switch (entry.kind) {
	case reader_kind::u8:
	case reader_kind::u32:
	case reader_kind::str2int:
		return { { "data", nullptr, nullptr },
			 { "default_value", &call_args::default_value,
			   &reader_options::default_value } };
	case reader_kind::u8_array:
	case reader_kind::u16_array:
	case reader_kind::u32_array:
		return { { "data", nullptr, nullptr },
			 { "len", &call_args::len, &reader_options::len } };
	case reader_kind::string:
		return { { "out", nullptr, nullptr } };
	case reader_kind::string_index:
		return { { "index", &call_args::index, &reader_options::index },
			 { "out", nullptr, nullptr } };
	case reader_kind::u32_count:
	case reader_kind::count_strings:
		return { { "row", &call_args::row, &reader_options::row },
			 { "col", &call_args::col, &reader_options::col } };
	case reader_kind::string_array:
		return { { "data", nullptr, nullptr },
			 { "row", &call_args::row, &reader_options::row },
			 { "col", &call_args::col, &reader_options::col } };
	}
	return {};
}

// Values out of range wrap: 256 as u8 becomes 0, -1 as u32 becomes 4294967295, and 4294967295 as
// s32 becomes -1. With none the value comes back unchanged.
std::int64_t as_c_type(std::int64_t value, num_type type)
{
	switch (type) {
	case num_type::u8:
		return static_cast<std::uint8_t>(value);
	case num_type::u16:
		return static_cast<std::uint16_t>(value);
	case num_type::u32:
		return static_cast<std::uint32_t>(value);
	case num_type::s32:
		return static_cast<std::int32_t>(value);
	case num_type::none:
		break;
	}
	return value;
}

} // namespace tavik::tool
