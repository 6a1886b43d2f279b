// SPDX-License-Identifier: GPL-2.0
#include "tools/probe/analyse.h"
#include "tools/probe/log_mask.h"

#include "host/node.h"
#include "src/log/log_tag.h"
#include "tools/common/errors.h"
#include "tools/driver/translation_unit.h"
#include "tools/probe/binding.h"
#include "tools/probe/explore.h"
#include "tools/probe/file_reads.h"
#include "tools/probe/kernel_api.h"
#include "tools/probe/mfd_sources.h"
#include "tools/probe/registration.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <set>
#include <system_error>
#include <thread>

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

probe_context context_for(const parsed_driver &pf, const registered_driver &d, const bounds &limits)
{
	probe_context ctx;
	ctx.tu = pf.unit->get();
	ctx.main_file = pf.unit->main_file();
	ctx.shown = pf.file;
	ctx.id_table = d.id_table_var;
	ctx.limits = limits;
	ctx.others = pf.others.get();
	return ctx;
}

// The parsed driver and registration whose cursors a probe is run with:
// the shared ones, or a thread's own copies of them.
struct probe_unit {
	const parsed_driver *parsed;
	const registered_driver *d;
};

// The node mfd_add_device() gives a cell (drivers/mfd/mfd-core.c:218-246
// of Linux 6.1): the first available child of @parent compatible with the
// cell's of_compatible.  When the only compatible children are disabled,
// the cell is not added at all (@disabled names the first).
device_node *cell_node(device_node *parent, const std::string &compatible, device_node *&disabled)
{
	disabled = nullptr;
	for (device_node *c : host::children(parent)) {
		if (host::compatible_score(c, compatible.c_str()) <= 0)
			continue;
		if (host::is_available(c))
			return c;
		if (!disabled)
			disabled = c;
	}
	return nullptr;
}

// Every MFD driver a cell may bind through: those given, then those found
// in the tree for the driver @pf.
std::vector<const parsed_driver *> mfd_drivers(const std::vector<parsed_driver> &files,
					       const parsed_driver &pf)
{
	std::vector<const parsed_driver *> out;
	out.reserve(files.size() + pf.mfds.size());
	for (const auto &f : files)
		out.push_back(&f);
	for (const auto &m : pf.mfds)
		out.push_back(m.get());
	return out;
}

// Where a cell is added: the node its probe runs on (null for a cell
// without of_compatible) below the MFD device's node.
struct cell_site {
	device_node *parent = nullptr;
	device_node *node = nullptr;
};

// The cells a driver without a match table binds to: those of its name that
// the given MFD drivers add for each node they bind.  Reads only the
// registrations, so that a board where no cell is added loads no unit.
// When there is none, @why says why.
std::vector<cell_site> cell_sites(const host::device_tree &tree,
				  const std::vector<const parsed_driver *> &mfds,
				  const registered_driver &d, std::string &why)
{
	std::vector<cell_site> sites;
	std::vector<std::string> reasons;
	bool found_cell = false;
	for (const parsed_driver *mfd : mfds)
		for (const auto &cell : mfd->reg.cells) {
			if (cell.name != d.driver_name)
				continue;
			found_cell = true;
			for (const auto &parent : mfd->reg.drivers) {
				if (parent.of_match.empty())
					continue;
				const binding b = bind_driver(tree, parent);
				if (b.not_bound)
					reasons.push_back("its MFD " + mfd->file + ": " +
							  *b.not_bound);
				for (const auto &n : b.nodes) {
					device_node *disabled = nullptr;
					device_node *node =
						cell.of_compatible.empty()
							? nullptr
							: cell_node(n.np, cell.of_compatible,
								    disabled);
					if (disabled && !node)
						reasons.push_back("its node " + path_of(disabled) +
								  " is disabled: " + mfd->file +
								  " does not add the cell there");
					else
						sites.push_back({ n.np, node });
				}
			}
		}
	why.clear();
	for (const auto &r : reasons)
		why += (why.empty() ? "" : "; ") + r;
	if (why.empty())
		why = found_cell ? "the MFD driver adding its cell binds no node"
				 : "the driver has no of_device_id table (it binds by the name \"" +
					   d.driver_name +
					   "\", as the cell of an MFD driver that is not given)";
	return sites;
}

