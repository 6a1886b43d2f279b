// SPDX-License-Identifier: GPL-2.0
//
// A tavik reader's read as a row types it, whether the interpreter made it
// or a plan: the same reader gives the same row.
#pragma once

#include "tools/probe/probe_result.h"
#include "tools/read/readers_table.h"

namespace tavik::tool::probe {

read_type tavik_read_type(const reader_entry &entry);

} // namespace tavik::tool::probe
