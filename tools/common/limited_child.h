// SPDX-License-Identifier: GPL-2.0
//
// Work done in a forked child under memory, CPU-time, file-size and
// wall-clock limits, so that input that makes a library run away (a macro
// bomb, an endless include) ends the child, not the tool, and is reported
// as the limit it hit.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace tavik::tool {

struct resource_limits {
	std::uint64_t memory_mib = 2048; // address space, beyond what the child inherits
	unsigned cpu_seconds = 20;
	std::uint64_t file_mib = 512; // the largest file the child may write
	unsigned wall_seconds = 20;
};

// Whether the memory limit can be set in this build: the address space of a
// build with AddressSanitizer or ThreadSanitizer is mostly shadow memory, so
// there the memory limit is left unset.
bool memory_limit_enforced();

struct child_outcome {
	std::string report;  // what the child wrote on its report descriptor
	std::string limit;   // "" or the limit hit: "memory limit (2048 MiB)"
	std::string failure; // "" when the child exited 0; else "exit status 4", "signal 11"
};

// Runs @work(report_fd) in a child process under @limits, with its standard
// input and output on /dev/null and its standard error kept from the
// terminal (libraries print their crash dumps there).  The child's exit
// status is what @work returns; an exception in it is written on the report
// and ends it with 4.  Keeps at most max_report_bytes of the report.
child_outcome run_limited(const resource_limits &limits, const std::function<int(int)> &work);

constexpr std::size_t max_report_bytes = std::size_t { 1 } << 20;

// Writes @text on the report descriptor @fd (in the child).
void write_report(int fd, const std::string &text);

} // namespace tavik::tool
