// SPDX-License-Identifier: GPL-2.0
//
// The lookups of Linux 6.1's regulator core (of_get_regulator) and
// power-supply core (power_supply_get_battery_info) as far as they read the
// device tree; what comes from a provider driver is not modelled.  Each is
// proven in both debug kernels on real providers (fixed regulators, power
// supplies on battery nodes: tests/kernel_api/consumer_calls.c,
// scripts/kernel/kunit.sh).  gpiolib's lookups are in gpio.cpp.
#include "host/errno.h"
#include "host/kernel_api/runners.h"
#include "host/node.h"

#include <array>
#include <climits>
#include <stdexcept>

namespace tavik::host::kernel_api {
namespace {

// snprintf into the kernel's fixed buffer: @size - 1 characters kept.
std::string cut(std::string name, std::size_t size)
{
	if (name.size() > size - 1)
		name.resize(size - 1);
	return name;
}

// The first descendant of @parent (depth first, children in order) whose
// @prop names a node, as of_get_child_regulator() searches.
device_node *child_supply(const device_node *parent, const char *prop)
{
	for (device_node *child = parent->child(); child; child = child->sibling()) {
		if (device_node *found = of_parse_phandle(child, prop, 0))
			return found;
		if (device_node *found = child_supply(child, prop))
			return found;
	}
	return nullptr;
}

} // namespace

device_node *find_supply(const device_node *np, const std::string &name)
{
	const std::string prop = cut(name + "-supply", 64);
	if (device_node *found = of_parse_phandle(np, prop.c_str(), 0))
		return found;
	return np ? child_supply(np, prop.c_str()) : nullptr;
}

outcome regulator_get(const call &c, bool optional)
{
	outcome o;
	if (!c.string) {
		o.result = -EINVAL; // "get() with no identifier"
		return o;
	}
	if (!c.node) {
		o.not_known = "the device has no device-tree node: the supply map decides";
		return o;
	}
	device_node *supply = find_supply(c.node, *c.string);
	if (!supply) {
		// The ordinary get hands out the dummy regulator (a pointer, so
		// 1 here; the enabling form returns 0); the others -ENODEV.
		const bool enables = c.fn->name.starts_with("devm_regulator_get_enable");
		o.result = optional ? -ENODEV : enables ? 0 : 1;
		return o;
	}
	o.node = supply;
	o.strings.push_back(cut(*c.string + "-supply", 64));
	o.not_known = "the regulator's provider answers (the regulator, or -EPROBE_DEFER)";
	return o;
}

std::span<const battery_property> battery_properties()
{
	static const std::array<battery_property, 21> all = { {
		{ "compatible", "fwnode_property_read_string", "(the battery's kind)",
		  "-EINVAL: power_supply_get_battery_info fails", true },
		{ "device-chemistry", "fwnode_property_read_string", "technology",
		  "POWER_SUPPLY_TECHNOLOGY_UNKNOWN (an unknown name warns and keeps it)", false },
		{ "energy-full-design-microwatt-hours", "fwnode_property_read_u32",
		  "energy_full_design_uwh", "-EINVAL", false },
		{ "charge-full-design-microamp-hours", "fwnode_property_read_u32",
		  "charge_full_design_uah", "-EINVAL", false },
		{ "voltage-min-design-microvolt", "fwnode_property_read_u32",
		  "voltage_min_design_uv", "-EINVAL", false },
		{ "voltage-max-design-microvolt", "fwnode_property_read_u32",
		  "voltage_max_design_uv", "-EINVAL", false },
		{ "trickle-charge-current-microamp", "fwnode_property_read_u32",
		  "tricklecharge_current_ua", "-EINVAL", false },
		{ "precharge-current-microamp", "fwnode_property_read_u32", "precharge_current_ua",
		  "-EINVAL", false },
		{ "precharge-upper-limit-microvolt", "fwnode_property_read_u32",
		  "precharge_voltage_max_uv", "-EINVAL", false },
		{ "charge-term-current-microamp", "fwnode_property_read_u32",
		  "charge_term_current_ua", "-EINVAL", false },
		{ "re-charge-voltage-microvolt", "fwnode_property_read_u32",
		  "charge_restart_voltage_uv", "-EINVAL", false },
		{ "over-voltage-threshold-microvolt", "fwnode_property_read_u32",
		  "overvoltage_limit_uv", "-EINVAL", false },
		{ "constant-charge-current-max-microamp", "fwnode_property_read_u32",
		  "constant_charge_current_max_ua", "-EINVAL", false },
		{ "constant-charge-voltage-max-microvolt", "fwnode_property_read_u32",
		  "constant_charge_voltage_max_uv", "-EINVAL", false },
		{ "factory-internal-resistance-micro-ohms", "fwnode_property_read_u32",
		  "factory_internal_resistance_uohm", "-EINVAL", false },
		{ "ambient-celsius", "fwnode_property_read_u32_array",
		  "temp_ambient_alert_min, temp_ambient_alert_max (2 cells)", "INT_MIN, INT_MAX",
		  false },
		{ "alert-celsius", "fwnode_property_read_u32_array",
		  "temp_alert_min, temp_alert_max (2 cells)", "INT_MIN, INT_MAX", false },
		{ "operating-range-celsius", "fwnode_property_read_u32_array",
		  "temp_min, temp_max (2 cells)", "INT_MIN, INT_MAX", false },
		{ "ocv-capacity-celsius", "of_property_count_u32_elems",
		  "ocv_temp (then of_property_read_u32_array of that many cells)",
		  "no tables; a count error other than -EINVAL, or more than 20, fails the call",
		  true },
		{ "ocv-capacity-table-<n>", "of_get_property",
		  "ocv_table[n] (pairs of cells), for each n below the ocv-capacity-celsius count",
		  "-EINVAL: missing or empty fails the call", true },
		{ "resistance-temp-table", "of_get_property", "resist_table (pairs of cells)",
		  "NULL", false },
	} };
	return all;
}

namespace {

battery_read read_of(const battery_property &p, device_node *battery, std::string property)
{
	battery_read r;
	r.read.fn = find_function(p.reader);
	r.read.node = battery;
	r.read.property = std::move(property);
	r.read.count = 2; // the min/max pairs; the scalar reads take no count
	r.field = p.field;
	r.when_absent = p.when_absent;
	return r;
}

const battery_property &property_named(std::string_view name)
{
	for (const battery_property &p : battery_properties())
		if (p.property == name)
			return p;
	throw std::logic_error("no battery property " + std::string(name));
}

// The OCV reads: the count, the temperatures, then each table, as far as the
// kernel goes.
void ocv_reads(device_node *battery, std::vector<battery_read> &out)
{
	out.push_back(
		read_of(property_named("ocv-capacity-celsius"), battery, "ocv-capacity-celsius"));
	const int len = of_property_count_u32_elems(battery, "ocv-capacity-celsius");
	if ((len < 0 && len != -EINVAL) || len > 20)
		return;
	if (len > 0) {
		battery_read temps = out.back();
		temps.read.fn = find_function("of_property_read_u32_array");
		temps.read.count = static_cast<std::uint64_t>(len);
		out.push_back(temps);
	}
	const battery_property &table = property_named("ocv-capacity-table-<n>");
	for (int index = 0; index < len; index++) {
		const std::string name = "ocv-capacity-table-" + std::to_string(index);
		out.push_back(read_of(table, battery, name));
		int size = 0;
		if (!of_get_property(battery, name.c_str(), &size) || !size)
			return;
	}
	out.push_back(
		read_of(property_named("resistance-temp-table"), battery, "resistance-temp-table"));
}

} // namespace

std::vector<battery_read> battery_reads(device_node *battery)
{
	std::vector<battery_read> out;
	const auto all = battery_properties();
	out.push_back(read_of(all.front(), battery, "compatible"));
	const char *kind = nullptr;
	if (fwnode_property_read_string(of_fwnode_handle(battery), "compatible", &kind) ||
	    std::string_view(kind) != "simple-battery")
		return out;
	for (const battery_property &p : all.subspan(1)) {
		if (p.property.starts_with("ocv-") || p.property == "resistance-temp-table")
			break;
		out.push_back(read_of(p, battery, std::string(p.property)));
	}
	ocv_reads(battery, out);
	return out;
}

namespace {

// The OCV tables' share of the result: 0, or the error that ends the call.
int ocv_tables(device_node *battery)
{
	const int len = of_property_count_u32_elems(battery, "ocv-capacity-celsius");
	if (len < 0 && len != -EINVAL)
		return len;
	if (len > 20) // POWER_SUPPLY_OCV_TEMP_MAX; the kernel also logs with dev_err
		return -EINVAL;
	for (int index = 0; index < len; index++) {
		const std::string name = "ocv-capacity-table-" + std::to_string(index);
		int size = 0;
		if (!of_get_property(battery, name.c_str(), &size) || !size)
			return -EINVAL;
	}
	return 0;
}

} // namespace

// For a supply with a device-tree node (@c.node): the battery node in
// @node, and the result power_supply_get_battery_info() returns.  Without
// a node the kernel goes through the parent device's fwnode, which the call
// does not give: not known.
outcome battery_info(const call &c)
{
	outcome o;
	if (!c.node) {
		o.not_known =
			"the supply has no device-tree node: its parent device's fwnode decides";
		return o;
	}
	device_node *battery = of_parse_phandle(c.node, "monitored-battery", 0);
	if (!battery) {
		o.result = -ENODEV;
		return o;
	}
	o.node = battery;
	const char *kind = nullptr;
	const int err = fwnode_property_read_string(of_fwnode_handle(battery), "compatible", &kind);
	if (err) {
		o.result = err;
		return o;
	}
	o.strings.emplace_back(kind);
	if (std::string_view(kind).starts_with("samsung,")) {
		o.not_known = "a static Samsung SDI battery, known only with "
			      "CONFIG_BATTERY_SAMSUNG_SDI";
		return o;
	}
	if (std::string_view(kind) != "simple-battery") {
		o.result = -ENODEV;
		return o;
	}
	o.result = ocv_tables(battery);
	return o;
}

} // namespace tavik::host::kernel_api
