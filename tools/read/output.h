// SPDX-License-Identifier: GPL-2.0
//
// What `tavik read` prints: a few lines for a person, or one JSON object.
#pragma once

#include "host/device_tree.h"
#include "host/kernel_log.h"
#include "tools/read/readers_table.h"

#include <nlohmann/json.hpp>

#include <ostream>
#include <vector>

namespace tavik::tool {

// call:, result:, then data: (numeric and text-integer readers) or out:
// (string readers), then log: with each record as dmesg shows it.
void print_text(std::ostream &os, const call_outcome &outcome,
		const std::vector<host::log_record> &log);

// {"call", "result", "data" | "out", "log"}: "data" only for the readers that
// fill a buffer, "out" (a string, or null when the slot was not written) only
// for the string readers; the count readers have neither.
void print_json(std::ostream &os, const call_outcome &outcome,
		const std::vector<host::log_record> &log);

// Adds what print_json() prints after "call" to @json: "result", "data" |
// "out", and "log" as a list of {"level", "text"} records.  tavik check's
// rows share it.
void add_outcome(nlohmann::ordered_json &json, const call_outcome &outcome,
		 const std::vector<host::log_record> &log);

} // namespace tavik::tool
