// SPDX-License-Identifier: GPL-2.0
#include "tools/driver/translation_unit.h"

#include "tools/common/errors.h"
#include "tools/driver/clang_cursor.h"
#include "tools/driver/stand_ins.h"

#include <clang-c/CXCompilationDatabase.h>

#include <filesystem>
#include <iostream>
#include <memory>
#include <set>
#include <string_view>

namespace tavik::tool {

namespace {

using database_ptr = std::unique_ptr<void, void (*)(CXCompilationDatabase)>;
using commands_ptr = std::unique_ptr<void, void (*)(CXCompileCommands)>;

bool is_output_or_input(const std::string &arg, const std::string &file)
{
	return arg == "-c" || arg == file ||
	       std::filesystem::path(arg).filename() == std::filesystem::path(file).filename();
}

std::vector<std::string> command_arguments(CXCompileCommand command, const std::string &file)
{
	std::vector<std::string> args;
	const unsigned count = clang_CompileCommand_getNumArgs(command);
	for (unsigned i = 1; i < count; ++i) {
		std::string arg = clang::take(clang_CompileCommand_getArg(command, i));
		if (arg == "-o") {
			++i;
			continue;
		}
		if (!is_output_or_input(arg, file))
			args.push_back(std::move(arg));
	}
	args.push_back("-working-directory=" +
		       clang::take(clang_CompileCommand_getDirectory(command)));
	return args;
}

// The headers not found, on one line: the driver is still read without
// them, but macros and types from them stay unknown.  A header is named
// once in a run, for the first file that misses it.
void note_missing_headers(CXTranslationUnit tu, const std::string &file)
{
	static std::set<std::string> noted;
	std::string missing;
	const unsigned count = clang_getNumDiagnostics(tu);
	for (unsigned i = 0; i < count; ++i) {
		const std::unique_ptr<void, void (*)(CXDiagnostic)> diag(clang_getDiagnostic(tu, i),
									 clang_disposeDiagnostic);
		std::string text = clang::take(clang_getDiagnosticSpelling(diag.get()));
		constexpr std::string_view suffix = "' file not found";
		if (!text.ends_with(suffix) || !text.starts_with("'"))
			continue;
		text = text.substr(1, text.size() - 1 - suffix.size());
		if (!noted.insert(text).second)
			continue;
		missing += (missing.empty() ? "" : ", ") + text;
	}
	if (!missing.empty())
		std::cerr << command_name() << ": note: " << file << ": read without " << missing
			  << " (not found; give the build's include folders)\n";
}

std::vector<std::string> arguments(const std::string &file, const scan_options &options)
{
	std::vector<std::string> args;
	if (!options.build_dir.empty())
		args = database_arguments(options.build_dir, file);
	if (args.empty())
		// Kernel C, as the kernel builds it: no system headers, the
		// compiler's own (stddef.h, stdint.h) kept.
		args = { "-x", "c", "-std=gnu11", "-nostdlibinc" };
	for (const auto &dir : options.include_dirs)
		args.push_back("-I" + dir);
	for (const auto &define : options.defines)
		args.push_back("-D" + define);
	// Kernel flags clang lacks, and the warnings of code read without all its
	// headers, must not stop the parse.
	args.push_back("-Wno-unknown-warning-option");
	args.push_back("-ferror-limit=0");
	// An unknown name must stay unknown, never be read as a similar one.
	args.push_back("-fno-spell-checking");
	return args;
}

constexpr int max_rounds = 4;
constexpr const char *stand_ins_name = "/tavik-builtin/stand-ins.h";

CXTranslationUnit parse(CXIndex index, const std::string &file, std::vector<std::string> args,
			const std::string &prelude)
{
	CXUnsavedFile stand_in_file { stand_ins_name, prelude.c_str(),
				      static_cast<unsigned long>(prelude.size()) };
	if (!prelude.empty()) {
		args.push_back("-include");
		args.push_back(stand_ins_name);
	}
	std::vector<const char *> argv;
	argv.reserve(args.size());
	for (const auto &arg : args)
		argv.push_back(arg.c_str());
	CXTranslationUnit tu = nullptr;
	const CXErrorCode err = clang_parseTranslationUnit2(
		index, file.c_str(), argv.data(), int(argv.size()), &stand_in_file,
		prelude.empty() ? 0 : 1, CXTranslationUnit_KeepGoing, &tu);
	if (err != CXError_Success || !tu)
		throw tool_error(file + ": libclang cannot parse it (error " +
				 std::to_string(int(err)) + ")");
	return tu;
}

} // namespace

std::vector<std::string> database_arguments(const std::string &build_dir, const std::string &file)
{
	std::error_code ec;
	if (!std::filesystem::is_regular_file(
		    std::filesystem::path(build_dir) / "compile_commands.json", ec))
		throw usage_error(build_dir + ": no compile_commands.json to read");
	CXCompilationDatabase_Error error = CXCompilationDatabase_NoError;
	const database_ptr db(clang_CompilationDatabase_fromDirectory(build_dir.c_str(), &error),
			      clang_CompilationDatabase_dispose);
	if (error != CXCompilationDatabase_NoError || !db)
		throw usage_error(build_dir + ": no compile_commands.json to read");
	const std::string absolute = std::filesystem::absolute(file).lexically_normal().string();
	const commands_ptr commands(
		clang_CompilationDatabase_getCompileCommands(db.get(), absolute.c_str()),
		clang_CompileCommands_dispose);
	if (!commands || clang_CompileCommands_getSize(commands.get()) == 0)
		return {};
	return command_arguments(clang_CompileCommands_getCommand(commands.get(), 0), file);
}

translation_unit::translation_unit(const std::string &file, const scan_options &options)
{
	std::error_code ec;
	if (!std::filesystem::is_regular_file(file, ec))
		throw tool_error(file + ": no such C file");
	const auto args = arguments(file, options);
	index_ = clang_createIndex(0, 0);
	try {
		tu_ = parse(index_, file, args, "");
		// What is missing in one parse may hide more: a few rounds.
		stand_ins missing;
		for (int round = 0; round < max_rounds && missing.learn(tu_); ++round) {
			clang_disposeTranslationUnit(tu_);
			tu_ = nullptr;
			tu_ = parse(index_, file, args, missing.text());
		}
	} catch (...) {
		clang_disposeIndex(index_);
		throw;
	}
	main_file_ = clang::take(clang_getFileName(clang_getFile(tu_, file.c_str())));
	note_missing_headers(tu_, file);
}

translation_unit::~translation_unit()
{
	clang_disposeTranslationUnit(tu_);
	clang_disposeIndex(index_);
}

} // namespace tavik::tool
