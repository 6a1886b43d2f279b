// SPDX-License-Identifier: GPL-2.0
//
// How the tavik command loads a tree: blob or source told by content,
// standard input, the kernel build's preprocessing with -I, overlays, aliases
// as --node, bounded input, and the depth warning.
#include "run_tool.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>

namespace {

using nlohmann::json;
using args_t = std::vector<std::string>;

const std::string board_dir = std::string(TOOLS_FIXTURES) + "/board";
const std::string phone = board_dir + "/phone.dts";
const std::string bindings = std::string(TOOLS_FIXTURES) + "/bindings";

// `tavik read --json <args>` with @io.
tool_run read_json(args_t args, const tool_io &io = {})
{
	args.insert(args.begin(), { "read", "--json" });
	return run_tool(args, io);
}

// The one value a scalar read gave, or a failure naming what happened.
testing::AssertionResult reads_value(const tool_run &run, std::int64_t expected)
{
	if (run.status != 0)
		return testing::AssertionFailure() << "exit " << run.status << ": " << run.err;
	const auto data = json::parse(run.out)["data"];
	if (data != json::array({ expected }))
		return testing::AssertionFailure() << "data " << data.dump();
	return testing::AssertionSuccess();
}

// The single line the command wrote on stderr ("" when not exactly one).
std::string error_line(const tool_run &run)
{
	const auto lines = lines_of(run.err);
	return lines.size() == 1 ? lines[0] : "";
}

const args_t charge_mode = { "u32", "--node", "/charger@6a", "--prop", "charge-mode" };

args_t with(args_t head, const args_t &tail)
{
	head.insert(head.end(), tail.begin(), tail.end());
	return head;
}

TEST(Include, DtsiFromOwnFolderAndBindingsMacrosThroughDashI)
{
	EXPECT_TRUE(reads_value(read_json(with({ phone, "-I", bindings }, charge_mode)), 1));
	// A function-like macro with arithmetic, used by the .dts itself.
	EXPECT_TRUE(reads_value(read_json({ phone, "-I", bindings, "u32", "--node", "/charger@6a",
					    "--prop", "vbat-max-microvolt" }),
				4400000));
}

TEST(Include, MissingHeaderNamesTheIncludingLineWithAHint)
{
	const tool_run run = read_json(with({ phone }, charge_mode));
	EXPECT_EQ(run.status, 2);
	EXPECT_EQ(run.out, "");
	const std::string line = error_line(run);
	EXPECT_EQ(line.rfind("tavik read: " + phone + ": cpp failed", 0), 0u) << run.err;
	EXPECT_NE(line.find(board_dir + "/phone.dtsi:3:10: fatal error: "
					"dt-bindings/power/acme-charger.h"),
		  std::string::npos)
		<< line;
	EXPECT_NE(line.find("hint: add -I DIR"), std::string::npos) << line;
}

TEST(Overlay, AppliedInOrder)
{
	const std::string fast = board_dir + "/fast-charge.dts";
	const std::string slow = board_dir + "/slow-charge.dts";
	const args_t base = { phone, "-I", bindings };
	EXPECT_TRUE(
		reads_value(read_json(with(base, with({ "--overlay", fast }, charge_mode))), 2));
	EXPECT_TRUE(reads_value(
		read_json(with(base, with({ "--overlay", fast, "--overlay", slow }, charge_mode))),
		1));
	EXPECT_TRUE(reads_value(
		read_json(with(base, with({ "--overlay", slow, "--overlay", fast }, charge_mode))),
		2));
}

TEST(Overlay, FailureGivesLibfdtsReasonAndTheMissingLabel)
{
	struct {
		std::string base;
		std::string overlay;
		std::string message;
	} const cases[] = {
		{ phone, board_dir + "/no-target.dts",
		  "no-target.dts: overlay does not apply (libfdt: FDT_ERR_NOTFOUND); the base tree "
		  "has no label 'fuel_gauge'" },
		// A blob compiled without -@ has no labels to resolve.
		{ TOOLS_DTB, board_dir + "/fast-charge.dts",
		  "fast-charge.dts: overlay does not apply (libfdt: FDT_ERR_NOTFOUND); the base "
		  "blob has no __symbols__" },
	};
	for (const auto &c : cases) {
		const tool_run run = read_json(
			with({ c.base, "-I", bindings, "--overlay", c.overlay }, charge_mode));
		EXPECT_EQ(run.status, 2);
		EXPECT_NE(error_line(run).find(c.message), std::string::npos) << run.err;
	}
}

TEST(Node, AliasAliasSubPathAndOptions)
{
	for (const char *node : { "charger0", "charger0:fast", "/charger@6a:x" })
		EXPECT_TRUE(reads_value(read_json({ phone, "-I", bindings, "u32", "--node", node,
						    "--prop", "charge-mode" }),
					1))
			<< node;
	const tool_run run = read_json(
		{ phone, "-I", bindings, "u32", "--node", "charger1", "--prop", "charge-mode" });
	EXPECT_EQ(run.status, 2);
	EXPECT_EQ(error_line(run),
		  "tavik read: " + phone +
			  ": no node at path charger1 (no such alias in /aliases)");
}

const args_t read_cells = { "u32", "--node", "/node", "--prop", "cells" };

// The kind of input comes from its content: the name's extension means
// nothing, and "-" is standard input.
TEST(Source, KindFromContentAndStandardInput)
{
	const scratch_dir dir;
	std::ifstream dtb(TOOLS_DTB, std::ios::binary);
	const std::string blob { std::istreambuf_iterator<char>(dtb), {} };
	std::ifstream dts(TOOLS_DTS, std::ios::binary);
	const std::string source { std::istreambuf_iterator<char>(dts), {} };
	const std::string blob_named_dts = dir.file("blob.dts", blob);
	const std::string source_named_dtb = dir.file("source.DTB", source);
	EXPECT_TRUE(reads_value(read_json(with({ blob_named_dts }, read_cells)), 1));
	EXPECT_TRUE(reads_value(read_json(with({ source_named_dtb }, read_cells)), 1));
	EXPECT_TRUE(
		reads_value(read_json(with({ "-" }, read_cells), { .stdin_path = TOOLS_DTB }), 1));
	EXPECT_TRUE(
		reads_value(read_json(with({ "-" }, read_cells), { .stdin_path = TOOLS_DTS }), 1));
}

// A name starting with '-' is a file, never an option of cpp or dtc, and
// messages name it as given.
TEST(Source, DashLeadingFileName)
{
	const scratch_dir dir;
	std::ifstream dts(TOOLS_DTS, std::ios::binary);
	dir.file("-x.dts", std::string { std::istreambuf_iterator<char>(dts), {} });
	dir.file("-bad.dts", "/dts-v1/;\n/ {\n\tx = <1;\n};\n");
	const tool_io here { .cwd = dir.path.string() };
	EXPECT_TRUE(reads_value(
		read_json({ "--node", "/node", "--prop", "cells", "--", "-x.dts", "u32" }, here),
		1));
	const tool_run bad =
		read_json({ "--node", "/", "--prop", "x", "--", "-bad.dts", "u32" }, here);
	EXPECT_EQ(bad.status, 2);
	EXPECT_EQ(error_line(bad).rfind("tavik read: -bad.dts: dtc failed (exit status 1): Error: "
					"-bad.dts:3.",
					0),
		  0u)
		<< bad.err;
}

// Endless or huge input ends in a one-line error, not in memory exhaustion.
TEST(Source, InputIsBounded)
{
	const scratch_dir dir;
	// A blob header whose totalsize is 4 GiB - 1.
	const std::string huge_header =
		dir.file("huge.dtb", std::string("\xd0\x0d\xfe\xed\xff\xff\xff\xff", 8) +
					     std::string(32, '\0'));
	const std::string huge_text = dir.file("huge.dts", std::string((16 << 20) + 1, ' '));
	struct {
		std::string tree;
		std::string message;
	} const cases[] = {
		{ "/dev/zero", "/dev/zero: neither a device tree blob (no magic at its start) nor "
			       "source text (a NUL byte at offset 0)" },
		{ huge_text, "huge.dts: more than 16 MiB, the limit for a tree's source" },
		{ huge_header,
		  "huge.dtb: the blob's header gives a size of 4294967295 bytes, above "
		  "the limit of 16 MiB" },
	};
	for (const auto &c : cases) {
		const tool_run run = read_json(with({ c.tree }, read_cells));
		EXPECT_EQ(run.status, 2);
		EXPECT_NE(error_line(run).find(c.message), std::string::npos) << run.err;
	}
}

// A node deeper than the kernel unflattens is dropped as the kernel drops it,
// and the command says so.
TEST(Source, DepthWarning)
{
	const scratch_dir dir;
	std::string source = "/dts-v1/;\n/ {\n";
	for (int depth = 1; depth <= 64; depth++)
		source += "n" + std::to_string(depth) + " {\n";
	for (int depth = 0; depth <= 64; depth++)
		source += "};\n";
	const std::string deep = dir.file("deep.dts", source);

	const tool_run run = read_json({ deep, "u32", "--node", "/", "--prop", "missing" });
	EXPECT_EQ(run.status, 1) << run.err;
	const std::string line = error_line(run);
	EXPECT_EQ(line.rfind("tavik read: warning: " + deep + ": 2 node(s) deeper than", 0), 0u)
		<< run.err;
	EXPECT_NE(line.find("the first is /n1/n2/"), std::string::npos) << line;
	EXPECT_EQ(line.substr(line.size() - 8), "/n62/n63") << line;
}

} // namespace
