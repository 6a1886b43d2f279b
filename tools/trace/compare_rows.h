// SPDX-License-Identifier: GPL-2.0
//
// One predicted read against the kernel's records of its probe: which
// record is the row's (by its line, else by its node and property where the
// record's line says nothing of the driver's), and how the two compare.
#pragma once

#include "tools/probe/probe_result.h"
#include "tools/trace/compare.h"
#include "tools/trace/source_names.h"
#include "tools/trace/trace_log.h"

#include <vector>

namespace tavik::tool::trace {

// A trace read with where its caller is.
struct traced_read {
	const read_record *record = nullptr;
	located where;
	bool used = false;
};

// The row's comparison, with the record it takes (marked used) if any.
row_comparison compare_row(const probe::read_row &p, std::vector<traced_read> &reads);

// A record no predicted row took: run but not predicted, or not compared
// (a lookup the check follows, a read by the kernel's own code, a caller
// not resolved).
row_comparison unpredicted(const traced_read &t);

} // namespace tavik::tool::trace
