// SPDX-License-Identifier: GPL-2.0
//
// The prediction of `tavik check --from` compared with a trace of the same
// board: each predicted read matched by FILE:LINE, node and property with the
// reads the kernel made in that probe, and each probe's verdict with what the
// probe returned.
#pragma once

#include "tools/probe/probe_result.h"
#include "tools/trace/source_names.h"
#include "tools/trace/trace_log.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tavik::tool::trace {

enum class outcome : std::uint8_t {
	agrees,
	differs,
	predicted_not_run,
	run_not_predicted,
	not_compared, // what cannot be compared, with the reason
};

struct row_comparison {
	trace::outcome outcome = outcome::not_compared;
	std::string field;	  // differs: "result", "status" or "value"
	std::string kernel, tool; // the two sides' texts of that field
	std::string reason;	  // not compared: why
	std::string from;	  // the trace's FILE:LINE, when it has a record
	bool unresolved = false;  // not compared: the record's caller has no line
	bool foreign = false;	  // not compared: a read by a file the prediction does not name
	const probe::read_row *row = nullptr; // the predicted row, if any
	const read_record *record = nullptr;  // the kernel's record, if any
};

struct verdict_comparison {
	trace::outcome outcome = outcome::not_compared;
	std::string kernel, tool, reason;
};

struct probe_comparison {
	std::string driver; // the --from file
	std::string node;
	const probe::probe_result *predicted = nullptr;
	const probe_record *traced = nullptr;
	// Probes of the same node by the same driver before the compared one
	// (deferred ones, typically): what each returned.
	std::vector<std::int64_t> earlier;
	verdict_comparison verdict;
	std::vector<row_comparison> rows;
	std::size_t driver_index = 0, probe_index = 0; // in the board's result
};

// A driver the prediction binds to no node: whether the trace holds no
// probe of it either (agrees) or one (run but not predicted, whose probe
// is among the probes).
struct unbound_comparison {
	std::size_t driver_index = 0;
	std::string driver, why; // the --from file; why it binds nothing
	trace::outcome outcome = outcome::agrees;
};

struct trace_comparison {
	std::vector<probe_comparison> probes;
	std::vector<unbound_comparison> unbound;
	std::vector<row_comparison> outside; // reads of the drivers outside any probe
	std::size_t other_probes = 0;	     // probes of drivers not given
};

// Where a record's caller is, as source_names::locate gives it.
using locator = std::function<located(const read_record &)>;

trace_comparison compare(const probe::board_result &board, const trace_log &log,
			 const locator &locate);

// "agrees", "differs", "predicted but not run", "run but not predicted",
// "not compared".
std::string outcome_name(outcome o);

// 1 when a row or a verdict differs, was predicted but not run or run but
// not predicted, when a record's caller could not be resolved, or when
// nothing at all was compared; 0 otherwise.
int comparison_exit_status(const trace_comparison &c);

} // namespace tavik::tool::trace
