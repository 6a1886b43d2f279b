// SPDX-License-Identifier: GPL-2.0
//
// Input made to break the tool: overlays that libfdt would apply out of
// bounds or recurse on without end, sources that make cpp or dtc take all
// memory, time or disk, names that cpp would read as options, signals while
// cpp runs.  Each ends with exit status 0, 1 or 2 and one line, and leaves no
// file behind.
#include "run_tool.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using args_t = std::vector<std::string>;

const std::string fixtures = std::string(TOOLS_FIXTURES) + "/overlay";
const std::string base = fixtures + "/base.dts";

// The single line the command wrote on stderr ("" when not exactly one).
std::string error_line(const tool_run &run)
{
	const auto lines = lines_of(run.err);
	return lines.size() == 1 ? lines[0] : "";
}

args_t with(args_t head, const args_t &tail)
{
	head.insert(head.end(), tail.begin(), tail.end());
	return head;
}

const args_t read_cells = { "u32", "--node", "/gauge", "--prop", "cells" };

// `tavik read BASE u32 --node /gauge --prop cells --overlay O...` in a
// private TMPDIR, which must be empty afterwards.
tool_run read_with_overlays(const std::string &tree, const args_t &overlays)
{
	const scratch_dir tmp;
	args_t args = with({ "read", tree }, read_cells);
	for (const auto &overlay : overlays)
		args.insert(args.end(), { "--overlay", overlay });
	tool_run run = run_tool(args, tmp.path.string());
	EXPECT_TRUE(std::filesystem::is_empty(tmp.path)) << "a temporary file was left";
	return run;
}

// Each of these makes libfdt 1.6.1 write or read out of bounds, or recurse
// until its stack overflows; each is refused before libfdt sees it, naming
// the overlay and the entry.
TEST(HostileOverlay, RefusedBeforeLibfdtSeesIt)
{
	struct {
		std::vector<std::string> overlays;
		std::string message;
	} const cases[] = {
		// A tree, not an overlay: libfdt would change nothing and say so.
		{ { "base.dts" },
		  "base.dts: not an overlay: no fragment holds an __overlay__ node (a source needs "
		  "/plugin/)" },
		{ { "fixup-negative.dts" },
		  "fixup-negative.dts: __fixups__ entry 'gauge' = '/fragment@0/__overlay__:p:-4': "
		  "the offset '-4' is not a decimal number of at most 2147483647" },
		{ { "fixup-past.dts" },
		  "fixup-past.dts: __fixups__ entry 'gauge' = '/fragment@0/__overlay__:p:4': "
		  "offset 4 leaves no room for a cell in property 'p' (4 bytes)" },
		{ { "fixup-no-property.dts" },
		  "fixup-no-property.dts: __fixups__ entry 'gauge' = "
		  "'/fragment@0/__overlay__:q:0': node /fragment@0/__overlay__ has no property "
		  "'q'" },
		// libfdt would write the label's phandle into the entries it reads.
		{ { "fixup-into-fixups.dts" },
		  "fixup-into-fixups.dts: __fixups__ entry 'gauge' = '/__fixups__:gauge:0': it "
		  "points into the overlay's own fixup nodes" },
		{ { "fixup-into-local-fixups.dts" },
		  "fixup-into-local-fixups.dts: __fixups__ entry 'gauge' = "
		  "'/__local_fixups__/fragment@0/__overlay__:p:0': it points into the overlay's "
		  "own fixup nodes" },
		{ { "fixup-bytes.dts" },
		  "fixup-bytes.dts: __fixups__ entry 'gauge': not a list of strings" },
		{ { "fixup-empty.dts" },
		  "fixup-empty.dts: __fixups__ entry 'gauge': not a list of strings" },
		{ { "local-fixup-past.dts" },
		  "local-fixup-past.dts: __local_fixups__ entry "
		  "/__local_fixups__/fragment@0/__overlay__:p: offset 2147483632 leaves no room "
		  "for a cell in property 'p' (4 bytes)" },
		{ { "local-fixup-phandle.dts" },
		  "local-fixup-phandle.dts: __local_fixups__ node "
		  "/__local_fixups__/fragment@0/__overlay__: holds a 'phandle' property, which "
		  "libfdt shifts before reading the fixups" },
		{ { "local-fixup-target-path.dts" },
		  "local-fixup-target-path.dts: fragment /fragment@0: a fixup writes into its "
		  "target-path" },
		{ { "target-self-alias.dts" },
		  "target-self-alias.dts: fragment /fragment@0: target-path 'self' is not in the "
		  "tree it applies to: alias loop (self -> self)" },
		{ { "target-zero-phandle.dts" },
		  "target-zero-phandle.dts: fragment /fragment@0: target-path 'self' is not in the "
		  "tree it applies to: alias loop (self -> self)" },
		{ { "target-alias-ring.dts" },
		  "target-alias-ring.dts: fragment /fragment@0: target-path 'ping/x' is not in "
		  "the tree it applies to: alias loop (ping -> pong -> ping)" },
		{ { "label-to-loop.dts" },
		  "label-to-loop.dts: __fixups__ entry 'looping' = "
		  "'/fragment@0/__overlay__:supply:0': the base's label 'looping' is 'self': "
		  "alias loop (self -> self)" },
		// The first overlay adds the loop; the second is checked against
		// the tree the first made.
		{ { "add-alias-loop.dts", "use-alias.dts" },
		  "use-alias.dts: fragment /fragment@0: target-path 'fresh' is not in the tree "
		  "it applies to: alias loop (fresh -> fresh)" },
		// libfdt merges the first fragment, which adds the loop, before it
		// looks the second's target up.
		{ { "alias-loop-same-overlay.dts" },
		  "alias-loop-same-overlay.dts: fragment /fragment@1: target-path 'fresh' is not "
		  "in the tree it applies to: alias loop (fresh -> fresh)" },
	};
	for (const auto &c : cases) {
		args_t overlays;
		for (const auto &name : c.overlays)
			overlays.push_back(fixtures + "/" + name);
		const tool_run run = read_with_overlays(base, overlays);
		EXPECT_EQ(run.status, 2) << c.overlays.back() << ": " << run.err;
		EXPECT_EQ(error_line(run), "tavik read: " + fixtures + "/" + c.message) << run.err;
	}
}

