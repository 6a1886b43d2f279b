// SPDX-License-Identifier: GPL-2.0
#include "tools/tree/process.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <system_error>
#include <unistd.h>

namespace tavik::tool {

void unique_fd::reset()
{
	if (fd_ >= 0)
		::close(fd_);
	fd_ = -1;
}

int unique_fd::release()
{
	const int fd = fd_;
	fd_ = -1;
	return fd;
}

unique_fd &unique_fd::operator=(unique_fd &&other) noexcept
{
	if (this != &other) {
		reset();
		fd_ = other.release();
	}
	return *this;
}

temp_file::temp_file(const std::string &suffix)
{
	const char *dir = std::getenv("TMPDIR");
	std::string name = std::string(dir && *dir ? dir : "/tmp") + "/tavik-XXXXXX" + suffix;
	cleanup_.emplace(cleanup_entry::reserve());
	const unique_fd fd(::mkstemps(name.data(), static_cast<int>(suffix.size())));
	if (fd.get() < 0)
		throw std::system_error(errno, std::generic_category(),
					"cannot create a temporary file");
	path_ = std::filesystem::absolute(name).string();
	try {
		cleanup_->set_file(path_);
	} catch (...) {
		::unlink(path_.c_str());
		throw;
	}
}

temp_file::~temp_file()
{
	::unlink(path_.c_str());
}

namespace {

[[noreturn]] void fail(int err, const std::string &what)
{
	throw std::system_error(err, std::generic_category(), what);
}

// @program as execvp() would find it in PATH, resolved before the fork so
// that the child only calls what is safe there.
std::string find_program(const std::string &program)
{
	if (program.find('/') != std::string::npos)
		return program;
	const char *path = std::getenv("PATH");
	std::string_view dirs = path && *path ? path : "/usr/bin:/bin";
	while (true) {
		const std::string_view dir = dirs.substr(0, dirs.find(':'));
		std::string candidate = std::string(dir.empty() ? "." : dir) + "/" + program;
		struct stat st {};
		if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
		    ::access(candidate.c_str(), X_OK) == 0)
			return candidate;
		if (dir.size() == dirs.size())
			fail(ENOENT, "cannot run " + program);
		dirs.remove_prefix(dir.size() + 1);
	}
}

// A one-way channel to a child: a pipe, or a socket pair where a write must
// not raise SIGPIPE.  Both ends close on exec.
struct channel {
	unique_fd read_end, write_end;
	explicit channel(bool socket)
	{
		int fds[2];
		const int err = socket ? ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds)
				       : ::pipe2(fds, O_CLOEXEC);
		if (err != 0)
			fail(errno, "cannot create a pipe");
		read_end = unique_fd(fds[0]);
		write_end = unique_fd(fds[1]);
	}
};

// What the child failed to do before exec, sent back on a pipe that exec
// closes.
struct setup_failure {
	int step;
	int err;
};

constexpr std::array<const char *, 6> step_names = { "redirect its standard input",
						     "redirect its standard output",
						     "redirect its standard error",
						     "set its limits",
						     "start it",
						     "make its process group" };

[[noreturn]] void child_fails(int report, int step)
{
	const setup_failure failure { step, errno };
	(void)!::write(report, &failure, sizeof(failure));
	::_exit(127);
}

// In the child, between fork and exec: only async-signal-safe calls.  Each
// step that fails is sent back as its number and errno; only exec can be
// made to fail from a test (a folder as the program), the others need the
// system itself to fail.
[[noreturn]] void start_child(const std::string &program, char *const *argv, int input, int errors,
			      int report, const process_limits &limits)
{
	if (::setpgid(0, 0) != 0)
		child_fails(report, 5);
	for (int sig : { SIGPIPE, SIGXFSZ, SIGXCPU, SIGINT, SIGTERM, SIGHUP })
		std::signal(sig, SIG_DFL);
	sigset_t none;
	sigemptyset(&none);
	::sigprocmask(SIG_SETMASK, &none, nullptr);
	const int null_in = input >= 0 ? input : ::open("/dev/null", O_RDONLY);
	if (null_in < 0 || ::dup2(null_in, STDIN_FILENO) < 0)
		child_fails(report, 0);
	const int null_out = ::open("/dev/null", O_WRONLY);
	if (null_out < 0 || ::dup2(null_out, STDOUT_FILENO) < 0)
		child_fails(report, 1);
	if (::dup2(errors, STDERR_FILENO) < 0)
		child_fails(report, 2);
	if (!apply_limits(limits))
		child_fails(report, 3);
	::execve(program.c_str(), argv, environ);
	child_fails(report, 4);
}

