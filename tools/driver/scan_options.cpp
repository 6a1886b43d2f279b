// SPDX-License-Identifier: GPL-2.0
#include "tools/driver/scan_options.h"

#include <CLI/CLI.hpp>

#include <filesystem>
#include <string>
#include <system_error>

namespace tavik::tool {

namespace {

// A header given on the command line must be a regular file: the parse
// would wait for ever on a FIFO that no one writes.  Told without opening
// it.
std::string regular_file(const std::string &file)
{
	std::error_code ec;
	const auto status = std::filesystem::status(file, ec);
	// status() follows symlinks, so a link to a regular file passes.
	if (ec)
		return file + ": " + ec.message();
	// CLI11 takes an empty string as accepted and any other text as the error to show.
	return std::filesystem::is_regular_file(status) ? "" : file + ": not a regular file";
}

} // namespace

// The options hold references into @options, written when the command line is parsed, so @options
// must outlive that parse.
void add_scan_options(CLI::App &command, scan_options &options, bool short_flags)
{
	// arguments() makes a relative folder absolute, or the database's -working-directory would
	// resolve it against the build's folder.
	command.add_option(short_flags ? "-I" : "--from-I", options.include_dirs,
			   "an include folder of the driver's build (repeatable)")
		->type_name("DIR");
	command.add_option(short_flags ? "-D" : "--from-D", options.defines,
			   "a macro of the driver's build (repeatable)")
		->type_name("NAME[=VALUE]");
	command.add_option(short_flags ? "--include" : "--from-include", options.include_files,
			   "a header the driver's build includes first (repeatable)")
		->type_name("FILE")
		->check(regular_file);
	command.add_flag("--verbose", options.verbose,
			 "name the arguments of the build's compile command that are dropped");
	command.add_option_function<std::uint64_t>(
		       "--parse-memory",
		       [&options](const std::uint64_t &mib) {
			       // MiB to bytes: 64 becomes 67108864. The largest value accepted, 1 << 20, gives
			       // 2^40, which fits 64 bits.
			       options.limits.memory_bytes = mib << 20;
		       },
		       "the parse's memory limit (default 2048)")
		->type_name("MIB")
		->check(CLI::Range(64, 1 << 20));
	command.add_option_function<unsigned>(
		       "--parse-time",
		       [&options](const unsigned &seconds) {
			       // Both limits are set, as a parse that blocks uses no CPU time and only the
			       // wall clock ends it.
			       options.limits.cpu_seconds = seconds;
			       options.limits.wall_seconds = seconds;
		       },
		       "the parse's CPU-time and wall-clock limit (default 20)")
		->type_name("SECONDS")
		->check(CLI::Range(1, 3600));
	// When left empty, or when no entry is found or derived, arguments() starts from -std=gnu11
	// -nostdlibinc instead.
	command.add_option("-p", options.build_dir,
			   "a folder with compile_commands.json (the kernel's "
			   "scripts/clang-tools/gen_compile_commands.py writes one)")
		->type_name("BUILD_DIR");
	// Source text passed in memory bypasses this cache, whose keys hash the file on disk.
	command.add_option("--parse-cache", options.parse_cache,
			   "keep the drivers' parses in DIR between runs: a file is parsed "
			   "again only when it, its build arguments or a header it reads changed")
		->type_name("DIR");
}

} // namespace tavik::tool