// Runs the cell driver's probe at each of its @sites.
void probe_cells(const std::vector<cell_site> &sites, const probe_unit &unit, const bounds &limits,
		 driver_result &out)
{
	for (const auto &site : sites) {
		probe_context ctx = context_for(*unit.parsed, *unit.d, limits);
		ctx.cell_parent = site.parent;
		ctx.node = site.node;
		probe_result r = explore_probe(ctx, unit.d->probe, unit.parsed->rows);
		r.node = path_of(site.node ? site.node : site.parent);
		out.probes.push_back(std::move(r));
	}
}

// Whether @d binds as the cell of an MFD driver rather than by a table.
bool binds_as_cell(const registered_driver &d)
{
	return d.of_match.empty() && d.table_left_out.empty() && !d.driver_name.empty();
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

void explore_bound(driver_result &out, const probe_unit &unit, const registered_driver &shared,
		   const binding &b, const bounds &limits)
{
	const parsed_driver &pf = *unit.parsed;
	const registered_driver &d = *unit.d;
	for (const auto &n : b.nodes) {
		probe_context ctx = context_for(pf, d, limits);
		ctx.node = n.np;
		// The same entry of the unit's own table.
		ctx.match_data = d.of_match[std::size_t(n.entry - shared.of_match.data())].data;
		ctx.compatible = n.entry->compatible;
		probe_result r = explore_probe(ctx, d.probe, pf.rows);
		r.node = path_of(n.np);
		out.probes.push_back(std::move(r));
	}
}

// A driver that may probe on this board, waiting for its probes to run.
struct bound_driver {
	std::size_t result;
	const parsed_driver *parsed;
	const registered_driver *d;
	binding b;
	std::vector<cell_site> cells; // for a driver binding as an MFD cell
};

// What a copy must share with the driver it copies: every cursor is looked
// up by position, so the registrations must be the same, in the same order.
bool same_registrations(const registration &a, const registration &b)
{
	if (a.drivers.size() != b.drivers.size() || a.cells.size() != b.cells.size() ||
	    a.compatibles != b.compatibles)
		return false;
	for (std::size_t i = 0; i < a.drivers.size(); i++) {
		const registered_driver &x = a.drivers[i];
		const registered_driver &y = b.drivers[i];
		if (x.name != y.name || x.probe_name != y.probe_name ||
		    clang_Cursor_isNull(x.probe) != clang_Cursor_isNull(y.probe) ||
		    x.of_match.size() != y.of_match.size())
			return false;
		for (std::size_t e = 0; e < x.of_match.size(); e++)
			if (x.of_match[e].compatible != y.of_match[e].compatible)
				return false;
	}
	return true;
}

// Runs @work(i) for each i below @count on up to @jobs threads.
template <typename Work>
void run_parallel(std::size_t count, unsigned jobs, const Work &work)
{
	std::atomic<std::size_t> next { 0 };
	auto worker = [&] {
		for (std::size_t i = next.fetch_add(1); i < count; i = next.fetch_add(1))
			work(i);
	};
	const unsigned n = unsigned(std::max<std::size_t>(1, std::min<std::size_t>(jobs, count)));
	std::vector<std::jthread> threads;
	// A thread the system will not start leaves its share to the others.
	try {
		for (unsigned t = 1; t < n; t++)
			threads.emplace_back(worker);
	} catch (const std::system_error &) {
	}
	worker();
}

parsed_driver load_parsed(const std::string &file, std::unique_ptr<translation_unit> unit)
{
	parsed_driver d;
	d.file = file;
	d.unit = std::move(unit);
	d.reg = find_registration(d.unit->get());
	std::vector<std::string> probes;
	for (const auto &r : d.reg.drivers)
		probes.push_back(r.probe_name);
	d.rows = reads_in_file(d.unit->get(), d.unit->main_file(), file, probes);
	return d;
}

// @file as a user would name it who named the driver @driver: relative
// when they gave a relative name.
std::string shown_beside(const std::string &file, const std::string &driver)
{
	return std::filesystem::path(driver).is_absolute()
		       ? file
		       : std::filesystem::relative(file).lexically_normal().string();
}

bool names_cell(const parsed_driver &mfd, const std::string &name)
{
	return std::ranges::any_of(mfd.reg.cells,
				   [&](const mfd_cell &c) { return c.name == name; });
}

// The MFD drivers of the tree that add a cell @d binds as, when none of
// @given does.  Parses in limited children: no other thread may run.
void find_mfds(parsed_driver &d, const std::vector<const parsed_driver *> &given,
	       const scan_options &options)
{
	for (const auto &r : d.reg.drivers) {
		if (!binds_as_cell(r) || std::ranges::any_of(given, [&](const parsed_driver *g) {
			    return names_cell(*g, r.driver_name);
		    }))
			continue;
		for (const auto &file : mfd_sources_naming(r.driver_name, d.file)) {
			try {
				auto mfd = std::make_unique<parsed_driver>(load_parsed(
					shown_beside(file, d.file),
					std::make_unique<translation_unit>(file, options)));
				if (!names_cell(*mfd, r.driver_name))
					continue;
				std::cerr << (command_name() + ": note: " + d.file +
					      " binds as the cell \"" + r.driver_name + "\" of " +
					      mfd->file + ", found in the kernel tree\n");
				d.mfds.push_back(std::move(mfd));
			} catch (const tool_error &e) {
				std::cerr << (command_name() + ": note: " + e.what() +
					      " (its cells are not bound)\n");
			}
		}
	}
}

// What a driver reaches beyond its file, found once every driver of the
// run is parsed: the other files it calls into, the MFD drivers it is a
// cell of.
void reach_beyond(std::vector<parsed_driver *> drivers, const scan_options &options)
{
	const std::vector<const parsed_driver *> given(drivers.begin(), drivers.end());
	for (parsed_driver *d : drivers) {
		d->others = other_files::find(*d->unit, d->file, options);
		find_mfds(*d, given, options);
	}
}

// The files of every driver's other files (other_files::wanted) parsed at
// once, up to @jobs children together: a file that cannot be parsed lets
// the next file defining its functions be parsed, in further rounds.
// Forks the parsing children: no other thread may run.
void parse_wanted(const std::vector<other_files::wanted_files> &wants, const scan_options &options,
		  unsigned jobs, other_files::parses &parsed)
{
	std::set<std::string> failed;
	for (;;) {
		std::vector<std::string> need;
		std::set<std::string> seen;
		for (const auto &w : wants)
			for (const auto &path : w.to_parse(failed))
				if (!parsed.contains(path) && seen.insert(path).second)
					need.push_back(path);
		if (need.empty())
			return;
		auto results = saved_parse::parse_all(need, options, jobs);
		for (std::size_t i = 0; i < need.size(); ++i) {
			if (!results[i].parse)
				failed.insert(need[i]);
			parsed.emplace(need[i], std::move(results[i]));
		}
	}
}

// The other files of the drivers @out[first, first + count) found, parsed
// together and loaded on the threads; then every unit of them unloaded.
void reach_other_files(std::vector<parse_outcome> &out, std::size_t first, std::size_t count,
		       const scan_options &options, unsigned jobs, other_files::parses &parsed)
{
	std::vector<other_files::wanted_files> wants(count);
	run_parallel(count, jobs, [&](std::size_t k) {
		if (const auto &d = out[first + k].driver)
			wants[k] = other_files::wanted(*d->unit, d->file, options);
	});
	parse_wanted(wants, options, jobs, parsed);
	std::vector<std::vector<std::string>> notes(count);
	run_parallel(count, jobs, [&](std::size_t k) {
		if (auto &d = out[first + k].driver) {
			d->others = other_files::from_parses(wants[k], parsed, notes[k]);
			d->unit->unload();
			d->others->unload();
		}
	});
	for (const auto &each : notes)
		for (const auto &note : each)
			std::cerr << note;
}

// find_mfds() for every driver at once: the MFD files of the tree parsed
// together, loaded on the threads, their units unloaded once read.
void find_all_mfds(std::vector<parse_outcome> &out, const scan_options &options, unsigned jobs)
{
	std::vector<const parsed_driver *> given;
	for (auto &o : out)
		if (o.driver)
			given.push_back(&*o.driver);
	struct wanted_mfd {
		parsed_driver *driver;
		std::string cell;
		std::string file;
		std::unique_ptr<parsed_driver> loaded;
		std::string error;
	};
	std::vector<wanted_mfd> wanted;
	std::vector<std::string> files;
	std::set<std::string> seen;
	for (auto &o : out) {
		if (!o.driver)
			continue;
		for (const auto &r : o.driver->reg.drivers) {
			if (!binds_as_cell(r) ||
			    std::ranges::any_of(given, [&](const parsed_driver *g) {
				    return names_cell(*g, r.driver_name);
			    }))
				continue;
			for (auto &file : mfd_sources_naming(r.driver_name, o.driver->file)) {
				if (seen.insert(file).second)
					files.push_back(file);
				wanted.push_back({ &*o.driver, r.driver_name, file, nullptr, "" });
			}
		}
	}
	auto results = saved_parse::parse_all(files, options, jobs);
	std::map<std::string, saved_parse::parsed_or_error> parsed;
	for (std::size_t i = 0; i < files.size(); ++i)
		parsed.emplace(files[i], std::move(results[i]));
	run_parallel(wanted.size(), jobs, [&](std::size_t i) {
		wanted_mfd &w = wanted[i];
		const auto &p = parsed.at(w.file);
		if (!p.parse) {
			w.error = p.error;
			return;
		}
		try {
			w.loaded = std::make_unique<parsed_driver>(
				load_parsed(shown_beside(w.file, w.driver->file),
					    std::make_unique<translation_unit>(p.parse)));
			w.loaded->unit->unload();
		} catch (const tool_error &e) {
			w.error = e.what();
		}
	});
	for (auto &w : wanted) {
		if (!w.loaded) {
			std::cerr << (command_name() + ": note: " + w.error +
				      " (its cells are not bound)\n");
			continue;
		}
		if (!names_cell(*w.loaded, w.cell))
			continue;
		std::cerr << (command_name() + ": note: " + w.driver->file +
			      " binds as the cell \"" + w.cell + "\" of " + w.loaded->file +
			      ", found in the kernel tree\n");
		w.driver->mfds.push_back(std::move(w.loaded));
	}
}

} // namespace

