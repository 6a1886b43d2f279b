// SPDX-License-Identifier: GPL-2.0
//
// The limits a child process (cpp, dtc) runs under, and which of them ended
// it.
#pragma once

#include <cstdint>
#include <string>

namespace tavik::tool {

// What a child may use.  The memory limit is on its address space.
struct process_limits {
	std::uint64_t memory_bytes = std::uint64_t { 512 } << 20;
	unsigned cpu_seconds = 10;
	std::uint64_t file_bytes = std::uint64_t { 64 } << 20; // each file it writes
	unsigned wall_seconds = 10;
};

// Sets @limits on the calling process (a child between fork and exec: only
// async-signal-safe calls), and no core dumps.  A lower hard limit the tool
// runs under (ulimit) stays: only a privileged process may raise one.
// false when a limit cannot be set.
bool apply_limits(const process_limits &limits);

// Which limit ended a child, if one did: "memory limit (512 MiB)",
// "CPU-time limit (10 s)", "file-size limit (16 MiB)", "wall-clock limit
// (10 s)" (@timed_out: the parent ended it there), or "".  @status as
// waitpid() reports it, @errors what the child wrote to stderr.
std::string limit_hit(int status, bool timed_out, const std::string &errors,
		      const process_limits &limits);

// "16 MiB".
std::string mib(std::uint64_t bytes);

} // namespace tavik::tool
