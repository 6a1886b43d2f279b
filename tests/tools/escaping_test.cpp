// SPDX-License-Identifier: GPL-2.0
//
// Names and values with control characters and ill-formed UTF-8 in every
// output: text for a person escapes them as \xNN (a newline never forges a
// row), JSON replaces ill-formed bytes by U+FFFD and keeps the raw bytes
// beside, JUnit XML holds no character XML 1.0 forbids.
#include "run_tool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>

#include <clocale>
#include <cwchar>
#include <fstream>
#include <locale.h>
#include <sstream>
#include <tuple>

namespace {

using nlohmann::json;
using args_t = std::vector<std::string>;

const std::string fixtures = TOOLS_FIXTURES;
const std::string driver = fixtures + "/escaping/label.c";
const std::string include = fixtures + "/probe/include";
// The node's name as the test writes it into the blob, and as text shows it.
const std::string hostile_name = "LABEL\n\x1b\xff\x7f\xef\xbf\xbe";
const std::string shown_name = "/LABEL\\x0a\\x1b\\xff\\x7f\xef\xbf\xbe";

std::string slurp(const std::string &path)
{
	std::ifstream in(path, std::ios::binary);
	std::ostringstream text;
	text << in.rdbuf();
	return text.str();
}

// Whether @text is well-formed UTF-8, as the C library decodes it.
bool decodes_as_utf8(const std::string &text)
{
	const locale_t utf8 = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr);
	const locale_t old = ::uselocale(utf8);
	std::mbstate_t state {};
	bool ok = true;
	for (std::size_t i = 0; ok && i < text.size();) {
		wchar_t c = 0;
		const std::size_t n = std::mbrtowc(&c, text.data() + i, text.size() - i, &state);
		ok = n != std::size_t(-1) && n != std::size_t(-2);
		i += n == 0 ? 1 : n;
	}
	::uselocale(old);
	::freelocale(utf8);
	return ok;
}

// No byte of @text below 0x20 but the line ends (and tab, return in XML).
bool no_control_bytes(const std::string &text, const std::string &allowed = "\n")
{
	for (const char c : text)
		if ((static_cast<unsigned char>(c) < 0x20 || c == 0x7f) &&
		    allowed.find(c) == std::string::npos)
			return false;
	return true;
}

// The label board, its node renamed to bytes dtc would refuse, saved under
// a file name with 0xff, ESC and a newline.
struct hostile_board {
	scratch_dir dir;
	std::string path = (dir.path / "y\xff\x1b\n.dtb").string();
	std::string plain = dir.file("plain.dts", "/dts-v1/;\n/ { model = \"plain\"; };\n");
	hostile_board()
	{
		std::string blob = slurp(TAVIK_FIXTURES_DIR "/label.dtb");
		const std::string placeholder = std::string("LABEL_______") + '\0';
		const auto at = blob.find(placeholder);
		EXPECT_NE(at, std::string::npos);
		blob.replace(at, placeholder.size(), hostile_name + '\0');
		std::ofstream(path, std::ios::binary) << blob;
	}
};

args_t check_args(const args_t &boards, const args_t &extra)
{
	args_t args = { "check" };
	args.insert(args.end(), boards.begin(), boards.end());
	args.insert(args.end(), { "--from", driver, "--from-I", include });
	args.insert(args.end(), extra.begin(), extra.end());
	return args;
}

TEST(Escaping, TablesShowEachByteAndForgeNoRow)
{
	const hostile_board board;
	const tool_run one = run_tool(check_args({ board.path }, {}));
	ASSERT_EQ(one.status, 0) << one.err;
	const auto lines = lines_of(one.out);
	ASSERT_EQ(lines.size(), 5u) << one.out;
	EXPECT_EQ(lines[1], "  " + shown_name + ": the probe completes its device-tree reads");
	EXPECT_NE(lines[3].find(shown_name + "  fixture,label  ok      "
					     "\"a\\n\\033\\377\\177\xef\xbf\xbe\""),
		  std::string::npos)
		<< lines[3];
	EXPECT_TRUE(no_control_bytes(one.out));

	const tool_run many = run_tool(check_args({ board.path, board.plain }, { "--all" }));
	ASSERT_EQ(many.status, 0) << many.err;
	const auto rows = lines_of(many.out);
	// The driver, the header, the row, the board it does not bind on, the summary.
	ASSERT_EQ(rows.size(), 6u) << many.out;
	EXPECT_EQ(rows[1].find("BOARD "), rows[2].find(board.dir.path.string())) << "aligned";
	const std::string shown_row =
		"  " + (board.dir.path / "y\\xff\\x1b\\x0a.dtb").string() + "  " + shown_name;
	EXPECT_EQ(std::count_if(rows.begin(), rows.end(),
				[&](const auto &row) { return row.ends_with(shown_row); }),
		  1)
		<< many.out;
	EXPECT_TRUE(no_control_bytes(many.out));

	// tavik read names the node in its call line.
	const tool_run read = run_tool({ "read", board.path, "string", "--node", "/" + hostile_name,
					 "--prop", "fixture,label" });
	ASSERT_EQ(read.status, 0) << read.err;
	EXPECT_EQ(lines_of(read.out).front(), "call:   tavik_read_string(\"cli\", " + shown_name +
						      ", \"fixture,label\", &out)");
	EXPECT_TRUE(no_control_bytes(read.out));
}