namespace {

void load_one(parse_outcome &out, const std::string &file,
	      std::shared_ptr<const saved_parse> &saved)
{
	if (!saved)
		return;
	try {
		out.driver =
			load_parsed(file, std::make_unique<translation_unit>(std::move(saved)));
	} catch (const tool_error &e) {
		out.error = e.what();
	}
}

} // namespace

std::vector<parse_outcome> parse_each(const std::vector<std::string> &files,
				      const scan_options &options, unsigned jobs, bool unload_units)
{
	std::vector<parse_outcome> out(files.size());
	std::vector<std::shared_ptr<const saved_parse>> saved(files.size());
	// The parsing children, @jobs at once, are forked and awaited by this
	// thread alone: a child runs libclang after the fork, so no other thread
	// may hold a lock (the allocator's, under a sanitizer) when it is forked.
	auto parses = saved_parse::parse_all(files, options, jobs);
	for (std::size_t i = 0; i < files.size(); ++i) {
		saved[i] = std::move(parses[i].parse);
		out[i].error = std::move(parses[i].error);
	}
	if (!unload_units) {
		run_parallel(files.size(), jobs,
			     [&](std::size_t i) { load_one(out[i], files[i], saved[i]); });
		// The other files parse in children too: once every loading
		// thread is done.
		std::vector<parsed_driver *> loaded;
		for (auto &o : out)
			if (o.driver)
				loaded.push_back(&*o.driver);
		reach_beyond(loaded, options);
		return out;
	}
	// A batch of drivers at a time, a driver a job: loaded on the threads,
	// the other files each calls into found once they are done (parsing in
	// children), then every unit of the batch unloaded, so that no more
	// than a batch of units (some 50 MiB each) is ever loaded at once.
	const std::size_t batch = std::max(jobs, 1u);
	other_files::parses others; // kept for the drivers of later batches
	for (std::size_t first = 0; first < files.size(); first += batch) {
		const std::size_t count = std::min(batch, files.size() - first);
		run_parallel(count, jobs, [&](std::size_t k) {
			load_one(out[first + k], files[first + k], saved[first + k]);
		});
		reach_other_files(out, first, count, options, jobs, others);
	}
	find_all_mfds(out, options, jobs);
	return out;
}

