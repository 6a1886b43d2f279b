// SPDX-License-Identifier: GPL-2.0
//
// The interpreter's side of the kernel API: its evaluated values turned
// into a call of the host's model (host/kernel_api), and the model's
// outcome turned back into values, writes and a row.
#include "tools/probe/kernel_api.h"

#include "host/kernel_api/kernel_api.h"
#include "host/node.h"

#include <algorithm>
#include <cerrno>
#include <climits>

namespace tavik::tool::probe {

namespace api = tavik::host::kernel_api;

namespace {

// The node of the device at @level above the probed one: a device's parent
// device is the one the driver core created for the node above (the bus,
// the MFD, the i2c adapter); the root's devices have none with a node.
device_node *device_node_at(device_node *np, unsigned level)
{
	// Level 0 gives @np itself. From /soc/i2c/chip, level 1 gives the i2c node and level 2 gives
	// soc; level 3 reaches the root and gives nullptr, the same answer as a null @np.
	for (unsigned i = 0; i < level && np; ++i) {
		np = np->parent();
		if (np && !np->parent())
			return nullptr; // the root: platform devices hang from no node
	}
	return np;
}

// The value's own reason wins over the general @what, so a message names the cause where one was
// recorded.
std::string why_not(const value &v, const char *what)
{
	return v.why.empty() ? std::string(what) : v.why;
}

// Sorts the evaluated arguments into an api::call by the role the model gives each position.
// Failures don't stop the sorting: they are noted in missing, and the caller must look there
// before it evaluates the call, since a failed argument leaves a placeholder behind.
struct builder {
	const api::function &fn;
	const std::vector<value> &args;
	api::call call;
	std::optional<std::string> missing;
	std::size_t output_arg = 0;
	bool has_node = false;

	void fail(std::size_t i, const std::string &why)
	{
		// The first failure is the one reported. @i counts from 0 and the message from 1, so index
		// 0 reads "argument 1".
		if (!missing)
			missing = "argument " + std::to_string(i + 1) + ": " + why;
	}
	std::optional<std::string> text(std::size_t i)
	{
		const value &v = args[i];
		if (v.kind == value_kind::text)
			return v.text;
		// A constant 0 is a NULL pointer, a legal argument that simply leaves the text empty.
		// Other values without text are failures.
		if (!(v.kind == value_kind::integer && v.integer == 0))
			fail(i, why_not(v, "not a constant text"));
		return std::nullopt;
	}
	std::uint64_t number(std::size_t i)
	{
		if (args[i].kind != value_kind::integer) {
			fail(i, why_not(args[i], "not a constant"));
			// A placeholder: missing is set by now, so this 0 is not evaluated.
			return 0;
		}
		return static_cast<std::uint64_t>(args[i].integer);
	}
	device_node *node(std::size_t i)
	{
		// node_of() tells a known NULL (an optional holding nullptr) from a value that is no node
		// (nullopt); only the second is a failure, although both return nullptr here.
		const auto np = node_of(args[i]);
		if (!np)
			fail(i, why_not(args[i], "not a node"));
		return np.value_or(nullptr);
	}

