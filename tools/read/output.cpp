// SPDX-License-Identifier: GPL-2.0
#include "tools/read/output.h"
#include "host/kernel_log.h"

#include "tools/common/json_text.h"
#include "tools/common/text.h"

#include <nlohmann/json.hpp>

namespace tavik::tool {

namespace {

// Renders the outcome of one reader call with its log, as labelled lines or as JSON. The output
// kind decides in both forms whether data, out or neither appears. print_json() sets "call" and
// leaves the rest to add_outcome(), which adds to whatever object it is given. This indent is as
// wide as a label column such as "result: ".
constexpr std::string_view indent = "        ";

std::string result_text(int result)
{
	std::string text = std::to_string(result);
	if (result == -22)
		text += " (-EINVAL)";
	return text;
}

std::string data_text(const call_outcome &outcome)
{
	// A scalar outcome must hold an element, since at() throws on an empty vector; an empty array
	// simply prints as [].
	if (outcome.output == output_kind::scalar)
		return std::to_string(outcome.data.at(0));
	std::string text = "[";
	for (std::size_t i = 0; i < outcome.data.size(); ++i)
		text += (i ? ", " : "") + std::to_string(outcome.data[i]);
	return text + "]";
}

void print_log(std::ostream &os, const std::vector<host::log_record> &log)
{
	if (log.empty()) {
		os << "log:    (none)\n";
		return;
	}
	os << "log:";
	// The first record shares its line with "log:", which already fills 4 of the 8 columns.
	// Comparing addresses keeps a later record with equal content from being taken for the first.
	for (const auto &record : log)
		os << (&record == &log.front() ? indent.substr(4) : indent)
		   << visible(host::dmesg_line(record)) << '\n';
}

} // namespace

void print_text(std::ostream &os, const call_outcome &outcome,
		const std::vector<host::log_record> &log)
{
	os << "call:   " << visible(outcome.call_text) << '\n';
	os << "result: " << result_text(outcome.result) << '\n';
	if (outcome.output == output_kind::scalar || outcome.output == output_kind::array)
		os << "data:   " << data_text(outcome) << '\n';
	if (outcome.output == output_kind::string)
		os << "out:    " << (outcome.out ? c_quote(*outcome.out) : "NULL (not written)")
		   << '\n';
	print_log(os, log);
}

void add_outcome(nlohmann::ordered_json &json, const call_outcome &outcome,
		 const std::vector<host::log_record> &log)
{
	json["result"] = outcome.result;
	if (outcome.output == output_kind::scalar || outcome.output == output_kind::array)
		json["data"] = outcome.data;
	// The explicit JSON wrapper gives both branches one type, so that nullptr turns into a JSON
	// null.
	if (outcome.output == output_kind::string)
		json["out"] = outcome.out ? nlohmann::ordered_json(*outcome.out) : nullptr;
	// Creating the array up front makes an empty log appear as [] and not as null or a missing
	// key.
	json["log"] = nlohmann::ordered_json::array();
	for (const auto &record : log)
		json["log"].push_back({ { "level", record.level }, { "text", record.text } });
}

void print_json(std::ostream &os, const call_outcome &outcome,
		const std::vector<host::log_record> &log)
{
	// The ordered type keeps keys in insertion order, so "call" has to be set before add_outcome()
	// runs to come first.
	nlohmann::ordered_json json;
	json["call"] = outcome.function;
	add_outcome(json, outcome, log);
	// Texts from the tree or the command line need not be UTF-8.
	os << utf8_dump(json, -1) << '\n';
}

} // namespace tavik::tool
