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
		ctx.limits = limits;
		probe_result r = explore_probe(ctx, d.probe, file_rows);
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
	std::vector<driver_result> results;
	for (const auto &file : files) {
		const translation_unit unit(file, options);
		const registration reg = find_registration(unit.get());
		std::vector<std::string> probes;
		for (const auto &d : reg.drivers)
			probes.push_back(d.probe_name);
		const auto rows = reads_in_file(unit.get(), unit.main_file(), file, probes);
		if (reg.drivers.empty()) {
			driver_result none;
			none.file = file;
			none.compatibles = reg.compatibles;
			none.not_bound = "the file registers no platform, i2c or spi driver";
			none.file_reads = rows;
			results.push_back(std::move(none));
			continue;
		}
		for (const auto &d : reg.drivers) {
			results.push_back(probe_driver(tree, unit, file, d, rows, limits));
			results.back().file_reads = rows;
		}
	}
	tavik_set_log_mask(saved_mask);
	return results;
}

} // namespace tavik::tool::probe
