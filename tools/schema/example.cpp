// SPDX-License-Identifier: GPL-2.0
#include "tools/schema/example.h"

#include "tools/common/errors.h"

extern "C" {
#include <libfdt.h>
}

#include <cstdio>

namespace tavik::tool::schema {

namespace {

constexpr const char *indent = "    ";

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
		for (int start = 0; start < len;
		     start += static_cast<int>(std::string(data + start).size()) + 1)
			text += (text.empty() ? "\"" : ", \"") + std::string(data + start) + "\"";
		return " = " + text;
	}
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
		if (std::string(name) == "phandle" || std::string(name) == "linux,phandle")
			continue;
		out += prefix + indent + name + value_source(data, len) + ";\n";
	}
	int child = 0;
	fdt_for_each_subnode(child, fdt, offset) write_node(fdt, child, prefix + indent, out);
	out += prefix + "};\n";
}

// An integer as a one-cell property of @bits bits.
std::string cell_source(unsigned bits, std::int64_t value)
{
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