// Targets as libfdt finds them apply: through an alias, through an alias
// an earlier fragment of the overlay sets, a node an earlier fragment adds.
TEST(HostileOverlay, TargetsAsLibfdtFindsThemApply)
{
	struct {
		const char *overlay;
		const char *node;
		const char *value;
	} const cases[] = {
		{ "through-alias.dts", "/gauge", "data:   2\n" },
		{ "set-alias.dts", "/gauge", "data:   3\n" },
		{ "add-then-target.dts", "/panel", "data:   9\n" },
		// A fixup into the node right after __fixups__.
		{ "fixup-after-fixups.dts", "/gauge", "data:   5\n" },
	};
	for (const auto &c : cases) {
		const tool_run run = run_tool({ "read", base, "u32", "--node", c.node, "--prop",
						"cells", "--overlay", fixtures + "/" + c.overlay });
		EXPECT_EQ(run.status, 0) << c.overlay << ": " << run.err;
		EXPECT_NE(run.out.find(c.value), std::string::npos) << c.overlay << ": " << run.out;
	}
}

std::string be32(std::uint32_t v)
{
	return std::string { char(v >> 24), char(v >> 16), char(v >> 8), char(v) };
}

// A blob of the struct block @body (FDT_END added) and the strings @strings.
std::string blob(std::string body, const std::string &strings)
{
	body += be32(9);
	const std::uint32_t header = 40, reserve = 16, structs = header + reserve;
	const std::uint32_t total = structs + std::uint32_t(body.size() + strings.size());
	return be32(0xd00dfeed) + be32(total) + be32(structs) +
	       be32(structs + std::uint32_t(body.size())) + be32(header) + be32(17) + be32(16) +
	       be32(0) + be32(std::uint32_t(strings.size())) + be32(std::uint32_t(body.size())) +
	       std::string(reserve, '\0') + body + strings;
}

std::string begin_node(const std::string &name)
{
	std::string padded = name + '\0';
	padded.resize((padded.size() + 3) & ~std::size_t { 3 }, '\0');
	return be32(1) + padded;
}

std::string property(std::uint32_t name, const std::string &value)
{
	std::string padded = value;
	padded.resize((padded.size() + 3) & ~std::size_t { 3 }, '\0');
	return be32(3) + be32(std::uint32_t(value.size())) + be32(name) + padded;
}

const std::string end_node = be32(2);

