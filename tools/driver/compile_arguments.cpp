// SPDX-License-Identifier: GPL-2.0
#include "tools/driver/compile_arguments.h"

#include "tools/common/errors.h"

#include <algorithm>
#include <array>

namespace tavik::tool {

namespace {

using namespace std::string_view_literals;

// Options kept whose value is the next argument.
constexpr std::array kept_with_value = {
	"-I"sv,		"-D"sv,	       "-U"sv,	     "-isystem"sv, "-iquote"sv,
	"-idirafter"sv, "-isysroot"sv, "-include"sv, "-imacros"sv, "-target"sv,
};

// Dropped options whose value is the next argument: outputs, dependency
// files, options for other tools or for clang's internals, loaded files.
constexpr std::array dropped_with_value = {
	"-o"sv,
	"-MF"sv,
	"-MT"sv,
	"-MQ"sv,
	"-MJ"sv,
	"-x"sv,
	"-Xclang"sv,
	"-Xassembler"sv,
	"-Xlinker"sv,
	"-Xpreprocessor"sv,
	"-Xanalyzer"sv,
	"-mllvm"sv,
	"-load"sv,
	"-include-pch"sv,
	"-ivfsoverlay"sv,
	"--config"sv,
	"-arch"sv,
	"-B"sv,
	"-L"sv,
	"-l"sv,
	"-u"sv,
	"-z"sv,
	"-T"sv,
	"-serialize-diagnostics"sv,
	"-working-directory"sv,
	"-dependency-file"sv,
	"-iprefix"sv,
};

// -f options that load or write files, or load code.
constexpr std::array dropped_f_prefixes = {
	"-fplugin"sv,
	"-fpass-plugin"sv,
	"-fmodule"sv,
	"-fimplicit-module"sv,
	"-fprebuilt-module"sv,
	"-fprofile"sv,
	"-fcs-profile"sv,
	"-fcoverage"sv,
	"-ftime-trace"sv,
	"-fsave-optimization-record"sv,
	"-foptimization-record"sv,
	"-fcrash-diagnostics"sv,
	"-frewrite"sv,
	"-fdump"sv,
	"-fproc-stat-report"sv,
	"-fembed-bitcode"sv,
	"-fthinlto"sv,
	"-fbasic-block-sections"sv,
	"-fdepfile"sv,
	"-fsyntax-only"sv,
};

bool starts_with_any(std::string_view arg, const auto &prefixes)
{
	return std::any_of(prefixes.begin(), prefixes.end(),
			   [&](std::string_view p) { return arg.starts_with(p); });
}

bool is_one_of(std::string_view arg, const auto &names)
{
	return std::find(names.begin(), names.end(), arg) != names.end();
}

// A value that names a file or a folder, or a list of them.
bool names_a_path(std::string_view arg)
{
	return arg.find('/') != std::string_view::npos ||
	       arg.find("file") != std::string_view::npos ||
	       arg.find("list") != std::string_view::npos ||
	       arg.find("-dir") != std::string_view::npos ||
	       arg.find("path") != std::string_view::npos;
}

// The joined forms kept: -Idir, -DNAME, -UNAME and the i-options with their
// folder attached.
bool is_kept_joined(std::string_view arg)
{
	if (arg.size() > 2 &&
	    (arg.starts_with("-I") || arg.starts_with("-D") || arg.starts_with("-U")))
		return true;
	constexpr std::array joined = { "-isystem"sv, "-iquote"sv, "-idirafter"sv, "-isysroot"sv };
	return starts_with_any(arg, joined);
}

bool is_kept_flag(std::string_view arg)
{
	constexpr std::array flags = { "-nostdinc"sv, "-nostdlibinc"sv, "-undef"sv,
				       "-ansi"sv,     "-trigraphs"sv,	"-w"sv };
	if (is_one_of(arg, flags) || is_kept_joined(arg))
		return true;
	if (arg.starts_with("-std=") || arg.starts_with("--target=") || arg.starts_with("-O"))
		return true;
	if (arg.starts_with("-m"))
		return arg.find('/') == std::string_view::npos;
	if (arg.starts_with("-f")) {
		// -fno-X turns off what -fX turns on: the same family.
		const std::string positive = arg.starts_with("-fno-")
						     ? "-f" + std::string(arg.substr(5))
						     : std::string(arg);
		return !starts_with_any(positive, dropped_f_prefixes) && !names_a_path(arg);
	}
	// Warnings, but not -Wp, -Wa, -Wl: options handed to the preprocessor,
	// the assembler and the linker (Kbuild's -Wp,-MMD writes a file).
	if (arg.starts_with("-W"))
		return arg.find(',') == std::string_view::npos;
	return false;
}

} // namespace

parse_arguments parsing_arguments(const std::vector<std::string> &args)
{
	parse_arguments result;
	for (std::size_t i = 0; i < args.size(); ++i) {
		const std::string &arg = args[i];
		const bool has_value = i + 1 < args.size();
		if (is_one_of(arg, kept_with_value) && has_value) {
			result.kept.push_back(arg);
			result.kept.push_back(args[++i]);
		} else if (is_one_of(arg, dropped_with_value) && has_value) {
			result.dropped.push_back(arg + " " + args[++i]);
		} else if (is_kept_flag(arg)) {
			result.kept.push_back(arg);
		} else {
			result.dropped.push_back(arg);
		}
	}
	return result;
}

std::vector<std::string> split_command(std::string_view command)
{
	std::vector<std::string> words;
	std::string word;
	bool in_word = false;
	for (std::size_t i = 0; i < command.size(); ++i) {
		const char c = command[i];
		if (c == ' ' || c == '\t' || c == '\n') {
			if (in_word)
				words.push_back(std::move(word));
			word.clear();
			in_word = false;
			continue;
		}
		in_word = true;
		if (c == '\\' && i + 1 < command.size()) {
			word += command[++i];
		} else if (c == '\'') {
			const auto end = command.find('\'', i + 1);
			if (end == std::string_view::npos)
				throw tool_error("unterminated ' in the command");
			word += command.substr(i + 1, end - i - 1);
			i = end;
		} else if (c == '"') {
			for (++i; i < command.size() && command[i] != '"'; ++i) {
				if (command[i] == '\\' && i + 1 < command.size() &&
				    (command[i + 1] == '"' || command[i + 1] == '\\'))
					++i;
				word += command[i];
			}
			if (i >= command.size())
				throw tool_error("unterminated \" in the command");
		} else {
			word += c;
		}
	}
	if (in_word)
		words.push_back(std::move(word));
	return words;
}

} // namespace tavik::tool
