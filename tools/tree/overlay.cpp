// SPDX-License-Identifier: GPL-2.0
#include "tools/tree/overlay.h"

#include "host/device_tree.h"
#include "tools/common/deep_stack.h"
#include "tools/common/errors.h"
#include "tools/tree/cleanup.h"
#include "tools/tree/overlay_check.h"
#include "tools/tree/process.h"

#include <libfdt.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define TAVIK_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define TAVIK_SANITIZED 1
#endif
#endif

namespace tavik::tool {

namespace {

// libfdt's own work is small: a second and a few megabytes for the largest
// trees.  Anything beyond is a fault.  libfdt never waits for anything, so
// the CPU-time limit is what ends a runaway; the wall-clock limit is a
// backstop far beyond it, as on a machine whose cores are shared with many
// other processes the 5 s of CPU time take many times that long.
constexpr unsigned apply_cpu_seconds = 5;
constexpr int apply_wall_ms = 60000;
#ifndef TAVIK_SANITIZED
constexpr rlim_t apply_memory_margin = rlim_t { 256 } << 20;
#endif

// The first label the overlay refers to (a property of its __fixups__) that
// the base's __symbols__ lacks; empty when every one is there.
std::string missing_label(const std::vector<std::uint8_t> &base, const overlay_blob &overlay)
{
	const void *fdto = overlay.bytes.data();
	const int fixups = fdt_path_offset(fdto, "/__fixups__");
	const int symbols = fdt_path_offset(base.data(), "/__symbols__");
	int prop = 0;
	fdt_for_each_property_offset(prop, fdto, fixups)
	{
		const char *label = nullptr;
		if (fdt_getprop_by_offset(fdto, prop, &label, nullptr) && label &&
		    !fdt_getprop(base.data(), symbols, label, nullptr))
			return label;
	}
	return "";
}

// Why an overlay does not apply, with libfdt's own words.
std::string failure(int err, const std::vector<std::uint8_t> &base, const overlay_blob &overlay)
{
	std::string reason =
		std::string("overlay does not apply (libfdt: ") + fdt_strerror(err) + ")";
	if (err != -FDT_ERR_NOTFOUND)
		return reason;
	if (fdt_path_offset(base.data(), "/__symbols__") < 0)
		return reason + "; the base blob has no __symbols__ to resolve labels (compile it "
				"with dtc -@)";
	const std::string label = missing_label(base, overlay);
	if (!label.empty())
		return reason + "; the base tree has no label '" + label + "'";
	return reason + "; a node or path it targets is not in the base tree";
}

// Memory shared with the child: its result and libfdt's answer.
class shared_room {
public:
	explicit shared_room(std::size_t size) : size_(size + header)
	{
		void *p = ::mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS,
				 -1, 0);
		if (p == MAP_FAILED)
			throw tree_error(std::string("cannot map room for an overlay (") +
					 std::strerror(errno) + ")");
		base_ = static_cast<std::uint8_t *>(p);
	}
	~shared_room() { ::munmap(base_, size_); }
	shared_room(const shared_room &) = delete;
	shared_room &operator=(const shared_room &) = delete;
	int &answer() { return *reinterpret_cast<int *>(base_); }
	void *blob() { return base_ + header; }
	int room() const { return int(size_ - header); }

private:
	// The answer before the blob, which libfdt wants aligned.
	static constexpr std::size_t header = 64;
	std::size_t size_;
	std::uint8_t *base_;
};

#ifndef TAVIK_SANITIZED
// The address space the process has now, which the child inherits.
rlim_t address_space_now()
{
	long pages = 0;
	if (std::FILE *f = std::fopen("/proc/self/statm", "r")) {
		if (std::fscanf(f, "%ld", &pages) != 1)
			pages = 0;
		std::fclose(f);
	}
	return rlim_t(pages) * rlim_t(::sysconf(_SC_PAGESIZE));
}
#endif

// In the child: libfdt writes only into the shared room and into the
// child's own copy of the overlay.  Its messages (a sanitizer's report) go
// nowhere: the parent names the fault.
[[noreturn]] void apply_in_child(const std::vector<std::uint8_t> &base, std::uint8_t *fdto,
				 shared_room &room, rlim_t memory)
{
	::setpgid(0, 0);
	const int null = ::open("/dev/null", O_WRONLY);
	if (null >= 0)
		::dup2(null, STDERR_FILENO);
	// SIGXCPU at the soft limit names it; SIGKILL a second later.
	const rlimit cpu { apply_cpu_seconds, apply_cpu_seconds + 1 }, none { 0, 0 };
	::setrlimit(RLIMIT_CPU, &cpu);
	::setrlimit(RLIMIT_CORE, &none);
	if (memory) {
		const rlimit as { memory, memory };
		::setrlimit(RLIMIT_AS, &as);
	}
	room.answer() = apply_checked_overlay(base, fdto, room.blob(), room.room());
	::_exit(0);
}

// Waits for the child until it ends or the wall-clock limit passes; true
// when it was ended at the limit.  The child holds @done's write end.
bool wait_or_kill(pid_t pid, int done)
{
	using clock = std::chrono::steady_clock;
	const auto deadline = clock::now() + std::chrono::milliseconds(apply_wall_ms);
	for (;;) {
		const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
			deadline - clock::now());
		if (left.count() <= 0) {
			::kill(pid, SIGKILL);
			return true;
		}
		pollfd fd { done, POLLIN, 0 };
		const int ready = ::poll(&fd, 1, int(left.count()));
		if (ready > 0)
			return false;
		if (ready < 0 && errno != EINTR)
			return false;
	}
}

