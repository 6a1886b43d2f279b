// SPDX-License-Identifier: GPL-2.0
//
// Figures as the benchmark table reads them: one JSON object a row.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tavik::bench {

struct row {
	std::string figure;	    // what was measured, with its unit
	double value;		    // the figure
	std::optional<double> goal; // the most the value may be; none: for information
	std::string note;	    // a short remark, or ""
};

// The row's ratio: value / goal; a goal of 0 is met only by a value of 0.
std::optional<double> ratio(const row &r);

// @n with its thousands grouped: "100,000".
std::string grouped(int n);

// @v with @digits digits after the point: fixed(2.345, 1) is "2.3".
std::string fixed(double v, int digits);

// Writes @rows as a JSON array of {figure, value, goal, ratio[, note]}.
void write_rows(const std::vector<row> &rows, const std::filesystem::path &out);

} // namespace tavik::bench
