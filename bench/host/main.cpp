// SPDX-License-Identifier: GPL-2.0
//
// host_bench: the host tree's figures as rows for the benchmark table.
//   host_bench instructions DTB       (under valgrind --tool=callgrind)
//   host_bench report --instructions CALLGRIND_OUT --out FILE [--benchmark_...]
#include "bench/host/instructions.h"
#include "bench/host/memory.h"
#include "bench/host/timings.h"

#include <CLI/CLI.hpp>

#include <exception>
#include <iostream>

namespace {

// Offers two subcommands that are meant to run one after the other. "instructions" runs the reader
// cases under callgrind and leaves profiles on disk; "report" reads those profiles if it is told
// where they are, adds the timing and memory rows, and writes them all as JSON. run() parses the
// arguments and picks the subcommand, and errors end as one line on stderr and exit status 1.
struct report_options {
	std::filesystem::path instructions;
	std::filesystem::path out;
	std::vector<int> sizes { 100, 1000, 10000, 100000 };
};

int report(const report_options &opt, std::vector<std::string> extras, const char *argv0)
{
	using namespace tavik::bench;
	std::vector<row> rows;
	// Without --instructions the report simply lacks those rows.
	if (!opt.instructions.empty())
		rows = instruction_rows(opt.instructions);
	// Rebuilds an argv for Google Benchmark, which expects the program's name first. The pointers
	// lead into the strings of extras, so extras must stay alive and unchanged until timing_rows
	// returns.
	std::vector<char *> args { const_cast<char *>(argv0) };
	for (std::string &e : extras)
		args.push_back(e.data());
	for (row &r : timing_rows(opt.sizes, static_cast<int>(args.size()), args.data()))
		rows.push_back(std::move(r));
	for (row &r : memory_rows(opt.sizes))
		rows.push_back(std::move(r));
	// Written last, so a measurement that throws leaves an existing output file untouched.
	write_rows(rows, opt.out);
	return 0;
}

} // namespace

namespace {

int run(int argc, char **argv)
{
	CLI::App app { "The host tree's benchmark figures, as JSON rows {figure, value, goal, "
		       "ratio, note}." };
	app.require_subcommand(1);

	std::filesystem::path dtb;
	CLI::App *instructions = app.add_subcommand(
		"instructions", "Run each reader and its direct service calls once, dumping one "
				"callgrind profile each (run under valgrind --tool=callgrind "
				"--collect-atstart=no)");
	instructions->add_option("dtb", dtb, "the readers' fixture blob")->required();

	report_options opt;
	CLI::App *rep = app.add_subcommand(
		"report", "Time lookups and loading beside libfdt, count a loaded tree's heap, "
			  "and write every figure; options starting --benchmark_ go to Google "
			  "Benchmark");
	rep->add_option("--instructions", opt.instructions,
			"the --callgrind-out-file of an instructions run, to read its profiles");
	rep->add_option("--out", opt.out, "the JSON file to write")->required();
	// Sizes given here replace the default list; 4 is the smallest tree generate_tree accepts.
	rep->add_option("--sizes", opt.sizes, "tree sizes in nodes")
		->check(CLI::Range(4, 10000000));
	// Lets the --benchmark_ options through unparsed; remaining() hands them to report().
	rep->allow_extras();

	try {
		app.parse(argc, argv);
	} catch (const CLI::ParseError &e) {
		// A request for --help also arrives here as a ParseError; exit() prints the text and
		// returns the matching status.
		return app.exit(e);
	}
	try {
		if (*instructions)
			return tavik::bench::run_instruction_cases(dtb);
		return report(opt, rep->remaining(), argv[0]);
	} catch (const std::exception &e) {
		std::cerr << "host_bench: " << e.what() << '\n';
		return 1;
	}
}

} // namespace

int main(int argc, char **argv)
{
	// Catches what is thrown outside run()'s own try blocks, such as while the options are being
	// set up.
	try {
		return run(argc, argv);
	} catch (const std::exception &e) {
		std::cerr << "host_bench: " << e.what() << '\n';
		return 1;
	}
}
