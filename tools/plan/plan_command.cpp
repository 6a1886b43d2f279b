// SPDX-License-Identifier: GPL-2.0
#include "tools/plan/plan_command.h"

#include <CLI/CLI.hpp>

#include <iostream>

namespace tavik::tool {

namespace {

// Declares the plan subcommand and runs it: the parser fills a plan_request through references,
// and run_plan_command scans the requested drivers in order and prints their reads to standard
// output as plan text.
constexpr const char *plan_footer =
	R"(Every tavik_read_* call in the files is printed as one plan line, in source
order, with from=FILE:LINE. Arguments that are constant expressions (literals,
#defines, enum constants, arithmetic) are evaluated as the compiler would. A
node argument that is the probed device's own (dev->of_node, dev_of_node(dev),
or a variable set from them) becomes match:C1|C2, the compatibles of the
file's of_device_id table: 'tavik check' runs the read on every enabled node
that matches, as the driver core binds the driver. of_get_child_by_name(np,
"name") and of_find_node_by_path("/path") are followed too. A call that cannot
be evaluated is printed as a '#' comment naming the argument and why.

Missing headers do not stop the parse (they are noted on stderr): the kernel's
integer types stand in with their widths, any other unknown name as a variable,
so a call passing a macro of a missing header is not evaluated. Give the
build's folders with -I, -D or -p so that the driver's macros resolve.

Examples:
  tavik plan examples/acme_fg.c -I include -I examples/include
  tavik plan -p <linux-build> <linux>/drivers/power/supply/acme_fg.c
)";

} // namespace

// The options keep references to the request's fields, so the request must outlive the parsing of
// the command line.
CLI::App *add_plan_command(CLI::App &app, plan_request &request)
{
	CLI::App *plan = app.add_subcommand(
		"plan", "Print the reads a driver's C source makes, as a plan for 'tavik check'");
	plan->add_option("DRIVER.c", request.drivers, "the driver's C source(s)")
		->type_name("")
		->required();
	add_scan_options(*plan, request.scan, true);
	plan->footer(plan_footer);
	return plan;
}

int run_plan_command(const plan_request &request)
{
	for (const auto &driver : request.drivers) {
		// Scanned before anything is printed for this file, so a file that cannot be parsed leaves
		// no heading. Plans of earlier files have been written by then.
		const auto reads = scan_driver(driver, request.scan);
		// The leading # makes the heading a comment to parse_plan, so the plans of several drivers
		// can be joined in one output.
		std::cout << "# reads of " << driver << "\n";
		for (const auto &read : reads)
			std::cout << plan_line(read) << '\n';
	}
	std::cout.flush();
	return 0;
}

} // namespace tavik::tool
