// SPDX-License-Identifier: GPL-2.0
//
// Reading a trace strictly: the whole file or nothing.  A record that does
// not follow docs/trace-format.md, a read before the tracer was armed, or a
// probe begun and never returned ends the reading with one message naming
// the first bad record.
#pragma once

#include "tools/common/errors.h"
#include "tools/trace/trace_log.h"

#include <string>

namespace tavik::tool::trace {

// "TRACE:LINE: why" (exit status 2, as every tool_error).
class trace_error : public tool_error {
public:
	trace_error(const std::string &file, std::size_t line, const std::string &why);
};

// Parses the text of tracefs' trace file; @file names it in messages.
trace_log parse_trace(const std::string &text, const std::string &file);

// Reads @path ("-": standard input) and parses it.
trace_log load_trace(const std::string &path);

} // namespace tavik::tool::trace
