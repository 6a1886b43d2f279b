// SPDX-License-Identifier: GPL-2.0
#include "tools/report/reporter.h"

#include <array>
#include <stdexcept>

namespace tavik::tool::report {

namespace {

// Pairs each format name with the function that builds its reporter, in one constant table that
// formats() hands out as a span and make_reporter() searches by exact name, throwing when none
// matches.
constexpr std::array all_formats = {
	format { "table", table_reporter },
	format { "json", json_reporter },
	format { "junit", junit_reporter },
	format { "sarif", sarif_reporter },
};

} // namespace

std::span<const format> formats()
{
	return all_formats;
}

std::unique_ptr<reporter> make_reporter(std::string_view name, const options &opts)
{
	for (const auto &f : all_formats)
		if (f.name == name)
			return f.make(opts);
	throw std::out_of_range("no report format " + std::string(name));
}

} // namespace tavik::tool::report
