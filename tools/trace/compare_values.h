// SPDX-License-Identifier: GPL-2.0
//
// A read's value on both sides in one form: the kernel's elements (unsigned
// decimal) and the tool's (typed as the driver's C type) compared by the
// reader's width, and shown the same way.
#pragma once

#include "tools/probe/probe_result.h"
#include "tools/trace/trace_log.h"

#include <optional>
#include <string>
#include <string_view>

namespace tavik::tool::trace {

struct read_value_view {
	bool texts = false;
	std::vector<number> numbers;
	std::vector<std::string> strings;
};

// None for `-` / no value.
std::optional<read_value_view> kernel_value(const trace::value &v);
std::optional<read_value_view> tool_value(const probe::read_value &v);

bool same_value(const read_value_view &kernel, const read_value_view &tool,
		const probe::read_type &type);

// "1500000", "<3 4>", "\"main\"", "\"a\", \"b\"", "-".
std::string value_text(const std::optional<read_value_view> &v, const probe::read_type &type);

// @text as the trace format writes a text: quoted, with \\ \" \n \t and \xNN.
std::string quoted(std::string_view text);

// A kernel return: "0", "-22", "NULL".
std::string ret_text(const std::optional<std::int64_t> &ret);

} // namespace tavik::tool::trace