// One fragment targeting @target, its __overlay__ holding @content, as a
// blob written by hand: dtc itself is too slow for some of these, or
// recurses over nesting and cannot compile them.
std::string fragment_overlay(const std::string &target, const std::string &content,
			     const std::string &more_strings)
{
	return blob(begin_node("") + begin_node("fragment@0") + property(0, target + '\0') +
			    begin_node("__overlay__") + content + end_node + end_node + end_node,
		    std::string("target-path\0", 12) + more_strings);
}

// @depth nested nodes.
std::string nested_overlay(int depth)
{
	std::string nodes;
	for (int i = 0; i < depth; i++)
		nodes += begin_node("a");
	for (int i = 0; i < depth; i++)
		nodes += end_node;
	return fragment_overlay("/gauge", nodes, "");
}

// libfdt applies a node's children by recursion: 300,000 levels overflow
// its stack.  The overlay is valid, so only the child process that runs
// libfdt keeps the tool alive: one line, exit status 2.
TEST(HostileOverlay, FaultInLibfdtIsOneErrorLine)
{
	const scratch_dir dir;
	const std::string deep = dir.file("deep.dtbo", nested_overlay(300000));
	const tool_run run = read_with_overlays(base, { deep });
	EXPECT_EQ(run.status, 2) << run.err;
	// A plain build sees the signal; a sanitizer in the child ends it with
	// its own exit status.
	EXPECT_EQ(error_line(run).rfind("tavik read: " + deep + ": libfdt ", 0), 0u) << run.err;
	EXPECT_TRUE(error_line(run).find("crashed applying it (signal 11") != std::string::npos ||
		    error_line(run).find("failed applying it (exit status") != std::string::npos)
		<< run.err;
}

// libfdt inserts each property of an overlay by moving the rest of the
// blob: 30,000 of them into a 10 MB base take minutes.  Its CPU-time limit
// ends it.
TEST(HostileOverlay, SlowLibfdtEndsAtItsCpuLimit)
{
	const scratch_dir dir;
	const std::string big_base =
		dir.file("big.dtb",
			 blob(begin_node("") + property(0, std::string(10 << 20, '\0')) + end_node,
			      std::string("big\0", 4)));
	std::string props, names;
	for (int i = 0; i < 30000; i++) {
		props += property(std::uint32_t(12 + names.size()), "");
		names += "p" + std::to_string(i) + '\0';
	}
	const std::string overlay = dir.file("props.dtbo", fragment_overlay("/", props, names));
	const tool_run run = run_tool(
		{ "read", big_base, "u32", "--node", "/", "--prop", "big", "--overlay", overlay });
	EXPECT_EQ(run.status, 2) << run.err;
	EXPECT_EQ(error_line(run),
		  "tavik read: " + overlay + ": libfdt stopped at its CPU-time limit (5 s)");
}

// The symbols an overlay adds each hold its target's path: under a long
// target path they take far more room than the overlay itself, and the
// result is given that room.
TEST(HostileOverlay, RoomForTheSymbolsItAdds)
{
	const scratch_dir dir;
	std::string path, nodes, ends;
	for (int i = 0; i < 8; i++) {
		const std::string name = "level-" + std::to_string(i) + std::string(40, 'x');
		path += "/" + name;
		nodes += name + " {\n";
		ends += "};\n";
	}
	const std::string deep_base =
		dir.file("base.dts",
			 "/dts-v1/;\n/ {\n" + nodes + "gauge { cells = <1>; };\n" + ends + "};\n");
	std::string labels;
	for (int i = 0; i < 300; i++)
		labels += "l" + std::to_string(i) + ": n" + std::to_string(i) + " { };\n";
	const std::string overlay = dir.file("labels.dts", "/dts-v1/;\n/plugin/;\n&{" + path +
								   "} {\n" + labels + "};\n");
	const tool_run run = run_tool({ "read", deep_base, "u32", "--node", path + "/n299",
					"--prop", "missing", "--overlay", overlay });
	EXPECT_EQ(run.status, 1) << run.err; // the node is there; its property is not
	EXPECT_EQ(run.err, "");
}

