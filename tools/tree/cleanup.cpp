// SPDX-License-Identifier: GPL-2.0
#include "tools/tree/cleanup.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <limits.h>
#include <stdexcept>
#include <string>
#include <sys/resource.h>
#include <system_error>
#include <unistd.h>

namespace tavik::tool {

namespace {

// A slot is claimed by setting its state to filling, filled, then published
// as a group or a file; the handler reads only published slots, so that it
// stays async-signal-safe.
enum slot_state : int {
	free_slot,
	filling,
	group_slot,
	file_slot
};

struct slot {
	std::atomic<int> state { free_slot };
	pid_t group = 0;
	std::array<char, PATH_MAX> path {};
};

// The handler can only read memory that exists when it runs, so the table
// is fixed; the jobs are bounded by it (max_parallel_loads()).  Pages that
// no slot reaches are never touched.
std::array<slot, 1024> slots;

int claim()
{
	for (std::size_t i = 0; i < slots.size(); i++) {
		int expected = free_slot;
		if (slots[i].state.compare_exchange_strong(expected, filling))
			return int(i);
	}
	throw cleanup_table_full("more child processes and temporary files at once than the " +
				 std::to_string(slots.size()) + " the tool can remove on a signal");
}

extern "C" void on_signal(int sig)
{
	for (auto &s : slots) {
		const int state = s.state.load();
		if (state == group_slot)
			::kill(-s.group, SIGKILL);
		else if (state == file_slot)
			::unlink(s.path.data());
	}
	std::signal(sig, SIG_DFL);
	::raise(sig);
}

} // namespace

unsigned max_parallel_loads()
{
	// A load holds at most a child, its group and three temporary files; each
	// child takes a few descriptors for its pipes and the files it opens.
	constexpr unsigned slots_per_load = 8;
	constexpr unsigned files_per_load = 16;
	constexpr unsigned files_kept = 64; // standard streams, outputs, libclang
	unsigned bound = unsigned(slots.size()) / slots_per_load;
	struct rlimit files {};
	if (::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur != RLIM_INFINITY)
		bound = std::min<rlim_t>(bound,
					 files.rlim_cur > files_kept
						 ? (files.rlim_cur - files_kept) / files_per_load
						 : 1);
	return std::max(bound, 1u);
}

void install_cleanup_on_signals()
{
	struct sigaction action {};
	action.sa_handler = on_signal;
	sigemptyset(&action.sa_mask);
	for (int sig : { SIGINT, SIGTERM, SIGHUP })
		sigaddset(&action.sa_mask, sig);
	for (int sig : { SIGINT, SIGTERM, SIGHUP })
		::sigaction(sig, &action, nullptr);
}

cleanup_entry cleanup_entry::process_group(pid_t group)
{
	const int i = claim();
	slots[std::size_t(i)].group = group;
	slots[std::size_t(i)].state.store(group_slot);
	return cleanup_entry(i);
}

cleanup_entry cleanup_entry::file(const std::string &path)
{
	const int i = claim();
	auto &s = slots[std::size_t(i)];
	if (path.size() >= s.path.size()) {
		s.state.store(free_slot);
		throw std::system_error(ENAMETOOLONG, std::generic_category(),
					"a temporary file's name (" + std::to_string(path.size()) +
						" bytes)");
	}
	std::memcpy(s.path.data(), path.c_str(), path.size() + 1);
	s.state.store(file_slot);
	return cleanup_entry(i);
}

cleanup_entry::~cleanup_entry()
{
	if (slot_ >= 0)
		slots[std::size_t(slot_)].state.store(free_slot);
}

} // namespace tavik::tool
