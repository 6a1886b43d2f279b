// SPDX-License-Identifier: GPL-2.0
#include "tools/schema/call_sites.h"

#include "tools/driver/clang_cursor.h"

#include <clang-c/Index.h>

#include <filesystem>
#include <regex>

namespace tavik::tool::schema {

namespace {

// Walks the drivers' syntax trees for function calls and takes from their constant arguments what
// the interpreted reads leave open. Both public functions start from the same flat list of calls,
// gathered afresh each time: child_names picks the name arguments of child lookups, and
// add_fixed_lengths pairs each array property with the call that read it, by function name and
// FILE:LINE.
struct call_site {
	std::string callee;
	std::string at; // "FILE:LINE", the file without its folders
	std::vector<clang::constant> args;
};

// Also works on "FILE:LINE": "a/b/foo.c:120" gives "foo.c:120", so a read and a call match even
// where their paths are written differently.
std::string base_name(const std::string &file)
{
	return std::filesystem::path(file).filename().string();
}

std::vector<call_site> call_sites(CXTranslationUnit unit)
{
	std::vector<call_site> sites;
	clang_visitChildren(
		clang_getTranslationUnitCursor(unit),
		[](CXCursor c, CXCursor, CXClientData data) {
			if (!clang_Location_isFromMainFile(clang_getCursorLocation(c)))
				return CXChildVisit_Continue;
			if (clang_getCursorKind(c) != CXCursor_CallExpr)
				return CXChildVisit_Recurse;
			call_site site;
			site.callee = clang::spelling(c);
			const clang::location where = clang::where(c);
			site.at = base_name(where.file) + ":" + std::to_string(where.line);
			for (int i = 0; i < clang_Cursor_getNumArguments(c); ++i)
				site.args.push_back(clang::evaluate(
					clang_Cursor_getArgument(c, static_cast<unsigned>(i))));
			static_cast<std::vector<call_site> *>(data)->push_back(std::move(site));
			// Descending into a recorded call also finds calls nested in its arguments.
			return CXChildVisit_Recurse;
		},
		&sites);
	return sites;
}

std::vector<call_site> all_sites(const std::vector<probe::parsed_driver> &drivers)
{
	std::vector<call_site> sites;
	for (const auto &d : drivers)
		if (d.unit && d.unit->get())
			for (auto &s : call_sites(d.unit->get()))
				sites.push_back(std::move(s));
	return sites;
}

bool looks_up_child(const std::string &callee)
{
	return callee == "of_get_child_by_name" || callee == "of_get_available_child_by_name" ||
	       callee == "device_get_named_child_node" || callee == "fwnode_get_named_child_node";
}

// Readers that fail on fewer elements than asked for and read only those:
// of_property_read_u32_array, device_property_read_u8_array, ...
bool fixed_length_reader(const std::string &callee)
{
	static const std::regex reader(R"(^(of|device|fwnode)_property_read_u(8|16|32|64)_array$)");
	return std::regex_match(callee, reader);
}

void fix_lengths(node_model &node, const std::vector<call_site> &sites)
{
	for (auto &prop : node.properties) {
		probe::read_type &t = prop.type;
		// A length the interpreter already found is kept; zero in both counts means none is known.
		if (!t.is_array || t.is_count || t.min_items || t.max_items ||
		    !fixed_length_reader(prop.call))
			continue;
		const std::string from = base_name(prop.from);
		for (const auto &s : sites) {
			if (s.callee != prop.call || s.at != from || s.args.empty())
				continue;
			// The count is the reader's last argument: a call ending in `buf, 4)` sets both bounds
			// to 4. A count that is not constant, or not positive, leaves them unset.
			const auto &count = s.args.back().integer;
			if (count && *count > 0)
				t.min_items = t.max_items = static_cast<std::size_t>(*count);
			// The first call that matches decides, even when its count is unknown.
			break;
		}
	}
	for (auto &[name, child] : node.children)
		fix_lengths(child, sites);
}

} // namespace

std::set<std::string> child_names(const std::vector<probe::parsed_driver> &drivers)
{
	std::set<std::string> names;
	// The name is the second argument in each of these lookups; the size check must come before
	// the index.
	for (const auto &s : all_sites(drivers))
		if (looks_up_child(s.callee) && s.args.size() >= 2 && s.args[1].text &&
		    !s.args[1].text->empty())
			names.insert(*s.args[1].text);
	return names;
}

void add_fixed_lengths(binding_model &model, const std::vector<probe::parsed_driver> &drivers)
{
	fix_lengths(model.node, all_sites(drivers));
}

} // namespace tavik::tool::schema