TEST(Escaping, JsonKeepsTheRawBytesBesideTheText)
{
	const hostile_board board;
	const std::string replaced = "/LABEL\n\x1b\xef\xbf\xbd\x7f\xef\xbf\xbe";
	const std::string raw = "2f4c4142454c0a1bff7fefbfbe";
	const tool_run one = run_tool(check_args({ board.path }, { "--json" }));
	ASSERT_EQ(one.status, 0) << one.err;
	const json probe = json::parse(one.out)["drivers"][0]["probes"][0];
	EXPECT_EQ(probe["node"], replaced);
	EXPECT_EQ(probe["node_bytes"], raw);

	const tool_run many = run_tool(check_args({ board.path, board.plain }, { "--json" }));
	ASSERT_EQ(many.status, 0) << many.err;
	const json doc = json::parse(many.out);
	const json &b = doc["boards"][0];
	const std::string tree_bytes = b["tree_bytes"];
	EXPECT_TRUE(tree_bytes.ends_with("79ff1b0a2e647462")) << tree_bytes; // y 0xff ESC \n .dtb
	EXPECT_EQ(b["drivers"][0]["probes"][0]["node_bytes"], raw);
	EXPECT_EQ(doc["summary"]["bound"], 1) << "the board is loaded, not lost";
}

TEST(Escaping, JunitAndSarifAreWellFormed)
{
	const hostile_board board;
	const std::string junit = (board.dir.path / "r.xml").string();
	const std::string sarif = (board.dir.path / "r.sarif").string();
	const tool_run run = run_tool(
		check_args({ board.path, board.plain }, { "--junit", junit, "--sarif", sarif }));
	ASSERT_EQ(run.status, 0) << run.err;
	const std::string xml = slurp(junit);
	EXPECT_TRUE(decodes_as_utf8(xml)) << xml;
	EXPECT_TRUE(no_control_bytes(xml, "\t\n\r")) << xml;
	EXPECT_EQ(xml.find("\xef\xbf\xbe"), std::string::npos) << "U+FFFE";
	EXPECT_NE(xml.find("name=\"" + (board.dir.path / "y\\xff\\x1b\\x0a.dtb ").string() +
			   "/LABEL\\x0a\\x1b\\xff\\x7f\\xef\\xbf\\xbe\""),
		  std::string::npos)
		<< xml;
	EXPECT_NO_THROW(std::ignore = json::parse(slurp(sarif)));
}

TEST(Escaping, BindingNamesInTheDriftTextAndJson)
{
	const std::string binding = fixtures + "/escaping/label.yaml";
	const args_t args = { "schema", driver, "--from-I", include, "--against", binding };
	const tool_run text = run_tool(args);
	ASSERT_EQ(text.status, 1) << text.err;
	const auto lines = lines_of(text.out);
	ASSERT_EQ(lines.size(), 2u) << text.out;
	EXPECT_EQ(lines[1], binding + ":15: never read: fixture,la\\x0abel\\x1b[2J\\x7f\\xff: the "
				      "binding lists it, no read of the probe names it");
	args_t json_args = args;
	json_args.push_back("--json");
	const tool_run doc = run_tool(json_args);
	ASSERT_EQ(doc.status, 1) << doc.err;
	const json never_read = json::parse(doc.out)["differences"][1];
	EXPECT_EQ(never_read["property"], "fixture,la\nbel\x1b[2J\x7f\xef\xbf\xbd");
	EXPECT_EQ(never_read["property_bytes"], "666978747572652c6c610a62656c1b5b324a7fff");
}

} // namespace
