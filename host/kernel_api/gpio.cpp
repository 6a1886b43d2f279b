// SPDX-License-Identifier: GPL-2.0
//
// gpiolib's lookups of Linux 6.1 on a device-tree board (of_find_gpio(),
// of_get_named_gpiod_flags(), of_gpio_get_count(), gpiod_request()): the
// property found, the entry parsed, and what the board's provider node
// gives.  A provider that is there and available is taken as bound: its
// driver registers the chip, the lookup hands out the line, and a probe
// that met -EPROBE_DEFER before is run again once it has.  What only the
// provider's driver decides (its lines' count, a pin its pin controller
// holds) is not modelled.  Each answer is proven in both debug kernels on
// a real provider (tests/kernel_api/consumer_calls.c).
#include "host/big_endian.h"
#include "host/errno.h"
#include "host/kernel_api/runners.h"
#include "host/node.h"

#include <cstring>

namespace tavik::host::kernel_api {
namespace {

// snprintf into gpiolib's 32-byte name buffer.
std::string cut(std::string name)
{
	if (name.size() > 31)
		name.resize(31);
	return name;
}

std::string gpio_name(const std::optional<std::string> &con_id, const char *suffix)
{
	return cut(con_id ? *con_id + "-" + suffix : suffix);
}

bool has(const device_node *np, const std::string &name)
{
	return find_property(np, name.c_str()) != nullptr;
}

// of_find_gpio's fallbacks, tried in this order once both ordinary names
// are missing.
std::optional<gpio_lookup> legacy_gpio(const device_node *np, const std::string &con)
{
	const std::string spi_gpio = cut("gpio-" + con);
	if (of_device_is_compatible(np, "spi-gpio") && has(np, spi_gpio))
		return gpio_lookup { spi_gpio, "CONFIG_SPI_MASTER" };
	const bool fsl_spi = of_device_is_compatible(np, "fsl,spi") ||
			     of_device_is_compatible(np, "aeroflexgaisler,spictrl") ||
			     of_device_is_compatible(np, "ibm,ppc4xx-spi");
	if (fsl_spi && con == "cs" && has(np, "gpios"))
		return gpio_lookup { "gpios", "CONFIG_SPI_MASTER" };
	const bool ldo = con == "wlf,ldoena" || con == "wlf,ldo1ena" || con == "wlf,ldo2ena";
	if (ldo && has(np, con))
		return gpio_lookup { con, "CONFIG_REGULATOR" };
	if (con == "wlf,reset" && has(np, con))
		return gpio_lookup { con, "CONFIG_MFD_ARIZONA" };
	if (con == "fcs,int_n" && has(np, con))
		return gpio_lookup { con, "CONFIG_TYPEC_FUSB302" };
	return std::nullopt;
}

std::uint32_t cell_at(const std::uint8_t *p)
{
	return be32(p);
}

// The node after @np in a depth-first walk of the whole tree.
const device_node *next_node(const device_node *np)
{
	if (np->child())
		return np->child();
	while (np->parent() && !np->sibling())
		np = np->parent();
	return np->sibling();
}

// A line of a provider: its argument cells without the last (the flags)
// when there are two or more.
struct line {
	const device_node *provider = nullptr;
	std::vector<std::uint32_t> cells;
	bool operator==(const line &) const = default;
};

line line_of(const device_node *provider, const std::uint32_t *args, int count)
{
	line l { provider, std::vector<std::uint32_t>(args, args + count) };
	if (l.cells.size() >= 2)
		l.cells.pop_back();
	return l;
}

bool is_gpio_property(std::string_view name)
{
	return name == "gpios" || name == "gpio" || name.ends_with("-gpios") ||
	       name.ends_with("-gpio");
}

// Calls @each with every line the gpio property @p of @np names, as far as
// its entries parse (quietly: this is not a lookup the kernel makes).
template <typename F>
void lines_named(const device_node::property &p, F each)
{
	const auto *cur = static_cast<const std::uint8_t *>(p.value());
	const std::uint8_t *end = cur + static_cast<std::ptrdiff_t>(p.length() / 4) * 4;
	for (int index = 0; cur < end; index++) {
		const std::uint32_t handle = cell_at(cur);
		cur += 4;
		if (!handle)
			continue;
		device_node *provider = of_find_node_by_phandle(handle);
		u32 cells = 0;
		const bool sized =
			provider && !of_property_read_u32(provider, "#gpio-cells", &cells);
		of_node_put(provider);
		if (!sized || cells > MAX_PHANDLE_ARGS || std::ptrdiff_t(cells) > (end - cur) / 4)
			return;
		std::uint32_t args[MAX_PHANDLE_ARGS] = {};
		for (u32 i = 0; i < cells; i++)
			args[i] = cell_at(cur + std::size_t { 4 } * i);
		cur += std::size_t { 4 } * cells;
		each(index, line_of(provider, args, int(cells)));
	}
}

// Whether the provider's chip holds @l for a hog of its own: an available
// child with "gpio-hog" naming it (of_gpiochip_scan_gpios() requests each
// when the chip registers).
bool hogged(const line &l)
{
	for (const device_node *child = l.provider->child(); child; child = child->sibling()) {
		if (!is_available(child) || !has(child, "gpio-hog"))
			continue;
		u32 cells = 0;
		if (of_property_read_u32(l.provider, "#gpio-cells", &cells) || !cells ||
		    cells > MAX_PHANDLE_ARGS)
			return false;
		int size = 0;
		const auto *cur =
			static_cast<const std::uint8_t *>(of_get_property(child, "gpios", &size));
		for (int at = 0; cur && at + int(cells) * 4 <= size; at += int(cells) * 4) {
			std::uint32_t args[MAX_PHANDLE_ARGS] = {};
			for (u32 i = 0; i < cells; i++)
				args[i] = cell_at(cur + at + std::size_t { 4 } * i);
			if (line_of(l.provider, args, int(cells)) == l)
				return true;
		}
	}
	return false;
}

// Another gpio property of the tree naming @l ("NODE PROPERTY"), or "": the
// line is then requested by whichever consumer probes first, and the other
// meets -EBUSY.
std::string other_consumer(const device_node *np, const std::string &property, int index,
			   const line &l)
{
	for (const device_node *at = live_root(); at; at = next_node(at))
		for (const auto &p : at->properties()) {
			if (!is_gpio_property(p.name()))
				continue;
			std::string found;
			lines_named(p, [&](int i, const line &other) {
				const bool self = at == np && property == p.name() && i == index;
				if (found.empty() && !self && other == l)
					found = node_path(at) + " " + p.name();
			});
			if (!found.empty())
				return found;
		}
	return "";
}

// of_get_named_gpiod_flags() and gpiod_request() for entry @index of
// @property on @np: -ENOENT past the list, the parse's -EINVAL, the chip's
// -EPROBE_DEFER while its node is disabled (no device, no driver), -EBUSY
// for a line the chip hogs; else the line (result 1, the provider in @node,
// the cells in @values).
outcome named_gpio(const device_node *np, const std::string &property, int index)
{
	outcome o;
	o.strings.push_back(property);
	struct of_phandle_args args {};
	o.result =
		__of_parse_phandle_with_args(np, property.c_str(), "#gpio-cells", -1, index, &args);
	if (o.result)
		return o;
	device_node *provider = args.np;
	const line l = line_of(provider, args.args, args.args_count);
	if (has(provider, "gpio-map")) {
		o.not_known = "the provider " + node_path(provider) +
			      " maps the entry through \"gpio-map\", which is not modelled";
	} else if (!is_available(provider)) {
		o.result = -EPROBE_DEFER; // no device for a disabled node registers its chip
	} else if (!has(provider, "gpio-controller")) {
		o.not_known = "the node named, " + node_path(provider) +
			      ", is not a gpio controller: whether a chip registers for it is not "
			      "known";
	} else if (hogged(l)) {
		o.result = -EBUSY;
	} else if (const std::string other = other_consumer(np, property, index, l);
		   !other.empty()) {
		o.not_known = "the line is named by " + other +
			      " too: which of them requests it first is not known";
	} else {
		o.result = 1;
		o.node = of_node_get(provider);
		for (int i = 0; i < args.args_count; i++)
			o.values.push_back({ args.args[i], false });
	}
	of_node_put(provider);
	return o;
}

} // namespace

std::optional<gpio_lookup> find_gpio(const device_node *np,
				     const std::optional<std::string> &con_id)
{
	for (const char *suffix : { "gpios", "gpio" }) {
		const std::string name = gpio_name(con_id, suffix);
		if (has(np, name))
			return gpio_lookup { name, "" };
	}
	return con_id ? legacy_gpio(np, *con_id) : std::nullopt;
}

outcome gpio_get(const call &c, bool optional, bool legacy)
{
	outcome o;
	if (!c.node) {
		o.not_known = "the device has no device-tree node: gpiolib's lookup tables decide";
		return o;
	}
	const bool array = c.fn->name.find("_array") != std::string_view::npos;
	// of_find_gpio(): each name in turn while its entry is not found.
	for (const char *suffix : { "gpios", "gpio" }) {
		const std::string name = gpio_name(c.string, suffix);
		if (!has(c.node, name))
			continue;
		if (array) {
			// Every entry is requested in turn: not modelled.
			o.strings.push_back(name);
			o.not_known = "each line of the array is the gpio provider's to give";
			return o;
		}
		o = named_gpio(c.node, name, static_cast<int>(c.index));
		if (o.result != -ENOENT || !o.not_known.empty())
			return o;
	}
	if (legacy && c.string)
		if (const auto found = legacy_gpio(c.node, *c.string)) {
			o.strings = { found->property };
			o.not_known = "found only through a legacy name that needs " +
				      found->needs_config;
			return o;
		}
	// Board-file lookup tables come next; device-tree boards have none.
	o = outcome {};
	o.result = optional ? 0 : -ENOENT;
	return o;
}

// gpiod_count() of a device with a node: the first name with entries
// counts them; with none (or a list that does not parse), the lookup
// tables, which a device-tree board has none of: -ENOENT.
outcome gpio_count(const call &c)
{
	outcome o;
	if (!c.node) {
		o.not_known = "the device has no device-tree node: gpiolib's lookup tables decide";
		return o;
	}
	const bool fsl_spi = of_device_is_compatible(c.node, "fsl,spi") ||
			     of_device_is_compatible(c.node, "aeroflexgaisler,spictrl") ||
			     of_device_is_compatible(c.node, "ibm,ppc4xx-spi");
	if (c.string == "cs" && fsl_spi && has(c.node, "gpios")) {
		o.strings.push_back("gpios");
		o.not_known =
			"an SPI controller's chip selects, counted only with CONFIG_SPI_MASTER";
		return o;
	}
	for (const char *suffix : { "gpios", "gpio" }) {
		const std::string name = gpio_name(c.string, suffix);
		const int count = of_count_phandle_with_args(c.node, name.c_str(), "#gpio-cells");
		if (count > 0) {
			o.strings.push_back(name);
			o.result = count;
			return o;
		}
	}
	o.result = -ENOENT;
	return o;
}

} // namespace tavik::host::kernel_api
