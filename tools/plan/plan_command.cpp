// SPDX-License-Identifier: GPL-2.0
#include "tools/plan/plan_command.h"

#include "tools/plan/driver_plan.h"

#include <CLI/CLI.hpp>

#include <iostream>

namespace tavik::tool {

namespace {

// Offers the reads of driver sources as a command that prints them as a plan. add_plan_command
// ties the options to the caller's plan_request, which CLI11 fills while it parses, so the request
// must stay alive and in place until then; run_plan_command comes after and reads it. It passes
// the files to plan_drivers and writes each plan to stdout: a heading, its notes, then its reads
// through plan_line. Heading and notes begin with '#', which the plan parser skips, so the output
// loads as it is.
constexpr const char *plan_footer =
	R"(Each probe the files register (the of_device_id table of a platform_driver,
i2c_driver or spi_driver) is interpreted as 'tavik check --from' runs it, on a
stand-in node per compatible of the table: first with only what the probe
cannot do without, then with every property it reads given a value of the
reader's type, so that the reads behind optional properties are made too.
Every read the runs make is printed once, in source order, with
from=FILE:LINE: a tavik_read_* call as a plan line, its arguments as the
calls give them. A read of the probed device's node, or of a child of it by
name, becomes match:C1|C2[/child], the compatibles whose runs make it: 'tavik
check' runs it on every enabled node that matches, as the driver core binds
the driver. A _compatible reader keeps its compatible.

A read the plan format cannot hold is a '#' comment naming its call, node
and property where known, and why: a read of the kernel's API
(of_property_read_*, device_property_*, ...; its fallback when known), which
only 'tavik check --from' runs; a node a plan does not name (the parent's, a
phandle's, one a lookup finds only on a board, each child the probe walks:
the runs give the node a child of a name it does not look up); an argument that comes from
the board or differs between the calls that make the read (not evaluated);
a read no run reaches (not reached, and why). Where a probe's exploration
stopped at a bound (paths, steps, loop passes, call depth), a '#' note says
so: the reads past it are not planned. A driver no stand-in node binds (an
MFD cell without a compatible) has its reads as comments; a file that
registers no driver is an error (exit 2): give its driver's file beside it.

Missing headers do not stop the parse (they are noted on stderr): the
kernel's integer types stand in with their widths, any other unknown name as
a variable, so a call passing a macro of a missing header is not evaluated.
Give the build's folders with -I, -D or -p so that the driver's macros
resolve.

Examples:
  tavik plan examples/acme_fg.c -I include -I examples/include
  tavik plan -p <linux-build> <linux>/drivers/power/supply/acme_fg.c
)";

} // namespace

CLI::App *add_plan_command(CLI::App &app, plan_request &request)
{
	CLI::App *plan = app.add_subcommand(
		"plan", "Print the reads a driver's probes make on every path, as a plan for "
			"'tavik check'");
	// A vector option takes several files, and required() makes CLI11 refuse a command line
	// without one; the empty type name keeps a type label out of the help.
	plan->add_option("DRIVER.c", request.drivers, "the driver's C source(s)")
		->type_name("")
		->required();
	add_scan_options(*plan, request.scan, true);
	plan->footer(plan_footer);
	return plan;
}

int run_plan_command(const plan_request &request)
{
	// The call is made before the first line is printed, so an exception from it leaves stdout
	// untouched.
	for (const auto &plan : plan_drivers(request.drivers, request.scan)) {
		std::cout << "# reads of " << plan.file << "\n";
		for (const auto &note : plan.notes)
			std::cout << "# note: " << note << "\n";
		for (const auto &read : plan.reads)
			std::cout << plan_line(read) << '\n';
	}
	// '\n' does not flush, so what is still buffered is pushed out before the caller gets its 0.
	std::cout.flush();
	return 0;
}

} // namespace tavik::tool
