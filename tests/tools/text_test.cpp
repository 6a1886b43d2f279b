// SPDX-License-Identifier: GPL-2.0
//
// The one escaping rule of every output: control bytes and bytes outside a
// well-formed UTF-8 sequence are escaped in text and replaced in JSON/XML.
#include "tools/common/json_text.h"
#include "tools/common/text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using tavik::tool::c_quote;
using tavik::tool::is_utf8;
using tavik::tool::make_utf8;
using tavik::tool::utf8_replaced;
using tavik::tool::visible;
using tavik::tool::visible_cut;
using tavik::tool::xml_text;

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
		{ "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x94\x8b",
		  "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x94\x8b",
		  "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x94\x8b" },
		{ "a\nb\x1b[2J\x7f", "a\\x0ab\\x1b[2J\\x7f", "a\nb\x1b[2J\x7f" },
		{ "\xff", "\\xff", fffd },
		{ "x\xc3", "x\\xc3", "x" + fffd },			   // cut sequence
		{ "\xc0\xaf", "\\xc0\\xaf", fffd + fffd },		   // overlong '/'
		{ "\xed\xa0\x80", "\\xed\\xa0\\x80", fffd + fffd + fffd }, // surrogate
		{ "\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80", fffd + fffd + fffd + fffd },
		{ "\xe2\x82z", "\\xe2\\x82z", fffd + fffd + "z" },
		{ "\xc2\x9b", "\\xc2\\x9b", "\xc2\x9b" }, // C1 CSI, well-formed, still a control
	};
	for (const auto &c : cases) {
		EXPECT_EQ(visible(c.in), c.shown) << c.shown;
		EXPECT_EQ(utf8_replaced(c.in), c.replaced) << c.shown;
		EXPECT_TRUE(is_utf8(utf8_replaced(c.in))) << c.shown;
		EXPECT_EQ(is_utf8(c.in), c.in == c.replaced) << c.shown;
	}
}

// XML (JUnit, read through a CI system) holds what a person reads: markup as
// entities, and what XML 1.0 forbids even as a reference as \xNN.
TEST(TextEscape, XmlHoldsNothingXmlForbids)
{
	const std::pair<std::string, std::string> cases[] = {
		{ "<a&'\">", "&lt;a&amp;&apos;&quot;&gt;" },
		{ "\t\n\r", "\t\n\r" },
		{ std::string("\x1b\0", 2), "\\x1b\\x00" },
		{ "\xef\xbf\xbe\xef\xbf\xbf", "\\xef\\xbf\\xbe\\xef\\xbf\\xbf" }, // U+FFFE, U+FFFF
		{ "\xff\xc0\xaf", "\\xff\\xc0\\xaf" },
		{ "caf\xc3\xa9 \xef\xbf\xbd", "caf\xc3\xa9 \xef\xbf\xbd" },
	};
	for (const auto &[in, out] : cases)
		EXPECT_EQ(xml_text(in), out) << visible(in);
}

TEST(TextEscape, CQuoteEscapesControlsAndIllFormedBytesButKeepsCharacters)
{
	EXPECT_EQ(c_quote("caf\xc3\xa9\xff\x1b\"\n"), "\"caf\xc3\xa9\\377\\033\\\"\\n\"");
}

TEST(TextEscape, CutKeepsWholeCharactersAndSaysHowMuchIsLeftOut)
{
	EXPECT_EQ(visible_cut("abc", 3), "abc");
	EXPECT_EQ(visible_cut(std::string(1000000, 'a'), 4), "aaaa... (999996 more bytes)");
	// The cut falls inside the second e-acute: it goes back to its start.
	EXPECT_EQ(visible_cut("\xc3\xa9\xc3\xa9x", 3), "\xc3\xa9... (3 more bytes)");
}

TEST(JsonText, IllFormedStringsReplacedWithTheirBytesBeside)
{
	nlohmann::json doc = { { "node", "/a\xff" },
			       { "ok", "fine" },
			       { "list", { "x", "\xfe" } },
			       { "deep", { { "name", "\xc0" } } } };
	make_utf8(doc);
	EXPECT_EQ(doc["node"], "/a" + fffd);
	EXPECT_EQ(doc["node_bytes"], "2f61ff");
	EXPECT_FALSE(doc.contains("ok_bytes"));
	EXPECT_EQ(doc["list"][1], fffd);
	EXPECT_EQ(doc["list_bytes"], nlohmann::json({ nullptr, "fe" }));
	EXPECT_EQ(doc["deep"]["name_bytes"], "c0");
}

} // namespace
