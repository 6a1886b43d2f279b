// SPDX-License-Identifier: GPL-2.0
//
// The numeric key=value parameters of a plan line, in the order of the C call.
#pragma once

#include "tools/read/readers_table.h"

#include <array>
#include <string_view>

namespace tavik::tool {

// A parameter's key, the C type the reader gives it (none when the reader
// takes no such argument), where its value goes, and whether a reader that
// takes it must be given it (the others are 0 when left out).
struct plan_parameter {
	std::string_view key;
	num_type reader_options::*type;
	std::int64_t call_args::*value;
	bool required;
};

inline constexpr std::array<plan_parameter, 5> plan_parameters = { {
	{ "default", &reader_options::default_value, &call_args::default_value, false },
	{ "len", &reader_options::len, &call_args::len, true },
	{ "index", &reader_options::index, &call_args::index, false },
	{ "row", &reader_options::row, &call_args::row, true },
	{ "col", &reader_options::col, &call_args::col, true },
} };

} // namespace tavik::tool
