// SPDX-License-Identifier: GPL-2.0
//
// The numeric parameters of a reader call, in the order of the C call, and
// the one check of the values given for them, which `tavik read` (as
// --NAME options) and plan lines (as NAME= keys) share.
#pragma once

#include "tools/read/readers_table.h"

#include <array>
#include <functional>
#include <string>
#include <string_view>

namespace tavik::tool {

// A parameter's name, what it means, the C type the reader gives it (none
// when the reader takes no such argument), where its value goes, whether a
// reader that takes it must be given it (the others are 0 when left out),
// and whether a plan line can give it.
struct call_parameter {
	std::string_view name;
	std::string_view help;
	num_type reader_options::*type;
	std::int64_t call_args::*value;
	bool required;
	bool in_plans;
};

inline constexpr std::array<call_parameter, 6> call_parameters = { {
	{ "default", "fallback value", &reader_options::default_value, &call_args::default_value,
	  false, true },
	{ "len", "number of array elements", &reader_options::len, &call_args::len, true, true },
	{ "index", "position in a string list", &reader_options::index, &call_args::index, false,
	  true },
	{ "row", "largest number of rows", &reader_options::row, &call_args::row, true, true },
	{ "col", "values in each row", &reader_options::col, &call_args::col, true, true },
	{ "init", "value of every buffer element before the call", &reader_options::init,
	  &call_args::init, false, false },
} };

// Whether @entry's call has parameter @p.
inline bool takes(const reader_entry &entry, const call_parameter &p)
{
	return entry.options.*p.type != num_type::none;
}

// How one call's parameters were given: the text of each (nullptr when left
// out), and how a message names it ("--len", "len=").
struct given_parameters {
	std::function<const std::string *(const call_parameter &)> text;
	std::function<std::string(const call_parameter &)> shown;
};

// Checks the parameters given for a call of @entry and stores their values
// in @args.  Throws usage_error for one the reader does not take, one it
// needs that is missing, a value out of its C type's range, or a buffer
// above max_buffer_elements.
void take_parameters(const reader_entry &entry, const given_parameters &given, call_args &args);

} // namespace tavik::tool
