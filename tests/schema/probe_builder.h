// SPDX-License-Identifier: GPL-2.0
//
// Hand-made probe results, as the interpreter would give them for a small
// gauge driver "gauge.c" bound to /i2c/gauge@36.
#pragma once

#include "tools/probe/probe_result.h"

#include <string>

namespace schema_test {

using namespace tavik::tool::probe;

constexpr const char *gauge_node = "/i2c/gauge@36";

read_type u32_type();
read_type s32_type();

// A read of @property on @node at gauge.c:@line by @call.
read_row row(int line, const std::string &call, const std::string &property, read_status status,
	     read_type type, const std::string &node = gauge_node);

// The check `value OP constant` that fails the probe when it holds.
value_check rejects(const std::string &op, std::int64_t constant, int line,
		    const std::string &compatible = "");

probe_result completes(const std::string &compatible, std::vector<read_row> reads);
probe_result fails_at(const std::string &compatible, int line, std::vector<read_row> reads);

driver_result gauge_driver(std::vector<probe_result> probes);

// The first compatible's probe: it fails where the sense resistor is
// missing, after reading everything else.
probe_result gauge_probe_a();
// The second compatible's probe, with the resistor present: its limits
// come partly from the entry's data.
probe_result gauge_probe_b();

} // namespace schema_test
