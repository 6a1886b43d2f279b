// SPDX-License-Identifier: GPL-2.0
//
// Lookups of Linux 6.1 frameworks as far as they read the device tree: the
// irq a node's "interrupts" give (drivers/of/irq.c, drivers/base/platform.c),
// a syscon's regmap by phandle (drivers/mfd/syscon.c), a usb phy by phandle
// (drivers/usb/phy/phy.c).  What the provider answers (the irq domain's
// mapping, the regmap, the phy) is not modelled: the outcome says so.
#include "host/errno.h"
#include "host/kernel_api/runners.h"
#include "host/node.h"

namespace tavik::host::kernel_api {
namespace {

// of_irq_find_parent() (drivers/of/irq.c:54-76): "interrupt-parent", else
// the parent, up to the first node with "#interrupt-cells".
device_node *irq_parent(const device_node *child)
{
	device_node *p = nullptr;
	for (const device_node *at = child; at; at = p) {
		u32 handle = 0;
		p = of_property_read_u32(at, "interrupt-parent", &handle)
			    ? at->parent()
			    : of_find_node_by_phandle(handle);
		if (p && find_property(p, "#interrupt-cells"))
			return p;
	}
	return nullptr;
}

struct irq_parse {
	int result = 0;		 // of_irq_parse_one()'s error, or 0
	std::string property;	 // the property that gave (or lacked) the entry
	bool controller = false; // the parent is an interrupt controller
};

// of_irq_parse_one() (drivers/of/irq.c:358-410): entry @index of
// "interrupts-extended", else of "interrupts" sized by the parent's
// "#interrupt-cells".  of_irq_parse_raw() then ends at once on a parent
// with "interrupt-controller"; a translation through "interrupt-map" is not
// modelled.
irq_parse parse_irq(const device_node *np, int index)
{
	irq_parse out;
	struct of_phandle_args args {};
	if (!__of_parse_phandle_with_args(np, "interrupts-extended", "#interrupt-cells", -1, index,
					  &args)) {
		out.property = "interrupts-extended";
		out.controller = find_property(args.np, "interrupt-controller");
		of_node_put(args.np);
		return out;
	}
	out.property = "interrupts";
	device_node *p = irq_parent(np);
	u32 cells = 0;
	if (!p || of_property_read_u32(p, "#interrupt-cells", &cells)) {
		out.result = -EINVAL;
		return out;
	}
	for (u32 i = 0; i < cells; i++) {
		u32 cell = 0;
		out.result = of_property_read_u32_index(np, "interrupts",
							static_cast<u32>(index) * cells + i, &cell);
		if (out.result)
			return out;
	}
	out.controller = find_property(p, "interrupt-controller");
	return out;
}

// of_irq_get() (drivers/of/irq.c:459-478) on @np: the parse's error, or a
// positive irq the controller's domain maps (-EPROBE_DEFER until its driver
// registers it).
outcome irq_get(const device_node *np, int index, bool platform)
{
	outcome o;
	const irq_parse p = parse_irq(np, index);
	o.strings.push_back(p.property);
	if (p.result) {
		// platform_get_irq_optional() (drivers/base/platform.c:171-246)
		// then finds no irq resource: -ENXIO.
		o.result = platform ? -ENXIO : p.result;
		return o;
	}
	if (!p.controller) {
		o.not_known = "the interrupt parent translates it through \"interrupt-map\"";
		return o;
	}
	o.not_known = "the interrupt controller's mapping: a positive irq once its driver "
		      "registers the domain";
	o.positive = true;
	return o;
}

outcome irq_by_name(const device_node *np, const char *name, bool platform)
{
	outcome o;
	// of_irq_get_byname() (drivers/of/irq.c:492-504).
	const int index = of_property_match_string(np, "interrupt-names", name);
	if (index < 0) {
		o.strings.push_back("interrupt-names");
		o.result = platform ? -ENXIO : index;
		return o;
	}
	return irq_get(np, index, platform);
}

// The node after @np in the walk of the whole tree (depth first).
const device_node *next_of_all(const device_node *np)
{
	if (np->child())
		return np->child();
	while (np->parent() && !np->sibling())
		np = np->parent();
	return np->sibling();
}

outcome no_node(const char *why)
{
	outcome o;
	o.not_known = why;
	return o;
}

} // namespace

outcome of_irq(const call &c)
{
	if (!c.node)
		return no_node("the node is NULL");
	if (c.fn->name == "of_irq_get_byname")
		return irq_by_name(c.node, c_str(c.string), false);
	return irq_get(c.node, static_cast<int>(c.index), false);
}

// irq_of_parse_and_map() (drivers/of/irq.c:36-44): 0 for an entry that
// does not parse, else the irq the controller's domain maps (positive once
// its driver registers it).
outcome irq_of_map(const call &c)
{
	if (!c.node)
		return no_node("the node is NULL");
	outcome o = irq_get(c.node, static_cast<int>(c.index), false);
	if (o.not_known.empty())
		o.result = 0;
	return o;
}

// platform_get_irq*() of a device created from the tree: its node's irqs.
outcome platform_irq(const call &c)
{
	if (!c.node)
		return no_node("the device has no device-tree node: its resources decide");
	if (c.fn->name.find("byname") != std::string_view::npos)
		return irq_by_name(c.node, c_str(c.string), true);
	return irq_get(c.node, static_cast<int>(c.index), true);
}

// platform_irq_count() (drivers/base/platform.c:278-289): the irqs up to
// the first that does not parse, each taken as mapped.
outcome platform_irq_count_of(const call &c)
{
	if (!c.node)
		return no_node("the device has no device-tree node: its resources decide");
	outcome o;
	o.strings.push_back("interrupts");
	for (int n = 0;; n++) {
		const irq_parse p = parse_irq(c.node, n);
		if (p.result) {
			o.result = n;
			return o;
		}
		if (!p.controller)
			return no_node("the interrupt parent translates an irq through "
				       "\"interrupt-map\"");
		o.strings.front() = p.property;
	}
}

// syscon_regmap_lookup_by_phandle() (drivers/mfd/syscon.c:254-272) and its
// _optional form (:311-321): the node behind the phandle must be compatible
// with "syscon" (syscon_node_to_regmap(), :229-235); the regmap it then
// registers over the node's "reg" is not modelled.
outcome syscon_lookup(const call &c)
{
	outcome o;
	o.strings.push_back(c.property ? *c.property : "");
	device_node *syscon =
		c.property ? of_parse_phandle(c.node, c_str(c.property), 0) : of_node_get(c.node);
	const bool optional = c.fn->name.ends_with("_optional");
	if (!syscon) {
		o.result = optional ? 0 : -ENODEV;
		return o;
	}
	o.node = syscon;
	if (!of_device_is_compatible(syscon, "syscon")) {
		o.result = -EINVAL;
		return o;
	}
	o.not_known = "the regmap of the syscon, registered over its \"reg\"";
	return o;
}

// devm_usb_get_phy_by_phandle() (drivers/usb/phy/phy.c:594-613): -EINVAL
// for a device without a node, -ENODEV without the phandle; the phy behind
// it is the phy driver's (-EPROBE_DEFER until it registers), not modelled.
outcome usb_phy_lookup(const call &c)
{
	outcome o;
	o.strings.push_back(c.property ? *c.property : "");
	if (!c.node) {
		o.result = -EINVAL;
		return o;
	}
	device_node *phy = of_parse_phandle(c.node, c_str(c.property), static_cast<int>(c.index));
	if (!phy) {
		o.result = -ENODEV;
		return o;
	}
	o.node = phy;
	o.not_known = "the phy driver's answer (the phy, or -EPROBE_DEFER until it registers)";
	return o;
}

std::optional<std::string> power_off_handler()
{
	// psci_dt_init() (drivers/firmware/psci/psci.c:744-762): the first node
	// of the tree that psci_of_match matches, with its best entry.
	static constexpr const char *versions[] = { "arm,psci", "arm,psci-0.2", "arm,psci-1.0" };
	for (const device_node *np = live_root(); np; np = next_of_all(np)) {
		int best = -1, score = 0;
		for (int i = 0; i < 3; i++)
			if (const int s = of_device_is_compatible(np, versions[i]); s > score)
				best = i, score = s;
		if (best < 0)
			continue;
		const char *method = nullptr;
		// v0.1 sets no pm_power_off; v0.2 and v1.0 need a conduit
		// (get_set_conduit_method(), :576-596).
		const bool sets =
			best > 0 && is_available(np) &&
			!of_property_read_string(np, "method", &method) &&
			(std::string_view(method) == "hvc" || std::string_view(method) == "smc");
		return sets ? std::optional<std::string>("psci_sys_poweroff") : std::nullopt;
	}
	return std::nullopt;
}

} // namespace tavik::host::kernel_api
