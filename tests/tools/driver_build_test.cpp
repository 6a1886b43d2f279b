// SPDX-License-Identifier: GPL-2.0
//
// Parsing a driver as its build compiles it: a compile database laid out as
// the kernel's (sources relative to "directory", a build folder apart from
// the current one), its arguments that write or load files dropped, a
// malformed database; and parses that run away, stopped at their limits.
#include "run_tool.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using args_t = std::vector<std::string>;

const std::string gauge_c = std::string(TOOLS_FIXTURES) + "/check/gauge.c";
const std::string tavik_include = std::string(TAVIK_SOURCE_DIR) + "/include";
// The fixture's kernel headers are not on the include path.
const std::string missing_note = "tavik plan: note: tree/drivers/gauge.c: read without "
				 "linux/of.h, linux/platform_device.h (not found; give the "
				 "build's include folders)\n";

std::vector<std::string> folder(const fs::path &dir)
{
	std::vector<std::string> names;
	for (const auto &entry : fs::recursive_directory_iterator(dir))
		names.push_back(fs::relative(entry.path(), dir).string());
	std::sort(names.begin(), names.end());
	return names;
}

// A driver whose headers are all found: clang writes no dependency file
// for a source with a missing header.
const std::string clean_driver =
	"#include <stdint.h>\n#include \"tavik.h\"\n"
	"struct device { struct device_node *of_node; };\n"
	"struct platform_device { struct device dev; };\n"
	"struct of_device_id { char compatible[128]; };\n"
	"struct device_driver { const char *name; const struct of_device_id *of_match_table; };\n"
	"struct platform_driver { int (*probe)(struct platform_device *); "
	"struct device_driver driver; };\n"
	"static int p_probe(struct platform_device *pdev)\n{\n\tuint32_t v;\n"
	"\treturn tavik_read_u32(\"t\", pdev->dev.of_node, \"p\", &v, GAUGE_MIN);\n}\n"
	"static const struct of_device_id m[] = { { .compatible = \"x,y\" }, {} };\n"
	"static struct platform_driver p = { .probe = p_probe, "
	".driver = { .name = \"p\", .of_match_table = m } };\n";

// A kernel tree as `make O=out` leaves it: the source under tree/, the
// database in out/ naming it relative to its "directory", the tree.
struct kernel_layout {
	scratch_dir root;
	kernel_layout(const args_t &extra, const std::string &source = "")
	{
		fs::create_directories(root.path / "tree/drivers");
		if (source.empty())
			fs::copy_file(gauge_c, root.path / "tree/drivers/gauge.c");
		else
			root.file("tree/drivers/gauge.c", source);
		args_t args = { "clang", "-DGAUGE_MIN=11", "-I", tavik_include };
		args.insert(args.end(), extra.begin(), extra.end());
		args.insert(args.end(), { "-c", "-o", "drivers/gauge.o", "drivers/gauge.c" });
		fs::create_directories(root.path / "out");
		root.file("out/compile_commands.json",
			  json::array({ { { "directory", (root.path / "tree").string() },
					  { "file", "drivers/gauge.c" },
					  { "arguments", args } } })
				  .dump());
	}
};

// The driver named relative to the current folder, its entry relative to
// "directory": both resolve to the same file, and the entry's macro is used.
TEST(DriverBuild, KernelLayoutRelativeNames)
{
	const kernel_layout build({});
	const tool_run run = run_tool({ "plan", "tree/drivers/gauge.c", "-p", "out" },
				      tool_io { .cwd = build.root.path.string() });
	EXPECT_EQ(run.status, 0) << run.err;
	EXPECT_NE(run.out.find("u32 match:test,gauge|test,gauge-v2 min default=11 tag=gauge "
			       "from=tree/drivers/gauge.c:49\n"),
		  std::string::npos)
		<< run.out;
	EXPECT_EQ(run.err, missing_note);
}

// Kbuild's -Wp,-MMD,... and every other argument that writes or loads a
// file is dropped: nothing is written in the build's folders, and a
// response file, a plugin or IR input never reaches libclang.  --verbose
// names what was dropped.
TEST(DriverBuild, ArgumentsThatWriteOrLoadAreDropped)
{
	const args_t hostile = { "-Wp,-MMD,.gauge.o.d",
				 "-MD",
				 "-MF",
				 "written.d",
				 "-MJ",
				 "record.json",
				 "@resp",
				 "-x",
				 "ir",
				 "-save-temps",
				 "-Xclang",
				 "-load",
				 "-Xclang",
				 "plugin.so" };
	const kernel_layout build(hostile, clean_driver);
	build.root.file("tree/resp", "-MD -MF resp.d\n");
	const auto before = folder(build.root.path);
	const tool_run run = run_tool({ "plan", "tree/drivers/gauge.c", "-p", "out", "--verbose" },
				      tool_io { .cwd = build.root.path.string() });
	EXPECT_EQ(run.status, 0) << run.err;
	EXPECT_EQ(run.out, "# reads of tree/drivers/gauge.c\n"
			   "u32 match:x,y p default=11 tag=t from=tree/drivers/gauge.c:11\n");
	EXPECT_EQ(folder(build.root.path), before);
	EXPECT_EQ(run.err,
		  "tavik plan: tree/drivers/gauge.c: build arguments dropped (they write, "
		  "load or change the language, or are not options): "
		  "-Wp,-MMD,.gauge.o.d -MD -MF written.d -MJ record.json @resp "
		  "-x ir -save-temps -Xclang -load -Xclang plugin.so -c -o drivers/gauge.o\n");
}

