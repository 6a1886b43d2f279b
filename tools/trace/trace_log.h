// SPDX-License-Identifier: GPL-2.0
//
// A trace of tavik_trace.ko as `tavik check --trace` reads it: its arming
// (tavik_start), every probe with the reads made inside it, and the reads made
// outside any probe.  docs/trace-format.md is the format.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace tavik::tool::trace {

// An integer as a record writes it: unsigned decimal, or negative, kept as
// its 64-bit two's complement so that both compare by their low bits.
using number = std::uint64_t;

// `?`: the call handed the driver a value that the record does not show.
struct not_shown {
	bool operator==(const not_shown &) const = default;
};

// A field's value: `-` (none), `?`, an integer, a text (or a symbol), or a
// list of integers or texts.  An empty list `{}` is a list of integers.
using value = std::variant<std::monostate, not_shown, number, std::string, std::vector<number>,
			   std::vector<std::string>>;

struct start_record {
	std::size_t line = 0;
	std::string release, machine, root;
	std::optional<std::string> model;
};

struct read_record {
	std::size_t line = 0;
	int pid = 0;
	std::string fn;
	std::string caller; // "symbol+0xoff/0xsize [module]"
	std::optional<std::string> node, prop;
	std::optional<std::int64_t> ret; // none: a NULL pointer
	trace::value value;
};

struct probe_record {
	std::size_t begin_line = 0, line = 0;
	int pid = 0;
	std::string dev, drv;
	std::optional<std::string> node;
	std::int64_t ret = 0;
	std::vector<read_record> reads; // in the order they were made
};

struct trace_log {
	std::string file; // as given, for messages
	start_record start;
	std::vector<probe_record> probes; // in the order they returned
	std::vector<read_record> outside; // reads in no probe
};

} // namespace tavik::tool::trace
