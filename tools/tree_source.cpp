// SPDX-License-Identifier: GPL-2.0
#include "tools/tree_source.h"

#include "tools/errors.h"

#include <CLI/CLI.hpp>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace tavik::tool {

namespace {

// A file descriptor closed by scope.
class unique_fd {
public:
	explicit unique_fd(int fd = -1) : fd_(fd) {}
	unique_fd(const unique_fd &) = delete;
	unique_fd &operator=(const unique_fd &) = delete;
	~unique_fd() { reset(); }
	int get() const { return fd_; }
	void reset()
	{
		// -1 means that no descriptor is held, so the destructor closes nothing after an explicit
		// reset().
		if (fd_ >= 0)
			::close(fd_);
		fd_ = -1;
	}

private:
	int fd_;
};

// An empty temporary file, removed by scope.
class temp_file {
public:
	temp_file()
	{
		const char *dir = std::getenv("TMPDIR");
		// An empty TMPDIR counts as unset. The 4 passed to mkstemps() is the length of ".dtb" and
		// must change with that suffix.
		std::string name = std::string(dir && *dir ? dir : "/tmp") + "/tavik-XXXXXX.dtb";
		unique_fd fd(::mkstemps(name.data(), 4));
		if (fd.get() < 0)
			throw std::system_error(errno, std::generic_category(),
						"cannot create a temporary file");
		// Copied only now, since mkstemps() has replaced the X characters in name with the real
		// ones. The descriptor closes when the constructor ends; the file stays, for dtc to write
		// by its path.
		path_ = name;
	}
	temp_file(const temp_file &) = delete;
	temp_file &operator=(const temp_file &) = delete;
	~temp_file() { ::unlink(path_.c_str()); }
	const std::string &path() const { return path_; }

private:
	std::string path_;
};

struct process_result {
	int status; // as waitpid() reports it
	std::string error_output;
};

// Reads until end of file, which on a pipe comes only when every copy of the write end is closed.
// A read interrupted by a signal is retried.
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

// Runs @argv (argv[0] looked up in PATH, no shell) with stdout on /dev/null,
// and returns its exit status and everything it wrote to stderr.
process_result run_process(std::vector<std::string> argv)
{
	int pipe_fds[2];
	// Close-on-exec keeps both pipe ends out of the child. The copy that dup2 makes on its
	// standard error does not inherit the flag and stays open.
	if (::pipe2(pipe_fds, O_CLOEXEC) != 0)
		throw std::system_error(errno, std::generic_category(), "cannot create a pipe");
	unique_fd read_end(pipe_fds[0]);
	unique_fd write_end(pipe_fds[1]);

	posix_spawn_file_actions_t actions;
	posix_spawn_file_actions_init(&actions);
	posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
	posix_spawn_file_actions_adddup2(&actions, write_end.get(), STDERR_FILENO);

	// These pointers lead into the strings of argv, so argv must stay unchanged until the spawn
	// call returns. The list ends with a null pointer, as exec requires.
	std::vector<char *> args;
	args.reserve(argv.size() + 1);
	for (auto &arg : argv)
		args.push_back(arg.data());
	args.push_back(nullptr);
	pid_t pid = 0;
	// posix_spawnp() returns its error number instead of setting errno, so err is what goes into
	// the exception.
	const int err = ::posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
	posix_spawn_file_actions_destroy(&actions);
	if (err != 0)
		throw std::system_error(err, std::generic_category(), "cannot run " + argv[0]);

	// The parent's own write end has to go first, or read_all() would wait forever for an end of
	// file.
	write_end.reset();
	// Standard error is drained before waiting: a child that filled the pipe would block in its
	// write and never exit, and waitpid() would not return.
	process_result result { 0, read_all(read_end.get()) };
	while (::waitpid(pid, &result.status, 0) < 0 && errno == EINTR) {
	}
	return result;
}

// dtc's messages, several lines, joined into one.
std::string one_line(std::string text)
{
	// Trailing newlines go first so that no separator is left at the end: "a\nb\n" becomes "a; b".
	while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
		text.pop_back();
	std::string joined;
	for (const char c : text)
		joined += c == '\n' ? std::string("; ") : std::string(1, c);
	return joined;
}

std::string describe_status(int status)
{
	// The raw status packs both cases: on Linux 256 reads as exit status 1, and 9 as signal 9.
	if (WIFEXITED(status))
		return "dtc failed (exit status " + std::to_string(WEXITSTATUS(status)) + ")";
	if (WIFSIGNALED(status))
		return "dtc failed (signal " + std::to_string(WTERMSIG(status)) + ")";
	return "dtc failed";
}

std::vector<std::uint8_t> read_file(const std::string &path)
{
	std::ifstream in(path, std::ios::binary);
	return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
}

host::device_tree compile_source(const std::filesystem::path &source)
{
	const std::string name = source.string();
	try {
		// Lives until the try block is left, by return or by throw, so the file is removed either
		// way, but only after read_file() has copied its content.
		const temp_file blob;
		const auto run = run_process(
			{ "dtc", "-q", "-I", "dts", "-O", "dtb", "-o", blob.path(), name });
		// Zero means a normal exit with status 0; a failing exit and a death by signal both give
		// another value.
		if (run.status != 0) {
			std::string reason = describe_status(run.status);
			if (!run.error_output.empty())
				reason += ": " + one_line(run.error_output);
			throw tree_error(name + ": " + reason);
		}
		return host::device_tree::from_blob(read_file(blob.path()));
	} catch (const host::load_error &e) {
		throw tree_error(name + ": " + e.what());
	} catch (const std::system_error &e) {
		throw tree_error(name + ": " + e.what());
	}
}

} // namespace

void add_tree_options(CLI::App &command, tree_options &options)
{
	command.add_option("-I", options.include_dirs,
			   "a folder #include searches after the .dts's own (repeatable)");
	command.add_option("--overlay", options.overlays,
			   "an overlay (.dtbo, or .dts with /plugin/) applied in order (repeatable)");
}

host::device_tree load_tree(const std::filesystem::path &file, const tree_options &options)
{
	// Refused before the file is touched, so that a given option is never silently ignored.
	if (!options.include_dirs.empty() || !options.overlays.empty())
		throw tree_error(file.string() + ": -I and --overlay are not supported yet");
	// Only the name decides here: the extension must be exactly ".dts", and any other file is
	// loaded as a blob.
	if (file.extension() == ".dts")
		return compile_source(file);
	try {
		return host::device_tree::from_file(file);
	} catch (const host::load_error &e) {
		// from_file names the file itself.
		throw tree_error(e.what());
	}
}

} // namespace tavik::tool
