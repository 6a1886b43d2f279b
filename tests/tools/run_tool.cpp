// SPDX-License-Identifier: GPL-2.0
#include "run_tool.h"

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <pty.h>
#include <spawn.h>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

// Runs the tool as a child process and gathers its exit status, signal and output for the tests.
// run_tool queues the child's redirections, builds its arguments and environment, spawns it,
// optionally signals it, waits, and only then reads the captured files back. A terminal stands in
// for the error file when asked, with a thread draining it while the child runs. The remaining
// helpers make scratch folders, split text into lines and search /proc for leftover processes.
std::string slurp(const std::filesystem::path &path)
{
	std::ifstream in(path, std::ios::binary);
	return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
}

// The environment of this process, with TMPDIR replaced when @tmpdir is set.
std::vector<std::string> environment(const std::string &tmpdir)
{
	std::vector<std::string> env;
	// The inherited TMPDIR is dropped, not just followed by the new one, since a lookup that stops
	// at the first match would still find the old value.
	for (char **e = environ; *e; ++e)
		if (tmpdir.empty() || std::string_view(*e).substr(0, 7) != "TMPDIR=")
			env.emplace_back(*e);
	if (!tmpdir.empty())
		env.push_back("TMPDIR=" + tmpdir);
	return env;
}

// The pointers refer into the strings of @texts, which must stay alive and unchanged until the
// spawn is done. The closing null marks the end of the list.
std::vector<char *> pointers(std::vector<std::string> &texts)
{
	std::vector<char *> ptrs;
	ptrs.reserve(texts.size() + 1);
	for (auto &t : texts)
		ptrs.push_back(t.data());
	ptrs.push_back(nullptr);
	return ptrs;
}

// Waits (at most 10 s) until @io.tmpdir holds a file, then sends the signal.
void signal_once_busy(pid_t pid, const tool_io &io)
{
	// When the wait runs out the signal is sent all the same.
	for (int i = 0; i < 1000 && std::filesystem::is_empty(io.tmpdir); i++)
		usleep(10000);
	usleep(300000);
	kill(pid, io.signal_once_busy);
}

// A pseudo-terminal whose other end is read into @shown by a thread of its
// own until every holder of the terminal's end has closed it.
struct terminal {
	int master = -1, slave = -1;
	std::string shown;
	std::thread reader;

	terminal()
	{
		if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0)
			throw std::runtime_error("openpty failed");
	}
	// Call this only after the spawn, because the child's standard error is duplicated from slave.
	// While this process kept its own copy open, the reader would never see the end.
	void start_reading()
	{
		::close(slave);
		reader = std::thread([this] {
			char buf[4096];
			// On Linux the read fails with EIO once the last holder closes the terminal, which
			// ends the loop just as 0 would.
			for (ssize_t n; (n = ::read(master, buf, sizeof buf)) > 0;)
				shown.append(buf, std::size_t(n));
		});
	}
	std::string finish()
	{
		// The thread appends to shown without a lock, so it must have ended before the text is
		// taken.
		if (reader.joinable())
			reader.join();
		return std::move(shown);
	}
	~terminal()
	{
		if (reader.joinable())
			reader.join();
		::close(master);
	}
};

} // namespace

tool_run run_tool(const std::vector<std::string> &args, const std::string &tmpdir)
{
	return run_tool(args, tool_io { .tmpdir = tmpdir });
}

