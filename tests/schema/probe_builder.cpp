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

// The "drivers/gauge.c:LINE" text in `from` is also the key fails_at() matches on, so both must
// format it alike.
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
	// Both statuses carry -22 (-EINVAL), so fails_at() can turn a fallback into a failure without
	// touching the result.
	if (status == read_status::failed || status == read_status::fallback)
		r.result = -22;
	return r;
}

// An empty compatible ties the check to no particular entry; a named one limits it to that entry.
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

// Starts from a completed probe and turns it into a failing one. If no failed or fallback read
// sits at `line`, the verdict is still set but the reads stay as given.
probe_result fails_at(const std::string &compatible, int line, std::vector<read_row> reads)
{
	// `reads` is moved from here, so the loop below has to walk p.reads.
	probe_result p = completes(compatible, std::move(reads));
	p.outcome = verdict::fails;
	// Must be set before the loop, which compares each read's place with it.
	p.at = "drivers/gauge.c:" + std::to_string(line);
	p.returns = -22;
	// The read the probe fails at is `failed`, whatever its output held,
	// as the interpreter reports it.
	for (auto &r : p.reads)
		if (r.from == *p.at &&
		    (r.status == read_status::failed || r.status == read_status::fallback)) {
			r.status = read_status::failed;
			r.value = {};
			r.fallback.reset();
		}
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

// Leaves the status alone: the caller passes read_status::fallback to row() itself.
static read_row with_fallback(read_row r, std::int64_t fallback)
{
	r.fallback = fallback;
	r.value = fallback;
	return r;
}

static read_type flag_type()
{
	read_type t;
	t.is_flag = true;
	return t;
}

// The first compatible's probe: it fails where the sense resistor is
// missing, after reading everything else.
probe_result gauge_probe_a()
{
	read_type table = u32_type();
	table.is_array = true;
	// Equal bounds make a fixed length, expected as minItems 4 and maxItems 4.
	table.min_items = table.max_items = 4;
	read_type text;
	text.is_string = true;
	read_type handle;
	handle.is_phandle = true;
	read_row capacity = with_fallback(
		row(20, "of_property_read_u32", "acme,capacity", read_status::fallback, u32_type()),
		1000);
	capacity.comment = "Design capacity in mAh.";
	read_row temp = row(22, "of_property_read_u32", "acme,min-temp-millicelsius",
			    read_status::ok, u32_type());
	// Rejecting values below 100 leaves 100 as the smallest accepted, hence a minimum of 100.
	temp.checks = { rejects("<", 100, 23) };
	read_row mode = row(24, "of_property_read_u32", "acme,mode", read_status::ok, u32_type());
	// Two != checks on one line stand for a value refused only when it is neither 1 nor 2,
	// expected as the enum 1, 2.
	mode.checks = { rejects("!=", 1, 24), rejects("!=", 2, 24) };
	read_row child = row(38, "of_get_child_by_name", "", read_status::ok, {},
			     std::string(gauge_node) + "/charger");
	// row() always stores a string, so the property is reset to be absent rather than empty.
	child.property.reset();
	read_row unknown =
		row(50, "of_property_read_u32", "", read_status::not_evaluated, u32_type());
	unknown.property.reset();
	unknown.reason = "the property 'names[i]' is not a constant";
	return fails_at(
		"acme,gauge-a", 40,
		{ capacity, temp, mode,
		  row(26, "of_property_read_s32", "acme,cold-temp", read_status::ok, s32_type()),
		  row(25, "of_property_read_bool", "acme,low-power", read_status::ok, flag_type()),
		  row(27, "of_property_read_u32_array", "acme,ocv-table", read_status::ok, table),
		  row(30, "of_property_read_string", "acme,model", read_status::failed, text),
		  row(32, "of_parse_phandle", "monitored-battery", read_status::ok, handle),
		  row(33, "power_supply_get_battery_info", "charge-full-design-microamp-hours",
		      read_status::ok, u32_type(), "/battery"),
		  row(35, "devm_gpiod_get_optional", "enable-gpios", read_status::ok, {}),
		  row(36, "devm_regulator_get", "vdd-supply", read_status::ok, {}), child,
		  row(39, "of_property_read_u32", "acme,max-current-microamp", read_status::ok,
		      u32_type(), std::string(gauge_node) + "/charger"),
		  // What the output held before (a zeroed allocation) is no
		  // fallback where the probe returns at the read.
		  with_fallback(row(40, "of_property_read_u32", "acme,rsense-micro-ohms",
				    read_status::fallback, u32_type()),
				0),
		  row(41, "of_property_read_u32", "acme,never", read_status::not_reached,
		      u32_type()),
		  unknown });
}

// The second compatible's probe, with the resistor present: its limits
// come partly from the entry's data.
probe_result gauge_probe_b()
{
	read_row rsense = row(40, "of_property_read_u32", "acme,rsense-micro-ohms", read_status::ok,
			      u32_type());
	rsense.value = std::int64_t { 10000 };
	// 10000 passes both limits. The lower one holds for every entry, the upper only for
	// acme,gauge-b, so just the minimum belongs on the shared property.
	rsense.checks = { rejects("<", 1000, 42), rejects(">", 50000, 43, "acme,gauge-b") };
	return completes("acme,gauge-b",
			 { with_fallback(row(20, "of_property_read_u32", "acme,capacity",
					     read_status::fallback, u32_type()),
					 2000),
			   rsense });
}

} // namespace schema_test
