// SPDX-License-Identifier: GPL-2.0
#include "tools/tree/dts_compiler.h"

#include "tools/common/errors.h"
#include "tools/tree/process.h"

#include <system_error>

namespace tavik::tool {

namespace {

namespace fs = std::filesystem;

// A path as an argument that cannot be taken for an option.
std::string not_an_option(const fs::path &path)
{
	const std::string text = path.string();
	return text.starts_with("-") ? "./" + text : text;
}

// The source's own folder (none for standard input), then each -I DIR, as
// the user named them, so that messages name files as the user does.
std::vector<std::string> search_folders(const tree_input &source, const dts_build &build)
{
	std::vector<std::string> folders;
	if (source.name != stdin_name) {
		const fs::path own = fs::path(source.name).parent_path();
		folders.push_back(own.empty() ? "." : not_an_option(own));
	}
	for (const auto &dir : build.include_dirs)
		folders.push_back(not_an_option(dir));
	return folders;
}

// The name cpp reads a regular file by, so that its messages name the files
// as the user does; a name starting with '-' gets "./" so that it cannot be
// taken for an option.  Anything else (standard input, a pipe) is passed on
// as text: "-".
std::string cpp_input(const tree_input &source)
{
	if (!source.regular)
		return "-";
	return not_an_option(source.name);
}

void replace_all(std::string &text, const std::string &from, const std::string &to)
{
	for (std::size_t at = text.find(from); at != std::string::npos;
	     at = text.find(from, at + to.size()))
		text.replace(at, from.size(), to);
}

// A tool's messages on one line: lines joined by "; ", cpp's closing
// "compilation terminated." left out, the names of its input shown as the
// user's.
std::string one_line(std::string text, const tree_input &source, const std::string &temp)
{
	replace_all(text, temp, source.name);
	if (cpp_input(source) != source.name && cpp_input(source) != "-")
		replace_all(text, cpp_input(source), source.name);
	replace_all(text, "compilation terminated.\n", "");
	while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
		text.pop_back();
	replace_all(text, "\n", "; ");
	return text;
}

// A hint for the mistake a new user makes first: a header not found.
std::string hint(const std::string &messages)
{
	const bool missing = messages.find("No such file or directory") != std::string::npos ||
			     messages.find("no include path") != std::string::npos;
	if (!missing)
		return "";
	if (messages.find("dt-bindings/") != std::string::npos)
		return " (hint: add -I DIR for the folder that holds dt-bindings/; in a kernel "
		       "tree, -I <linux>/scripts/dtc/include-prefixes)";
	return " (hint: add -I DIR for the folder that holds it)";
}

void run_step(const std::string &program, std::vector<std::string> argv, const process_setup &setup,
	      const tree_input &source, const std::string &temp)
{
	const auto run = run_process(std::move(argv), setup);
	if (run.status == 0)
		return;
	std::string reason = describe_status(program, run.status);
	const std::string messages = one_line(run.error_output, source, temp);
	if (!messages.empty())
		reason += ": " + messages + hint(messages);
	throw tree_error(source.name + ": " + reason);
}

void preprocess(const tree_input &source, const std::vector<std::string> &folders,
		const std::string &output)
{
	// The kernel build's flags; the caret lines are left out of messages.
	std::vector<std::string> argv = { "cpp",
					  "-nostdinc",
					  "-undef",
					  "-D__DTS__",
					  "-x",
					  "assembler-with-cpp",
					  "-fno-diagnostics-show-caret" };
	for (const auto &dir : folders)
		argv.insert(argv.end(), { "-I", dir });
	argv.insert(argv.end(), { "-o", output, cpp_input(source) });
	const std::string text(source.bytes.begin(), source.bytes.end());
	run_step("cpp", std::move(argv), { source.regular ? nullptr : &text }, source, output);
}

void compile(const tree_input &source, const std::vector<std::string> &folders,
	     const std::string &preprocessed, const std::string &output, bool symbols)
{
	std::vector<std::string> argv = { "dtc", "-q", "-I", "dts", "-O", "dtb" };
	if (symbols)
		argv.emplace_back("-@");
	for (const auto &dir : folders)
		argv.insert(argv.end(), { "-i", dir });
	argv.insert(argv.end(), { "-o", output, preprocessed });
	run_step("dtc", std::move(argv), {}, source, preprocessed);
}

// The source dtc writes back, annotated with where each line came from.
std::string annotate(const tree_input &source, const std::vector<std::string> &folders,
		     const std::string &preprocessed)
{
	const temp_file text(".dts");
	std::vector<std::string> argv = { "dtc", "-q", "-I", "dts", "-O", "dts", "-T", "-T" };
	for (const auto &dir : folders)
		argv.insert(argv.end(), { "-i", dir });
	argv.insert(argv.end(), { "-o", text.path(), preprocessed });
	run_step("dtc", std::move(argv), {}, source, preprocessed);
	const auto bytes = read_whole_file(text.path());
	return { bytes.begin(), bytes.end() };
}

} // namespace

std::vector<std::uint8_t> compile_dts(const tree_input &source, const dts_build &build)
{
	try {
		const std::vector<std::string> folders = search_folders(source, build);
		const temp_file preprocessed(".dts");
		const temp_file blob(".dtb");
		preprocess(source, folders, preprocessed.path());
		compile(source, folders, preprocessed.path(), blob.path(), build.symbols);
		if (build.annotated)
			*build.annotated = annotate(source, folders, preprocessed.path());
		return read_whole_file(blob.path());
	} catch (const std::system_error &e) {
		throw tree_error(source.name + ": " + e.what());
	}
}

} // namespace tavik::tool
