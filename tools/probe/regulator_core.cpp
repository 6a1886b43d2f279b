// SPDX-License-Identifier: GPL-2.0
//
// The regulator core's init data and its check of voltage constraints at
// registration, as drivers/regulator/of_regulator.c and core.c of Linux 6.1
// make them.
#include "tools/probe/regulator_core.h"

#include "host/node.h"
#include "tools/probe/arena.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

namespace tavik::tool::probe {

namespace {

void set_field(object &o, const std::string &name, value v)
{
	cell *slot = o.field(name);
	slot->content = std::move(v);
	slot->set = true;
}

// of_property_read_u32() into an int field, as of_get_regulation_constraints()
// stores it: its first cell, and the field stays 0 when the read fails
// (absent, or shorter than 4 bytes).
std::int64_t microvolts(const device_node *np, const char *name)
{
	const host::property *p = host::find_property(np, name);
	if (!p || p->length() < 4)
		return 0;
	const auto *b = static_cast<const std::uint8_t *>(p->value());
	const std::uint32_t cell = std::uint32_t(b[0]) << 24 | std::uint32_t(b[1]) << 16 |
				   std::uint32_t(b[2]) << 8 | b[3];
	return static_cast<std::int32_t>(cell);
}

// of_get_property() of "regulator-name": the string, or NULL.
value regulator_name(const device_node *np)
{
	const host::property *p = host::find_property(np, "regulator-name");
	if (!p)
		return value::number(0);
	const auto *bytes = static_cast<const char *>(p->value());
	return value::of_text(
		std::string(bytes, strnlen(bytes, std::size_t(std::max(p->length(), 0)))));
}

bool present(const device_node *np, const char *name)
{
	return host::find_property(np, name) != nullptr;
}

// The object a pointer or an address leads to, or nullptr.
const object *pointed(const value &v)
{
	if (v.kind == value_kind::address && v.target)
		return pointed(v.target->content);
	return v.kind == value_kind::object ? v.obj : nullptr;
}

// A field of @o as the run knows it: set, or 0 in zeroed memory (a static
// initializer that leaves it out, a zeroed allocation).
const value *field_of(const object *o, const std::string &name)
{
	static const value zero = value::number(0);
	if (!o)
		return nullptr;
	if (const auto found = o->fields.find(name); found != o->fields.end() && found->second)
		return &found->second->content;
	return o->zeroed ? &zero : nullptr;
}

std::optional<std::int64_t> int_field(const object *o, const std::string &name)
{
	const value *v = field_of(o, name);
	if (v && v->kind == value_kind::integer)
		return v->integer;
	return std::nullopt;
}

// What the registration returns where the check is not evaluated: the
// board's constraints decide it, so the verdict depends on it.
value not_evaluated(const std::string &why)
{
	value v = value::unknown("regulator_register(): machine_constraints_voltage() is not "
				 "evaluated: " +
				 why);
	v.board_decides = true;
	return v;
}

// The voltage list_voltage() gives for each selector below @count, where
// the run knows the description: regulator_list_voltage_linear() and
// regulator_list_voltage_table() of drivers/regulator/helpers.c.  nullopt
// and @why otherwise.
std::optional<std::vector<std::int64_t>>
listed_voltages(const object *desc, const std::string &list, int count, std::string &why)
{
	const auto min_sel = int_field(desc, "linear_min_sel");
	if (!min_sel) {
		why = "the regulator_desc's linear_min_sel is not known";
		return std::nullopt;
	}
	std::vector<std::int64_t> out;
	if (list == "regulator_list_voltage_linear") {
		const auto min_uv = int_field(desc, "min_uV");
		const auto step = int_field(desc, "uV_step");
		if (!min_uv || !step) {
			why = "the regulator_desc's min_uV or uV_step is not known";
			return std::nullopt;
		}
		for (int i = 0; i < count; ++i)
			out.push_back(i < *min_sel
					      ? 0
					      : std::int32_t(std::uint32_t(*min_uv) +
							     std::uint32_t(*step) *
								     std::uint32_t(i - *min_sel)));
		return out;
	}
	if (list == "regulator_list_voltage_table") {
		const object *table = pointed(
			field_of(desc, "volt_table") ? *field_of(desc, "volt_table") : value());
		for (int i = 0; i < count; ++i) {
			if (i < *min_sel) {
				out.push_back(0);
				continue;
			}
			if (!table || std::size_t(i) >= table->elements.size() ||
			    table->elements[std::size_t(i)]->content.kind != value_kind::integer) {
				why = "the regulator_desc's volt_table is not known";
				return std::nullopt;
			}
			out.push_back(
				std::int32_t(table->elements[std::size_t(i)]->content.integer));
		}
		return out;
	}
	why = "the voltages " + list + "() lists are not evaluated";
	return std::nullopt;
}

// The loop over the selectors: -EINVAL when no voltage the regulator lists
// lies in [cmin, cmax] ("unsupportable voltage constraints").
std::optional<value> supportable(const object *desc, const std::string &list, int count,
				 std::int64_t cmin, std::int64_t cmax)
{
	std::string why;
	const auto voltages = listed_voltages(desc, list, count, why);
	if (!voltages)
		return not_evaluated(why);
	std::int64_t min_uv = INT_MAX;
	std::int64_t max_uv = INT_MIN;
	for (const std::int64_t v : *voltages) {
		if (v <= 0)
			continue;
		if (v >= cmin && v < min_uv)
			min_uv = v;
		if (v <= cmax && v > max_uv)
			max_uv = v;
	}
	if (max_uv < min_uv)
		return value::number(-EINVAL);
	return std::nullopt;
}

// Selectors beyond this many are not listed one by one here.
constexpr std::int64_t most_selectors = 1 << 16;

std::optional<value> voltage_constraints(const object *desc, const object *constraints)
{
	const object *ops = pointed(field_of(desc, "ops") ? *field_of(desc, "ops") : value());
	const value *list = field_of(ops, "list_voltage");
	const auto count = int_field(desc, "n_voltages");
	if ((list && list->kind == value_kind::integer && list->integer == 0) ||
	    (count && *count == 0))
		return std::nullopt; // no voltages to check the constraints against
	if (!list || list->kind != value_kind::function)
		return not_evaluated("the regulator_desc's ops->list_voltage is not known");
	if (!count)
		return not_evaluated("the regulator_desc's n_voltages is not known" +
				     (desc->fields.contains("n_voltages")
					      ? ": " + desc->fields.at("n_voltages")->content.why
					      : std::string()));
	auto cmin = int_field(constraints, "min_uV");
	auto cmax = int_field(constraints, "max_uV");
	if (!cmin || !cmax)
		return not_evaluated("the constraints' min_uV or max_uV is not known");
	const int selectors = static_cast<int>(static_cast<std::uint32_t>(*count));
	// A fixed-voltage supply without constraints takes any voltage.
	if (selectors == 1 && *cmin == 0) {
		cmin = 1;
		cmax = INT_MAX;
	}
	if (*cmin == 0 && *cmax == 0)
		return std::nullopt;
	if (*cmin <= 0 || *cmax <= 0 || *cmax < *cmin)
		return value::number(-EINVAL); // "invalid voltage constraints"
	const auto continuous = int_field(desc, "continuous_voltage_range");
	if (!continuous)
		return not_evaluated("the regulator_desc's continuous_voltage_range is not known");
	if (*continuous)
		return std::nullopt;
	if (selectors < 0 || selectors > most_selectors)
		return not_evaluated("the regulator_desc's n_voltages is beyond what is listed");
	return supportable(desc, list->text, selectors, *cmin, *cmax);
}

} // namespace

value regulator_init_data(arena &memory, device_node *np)
{
	value constraints;
	constraints.kind = value_kind::object;
	constraints.obj = memory.new_object();
	object &c = *constraints.obj;
	const std::int64_t min_uv = microvolts(np, "regulator-min-microvolt");
	const std::int64_t max_uv = microvolts(np, "regulator-max-microvolt");
	set_field(c, "name", regulator_name(np));
	set_field(c, "min_uV", value::number(min_uv));
	set_field(c, "max_uV", value::number(max_uv));
	set_field(c, "apply_uV", value::number(min_uv && max_uv));
	set_field(c, "boot_on", value::number(present(np, "regulator-boot-on")));
	set_field(c, "always_on", value::number(present(np, "regulator-always-on")));
	value init;
	init.kind = value_kind::object;
	init.obj = memory.new_object();
	set_field(*init.obj, "constraints", constraints);
	return init;
}

std::optional<value> regulator_registration(const std::string &name, const std::vector<value> &args)
{
	if ((name != "regulator_register" && name != "devm_regulator_register") || args.size() != 3)
		return std::nullopt;
	const object *desc = pointed(args[1]);
	const object *config = pointed(args[2]);
	const value *init = field_of(config, "init_data");
	// Only constraints of_get_regulator_init_data() made are known; a
	// description that parses its own node (of_match) is not modelled.
	const object *init_data = init ? pointed(*init) : nullptr;
	const value *constraints = field_of(init_data, "constraints");
	if (!constraints)
		return std::nullopt;
	if (!desc)
		return not_evaluated("the regulator_desc is not known");
	const value *of_match = field_of(desc, "of_match");
	if (!of_match || of_match->kind != value_kind::integer)
		return not_evaluated("whether the regulator_desc names a node of its own "
				     "(of_match) is not known");
	if (of_match->integer != 0)
		return std::nullopt;
	return voltage_constraints(desc, pointed(*constraints));
}

} // namespace tavik::tool::probe
