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

driver_result probe_driver(const host::device_tree &tree, const translation_unit &unit,
			   const std::string &file, const registered_driver &d,
			   const std::vector<read_row> &file_rows, const bounds &limits)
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
	const binding b = bind_driver(tree, d);
	out.not_bound = b.not_bound;
	for (const auto &n : b.nodes) {
		probe_context ctx;
		ctx.tu = unit.get();
		ctx.main_file = unit.main_file();
		ctx.shown = file;
		ctx.node = n.np;
		ctx.match_data = n.entry->data;
		ctx.compatible = n.entry->compatible;
		ctx.id_table = d.id_table_var;
		ctx.limits = limits;
		probe_result r = explore_probe(ctx, d.probe, file_rows);
		r.node = path_of(n.np);
		out.probes.push_back(std::move(r));
	}
	return out;
}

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
					const bounds &limits)
{
	const host::live_tree live(tree);
	const std::uint32_t saved_mask = tavik_log_mask();
	tavik_set_log_mask(TAVIK_LOG_DEFAULT_MASK);
	std::vector<driver_result> results;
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
			results.push_back(probe_driver(tree, *parsed.unit, parsed.file, d,
						       parsed.rows, limits));
			results.back().file_reads = parsed.rows;
		}
	}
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