// `tavik read SOURCE u32 --node / --prop x` in a private TMPDIR, which
// must be empty afterwards.
tool_run read_source(const std::string &source, const args_t &extra = {})
{
	const scratch_dir tmp;
	tool_run run = run_tool(
		with(with({ "read" }, extra), { source, "u32", "--node", "/", "--prop", "x" }),
		tmp.path.string());
	EXPECT_TRUE(std::filesystem::is_empty(tmp.path)) << "a temporary file was left";
	return run;
}

// cpp and dtc end at their limits within seconds, and the line says which.
TEST(Limits, MemoryAndFileSize)
{
	const scratch_dir dir;
	std::string bomb = "#define A0 x x x x x x x x x x\n";
	for (int i = 1; i <= 8; i++) {
		bomb += "#define A" + std::to_string(i);
		for (int j = 0; j < 10; j++)
			bomb += " A" + std::to_string(i - 1);
		bomb += "\n";
	}
	bomb += "A8\n";
	struct {
		std::string source;
		std::string start;
	} const cases[] = {
		{ "/dts-v1/;\n#include \"/dev/zero\"\n/ { };\n",
		  ": cpp stopped at its memory limit (512 MiB): cc1: out of memory" },
		{ bomb, ": cpp stopped at its file-size limit (32 MiB): " },
		// The blob is held to the limit of any input.
		{ "/dts-v1/;\n/ { x = /incbin/(\"/dev/zero\", 0, 20000000); };\n",
		  ": dtc stopped at its file-size limit (16 MiB)" },
		{ "/dts-v1/;\n/ { x = /incbin/(\"/dev/zero\"); };\n",
		  ": dtc stopped at its memory limit (512 MiB): FATAL ERROR: " },
	};
	for (const auto &c : cases) {
		const std::string file = dir.file("big.dts", c.source);
		const tool_run run = read_source(file);
		EXPECT_EQ(run.status, 2) << run.err;
		EXPECT_EQ(error_line(run).rfind("tavik read: " + file + c.start, 0), 0u) << run.err;
	}
}

// A driver of a million reads (47 MB of C) saves a parse far larger than
// any real driver's; loaded, it would take gigabytes of the tool's own
// memory.  It is left out with one line naming it and why, and the other
// driver still runs.  (Its parse takes seconds, and many times that on a
// busy machine: the parse's limit is raised beyond any load.)
TEST(Limits, AnOversizedParseIsLeftOutNamed)
{
	const scratch_dir dir;
	std::string c = "#include <linux/probe_fixture.h>\n"
			"static int big_probe(struct platform_device *pdev)\n{\n"
			"\tstruct device_node *np = pdev->dev.of_node;\n\tu32 v;\n";
	for (int i = 0; i < 1000000; i++)
		c += "\tof_property_read_u32(np, \"fixture,p" + std::to_string(i % 1000) +
		     "\", &v);\n";
	c += "\treturn 0;\n}\n"
	     "static const struct of_device_id big_match[] = {\n"
	     "\t{ .compatible = \"fixture,gauge\" },\n\t{},\n};\n"
	     "static struct platform_driver big_driver = {\n\t.probe = big_probe,\n"
	     "\t.driver = { .name = \"fixture-big\", .of_match_table = big_match },\n};\n";
	const std::string big = dir.file("big.c", c);
	const scratch_dir tmp;
	const std::string tools = TOOLS_FIXTURES;
	const tool_run run = run_tool({ "check", tools + "/matrix/boards/good.dts", "--from", big,
					"--from", tools + "/probe/required.c", "--from-I",
					tools + "/probe/include", "--parse-time", "600" },
				      tmp.path.string());
	EXPECT_EQ(run.status, 2) << run.err;
	const std::string line = error_line(run);
	const std::string start = "tavik check: " + big + ": its parse is ";
	const std::string end =
		" MiB, more than the 96 MiB a driver's loaded parse may take (left out of the run)";
	ASSERT_EQ(line.rfind(start, 0), 0u) << run.err;
	ASSERT_GT(line.size(), start.size() + end.size()) << run.err;
	EXPECT_EQ(line.substr(line.size() - end.size()), end) << run.err;
	EXPECT_GT(std::stoul(line.substr(start.size())), 96u) << run.err;
	EXPECT_NE(run.out.find("required.c"), std::string::npos) << run.out;
	EXPECT_NE(run.out.find("1 probes: 1 complete"), std::string::npos) << run.out;
	EXPECT_TRUE(std::filesystem::is_empty(tmp.path)) << "a temporary file was left";
}

