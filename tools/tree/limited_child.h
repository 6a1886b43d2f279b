// SPDX-License-Identifier: GPL-2.0
//
// Work done in a forked child under memory, CPU-time, file-size and
// wall-clock limits (tools/tree/limits.h, as cpp and dtc run), so that input
// that makes a library run away (a macro bomb, an endless include) ends the
// child, not the tool, and is reported as the limit it hit.
#pragma once

#include "tools/tree/limits.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tavik::tool {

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
child_outcome run_limited(const process_limits &limits, const std::function<int(int)> &work);

// Runs @work(i, report_fd) for each i below @count, each in a child of its
// own as run_limited runs one, with at most @slots children at once.  Every
// child is forked and awaited by the calling thread alone, which starts a
// new child as soon as one ends: call it before any other thread exists, so
// that no lock another thread holds is copied into a child.  Outcome i is
// child i's.
std::vector<child_outcome> run_limited_each(const process_limits &limits, std::size_t count,
					    unsigned slots,
					    const std::function<int(std::size_t, int)> &work);

constexpr std::size_t max_report_bytes = std::size_t { 1 } << 20;

// Writes @text on the report descriptor @fd (in the child).
void write_report(int fd, const std::string &text);

} // namespace tavik::tool
