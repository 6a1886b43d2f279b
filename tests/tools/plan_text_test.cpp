// SPDX-License-Identifier: GPL-2.0
//
// A plan line written for a read parses back to the same read: texts with
// quotes, backslashes, control characters, '#' and '=' round-trip through
// plan_line() and parse_plan().
#include "tools/plan/plan.h"

#include <gtest/gtest.h>

namespace tavik::tool {
namespace {

TEST(PlanText, QuotedTextsRoundTrip)
{
	const std::string texts[] = {
		"plain",	  "a b",       "say \"hi\"", "back\\slash", "trailing\\",
		"\\n as written", "new\nline", "tab\there",  "cr\rx",	    "bell\a",
		"# no comment",	  "key=value", "end\"",	     "\"",	    "",
	};
	for (const std::string &text : texts) {
		plan_read read;
		read.entry = find_reader("string_compatible");
		read.where = text;
		read.args.prop = "p";
		read.args.tag = text;
		read.expect = { expect_kind::value, text, {} };
		read.from = text;
		const std::string line = plan_line(read);
		SCOPED_TRACE(line);
		EXPECT_EQ(line.find('\n'), std::string::npos) << "one line";
		const std::vector<plan_read> back = parse_plan(line + "\n", "round.plan");
		ASSERT_EQ(back.size(), 1u);
		EXPECT_EQ(back[0].where, text);
		EXPECT_EQ(back[0].args.tag, text);
		EXPECT_EQ(back[0].expect.kind, expect_kind::value);
		EXPECT_EQ(back[0].expect.text, text);
		EXPECT_EQ(back[0].from, text);
	}
}

} // namespace
} // namespace tavik::tool
