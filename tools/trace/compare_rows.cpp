// SPDX-License-Identifier: GPL-2.0
#include "tools/trace/compare_rows.h"

#include "host/kernel_api/kernel_api.h"
#include "tools/trace/compare_values.h"

#include <algorithm>

namespace tavik::tool::trace {

using probe::read_row;
using probe::read_status;

namespace {

row_comparison differs(std::string field, std::string kernel, std::string tool)
{
	row_comparison c;
	c.outcome = outcome::differs;
	c.field = std::move(field);
	c.kernel = std::move(kernel);
	c.tool = std::move(tool);
	return c;
}

row_comparison agreed()
{
	row_comparison c;
	c.outcome = outcome::agrees;
	return c;
}

row_comparison not_compared(std::string reason)
{
	row_comparison c;
	c.outcome = outcome::not_compared;
	c.reason = std::move(reason);
	return c;
}

std::string kernel_status(const read_record &t)
{
	return t.ret && *t.ret >= 0 ? "ok" : "failed (" + ret_text(t.ret) + ")";
}

bool value_not_shown(const read_record &t)
{
	return std::holds_alternative<not_shown>(t.value);
}

// A call the check follows without a row of its own: a node lookup by name,
// path or compatible, a walk over children, a test of a node.  What it
// found shows in the rows of the reads that follow it.
bool makes_no_row(const read_record &t)
{
	if (!t.prop || t.fn == "of_find_node_opts_by_path")
		return true;
	const auto *fn = tavik::host::kernel_api::find_function(t.fn);
	if (!fn || fn->what == tavik::host::kernel_api::kind::battery)
		return false;
	return std::none_of(fn->args.begin(), fn->args.end(), [](tavik::host::kernel_api::arg a) {
		using tavik::host::kernel_api::arg;
		return a == arg::property || a == arg::con_id || a == arg::supply;
	});
}

bool is_gpio_lookup(const std::string &fn)
{
	return fn.find("gpiod_get") != std::string::npos;
}

bool is_regulator_lookup(const std::string &fn)
{
	return fn.find("regulator_get") != std::string::npos;
}

// A gpio or regulator lookup: its error, else whether it found a provider
// (a descriptor, ret 0; none, NULL) against whether the check finds the
// property naming one.  A regulator_get() that finds no supply hands out a
// dummy regulator, so only the optional lookups say whether one was found.
row_comparison compare_lookup(const read_row &p, const read_record &t)
{
	const bool kernel_error = t.ret && *t.ret < 0;
	if (kernel_error || (p.result && *p.result < 0)) {
		if (p.result && t.ret && *p.result == *t.ret)
			return agreed();
		return differs("result", ret_text(t.ret),
			       p.result ? std::to_string(*p.result)
					: std::string(probe::status_name(p.status)));
	}
	if (is_regulator_lookup(t.fn) && t.fn.find("optional") == std::string::npos)
		return agreed();
	const auto *tool = std::get_if<std::int64_t>(&p.value);
	if (!tool)
		return not_compared("the check has no value for this lookup");
	const bool found = t.ret.has_value();
	if (found != (*tool != 0))
		return differs("value", found ? "found" : "none", *tool ? "found" : "none");
	return agreed();
}

bool is_presence(const std::string &fn)
{
	return fn == "of_find_property" || fn == "of_get_property" ||
	       fn == "device_property_present" || fn == "fwnode_property_present";
}

// A presence read (of_property_read_bool() is of_find_property(), for one):
// whether the kernel found the property (its value 1) against whether the
// check does (a flag of 1, or the property's text for of_get_property()).
row_comparison compare_presence(const read_row &p, const read_record &t)
{
	if (value_not_shown(t))
		return not_compared("the trace does not show the value (?)");
	const auto *kernel = std::get_if<number>(&t.value);
	const auto *flag = std::get_if<std::int64_t>(&p.value);
	const auto *text = std::get_if<std::string>(&p.value);
	if (!kernel || (!flag && !text))
		return not_compared("the check has no value for this presence read");
	const bool tool_found = text || *flag != 0;
	if ((*kernel != 0) != tool_found)
		return differs("value", *kernel ? "found" : "none", tool_found ? "found" : "none");
	return agreed();
}

// What the call the driver wrote returned, from what the traced export
// returned: the kernel's inline wrappers of the variable-length array
// readers and of_property_read_string_index() return 0 where the export
// returns the count it read.
std::optional<std::int64_t> driver_result(const read_row &p, const read_record &t)
{
	const bool wrapped = p.call != t.fn && (t.fn.starts_with("of_property_read_variable_") ||
						(t.fn == "of_property_read_string_helper" &&
						 p.call == "of_property_read_string_index"));
	if (wrapped && t.ret && *t.ret > 0)
		return 0;
	return t.ret;
}

row_comparison compare_pair(const read_row &p, const read_record &t)
{
	if (p.status == read_status::not_reached)
		return differs("status", "ran, returning " + ret_text(t.ret), "not reached");
	if (p.status == read_status::not_evaluated) {
		row_comparison c = not_compared(p.reason.value_or("not evaluated"));
		c.kernel = ret_text(t.ret) + " " + value_text(kernel_value(t.value), p.type);
		return c;
	}
	if (is_gpio_lookup(t.fn) || is_regulator_lookup(t.fn))
		return compare_lookup(p, t);
	if (is_presence(t.fn))
		return compare_presence(p, t);
	const auto ret = driver_result(p, t);
	if (p.result && ret && *p.result != *ret)
		return differs("result", std::to_string(*ret), std::to_string(*p.result));
	const bool kernel_ok = t.ret && *t.ret >= 0;
	if (kernel_ok != (p.status == read_status::ok))
		return differs("status", kernel_status(t),
			       std::string(probe::status_name(p.status)));
	const auto kernel = kernel_value(t.value);
	const auto tool = tool_value(p.value);
	if (kernel_ok && tool && value_not_shown(t))
		return not_compared("the trace does not show the value (?)");
	if (kernel_ok && kernel && tool && !same_value(*kernel, *tool, p.type))
		return differs("value", value_text(kernel, p.type), value_text(tool, p.type));
	return agreed();
}

// The property a record names as the check names it: a gpio lookup's
// con_id and a regulator's supply are the stems of the properties looked up.
bool same_property(const std::string &row, const read_record &t)
{
	const std::string stem = t.prop ? *t.prop + "-" : "";
	if (is_gpio_lookup(t.fn))
		return row == stem + "gpios" || row == stem + "gpio";
	if (is_regulator_lookup(t.fn))
		return t.prop && row == stem + "supply";
	return t.prop == row;
}

bool same_key(const read_row &p, const traced_read &t)
{
	return t.where.from == p.from && (!p.node || t.record->node == p.node) &&
	       (!p.property || same_property(*p.property, *t.record));
}

// The first unused trace read @match accepts.
traced_read *find_read(std::vector<traced_read> &reads, const auto &match)
{
	const auto it = std::find_if(reads.begin(), reads.end(), [&match](const traced_read &t) {
		return !t.used && match(t);
	});
	return it == reads.end() ? nullptr : &*it;
}

row_comparison with_record(row_comparison c, traced_read &t)
{
	t.used = true;
	c.record = t.record;
	c.from = t.where.from;
	return c;
}

bool same_place(const read_row &p, const read_record &t)
{
	return p.node && p.property && t.node == p.node && same_property(*p.property, t);
}

// The record of the call @p is, by its line; else by its node and property
// where the record's line says nothing of the driver's: a caller the debug
// info does not resolve, or one in a file the prediction does not name (the
// wrapper the driver called emitted out of line, "of_property_read_u32+
// 0x14/0x24"; the core function the check shows as the reads under the
// driver's call, such as the power-supply core's "power-supplies").
traced_read *record_of(const read_row &p, std::vector<traced_read> &reads)
{
	if (auto *t = find_read(reads, [&p](const traced_read &r) { return same_key(p, r); }))
		return t;
	return find_read(reads, [&p](const traced_read &r) {
		return same_place(p, *r.record) && (r.where.from.empty() || !r.where.known);
	});
}

// One kernel call that the check shows as the reads under it (the
// power-supply core's battery reads): each of those rows takes it.
traced_read *whole_call(const read_row &p, std::vector<traced_read> &reads)
{
	const auto it = std::find_if(reads.begin(), reads.end(), [&p](const traced_read &r) {
		return r.where.from == p.from && r.record->fn == p.call && !r.record->prop;
	});
	return it == reads.end() ? nullptr : &*it;
}

} // namespace

row_comparison compare_row(const read_row &p, std::vector<traced_read> &reads)
{
	row_comparison c;
	if (auto *t = record_of(p, reads)) {
		if (t->where.from.empty()) {
			c = not_compared("the caller " + t->record->caller +
					 " is not resolved: " + t->where.why_not);
			c.unresolved = true;
		} else {
			c = compare_pair(p, *t->record);
		}
		// A read a core function makes for the driver's call may be one of
		// several (a phandle list read element by element): its value is
		// part of the row's.
		if (!t->where.known && c.outcome == outcome::differs && c.field == "value") {
			c = not_compared("read by the kernel's " + t->where.from +
					 " in parts; its result agrees");
		}
		c = with_record(c, *t);
	} else if (auto *whole = whole_call(p, reads)) {
		c = not_compared("the kernel traces " + p.call +
				 " as one call, not the reads under it");
		c.record = whole->record;
		c.from = whole->where.from;
		whole->used = true;
	} else if (p.status == read_status::not_reached) {
		c.outcome = outcome::agrees;
	} else if (p.status == read_status::not_evaluated) {
		c = not_compared(p.reason.value_or("not evaluated"));
	} else {
		c.outcome = outcome::predicted_not_run;
	}
	c.row = &p;
	return c;
}

row_comparison unpredicted(const traced_read &t)
{
	row_comparison c;
	if (t.where.from.empty()) {
		c = not_compared("the caller " + t.record->caller +
				 " is not resolved: " + t.where.why_not);
		c.unresolved = true;
	} else if (!t.where.known) {
		c = not_compared("a read by " + t.where.from +
				 ", in no file of the prediction (the driver core's or a "
				 "subsystem's own)");
		c.foreign = true;
	} else if (makes_no_row(*t.record))
		c = not_compared("the check makes no row for " + t.record->fn +
				 ", a lookup it follows");
	else
		c.outcome = outcome::run_not_predicted;
	c.record = t.record;
	c.from = t.where.from;
	return c;
}

} // namespace tavik::tool::trace
