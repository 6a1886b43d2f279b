// SPDX-License-Identifier: GPL-2.0
//
// Reading a tree's file (or standard input) into memory, bounded, and telling
// a blob from source text by its content.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace tavik::tool {

// The most a tree, a source or an overlay may hold.  Linux 6.1's largest arm64
// board blob is about 200 KiB.
constexpr std::size_t max_input_bytes = std::size_t { 16 } << 20;

// How messages name standard input, as cpp and dtc do.
constexpr std::string_view stdin_name = "<stdin>";

struct tree_input {
	std::string name; // as the user gave it; stdin_name for "-"
	bool is_blob;	  // starts with the blob magic; otherwise source text
	bool regular;	  // a regular file, which can be read again by name
	std::vector<std::uint8_t> bytes;
};

// Reads @file ("-": standard input).  A blob is read up to its header's
// totalsize, anything else to its end; either way at most max_input_bytes.
// Throws tree_error naming the file.
tree_input read_tree_input(const std::filesystem::path &file);

} // namespace tavik::tool
