// SPDX-License-Identifier: GPL-2.0
//
// Files given on the command line that would make the tool overwrite its
// inputs, block, or load without end: an output that is an input or that
// two outputs share, FIFOs where a tree or a binding is read, $refs in
// cycles and in fan-outs, YAML aliases of aliases.  Each is one line and
// exit 2, or a run that ends.
#include "run_tool.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using args_t = std::vector<std::string>;

const std::string fixtures = TOOLS_FIXTURES;
const std::string driver = fixtures + "/escaping/label.c";
const std::string include = fixtures + "/probe/include";

args_t against(const std::string &binding)
{
	return { "schema", driver, "--from-I", include, "--against", binding };
}

// A binding listing the label driver's compatible, with @rest after its
// properties.
std::string binding_text(const std::string &rest, const std::string &properties = "")
{
	return "properties:\n  compatible:\n    const: fixture,label\n" + properties + rest;
}

TEST(Inputs, AnOutputThatIsAnInputOrTwiceNamedIsRefused)
{
	const scratch_dir dir;
	const std::string board = dir.file("b.dts", "/dts-v1/;\n/ { };\n");
	const std::string source = dir.file("d.c", "int x;\n");
	const std::string same = (dir.path / "r.xml").string();
	const struct {
		args_t args;
		std::string err;
	} cases[] = {
		{ { "check", board, "--from", driver, "--junit", board },
		  "tavik check: --junit " + board +
			  ": it is an input of the run, not overwritten" },
		{ { "check", board, "--from", driver, "--sarif", dir.path.string() + "/./b.dts" },
		  "tavik check: --sarif " + dir.path.string() +
			  "/./b.dts: it is an input of the run, not overwritten" },
		{ { "check", board, "--from", driver, "--junit", same, "--sarif", same },
		  "tavik check: --junit and --sarif name the same file " + same },
		{ { "check", "--boards", dir.path.string(), "--from", driver, "--junit", board },
		  "tavik check: --junit " + board +
			  ": it is an input of the run, not overwritten" },
		{ { "schema", source, "-o", source },
		  "tavik schema: -o " + source + ": it is an input of the run, not overwritten" },
		{ { "schema", driver, "--from-I", include, "--maintainer", "A <a@b.c>", "-o",
		    (dir.path / "none" / "x.yaml").string() },
		  "tavik schema: cannot write " + (dir.path / "none" / "x.yaml").string() +
			  " (No such file or directory)" },
	};
	for (const auto &c : cases) {
		const tool_run run = run_tool(c.args);
		EXPECT_EQ(run.status, 2) << c.err;
		EXPECT_EQ(run.err, c.err + "\n");
	}
	EXPECT_EQ(std::filesystem::file_size(board), 17u) << "the board is as it was";
	EXPECT_EQ(std::filesystem::file_size(source), 7u) << "the source is as it was";
}

TEST(Inputs, FifosAreNotWaitedFor)
{
	const scratch_dir dir;
	const std::string fifo = (dir.path / "fifo").string();
	ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
	const std::string ref = dir.file("ref.yaml", binding_text("allOf:\n  - $ref: fifo\n"));
	const std::string board = dir.file("b.dts", "/dts-v1/;\n/ { };\n");
	const struct {
		args_t args;
		std::string err;
	} cases[] = {
		{ { "read", fifo, "u32", "--node", "/", "--prop", "x" },
		  "tavik read: " + fifo + ": empty, neither a device tree blob nor source" },
		{ { "check", fifo, "--from", driver, "--from-I", include },
		  "tavik check: " + fifo + ": empty, neither a device tree blob nor source" },
		{ { "check", fifo, "--plan", fifo },
		  "tavik check: " + fifo + ": not a regular file" },
		{ against(fifo), "tavik schema: " + fifo + ": not a regular file" },
		{ against(ref), "tavik schema: " + fifo +
					": not a regular file (the $ref 'fifo' of " + ref + ")" },
		{ against(dir.path.string()),
		  "tavik schema: " + dir.path.string() + ": a folder, not a file" },
		// A header included first is opened by the parse: told at once.
		{ { "check", board, "--from", driver, "--from-I", include, "--from-include", fifo },
		  "tavik check: --from-include: " + fifo +
			  ": not a regular file (see tavik check --help)" },
		// An output that no process reads is not waited for either.
		{ { "check", board, "--from", driver, "--from-I", include, "--junit", fifo },
		  "tavik check: --junit: cannot write " + fifo +
			  " (a FIFO that no process reads)" },
		{ { "schema", driver, "--from-I", include, "--maintainer", "A <a@b.c>", "-o",
		    fifo },
		  "tavik schema: cannot write " + fifo + " (a FIFO that no process reads)" },
	};
	for (const auto &c : cases) {
		const tool_run run = run_tool(c.args);
		EXPECT_EQ(run.status, 2) << c.err;
		EXPECT_EQ(run.err, c.err + "\n");
	}
}

