// SPDX-License-Identifier: GPL-2.0
//
// of_get_regulator_init_data() of Linux 6.1 (drivers/regulator/of_regulator.c:
// 335-350) as the reads of_get_regulation_constraints() (:80-333) and
// of_get_regulator_prot_limits() (:34-78) make on the regulator's node, in
// their order.
#include "host/errno.h"
#include "host/kernel_api/runners.h"
#include "host/node.h"

#include <array>

namespace tavik::host::kernel_api {
namespace {

// Describes, as a list of records, the property reads that gather a regulator's init data, without
// running the listed reads. One helper fills in a record, one pass appends those for the node
// itself, and a second appends those for its suspend-state children, all into one vector whose
// order is the read order. The tree is consulted while listing only where a value or a child's
// presence decides which later records exist. A separate entry point reports just whether init
// data would result.
battery_read reg_read(const char *reader, device_node *np, std::string property,
		      std::string_view field, std::string_view when_absent)
{
	battery_read r;
	// The result is dereferenced below without a check, so the reader must be a name that
	// find_function() knows.
	r.read.fn = find_function(reader);
	r.read.node = np;
	r.read.property = std::move(property);
	// Such a function returns the value's pointer itself; its only output is the length, which is
	// passed as NULL here.
	r.read.output_null = r.read.fn->what == kind::property;
	r.field = field;
	r.when_absent = when_absent;
	return r;
}

// The constraints are in a zeroed allocation: an absent property leaves
// its field 0 (false).
constexpr std::string_view unset = "0: the zeroed constraints keep it";

// The reads of the node itself, up to the protection limits.
void constraint_reads(device_node *np, std::vector<battery_read> &out)
{
	const auto u32 = [&](const char *property, std::string_view field) {
		out.push_back(reg_read("of_property_read_u32", np, property, field, unset));
	};
	const auto flag = [&](const char *property, std::string_view field) {
		out.push_back(reg_read("of_property_read_bool", np, property, field, unset));
	};
	// A list of phandles without arguments: one cell each, its length
	// over 4 (no cells name), -ENOENT when absent.
	out.push_back(reg_read("of_count_phandle_with_args", np, "regulator-coupled-with",
			       "n_phandles",
			       "0: coupled with none (a negative count is taken as 0)"));
	// Called for real, besides being listed, because the count sizes a later read: an 8-byte
	// property gives 2.
	const int coupled = of_count_phandle_with_args(np, "regulator-coupled-with", nullptr);
	out.push_back(reg_read("of_get_property", np, "regulator-name", "name", "NULL"));
	u32("regulator-min-microvolt", "min_uV");
	u32("regulator-max-microvolt", "max_uV");
	u32("regulator-microvolt-offset", "uV_offset");
	u32("regulator-min-microamp", "min_uA");
	u32("regulator-max-microamp", "max_uA");
	u32("regulator-input-current-limit-microamp", "ilim_uA");
	flag("regulator-boot-on", "boot_on");
	flag("regulator-always-on", "always_on");
	flag("regulator-pull-down", "pull_down");
	flag("regulator-allow-bypass", "valid_ops_mask (REGULATOR_CHANGE_BYPASS)");
	flag("regulator-allow-set-load", "valid_ops_mask (REGULATOR_CHANGE_DRMS)");
	// An explicit 0 differs from an absent property: it sets ramp_disable, while absence leaves
	// both fields 0.
	u32("regulator-ramp-delay", "ramp_delay (0: ramp_disable)");
	u32("regulator-settling-time-us", "settling_time");
	u32("regulator-settling-time-up-us", "settling_time_up");
	u32("regulator-settling-time-down-us", "settling_time_down");
	u32("regulator-enable-ramp-delay", "enable_time");
	flag("regulator-soft-start", "soft_start");
	u32("regulator-active-discharge", "active_discharge");
	u32("regulator-initial-mode", "initial_mode (through the desc's of_map_mode)");
	battery_read modes = reg_read("of_property_count_elems_of_size", np,
				      "regulator-allowed-modes", "valid_modes_mask", unset);
	// Set before the push, which stores a copy; 12 bytes of modes then count as 3 elements.
	modes.read.elem_size = 4;
	out.push_back(modes);
	u32("regulator-system-load", "system_load");
	// Also keeps a negative errno from turning into a huge unsigned count in the cast below.
	if (coupled > 0) {
		battery_read spread = reg_read("of_property_read_u32_array", np,
					       "regulator-coupled-max-spread", "max_spread", unset);
		spread.read.count = static_cast<std::uint64_t>(coupled);
		out.push_back(spread);
	}
	u32("regulator-max-step-microvolt", "max_uV_step");
	flag("regulator-over-current-protection", "over_current_protection");
	for (const char *kind :
	     { "oc-%-microamp", "ov-%-microvolt", "temp-%-kelvin", "uv-%-microvolt" })
		for (const char *level : { "protection", "error", "warn" }) {
			std::string name = std::string("regulator-") + kind;
			// Each pattern needs its '%', or replace() throws; "oc-%-microamp" with "warn" becomes
			// "regulator-oc-warn-microamp".
			name.replace(name.find('%'), 1, level);
			out.push_back(reg_read("of_property_read_u32", np, name,
					       "notification limit", unset));
		}
}

// The suspend states' children (regulator_states[] in order of
// PM_SUSPEND_STANDBY, _MEM, _MAX), each read when present.
void suspend_reads(device_node *np, std::vector<battery_read> &out)
{
	for (const char *state :
	     { "regulator-state-standby", "regulator-state-mem", "regulator-state-disk" }) {
		device_node *s = of_get_child_by_name(np, state);
		if (!s)
			continue;
		const auto u32 = [&](const char *property, std::string_view field) {
			out.push_back(reg_read("of_property_read_u32", s, property, field, unset));
		};
		const auto flag = [&](const char *property, std::string_view field) {
			out.push_back(reg_read("of_property_read_bool", s, property, field, unset));
		};
		u32("regulator-mode", "suspend mode (through the desc's of_map_mode)");
		flag("regulator-on-in-suspend", "enabled (ENABLE_IN_SUSPEND)");
		// The off flag is consulted only when the on flag is absent, so a state with both lists
		// just the on read.
		if (!of_property_read_bool(s, "regulator-on-in-suspend"))
			flag("regulator-off-in-suspend", "enabled (DISABLE_IN_SUSPEND)");
		u32("regulator-suspend-min-microvolt", "min_uV");
		u32("regulator-suspend-max-microvolt", "max_uV");
		u32("regulator-suspend-microvolt", "uV (else min_uV)");
		flag("regulator-changeable-in-suspend", "changeable");
		// The records keep pointing at this child after the put. That works because the count
		// never frees a node, but the list must not outlive the tree.
		of_node_put(s);
	}
}

} // namespace

std::vector<battery_read> regulator_init_reads(device_node *np)
{
	std::vector<battery_read> out;
	// A null node gives an empty list.
	if (!np)
		return out;
	constraint_reads(np, out);
	suspend_reads(np, out);
	return out;
}

outcome regulator_init_data(const call &c)
{
	outcome o;
	// NULL only without a node, or when an allocation fails.
	o.result = c.node ? 1 : 0;
	// The result is only a null or non-null flag, 1 standing for the pointer.
	o.node = c.node;
	return o;
}

} // namespace tavik::host::kernel_api