driver_copies::driver_copies(const std::vector<parsed_driver> &shared, std::size_t max_idle,
			     std::size_t max_loaded)
    : shared_(shared), free_(shared.size()), max_idle_(max_idle),
      max_loaded_(std::max<std::size_t>(1, max_loaded))
{}

std::unique_ptr<parsed_driver> driver_copies::evict_oldest()
{
	const std::size_t oldest = idle_order_.front();
	idle_order_.pop_front();
	auto &free = free_[oldest];
	std::unique_ptr<parsed_driver> evicted = std::move(free.front());
	free.erase(free.begin());
	return evicted;
}

driver_copies::lease::lease(driver_copies &owner, const parsed_driver &shared)
    : owner_(owner), index_(std::size_t(&shared - owner.shared_.data()))
{
	std::unique_ptr<parsed_driver> evicted;
	{
		std::unique_lock guard(owner_.lock_);
		auto &free = owner_.free_[index_];
		owner_.returned_.wait(guard, [&] {
			return !free.empty() || owner_.loaded_ < owner_.max_loaded_ ||
			       !owner_.idle_order_.empty();
		});
		if (!free.empty()) {
			copy_ = std::move(free.back());
			free.pop_back();
			auto &order = owner_.idle_order_;
			order.erase(std::find(order.rbegin(), order.rend(), index_).base() - 1);
			return;
		}
		if (owner_.loaded_ < owner_.max_loaded_)
			owner_.loaded_++;
		else // another driver's idle copy makes room for this one
			evicted = owner_.evict_oldest();
	}
	evicted.reset();
	try {
		copy_ = std::make_unique<parsed_driver>(
			load_parsed(shared.file, shared.unit->load_copy()));
		if (shared.others)
			copy_->others = shared.others->load_copy();
	} catch (...) {
		copy_.reset();
		{
			const std::lock_guard guard(owner_.lock_);
			owner_.loaded_--;
		}
		owner_.returned_.notify_one();
		throw;
	}
	if (!same_registrations(copy_->reg, shared.reg)) {
		copy_.reset();
		{
			const std::lock_guard guard(owner_.lock_);
			owner_.loaded_--;
		}
		owner_.returned_.notify_one();
		throw tool_error(shared.file + ": its parse loaded again registers other drivers");
	}
}

