// SPDX-License-Identifier: GPL-2.0
#include "tools/tree/cleanup.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <limits.h>
#include <pthread.h>
#include <stdexcept>
#include <string>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <system_error>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define TAVIK_UNDER_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define TAVIK_UNDER_SANITIZER 1
#endif
#endif
#ifndef TAVIK_UNDER_SANITIZER
#define TAVIK_UNDER_SANITIZER 0
#endif

namespace tavik::tool {

namespace {

// getdents64's record (the C library declares none).
struct linux_dirent64 {
	std::uint64_t d_ino;
	std::int64_t d_off;
	unsigned short d_reclen;
	unsigned char d_type;
	char d_name[];
};

// A slot is claimed by setting its state to filling, filled, then published
// as a group or a file; the handler reads only published slots, so that it
// stays async-signal-safe.
enum slot_state : int {
	free_slot,
	filling,
	group_slot,
	file_slot,
	folder_slot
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

// Set by the handler before it reads the table: a thread that would claim a
// slot now waits for the end instead of making something no one removes.
std::atomic<bool> dying { false };

int claim()
{
	for (std::size_t i = 0; i < slots.size(); i++) {
		while (dying.load())
			::pause();
		int expected = free_slot;
		if (!slots[i].state.compare_exchange_strong(expected, filling))
			continue;
		// The handler may have passed this slot before the claim: then it
		// has set dying first, and the slot is given back.
		if (!dying.load())
			return int(i);
		slots[i].state.store(free_slot);
		for (;;)
			::pause();
	}
	throw cleanup_table_full("more child processes and temporary files at once than the " +
				 std::to_string(slots.size()) + " the tool can remove on a signal");
}

// Removes the folder @path and the files in it (a private folder holds no
// folder), with system calls alone.
void remove_flat_folder(const char *path)
{
	const int fd = ::open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
	if (fd >= 0) {
		alignas(8) char entries[4096];
		long n = 0;
		while ((n = ::syscall(SYS_getdents64, fd, entries, sizeof(entries))) > 0)
			for (long at = 0; at < n;) {
				const auto *entry =
					reinterpret_cast<const linux_dirent64 *>(entries + at);
				const char *name = entry->d_name;
				if (std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0)
					::unlinkat(fd, name, 0);
				at += entry->d_reclen;
			}
		::close(fd);
	}
	::rmdir(path);
}

// A slot's state once it is no longer being filled: the thing being made
// when the signal came is published (or given up) within moments.  The
// waits of one signal share @budget milliseconds (the handler may have
// interrupted the very thread that fills a slot).
int settled_state(const slot &s, int &budget)
{
	const timespec moment { 0, 1000000 };
	int state = s.state.load();
	for (; state == filling && budget > 0; budget--) {
		::nanosleep(&moment, nullptr);
		state = s.state.load();
	}
	return state;
}

extern "C" void on_signal(int sig)
{
	dying.store(true);
	int budget = 1000;
	for (auto &s : slots)
		if (settled_state(s, budget) == group_slot)
			::kill(-s.group, SIGKILL);
	// A child killed inside a system call may still finish it (cpp opening
	// its output creates the file anew): the files go once that is over.
	const timespec settle { 0, 50000000 };
	::nanosleep(&settle, nullptr);
	for (auto &s : slots) {
		const int state = settled_state(s, budget);
		if (state == file_slot)
			::unlink(s.path.data());
		else if (state == folder_slot)
			remove_flat_folder(s.path.data());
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
	action.sa_flags = SA_ONSTACK;
	sigemptyset(&action.sa_mask);
	for (int sig : { SIGINT, SIGTERM, SIGHUP })
		sigaddset(&action.sa_mask, sig);
	for (int sig : { SIGINT, SIGTERM, SIGHUP })
		::sigaction(sig, &action, nullptr);
#if !TAVIK_UNDER_SANITIZER
	// A fault of the tool's own (or of libclang's) removes what it made too;
	// a sanitizer's handler is left to report it.
	for (int sig : { SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT })
		::sigaction(sig, &action, nullptr);
#endif
}

void use_signal_stack()
{
#if TAVIK_UNDER_SANITIZER
	// A sanitizer gives each thread an alternate stack of its own and
	// unmaps whatever stack is installed when the thread ends: one of ours
	// would be unmapped as if it were the sanitizer's.
	return;
#endif
	static thread_local std::array<char, 64 * 1024> stack;
	stack_t alternate {};
	alternate.ss_sp = stack.data();
	alternate.ss_size = stack.size();
	::sigaltstack(&alternate, nullptr);
}

// The signals the handler takes are held on a thread from reserve() to
// set_...(): the handler never runs on a thread that is filling a slot, which
// it would wait for in vain.
sigset_t hold_termination_signals()
{
	sigset_t held, old;
	sigemptyset(&held);
	for (int sig : { SIGINT, SIGTERM, SIGHUP })
		sigaddset(&held, sig);
	::pthread_sigmask(SIG_BLOCK, &held, &old);
	return old;
}

cleanup_entry cleanup_entry::reserve()
{
	const sigset_t old = hold_termination_signals();
	try {
		cleanup_entry entry(claim());
		entry.old_mask_ = old;
		entry.holding_ = true;
		return entry;
	} catch (...) {
		::pthread_sigmask(SIG_SETMASK, &old, nullptr);
		throw;
	}
}

void cleanup_entry::release_signals()
{
	if (holding_)
		::pthread_sigmask(SIG_SETMASK, &old_mask_, nullptr);
	holding_ = false;
}

void cleanup_entry::set_group(pid_t group)
{
	auto &s = slots[std::size_t(slot_)];
	s.group = group;
	s.state.store(group_slot);
	release_signals();
}

void cleanup_entry::set_path(const std::string &path, int kind)
{
	auto &s = slots[std::size_t(slot_)];
	if (path.size() >= s.path.size())
		throw std::system_error(ENAMETOOLONG, std::generic_category(),
					"a temporary file's name (" + std::to_string(path.size()) +
						" bytes)");
	std::memcpy(s.path.data(), path.c_str(), path.size() + 1);
	s.state.store(kind);
	release_signals();
}

void cleanup_entry::set_file(const std::string &path)
{
	set_path(path, file_slot);
}

void cleanup_entry::set_folder(const std::string &path)
{
	set_path(path, folder_slot);
}

cleanup_entry cleanup_entry::process_group(pid_t group)
{
	cleanup_entry entry = reserve();
	entry.set_group(group);
	return entry;
}

cleanup_entry cleanup_entry::file(const std::string &path)
{
	cleanup_entry entry = reserve();
	entry.set_file(path);
	return entry;
}

cleanup_entry::~cleanup_entry()
{
	if (slot_ >= 0)
		slots[std::size_t(slot_)].state.store(free_slot);
	release_signals();
}

} // namespace tavik::tool