tool_run run_tool(const std::vector<std::string> &args, const tool_io &io)
{
	// Output goes to files, so that a large output on one stream cannot
	// block the process while the other is being read.
	char dir_template[] = "/tmp/tavik-tool-test-XXXXXX";
	if (!mkdtemp(dir_template))
		throw std::runtime_error("mkdtemp failed");
	const std::filesystem::path dir = dir_template;
	const std::string out_path = dir / "out", err_path = dir / "err";

	posix_spawn_file_actions_t actions;
	posix_spawn_file_actions_init(&actions);
	const std::string &stdin_path = io.stdin_path.empty() ? "/dev/null" : io.stdin_path;
	if (io.close_stdin)
		posix_spawn_file_actions_addclose(&actions, STDIN_FILENO);
	else
		posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, stdin_path.c_str(),
						 O_RDONLY, 0);
	const std::string &stdout_path = io.stdout_path.empty() ? out_path : io.stdout_path;
	posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, stdout_path.c_str(),
					 O_WRONLY | O_CREAT | O_TRUNC, 0600);
	std::optional<terminal> tty;
	if (io.stderr_terminal) {
		// Built in place, as the reader thread keeps a pointer to this object.
		tty.emplace();
		posix_spawn_file_actions_adddup2(&actions, tty->slave, STDERR_FILENO);
	} else {
		posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err_path.c_str(),
						 O_WRONLY | O_CREAT | O_TRUNC, 0600);
	}

	// Actions run in the order added, so relative stdin and stdout paths above are still resolved
	// against the caller's folder.
	if (!io.cwd.empty())
		posix_spawn_file_actions_addchdir_np(&actions, io.cwd.c_str());

	std::vector<std::string> argv = { TAVIK_TOOL };
	argv.insert(argv.end(), args.begin(), args.end());
	auto env = environment(io.tmpdir);
	auto argv_ptrs = pointers(argv);
	auto env_ptrs = pointers(env);
	pid_t pid = 0;
	const int err =
		posix_spawn(&pid, TAVIK_TOOL, &actions, nullptr, argv_ptrs.data(), env_ptrs.data());
	posix_spawn_file_actions_destroy(&actions);
	if (err != 0)
		throw std::runtime_error("cannot run " TAVIK_TOOL);

	// Reading starts before the wait: a child blocked on a full terminal would never exit.
	if (tty)
		tty->start_reading();
	if (io.signal_once_busy)
		signal_once_busy(pid, io);
	int wstatus = 0;
	waitpid(pid, &wstatus, 0);
	tool_run run;
	// A child killed by SIGTERM gives status -1 and signal 15; one that exits with 2 gives status
	// 2 and signal 0.
	run.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
	run.signal = WIFSIGNALED(wstatus) ? WTERMSIG(wstatus) : 0;
	// With io.stdout_path set nothing creates out_path, so out stays empty.
	run.out = slurp(out_path);
	run.err = tty ? tty->finish() : slurp(err_path);
	std::filesystem::remove_all(dir);
	return run;
}

std::vector<std::string> lines_of(const std::string &text)
{
	std::vector<std::string> lines;
	std::istringstream in(text);
	// "a\n\nb\n" gives "a", "" and "b"; empty text gives no lines.
	for (std::string line; std::getline(in, line);)
		lines.push_back(line);
	return lines;
}

scratch_dir::scratch_dir()
{
	char name[] = "/tmp/tavik-tool-scratch-XXXXXX";
	if (!mkdtemp(name))
		throw std::runtime_error("mkdtemp failed");
	path = name;
}

scratch_dir::~scratch_dir()
{
	std::filesystem::remove_all(path);
}

std::string scratch_dir::file(const std::string &name, const std::string &content) const
{
	// The temporary stream is flushed and closed at the end of this statement, before the path is
	// handed out.
	std::ofstream(path / name, std::ios::binary) << content;
	return (path / name).string();
}

bool process_mentions(const std::string &text)
{
	for (const auto &entry : std::filesystem::directory_iterator("/proc")) {
		// A process that ends meanwhile fails the read (ESRCH).
		try {
			std::ifstream in(entry.path() / "cmdline", std::ios::binary);
			// Arguments are separated by NUL bytes here, so @text must lie within one argument.
			// Entries that are not processes have no such file and read as empty.
			const std::string cmdline { std::istreambuf_iterator<char>(in), {} };
			if (cmdline.find(text) != std::string::npos)
				return true;
		} catch (const std::ios_base::failure &) {
		}
	}
	return false;
}

bool processes_gone(const std::string &text)
{
	for (int tries = 0; tries < 200; tries++) {
		if (!process_mentions(text))
			return true;
		usleep(10000);
	}
	return false;
}
