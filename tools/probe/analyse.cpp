// SPDX-License-Identifier: GPL-2.0
#include "tools/probe/analyse.h"

#include "host/node.h"
#include "src/log/log_tag.h"
#include "tools/check/check_run.h"
#include "tools/driver/translation_unit.h"
#include "tools/probe/binding.h"
#include "tools/probe/explore.h"
#include "tools/probe/file_reads.h"
#include "tools/probe/kernel_api.h"
#include "tools/probe/registration.h"

#include <memory>

namespace tavik::tool::probe {

namespace {

std::string path_of(const device_node *np)
{
	const std::string p = host::node_path(np);
	return p.empty() ? "/" : p;
}

struct parsed_file {
	std::string file;
	std::unique_ptr<translation_unit> unit;
	registration reg;
	std::vector<read_row> rows;
};

probe_context context_for(const parsed_file &pf, const registered_driver &d, const bounds &limits)
{
	probe_context ctx;
	ctx.tu = pf.unit->get();
	ctx.main_file = pf.unit->main_file();
	ctx.shown = pf.file;
	ctx.id_table = d.id_table_var;
	ctx.limits = limits;
	return ctx;
}

// The child of @parent whose compatible list holds @compatible.
device_node *cell_node(device_node *parent, const std::string &compatible)
{
	for (device_node *c : host::children(parent))
		if (host::compatible_score(c, compatible.c_str()) > 0)
			return c;
	return nullptr;
}

// A driver without a match table binds to the cells of its name that the
// given MFD drivers add for each node they bind.
void bind_cells(const host::device_tree &tree, const std::vector<parsed_file> &files,
		const parsed_file &pf, const registered_driver &d, const bounds &limits,
		driver_result &out)
{
	std::vector<std::string> reasons;
	bool found_cell = false;
	for (const auto &mfd : files)
		for (const auto &cell : mfd.reg.cells) {
			if (cell.name != d.driver_name)
				continue;
			found_cell = true;
			for (const auto &parent : mfd.reg.drivers) {
				if (parent.of_match.empty())
					continue;
				const binding b = bind_driver(tree, parent);
				if (b.not_bound)
					reasons.push_back("its MFD " + mfd.file + ": " +
							  *b.not_bound);
				for (const auto &n : b.nodes) {
					probe_context ctx = context_for(pf, d, limits);
					ctx.cell_parent = n.np;
					ctx.node = cell.of_compatible.empty()
							   ? nullptr
							   : cell_node(n.np, cell.of_compatible);
					probe_result r = explore_probe(ctx, d.probe, pf.rows);
					r.node = path_of(ctx.node ? ctx.node : n.np);
					out.probes.push_back(std::move(r));
				}
			}
		}
	if (!out.probes.empty())
		return;
	std::string why;
	for (const auto &r : reasons)
		why += (why.empty() ? "" : "; ") + r;
	out.not_bound = !why.empty() ? why
			: found_cell
				? "the MFD driver adding its cell binds no node"
				: "the driver has no of_device_id table (it binds by the name \"" +
					  d.driver_name +
					  "\", as the cell of an MFD driver that is not given)";
}

driver_result probe_driver(const host::device_tree &tree, const std::vector<parsed_file> &files,
			   const parsed_file &pf, const registered_driver &d, const bounds &limits)
{
	driver_result out;
	out.file = pf.file;
	out.file_reads = pf.rows;
	for (const auto &e : d.of_match)
		out.compatibles.push_back(e.compatible);
	if (clang_Cursor_isNull(d.probe)) {
		out.not_bound =
			"the probe " +
			(d.probe_name.empty() ? std::string("function") : d.probe_name + "()") +
			" of " + d.name + " is not defined in the file";
		return out;
	}
	if (d.of_match.empty() && !d.driver_name.empty()) {
		bind_cells(tree, files, pf, d, limits, out);
		return out;
	}
	const binding b = bind_driver(tree, d);
	out.not_bound = b.not_bound;
	for (const auto &n : b.nodes) {
		probe_context ctx = context_for(pf, d, limits);
		ctx.node = n.np;
		ctx.match_data = n.entry->data;
		ctx.compatible = n.entry->compatible;
		probe_result r = explore_probe(ctx, d.probe, pf.rows);
		r.node = path_of(n.np);
		out.probes.push_back(std::move(r));
	}
	return out;
}

} // namespace

std::vector<driver_result> probe_drivers(const host::device_tree &tree,
					 const std::vector<std::string> &files,
					 const scan_options &options, const bounds &limits)
{
	const host::live_tree live(tree);
	const std::uint32_t saved_mask = tavik_log_mask();
	tavik_set_log_mask(TAVIK_LOG_DEFAULT_MASK);
	std::vector<parsed_file> parsed;
	for (const auto &file : files) {
		parsed_file &pf = parsed.emplace_back();
		pf.file = file;
		pf.unit = std::make_unique<translation_unit>(file, options);
		pf.reg = find_registration(pf.unit->get());
		std::vector<std::string> probes;
		for (const auto &d : pf.reg.drivers)
			probes.push_back(d.probe_name);
		pf.rows = reads_in_file(pf.unit->get(), pf.unit->main_file(), file, probes);
	}
	std::vector<driver_result> results;
	for (const auto &pf : parsed) {
		if (pf.reg.drivers.empty()) {
			driver_result none;
			none.file = pf.file;
			none.compatibles = pf.reg.compatibles;
			none.not_bound = "the file registers no platform, i2c or spi driver";
			none.registers_driver = false;
			none.file_reads = pf.rows;
			results.push_back(std::move(none));
			continue;
		}
		for (const auto &d : pf.reg.drivers)
			results.push_back(probe_driver(tree, parsed, pf, d, limits));
	}
	tavik_set_log_mask(saved_mask);
	return results;
}

} // namespace tavik::tool::probe
