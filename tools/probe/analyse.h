// SPDX-License-Identifier: GPL-2.0
//
// A driver's probes run over one board: its registrations, the nodes each
// binds, and for each the interpreted probe.
#pragma once

#include "host/device_tree.h"
#include "tools/driver/scan_options.h"
#include "tools/driver/translation_unit.h"
#include "tools/probe/bounds.h"
#include "tools/probe/other_files.h"
#include "tools/probe/probe_result.h"
#include "tools/probe/registration.h"

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace tavik::tool::probe {

// A driver's file parsed once, ready to be run over any number of boards.
struct parsed_driver {
	std::string file;
	std::unique_ptr<translation_unit> unit;
	registration reg;
	std::vector<read_row> rows; // every read of the file, for not-reached rows
	// The files of the tree defining functions the driver calls.
	std::unique_ptr<other_files> others;
	// For a driver that binds as an MFD cell and whose MFD driver is not
	// given: the MFD drivers of the tree whose mfd_cell tables name it.
	std::vector<std::unique_ptr<parsed_driver>> mfds;
};

// Parses each of @files (throws tool_error when one cannot be parsed).
std::vector<parsed_driver> parse_drivers(const std::vector<std::string> &files,
					 const scan_options &options);

// A file parsed as parse_drivers() does, or why it cannot be.
struct parse_outcome {
	std::optional<parsed_driver> driver;
	std::string error; // the tool_error's message, when no driver
};

// Parses each of @files, then loads their units up to @jobs at once; one
// outcome per file, in order.  The parses run in their limited children one
// after another first, then the units are loaded, so that no child is
// forked while another thread runs.
// With @unload_units, each driver's unit (and those of the files it calls
// into) is unloaded once its registrations and reads are read: only copies
// loaded from the saved parses (driver_copies) can run its probes then.
std::vector<parse_outcome> parse_each(const std::vector<std::string> &files,
				      const scan_options &options, unsigned jobs,
				      bool unload_units = false);

// Loaded copies of a run's parsed drivers, shared by the threads of the run:
// a libclang unit is walked by one thread at a time, so a thread running a
// driver's probes leases a copy no other thread holds, loading one from the
// saved parse only when every copy is leased.  A driver thus has as many
// copies as threads ran its probes at once, not one a thread.
class driver_copies {
public:
	// At most @max_loaded copies are loaded at once, leased or idle: a
	// thread wanting another waits for one to come back, or unloads the
	// least recently used idle copy, so that memory is bounded whatever the
	// threads (a copy is some 50 MiB).  At most @max_idle of them stay
	// loaded while no thread leases them.
	explicit driver_copies(const std::vector<parsed_driver> &shared,
			       std::size_t max_idle = std::size_t(-1),
			       std::size_t max_loaded = std::size_t(-1));

	// A copy of @shared (one of the run's drivers) for this thread until the
	// lease is gone.  Throws tool_error when it cannot be loaded, or when
	// its registrations are not those of @shared.
	class lease {
	public:
		lease(driver_copies &owner, const parsed_driver &shared);
		~lease();
		lease(const lease &) = delete;
		lease &operator=(const lease &) = delete;
		const parsed_driver &get() const { return *copy_; }

	private:
		driver_copies &owner_;
		std::size_t index_;
		std::unique_ptr<parsed_driver> copy_;
	};

private:
	// Unloads the oldest idle copy (the lock held): the caller unloads it
	// once the lock is released.
	std::unique_ptr<parsed_driver> evict_oldest();

	const std::vector<parsed_driver> &shared_;
	std::mutex lock_;
	std::condition_variable returned_;
	std::vector<std::vector<std::unique_ptr<parsed_driver>>> free_; // per driver
	std::size_t max_idle_;
	std::size_t max_loaded_;
	std::size_t loaded_ = 0;	     // leased and idle
	std::deque<std::size_t> idle_order_; // the driver of each idle copy, oldest first
};

// As probe_drivers(), with the files parsed already.  Binding reads only
// @tree.  The probes of bound drivers run on copies leased from @copies
// when given, else on the shared units (by one thread at a time).
std::vector<driver_result> probe_parsed(const host::device_tree &tree,
					const std::vector<parsed_driver> &drivers,
					const bounds &limits = {}, driver_copies *copies = nullptr);

// One result per registered driver of each file (one with not_bound set
// for a file that registers none).  Makes @tree live for the duration.
// Throws tool_error when a file cannot be parsed.
std::vector<driver_result> probe_drivers(const host::device_tree &tree,
					 const std::vector<std::string> &files,
					 const scan_options &options, const bounds &limits = {});

} // namespace tavik::tool::probe
