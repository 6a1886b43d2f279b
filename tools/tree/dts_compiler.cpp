// SPDX-License-Identifier: GPL-2.0
#include "tools/tree/dts_compiler.h"

#include "tools/common/errors.h"
#include "tools/tree/process.h"

#include <fstream>
#include <system_error>

namespace tavik::tool {

namespace {

namespace fs = std::filesystem;

// The most cpp may write: a source's text with its headers expanded.
constexpr std::uint64_t max_preprocessed_bytes = std::uint64_t { 32 } << 20;

// A path as an argument that cannot be taken for an option: cpp reads a
// name starting with '@' as a file of more options, and one starting with
// '-' as an option.
std::string not_an_option(const fs::path &path)
{
	const std::string text = path.string();
	return text.starts_with("-") || text.starts_with("@") ? "./" + text : text;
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
	if (from.empty() || from == to)
		return;
	std::string out;
	std::size_t done = 0;
	for (std::size_t at = text.find(from); at != std::string::npos;
	     at = text.find(from, done)) {
		out.append(text, done, at - done).append(to);
		done = at + from.size();
	}
	text = out.append(text, done);
}

// How much of a tool's messages one error line shows: enough for the first
// few errors, not a flood of them.
constexpr std::size_t max_lines = 8;
constexpr std::size_t max_line_bytes = 400;

// A tool's messages on one line: lines joined by "; ", blank lines and cpp's
// closing "compilation terminated." left out, the names of its input shown
// as the user's, cut after the first few lines.
std::string one_line(const process_result &run, const tree_input &source, const std::string &temp)
{
	std::vector<std::string> lines;
	std::size_t more = 0;
	std::string_view text = run.error_output;
	while (!text.empty()) {
		const std::size_t end = std::min(text.find('\n'), text.size());
		std::string_view line = text.substr(0, end);
		text.remove_prefix(std::min(end + 1, text.size()));
		while (!line.empty() && (line.back() == ' ' || line.back() == '\r'))
			line.remove_suffix(1);
		if (line.empty() || line == "compilation terminated.")
			continue;
		if (lines.size() == max_lines) {
			more++;
			continue;
		}
		std::string kept(line.substr(0, max_line_bytes));
		if (line.size() > max_line_bytes)
			kept += "...";
		replace_all(kept, temp, source.name);
		if (cpp_input(source) != source.name && cpp_input(source) != "-")
			replace_all(kept, cpp_input(source), source.name);
		lines.push_back(std::move(kept));
	}
	std::string joined;
	// A line that ends in ':' ("In file included from a.dts:3:") leads into
	// the next one.
	for (const auto &line : lines)
		joined += (joined.empty() ? "" : joined.back() == ':' ? " " : "; ") + line;
	if (run.error_output_cut)
		joined += " (more lines not shown)";
	else if (more > 0)
		joined += " (" + std::to_string(more) + " more lines not shown)";
	return joined;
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
	std::string reason = describe_status(program, run);
	const std::string messages = one_line(run, source, temp);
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
	process_setup setup { .input = source.regular ? nullptr : &text };
	setup.limits.file_bytes = max_preprocessed_bytes;
	run_step("cpp", std::move(argv), setup, source, output);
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
	// The blob is held to the same limit as any input: dtc cannot write more.
	process_setup setup;
	setup.limits.file_bytes = max_input_bytes;
	run_step("dtc", std::move(argv), setup, source, preprocessed);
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
	// Annotated source is a few times the size of the preprocessed text.
	process_setup setup;
	setup.limits.file_bytes = max_preprocessed_bytes;
	run_step("dtc", std::move(argv), setup, source, preprocessed);
	const auto bytes = read_whole_file(text.path(), max_preprocessed_bytes);
	return { bytes.begin(), bytes.end() };
}

// annotate() of preprocessed text kept in memory, with the errors
// compile_dts() gives.
std::string annotate_text(const tree_input &source, const std::vector<std::string> &folders,
			  const std::string &text)
{
	try {
		const temp_file preprocessed(".dts");
		std::ofstream out(preprocessed.path(), std::ios::binary | std::ios::trunc);
		if (!out.write(text.data(), std::streamsize(text.size())) || !out.flush())
			throw tree_error(source.name +
					 ": cannot write its preprocessed text again");
		out.close();
		return annotate(source, folders, preprocessed.path());
	} catch (const std::system_error &e) {
		throw tree_error(source.name + ": " + e.what());
	} catch (const cleanup_table_full &e) {
		throw tree_error(source.name + ": " + e.what());
	}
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
		if (build.annotate) {
			const auto bytes =
				read_whole_file(preprocessed.path(), max_preprocessed_bytes);
			*build.annotate = [source, folders,
					   text = std::string(bytes.begin(), bytes.end())] {
				return annotate_text(source, folders, text);
			};
		}
		return read_whole_file(blob.path(), max_input_bytes);
	} catch (const file_too_large &e) {
		throw tree_error(source.name + ": the compiled blob holds " + e.what() +
				 ", the limit for a tree");
	} catch (const std::system_error &e) {
		throw tree_error(source.name + ": " + e.what());
	} catch (const cleanup_table_full &e) {
		throw tree_error(source.name + ": " + e.what());
	}
}

} // namespace tavik::tool
