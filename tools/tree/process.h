// SPDX-License-Identifier: GPL-2.0
//
// Running the preprocessor and dtc: child processes without a shell, each in
// a process group of its own under memory, CPU-time, file-size and
// wall-clock limits, and the temporary files they read and write.
#pragma once

#include "tools/tree/cleanup.h"
#include "tools/tree/limits.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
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
// scope, or by a SIGINT or SIGTERM while it exists.
class temp_file {
public:
	explicit temp_file(const std::string &suffix);
	temp_file(const temp_file &) = delete;
	temp_file &operator=(const temp_file &) = delete;
	~temp_file();
	const std::string &path() const { return path_; }

private:
	std::string path_;
	std::optional<cleanup_entry> cleanup_;
};

struct process_setup {
	// What the child's standard input holds; nullptr: /dev/null.
	const std::string *input = nullptr;
	process_limits limits = {};
	// The most of the child's standard error kept; the rest is read and
	// dropped, so that the child never blocks on it.
	std::size_t error_bytes = 64 << 10;
	// Called with each piece of standard error as it comes, before it is
	// kept; a throw from it ends the child, which is still reaped.
	std::function<void(std::string_view)> on_error_output = {};
};

struct process_result {
	int status = 0;		  // as waitpid() reports it
	std::string error_output; // its first error_bytes
	bool error_output_cut = false;
	std::string limit_hit; // "" or "memory limit (512 MiB)", ...
};

// Runs @argv (argv[0] looked up in PATH, no shell) with stdout on /dev/null,
// and returns how it ended and what it wrote to stderr.  Throws
// std::system_error when it cannot be started, naming the step that failed.
process_result run_process(std::vector<std::string> argv, const process_setup &setup = {});

// "cpp failed (exit status 1)", "dtc failed (signal 9)", "dtc stopped at its
// file-size limit (16 MiB)".
std::string describe_status(const std::string &program, const process_result &result);

// A file holds more than the limit it is read with.
class file_too_large : public std::length_error {
public:
	using std::length_error::length_error;
};

// The whole content of a file, at most @max_bytes.  Throws std::system_error
// when it cannot be read, file_too_large when it holds more.
std::vector<std::uint8_t> read_whole_file(const std::string &path, std::size_t max_bytes);

} // namespace tavik::tool
