// SPDX-License-Identifier: GPL-2.0
#include "tools/tree/limits.h"

#include <algorithm>
#include <csignal>
#include <initializer_list>
#include <sys/resource.h>
#include <sys/wait.h>

namespace tavik::tool {

namespace {

// The soft limit at @value.  The hard one is a second above it for CPU time,
// so that the child gets SIGXCPU, which names the limit, before SIGKILL.
// A limit the tool itself runs under (ulimit) that is lower stays.
bool set_limit(int resource, rlim_t value)
{
	rlimit limit {};
	if (::getrlimit(resource, &limit) != 0)
		return false;
	const rlim_t hard = resource == RLIMIT_CPU ? value + 1 : value;
	if (limit.rlim_max != RLIM_INFINITY && limit.rlim_max < hard) {
		limit.rlim_cur = std::min<rlim_t>(value, limit.rlim_max);
		return ::setrlimit(resource, &limit) == 0;
	}
	limit = { value, hard };
	return ::setrlimit(resource, &limit) == 0;
}

// @value as a child gets it: no more than the tool's own hard limit.
std::uint64_t effective(int resource, std::uint64_t value)
{
	rlimit limit {};
	if (::getrlimit(resource, &limit) != 0 || limit.rlim_max == RLIM_INFINITY)
		return value;
	return std::min<std::uint64_t>(value, limit.rlim_max);
}

bool mentions(const std::string &text, std::initializer_list<const char *> phrases)
{
	for (const char *phrase : phrases)
		if (text.find(phrase) != std::string::npos)
			return true;
	return false;
}

} // namespace

bool apply_limits(const process_limits &limits)
{
	return set_limit(RLIMIT_AS, limits.memory_bytes) &&
	       set_limit(RLIMIT_CPU, limits.cpu_seconds) &&
	       set_limit(RLIMIT_FSIZE, limits.file_bytes) && set_limit(RLIMIT_CORE, 0);
}

// Which limit ended the child, if one did: by the signal the kernel sends
// for it, or as the child (or, for cpp, the cc1 it runs) reports it.  The
// memory limit shows only as the program's own failure to allocate.
std::string limit_hit(int status, bool timed_out, const std::string &errors,
		      const process_limits &limits)
{
	const int sig = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
	if (timed_out)
		return "wall-clock limit (" + std::to_string(limits.wall_seconds) + " s)";
	if (status == 0)
		return "";
	if (sig == SIGXCPU || mentions(errors, { "CPU time limit exceeded" }))
		return "CPU-time limit (" +
		       std::to_string(effective(RLIMIT_CPU, limits.cpu_seconds)) + " s)";
	if (sig == SIGXFSZ || mentions(errors, { "File size limit exceeded" }))
		return "file-size limit (" + mib(effective(RLIMIT_FSIZE, limits.file_bytes)) + ")";
	if (mentions(errors, { "out of memory", "Out of memory", "Cannot allocate memory",
			       "alloc() failed", "std::bad_alloc" }))
		return "memory limit (" + mib(effective(RLIMIT_AS, limits.memory_bytes)) + ")";
	return "";
}

std::string mib(std::uint64_t bytes)
{
	return std::to_string(bytes >> 20) + " MiB";
}

} // namespace tavik::tool
