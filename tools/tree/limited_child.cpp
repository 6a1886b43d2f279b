// SPDX-License-Identifier: GPL-2.0
#include "tools/tree/limited_child.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <new>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <system_error>
#include <thread>
#include <tuple>
#include <unistd.h>
#include <utility>

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define TAVIK_SHADOW_MEMORY 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define TAVIK_SHADOW_MEMORY 1
#endif

namespace tavik::tool {

namespace {

using clock_type = std::chrono::steady_clock;

constexpr int exit_out_of_memory = 3;
constexpr int exit_exception = 4;
// Enough of the child's standard error to tell an allocation failure.
constexpr std::size_t max_error_bytes = std::size_t { 64 } << 10;

// The address space the child inherited from the parent at the fork, from
// /proc/self/statm's first field (pages); 0 when it cannot be read.  Read
// with plain system calls, as after a fork.
rlim_t inherited_bytes()
{
	const int fd = ::open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
	if (fd < 0)
		return 0;
	char text[64] = {};
	const ssize_t n = ::read(fd, text, sizeof text - 1);
	::close(fd);
	rlim_t pages = 0;
	for (ssize_t i = 0; i < n && text[i] >= '0' && text[i] <= '9'; i++)
		pages = pages * 10 + rlim_t(text[i] - '0');
	return pages * rlim_t(::sysconf(_SC_PAGESIZE));
}

// The limits, without the memory limit where it cannot be set.  The memory
// limit is on what the work adds: a parent that has grown (one that parsed
// many drivers before) must not leave its child less.
void apply(const process_limits &limits)
{
	process_limits applied = limits;
	if (!memory_limit_enforced())
		applied.memory_bytes = RLIM_INFINITY;
	else if (applied.memory_bytes != RLIM_INFINITY)
		applied.memory_bytes += inherited_bytes();
	apply_limits(applied);
	std::signal(SIGXFSZ, SIG_DFL);
	std::signal(SIGXCPU, SIG_DFL);
}

[[noreturn]] void child_main(const process_limits &limits, const std::function<int(int)> &work,
			     int report_fd, int error_fd, pid_t parent)
{
	// Ended with the tool, whatever ends it: its wall-clock limit is the
	// parent's to enforce.
	::prctl(PR_SET_PDEATHSIG, SIGKILL);
	if (::getppid() != parent)
		::_exit(exit_exception);
	std::signal(SIGINT, SIG_DFL);
	std::signal(SIGTERM, SIG_DFL);
	const int null = ::open("/dev/null", O_RDWR);
	::dup2(null, 0);
	::dup2(null, 1);
	::dup2(error_fd, 2);
	apply(limits);
	int status = exit_exception;
	try {
		status = work(report_fd);
	} catch (const std::bad_alloc &) {
		// As limit_hit() tells a failed allocation.
		write_report(2, "std::bad_alloc\n");
		status = exit_out_of_memory;
	} catch (const std::exception &e) {
		write_report(report_fd, std::string("error\t") + e.what() + "\n");
	}
	// No atexit handlers or static destructors of the parent's state.
	::_exit(status);
}

struct pipe_ends {
	int read = -1;
	int write = -1;
};

pipe_ends make_pipe()
{
	int fds[2];
	if (::pipe2(fds, O_CLOEXEC) != 0)
		throw std::system_error(errno, std::generic_category(), "cannot create a pipe");
	return { fds[0], fds[1] };
}

// Reads what @fds carry until both end or @deadline passes; returns
// whether they ended in time.
bool drain(int report_fd, int error_fd, std::string &report, std::string &errors,
	   clock_type::time_point deadline)
{
	pollfd fds[2] = { { report_fd, POLLIN, 0 }, { error_fd, POLLIN, 0 } };
	std::string *sinks[2] = { &report, &errors };
	const std::size_t caps[2] = { max_report_bytes, max_error_bytes };
	int open = 2;
	while (open > 0) {
		const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
			deadline - clock_type::now());
		if (left.count() <= 0)
			return false;
		const int ready = ::poll(fds, 2, int(left.count()));
		if (ready < 0 && errno != EINTR)
			return false;
		for (int i = 0; i < 2 && ready > 0; ++i) {
			if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
				continue;
			char buf[4096];
			const ssize_t n = ::read(fds[i].fd, buf, sizeof buf);
			if (n < 0 && errno == EINTR)
				continue;
			if (n <= 0) {
				fds[i].fd = -1;
				--open;
			} else if (sinks[i]->size() < caps[i]) {
				sinks[i]->append(
					buf, std::min(std::size_t(n), caps[i] - sinks[i]->size()));
			}
		}
	}
	return true;
}

// Waits for @pid until @deadline; kills it then.  Returns its status and
// whether it had to be killed.
std::pair<int, bool> reap(pid_t pid, clock_type::time_point deadline)
{
	int status = 0;
	for (;;) {
		const pid_t done = ::waitpid(pid, &status, WNOHANG);
		if (done == pid || (done < 0 && errno != EINTR))
			return { status, false };
		if (clock_type::now() >= deadline)
			break;
		std::this_thread::sleep_for(std::chrono::milliseconds(5));
	}
	::kill(pid, SIGKILL);
	while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
	}
	return { status, true };
}

} // namespace

void write_report(int fd, const std::string &text)
{
	std::size_t done = 0;
	while (done < text.size()) {
		const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
		if (n < 0 && errno == EINTR)
			continue;
		if (n <= 0)
			return;
		done += std::size_t(n);
	}
}

bool memory_limit_enforced()
{
#ifdef TAVIK_SHADOW_MEMORY
	return false;
#else
	return true;
#endif
}

