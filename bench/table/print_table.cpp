// SPDX-License-Identifier: GPL-2.0
//
// bench_table: prints the benchmark's figure files (bench/README.md) as one
// Markdown table: figure, value, goal, ratio and note, and a last line that
// counts the goals met and missed.
#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using nlohmann::json;

// Null gives an empty cell, which a row's goal or ratio may need. Whole values print without a
// decimal point and others with three significant digits, so 3.0 becomes 3 and 1234.5 becomes
// 1.23e+03. A string throws json's type error, which main catches.
std::string number(const json &n)
{
	if (n.is_null())
		return "";
	const double v = n.get<double>();
	char text[32];
	if (v == static_cast<double>(static_cast<long long>(v)))
		std::snprintf(text, sizeof(text), "%lld", static_cast<long long>(v));
	else
		std::snprintf(text, sizeof(text), "%.3g", v);
	return text;
}

json read_rows(const std::string &path)
{
	std::ifstream in(path);
	if (!in)
		throw std::runtime_error(path + ": cannot open");
	const auto rows = json::parse(in);
	if (!rows.is_array())
		throw std::runtime_error(path + ": not an array of rows");
	// Presence is tested first because a const json must not be indexed with a missing key. Goal
	// and ratio need only exist, so they may be null. All rows are checked before main prints the
	// file's first one.
	for (const auto &r : rows)
		if (!r.contains("figure") || !r["figure"].is_string() || !r.contains("value") ||
		    !r["value"].is_number() || !r.contains("goal") || !r.contains("ratio"))
			throw std::runtime_error(path +
						 ": a row lacks figure, value, goal or ratio");
	return rows;
}

} // namespace

int main(int argc, char **argv)
{
	CLI::App app { "Prints benchmark figure files as one table with every goal and ratio." };
	std::vector<std::string> files;
	app.add_option("files", files, "JSON figure files, printed in order")->required();
	CLI11_PARSE(app, argc, argv);

	try {
		int met = 0, missed = 0;
		std::cout << "| figure | value | goal | ratio | note |\n|---|---:|---:|---:|---|\n";
		for (const auto &f : files) {
			for (const auto &r : read_rows(f)) {
				const auto &ratio = r["ratio"];
				std::string mark;
				if (ratio.is_number()) {
					// A ratio of exactly 1.0 meets the goal and 1.02 misses it. A row with a null
					// ratio is printed but counted in neither total.
					const bool ok = ratio.get<double>() <= 1.0;
					(ok ? met : missed)++;
					mark = ok ? "" : " **missed**";
				}
				std::cout << "| " << r["figure"].get<std::string>() << " | "
					  << number(r["value"]) << " | " << number(r["goal"])
					  << " | " << number(ratio) << mark << " | "
					  << r.value("note", std::string()) << " |\n";
			}
		}
		std::cout << "\n" << met << " goals met, " << missed << " missed\n";
	} catch (const std::exception &e) {
		std::cerr << "bench_table: " << e.what() << "\n";
		return 1;
	}
	// Missed goals leave the exit status at 0; only an exception turns it into 1.
	return 0;
}
