// SPDX-License-Identifier: GPL-2.0
//
// The parts of a 64-bit little-endian ELF file the benchmark reads: its
// loadable segments, its section sizes and its function symbols.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace tavik::bench {

struct segment {
	uint64_t address;
	std::vector<uint8_t> bytes; // file bytes, zero-filled up to the memory size
};

struct function {
	uint64_t address;
	uint64_t size;
};

class elf_file {
public:
	// Reads @path; throws std::runtime_error when it is not a 64-bit ELF file.
	explicit elf_file(const std::string &path);

	const std::vector<segment> &segments() const { return segments_; }
	// Every section's size by name.
	const std::map<std::string, uint64_t> &sections() const { return sections_; }
	// Every symbol with an address (functions, objects and absolute ones).
	const std::map<std::string, function> &symbols() const { return symbols_; }
	uint64_t address_of(const std::string &name) const;

private:
	std::vector<segment> segments_;
	std::map<std::string, uint64_t> sections_;
	std::map<std::string, function> symbols_;
};

} // namespace tavik::bench