// cpp blocks opening a FIFO that no one writes: the wall-clock limit ends
// it.  (One test each, so that the two waits run side by side.)
TEST(Limits, IncludedFifoEndsAtTheWallClockLimit)
{
	const scratch_dir dir;
	const std::string fifo = (dir.path / "fifo").string();
	ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
	const std::string file =
		dir.file("fifo.dts", "/dts-v1/;\n#include \"" + fifo + "\"\n/ { };\n");
	const tool_run run = read_source(file);
	EXPECT_EQ(run.status, 2);
	EXPECT_EQ(error_line(run),
		  "tavik read: " + file + ": cpp stopped at its wall-clock limit (10 s)");
}

// -I /proc and self/fd/2: cc1 reads its own standard error.
TEST(Limits, OwnStandardErrorEndsAtTheWallClockLimit)
{
	const scratch_dir dir;
	const std::string file =
		dir.file("proc.dts", "/dts-v1/;\n#include \"self/fd/2\"\n/ { };\n");
	const tool_run run = read_source(file, { "-I", "/proc" });
	EXPECT_EQ(run.status, 2);
	EXPECT_EQ(error_line(run),
		  "tavik read: " + file + ": cpp stopped at its wall-clock limit (10 s)");
}

// A flood of errors is cut to its first lines.
TEST(Limits, FloodOfErrorsIsCut)
{
	const scratch_dir dir;
	std::string flood;
	for (int i = 0; i < 400000; i++)
		flood += "#error e\n";
	const std::string file = dir.file("errors.dts", flood);
	const tool_run run = read_source(file);
	EXPECT_EQ(run.status, 2);
	std::string expected = "tavik read: " + file + ": cpp failed (exit status 1): ";
	for (int line = 1; line <= 8; line++)
		expected += (line > 1 ? "; " : "") + file + ":" + std::to_string(line) +
			    ":2: error: #error e";
	EXPECT_EQ(error_line(run), expected + " (more lines not shown)");
}

// The full line of a cpp and of a dtc failure: one "; " between messages,
// none before the first, and the hint.
TEST(Messages, FullTextOfCppAndDtcFailures)
{
	const scratch_dir dir;
	const std::string missing = dir.file("missing.dts", "/dts-v1/;\n#include \"nope.h\"\n");
	EXPECT_EQ(error_line(read_source(missing)),
		  "tavik read: " + missing + ": cpp failed (exit status 1): " + missing +
			  ":2:10: fatal error: nope.h: No such file or directory (hint: add -I DIR "
			  "for the folder that holds it)");
	const std::string header = dir.file("bad.h", "#error bad\n");
	const std::string includes = dir.file("inc.dts", "/dts-v1/;\n#include \"bad.h\"\n");
	EXPECT_EQ(error_line(read_source(includes)),
		  "tavik read: " + includes +
			  ": cpp failed (exit status 1): In file included from " + includes +
			  ":2: " + header + ":1:2: error: #error bad");
	const std::string bad = dir.file("bad.dts", "/dts-v1/;\n/ {\n\tx = <1;\n};\n");
	EXPECT_EQ(error_line(read_source(bad)),
		  "tavik read: " + bad + ": dtc failed (exit status 1): Error: " + bad +
			  ":3.8-9 syntax error; FATAL ERROR: Unable to parse input tree");
}

// SIGTERM or SIGINT while cpp waits on a FIFO: the tool ends by that
// signal, cpp and cc1 end with it and no temporary file stays.
TEST(Signals, EndTheChildrenAndRemoveTheTemporaryFiles)
{
	for (const int sig : { SIGTERM, SIGINT }) {
		const scratch_dir dir, tmp;
		const std::string fifo = (dir.path / "fifo").string();
		ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
		const std::string file =
			dir.file("fifo.dts", "/dts-v1/;\n#include \"" + fifo + "\"\n/ { };\n");
		const tool_run run =
			run_tool({ "read", file, "u32", "--node", "/", "--prop", "x" },
				 tool_io { .tmpdir = tmp.path.string(), .signal_once_busy = sig });
		EXPECT_EQ(run.signal, sig) << run.status << ": " << run.err;
		EXPECT_TRUE(std::filesystem::is_empty(tmp.path)) << "a temporary file was left";
		EXPECT_TRUE(processes_gone(tmp.path.string())) << "cpp or cc1 still runs";
	}
}

