// SPDX-License-Identifier: GPL-2.0
//
// Read plans: the reads a driver makes, one per line, in the argument order of
// the C call:
//
//   READER NODE|COMPATIBLE PROP [default=N] [len=N] [index=N] [row=N] [col=N]
//          [tag=TEXT] [expect=ok|fallback|fail|VALUE] [from=FILE:LINE]
//
// NODE is a full path, an alias (with an optional sub-path), or
// "match:C1|C2[/child]": every enabled node whose "compatible" list holds one
// of C1, C2 (a driver's of_device_id table), or the named child of each.
// Texts may be double-quoted ("acme,fg", "a b", \" and \\ inside); '#'
// starts a comment.
#pragma once

#include "tools/common/errors.h"
#include "tools/read/readers_table.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tavik::tool {

// A plan that cannot be used; the message is "PLAN:LINE: reason".
class plan_error : public tool_error {
public:
	using tool_error::tool_error;
};

enum class expect_kind : std::uint8_t {
	none,	  // the read must succeed
	ok,	  // the read must succeed
	fallback, // the read must fail and store its default
	fail,	  // the read must fail without a fallback
	value,	  // the read must succeed with exactly this value
};

struct expectation {
	expect_kind kind = expect_kind::none;
	std::string text;		  // a string reader's expected text
	std::vector<std::int64_t> values; // a numeric reader's expected value(s)
};

// The prefix of a NODE field naming the nodes a driver's match table binds.
inline constexpr std::string_view match_prefix = "match:";

struct plan_read {
	const reader_entry *entry = nullptr;
	std::string where; // NODE or COMPATIBLE as written, unquoted
	call_args args;
	expectation expect;
	std::string from;     // "driver.c:42", or empty
	std::size_t line = 0; // the plan's line it was written on (0: none)
	// Why a read found in a driver is no plan line, as the comment written
	// for it says ("not evaluated: ...", "not reached: ..."); empty for a
	// read that is one.  `function` names the call then.
	std::string unplanned;
	std::string function;
};

// Parses the text of a plan; @name is used in error messages.  Throws
// plan_error for the first bad line, so that a plan runs whole or not at all.
std::vector<plan_read> parse_plan(std::string_view text, const std::string &name);
// Reads and parses the plan file @path ("-" for standard input).
std::vector<plan_read> load_plan(const std::string &path);

// One plan line for @read (without a newline); a read that is no plan line
// becomes a comment that names the call, its node and property where known,
// and why.
std::string plan_line(const plan_read &read);

// @text as a plan token: as it is when it needs no quotes, else quoted.
std::string plan_token(std::string_view text);
// @expect as a plan writes it after "expect=" ("" for none).
std::string expect_text(const expectation &expect);

} // namespace tavik::tool
