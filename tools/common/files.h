// SPDX-License-Identifier: GPL-2.0
//
// Files named on the command line: inputs read without blocking, and outputs
// that must not overwrite an input or each other.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tavik::tool {

// The whole of @path, which must be a regular file of at most @max_bytes.
// It is opened without blocking, so that a FIFO no one writes is refused
// at once.  tool_error says why it cannot be read (not naming @path).
std::string read_regular_file(const std::string &path, std::size_t max_bytes);

// The text of @path, read once while its size and modification time stay the
// same (a run searches the same kernel sources for many drivers); empty when
// it cannot be read.  Safe to call from several threads.
std::shared_ptr<const std::string> cached_text(const std::string &path);

// An output: the option that names it and its path ("-" is stdout).
struct output_file {
	std::string option;
	std::string path;
};

// Throws usage_error when an output is one of @inputs, or when two outputs
// are the same file: the run would overwrite what it reads, or keep only one
// of its outputs.  Files are compared as the file system identifies them
// (links, relative names); an output that does not exist yet is compared by
// its path.
void refuse_clashing_outputs(const std::vector<output_file> &outputs,
			     const std::vector<std::string> &inputs);

// "cannot write FILE (reason)" for the errno a failed write left.
std::string cannot_write(const std::string &path, int err);

// Writes @text as the whole of @path, created or truncated.  A FIFO no
// process reads is refused at once rather than waited for.  tool_error
// "cannot write PATH (reason)" when it fails.
void write_whole_file(const std::string &path, std::string_view text);

} // namespace tavik::tool
