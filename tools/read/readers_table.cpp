// SPDX-License-Identifier: GPL-2.0
#include "tools/read/readers_table.h"

#include "tavik.h"
#include "tools/common/text.h"

#include <algorithm>
#include <array>
#include <type_traits>

namespace tavik::tool {

namespace {

constexpr reader_options value_options(num_type type)
{
	return { .default_value = type, .init = type };
}

constexpr reader_options array_options(num_type len, num_type element)
{
	return { .len = len, .init = element };
}

constexpr reader_options shape_options(num_type element)
{
	return { .row = num_type::u32, .col = num_type::u32, .init = element };
}

struct reader_kind_info {
	reader_kind kind;
	std::string_view name;
	std::string_view compatible_name;
	output_kind output;
	reader_options options;
	std::string_view summary;
};

constexpr std::array<reader_kind_info, 11> kinds = { {
	{ reader_kind::u8, "u8", "u8_compatible", output_kind::scalar, value_options(num_type::u8),
	  "one 8-bit value; --default stored when it cannot be read" },
	{ reader_kind::u32, "u32", "u32_compatible", output_kind::scalar,
	  value_options(num_type::u32),
	  "one 32-bit cell; --default stored when it cannot be read" },
	{ reader_kind::u8_array, "u8_array", "u8_array_compatible", output_kind::array,
	  array_options(num_type::u16, num_type::u8), "exactly --len 8-bit values" },
	{ reader_kind::u16_array, "u16_array", "u16_array_compatible", output_kind::array,
	  array_options(num_type::u16, num_type::u16), "exactly --len 16-bit values" },
	{ reader_kind::u32_array, "u32_array", "u32_array_compatible", output_kind::array,
	  array_options(num_type::u32, num_type::u32), "exactly --len 32-bit cells" },
	{ reader_kind::string,
	  "string",
	  "string_compatible",
	  output_kind::string,
	  {},
	  "the first string" },
	{ reader_kind::string_index,
	  "string_index",
	  "string_index_compatible",
	  output_kind::string,
	  { .index = num_type::s32 },
	  "string --index of a string list (default 0)" },
	{ reader_kind::u32_count, "u32_count", "u32_count_compatible", output_kind::count,
	  shape_options(num_type::none), "number of 32-bit cells, checked against --row x --col" },
	{ reader_kind::count_strings, "count_strings", "count_strings_compatible",
	  output_kind::count, shape_options(num_type::none),
	  "number of strings, checked against --row x --col" },
	{ reader_kind::str2int, "str2int", "str2int_compatible", output_kind::scalar,
	  value_options(num_type::s32), "an integer written as text; --default stored on failure" },
	{ reader_kind::string_array, "string_array", "string_array_compatible", output_kind::array,
	  shape_options(num_type::s32), "a --row x --col table of integers written as text" },
} };

constexpr reader_entry make_entry(const reader_kind_info &info, bool by_compatible)
{
	return { by_compatible ? info.compatible_name : info.name,
		 info.kind,
		 by_compatible,
		 info.output,
		 info.options,
		 info.summary };
}

template <std::size_t... I>
constexpr auto make_table(std::index_sequence<I...>)
{
	return std::array<reader_entry, 2 * sizeof...(I)> { make_entry(kinds[I], false)...,
							    make_entry(kinds[I], true)... };
}

constexpr auto table = make_table(std::make_index_sequence<kinds.size()>());

// One call of a by-node reader or of its _compatible twin, with the common
// leading arguments filled in from @args and @target.
struct call_env {
	const reader_entry &entry;
	const call_args &args;
	const call_target &target;
	call_outcome &outcome;