// gcc reads an argument "@FILE" as the file FILE of more options: a tree,
// an -I folder or an overlay whose name starts with '@' must reach cpp as a
// name, or "resp.dts" below would make cpp write written.d.
TEST(Names, AtSignNamesAreNotResponseFiles)
{
	const scratch_dir dir;
	dir.file("ok.dts", "/dts-v1/;\n/ { x = <5>; };\n");
	dir.file("resp.dts", "-MD -MF written.d ok.dts\n");
	dir.file("@resp.dts", "/dts-v1/;\n/ { x = <6>; };\n");
	dir.file("@ov.dts", "/dts-v1/;\n/plugin/;\n&{/} { x = <7>; };\n");
	dir.file("ov.dts", "-MD -MF written.d ok.dts\n");
	std::filesystem::create_directory(dir.path / "@folder");
	dir.file("folder", "-MD -MF written.d\n");
	dir.file("@folder/t.dts", "/dts-v1/;\n/ { x = <8>; };\n");
	struct {
		args_t args;
		const char *value;
	} const cases[] = {
		{ { "@resp.dts" }, "data:   6\n" },
		{ { "-I", "@resp.dts", "ok.dts" }, "data:   5\n" },
		{ { "ok.dts", "--overlay", "@ov.dts" }, "data:   7\n" },
		{ { "@folder/t.dts" }, "data:   8\n" },
	};
	for (const auto &c : cases) {
		const tool_run run = run_tool(
			with(with({ "read" }, c.args), { "u32", "--node", "/", "--prop", "x" }),
			tool_io { .cwd = dir.path.string() });
		EXPECT_EQ(run.status, 0) << c.args[0] << ": " << run.err;
		EXPECT_NE(run.out.find(c.value), std::string::npos) << c.args[0] << ": " << run.out;
		EXPECT_FALSE(std::filesystem::exists(dir.path / "written.d")) << c.args[0];
	}
}

// Standard input: a one-byte source, a closed stream, and its name in
// messages.
TEST(Stdin, ShortClosedAndNamed)
{
	const scratch_dir dir;
	const std::string one_byte = dir.file("one", "x");
	const args_t read_x = { "read", "-", "u32", "--node", "/", "--prop", "x" };
	const tool_run short_run = run_tool(read_x, tool_io { .stdin_path = one_byte });
	EXPECT_EQ(short_run.status, 2);
	EXPECT_EQ(error_line(short_run), "tavik read: <stdin>: dtc failed (exit status 1): Error: "
					 "<stdin>:1.1-2 syntax error; FATAL ERROR: Unable to "
					 "parse input tree");
	const tool_run closed = run_tool(read_x, tool_io { .close_stdin = true });
	EXPECT_EQ(closed.status, 2);
	EXPECT_EQ(error_line(closed),
		  "tavik read: <stdin>: empty, neither a device tree blob nor source");
	const tool_run no_node =
		run_tool({ "read", "-", "u32", "--node", "/none", "--prop", "x" },
			 tool_io { .stdin_path = dir.file("t.dts", "/dts-v1/;\n/ { };\n") });
	EXPECT_EQ(error_line(no_node), "tavik read: <stdin>: no node at path /none");
	// A blob whose header is cut short.
	const tool_run bad_blob = run_tool(
		read_x,
		tool_io { .stdin_path = dir.file("b.dtb", std::string("\xd0\x0d\xfe\xed", 4)) });
	EXPECT_EQ(error_line(bad_blob).rfind("tavik read: <stdin>: ", 0), 0u) << bad_blob.err;
}

// A node named "@1" (no name before the unit address) loads and reads.
TEST(Source, NodeNamedOnlyByUnitAddress)
{
	const scratch_dir dir;
	const std::string tree = dir.file("at.dts", "/dts-v1/;\n/ { @1 { x = <3>; }; };\n");
	const tool_run run = run_tool({ "read", tree, "u32", "--node", "/@1", "--prop", "x" });
	EXPECT_EQ(run.status, 0) << run.err;
	EXPECT_NE(run.out.find("data:   3\n"), std::string::npos) << run.out;
}

