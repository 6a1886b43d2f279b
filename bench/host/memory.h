// SPDX-License-Identifier: GPL-2.0
//
// Heap use of a loaded host tree, counted by this program's own global
// operator new and delete.
#pragma once

#include "bench/host/rows.h"

#include <vector>

namespace tavik::bench {

// Bytes of heap a loaded tree holds (its blob included) per byte of blob,
// and allocations per node, at each size in @sizes (nodes).
std::vector<row> memory_rows(const std::vector<int> &sizes);

} // namespace tavik::bench