std::string child_fault(int status, bool timed_out)
{
	if (timed_out)
		return "libfdt did not finish within " + std::to_string(apply_wall_ms / 1000) +
		       " s";
	if (WIFSIGNALED(status) && WTERMSIG(status) == SIGXCPU)
		return "libfdt stopped at its CPU-time limit (" +
		       std::to_string(apply_cpu_seconds) + " s)";
	if (WIFSIGNALED(status))
		return "libfdt crashed applying it (signal " + std::to_string(WTERMSIG(status)) +
		       ": " + strsignal(WTERMSIG(status)) + ")";
	return "libfdt failed applying it (exit status " + std::to_string(WEXITSTATUS(status)) +
	       ")";
}

// Runs libfdt in a child; its answer, or the child's fault as a message.
int apply_contained(const std::vector<std::uint8_t> &base, const overlay_blob &overlay,
		    shared_room &room)
{
#ifdef TAVIK_SANITIZED
	const rlim_t memory = 0; // a sanitizer reserves far more than it uses
#else
	const rlim_t memory = address_space_now() + apply_memory_margin;
#endif
	room.answer() = 1; // not a libfdt answer: the child did not get to write one
	int fds[2];
	if (::pipe2(fds, O_CLOEXEC) != 0)
		throw tree_error(overlay.name + ": cannot create a pipe (" + std::strerror(errno) +
				 ")");
	unique_fd done(fds[0]), done_write(fds[1]);
	std::optional<cleanup_entry> reserved;
	try {
		reserved.emplace(cleanup_entry::reserve());
	} catch (const cleanup_table_full &e) {
		throw tree_error(overlay.name + ": " + e.what());
	}
	cleanup_entry &cleanup = *reserved;
	const pid_t pid = ::fork();
	if (pid < 0)
		throw tree_error(overlay.name + ": cannot start a process (" +
				 std::strerror(errno) + ")");
	if (pid == 0)
		apply_in_child(base, const_cast<std::uint8_t *>(overlay.bytes.data()), room,
			       memory);
	::setpgid(pid, pid);
	cleanup.set_group(pid);
	done_write.reset();
	const bool timed_out = wait_or_kill(pid, done.get());
	int status = 0;
	while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
	}
	if (timed_out || status != 0 || room.answer() > 0)
		throw tree_error(overlay.name + ": " + child_fault(status, timed_out));
	return room.answer();
}

} // namespace

std::vector<std::uint8_t> apply_overlay(const std::vector<std::uint8_t> &base,
					const overlay_blob &overlay)
{
	try {
		// Validates the overlay as fully as a tree before it is read.
		(void)host::device_tree::from_blob(overlay.bytes);
	} catch (const host::load_error &e) {
		throw tree_error(overlay.name + ": " + e.what());
	}
	std::size_t needed = 0;
	try {
		needed = check_overlay(base, overlay.bytes);
	} catch (const tree_error &e) {
		throw tree_error(overlay.name + ": " + e.what());
	}
	shared_room room(needed);
	const int err = run_on_stack(plain_stack_bytes,
				     [&] { return apply_contained(base, overlay, room); });
	if (err == -FDT_ERR_NOSPACE)
		throw tree_error(overlay.name + ": libfdt needs more than the " +
				 std::to_string(needed) +
				 " bytes that the base and the overlay can make");
	if (err)
		throw tree_error(overlay.name + ": " + failure(err, base, overlay));
	const auto *blob = static_cast<const std::uint8_t *>(room.blob());
	// The result is read by the next overlay's checks in this process: it
	// must be a sound blob, whatever libfdt did.
	const std::size_t size = fdt_totalsize(blob);
	if (size > std::size_t(room.room()) || fdt_check_full(blob, size) != 0)
		throw tree_error(overlay.name + ": libfdt's result is not a sound blob");
	return { blob, blob + size };
}

} // namespace tavik::tool