// Blocks SIGINT, SIGTERM and SIGHUP by scope, so that a child is registered
// for cleanup before the handler can run.
class signals_held {
public:
	signals_held()
	{
		sigset_t held;
		sigemptyset(&held);
		for (int sig : { SIGINT, SIGTERM, SIGHUP })
			sigaddset(&held, sig);
		::sigprocmask(SIG_BLOCK, &held, &old_);
	}
	~signals_held() { ::sigprocmask(SIG_SETMASK, &old_, nullptr); }
	signals_held(const signals_held &) = delete;
	signals_held &operator=(const signals_held &) = delete;

private:
	sigset_t old_;
};

// A started child: its group is ended and the child reaped by scope, also
// when reading its output throws.
class child_process {
public:
	// @cleanup was reserved before the child was started.
	child_process(pid_t pid, cleanup_entry cleanup) : pid_(pid), cleanup_(std::move(cleanup))
	{
		cleanup_.set_group(pid);
	}
	child_process(const child_process &) = delete;
	child_process &operator=(const child_process &) = delete;
	~child_process()
	{
		if (pid_ > 0) {
			kill_group();
			(void)wait();
		}
	}
	void kill_group() const { ::kill(-pid_, SIGKILL); }
	// Reaps the child into @status, ending its group at @deadline; true
	// when it was ended there.
	bool wait_until(std::chrono::steady_clock::time_point deadline, int &status)
	{
		for (;;) {
			const pid_t done = ::waitpid(pid_, &status, WNOHANG);
			if (done != 0 && !(done < 0 && errno == EINTR))
				break;
			if (std::chrono::steady_clock::now() >= deadline) {
				kill_group();
				status = wait();
				return true;
			}
			::usleep(5000);
		}
		pid_ = -1;
		return false;
	}
	int wait()
	{
		int status = 0;
		// EINTR: a signal that the tool handles without ending; it
		// cannot be brought about in a unit test, so it is only retried.
		while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
		}
		pid_ = -1;
		return status;
	}

private:
	pid_t pid_;
	cleanup_entry cleanup_;
};

pid_t fork_child(const std::string &program, std::vector<std::string> &argv, int input, int errors,
		 int report, const process_limits &limits)
{
	std::vector<char *> args;
	args.reserve(argv.size() + 1);
	for (auto &arg : argv)
		args.push_back(arg.data());
	args.push_back(nullptr);
	// vfork: the child shares this process's memory until it execs, so
	// starting it costs the same whatever this process's size (a fork
	// copies the page tables of every parsed driver a run holds).  The
	// child makes only system calls on its own stack, and the signals this
	// process handles are held by the caller until the child has reset them.
	const pid_t pid = ::vfork();
	if (pid < 0)
		fail(errno, "cannot run " + argv[0]);
	if (pid == 0)
		start_child(program, args.data(), input, errors, report, limits);
	::setpgid(pid, pid); // also here, so that it holds before the child runs
	return pid;
}

// The child's standard error, kept up to a limit.
struct error_reader {
	const process_setup &setup;
	process_result &result;
	bool open = true;

	void read_from(int fd)
	{
		std::array<char, 1 << 14> buf;
		const ssize_t n = ::read(fd, buf.data(), buf.size());
		if (n < 0 && (errno == EINTR || errno == EAGAIN))
			return;
		if (n <= 0) {
			open = false;
			return;
		}
		const std::string_view piece(buf.data(), std::size_t(n));
		if (setup.on_error_output)
			setup.on_error_output(piece);
		const std::size_t room = setup.error_bytes - result.error_output.size();
		result.error_output.append(piece.substr(0, room));
		result.error_output_cut = result.error_output_cut || piece.size() > room;
	}
};

// Writes what it can of the input without blocking; closes it when done or
// when the child stopped reading (EPIPE, without SIGPIPE).
struct input_writer {
	unique_fd fd;
	std::string_view rest;

