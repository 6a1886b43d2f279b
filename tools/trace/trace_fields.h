// SPDX-License-Identifier: GPL-2.0
//
// The `key=value ...` part of a tavik event line, split and typed as
// docs/trace-format.md writes it.
#pragma once

#include "tools/trace/trace_log.h"

#include <string>
#include <string_view>
#include <vector>

namespace tavik::tool::trace {

struct field {
	std::string key;
	trace::value value;
	bool symbol = false; // a text written unquoted: a C identifier
};

// The fields of @text in order.  Throws std::invalid_argument naming what is
// wrong (a missing '=', an unclosed text, a bad escape, two spaces).
std::vector<field> split_fields(std::string_view text);

} // namespace tavik::tool::trace
