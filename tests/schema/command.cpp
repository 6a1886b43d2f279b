// SPDX-License-Identifier: GPL-2.0
#include "command.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace schema_test {

namespace {

std::string slurp(const std::string &file)
{
	// A file that cannot be opened gives an empty string, not an error.
	std::ifstream in(file);
	std::ostringstream text;
	text << in.rdbuf();
	return text.str();
}

} // namespace

scratch::scratch()
{
	std::string pattern =
		(std::filesystem::temp_directory_path() / "schema-test-XXXXXX").string();
	// mkdtemp replaces the six X characters in place, so pattern holds the real folder name only
	// after this call.
	if (!::mkdtemp(pattern.data()))
		std::abort();
	path_ = pattern;
}

scratch::~scratch()
{
	// With an error code argument, remove_all reports a failed removal there instead of throwing
	// out of the destructor.
	std::error_code ignored;
	std::filesystem::remove_all(path_, ignored);
}

command_output run_command(const std::vector<std::string> &argv)
{
	const scratch dir;
	const std::string out = dir.path() + "/out", err = dir.path() + "/err";
	const pid_t pid = ::fork();
	if (pid == 0) {
		// The child leaves through _exit, so it runs none of the exit handlers or destructors
		// copied from the parent.
		if (!std::freopen(out.c_str(), "w", stdout) ||
		    !std::freopen(err.c_str(), "w", stderr))
			::_exit(127);
		std::vector<char *> args;
		args.reserve(argv.size() + 1);
		for (const auto &a : argv)
			args.push_back(const_cast<char *>(a.c_str()));
		args.push_back(nullptr);
		::execv(args[0], args.data());
		::_exit(127);
	}
	int status = 0;
	::waitpid(pid, &status, 0);
	command_output result;
	result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
	// Read after waitpid, when the child has finished writing, and before dir's destructor removes
	// both files.
	result.out = slurp(out);
	result.err = slurp(err);
	return result;
}

} // namespace schema_test