// --node follows a chain of aliases of any length, as the kernel does, and
// names what stops one.
TEST(Node, AliasChainsAndWhatStopsThem)
{
	const scratch_dir dir;
	std::string aliases;
	for (int i = 0; i < 12; i++)
		aliases += "a" + std::to_string(i) + " = \"a" + std::to_string(i + 1) + "\";\n";
	aliases += "a12 = \"/n\";\nring = \"ring2\";\nring2 = \"ring/x\";\n"
		   "gone = \"/none\";\nvia = \"nosuch\";\n";
	const std::string tree =
		dir.file("aliases.dts", "/dts-v1/;\n/ {\naliases {\n" + aliases +
						"};\nn { x = <7>; c { x = <8>; }; };\n};\n");
	auto read_x = [&](const std::string &node) {
		return run_tool({ "read", tree, "u32", "--node", node, "--prop", "x" });
	};
	EXPECT_NE(read_x("a0").out.find("data:   7\n"), std::string::npos);
	EXPECT_NE(read_x("a0/c").out.find("data:   8\n"), std::string::npos);
	struct {
		std::string node;
		std::string reason;
	} const cases[] = {
		{ "ring", "alias loop: ring -> ring2 -> ring" },
		{ "gone/c", "alias 'gone' points at a missing node '/none'" },
		{ "via", "alias 'via' points at a missing alias 'nosuch'" },
		{ "nosuch", "no such alias in /aliases" },
	};
	for (const auto &c : cases) {
		const tool_run run = read_x(c.node);
		EXPECT_EQ(run.status, 2);
		EXPECT_EQ(error_line(run), "tavik read: " + tree + ": no node at path " + c.node +
						   " (" + c.reason + ")");
	}
}

// `tavik check TREE --plan P`, P given as a path.
tool_run check_plan(const std::string &plan, const tool_io &io = {})
{
	return run_tool({ "check", TOOLS_DTS, "--plan", plan }, io);
}

// A plan that cannot be read is an error, never "all as expected".
TEST(Plan, UnreadableIsAnError)
{
	const scratch_dir dir;
	struct {
		std::string plan;
		std::string line;
	} const cases[] = {
		{ dir.path.string(), dir.path.string() + ": a folder, not a plan" },
		{ "/proc/self/mem", "/proc/self/mem: cannot read the plan (Input/output error)" },
		{ dir.path.string() + "/none",
		  dir.path.string() + "/none: cannot open the plan (No such file or "
				      "directory)" },
	};
	for (const auto &c : cases) {
		const tool_run run = check_plan(c.plan);
		EXPECT_EQ(run.status, 2) << c.plan;
		EXPECT_EQ(run.out, "") << c.plan;
		EXPECT_EQ(error_line(run), "tavik check: " + c.line) << run.err;
	}
}

// A plan's error line stays one line, and says what is wrong.
TEST(Plan, ErrorLinesOfHostileWords)
{
	const scratch_dir dir;
	struct {
		std::string text;
		std::string reason;
	} const cases[] = {
		{ "u32 /node cells \"a\\nb\"\n", "'a\\nb' is not key=value" },
		{ "u32 /node cells default=99999999999999999999\n",
		  "default= \"99999999999999999999\": out of range for uint32_t (0..4294967295)" },
	};
	for (const auto &c : cases) {
		const std::string plan = dir.file("p.plan", c.text);
		const tool_run run = check_plan(plan);
		EXPECT_EQ(run.status, 2);
		EXPECT_EQ(error_line(run), "tavik check: " + plan + ":1: " + c.reason) << run.err;
	}
	const tool_run from_stdin = check_plan(
		"-", tool_io { .stdin_path = dir.file("s.plan", "u32 /node cells x\n") });
	EXPECT_EQ(error_line(from_stdin), "tavik check: <stdin>:1: 'x' is not key=value");
}

// Every row keeps its buffer for the report: the whole run's buffers are
// bounded, not each row's.
TEST(Plan, BuffersBoundedInAll)
{
	const scratch_dir dir;
	std::string text;
	for (int i = 0; i < 5; i++)
		text += "string_array /node cells row=1024 col=1024\n";
	const tool_run run = check_plan(dir.file("big.plan", text));
	EXPECT_EQ(run.status, 2);
	EXPECT_EQ(error_line(run), "tavik check: the reads' buffers need more than 4194304 "
				   "elements in all, at tavik_read_string_array of cells");
	// Four of them fit.
	text.erase(0, text.find('\n') + 1);
	EXPECT_EQ(check_plan(dir.file("fits.plan", text)).status, 1);
}

} // namespace
