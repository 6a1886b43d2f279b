// SPDX-License-Identifier: GPL-2.0
#include "tools/check/boardless_check.h"

#include "tools/matrix/findings.h"
#include "tools/matrix/source_map.h"
#include "tools/probe/analyse.h"
#include "tools/schema/binding_model.h"
#include "tools/schema/stand_in.h"
#include "tools/tree/dts_compiler.h"

#include <nlohmann/json.hpp>

#include <set>
#include <tuple>

namespace tavik::tool {

namespace {

// The properties of one stand-in node: name -> source text of the value.
using node_values = std::map<std::string, std::string>;

// The child node a stand-in device is given in the runs with one.
constexpr const char *stand_in_child = "/parent/device/child";

// Passes adding what the last run read and the tree lacked: each may reach
// reads the one before did not.
constexpr int max_fill_passes = 4;

// The properties of the device's node and of its child.
struct stand_in_values {
	node_values device, parent;
	std::optional<node_values> child;
};

struct compatible_runs {
	const std::vector<probe::parsed_driver> &drivers;
	const std::string &compatible;
	boardless_result &out;
	std::set<std::tuple<std::string, std::string, std::string>> seen;
};

std::string properties_text(const node_values &values, const std::string &indent)
{
	std::string text;
	for (const auto &[name, value] : values)
		text += indent + name + (value.empty() ? "" : " = " + value) + ";\n";
	return text;
}

// The stand-in tree of `tavik schema` (the device below a parent, a target
// for phandles), with the device's child when @v has one.
host::device_tree stand_in_tree(const std::string &compatible, const stand_in_values &v)
{
	const std::string child =
		v.child ? "\t\t\tchild {\n" + properties_text(*v.child, "\t\t\t\t") + "\t\t\t};\n"
			: "";
	const std::string text = "/dts-v1/;\n/ {\n\tstand_in_target: target {\n\t};\n\tparent {\n" +
				 properties_text(v.parent, "\t\t") +
				 "\t\tdevice {\n\t\t\tcompatible = \"" + compatible + "\";\n" +
				 properties_text(v.device, "\t\t\t") + child + "\t\t};\n\t};\n};\n";
	tree_input input { "<stand-in " + compatible + ">", false, false,
			   std::vector<std::uint8_t>(text.begin(), text.end()) };
	const std::vector<std::filesystem::path> none;
	return host::device_tree::from_blob(compile_dts(input, { none, false }));
}

node_values *values_of(stand_in_values &v, const std::string &node)
{
	if (node == schema::stand_in_node)
		return &v.device;
	if (node == schema::stand_in_parent)
		return &v.parent;
	if (node == stand_in_child && v.child)
		return &*v.child;
	return nullptr;
}

probe::board_result run_once(const compatible_runs &c, const stand_in_values &v)
{
	const host::device_tree tree = stand_in_tree(c.compatible, v);
	probe::board_result result;
	result.tree = "<stand-in " + c.compatible + ">";
	for (auto &d : probe::probe_parsed(tree, c.drivers))
		if (!d.probes.empty())
			result.drivers.push_back(std::move(d));
	return result;
}

// The unset findings of one run, each once per compatible.
void judge(compatible_runs &c, const stand_in_values &v, const std::string &left_out)
{
	const host::device_tree tree = stand_in_tree(c.compatible, v);
	probe::board_result result;
	result.tree = "<stand-in " + c.compatible + ">";
	for (auto &d : probe::probe_parsed(tree, c.drivers))
		if (!d.probes.empty())
			result.drivers.push_back(std::move(d));
	++c.out.runs;
	const matrix::source_map none;
	for (auto &f : matrix::board_findings({ tree, none }, result, false)) {
		if (f.kind != matrix::finding_kind::unset)
			continue;
		if (!c.seen.emplace(f.from.value_or(""), f.property.value_or(""), f.node).second)
			continue;
		c.out.findings.push_back({ c.compatible, left_out, std::move(f) });
	}
}

// Adds to @v every property the probe read on a stand-in node and did not
// find, with a value of the reader's type; whether any was added.
bool fill_from(const probe::board_result &result, stand_in_values &v)
{
	bool added = false;
	for (const auto &d : result.drivers)
		for (const auto &p : d.probes)
			for (const auto &row : p.reads) {
				if (!row.node || !row.property)
					continue;
				node_values *target = values_of(v, *row.node);
				if (!target || target->count(*row.property))
					continue;
				const auto text =
					schema::stand_in_value(schema::reader_type(row), 1);
				if (!text)
					continue;
				(*target)[*row.property] = *text;
				added = true;
			}
	return added;
}

// Every property the probe reads, from what it cannot do without.
stand_in_values every_read(const compatible_runs &c, stand_in_values v)
{
	for (int pass = 0; pass < max_fill_passes; ++pass)
		if (!fill_from(run_once(c, v), v))
			break;
	return v;
}

void check_compatible(compatible_runs &c, const node_values &required, bool with_child)
{
	stand_in_values base { required, {}, std::nullopt };
	if (with_child)
		base.child.emplace();
	const stand_in_values full = every_read(c, base);
	judge(c, full, "");
	const auto leave_out = [&](const std::string &node, const node_values &values) {
		for (const auto &[name, value] : values) {
			if (node == schema::stand_in_node && required.count(name))
				continue;
			stand_in_values less = full;
			values_of(less, node)->erase(name);
			std::string what = node;
			what.append(" ").append(name);
			judge(c, less, what);
		}
	};
	leave_out(schema::stand_in_node, full.device);
	leave_out(schema::stand_in_parent, full.parent);
	if (full.child)
		leave_out(stand_in_child, *full.child);
}

} // namespace

boardless_result check_without_board(const std::vector<std::string> &files,
				     const scan_options &options)
{
	const std::vector<probe::parsed_driver> drivers = probe::parse_drivers(files, options);
	const schema::stand_in_runs stand_ins = schema::run_without_board(drivers);
	boardless_result out;
	out.notes = stand_ins.notes;
	for (const auto &compatible : stand_ins.compatibles) {
		const auto values = stand_ins.values.find(compatible);
		if (values == stand_ins.values.end())
			continue;
		++out.compatibles;
		compatible_runs c { drivers, compatible, out, {} };
		// Without a child, then with one: a probe that walks its
		// children reads theirs only where there is one.
		for (const bool with_child : { false, true })
			check_compatible(c, values->second, with_child);
	}
	return out;
}

int print_boardless(std::ostream &out, const boardless_result &result, const check_request &request)
{
	bool fails = false;
	for (const auto &b : result.findings)
		fails = fails || (request.fail_on == matrix::fail_on::error
					  ? b.found.level == matrix::severity::error
					  : request.fail_on == matrix::fail_on::warning);
	if (request.json) {
		nlohmann::json findings = nlohmann::json::array();
		for (const auto &b : result.findings)
			findings.push_back({ { "compatible", b.compatible },
					     { "left_out", b.left_out },
					     { "kind", matrix::kind_name(b.found.kind) },
					     { "severity", matrix::severity_name(b.found.level) },
					     { "node", b.found.node },
					     { "property", b.found.property.value_or("") },
					     { "from", b.found.from.value_or("") },
					     { "message", b.found.message } });
		out << nlohmann::json { { "compatibles", result.compatibles },
					{ "runs", result.runs },
					{ "notes", result.notes },
					{ "findings", findings } }
				.dump(1)
		    << "\n";
		return fails ? 1 : 0;
	}
	for (const auto &b : result.findings)
		out << b.compatible << (b.left_out.empty() ? "" : " without " + b.left_out) << ": "
		    << matrix::severity_name(b.found.level) << " "
		    << matrix::kind_name(b.found.kind) << ": " << b.found.node << " "
		    << b.found.property.value_or("") << ": " << b.found.message << " ["
		    << b.found.from.value_or("?") << "]\n";
	for (const auto &note : result.notes)
		out << "note: " << note << "\n";
	out << result.compatibles << " compatibles on stand-in nodes, " << result.runs
	    << " runs; findings: " << result.findings.size() << " unset\n";
	return fails ? 1 : 0;
}

} // namespace tavik::tool
