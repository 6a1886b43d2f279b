// SPDX-License-Identifier: GPL-2.0
#include "tools/schema/example.h"

#include "tools/common/errors.h"

extern "C" {
#include <libfdt.h>
}

#include <cstdio>
#include <cstring>
#include <optional>

namespace tavik::tool::schema {

namespace {

// Renders device-tree nodes as source text, either from a compiled blob or from a binding model.
// For a blob, write_node walks one node recursively and asks reference_cells whether a property's
// name implies phandles. If it does, references_source tries to resolve them; whatever it can't
// resolve falls back to value_source, which picks a form from the bytes alone. For a model,
// defaults_source builds a single flat node from accepted values and fallbacks. The blob is only
// read, so node offsets stay valid throughout a walk.
constexpr const char *indent = "    ";

// A blob stores no property types, so the bytes must decide. Strings need a final NUL, a non-empty
// first string and no two NULs in a row: "a\0b\0" passes, "a\0\0" does not. Quotes and backslashes
// are refused because value_source copies the text between quotes without escaping it.
bool printable_strings(const char *data, int len)
{
	if (len == 0 || data[len - 1] != '\0' || data[0] == '\0')
		return false;
	for (int i = 0; i < len; ++i) {
		const unsigned char c = static_cast<unsigned char>(data[i]);
		if (c == '\0' ? (i > 0 && data[i - 1] == '\0')
			      : (c < 0x20 || c > 0x7e || c == '"' || c == '\\'))
			return false;
	}
	return true;
}

std::string value_source(const char *data, int len)
{
	if (len == 0)
		return "";
	char buf[16];
	std::string text;
	if (printable_strings(data, len)) {
		// Each step skips one string and its NUL: "ab\0c\0" has length 5, so start goes 0, 3, 5
		// and the loop ends. Building a std::string from a bare pointer relies on the final NUL
		// that printable_strings checked.
		for (int start = 0; start < len;
		     start += static_cast<int>(std::string(data + start).size()) + 1)
			text += (text.empty() ? "\"" : ", \"") + std::string(data + start) + "\"";
		return " = " + text;
	}
	// Cells are stored big-endian, so the bytes 00 00 00 0a become <0xa>. A length such as 6 is no
	// whole number of cells and goes on to the byte form.
	if (len % 4 == 0) {
		for (int i = 0; i < len; i += 4) {
			std::snprintf(buf, sizeof buf, "0x%x",
				      fdt32_to_cpu(*reinterpret_cast<const fdt32_t *>(data + i)));
			text += (i ? " " : "") + std::string(buf);
		}
		return " = <" + text + ">";
	}
	for (int i = 0; i < len; ++i) {
		std::snprintf(buf, sizeof buf, "%02x", static_cast<unsigned char>(data[i]));
		text += (i ? " " : "") + std::string(buf);
	}
	return " = [" + text + "]";
}

// The cell that gives the argument count after each phandle of a property
// holding references with arguments, "" for references alone; none for a
// property that holds no references.
std::optional<std::string> reference_cells(const std::string &name)
{
	const auto ends = [&](const std::string &end) {
		// The size test comes first because the subtraction would wrap around for a name shorter
		// than the suffix.
		return name.size() >= end.size() &&
		       name.compare(name.size() - end.size(), end.size(), end) == 0;
	};
	if (name == "gpios" || ends("-gpios") || ends("-gpio"))
		return "#gpio-cells";
	static const std::map<std::string, std::string> with_args = {
		{ "clocks", "#clock-cells" },
		{ "resets", "#reset-cells" },
		{ "pwms", "#pwm-cells" },
		{ "phys", "#phy-cells" },
		{ "io-channels", "#io-channel-cells" },
		{ "interrupts-extended", "#interrupt-cells" },
		{ "thermal-sensors", "#thermal-sensor-cells" },
	};
	if (const auto it = with_args.find(name); it != with_args.end())
		return it->second;
	if (ends("-supply") || name == "interrupt-parent" || name == "monitored-battery" ||
	    name == "power-supplies" || name == "memory-region")
		return "";
	return std::nullopt;
}

// How @node's phandle is written: its label, or its path.
std::string reference_to(const void *fdt, int node)
{
	char path[512];
	// A path that does not fit the buffer makes this fail; the empty result tells
	// references_source to give up on the property.
	if (fdt_get_path(fdt, node, path, sizeof path) != 0)
		return {};
	const int symbols = fdt_path_offset(fdt, "/__symbols__");
	int prop = 0;
	// In __symbols__ the property name is the label and the value is the node's path, so this is a
	// reverse search by value. The first label found wins when a node has several.
	if (symbols >= 0)
		fdt_for_each_property_offset(prop, fdt, symbols)
		{
			int len = 0;
			const char *label = nullptr;
			const auto *value = static_cast<const char *>(
				fdt_getprop_by_offset(fdt, prop, &label, &len));
			if (value && len > 0 && std::string(value, strnlen(value, len)) == path)
				return "&" + std::string(label);
		}
	return "&{" + std::string(path) + "}";
}

// The references of @data as source ("<&pmic 5 0>, <&gpio2 1 0>"); none
// where a phandle names no node or its argument count is not known.
std::optional<std::string> references_source(const void *fdt, const std::string &cells_name,
					     const char *data, int len)
{
	if (len == 0 || len % 4 != 0)
		return std::nullopt;
	const auto *cells = reinterpret_cast<const fdt32_t *>(data);
	const int n = len / 4;
	std::string text;
	for (int i = 0; i < n;) {
		// A phandle of 0 is an error to libfdt, so a list with an empty slot is written as plain
		// cells as a whole, never as a mix of references and numbers.
		const int target = fdt_node_offset_by_phandle(fdt, fdt32_to_cpu(cells[i]));
		if (target < 0)
			return std::nullopt;
		int args = 0;
		if (!cells_name.empty()) {
			int size = 0;
			const auto *count = static_cast<const fdt32_t *>(
				fdt_getprop(fdt, target, cells_name.c_str(), &size));
			if (!count || size != 4)
				return std::nullopt;
			args = static_cast<int>(fdt32_to_cpu(*count));
		}
		// The count comes from the target node, not from this property, so it is checked before
		// the inner loop reads the arguments. With n = 3, i = 0 and args = 3, 4 > 3 ends the
		// attempt.
		if (args < 0 || i + 1 + args > n)
			return std::nullopt;
		const std::string ref = reference_to(fdt, target);
		if (ref.empty())
			return std::nullopt;
		text += (text.empty() ? "<" : ", <") + ref;
		char buf[16];
		for (int a = 1; a <= args; ++a) {
			std::snprintf(buf, sizeof buf, " 0x%x", fdt32_to_cpu(cells[i + a]));
			text += buf;
		}
		text += ">";
		// Entries may differ in length, since each target states its own count. With two arguments
		// for both targets, six cells are read at i = 0 and i = 3.
		i += 1 + args;
	}
	return " = " + text;
}

void write_node(const void *fdt, int offset, const std::string &prefix, std::string &out)
{
	out += prefix + fdt_get_name(fdt, offset, nullptr) + " {\n";
	int prop = 0;
	fdt_for_each_property_offset(prop, fdt, offset)
	{
		int len = 0;
		const char *name = nullptr;
		const auto *data =
			static_cast<const char *>(fdt_getprop_by_offset(fdt, prop, &name, &len));
		// These numbers only serve references, which are written as labels or paths; dtc assigns
		// phandles again when it compiles the text.
		if (std::string(name) == "phandle" || std::string(name) == "linux,phandle")
			continue;
		const auto cells = reference_cells(name);
		const auto refs = cells ? references_source(fdt, *cells, data, len) : std::nullopt;
		out += prefix + indent + name + refs.value_or(value_source(data, len)) + ";\n";
	}
	// Children come after all properties, the order device-tree source demands within a node.
	int child = 0;
	fdt_for_each_subnode(child, fdt, offset) write_node(fdt, child, prefix + indent, out);
	out += prefix + "};\n";
}

// An integer as a one-cell property of @bits bits.
std::string cell_source(unsigned bits, std::int64_t value)
{
	// dtc takes a negative number in a cell list only as a parenthesised expression, so -5 becomes
	// <(-5)>. A 16-bit 5 becomes "/bits/ 16 <5>"; a width of 0 or 32 gets no prefix.
	const std::string number =
		value < 0 ? "(" + std::to_string(value) + ")" : std::to_string(value);
	return (bits && bits != 32 ? "/bits/ " + std::to_string(bits) + " " : std::string()) + "<" +
	       number + ">";
}

// @text as a device-tree source string.
std::string quoted(const std::string &text)
{
	std::string out = "\"";
	for (const char c : text)
		out += c == '"' || c == '\\' ? std::string("\\") + c : std::string(1, c);
	return out + "\"";
}

} // namespace

std::string node_source(const std::vector<std::uint8_t> &blob, const std::string &path)
{
	const void *fdt = blob.data();
	const int offset = fdt_path_offset(fdt, path.c_str());
	if (offset < 0)
		throw tool_error("no node " + path + " in the example tree");
	std::string out;
	write_node(fdt, offset, "", out);
	return out;
}

std::string defaults_source(const binding_model &model,
			    const std::map<std::string, std::string> &accepted)
{
	std::string out = "device {\n";
	out += std::string(indent) + "compatible = \"" +
	       (model.compatibles.empty() ? std::string() : model.compatibles.front()) + "\";\n";
	// An accepted value wins over a fallback. Phandles are exempt from the first branch, as this
	// example holds no other node to refer to. A property with neither a value nor a usable
	// default is left out.
	for (const auto &prop : model.node.properties) {
		auto given = accepted.find(prop.name);
		if (given != accepted.end() && prop.kind != value_kind::phandle)
			out += std::string(indent) + prop.name +
			       (given->second.empty() ? "" : " = " + given->second) + ";\n";
		else if (prop.fallback && prop.kind == value_kind::integer && !prop.type.is_array)
			out += std::string(indent) + prop.name + " = " +
			       cell_source(prop.type.bits, *prop.fallback) + ";\n";
		else if (const auto text = string_default(prop))
			out += std::string(indent) + prop.name + " = " + quoted(*text) + ";\n";
	}
	return out + "};\n";
}

} // namespace tavik::tool::schema
