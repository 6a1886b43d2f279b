// SPDX-License-Identifier: GPL-2.0
#include "tools/probe/analyse.h"

#include "src/log/log_tag.h"
#include "tools/check/check_run.h"
#include "tools/driver/translation_unit.h"
#include "tools/probe/binding.h"
#include "tools/probe/explore.h"
#include "tools/probe/file_reads.h"
#include "tools/probe/kernel_api.h"
#include "tools/probe/registration.h"

namespace tavik::tool::probe {

namespace {

std::string path_of(const device_node *np)
{
	const std::string p = host::node_path(np);
	return p.empty() ? "/" : p;
}

// The driver's result before its probes run: its compatibles, and why it
// binds nothing, or the nodes it binds.  Reads the live tree only.
driver_result bind_result(const std::string &file, const registered_driver &d, binding &b,
			  const host::device_tree &tree)
{
	driver_result out;
	out.file = file;
	for (const auto &e : d.of_match)
		out.compatibles.push_back(e.compatible);
	if (clang_Cursor_isNull(d.probe)) {
		out.not_bound =
			"the probe " +
			(d.probe_name.empty() ? std::string("function") : d.probe_name + "()") +
			" of " + d.name + " is not defined in the file";
		return out;
	}
	b = bind_driver(tree, d);
	out.not_bound = b.not_bound;
	return out;
}

void explore_bound(driver_result &out, const translation_unit &unit, const registered_driver &d,
		   const binding &b, const std::vector<read_row> &file_rows, const bounds &limits)
{
	for (const auto &n : b.nodes) {
		probe_context ctx;
		ctx.tu = unit.get();
		ctx.main_file = unit.main_file();
		ctx.shown = out.file;
		ctx.node = n.np;
		ctx.match_data = n.entry->data;
		ctx.compatible = n.entry->compatible;
		ctx.id_table = d.id_table_var;
		ctx.limits = limits;
		probe_result r = explore_probe(ctx, d.probe, file_rows);
		r.node = path_of(n.np);
		out.probes.push_back(std::move(r));
	}
}

// A driver bound on this board, waiting for its probes to run.
struct bound_driver {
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
	const host::live_tree live(tree);
	std::vector<driver_result> results;
	std::vector<bound_driver> bound;
	for (const auto &parsed : drivers) {
		if (parsed.reg.drivers.empty()) {
			driver_result none;
			none.file = parsed.file;
			none.compatibles = parsed.reg.compatibles;
			none.not_bound = "the file registers no platform, i2c or spi driver";
			none.file_reads = parsed.rows;
			results.push_back(std::move(none));
			continue;
		}
		for (const auto &d : parsed.reg.drivers) {
			binding b;
			results.push_back(bind_result(parsed.file, d, b, tree));
			results.back().file_reads = parsed.rows;
			if (!b.nodes.empty())
				bound.push_back({ results.size() - 1, &parsed, &d, std::move(b) });
		}
	}
	if (bound.empty())
		return results;
	// The parsed sources are shared: their probes run one board at a time.
	std::unique_lock<std::mutex> guard;
	if (interpretation)
		guard = std::unique_lock(*interpretation);
	const std::uint32_t saved_mask = tavik_log_mask();
	tavik_set_log_mask(TAVIK_LOG_DEFAULT_MASK);
	for (const auto &one : bound)
		explore_bound(results[one.result], *one.parsed->unit, *one.d, one.b,
			      one.parsed->rows, limits);
	tavik_set_log_mask(saved_mask);
	return results;
}

std::vector<driver_result> probe_drivers(const host::device_tree &tree,
					 const std::vector<std::string> &files,
					 const scan_options &options, const bounds &limits)
{
	return probe_parsed(tree, parse_drivers(files, options), limits);
}

} // namespace tavik::tool::probe