	template <typename... Rest>
	void invoke(int (*by_node)(const char *, const device_node *, const char *, Rest...),
		    int (*by_compatible)(const char *, const char *, const char *, Rest...),
		    std::string_view rest_text, std::type_identity_t<Rest>... rest) const
	{
		const char *tag = args.tag.c_str();
		const char *prop = args.prop.c_str();
		const std::string where =
			entry.by_compatible ? c_quote(target.compatible) : target.node_path;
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
	return std::vector<T>(std::max<std::uint32_t>(elements, 1), static_cast<T>(init));
}

template <typename T>
std::vector<std::int64_t> widened(const std::vector<T> &buffer, std::uint32_t elements)
{
	return { buffer.begin(), buffer.begin() + elements };
}

template <typename T>
void run_value(const call_env &env,
	       int (*by_node)(const char *, const device_node *, const char *, T *, T),
	       int (*by_compatible)(const char *, const char *, const char *, T *, T))
{
	auto buffer = filled_buffer<T>(1, env.args.init);
	const T fallback = static_cast<T>(env.args.default_value);
	env.invoke(by_node, by_compatible, "&data, " + std::to_string(fallback), buffer.data(),
		   fallback);
	env.outcome.data = widened(buffer, 1);
}

template <typename T, typename Len>
void run_array(const call_env &env,
	       int (*by_node)(const char *, const device_node *, const char *, T *, Len),
	       int (*by_compatible)(const char *, const char *, const char *, T *, Len))
{
	const auto len = static_cast<Len>(env.args.len);
	auto buffer = filled_buffer<T>(len, env.args.init);
	env.invoke(by_node, by_compatible, "data, " + std::to_string(len), buffer.data(), len);
	env.outcome.data = widened(buffer, len);
}

void run_string(const call_env &env)
{
	const char *slot = nullptr;
	env.invoke(tavik_read_string, tavik_read_string_compatible, "&out", &slot);
	if (slot)
		env.outcome.out = slot;
}

void run_string_index(const call_env &env)
{
	const char *slot = nullptr;
	const auto index = static_cast<std::int32_t>(env.args.index);
	env.invoke(tavik_read_string_index, tavik_read_string_index_compatible,
		   std::to_string(index) + ", &out", index, &slot);
	if (slot)
		env.outcome.out = slot;
}

std::string shape_text(const call_args &args)
{
	return std::to_string(args.row) + ", " + std::to_string(args.col);
}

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

void run_string_array(const call_env &env)
{
	const std::uint32_t elements = buffer_elements(env.entry, env.args);
	auto buffer = filled_buffer<std::int32_t>(elements, env.args.init);
	env.invoke(tavik_read_string_array, tavik_read_string_array_compatible,
		   "data, " + shape_text(env.args), buffer.data(),
		   static_cast<std::uint32_t>(env.args.row),
		   static_cast<std::uint32_t>(env.args.col));
	env.outcome.data = widened(buffer, elements);
}

} // namespace

std::span<const reader_entry> readers()
{
	return table;
}

const reader_entry *find_reader(std::string_view name)
{
	const auto it = std::find_if(table.begin(), table.end(),
				     [name](const reader_entry &e) { return e.name == name; });
	return it == table.end() ? nullptr : &*it;
}

std::uint32_t buffer_elements(const reader_entry &entry, const call_args &args)
{
	if (entry.output == output_kind::scalar)
		return 1;
	if (entry.output != output_kind::array)
		return 0;
	if (entry.kind == reader_kind::string_array)
		return static_cast<std::uint32_t>(args.row) * static_cast<std::uint32_t>(args.col);
	return static_cast<std::uint32_t>(args.len);
}

call_outcome run_reader(const reader_entry &entry, const call_args &args, const call_target &target)
{
	call_outcome outcome;
	outcome.function = "tavik_read_" + std::string(entry.name);
	outcome.output = entry.output;
	const call_env env { entry, args, target, outcome };
	switch (entry.kind) {
	case reader_kind::u8:
		run_value(env, tavik_read_u8, tavik_read_u8_compatible);
		break;
	case reader_kind::u32:
		run_value(env, tavik_read_u32, tavik_read_u32_compatible);
		break;
	case reader_kind::u8_array:
		run_array(env, tavik_read_u8_array, tavik_read_u8_array_compatible);
		break;
	case reader_kind::u16_array:
		run_array(env, tavik_read_u16_array, tavik_read_u16_array_compatible);
		break;
	case reader_kind::u32_array:
		run_array(env, tavik_read_u32_array, tavik_read_u32_array_compatible);
		break;
	case reader_kind::string:
		run_string(env);
		break;
	case reader_kind::string_index:
		run_string_index(env);
		break;
	case reader_kind::u32_count:
		run_count(env, tavik_read_u32_count, tavik_read_u32_count_compatible);
		break;
	case reader_kind::count_strings:
		run_count(env, tavik_read_count_strings, tavik_read_count_strings_compatible);
		break;
	case reader_kind::str2int:
		run_value(env, tavik_read_str2int, tavik_read_str2int_compatible);
		break;
	case reader_kind::string_array:
		run_string_array(env);
		break;
	}
	return outcome;
}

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