// A folder under --boards that cannot be read is an error naming it, as an
// unreadable board is, not a folder skipped.  (Root reads any folder: the
// tool then runs as nobody.)
TEST(Inputs, AnUnreadableFolderUnderBoardsIsNamed)
{
	const scratch_dir dir;
	std::filesystem::permissions(dir.path, std::filesystem::perms::all);
	const std::string plan = dir.file("p.plan", "u32 / model\n");
	std::filesystem::create_directory(dir.path / "boards");
	std::filesystem::create_directory(dir.path / "boards" / "hidden");
	dir.file("boards/a.dts", "/dts-v1/;\n/ { };\n");
	dir.file("boards/hidden/b.dts", "/dts-v1/;\n/ { };\n");
	std::filesystem::permissions(dir.path / "boards" / "hidden", std::filesystem::perms::none);
	std::string command =
		::geteuid() == 0 ? "setpriv --reuid=65534 --regid=65534 --clear-groups " : "";
	command += std::string(TAVIK_TOOL) + " check --boards " + (dir.path / "boards").string() +
		   " --plan " + plan + " 2>" + (dir.path / "err").string() + " >/dev/null";
	const int status = std::system(command.c_str());
	std::filesystem::permissions(dir.path / "boards" / "hidden", std::filesystem::perms::all);
	std::ifstream in(dir.path / "err");
	const std::string err { std::istreambuf_iterator<char>(in), {} };
	EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << err;
	EXPECT_EQ(err, "tavik check: --boards " + (dir.path / "boards").string() + ": " +
			       (dir.path / "boards" / "hidden").string() + ": Permission denied\n");
}

TEST(Inputs, RefsAreLoadedOncePerRunAndACycleIsNamed)
{
	const scratch_dir dir;
	// Four levels of 60 $refs each to the next: 60^4 loads if each $ref
	// loaded its file again.
	std::string refs;
	for (int i = 0; i < 60; i++)
		refs += "  - $ref: next.yaml\n";
	dir.file("next.yaml", binding_text("", "  fixture,label:\n    description: x\n"));
	for (const std::string level : { "l3", "l2", "l1" }) {
		std::filesystem::rename(dir.path / "next.yaml", dir.path / (level + ".yaml"));
		std::string text = refs;
		for (std::size_t at = 0; (at = text.find("next.yaml", at)) != std::string::npos;)
			text.replace(at, 9, level + ".yaml"), at += 7;
		dir.file("next.yaml", binding_text("allOf:\n" + text));
	}
	const tool_run fan = run_tool(against((dir.path / "next.yaml").string()));
	EXPECT_EQ(fan.status, 1) << fan.err;
	EXPECT_EQ(fan.out, driver + ":10: " + (dir.path / "l3.yaml").string() +
				   ":4: required: fixture,label: the probe fails without it, the "
				   "binding leaves it optional\n")
		<< "fixture,label comes from the deepest file";

	const std::string a = dir.file("a.yaml", binding_text("allOf:\n  - $ref: b.yaml\n"));
	dir.file("b.yaml", binding_text("allOf:\n  - $ref: a.yaml#/properties\n"));
	const tool_run cycle = run_tool(against(a));
	EXPECT_EQ(cycle.status, 2);
	EXPECT_EQ(cycle.err,
		  "tavik schema: a cycle of $refs: a.yaml -> b.yaml -> a.yaml (from $ref "
		  "'a.yaml#/properties')\n");
}

TEST(Inputs, AliasesOfAliasesAreBounded)
{
	const scratch_dir dir;
	std::string bomb = "a0: &a0 {x: 1, y: 2}\n";
	for (int i = 1; i < 12; i++) {
		const std::string p = "*a" + std::to_string(i - 1);
		bomb += "a" + std::to_string(i) + ": &a" + std::to_string(i) + " {k1: " + p +
			", k2: " + p + ", k3: " + p + ", k4: " + p + "}\n";
	}
	const std::string file = dir.file("bomb.yaml", binding_text(bomb));
	const tool_run run = run_tool(against(file));
	EXPECT_EQ(run.status, 2);
	EXPECT_EQ(run.err, "tavik schema: " + file +
				   ": more than 200000 YAML nodes once its aliases are expanded\n");
}

} // namespace
