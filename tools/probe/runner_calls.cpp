// SPDX-License-Identifier: GPL-2.0
//
// Calls: the file's own functions (followed, with their arguments bound and
// their results memoised), tavik's readers, the kernel's device-tree API,
// the few kernel helpers that decide nodes and errors, and everything else
// as a result that is not known.
#include "host/device_tree.h"
#include "host/kernel_api/kernel_api.h"
#include "host/kernel_log.h"
#include "host/node.h"
#include "src/dt/kernel_services.h"
#include "tools/driver/clang_cursor.h"
#include "tools/probe/kernel_api.h"
#include "tools/probe/other_files.h"
#include "tools/probe/regulator_core.h"
#include "tools/probe/runner.h"
#include "tools/probe/syntax.h"
#include "tools/probe/tavik_reads.h"
#include "tools/read/readers_table.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <set>
#include <string_view>

// The host tree's of_node_name_eq(), as Linux 6.1 compares a node's name.
extern "C" bool of_node_name_eq(const struct device_node *np, const char *name);

namespace tavik::tool::probe {

namespace {

std::string node_text(device_node *np)
{
	return np && !host::node_path(np).empty() ? host::node_path(np) : "/";
}

value object_value(arena &memory, bool zeroed)
{
	value v;
	v.kind = value_kind::object;
	v.obj = memory.new_object(zeroed);
	// An allocation at probe time succeeds: its NULL is no condition of
	// the board.
	return v;
}

// A value that can stand in a memo's key: nothing that points into the
// caller's memory.
bool simple(const value &v)
{
	return v.kind == value_kind::integer || v.kind == value_kind::text ||
	       v.kind == value_kind::node || v.kind == value_kind::device;
}

std::string memo_key(const std::string &name, const std::vector<value> &args)
{
	std::string key = name;
	for (const auto &a : args)
		key += "|" + std::to_string(int(a.kind)) + ":" + std::to_string(a.integer) + ":" +
		       a.text + ":" + std::to_string(reinterpret_cast<std::uintptr_t>(a.np)) + ":" +
		       std::to_string(a.level);
	return key;
}

read_value row_value(const value &v)
{
	switch (v.kind) {
	case value_kind::integer:
		return v.integer;
	case value_kind::ints:
		return v.numbers;
	case value_kind::text:
		return v.text;
	case value_kind::texts:
		return v.strings;
	case value_kind::node:
		return v.np ? read_value(node_text(v.np)) : read_value();
	default:
		return {};
	}
}

} // namespace

// What a failed read leaves its output holding, as the row shows it until
// the run ends: the value the driver set before (a default, the 0 of a
// zeroed allocation, an earlier read's value), or why that is not known.
void note_held_value(read_row &row, cell *output)
{
	if (!output) {
		if (!row.reason)
			row.reason = "the read has no output: the driver goes on without its value";
		return;
	}
	const value &held = output->content;
	if (held.kind == value_kind::integer) {
		row.status = read_status::fallback;
		row.value = held.integer;
		row.fallback = held.integer;
	} else if (held.kind == value_kind::text) {
		row.status = read_status::fallback;
		row.value = held.text;
	} else if (row.reason) {
		return;
	} else if (!held.known()) {
		row.reason = "the driver goes on with what its output held, which is not known: " +
			     held.why;
	} else {
		row.reason = "the driver goes on with what its output held, which is not a number "
			     "or a text";
	}
}

// Records @row as made now, and where its output goes; returns its index in
// the path's reads.
std::size_t record_read(runner &r, read_row row, cell *output)
{
	if (row.comment.empty() && !clang_Cursor_isNull(r.current_call_))
		row.comment = comment_above(r.current_call_);
	const bool failed =
		row.status == read_status::failed || row.status == read_status::fallback;
	if (row.status == read_status::failed)
		note_held_value(row, output);
	const std::string from = row.from;
	const bool held_from_read = failed && output && output->local && output->set_by_read;
	const std::size_t at =
		r.push_read({ std::move(row), r.result.decisions.size(), failed, held_from_read });
	if (failed && output) {
		// A value stored after the failed read, in a branch its result
		// decides (`if (ret) v = D;`), is the fallback, over whatever the
		// output held before.  What the output holds now follows from
		// the failed read: a check of it names the read.
		output->outputs_of.push_back(at);
		if (output->content.kind == value_kind::integer || !output->content.known()) {
			output->content.origin = from;
			output->content.origin_read = at;
		}
	}
	return at;
}

namespace {

// The same read made again with other constants (a helper's parameter
// given another default at each call site): no one call is the read's.
void note_other_constants(read_row &kept, const read_row &again)
{
	if (!kept.reader || !again.reader || !kept.reader->varies.empty())
		return;
	if (kept.reader->constants != again.reader->constants ||
	    kept.reader->tag != again.reader->tag)
		kept.reader->varies = "its calls give it other arguments";
}

} // namespace

std::size_t runner::push_read(path_read read)
{
	// The same read with the same outcome again on one path (a helper
	// called from many places) adds nothing to what the path shows.
	std::string key = read.row.from + "|" + read.row.call + "|" + read.row.node.value_or("") +
			  "|" + read.row.property.value_or("") + "|" +
			  std::to_string(int(read.row.status)) + "|" +
			  std::to_string(read.row.result.value_or(0)) + "|" +
			  std::to_string(read.row.value.index());
	if (const auto *n = std::get_if<std::int64_t>(&read.row.value))
		key += ":" + std::to_string(*n);
	if (const auto *t = std::get_if<std::string>(&read.row.value))
		key += ":" + *t;
	const auto [it, added] = seen_reads_.emplace(key, result.reads.size());
	if (added)
		result.reads.push_back(std::move(read));
	else
		note_other_constants(result.reads[it->second].row, read.row);
	return it->second;
}

namespace {

cell *output_cell(const std::vector<value> &args, std::size_t i)
{
	return i < args.size() && args[i].kind == value_kind::address ? args[i].target : nullptr;
}

void write_output(runner &r, cell *target, value v)
{
	(void)r;
	if (!target)
		return;
	target->content = std::move(v);
	target->content.read_value = true;
	target->set = target->set_by_read = true;
	target->zero_filled = false;
	target->outputs_of.clear();
}

// The node a _compatible reader reads: the first compatible one.
std::optional<std::string> compatible_node(const std::string &compatible)
{
	device_node *np = of_find_compatible_node(nullptr, nullptr, compatible.c_str());
	if (!np)
		return std::nullopt;
	std::string path = node_text(np);
	tavik_node_put(np);
	return path;
}

// The call as a plan line repeats it, and whether an argument came from
// the board: a plan cannot repeat a value a read on this board gave.
reader_call reader_call_of(const reader_entry &entry, const call_args &ca,
			   const std::vector<value> &args)
{
	reader_call out;
	out.tag = ca.tag;
	if (entry.by_compatible)
		out.compatible = args[1].text;
	else
		out.node_from = args[1].origin;
	const auto from_board = [&](const value &v, const std::string &arg) {
		if (out.varies.empty() && !v.origin.empty())
			out.varies = "argument '" + arg + "' comes from the board (the call at " +
				     v.origin + ")";
	};
	if (entry.by_compatible)
		from_board(args[1], "compatible");
	from_board(args[2], "prop");
	const auto cargs = c_arguments(entry);
	for (std::size_t i = 0; i < cargs.size(); ++i) {
		if (!cargs[i].value)
			continue;
		out.constants.emplace_back(cargs[i].name, ca.*cargs[i].value);
		from_board(args[3 + i], cargs[i].name);
	}
	return out;
}

value tavik_reader(runner &r, CXCursor call, const std::string &name,
		   const std::vector<value> &args)
{
	const reader_entry *entry = find_reader_function(name);
	read_row row;
	row.from = r.from(call);
	row.call = name;
	const auto fail = [&](const std::string &why) {
		row.reason = why;
		record_read(r, row, nullptr);
		return value::unknown(name + "(): " + why);
	};
	if (!entry)
		return fail("not a tavik reader");
	const auto cargs = c_arguments(*entry);
	if (args.size() != 3 + cargs.size())
		return fail("takes " + std::to_string(3 + cargs.size()) + " arguments");
	call_args ca;
	ca.tag = args[0].kind == value_kind::text ? args[0].text : "plan";
	call_target target;
	if (entry->by_compatible) {
		if (args[1].kind != value_kind::text)
			return fail("argument 'compatible' is not a constant text");
		target.compatible = args[1].text;
	} else {
		const auto np = node_of(args[1]);
		if (!np)
			return fail("argument 'np': " +
				    (args[1].why.empty() ? "not a node" : args[1].why));
		target.np = *np;
		target.node_path = *np ? node_text(*np) : "NULL";
		if (*np)
			row.node = target.node_path;
	}
	if (args[2].kind != value_kind::text)
		return fail("argument 'prop': " +
			    (args[2].why.empty() ? "not a constant text" : args[2].why));
	ca.prop = args[2].text;
	row.property = ca.prop;
	std::size_t out_index = 0;
	for (std::size_t i = 0; i < cargs.size(); ++i) {
		if (!cargs[i].value) {
			out_index = 3 + i;
			continue;
		}
		if (args[3 + i].kind != value_kind::integer)
			return fail("argument '" + std::string(cargs[i].name) + "': " +
				    (args[3 + i].why.empty() ? "not a constant" : args[3 + i].why));
		ca.*cargs[i].value = as_c_type(args[3 + i].integer, entry->options.*cargs[i].type);
	}
	if (buffer_elements(*entry, ca) > max_buffer_elements)
		return fail("the buffer is larger than the tool holds");
	row.reader = reader_call_of(*entry, ca, args);
	row.type = tavik_read_type(*entry);
	ca.init = entry->output == output_kind::scalar ? ca.default_value + 1 : 0;
	host::clear_log();
	const call_outcome outcome = run_reader(*entry, ca, target);
	for (const auto &rec : host::take_log())
		row.log.push_back({ rec.level, rec.text });
	if (entry->by_compatible)
		row.node = compatible_node(target.compatible);
	row.result = outcome.result;
	const auto out = output_cell(args, out_index);
	value written;
	switch (entry->output) {
	case output_kind::scalar:
		if (!outcome.data.empty())
			written = value::number(outcome.data[0]);
		break;
	case output_kind::array:
		written.kind = value_kind::ints;
		written.numbers = outcome.data;
		break;
	case output_kind::string:
		if (outcome.out)
			written = value::of_text(*outcome.out);
		break;
	case output_kind::count:
		written = value::number(outcome.result);
		break;
	}
	const bool stored_default = entry->output == output_kind::scalar && outcome.result < 0 &&
				    !outcome.data.empty() && outcome.data[0] == ca.default_value;
	row.status = outcome.result >= 0 ? read_status::ok
		     : stored_default	 ? read_status::fallback
					 : read_status::failed;
	if (row.status != read_status::failed)
		row.value = row_value(written);
	if (stored_default)
		row.fallback = ca.default_value;
	written.origin = row.from;
	if (row.status != read_status::failed && entry->output != output_kind::count)
		write_output(r, out, written);
	value ret = value::number(outcome.result);
	ret.origin = row.from;
	const bool failed = row.status == read_status::failed;
	ret.origin_read = record_read(r, std::move(row), failed ? out : nullptr);
	return ret;
}

// One row per read a core makes (the battery's, the regulator's), as far as
// it goes.  A read that fails leaves its field at the core's preset, which
// is the fallback; the read that ends the call (@call_failed, the last one)
// is failed.
void core_rows(runner &r, const std::string &from, const std::string &name,
	       std::vector<battery_read> reads, bool call_failed)
{
	for (std::size_t i = 0; i < reads.size(); ++i) {
		auto &b = reads[i];
		read_row row;
		row.from = from;
		row.call = name;
		row.node = node_text(b.outcome.np);
		row.property = b.property;
		row.type = b.outcome.type;
		if (b.outcome.not_evaluated) {
			row.reason = *b.outcome.not_evaluated;
			r.push_read({ std::move(row), r.result.decisions.size() });
			continue;
		}
		const value &res = b.outcome.result;
		const bool ok = res.kind == value_kind::integer && res.integer >= 0;
		if (res.kind == value_kind::integer)
			row.result = res.integer;
		const bool ends_call = call_failed && i + 1 == reads.size();
		row.status = ok		 ? read_status::ok
			     : ends_call ? read_status::failed
					 : read_status::fallback;
		// What the field holds: the value stored, a count or flag's
		// result, the preset of a failed read, or a failed count's
		// -EINVAL (no OCV tables).
		const bool counted = ok ? row.type.is_count || row.type.is_flag
					: !ends_call && !b.preset.known() && row.type.is_count;
		if (ok && !b.outcome.writes.empty())
			row.value = row_value(b.outcome.writes.front().second);
		else if (counted)
			row.value = res.integer;
		else if (!ok && !ends_call && b.preset.known())
			row.value = row_value(b.preset);
		if (!ok)
			row.reason = "read by " + b.reader + "; absent: " + b.when_absent;
		r.push_read({ std::move(row), r.result.decisions.size() });
	}
}

// The battery_info power_supply_get_battery_info() hands out: each int
// field the core fills from one u32 property holds the value read, or the
// -EINVAL it starts with when the property is absent.  The other fields
// (technology, temperature pairs, tables) are not modelled: not known.
void write_battery_info(runner &r, const value &out, device_node *battery)
{
	if (out.kind != value_kind::address || !out.target)
		return;
	value info;
	info.kind = value_kind::object;
	info.obj = r.memory().new_object();
	for (const auto &b : battery_reads(battery)) {
		if (b.reader != "fwnode_property_read_u32" ||
		    b.field.find_first_of(", ") != std::string::npos || b.outcome.not_evaluated)
			continue;
		const value &res = b.outcome.result;
		value field = value::unknown("the field '" + b.field + "' is not known");
		if (res.kind == value_kind::integer && res.integer == 0 &&
		    !b.outcome.writes.empty() &&
		    b.outcome.writes.front().second.kind == value_kind::integer)
			field = value::number(std::int32_t(
				std::uint32_t(b.outcome.writes.front().second.integer)));
		else if (res.kind == value_kind::integer && res.integer < 0)
			field = b.preset;
		auto slot = info.obj->field(b.field);
		slot->content = field;
		slot->set = true;
	}
	r.assign(out.target, info);
}

value kernel_call(runner &r, CXCursor call, const std::string &name, const std::vector<value> &args,
		  bool &handled)
{
	api_outcome out = call_kernel_api(name, args);
	handled = out.modelled;
	if (!handled)
		return {};
	value ret = out.result;
	if (name == "of_get_regulator_init_data" && !out.not_evaluated && out.np &&
	    out.result.kind == value_kind::integer && out.result.integer != 0)
		ret = regulator_init_data(r.memory(), out.np);
	ret.origin = r.from(call);
	ret.read_value = out.type.is_count; // a count's value is what it returns
	// The regulator core's reads of the regulator's node, each a row.
	if (name == "of_get_regulator_init_data" && !out.not_evaluated && out.np)
		core_rows(r, r.from(call), name, regulator_init_reads(out.np), false);
	if (!out.is_read)
		return ret;
	read_row row;
	row.from = r.from(call);
	row.call = name;
	row.type = out.type;
	row.property = out.property;
	if (out.has_node)
		row.node = out.np ? std::optional<std::string>(node_text(out.np)) : std::nullopt;
	row.property = out.property;
	if (out.not_evaluated) {
		row.reason = *out.not_evaluated;
		ret.origin_read = record_read(r, std::move(row), nullptr);
		return ret;
	}
	row.log = out.log;
	if (out.has_node && !out.np) {
		row.reason = "the node is NULL";
	}
	const auto target = output_cell(args, out.output_arg);
	value written;
	for (auto &[index, v] : out.writes) {
		v.origin = row.from;
		if (index == out.output_arg)
			written = v;
		write_output(r, output_cell(args, index), v);
	}
	bool ok = true;
	if (out.result.kind == value_kind::integer) {
		row.result = out.result.integer;
		ok = out.result.integer >= 0;
		row.value = row_value(written.known() ? written : out.result);
	} else if (out.result.kind == value_kind::node) {
		ok = out.result.np != nullptr;
		row.value = row_value(out.result);
	}
	if (out.gpio_provider) {
		// The line's descriptor: a valid pointer, whose chip is the
		// provider's (gpiod_to_irq() asks it).
		const std::string origin = ret.origin;
		ret = object_value(r.memory(), false);
		ret.np = out.gpio_provider;
		ret.origin = origin;
	}
	row.status = ok ? read_status::ok : read_status::failed;
	if (!ok)
		row.value = {};
	if (!ok && out.result.kind == value_kind::node && !row.reason)
		row.reason = "the lookup gives NULL: the driver goes on without the node";
	const std::string call_from = row.from;
	ret.origin_read = record_read(r, std::move(row), ok ? nullptr : target);
	if (out.battery)
		core_rows(r, call_from, name, battery_reads(out.battery), !ok);
	if (out.battery && ok && args.size() == 2)
		write_battery_info(r, args[1], out.battery);
	return ret;
}

// A power supply as __power_supply_register() makes it: its node is the
// config's fwnode or of_node when set, else none (and the battery lookup
// goes through the parent device's node).  The registration itself may
// fail, which the board does not say.
value supply(const value &dev, const value &config, device_node *&of_node)
{
	of_node = nullptr;
	value cfg = config.kind == value_kind::address && config.target ? config.target->content
									: config;
	std::optional<device_node *> np;
	if (cfg.kind == value_kind::object) {
		for (const char *field : { "fwnode", "of_node" }) {
			const auto found = cfg.obj->fields.find(field);
			if (found != cfg.obj->fields.end() && found->second->set) {
				np = node_of(found->second->content);
				if (!np)
					return value::unknown(std::string("the supply's ") + field +
							      " is not known");
				of_node = *np;
				break;
			}
		}
	} else if (!(cfg.kind == value_kind::integer && cfg.integer == 0)) {
		return value::unknown("the supply's configuration is not known");
	}
	if (!np)
		np = node_of(dev);
	if (!np)
		return value::unknown("the supply's device is not known");
	// May fail: the caller says when it cannot (see kernel_helper).
	value v = value::of_node(*np);
	v.maybe_null = true;
	return v;
}

// __power_supply_register() refuses a description without a name, a
// property list or a count of properties (power_supply_core.c:1207-1208 of
// Linux 6.1): -EINVAL, as an error pointer.  Only fields the run knows are
// 0 or NULL decide it (gpio-charger without gpios has no properties).
bool refused_supply(const value &desc)
{
	const value d =
		desc.kind == value_kind::address && desc.target ? desc.target->content : desc;
	if (d.kind != value_kind::object || !d.obj)
		return false;
	for (const char *field : { "name", "properties", "num_properties" }) {
		const auto found = d.obj->fields.find(field);
		const cell *slot = found == d.obj->fields.end() ? nullptr : found->second;
		const bool zero = slot ? slot->content.kind == value_kind::integer &&
						  slot->content.integer == 0
				       : d.obj->zeroed;
		if (zero)
			return true;
	}
	return false;
}

// The read power_supply_check_supplies() makes for __power_supply_register()
// (drivers/power/supply/power_supply_core.c:231-258 of Linux 6.1): each
// entry of the supply node's "power-supplies", by
// of_parse_phandle_with_fixed_args() until -ENOENT.  Absent, the supply is
// supplied from none; present, registering waits (-EPROBE_DEFER) until each
// supply named has registered, which the board does not say.  Whether it
// waits so.
bool supplies_row(runner &r, const std::string &name, device_node *of_node)
{
	if (!of_node)
		return false;
	namespace api = tavik::host::kernel_api;
	read_row row;
	row.from = r.from(r.current_call_);
	row.call = name;
	row.node = node_text(of_node);
	// A list of phandles: its type is the power-supply schema's.
	row.property = "power-supplies";
	std::vector<std::string> supplies;
	api::call c;
	c.fn = api::find_function("of_parse_phandle_with_fixed_args");
	c.node = of_node;
	c.property = "power-supplies";
	c.count = 0;
	for (;; c.index++) {
		const api::outcome o = api::evaluate(c);
		if (o.result == 0) {
			supplies.push_back(node_text(o.node));
			of_node_put(o.node);
			continue;
		}
		row.result = o.result == -ENOENT && !supplies.empty() ? 0 : o.result;
		break;
	}
	if (!supplies.empty() && row.result == 0) {
		row.status = read_status::ok;
		row.value = supplies;
	} else {
		row.status = *row.result == -ENOENT ? read_status::fallback : read_status::failed;
		row.reason =
			*row.result == -ENOENT
				? "absent: the supply is supplied from no other"
				: "read by of_parse_phandle_with_fixed_args: registering fails "
				  "with its error";
	}
	const bool waits = !supplies.empty();
	record_read(r, std::move(row), nullptr);
	return waits;
}

// Device-managed setup whose only error is the devres allocation's
// -ENOMEM (devm_add_action() in drivers/base/devres.c; __devm_mutex_init()
// and devm_delayed_work_autocancel() add an action and nothing else): as
// allocations do, it succeeds.
bool is_devres_setup(const std::string &name)
{
	static const std::set<std::string> all = {
		"devm_add_action", "devm_add_action_or_reset",	   "__devm_mutex_init",
		"devm_mutex_init", "devm_delayed_work_autocancel", "devm_work_autocancel"
	};
	return all.contains(name);
}

// The four forms of registering a power supply (the _no_ws ones make no
// wakeup source), all through __power_supply_register().
bool is_supply_registration(const std::string &name)
{
	return name == "power_supply_register" || name == "devm_power_supply_register" ||
	       name == "power_supply_register_no_ws" || name == "devm_power_supply_register_no_ws";
}

// The driver-data accessors of each bus, one table: the setters store the
// pointer on the probed device, the getters give it back.
struct drvdata_name {
	std::string_view name;
	bool sets;
};
constexpr std::array drvdata_names = {
	drvdata_name { "dev_set_drvdata", true },
	drvdata_name { "dev_get_drvdata", false },
	drvdata_name { "platform_set_drvdata", true },
	drvdata_name { "platform_get_drvdata", false },
	drvdata_name { "i2c_set_clientdata", true },
	drvdata_name { "i2c_get_clientdata", false },
	drvdata_name { "spi_set_drvdata", true },
	drvdata_name { "spi_get_drvdata", false },
};

const drvdata_name *drvdata_accessor(std::string_view name)
{
	for (const auto &d : drvdata_names)
		if (d.name == name)
			return &d;
	return nullptr;
}

// Whether a pointer is an error pointer (<linux/err.h>: the last 4095
// addresses), when that is known.  NULL and error codes are integers here.
std::optional<bool> is_error_pointer(const value &v)
{
	if (v.kind == value_kind::integer)
		return v.integer < 0 && v.integer >= -4095;
	if (v.kind == value_kind::node || v.kind == value_kind::device ||
	    v.kind == value_kind::text || v.kind == value_kind::function ||
	    v.kind == value_kind::address || (v.kind == value_kind::object && !v.maybe_null))
		return !(v.kind == value_kind::node && v.maybe_null) ? std::optional<bool>(false)
								     : std::nullopt;
	return std::nullopt;
}

// The <linux/err.h> helpers, through the file's own functions: an error
// pointer is its code, with the origin of the value it was made of.
std::optional<value> error_pointer(const std::string &name, const std::vector<value> &args)
{
	if (args.size() != 1)
		return std::nullopt;
	const value &a = args[0];
	if (name == "ERR_PTR" || name == "ERR_CAST" || (!a.known() && a.board_decides))
		return a;
	const std::optional<bool> error = is_error_pointer(a);
	if (!error)
		return std::nullopt;
	value v = value::number(0);
	v.origin = a.origin;
	v.origin_read = a.origin_read;
	v.environmental = a.environmental;
	if (name == "IS_ERR")
		v.integer = *error;
	else if (name == "IS_ERR_OR_NULL")
		v.integer = *error || !truth(a).value_or(true);
	else if (name == "PTR_ERR" && *error)
		v.integer = a.integer;
	else if (name == "PTR_ERR_OR_ZERO")
		v.integer = *error ? a.integer : 0;
	else
		return std::nullopt;
	return v;
}

// match_string(array, n, s): the index of @s among the first @n texts of
// @array (n < 0: up to a NULL entry), or -EINVAL.
std::optional<value> matched_index(const value &array, const value &count, const std::string &s)
{
	const value &table =
		array.kind == value_kind::address && array.target ? array.target->content : array;
	if (table.kind != value_kind::object || count.kind != value_kind::integer)
		return std::nullopt;
	const std::size_t n =
		count.integer < 0 ? table.obj->elements.size() : std::size_t(count.integer);
	for (std::size_t i = 0; i < n; ++i) {
		if (i >= table.obj->elements.size())
			return std::nullopt;
		const value &e = table.obj->elements[i]->content;
		if (e.kind == value_kind::integer && e.integer == 0 && count.integer < 0)
			break;
		if (e.kind != value_kind::text)
			return std::nullopt;
		if (e.text == s)
			return value::number(std::int64_t(i));
	}
	return value::number(-EINVAL);
}

// The kernel's compares of known strings: strcmp() and strncmp() by their
// sign, sysfs_streq() (a trailing newline ignored), match_string() over a
// known array, of_node_name_eq() of a known node (false for NULL) and
// name.
std::optional<value> string_compare(const std::string &name, const std::vector<value> &args)
{
	const auto text = [&](std::size_t i) -> const std::string * {
		return i < args.size() && args[i].kind == value_kind::text ? &args[i].text
									   : nullptr;
	};
	const auto sign = [](int c) { return value::number(c < 0 ? -1 : c > 0 ? 1 : 0); };
	if (name == "strcmp" && args.size() == 2 && text(0) && text(1))
		return sign(text(0)->compare(*text(1)));
	if (name == "strncmp" && args.size() == 3 && text(0) && text(1) &&
	    args[2].kind == value_kind::integer && args[2].integer >= 0) {
		const std::size_t n = std::size_t(args[2].integer);
		return sign(text(0)->substr(0, n).compare(text(1)->substr(0, n)));
	}
	if (name == "sysfs_streq" && args.size() == 2 && text(0) && text(1)) {
		const auto trimmed = [](std::string t) {
			if (!t.empty() && t.back() == '\n')
				t.pop_back();
			return t;
		};
		return value::number(trimmed(*text(0)) == trimmed(*text(1)));
	}
	if (name == "match_string" && args.size() == 3 && text(2))
		return matched_index(args[0], args[1], *text(2));
	if (name == "of_node_name_eq" && args.size() == 2 && args[0].kind == value_kind::node &&
	    text(1))
		return value::number(of_node_name_eq(args[0].np, text(1)->c_str()));
	return std::nullopt;
}

// gpiod_to_irq() of a line a lookup gave: the irq the chip's domain maps
// when the provider is an interrupt controller (gpiolib's irqchip gives
// such a chip its to_irq); else what the chip's driver does, not known.
// request_irq() and its forms on such an irq succeed, as registrations
// do: 0, or for request_any_context_irq() IRQC_IS_HARDIRQ or
// IRQC_IS_NESTED, whichever the irq chip is.
std::optional<value> gpio_irq(const std::string &name, const std::vector<value> &args)
{
	if (name == "gpiod_to_irq" && args.size() == 1 && args[0].kind == value_kind::object &&
	    args[0].np) {
		if (!host::find_property(args[0].np, "interrupt-controller"))
			return value::unknown("gpiod_to_irq(): the gpio chip of " +
					      node_text(args[0].np) +
					      " is no interrupt controller: its driver decides");
		value v = value::unknown("gpiod_to_irq(): the irq the gpio chip's domain maps");
		v.positive = true;
		return v;
	}
	static const std::set<std::string> requests = {
		"request_irq",	    "request_threaded_irq",	 "request_any_context_irq",
		"devm_request_irq", "devm_request_threaded_irq", "devm_request_any_context_irq",
	};
	if (!requests.contains(name) || args.size() < 2)
		return std::nullopt;
	const value &irq = args[name.starts_with("devm_") ? 1 : 0];
	if (!irq.positive && !(irq.kind == value_kind::integer && irq.integer > 0))
		return std::nullopt;
	if (!name.ends_with("any_context_irq"))
		return value::number(0);
	value v = value::unknown(name + "(): IRQC_IS_HARDIRQ or IRQC_IS_NESTED, as the irq "
					"chip is");
	v.non_negative = true;
	return v;
}

// kcalloc(n, size) and devm_kcalloc(dev, n, size) of a count and a size the
// run knows: NULL when n * size overflows size_t (check_mul_overflow() in
// kmalloc_array() and devm_kmalloc_array()), as a negative count does once
// it is a size_t (gpio-regulator's ngpios, gpiod_count()'s -ENOENT).
// The NULL carries the count's origin: a read that gave it fails the probe.
std::optional<value> overflowed_array(const std::string &name, const std::vector<value> &args)
{
	const bool devm = name == "devm_kcalloc" || name == "devm_kmalloc_array";
	if (!devm && name != "kcalloc" && name != "kmalloc_array")
		return std::nullopt;
	const std::size_t at = devm ? 1 : 0;
	if (args.size() < at + 2 || args[at].kind != value_kind::integer ||
	    args[at + 1].kind != value_kind::integer)
		return std::nullopt;
	std::uint64_t bytes = 0;
	if (!__builtin_mul_overflow(static_cast<std::uint64_t>(args[at].integer),
				    static_cast<std::uint64_t>(args[at + 1].integer), &bytes))
		return std::nullopt;
	value null = value::number(0);
	null.origin = args[at].origin;
	null.origin_read = args[at].origin_read;
	return null;
}

// kstrdup() and devm_kstrdup() of a known string: a copy of it, or NULL
// for a NULL string (gpio-regulator's name without "regulator-name").
std::optional<value> duplicated_string(const std::string &name, const std::vector<value> &args)
{
	const std::size_t at = name == "devm_kstrdup" ? 1 : 0;
	if ((name != "kstrdup" && name != "devm_kstrdup") || args.size() != at + 2)
		return std::nullopt;
	const value &s = args[at];
	if (s.kind == value_kind::text)
		return value::of_text(s.text);
	if (s.kind != value_kind::integer || s.integer != 0)
		return std::nullopt;
	value null = value::number(0);
	null.origin = s.origin;
	null.origin_read = s.origin_read;
	return null;
}

// The kernel helpers that pass a node or an error on, allocate, or log.
std::optional<value> kernel_helper(runner &r, const std::string &name,
				   const std::vector<value> &args)
{
	// dev_fwnode() is a _Generic macro over the two __dev_fwnode forms.
	static const std::set<std::string> identity = { "dev_of_node",	"dev_fwnode",
							"__dev_fwnode", "__dev_fwnode_const",
							"to_of_node",	"of_fwnode_handle",
							"of_node_get",	"fwnode_handle_get" };
	static const std::set<std::string> logs = { "dev_err",		 "dev_warn",
						    "dev_info",		 "dev_dbg",
						    "dev_notice",	 "_dev_err",
						    "_dev_warn",	 "_dev_info",
						    "_dev_notice",	 "printk",
						    "_printk",		 "pr_err",
						    "pr_warn",		 "pr_info",
						    "pr_debug",		 "of_node_put",
						    "fwnode_handle_put", "__dynamic_dev_dbg",
						    "__dynamic_pr_debug" };
	if (identity.contains(name) && !args.empty()) {
		if (args[0].kind == value_kind::device) {
			const auto np = node_of(args[0]);
			return np ? value::of_node(*np) : value::unknown(name + "(): no node");
		}
		return args[0];
	}
	if (logs.contains(name))
		return value::number(0);
	// The probed device's driver data, as the driver sets and gets it.
	const bool own_device =
		!args.empty() && args[0].kind == value_kind::device && args[0].level == 0;
	if (const auto *accessor = drvdata_accessor(name)) {
		if (accessor->sets && args.size() == 2) {
			r.drvdata_ = own_device ? std::optional<value>(args[1]) : std::nullopt;
			return value::number(0);
		}
		if (!accessor->sets && own_device && r.drvdata_)
			return *r.drvdata_;
		if (!accessor->sets)
			return value::unknown(name + "(): " +
					      (own_device
						       ? "the driver data is not set on this path"
						       : "the driver data of another device"));
	}
	if (name == "of_device_get_match_data" || name == "device_get_match_data")
		return r.match_data();
	if (name == "i2c_client_get_device_id" || name == "i2c_match_id" ||
	    name == "spi_get_device_id")
		return r.id_entry();
	if (auto null = overflowed_array(name, args))
		return *null;
	if (name == "devm_kzalloc" || name == "kzalloc" || name == "devm_kcalloc" ||
	    name == "kcalloc")
		return object_value(r.memory(), true);
	if (name == "devm_kmalloc" || name == "kmalloc")
		return object_value(r.memory(), false);
	if (auto v = duplicated_string(name, args))
		return *v;
	if (is_devres_setup(name))
		return value::number(0);
	if (auto v = regulator_registration(name, args))
		return *v;
	if (is_supply_registration(name) && args.size() == 3 && refused_supply(args[1]))
		return value::number(-EINVAL);
	if (is_supply_registration(name) && args.size() == 3) {
		device_node *of_node = nullptr;
		value v = supply(args[0], args[2], of_node);
		// Registering succeeds, as allocations do, unless it waits for
		// the supplies "power-supplies" names.
		if (!supplies_row(r, name, of_node) && v.kind == value_kind::node)
			v.maybe_null = false;
		return v;
	}
	if (name == "dev_err_probe" && args.size() >= 2)
		return args[1];
	if (auto v = gpio_irq(name, args))
		return v;
	// Every fwnode of a tree-created device is a device-tree node.
	if (name == "is_of_node" && args.size() == 1 && args[0].kind == value_kind::node)
		return value::number(args[0].np != nullptr);
	// A device created from the tree has no ACPI companion: no ACPI id
	// matches it (drivers/acpi/bus.c:__acpi_match_device()).
	if (name == "acpi_match_device" && args.size() == 2 && args[1].kind == value_kind::device &&
	    args[1].level == 0)
		return value::number(0);
	// A device created from the tree has no platform data.
	if (name == "dev_get_platdata" && args.size() == 1 && args[0].kind == value_kind::device &&
	    args[0].level == 0 && !args[0].cell_parent)
		return value::number(0);
	if (auto v = error_pointer(name, args))
		return v;
	return string_compare(name, args);
}

// Whether a call outside the file makes a summarised helper unfit: it
// reads the tree, or sets what the probe later reads back (the driver data,
// a registered supply).  Getting the driver data is fine: what it reaches
// is forgotten with the rest when the helper stops.
bool is_tree_call(const std::string &name)
{
	static const std::set<std::string> device_state = {
		"of_device_get_match_data",
		"device_get_match_data",
		"i2c_client_get_device_id",
		"i2c_match_id",
		"spi_get_device_id",
		"devm_power_supply_register",
		"power_supply_register",
		"devm_power_supply_register_no_ws",
		"power_supply_register_no_ws",
		"dev_of_node",
		"dev_fwnode",
		"__dev_fwnode",
		"__dev_fwnode_const",
		"to_of_node",
		"of_fwnode_handle",
		"of_node_get",
		"fwnode_handle_get",
	};
	const auto *accessor = drvdata_accessor(name);
	return name.starts_with(reader_prefix) || device_state.contains(name) ||
	       (accessor && accessor->sets) || call_kernel_api(name, {}).modelled;
}

const effects &effects_of_function(runner &r, CXCursor fn)
{
	const std::string key = decl_key(fn);
	if (const auto found = r.effects_of.find(key); found != r.effects_of.end())
		return found->second;
	// While its effects are collected, a function calling itself again
	// through other files is taken to read the tree: the cycle is then
	// followed, never summarised on a guess.
	r.effects_of[key].touches_tree = true;
	// A function of another file the run follows reads the tree when what
	// it calls does: a register helper (regmap_field_read()) makes no
	// read, and its caller is summarised as the file's own would be.
	const effects found = function_effects(fn, [&r](const std::string &name) {
		if (is_tree_call(name))
			return true;
		const auto other = r.ctx.others ? r.ctx.others->definition(name) : std::nullopt;
		return other && effects_of_function(r, *other).touches_tree;
	});
	return r.effects_of[key] = found;
}

// The function @call calls.  A call through _Generic has no name of its
// own: when its choices are one function in a const and a plain form
// (dev_fwnode() picks __dev_fwnode_const or __dev_fwnode), that is its name;
// else none, and the call is not evaluated.
std::string callee_name(CXCursor call)
{
	std::string name = clang::spelling(call);
	if (!name.empty())
		return name;
	std::set<std::string> choices;
	clang::walk(call, [&choices, call](CXCursor c) {
		if (clang_equalCursors(c, call) || clang_getCursorKind(c) != CXCursor_DeclRefExpr ||
		    clang_getCursorKind(clang_getCursorReferenced(c)) != CXCursor_FunctionDecl)
			return;
		std::string n = clang::spelling(c);
		if (n.ends_with("_const"))
			n.resize(n.size() - 6);
		choices.insert(n);
	});
	return choices.size() == 1 ? *choices.begin() : "";
}

// A registration with a core (a regulator, a restart handler, an input
// device) succeeds, as the kernel's probe meets it on a working system: a
// pointer it returns is a valid object, an int 0.  Known only from the
// declared result type; without the header it stays unknown.
std::optional<value> registration(arena &memory, CXCursor call, const std::string &name)
{
	const bool registers =
		(name.find("_register") != std::string::npos || name.starts_with("register_")) &&
		name.find("unregister") == std::string::npos;
	if (!registers)
		return std::nullopt;
	const CXType type = clang_getCanonicalType(clang_getCursorType(call));
	if (type.kind == CXType_Pointer) {
		value v;
		v.kind = value_kind::object;
		v.obj = memory.new_object();
		return v;
	}
	if (type.kind == CXType_Int || type.kind == CXType_Void)
		return value::number(0);
	return std::nullopt;
}

} // namespace

value runner::call(CXCursor call, frame &f)
{
	const CXCursor outer = current_call_;
	result.calls_made.insert(call_key(call));
	const std::string name = callee_name(call);
	std::vector<value> args;
	const int count = clang_Cursor_getNumArguments(call);
	args.reserve(count > 0 ? std::size_t(count) : 0);
	for (int i = 0; i < count; ++i)
		args.push_back(eval(clang_Cursor_getArgument(call, i), f));
	const CXCursor decl = clang_getCursorReferenced(call);
	const CXCursor def = clang_getCursorDefinition(decl);
	if (!clang_Cursor_isNull(def) && clang_getCursorKind(def) == CXCursor_FunctionDecl &&
	    clang_Location_isFromMainFile(clang_getCursorLocation(def)))
		return call_function(def, args, call);
	current_call_ = call;
	struct restore {
		CXCursor &slot;
		CXCursor value;
		~restore() { slot = value; }
	} const back { current_call_, outer };
	if (name.starts_with(reader_prefix))
		return tavik_reader(*this, call, name, args);
	if (auto v = kernel_helper(*this, name, args))
		return *v;
	bool handled = false;
	value v = kernel_call(*this, call, name, args, handled);
	if (handled)
		return v;
	// A function of another file is followed when it reads the tree; one
	// that does not (a register helper) is a call the run does not see
	// into, as it was before other files were looked at.
	if (ctx.others)
		if (const auto other = ctx.others->definition(name);
		    other && effects_of_function(*this, *other).touches_tree) {
			current_call_ = outer;
			return call_function(*other, args, call);
		}
	// A function the interpreter cannot see into may write through any
	// pointer it is given.
	for (const auto &a : args)
		if (a.kind == value_kind::address && a.target)
			write_output(*this, a.target,
				     value::unknown("'" + name + "()' may have written it"));
	if (const auto registered = registration(memory(), call, name))
		return *registered;
	return value::unknown("'" + source_text(call) + "': " + name +
			      "() is neither a function of this file nor of the device-tree API");
}

value runner::call_function(CXCursor fn, const std::vector<value> &args, CXCursor site)
{
	const std::string name = clang::spelling(fn);
	const bool memoisable = std::all_of(args.begin(), args.end(), simple);
	const std::string key = memoisable ? memo_key(name, args) : "";
	if (memoisable)
		if (const auto hit = memos().find(key); hit != memos().end()) {
			for (const auto &read : hit->second.reads)
				push_read({ read.row, result.decisions.size() });
			return hit->second.returned;
		}
	if (depth() >= ctx.limits.call_depth)
		throw bound_hit { "calls nested deeper than " +
				  std::to_string(ctx.limits.call_depth) + " at " + from(site) };
	frame callee;
	callee.open_base = open_.size();
	const int params = clang_Cursor_getNumArguments(fn);
	for (int i = 0; i < params; ++i) {
		cell *slot = memory().new_cell();
		slot->content = std::size_t(i) < args.size() ? args[std::size_t(i)]
							     : value::unknown("a missing argument");
		slot->set = true;
		callee.vars[decl_key(clang_Cursor_getArgument(fn, i))] = slot;
	}
	const std::size_t decisions = result.decisions.size();
	const std::size_t reads = result.reads.size();
	const std::size_t calls = result.calls_made.size();
	CXCursor body = clang_getNullCursor();
	for (const CXCursor c : clang::children(fn))
		if (clang_getCursorKind(c) == CXCursor_CompoundStmt)
			body = c;
	const effects &fx = effects_of_function(*this, fn);
	const bool summary = !fx.touches_tree;
	const std::size_t open = open_.size();
	const bool unknown_false = unknown_is_false_;
	const branch last = last_;
	flow fl = flow::normal;
	++depth();
	summarising += summary ? 1 : 0;
	try {
		fl = clang_Cursor_isNull(body) ? flow::normal : exec(body, callee);
	} catch (const summary_stop &stop) {
		if (!summary)
			throw; // not one of this call's conditions
		// The call is not followed past a condition the board does not
		// decide: what it returns and writes is not known.
		--summarising;
		--depth();
		open_.resize(open);
		unknown_is_false_ = unknown_false;
		last_ = last;
		result.decisions.resize(decisions);
		result.choices.resize(decisions);
		pending_checks_.clear();
		const std::string why = "'" + source_text(site) + "': " + name +
					"() makes no device-tree read and depends on " +
					stop.condition;
		forget_writes(fx, args, globals(), why,
			      [this](cell *c, const value &v) { assign(c, v); });
		return value::unknown(why);
	}
	summarising -= summary ? 1 : 0;
	--depth();
	value returned = fl == flow::returned ? callee.returned : value::number(0);
	if (memoisable && result.decisions.size() == decisions &&
	    result.calls_made.size() >= calls) {
		memo m { returned, {} };
		for (std::size_t i = reads; i < result.reads.size(); ++i)
			m.reads.push_back(result.reads[i]);
		memos()[key] = std::move(m);
	}
	return returned;
}

} // namespace tavik::tool::probe
