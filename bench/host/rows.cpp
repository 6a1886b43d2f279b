// SPDX-License-Identifier: GPL-2.0
#include "bench/host/rows.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <fstream>
#include <stdexcept>

namespace tavik::bench {

// Turns measured rows into the JSON file, computing each row's ratio on the way and offering the
// number formatting used in figures and notes.
std::optional<double> ratio(const row &r)
{
	if (!r.goal)
		return std::nullopt;
	if (*r.goal == 0)
		return r.value == 0 ? 0 : 1e9;
	return r.value / *r.goal;
}

std::string grouped(int n)
{
	const std::string digits = std::to_string(n);
	std::string out;
	for (std::size_t i = 0; i < digits.size(); i++) {
		// A comma goes in wherever a multiple of three digits remains, but not right after a minus
		// sign: -1000 becomes "-1,000", while -100 stays "-100".
		if (i > 0 && digits[i - 1] != '-' && (digits.size() - i) % 3 == 0)
			out += ',';
		out += digits[i];
	}
	return out;
}

std::string fixed(double v, int digits)
{
	char text[64];
	std::snprintf(text, sizeof(text), "%.*f", digits, v);
	return text;
}

void write_rows(const std::vector<row> &rows, const std::filesystem::path &out)
{
	nlohmann::json all = nlohmann::json::array();
	for (const row &r : rows) {
		nlohmann::json j = { { "figure", r.figure }, { "value", r.value } };
		const std::optional<double> q = ratio(r);
		// Rows without a goal still carry both keys, as null.
		j["goal"] = r.goal ? nlohmann::json(*r.goal) : nlohmann::json(nullptr);
		j["ratio"] = q ? nlohmann::json(*q) : nlohmann::json(nullptr);
		if (!r.note.empty())
			j["note"] = r.note;
		all.push_back(std::move(j));
	}
	std::ofstream file(out);
	file << all.dump(2) << '\n';
	// Closing first flushes the buffer, so the test below catches a failed write as well as a
	// failed open.
	file.close();
	if (!file)
		throw std::runtime_error(out.string() + ": cannot write");
}

} // namespace tavik::bench
