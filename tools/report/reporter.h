// SPDX-License-Identifier: GPL-2.0
//
// The ways a check's results are written: each format is one reporter over
// the run's one result model (matrix::matrix_result; a single board is a run
// of one), and a new format is one new file with its entry in formats().
#pragma once

#include "tools/matrix/matrix_run.h"
#include "tools/report/paths.h"

#include <memory>
#include <ostream>
#include <span>
#include <string>
#include <string_view>

namespace tavik::tool::report {

struct options {
	bool wide = false;   // values in full
	bool colour = false; // terminal colours on statuses
	bool all = false;    // every row and every board where a driver does not bind
	std::string version; // the tool's, as SARIF names it
	path_roots roots;    // what the paths are shown relative to
};

class reporter {
public:
	reporter() = default;
	reporter(const reporter &) = delete;
	reporter &operator=(const reporter &) = delete;
	virtual ~reporter() = default;

	virtual void write(std::ostream &out, const matrix::matrix_result &run) const = 0;
};

struct format {
	std::string_view name; // "table", "json", "junit", "sarif"
	std::unique_ptr<reporter> (*make)(const options &opts);
};

// Every format, the table first.
std::span<const format> formats();

// The reporter of the format named @name; throws std::out_of_range for a
// name formats() does not hold.
std::unique_ptr<reporter> make_reporter(std::string_view name, const options &opts);

// Each format's reporter, as formats() lists them.
std::unique_ptr<reporter> table_reporter(const options &opts);
std::unique_ptr<reporter> json_reporter(const options &opts);
std::unique_ptr<reporter> junit_reporter(const options &opts);
std::unique_ptr<reporter> sarif_reporter(const options &opts);

} // namespace tavik::tool::report