namespace {

// A child started and not yet reaped: its pipes' read ends, what they
// carried so far, and when its wall-clock limit ends.
struct running_child {
	pid_t pid = -1;
	int report_fd = -1;
	int error_fd = -1;
	clock_type::time_point deadline;
	std::string report, errors;
	std::size_t index = 0;
};

running_child start_child(const process_limits &limits, const std::function<int(int)> &work)
{
	const pipe_ends report = make_pipe();
	const pipe_ends errors = make_pipe();
	running_child child;
	child.deadline = clock_type::now() + std::chrono::seconds(limits.wall_seconds);
	const pid_t parent = ::getpid();
	child.pid = ::fork();
	if (child.pid < 0) {
		const int err = errno;
		for (int fd : { report.read, report.write, errors.read, errors.write })
			::close(fd);
		throw std::system_error(err, std::generic_category(), "cannot start a process");
	}
	if (child.pid == 0)
		child_main(limits, work, report.write, errors.write, parent);
	::close(report.write);
	::close(errors.write);
	child.report_fd = report.read;
	child.error_fd = errors.read;
	return child;
}

// Reaps @child (killing it first when @killed) and tells how it ended.
child_outcome finish_child(running_child &child, bool killed, const process_limits &limits)
{
	for (int *fd : { &child.report_fd, &child.error_fd })
		if (*fd >= 0) {
			::close(*fd);
			*fd = -1;
		}
	int status = 0;
	if (killed) {
		::kill(child.pid, SIGKILL);
		while (::waitpid(child.pid, &status, 0) < 0 && errno == EINTR) {
		}
	} else {
		std::tie(status, killed) = reap(child.pid, child.deadline);
	}
	child_outcome outcome;
	outcome.report = std::move(child.report);
	outcome.limit = limit_hit(status, killed, child.errors, limits);
	if (WIFEXITED(status) && WEXITSTATUS(status) != 0)
		outcome.failure = "exit status " + std::to_string(WEXITSTATUS(status));
	else if (WIFSIGNALED(status))
		outcome.failure = "signal " + std::to_string(WTERMSIG(status));
	return outcome;
}

// Reads one chunk from @fd into @sink (up to @cap bytes kept); closes @fd
// and sets it to -1 at its end.
void read_chunk(int &fd, std::string &sink, std::size_t cap)
{
	char buf[4096];
	const ssize_t n = ::read(fd, buf, sizeof buf);
	if (n < 0 && errno == EINTR)
		return;
	if (n <= 0) {
		::close(fd);
		fd = -1;
	} else if (sink.size() < cap) {
		sink.append(buf, std::min(std::size_t(n), cap - sink.size()));
	}
}

// Waits until some child's pipes have data or end, or a deadline passes;
// reads what came.  Returns the children whose pipes both ended or whose
// deadline passed, as (position in @running, killed).
std::vector<std::pair<std::size_t, bool>> step(std::vector<running_child> &running)
{
	std::vector<pollfd> fds;
	auto first_deadline = running.front().deadline;
	for (const auto &c : running) {
		fds.push_back({ c.report_fd, POLLIN, 0 });
		fds.push_back({ c.error_fd, POLLIN, 0 });
		first_deadline = std::min(first_deadline, c.deadline);
	}
	const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(first_deadline -
										clock_type::now());
	if (left.count() > 0 && ::poll(fds.data(), fds.size(), int(left.count())) < 0 &&
	    errno != EINTR)
		throw std::system_error(errno, std::generic_category(),
					"cannot wait for a process");
	std::vector<std::pair<std::size_t, bool>> ended;
	const auto now = clock_type::now();
	for (std::size_t i = 0; i < running.size(); ++i) {
		running_child &c = running[i];
		if (c.report_fd >= 0 && (fds[2 * i].revents & (POLLIN | POLLHUP | POLLERR)))
			read_chunk(c.report_fd, c.report, max_report_bytes);
		if (c.error_fd >= 0 && (fds[2 * i + 1].revents & (POLLIN | POLLHUP | POLLERR)))
			read_chunk(c.error_fd, c.errors, max_error_bytes);
		if (c.report_fd < 0 && c.error_fd < 0)
			ended.emplace_back(i, false);
		else if (now >= c.deadline)
			ended.emplace_back(i, true);
	}
	return ended;
}

} // namespace

child_outcome run_limited(const process_limits &limits, const std::function<int(int)> &work)
{
	running_child child = start_child(limits, work);
	drain(child.report_fd, child.error_fd, child.report, child.errors, child.deadline);
	return finish_child(child, false, limits);
}

std::vector<child_outcome> run_limited_each(const process_limits &limits, std::size_t count,
					    unsigned slots,
					    const std::function<int(std::size_t, int)> &work)
{
	std::vector<child_outcome> outcomes(count);
	std::vector<running_child> running;
	std::size_t next = 0;
	slots = std::max(slots, 1u);
	try {
		while (next < count || !running.empty()) {
			while (next < count && running.size() < slots) {
				const std::size_t i = next++;
				running.push_back(start_child(limits, [&work, i](int report_fd) {
					return work(i, report_fd);
				}));
				running.back().index = i;
			}
			auto ended = step(running);
			// From the back, so that the positions of those left stay.
			for (auto it = ended.rbegin(); it != ended.rend(); ++it) {
				running_child &c = running[it->first];
				outcomes[c.index] = finish_child(c, it->second, limits);
				running.erase(running.begin() + std::ptrdiff_t(it->first));
			}
		}
	} catch (...) {
		for (auto &c : running)
			finish_child(c, true, limits);
		throw;
	}
	return outcomes;
}

} // namespace tavik::tool