struct database_case {
	const char *name;
	const char *content;
	const char *message; // after "DB: "
};

const database_case bad_databases[] = {
	{ "not_json", "[{\"directory\": ",
	  "not a compile database: parse error at line 1, column 16: syntax error while "
	  "parsing value - unexpected end of input; expected '[', '{', or a literal" },
	{ "not_a_list", "{}", "not a compile database: not a list of entries" },
	{ "entry_not_an_object", "[1]", "entry 1 is not an object" },
	{ "no_directory", "[{\"file\": \"x.c\"}]", "entry 1 has no \"directory\" text" },
	{ "no_command", "[{\"directory\": \"/\", \"file\": \"GAUGE\"}]",
	  "entry 1 has no \"command\" text" },
	{ "arguments_not_texts",
	  "[{\"directory\": \"/\", \"file\": \"GAUGE\", \"arguments\": [\"cc\", 1]}]",
	  "entry 1: an argument is not a text" },
	{ "unterminated_quote",
	  "[{\"directory\": \"/\", \"file\": \"GAUGE\", \"command\": \"cc '-DA\"}]",
	  "entry 1: unterminated ' in the command" },
};

class BadDatabase : public testing::TestWithParam<database_case> {};

// One line naming the database and what is wrong, and none of libclang's
// own ("LIBCLANG TOOLING ERROR", "YAML:...").
TEST_P(BadDatabase, OneClearLine)
{
	const scratch_dir build;
	std::string content = GetParam().content;
	if (const auto at = content.find("GAUGE"); at != std::string::npos)
		content.replace(at, 5, gauge_c);
	const std::string db = build.file("compile_commands.json", content);
	const tool_run run = run_tool({ "plan", gauge_c, "-p", build.path.string() });
	EXPECT_EQ(run.status, 2);
	EXPECT_EQ(run.err, "tavik plan: " + db + ": " + GetParam().message + "\n");
	EXPECT_EQ(run.out, "");
}

INSTANTIATE_TEST_SUITE_P(DriverBuild, BadDatabase, testing::ValuesIn(bad_databases),
			 [](const auto &info) { return std::string(info.param.name); });

struct runaway_case {
	const char *name;
	const char *source; // FIFO: the path of a FIFO in the folder
	const char *limit;
	// The parse's time limit: generous where the memory limit must be the
	// one hit, even on a loaded machine; short for the input that never ends.
	const char *seconds;
};

// A 10^10-token macro, an endless file, a file that never opens.  A
// sanitizer's shadow memory leaves the memory limit unset: there the first
// two would only end at the time limits, so they are not run.
const runaway_case runaways[] = {
#ifndef TAVIK_SANITIZED
	{ "macro_bomb",
	  "#define A0 x x x x x x x x x x\n#define A1 A0 A0 A0 A0 A0 A0 A0 A0 A0 A0\n"
	  "#define A2 A1 A1 A1 A1 A1 A1 A1 A1 A1 A1\n#define A3 A2 A2 A2 A2 A2 A2 A2 A2 A2 A2\n"
	  "#define A4 A3 A3 A3 A3 A3 A3 A3 A3 A3 A3\n#define A5 A4 A4 A4 A4 A4 A4 A4 A4 A4 A4\n"
	  "#define A6 A5 A5 A5 A5 A5 A5 A5 A5 A5 A5\n#define A7 A6 A6 A6 A6 A6 A6 A6 A6 A6 A6\n"
	  "#define A8 A7 A7 A7 A7 A7 A7 A7 A7 A7 A7\n#define A9 A8 A8 A8 A8 A8 A8 A8 A8 A8 A8\n"
	  "int y = A9;\n",
	  "memory limit (256 MiB)", "60" },
	{ "include_dev_zero", "#include \"/dev/zero\"\n", "memory limit (256 MiB)", "60" },
#endif
	{ "include_fifo", "#include \"FIFO\"\n", "wall-clock limit (2 s)", "2" },
};

