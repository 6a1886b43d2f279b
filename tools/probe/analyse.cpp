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

// Runs the probes of parsed drivers against one board's tree and reports, per driver, the result
// at the nodes it binds or why it binds none. probe_parsed works in two passes: bind_result
// settles what can be settled from the match tables, then the drivers that may probe are explored,
// under the caller's mutex if there is one. Drivers without a table wait for the second pass,
// where bind_cells finds their nodes through the MFD drivers among the given files.
std::string path_of(const device_node *np)
{
	const std::string p = host::node_path(np);
	return p.empty() ? "/" : p;
}

// Fills what is common to the probes of a driver; the callers add the node and what goes with it.
// The unit is borrowed, so the parsed driver must outlive the context.
probe_context context_for(const parsed_driver &pf, const registered_driver &d, const bounds &limits)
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
void bind_cells(const host::device_tree &tree, const std::vector<parsed_driver> &files,
		const parsed_driver &pf, const registered_driver &d, const bounds &limits,
		driver_result &out)
{
	std::vector<std::string> reasons;
	// Tells a cell whose MFD driver binds nothing from a cell that no given file adds.
	bool found_cell = false;
	for (const auto &mfd : files)
		for (const auto &cell : mfd.reg.cells) {
			if (cell.name != d.driver_name)
				continue;
			found_cell = true;
			// Cells are recorded per file, not per driver, so the drivers in the file that have a
			// table are tried as the parent.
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
					// Null when the cell names no compatible or no child has it. The result is
					// then reported at the MFD's own node.
					ctx.node = cell.of_compatible.empty()
							   ? nullptr
							   : cell_node(n.np, cell.of_compatible);
					probe_result r = explore_probe(ctx, d.probe, pf.rows);
					r.node = path_of(ctx.node ? ctx.node : n.np);
					out.probes.push_back(std::move(r));
				}
			}
		}
	// One probe is enough to count as bound; reasons from other MFD drivers are then dropped.
	if (!out.probes.empty())
		return;
	std::string why;
	for (const auto &r : reasons)
		why += (why.empty() ? "" : "; ") + r;
	// The most specific reason wins: why the MFD did not bind, then that it binds no node, then
	// that no given file adds the cell.
	out.not_bound = !why.empty() ? why
			: found_cell
				? "the MFD driver adding its cell binds no node"
				: "the driver has no of_device_id table (it binds by the name \"" +
					  d.driver_name +
					  "\", as the cell of an MFD driver that is not given)";
}

// Whether @d binds as the cell of an MFD driver rather than by a table.
bool binds_as_cell(const registered_driver &d)
{
	return d.of_match.empty() && !d.driver_name.empty();
}

// The driver's result before its probes run: its compatibles, and why it
// binds nothing, or the nodes it binds.  Reads the live tree only.
driver_result bind_result(const parsed_driver &pf, const registered_driver &d, binding &b,
			  const host::device_tree &tree)
{
	driver_result out;
	out.file = pf.file;
	// Set before the early returns, so the file's reads are reported even when the driver binds
	// nothing.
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
	// Leaves both not_bound and the binding empty, which is why probe_parsed asks binds_as_cell as
	// well before it drops a driver.
	if (binds_as_cell(d))
		return out; // bound with its MFD driver, when the probes run
	b = bind_driver(tree, d);
	out.not_bound = b.not_bound;
	return out;
}

void explore_bound(driver_result &out, const parsed_driver &pf, const registered_driver &d,
		   const binding &b, const bounds &limits)
{
	for (const auto &n : b.nodes) {
		probe_context ctx = context_for(pf, d, limits);
		ctx.node = n.np;
		// Taken from the table entry that matched this node, so one driver may probe with
		// different data on different nodes.
		ctx.match_data = n.entry->data;
		ctx.compatible = n.entry->compatible;
		probe_result r = explore_probe(ctx, d.probe, pf.rows);
		r.node = path_of(n.np);
		out.probes.push_back(std::move(r));
	}
}

// A driver that may probe on this board, waiting for its probes to run.
struct bound_driver {
	// An index, not a pointer, because results still grows while these are gathered and may move
	// its elements.
	std::size_t result;
	const parsed_driver *parsed;
	const registered_driver *d;
	binding b;
};

} // namespace

std::vector<parsed_driver> parse_drivers(const std::vector<std::string> &files,
					 const scan_options &options)
{
	std::vector<parsed_driver> parsed;
	for (const auto &file : files) {
		parsed_driver d;
		d.file = file;
		d.unit = std::make_unique<translation_unit>(file, options);
		d.reg = find_registration(d.unit->get());
		// The probes' names are gathered first, as reads_in_file takes them together for the whole
		// file.
		std::vector<std::string> probes;
		for (const auto &r : d.reg.drivers)
			probes.push_back(r.probe_name);
		d.rows = reads_in_file(d.unit->get(), d.unit->main_file(), file, probes);
		parsed.push_back(std::move(d));
	}
	return parsed;
}

std::vector<driver_result> probe_parsed(const host::device_tree &tree,
					const std::vector<parsed_driver> &drivers,
					const bounds &limits, std::mutex *interpretation)
{
	// Held to the end of the function, so it covers both the binding and the probes.
	const host::live_tree live(tree);
	std::vector<driver_result> results;
	std::vector<bound_driver> bound;
	for (const auto &parsed : drivers) {
		// Such a file still gets one result, with registers_driver false and its reads kept.
		if (parsed.reg.drivers.empty()) {
			driver_result none;
			none.file = parsed.file;
			none.compatibles = parsed.reg.compatibles;
			none.not_bound = "the file registers no platform, i2c or spi driver";
			none.registers_driver = false;
			none.file_reads = parsed.rows;
			results.push_back(std::move(none));
			continue;
		}
		for (const auto &d : parsed.reg.drivers) {
			binding b;
			results.push_back(bind_result(parsed, d, b, tree));
			// A cell driver waits although its binding is empty; a driver with a table waits only
			// if it has nodes.
			const bool waits =
				!results.back().not_bound && (binds_as_cell(d) || !b.nodes.empty());
			if (waits)
				bound.push_back({ results.size() - 1, &parsed, &d, std::move(b) });
		}
	}
	// With nothing to explore, neither the mutex nor the log mask is touched.
	if (bound.empty())
		return results;
	// The parsed sources are shared: their probes run one board at a time.
	std::unique_lock<std::mutex> guard;
	// A null mutex means no locking; the caller then must not share the parsed sources between
	// threads.
	if (interpretation)
		guard = std::unique_lock(*interpretation);
	// Read, changed and put back under the lock, so runs sharing the mutex do not save each
	// other's temporary mask. Probes thus start from the default mask whatever the caller had set.
	const std::uint32_t saved_mask = tavik_log_mask();
	tavik_set_log_mask(TAVIK_LOG_DEFAULT_MASK);
	for (const auto &one : bound) {
		if (binds_as_cell(*one.d))
			bind_cells(tree, drivers, *one.parsed, *one.d, limits, results[one.result]);
		else
			explore_bound(results[one.result], *one.parsed, *one.d, one.b, limits);
	}
	tavik_set_log_mask(saved_mask);
	return results;
}

std::vector<driver_result> probe_drivers(const host::device_tree &tree,
					 const std::vector<std::string> &files,
					 const scan_options &options, const bounds &limits)
{
	// Passes no mutex, since the sources parsed here are used by this call alone.
	return probe_parsed(tree, parse_drivers(files, options), limits);
}

} // namespace tavik::tool::probe
