// SPDX-License-Identifier: GPL-2.0
//
// Running the preprocessor and dtc: child processes without a shell, and the
// temporary files they read and write.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tavik::tool {

// A file descriptor closed by scope.
class unique_fd {
public:
	explicit unique_fd(int fd = -1) : fd_(fd) {}
	unique_fd(unique_fd &&other) noexcept : fd_(other.release()) {}
	unique_fd &operator=(unique_fd &&other) noexcept;
	~unique_fd() { reset(); }
	int get() const { return fd_; }
	void reset();
	int release();

private:
	int fd_;
};

// An empty file in $TMPDIR (or /tmp) whose name ends in @suffix, removed by
// scope.
class temp_file {
public:
	explicit temp_file(const std::string &suffix);
	temp_file(const temp_file &) = delete;
	temp_file &operator=(const temp_file &) = delete;
	~temp_file();
	const std::string &path() const { return path_; }

private:
	std::string path_;
};

// What a child's standard input holds; nullptr: /dev/null.
struct process_setup {
	const std::string *input = nullptr;
};

struct process_result {
	int status; // as waitpid() reports it
	std::string error_output;
};

// Runs @argv (argv[0] looked up in PATH, no shell) with stdout on /dev/null,
// and returns its exit status and everything it wrote to stderr.
process_result run_process(std::vector<std::string> argv, const process_setup &setup = {});

// "cpp failed (exit status 1)", "dtc failed (signal 9)".
std::string describe_status(const std::string &program, int status);

// The whole content of a file.
std::vector<std::uint8_t> read_whole_file(const std::string &path);

} // namespace tavik::tool