class Runaway : public testing::TestWithParam<runaway_case> {};

// Each ends within its limits with one line naming the limit hit, and
// leaves nothing in the temporary folder.
TEST_P(Runaway, EndsAtItsLimitInOneLine)
{
	const scratch_dir dir, tmp;
	const std::string fifo = (dir.path / "fifo").string();
	ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
	std::string source = GetParam().source;
	if (const auto at = source.find("FIFO"); at != std::string::npos)
		source.replace(at, 4, fifo);
	const std::string file = dir.file("runaway.c", source);
	const tool_run run = run_tool(
		{ "plan", file, "--parse-memory", "256", "--parse-time", GetParam().seconds },
		tmp.path.string());
	EXPECT_EQ(run.status, 2);
	EXPECT_EQ(run.err, "tavik plan: " + file + ": the parse was stopped at its " +
				   GetParam().limit + "\n");
	EXPECT_EQ(folder(tmp.path), std::vector<std::string> {});
}

INSTANTIATE_TEST_SUITE_P(DriverBuild, Runaway, testing::ValuesIn(runaways),
			 [](const auto &info) { return std::string(info.param.name); });

} // namespace

namespace {

// A header the build includes first decides the driver's macros; a database
// without the driver's entry says so, and the driver is read without it.
TEST(DriverBuild, ForcedIncludeAndNoEntry)
{
	const kernel_layout build({});
	build.root.file("min.h", "#define GAUGE_MIN 13\n");
	const tool_run forced = run_tool({ "plan", "tree/drivers/gauge.c", "--include", "min.h" },
					 tool_io { .cwd = build.root.path.string() });
	EXPECT_EQ(forced.status, 0) << forced.err;
	EXPECT_NE(forced.out.find(" min default=13 "), std::string::npos) << forced.out;

	build.root.file("out/compile_commands.json", "[]");
	const tool_run none = run_tool({ "plan", "tree/drivers/gauge.c", "-p", "out" },
				       tool_io { .cwd = build.root.path.string() });
	EXPECT_EQ(none.status, 0) << none.err;
	EXPECT_NE(none.out.find(" min default=7 "), std::string::npos) << none.out;
	EXPECT_EQ(lines_of(none.err).front(),
		  "tavik plan: note: out/compile_commands.json has no entry for "
		  "tree/drivers/gauge.c (read without the build's flags)");
}

} // namespace

namespace {

// The children of @pid, from /proc.
// The children of every thread of @pid (the tool forks from its threads).
std::vector<pid_t> children_of(pid_t pid)
{
	std::vector<pid_t> found;
	std::error_code ec;
	for (const auto &task :
	     std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec)) {
		std::ifstream in(task.path() / "children");
		for (pid_t child; in >> child;)
			found.push_back(child);
	}
	return found;
}

// Running or sleeping, not gone and not a zombie.
bool alive(pid_t pid)
{
	std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
	std::string line;
	std::getline(in, line);
	const auto end = line.rfind(')');
	return end != std::string::npos && end + 2 < line.size() && line[end + 2] != 'Z';
}

// The parsing child ends with the tool, however the tool ends: a parse that
// blocks on a FIFO is not left behind when the tool is killed.
TEST(DriverBuild, ParseEndsWithTheTool)
{
	const scratch_dir dir, tmp;
	const std::string fifo = (dir.path / "fifo").string();
	ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
	const std::string file = dir.file("blocked.c", "#include \"" + fifo + "\"\n");
	// A killed tool leaves its temporary folder: in one of the test's own.
	std::string tmpdir = "TMPDIR=" + tmp.path.string();
	char *env[] = { tmpdir.data(), nullptr };
	const std::vector<std::string> args = { TAVIK_TOOL, "plan", file, "--parse-time", "60" };
	std::vector<char *> argv;
	for (const auto &arg : args)
		argv.push_back(const_cast<char *>(arg.c_str()));
	argv.push_back(nullptr);
	pid_t tool = 0;
	ASSERT_EQ(posix_spawn(&tool, TAVIK_TOOL, nullptr, nullptr, argv.data(), env), 0);
	std::vector<pid_t> parse;
	for (int i = 0; i < 500 && parse.empty(); ++i) {
		std::this_thread::sleep_for(std::chrono::milliseconds(10));
		parse = children_of(tool);
	}
	ASSERT_EQ(parse.size(), 1u);
	::kill(tool, SIGKILL);
	::waitpid(tool, nullptr, 0);
	bool ended = false;
	for (int i = 0; i < 200 && !ended; ++i) {
		std::this_thread::sleep_for(std::chrono::milliseconds(10));
		ended = !alive(parse.front());
	}
	EXPECT_TRUE(ended);
	if (!ended)
		::kill(parse.front(), SIGKILL);
}

} // namespace