	void take(std::size_t i, api::arg role)
	{
		using enum api::arg;
		switch (role) {
		case node:
		case fwnode:
		case device:
			// The this-> is needed: the using enum above brings in an enumerator called node,
			// which hides the method.
			call.node = this->node(i);
			has_node = true;
			break;
		case from:
			call.from = this->node(i);
			break;
		case property:
			call.property = text(i);
			break;
		case output:
			// Only the position and whether NULL was passed matter here; an output argument that
			// isn't known doesn't fail the call.
			output_arg = i;
			call.output_null =
				args[i].kind == value_kind::integer && args[i].integer == 0;
			break;
		case count:
			call.count = number(i);
			break;
		case min_count:
			call.min_count = number(i);
			break;
		case max_count:
			call.max_count = number(i);
			break;
		case index:
			call.index = number(i);
			break;
		case elem_size:
			call.elem_size = static_cast<int>(number(i));
			break;
		case compatible:
			call.compatible = text(i);
			break;
		case string:
		case type:
		case name:
		case path:
		case con_id:
		case supply:
		case cells_name: // the model takes a phandle list's cells name as its string
			call.string = text(i);
			break;
		// These two don't reach the model, so an unknown value in them doesn't keep the call from
		// being made.
		case flags:
		case label:
			break;
		}
	}
};

bool is_a_read(const api::function &fn)
{
	// The irq it maps is a lookup the check follows: gpio-keys maps each
	// key's node, most of which have no "interrupts".
	if (fn.name == "irq_of_parse_and_map")
		return false;
	for (const api::arg a : fn.args)
		if (a == api::arg::property || a == api::arg::con_id || a == api::arg::supply)
			return true;
	return fn.what == api::kind::battery || fn.what == api::kind::irq ||
	       fn.name == "of_device_is_available";
}

read_type type_of(const api::function &fn)
{
	read_type t;
	t.bits = fn.width * 8;
	t.is_signed = fn.is_signed;
	t.is_array = fn.is_array;
	t.is_string = fn.what == api::kind::string;
	t.is_string_array = fn.what == api::kind::strings;
	t.is_flag = fn.what == api::kind::presence || fn.what == api::kind::lookup;
	t.is_count = fn.what == api::kind::count || fn.name == "platform_irq_count";
	t.is_phandle = fn.what == api::kind::node && is_a_read(fn);
	return t;
}

// What the call stored through its output, as a value.
value written(const api::function &fn, const api::outcome &o)
{
	value v;
	if (!o.output_written)
		return v;
	if (!o.strings.empty() || fn.what == api::kind::string || fn.what == api::kind::strings) {
		// An array reader yields a list even for one string, so the value's kind follows the
		// reader and not the board's data. A reader that isn't an array turns to a list only when
		// more than one string came back.
		if (fn.is_array || o.strings.size() > 1) {
			v.kind = value_kind::texts;
			v.strings = o.strings;
		} else if (!o.strings.empty()) {
			v = value::of_text(o.strings[0]);
		}
		return v;
	}
	if (fn.is_array) {
		v.kind = value_kind::ints;
		for (const auto &n : o.values)
			v.numbers.push_back(n.as_signed());
		return v;
	}
	if (!o.values.empty())
		v = value::number(o.values[0].as_signed());
	return v;
}

// Chooses by what the C function returns: a node pointer, a pointer to the property's bytes, or an
// integer. A negative result from a node function stands for an error pointer, which has no node
// to give and so becomes unknown with that reason.
value returned(const api::function &fn, const api::outcome &o)
{
	switch (fn.what) {
	case api::kind::node:
		if (o.result < 0)
			return value::unknown(std::string(fn.name) +
					      "() returns an error pointer (" +
					      std::to_string(o.result) + ")");
		return value::of_node(o.node);
	case api::kind::property:
		if (!o.bytes)
			return value::number(0);
		// Cut at the first NUL, as C code reading the pointer as a string would see it: the bytes
		// of "a\0b\0" give "a". Without a NUL, find() gives npos and all the bytes are taken.
		return value::of_text(o.bytes->substr(0, o.bytes->find('\0')));
	default:
		return value::number(o.result);
	}
}

} // namespace

std::optional<device_node *> node_of(const value &v)
{
	if (v.kind == value_kind::node)
		return v.np;
	// With a cell_parent the first step up doesn't follow the tree: level 0 is v.np, level 1 is
	// cell_parent itself, and level 2 is the node above cell_parent. Hence the level - 1.
	if (v.kind == value_kind::device && v.cell_parent)
		return v.level == 0 ? v.np : device_node_at(v.cell_parent, v.level - 1);
	if (v.kind == value_kind::device)
		return device_node_at(v.np, v.level);
	// NULL is a known answer and must stay apart from the nullopt below, which callers report as
	// "not a node".
	if (v.kind == value_kind::integer && v.integer == 0)
		return nullptr;
	return std::nullopt;
}

api_outcome call_kernel_api(std::string_view name, const std::vector<value> &args)
{
	api_outcome out;
	const api::function *fn = api::find_function(name);
	if (!fn)
		return out;
	out.modelled = true;
	out.is_read = is_a_read(*fn);
	out.type = type_of(*fn);
	if (args.size() != fn->args.size()) {
		out.not_evaluated = "called with " + std::to_string(args.size()) + " arguments";
		out.result = value::unknown(std::string(name) + "(): " + *out.not_evaluated);
		return out;
	}
	builder b { *fn, args, {}, std::nullopt, 0, false };
	b.call.fn = fn;
	for (std::size_t i = 0; i < args.size(); ++i)
		b.take(i, fn->args[i]);
	out.property = b.call.property;
	out.has_node = b.has_node;
	out.np = b.call.node;
	out.output_arg = b.output_arg;
	if (b.missing) {
		out.not_evaluated = *b.missing;
		out.result = value::unknown(std::string(name) + "(): " + *b.missing);
		return out;
	}
	const api::outcome o = api::evaluate(b.call);
	for (const auto &rec : o.log)
		out.log.push_back({ rec.level, rec.text });
	if (fn->what == api::kind::lookup) {
		// The property the lookup found, or the first it tried.
		const std::string con = b.call.string.value_or("");
		const bool gpio = std::string_view(fn->name).find("gpio") != std::string_view::npos;
		out.property = !o.strings.empty() ? o.strings[0]
			       : gpio		  ? (con.empty() ? "gpios" : con + "-gpios")
						  : con + "-supply";
	}
	if (fn->name == "gpiod_count") {
		const std::string con = b.call.string.value_or("");
		out.property = !o.strings.empty() ? o.strings[0]
			       : con.empty()	  ? "gpios"
						  : con + "-gpios";
	}
	if (fn->what == api::kind::irq)
		out.property = o.strings.empty() ? "interrupts" : o.strings[0];
	if (fn->name == "of_device_is_available")
		out.property = "status";
	if (o.positive && !o.dereferences_null) {
		// An irq: not known, but positive, as the probe sees it once the
		// controller's driver has mapped it.
		value v = value::unknown(std::string(name) + "(): " + o.not_known);
		v.positive = true;
		out.result = v;
		return out;
	}
	if (!o.not_known.empty() || o.dereferences_null) {
		out.not_evaluated = o.dereferences_null
					    ? "the kernel stores through a NULL pointer here"
					    : o.not_known;
		out.result = value::unknown(std::string(name) + "(): " + *out.not_evaluated);
		return out;
	}
	out.result = returned(*fn, o);
	if (fn->what == api::kind::lookup && o.node && o.result == 1 &&
	    std::string_view(fn->name).find("gpio") != std::string_view::npos)
		out.gpio_provider = o.node;
	if (fn->what == api::kind::battery) {
		out.battery = o.node;
		out.property = "monitored-battery";
	}
	if (const value w = written(*fn, o); w.known() && b.output_arg)
		out.writes.emplace_back(b.output_arg, w);
	return out;
}

namespace {

value be32_cells(const std::string &bytes)
{
	value v;
	v.kind = value_kind::ints;
	for (std::size_t at = 0; at + 4 <= bytes.size(); at += 4) {
		std::uint32_t cell = 0;
		for (std::size_t i = 0; i < 4; i++)
			cell = cell << 8 | static_cast<unsigned char>(bytes[at + i]);
		v.numbers.push_back(cell);
	}
	return v;
}

// The preset of a field, from what the core does when its read fails.
value battery_preset(std::string_view when_absent)
{
	if (when_absent.starts_with("-EINVAL"))
		return value::number(-EINVAL);
	if (when_absent.starts_with("INT_MIN, INT_MAX")) {
		value v;
		v.kind = value_kind::ints;
		v.numbers = { INT_MIN, INT_MAX };
		return v;
	}
	if (when_absent.starts_with("POWER_SUPPLY_TECHNOLOGY_UNKNOWN") ||
	    when_absent.starts_with("0:"))
		return value::number(0);
	return {};
}

} // namespace

namespace {

// A bounded C string, as a driver takes one from the property's value.
bool is_text(const std::string &bytes)
{
	if (bytes.size() < 2 || bytes.back() != '\0')
		return false;
	return std::all_of(bytes.begin(), bytes.end() - 1, [](char c) {
		return static_cast<unsigned char>(c) >= 0x20 &&
		       static_cast<unsigned char>(c) < 0x7f;
	});
}

// The model's reads of a core, run and turned into the interpreter's.
std::vector<battery_read> core_reads(const std::vector<api::battery_read> &all)
{
	std::vector<battery_read> reads;
	for (const auto &b : all) {
		const api::function &fn = *b.read.fn;
		const api::outcome o = api::evaluate(b.read);
		battery_read r { *b.read.property,	     std::string(fn.name),
				 std::string(b.when_absent), {},
				 std::string(b.field),	     battery_preset(b.when_absent) };
		r.outcome.modelled = r.outcome.is_read = true;
		r.outcome.np = b.read.node;
		r.outcome.has_node = true;
		r.outcome.property = r.property;
		r.outcome.type = type_of(fn);
		if (!o.not_known.empty())
			r.outcome.not_evaluated = o.not_known;
		r.outcome.result = returned(fn, o);
		if (fn.what == api::kind::property) {
			// A table as its cells (be32 pairs), a name as its text.
			const bool has = o.bytes && !o.bytes->empty();
			r.outcome.result = value::number(has ? 0 : -EINVAL);
			if (has)
				r.outcome.writes.emplace_back(
					0, is_text(*o.bytes) ? value::of_text(o.bytes->substr(
								       0, o.bytes->size() - 1))
							     : be32_cells(*o.bytes));
		} else if (const value w = written(fn, o); w.known()) {
			r.outcome.writes.emplace_back(0, w);
		}
		reads.push_back(std::move(r));
	}
	return reads;
}

} // namespace

std::vector<battery_read> battery_reads(device_node *battery)
{
	return core_reads(api::battery_reads(battery));
}

std::vector<battery_read> regulator_init_reads(device_node *np)
{
	return core_reads(api::regulator_init_reads(np));
}

} // namespace tavik::tool::probe
