// SPDX-License-Identifier: GPL-2.0
//
// What a SIGINT or SIGTERM must not leave behind: the child processes the
// tool started (each in a process group of its own) and its temporary
// files.  Both are registered while they exist; the signal handler ends the
// groups, removes the files and ends the tool by the same signal.
#pragma once

#include <csignal>
#include <stdexcept>
#include <string>
#include <sys/types.h>

namespace tavik::tool {

// Installs the handler for SIGINT, SIGTERM and SIGHUP, and (but under a
// sanitizer) for the signals of a fault, SIGSEGV, SIGBUS, SIGILL, SIGFPE and
// SIGABRT, which then end the tool as they would have.
void install_cleanup_on_signals();

// Gives the calling thread an alternate stack for the handler, so that a
// stack overflow still cleans up.
void use_signal_stack();

// Every slot of the table is taken: one more child or temporary file could
// not be removed on a signal, so it is not started.
class cleanup_table_full : public std::runtime_error {
public:
	using std::runtime_error::runtime_error;
};

// The most trees that can be loaded at once: what the table holds, and what
// the limit on open files leaves for each load's children.
unsigned max_parallel_loads();

// A registration, undone by scope.  When the table is full, registering
// throws cleanup_table_full.  What may exist before it is registered (a
// child, a file) is registered in two steps: reserve() before it is made,
// so that a signal meanwhile waits for it, then set_...() once it exists.
class cleanup_entry {
public:
	static cleanup_entry reserve();
	void set_group(pid_t group);
	void set_file(const std::string &path);
	// A private folder, removed with the files it holds.
	void set_folder(const std::string &path);

	static cleanup_entry process_group(pid_t group);
	static cleanup_entry file(const std::string &path);
	cleanup_entry(cleanup_entry &&other) noexcept
	    : slot_(other.slot_), old_mask_(other.old_mask_), holding_(other.holding_)
	{
		other.slot_ = -1;
		other.holding_ = false;
	}
	cleanup_entry(const cleanup_entry &) = delete;
	cleanup_entry &operator=(const cleanup_entry &) = delete;
	~cleanup_entry();

private:
	explicit cleanup_entry(int slot) : slot_(slot) {}
	void set_path(const std::string &path, int kind);
	void release_signals();
	int slot_;
	sigset_t old_mask_ {};
	bool holding_ = false; // the thread's signals held since reserve()
};

} // namespace tavik::tool
