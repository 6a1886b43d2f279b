// SPDX-License-Identifier: GPL-2.0
//
// The one escaping rule of every output: control bytes and bytes outside a
// well-formed UTF-8 sequence are escaped in text and replaced in JSON/XML.
#include "tools/common/text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using tavik::tool::is_utf8;
using tavik::tool::utf8_replaced;
using tavik::tool::visible;

struct escape_case {
	std::string in;
	std::string shown;
	std::string replaced;
};

const std::string fffd = "\xef\xbf\xbd";

TEST(TextEscape, OneRuleForTextAndJson)
{
	const escape_case cases[] = {
		{ "plain", "plain", "plain" },
		{ "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x94\x8b", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x94\x8b",
		  "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x94\x8b" },
		{ "a\nb\x1b[2J\x7f", "a\\x0ab\\x1b[2J\\x7f", "a\nb\x1b[2J\x7f" },
		{ "\xff", "\\xff", fffd },
		{ "x\xc3", "x\\xc3", "x" + fffd },		      // cut sequence
		{ "\xc0\xaf", "\\xc0\\xaf", fffd + fffd },	      // overlong '/'
		{ "\xed\xa0\x80", "\\xed\\xa0\\x80", fffd + fffd + fffd }, // surrogate
		{ "\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80", fffd + fffd + fffd + fffd },
		{ "\xe2\x82z", "\\xe2\\x82z", fffd + fffd + "z" },
	};
	for (const auto &c : cases) {
		EXPECT_EQ(visible(c.in), c.shown) << c.shown;
		EXPECT_EQ(utf8_replaced(c.in), c.replaced) << c.shown;
		EXPECT_TRUE(is_utf8(utf8_replaced(c.in))) << c.shown;
		EXPECT_EQ(is_utf8(c.in), c.in == c.replaced) << c.shown;
	}
}

} // namespace
