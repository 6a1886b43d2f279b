// SPDX-License-Identifier: GPL-2.0
#include "probe_builder.h"

namespace schema_test {

read_type u32_type()
{
	read_type t;
	t.bits = 32;
	return t;
}

read_type s32_type()
{
	read_type t = u32_type();
	t.is_signed = true;
	return t;
}

read_row row(int line, const std::string &call, const std::string &property, read_status status,
	     read_type type, const std::string &node)
{
	read_row r;
	r.from = "drivers/gauge.c:" + std::to_string(line);
	r.call = call;
	r.node = node;
	r.property = property;
	r.status = status;
	r.type = type;
	if (status == read_status::failed)
		r.result = -22;
	return r;
}

value_check rejects(const std::string &op, std::int64_t constant, int line,
		    const std::string &compatible)
{
	return { op, constant, true, compatible, "drivers/gauge.c:" + std::to_string(line) };
}

probe_result completes(const std::string &compatible, std::vector<read_row> reads)
{
	probe_result p;
	p.node = gauge_node;
	p.compatible = compatible;
	p.reads = std::move(reads);
	return p;
}

probe_result fails_at(const std::string &compatible, int line, std::vector<read_row> reads)
{
	probe_result p = completes(compatible, std::move(reads));
	p.outcome = verdict::fails;
	p.at = "drivers/gauge.c:" + std::to_string(line);
	p.returns = -22;
	return p;
}

driver_result gauge_driver(std::vector<probe_result> probes)
{
	driver_result d;
	d.file = "drivers/gauge.c";
	d.compatibles = { "acme,gauge-a", "acme,gauge-b" };
	d.probes = std::move(probes);
	return d;
}

} // namespace schema_test
