// SPDX-License-Identifier: GPL-2.0
#include "tools/probe/kernel_api.h"

#include "host/node.h"
#include "src/dt/kernel_services.h"

#include <cerrno>
#include <functional>
#include <map>

namespace tavik::tool::probe {

namespace {

device_node *parent_of(device_node *np)
{
	return np ? np->parent() : nullptr;
}

// The node of the device at @level above the probed one: a device's parent
// device is the one the driver core created for the node above (the bus,
// the MFD, the i2c adapter); the root has none.
device_node *device_node_at(device_node *np, unsigned level)
{
	for (unsigned i = 0; i < level && np; ++i)
		np = parent_of(np);
	return np && np->parent() ? np : (level == 0 ? np : nullptr);
}

bool available(const device_node *np)
{
	const char *status = nullptr;
	if (of_property_read_string(np, "status", &status) != 0)
		return true;
	return std::string_view(status) == "okay" || std::string_view(status) == "ok";
}

struct call_site {
	const std::vector<value> &args;
	api_outcome out;

	const value &arg(std::size_t i) const
	{
		static const value none = value::unknown("missing argument");
		return i < args.size() ? args[i] : none;
	}
	// Argument @i as a node; false (and not_evaluated set) when unknown.
	bool node(std::size_t i, device_node *&np)
	{
		const auto n = node_of(arg(i));
		if (!n) {
			out.not_evaluated = "argument " + std::to_string(i + 1) + ": " +
					    (arg(i).why.empty() ? "not a node" : arg(i).why);
			return false;
		}
		np = *n;
		return true;
	}
	bool text(std::size_t i, std::string &s)
	{
		if (arg(i).kind != value_kind::text) {
			out.not_evaluated = "argument " + std::to_string(i + 1) + ": " +
					    (arg(i).why.empty() ? "not a constant text" : arg(i).why);
			return false;
		}
		s = arg(i).text;
		return true;
	}
	bool integer(std::size_t i, std::int64_t &n)
	{
		if (arg(i).kind != value_kind::integer) {
			out.not_evaluated = "argument " + std::to_string(i + 1) + ": " +
					    (arg(i).why.empty() ? "not a constant" : arg(i).why);
			return false;
		}
		n = arg(i).integer;
		return true;
	}
	// A property read on argument @node_arg with the name at @prop_arg.
	bool read(std::size_t node_arg, std::size_t prop_arg, std::string &prop)
	{
		out.modelled = out.is_read = true;
		device_node *np = nullptr;
		if (!node(node_arg, np) || !text(prop_arg, prop))
			return false;
		out.np = np;
		out.has_node = true;
		out.property = prop;
		return true;
	}
	void lookup(device_node *np)
	{
		out.modelled = true;
		out.result = value::of_node(np);
	}
};

template <typename T>
void cells(call_site &c, int (*reader)(const device_node *, const char *, T *, size_t, size_t),
	   std::size_t count, unsigned bits, bool is_signed)
{
	std::string prop;
	if (!c.read(0, 1, prop))
		return;
	c.out.type.bits = bits;
	c.out.type.is_signed = is_signed;
	c.out.type.min_items = c.out.type.max_items = count;
	c.out.type.is_array = count != 1;
	c.out.output_arg = 2;
	std::vector<T> buf(count);
	// The kernel's fixed-size array read: at least @count elements, of
	// which @count are written; 0 on success.
	const int ret = reader(c.out.np, prop.c_str(), buf.data(), count, 0);
	c.out.result = value::number(ret < 0 ? ret : 0);
	if (ret < 0)
		return;
	value written;
	if (count == 1) {
		std::int64_t n = buf[0];
		if (is_signed)
			n = static_cast<std::int32_t>(buf[0]);
		written = value::number(n);
	} else {
		written.kind = value_kind::ints;
		for (T v : buf)
			written.numbers.push_back(v);
	}
	c.out.writes.emplace_back(2, written);
}

std::optional<std::size_t> count_arg(call_site &c, std::size_t i)
{
	std::int64_t n = 0;
	if (!c.integer(i, n))
		return std::nullopt;
	return n > 0 && n <= 4096 ? std::optional<std::size_t>(std::size_t(n)) : std::nullopt;
}

void read_string(call_site &c, std::size_t node_arg)
{
	std::string prop;
	if (!c.read(node_arg, node_arg + 1, prop))
		return;
	c.out.type.is_string = true;
	c.out.output_arg = node_arg + 2;
	const char *s = nullptr;
	const int ret = of_property_read_string(c.out.np, prop.c_str(), &s);
	c.out.result = value::number(ret);
	if (ret == 0)
		c.out.writes.emplace_back(node_arg + 2, value::of_text(s));
}

void read_bool(call_site &c, std::size_t node_arg)
{
	std::string prop;
	if (!c.read(node_arg, node_arg + 1, prop))
		return;
	c.out.type.is_flag = true;
	c.out.result = value::number(host::find_property(c.out.np, prop.c_str()) != nullptr);
}

const host::device_tree *current_tree = nullptr;

device_node *by_phandle(std::uint32_t phandle)
{
	if (!current_tree)
		return nullptr;
	for (device_node *np : current_tree->nodes()) {
		const auto *prop = host::find_property(np, "phandle");
		if (prop && prop->length() == 4) {
			const auto *b = static_cast<const std::uint8_t *>(prop->value());
			if ((std::uint32_t(b[0]) << 24 | std::uint32_t(b[1]) << 16 |
			     std::uint32_t(b[2]) << 8 | b[3]) == phandle)
				return np;
		}
	}
	return nullptr;
}

using handler = std::function<void(call_site &)>;

const std::map<std::string_view, handler> &handlers()
{
	static const std::map<std::string_view, handler> table = {
		{ "of_property_read_u8",
		  [](call_site &c) { cells<std::uint8_t>(c, of_property_read_variable_u8_array, 1, 8, false); } },
		{ "of_property_read_u16",
		  [](call_site &c) { cells<std::uint16_t>(c, of_property_read_variable_u16_array, 1, 16, false); } },
		{ "of_property_read_u32",
		  [](call_site &c) { cells<std::uint32_t>(c, of_property_read_variable_u32_array, 1, 32, false); } },
		{ "of_property_read_s32",
		  [](call_site &c) { cells<std::uint32_t>(c, of_property_read_variable_u32_array, 1, 32, true); } },
		{ "of_property_read_u32_array",
		  [](call_site &c) {
			  if (const auto n = count_arg(c, 3))
				  cells<std::uint32_t>(c, of_property_read_variable_u32_array, *n, 32, false);
			  else
				  c.out.modelled = c.out.is_read = true;
		  } },
		{ "of_property_read_string", [](call_site &c) { read_string(c, 0); } },
		{ "of_property_read_bool", [](call_site &c) { read_bool(c, 0); } },
		{ "device_property_read_bool", [](call_site &c) { read_bool(c, 0); } },
		{ "device_property_present", [](call_site &c) { read_bool(c, 0); } },
		{ "device_property_read_u32",
		  [](call_site &c) { cells<std::uint32_t>(c, of_property_read_variable_u32_array, 1, 32, false); } },
		{ "device_property_read_string", [](call_site &c) { read_string(c, 0); } },
		{ "of_get_parent",
		  [](call_site &c) {
			  device_node *np = nullptr;
			  c.out.modelled = true;
			  if (c.node(0, np))
				  c.lookup(parent_of(np));
		  } },
		{ "of_get_child_by_name",
		  [](call_site &c) {
			  device_node *np = nullptr;
			  std::string name;
			  c.out.modelled = true;
			  if (!c.node(0, np) || !c.text(1, name))
				  return;
			  device_node *found = nullptr;
			  for (device_node *ch = np ? np->child() : nullptr; ch && !found; ch = ch->sibling()) {
				  const char *nm = nullptr;
				  if (of_property_read_string(ch, "name", &nm) == 0 && name == nm)
					  found = ch;
			  }
			  c.lookup(found);
		  } },
		{ "of_get_next_child",
		  [](call_site &c) {
			  device_node *np = nullptr, *prev = nullptr;
			  c.out.modelled = true;
			  if (!c.node(0, np) || !c.node(1, prev))
				  return;
			  c.lookup(!np ? nullptr : prev ? prev->sibling() : np->child());
		  } },
		{ "of_get_next_available_child",
		  [](call_site &c) {
			  device_node *np = nullptr, *prev = nullptr;
			  c.out.modelled = true;
			  if (!c.node(0, np) || !c.node(1, prev))
				  return;
			  device_node *next = !np ? nullptr : prev ? prev->sibling() : np->child();
			  while (next && !available(next))
				  next = next->sibling();
			  c.lookup(next);
		  } },
		{ "of_find_node_by_path",
		  [](call_site &c) {
			  std::string path;
			  c.out.modelled = true;
			  if (c.text(0, path))
				  c.lookup(current_tree ? current_tree->find_node(path) : nullptr);
		  } },
		{ "of_parse_phandle",
		  [](call_site &c) {
			  std::string prop;
			  std::int64_t index = 0;
			  if (!c.read(0, 1, prop) || !c.integer(2, index))
				  return;
			  c.out.type.is_phandle = true;
			  const auto *p = host::find_property(c.out.np, prop.c_str());
			  device_node *found = nullptr;
			  if (p && index >= 0 && (index + 1) * 4 <= p->length()) {
				  const auto *b = static_cast<const std::uint8_t *>(p->value()) + index * 4;
				  found = by_phandle(std::uint32_t(b[0]) << 24 | b[1] << 16 | b[2] << 8 | b[3]);
			  }
			  c.out.result = value::of_node(found);
		  } },
		{ "of_device_is_available",
		  [](call_site &c) {
			  device_node *np = nullptr;
			  c.out.modelled = true;
			  if (c.node(0, np))
				  c.out.result = value::number(np && available(np));
		  } },
		{ "of_node_put", [](call_site &c) {
			  c.out.modelled = true;
			  c.out.result = value::number(0);
		  } },
	};
	return table;
}

} // namespace

void use_tree(const host::device_tree *tree)
{
	current_tree = tree;
}

std::optional<device_node *> node_of(const value &v)
{
	if (v.kind == value_kind::node)
		return v.np;
	if (v.kind == value_kind::device)
		return device_node_at(v.np, v.level);
	if (v.kind == value_kind::integer && v.integer == 0)
		return nullptr;
	return std::nullopt;
}

api_outcome call_kernel_api(std::string_view name, const std::vector<value> &args)
{
	const auto &table = handlers();
	const auto found = table.find(name);
	call_site site { args, {} };
	if (found == table.end())
		return site.out;
	found->second(site);
	if (site.out.not_evaluated)
		site.out.result = value::unknown(std::string(name) + "(): " + *site.out.not_evaluated);
	return site.out;
}

} // namespace tavik::tool::probe
