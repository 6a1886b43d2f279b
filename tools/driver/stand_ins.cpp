// SPDX-License-Identifier: GPL-2.0
#include "tools/driver/stand_ins.h"

#include "tools/driver/clang_cursor.h"

#include <array>
#include <string_view>
#include <utility>

namespace tavik::tool {

namespace {

// The kernel's own integer types (<linux/types.h>), with their widths.
constexpr std::array<std::pair<std::string_view, std::string_view>, 17> kernel_types = { {
	{ "u8", "unsigned char" },
	{ "u16", "unsigned short" },
	{ "u32", "unsigned int" },
	{ "u64", "unsigned long long" },
	{ "s8", "signed char" },
	{ "s16", "short" },
	{ "s32", "int" },
	{ "s64", "long long" },
	{ "__u8", "unsigned char" },
	{ "__u16", "unsigned short" },
	{ "__u32", "unsigned int" },
	{ "__u64", "unsigned long long" },
	{ "__s8", "signed char" },
	{ "__s16", "short" },
	{ "__s32", "int" },
	{ "__s64", "long long" },
	{ "bool", "_Bool" },
} };

// The kernel's <linux/stddef.h> constants.
constexpr std::array<std::pair<std::string_view, int>, 2> kernel_constants = { {
	{ "false", 0 },
	{ "true", 1 },
} };

// The text between the first pair of quotes of @message after @prefix, or "".
std::string quoted_name(const std::string &message, std::string_view prefix)
{
	if (!message.starts_with(prefix))
		return "";
	const auto end = message.find('\'', prefix.size());
	return end == std::string::npos ? "" : message.substr(prefix.size(), end - prefix.size());
}

bool is_kernel_type(const std::string &name)
{
	for (const auto &entry : kernel_types)
		if (entry.first == name)
			return true;
	return false;
}

std::string type_definition(const std::string &name)
{
	for (const auto &[kernel_name, c_type] : kernel_types)
		if (kernel_name == name)
			return "typedef " + std::string(c_type) + " " + name + ";\n";
	return "typedef int " + name + ";\n";
}

std::string identifier_declaration(const std::string &name)
{
	for (const auto &[kernel_name, value] : kernel_constants)
		if (kernel_name == name)
			return "enum { " + name + " = " + std::to_string(value) + " };\n";
	return "extern int " + name + ";\n";
}

} // namespace

bool stand_ins::learn(CXTranslationUnit tu)
{
	bool added = false;
	for (const std::string &text : clang::diagnostics(tu)) {
		if (const auto type = quoted_name(text, "unknown type name '"); !type.empty())
			added |= types_.insert(type).second;
		// Where a statement or a cast begins with an unknown type, clang
		// takes it for an identifier.
		if (const auto id = quoted_name(text, "use of undeclared identifier '");
		    !id.empty())
			added |= (is_kernel_type(id) ? types_ : identifiers_).insert(id).second;
		if (!match_entry_ && text.find("incomplete") != std::string::npos &&
		    text.find("struct of_device_id") != std::string::npos)
			added = match_entry_ = true;
	}
	return added;
}

std::string stand_ins::text() const
{
	std::string text;
	for (const auto &type : types_)
		text += type_definition(type);
	for (const auto &id : identifiers_)
		text += identifier_declaration(id);
	// <linux/mod_devicetable.h>'s entry: without it clang drops the table.
	if (match_entry_)
		text += "struct of_device_id { char name[32]; char type[32]; "
			"char compatible[128]; const void *data; };\n";
	return text;
}

} // namespace tavik::tool
