// SPDX-License-Identifier: GPL-2.0
#include "tools/tree/process.h"

#include <array>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <system_error>
#include <thread>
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
	const unique_fd fd(::mkstemps(name.data(), static_cast<int>(suffix.size())));
	if (fd.get() < 0)
		throw std::system_error(errno, std::generic_category(),
					"cannot create a temporary file");
	path_ = std::filesystem::absolute(name).string();
}

temp_file::~temp_file()
{
	::unlink(path_.c_str());
}

namespace {

std::string read_all(int fd)
{
	std::string text;
	std::array<char, 4096> buf;
	for (;;) {
		const ssize_t n = ::read(fd, buf.data(), buf.size());
		if (n > 0)
			text.append(buf.data(), std::size_t(n));
		else if (n == 0 || errno != EINTR)
			return text;
	}
}

// Writes @text to the socket @fd and closes it.  A child that stops reading
// early ends the write (EPIPE, without SIGPIPE), which is not an error here:
// its exit status tells.
void feed(unique_fd fd, const std::string &text)
{
	std::size_t done = 0;
	while (done < text.size()) {
		const ssize_t n =
			::send(fd.get(), text.data() + done, text.size() - done, MSG_NOSIGNAL);
		if (n > 0)
			done += std::size_t(n);
		else if (n < 0 && errno != EINTR)
			return;
	}
}

// A one-way channel to a child: a pipe, or a socket pair where a write must
// not raise SIGPIPE.
struct channel {
	unique_fd read_end, write_end;
	explicit channel(bool socket)
	{
		int fds[2];
		const int err = socket ? ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds)
				       : ::pipe2(fds, O_CLOEXEC);
		if (err != 0)
			throw std::system_error(errno, std::generic_category(),
						"cannot create a pipe");
		read_end = unique_fd(fds[0]);
		write_end = unique_fd(fds[1]);
	}
};

// posix_spawn file actions, destroyed by scope.
class spawn_actions {
public:
	spawn_actions() { posix_spawn_file_actions_init(&actions_); }
	spawn_actions(const spawn_actions &) = delete;
	spawn_actions &operator=(const spawn_actions &) = delete;
	~spawn_actions() { posix_spawn_file_actions_destroy(&actions_); }
	posix_spawn_file_actions_t *get() { return &actions_; }

private:
	posix_spawn_file_actions_t actions_;
};

} // namespace

process_result run_process(std::vector<std::string> argv, const process_setup &setup)
{
	channel errors(false);
	channel input(true);
	spawn_actions actions;
	if (setup.input)
		posix_spawn_file_actions_adddup2(actions.get(), input.read_end.get(), STDIN_FILENO);
	else
		posix_spawn_file_actions_addopen(actions.get(), STDIN_FILENO, "/dev/null", O_RDONLY,
						 0);
	posix_spawn_file_actions_addopen(actions.get(), STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
	posix_spawn_file_actions_adddup2(actions.get(), errors.write_end.get(), STDERR_FILENO);

	std::vector<char *> args;
	args.reserve(argv.size() + 1);
	for (auto &arg : argv)
		args.push_back(arg.data());
	args.push_back(nullptr);
	pid_t pid = 0;
	const int err = ::posix_spawnp(&pid, args[0], actions.get(), nullptr, args.data(), environ);
	if (err != 0)
		throw std::system_error(err, std::generic_category(), "cannot run " + argv[0]);

	errors.write_end.reset();
	input.read_end.reset();
	// The input is fed from a thread, so that a child filling the error
	// pipe while its input is still being written cannot block both sides.
	std::thread feeder;
	if (setup.input)
		feeder = std::thread(feed, std::move(input.write_end), std::cref(*setup.input));
	else
		input.write_end.reset();
	process_result result { 0, read_all(errors.read_end.get()) };
	if (feeder.joinable())
		feeder.join();
	while (::waitpid(pid, &result.status, 0) < 0 && errno == EINTR) {
	}
	return result;
}

std::string describe_status(const std::string &program, int status)
{
	if (WIFEXITED(status))
		return program + " failed (exit status " + std::to_string(WEXITSTATUS(status)) +
		       ")";
	if (WIFSIGNALED(status))
		return program + " failed (signal " + std::to_string(WTERMSIG(status)) + ")";
	return program + " failed";
}

std::vector<std::uint8_t> read_whole_file(const std::string &path)
{
	std::ifstream in(path, std::ios::binary);
	return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
}

} // namespace tavik::tool
