// SPDX-License-Identifier: GPL-2.0
//
// What a SIGINT or SIGTERM must not leave behind: the child processes the
// tool started (each in a process group of its own) and its temporary
// files.  Both are registered while they exist; the signal handler ends the
// groups, removes the files and ends the tool by the same signal.
#pragma once

#include <string>
#include <sys/types.h>

namespace tavik::tool {

// Installs the handler for SIGINT, SIGTERM and SIGHUP.
void install_cleanup_on_signals();

// A registration, undone by scope.  At most a few dozen of each exist at a
// time; one more throws std::length_error.
class cleanup_entry {
public:
	static cleanup_entry process_group(pid_t group);
	static cleanup_entry file(const std::string &path);
	cleanup_entry(cleanup_entry &&other) noexcept : slot_(other.slot_) { other.slot_ = -1; }
	cleanup_entry(const cleanup_entry &) = delete;
	cleanup_entry &operator=(const cleanup_entry &) = delete;
	~cleanup_entry();

private:
	explicit cleanup_entry(int slot) : slot_(slot) {}
	int slot_;
};

} // namespace tavik::tool
