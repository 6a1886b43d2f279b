// SPDX-License-Identifier: GPL-2.0
//
// The case runner's environment on the host: the fixture tree loaded into the
// host device tree, and a transcript that interleaves the runner's lines with
// the kernel log records as dmesg would show them.
#pragma once

#include "runner.h"

#include "host/device_tree.h"

#include <filesystem>
#include <string>
#include <vector>

namespace tavik::cases {

// Loads the fixture tree and keeps it live for the object's life.
class host_fixture {
public:
	explicit host_fixture(const std::filesystem::path &dtb);
	~host_fixture();
	host_fixture(const host_fixture &) = delete;
	host_fixture &operator=(const host_fixture &) = delete;

	const tavik_case_env &env() const;
	const host::device_tree &tree() const { return tree_; }

	// Runs row @index and returns its transcript: "<6>tavik-test: ..." lines
	// for the runner, "<N>text" lines for each log record, in order.
	std::vector<std::string> transcript(unsigned int index) const;
	// The same for any row, numbered @index of the series @series.
	std::vector<std::string> transcript(const char *series, unsigned int index,
					    const tavik_case &row) const;

private:
	host::device_tree tree_;
	host::live_tree live_;
};

} // namespace tavik::cases