driver_copies::lease::~lease()
{
	std::unique_ptr<parsed_driver> evicted;
	{
		const std::lock_guard guard(owner_.lock_);
		owner_.free_[index_].push_back(std::move(copy_));
		owner_.idle_order_.push_back(index_);
		if (owner_.idle_order_.size() > owner_.max_idle_) {
			evicted = owner_.evict_oldest();
			owner_.loaded_--;
		}
	}
	owner_.returned_.notify_all();
}

std::vector<parsed_driver> parse_drivers(const std::vector<std::string> &files,
					 const scan_options &options)
{
	std::vector<parsed_driver> parsed;
	parsed.reserve(files.size());
	for (const auto &file : files)
		parsed.push_back(
			load_parsed(file, std::make_unique<translation_unit>(file, options)));
	std::vector<parsed_driver *> all;
	all.reserve(parsed.size());
	for (auto &p : parsed)
		all.push_back(&p);
	reach_beyond(all, options);
	return parsed;
}

std::vector<driver_result> probe_parsed(const host::device_tree &tree,
					const std::vector<parsed_driver> &drivers,
					const bounds &limits, driver_copies *copies)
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
			none.registers_driver = false;
			none.file_reads = parsed.rows;
			results.push_back(std::move(none));
			continue;
		}
		for (const auto &d : parsed.reg.drivers) {
			binding b;
			results.push_back(bind_result(parsed, d, b, tree));
			driver_result &out = results.back();
			std::vector<cell_site> cells;
			if (!out.not_bound && binds_as_cell(d)) {
				std::string why;
				cells = cell_sites(tree, mfd_drivers(drivers, parsed), d, why);
				if (cells.empty())
					out.not_bound = why;
			}
			if (!out.not_bound && (!cells.empty() || !b.nodes.empty()))
				bound.push_back({ results.size() - 1, &parsed, &d, std::move(b),
						  std::move(cells) });
		}
	}
	if (bound.empty())
		return results;
	const log_mask_scope mask(TAVIK_LOG_DEFAULT_MASK);
	for (const auto &one : bound) {
		probe_unit unit { one.parsed, one.d };
		std::optional<driver_copies::lease> copy;
		if (copies) {
			copy.emplace(*copies, *one.parsed);
			unit.parsed = &copy->get();
			unit.d = &unit.parsed->reg.drivers[std::size_t(
				one.d - one.parsed->reg.drivers.data())];
		}
		if (binds_as_cell(*one.d))
			probe_cells(one.cells, unit, limits, results[one.result]);
		else
			explore_bound(results[one.result], unit, *one.d, one.b, limits);
	}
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
