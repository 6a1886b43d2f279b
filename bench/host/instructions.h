// SPDX-License-Identifier: GPL-2.0
//
// Instructions each reader executes on its success path, counted by
// callgrind, beside a direct call of the services it wraps on the same node.
#pragma once

#include "bench/host/rows.h"

#include <filesystem>
#include <vector>

namespace tavik::bench {

// Runs every case once with callgrind collecting only around the call, and
// dumps one profile per call (valgrind --tool=callgrind --collect-atstart=no).
// Fails when not run under valgrind.
int run_instruction_cases(const std::filesystem::path &dtb);

// The rows of the profiles dumped by run_instruction_cases(), the file
// callgrind was given with --callgrind-out-file and its numbered dumps.
std::vector<row> instruction_rows(const std::filesystem::path &callgrind_out);

} // namespace tavik::bench
