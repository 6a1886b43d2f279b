// SPDX-License-Identifier: GPL-2.0
//
// Times of the host tree beside libfdt on generated trees (Google
// Benchmark): lookup by compatible, and loading.
#pragma once

#include "bench/host/rows.h"

#include <vector>

namespace tavik::bench {

// Times lookups at every target position and loading, at each size in
// @sizes (nodes); Google Benchmark's own flags in argv apply.  Progress
// goes to stderr.
std::vector<row> timing_rows(const std::vector<int> &sizes, int argc, char **argv);

} // namespace tavik::bench
