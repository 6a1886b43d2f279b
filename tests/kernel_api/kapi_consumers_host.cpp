// SPDX-License-Identifier: GPL-2.0
#include "kapi_consumers_host.h"

#include "consumer_calls.h"
#include "host/errno.h"
#include "host/kernel_api/kernel_api.h"
#include "host/kernel_api/linux_of.h"
#include "host/node.h"

#include <string_view>

namespace tavik::kapi_test {
namespace {

namespace api = host::kernel_api;

// The dummy regulator has no voltage of its own: regulator_get_voltage()
// gives -EINVAL.
constexpr int dummy_voltage = -EINVAL;

// gpiod_get_array(): every entry of the property, in order.
std::string gpio_array_answer(const api::outcome &o, const api::call &call)
{
	// A known answer here is an error or an optional get's 0, which needs no provider to print.
	if (o.not_known.empty())
		return std::to_string(o.result);
	std::string line = "1 gpios=";
	struct of_phandle_args args {};
	// The walk ends at the first index that does not parse, normally the one past the list. The
	// cell count -1 gives no fallback, so each entry's length comes from its own provider's
	// #gpio-cells.
	for (int i = 0; !__of_parse_phandle_with_args(call.node, o.strings.at(0).c_str(),
						      "#gpio-cells", -1, i, &args);
	     i++) {
		line += (i ? "," : "") + host::node_path(args.np) + ":" +
			std::to_string(args.args[0]);
		// Each successful parse hands over a reference to the provider, so it is dropped on every
		// pass.
		of_node_put(args.np);
	}
	return line;
}

std::string gpio_answer(const api::outcome &o, const api::call &call)
{
	// The array forms also contain "gpiod_get", so they are split off before the single-line
	// handling.
	if (call.fn->name.find("_array") != std::string_view::npos)
		return gpio_array_answer(o, call);
	if (o.not_known.empty() && o.result == 1)
		return "1 gpio=" + host::node_path(o.node) + ":" + o.values.at(0).text();
	if (o.not_known.empty())
		return std::to_string(o.result);
	// A line another consumer names too: the calls here run one at a
	// time, each releasing what it got.
	// The provider (#gpio-cells = <2>) hands out the line the entry names.
	struct of_phandle_args args {};
	// Nonzero means the property has no usable entry at this index; the "(no entry" text makes the
	// host's own test fail.
	if (__of_parse_phandle_with_args(call.node, o.strings.at(0).c_str(), "#gpio-cells", -1,
					 static_cast<int>(call.index), &args))
		return "(no entry " + std::to_string(call.index) + " in " + o.strings[0] + ")";
	const std::string line =
		"1 gpio=" + host::node_path(args.np) + ":" + std::to_string(args.args[0]);
	of_node_put(args.np);
	return line;
}

int min_microvolt(const device_node *np)
{
	u32 uv = 0;
	// A regulator without the property reports the same -EINVAL as the dummy.
	return of_property_read_u32(np, "regulator-min-microvolt", &uv) ? dummy_voltage
									: static_cast<int>(uv);
}

std::string regulator_answer(const api::outcome &o, std::string_view fn)
{
	// The enable forms return an int, 0 on success, not a pointer, so they have no voltage to
	// print.
	const bool enables = fn.find("get_enable") != std::string_view::npos;
	if (o.not_known.empty()) {
		if (enables || o.result != 1)
			return std::to_string(o.result);
		// A known 1 is the dummy: "vio" through regulator_get() prints "1 uV=-22".
		return "1 uV=" + std::to_string(dummy_voltage);
	}
	// A fixed regulator, probed: the get succeeds, and so does an enable.
	return enables ? "0" : "1 uV=" + std::to_string(min_microvolt(o.node));
}

// The entry the irq lookup parses: on "interrupts-extended" its own
// controller, on "interrupts" the interrupt-parent's (one cell each here).
std::string irq_answer(const api::outcome &o, const api::call &call)
{
	// Only an unknown answer marked positive goes on: the interrupt number is the kernel's to
	// choose, so the line names the controller and the cell instead.
	if (o.not_known.empty() || !o.positive)
		return o.not_known.empty() ? std::to_string(o.result) : "not known: " + o.not_known;
	int index = static_cast<int>(call.index);
	// The byname calls ignore call.index: a name listed second in interrupt-names selects entry 1.
	if (call.string)
		index = of_property_match_string(call.node, "interrupt-names",
						 call.string->c_str());
	struct of_phandle_args args {};
	if (o.strings.at(0) == "interrupts-extended") {
		if (__of_parse_phandle_with_args(call.node, "interrupts-extended",
						 "#interrupt-cells", -1, index, &args))
			return "(no entry)";
	} else {
		// The parent is read from the consumer's own node, so the fixture has to set it there and
		// not on an ancestor.
		args.np = of_parse_phandle(call.node, "interrupt-parent", 0);
		// With one cell per interrupt the entry's index is also the cell's index.
		if (!args.np || of_property_read_u32_index(call.node, "interrupts",
							   static_cast<u32>(index), &args.args[0]))
			return "(no entry)";
	}
	const std::string line =
		"1 irq=" + host::node_path(args.np) + ":" + std::to_string(args.args[0]);
	of_node_put(args.np);
	return line;
}

std::string battery_answer(const api::outcome &o)
{
	if (!o.not_known.empty() || o.result)
		return o.not_known.empty() ? std::to_string(o.result) : "not known: " + o.not_known;
	for (const api::battery_read &r : api::battery_reads(o.node)) {
		if (r.field != "charge_full_design_uah")
			continue;
		const api::outcome v = api::evaluate(r.read);
		// A failed read prints -EINVAL, the value the kernel presets in the field before reading.
		return "0 full=" + (v.result ? std::to_string(-EINVAL) : v.values.at(0).text());
	}
	return "0 full=" + std::to_string(-EINVAL);
}

} // namespace

// Returns the case line, then one answer line. @index must be below kapi_consumer_call_count.
std::vector<std::string> consumer_call_lines(const host::device_tree &tree, unsigned int index)
{
	const kapi_consumer_call &c = kapi_consumer_calls[index];
	char text[160];
	kapi_consumer_describe(index, text, sizeof(text));
	std::vector<std::string> lines { std::string("<6>tavik-test: case ") + text };
	const std::string k = "<6>tavik-test: c" + std::to_string(index) + " ";
	const api::function *fn = api::find_function(c.fn);
	if (!fn) {
		lines.push_back(k + "not modelled");
		return lines;
	}
	api::call call;
	call.fn = fn;
	device_node *consumer = tree.find_node(c.node);
	call.node = c.child ? tree.find_node(std::string(c.node) + "/" + c.child) : consumer;
	// A NULL id leaves the optional unset, which the model treats as no name, not as an empty one.
	if (c.id)
		call.string = c.id;
	call.index = c.index;
	const api::outcome o = api::evaluate(call);
	const std::string_view name = c.fn;
	std::string answer;
	// The order matters: a count is a plain number, and "get_gpiod" is tested for
	// devm_fwnode_get_gpiod_from_child, which lacks "gpiod_get". A name matching nothing is taken
	// for the battery call.
	if (name == "gpiod_count")
		answer = o.not_known.empty() ? std::to_string(o.result)
					     : "not known: " + o.not_known;
	else if (name.find("gpiod_get") != std::string_view::npos ||
		 name.find("get_gpiod") != std::string_view::npos)
		answer = gpio_answer(o, call);
	else if (name.find("regulator_get") != std::string_view::npos)
		answer = regulator_answer(o, name);
	else if (name.find("irq") != std::string_view::npos)
		answer = irq_answer(o, call);
	else
		answer = battery_answer(o);
	// Put only now, because the helpers above still read o.node.
	of_node_put(o.node);
	lines.push_back(k + "= " + answer);
	return lines;
}

} // namespace tavik::kapi_test