	void write_some()
	{
		const ssize_t n =
			::send(fd.get(), rest.data(), rest.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
		if (n > 0)
			rest.remove_prefix(std::size_t(n));
		else if (n < 0 && errno != EINTR && errno != EAGAIN)
			rest = {};
		if (rest.empty())
			fd.reset();
	}
};

// Feeds the input and reads standard error until the child closes it, or
// ends the child's group at the wall-clock limit.
using clock = std::chrono::steady_clock;

bool talk(error_reader &errors, int error_fd, input_writer &input, clock::time_point deadline,
	  const child_process &child)
{
	while (errors.open) {
		const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
			deadline - clock::now());
		if (left.count() <= 0) {
			child.kill_group();
			return true;
		}
		std::array<pollfd, 2> fds { { { error_fd, POLLIN, 0 },
					      { input.fd.get(), POLLOUT, 0 } } };
		const int ready =
			::poll(fds.data(), input.fd.get() >= 0 ? 2 : 1, int(left.count()));
		if (ready < 0 && errno != EINTR)
			fail(errno, "cannot wait for a child process");
		if (ready <= 0)
			continue;
		if (fds[0].revents)
			errors.read_from(error_fd);
		if (input.fd.get() >= 0 && fds[1].revents)
			input.write_some();
	}
	return false;
}

} // namespace

process_result run_process(std::vector<std::string> argv, const process_setup &setup)
{
	const std::string program = find_program(argv[0]);
	channel errors(false), input(true), report(false);
	process_result result;
	std::optional<child_process> child;
	{
		const signals_held held;
		cleanup_entry cleanup = cleanup_entry::reserve();
		const pid_t pid =
			fork_child(program, argv, setup.input ? input.read_end.get() : -1,
				   errors.write_end.get(), report.write_end.get(), setup.limits);
		try {
			child.emplace(pid, std::move(cleanup));
		} catch (...) {
			::kill(-pid, SIGKILL);
			::waitpid(pid, nullptr, 0);
			throw;
		}
	}
	errors.write_end.reset();
	input.read_end.reset();
	report.write_end.reset();
	setup_failure failure {};
	ssize_t n = 0;
	do
		n = ::read(report.read_end.get(), &failure, sizeof(failure));
	while (n < 0 && errno == EINTR);
	if (n == ssize_t(sizeof(failure)))
		fail(failure.err, "cannot " +
					  std::string(step_names.at(std::size_t(failure.step))) +
					  " for " + argv[0]);

	input_writer writer { setup.input ? std::move(input.write_end) : unique_fd(),
			      setup.input ? std::string_view(*setup.input) : std::string_view() };
	if (writer.rest.empty())
		writer.fd.reset();
	error_reader reader { setup, result };
	const auto deadline = clock::now() + std::chrono::seconds(setup.limits.wall_seconds);
	bool timed_out = talk(reader, errors.read_end.get(), writer, deadline, *child);
	writer.fd.reset();
	// A child that closed its standard error may still run.
	timed_out = child->wait_until(deadline, result.status) || timed_out;
	result.limit_hit = limit_hit(result.status, timed_out, result.error_output, setup.limits);
	return result;
}

std::string describe_status(const std::string &program, const process_result &result)
{
	if (!result.limit_hit.empty())
		return program + " stopped at its " + result.limit_hit;
	const int status = result.status;
	if (WIFEXITED(status))
		return program + " failed (exit status " + std::to_string(WEXITSTATUS(status)) +
		       ")";
	if (WIFSIGNALED(status))
		return program + " failed (signal " + std::to_string(WTERMSIG(status)) + ")";
	return program + " failed";
}

std::vector<std::uint8_t> read_whole_file(const std::string &path, std::size_t max_bytes)
{
	const unique_fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
	if (fd.get() < 0)
		fail(errno, "cannot open " + path);
	std::vector<std::uint8_t> bytes;
	std::array<std::uint8_t, 1 << 16> buf;
	for (;;) {
		const ssize_t n = ::read(fd.get(), buf.data(), buf.size());
		if (n < 0 && errno == EINTR)
			continue;
		if (n < 0)
			fail(errno, "cannot read " + path);
		if (n == 0)
			return bytes;
		if (bytes.size() + std::size_t(n) > max_bytes)
			throw file_too_large("more than " + mib(max_bytes));
		bytes.insert(bytes.end(), buf.begin(), buf.begin() + n);
	}
}

} // namespace tavik::tool
