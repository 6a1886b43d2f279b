// SPDX-License-Identifier: GPL-2.0
#include "bench/host/instructions.h"

#include "dt/kernel_services.h"
#include "host/device_tree.h"
#include "readers/reader_list.h"
#include "tavik.h"

#include <valgrind/callgrind.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string>

namespace tavik::bench {

namespace {

// Measures each reader in two separate passes. run_instruction_cases, running under callgrind,
// makes the calls of every case and has callgrind write one labelled profile per call;
// instruction_rows later reads those profiles from disk and turns them into rows. The passes share
// no memory, only the cases table and the strings built by label(), so a label must be spelled the
// same way in both. A case is measured as two pairs: by node (tavik against direct) and by
// compatible string (twin against twin-direct). The cost of an empty call is subtracted from every
// count.
constexpr const char *compat = "acme,pmic";
constexpr const char *tag = "bench";

// One reader by node and the service calls it makes on success, written
// out as a driver would make them itself.
struct reader_case {
	// Serves both as the first half of the profile's label and as the end of the reader's name in
	// the rows.
	const char *name;
	int (*tavik)(const device_node *np);
	// Takes no node because it finds its own by compat; direct below is reused for this side
	// through direct_twin.
	int (*twin)();
	int (*direct)(const device_node *np);
};

// Returns 0 or a negative error, which is what measure() checks; the number itself is dropped.
// Base 0 lets the text choose its radix, so "0x10" would convert to 16.
int direct_str2int(const device_node *np)
{
	const char *text = nullptr;
	int value = 0;
	if (of_property_read_string(np, "term-current-ma", &text))
		return -1;
	return kstrtoint(text, 0, &value);
}

// Makes one counting call, then one call per string, which is the work a text table needs. A
// negative count skips the loop and is returned as it is, so measure() reports it.
int direct_string_array(const device_node *np)
{
	// Four slots match the 2 by 2 shape the string_array case asks for; the property must not hold
	// more strings than that.
	std::array<int32_t, 4> values {};
	// With no output array the helper only counts the strings.
	const int count = of_property_read_string_helper(np, "thermal-foldback", nullptr, 0, 0);
	for (int i = 0; i < count; i++) {
		const char *text = nullptr;
		if (of_property_read_string_helper(np, "thermal-foldback", &text, 1, i) < 0 ||
		    kstrtoint(text, 0, &values[static_cast<std::size_t>(i)]))
			return -1;
	}
	return count;
}

// The results live at namespace scope because the lambdas in cases must capture nothing: only then
// do they convert to the plain function pointers of reader_case.
uint8_t u8_slot;
uint32_t u32_slot;
std::array<uint8_t, 4> u8_buf;
std::array<uint16_t, 4> u16_buf;
std::array<uint32_t, 6> u32_buf;
const char *str_slot;
int32_t s32_slot;
std::array<int32_t, 4> s32_buf;

// clang-format off
const reader_case cases[] = {
	{ "u8",
	  [](const device_node *np) { return tavik_read_u8(tag, np, "irq-mask", &u8_slot, 0); },
	  [] { return tavik_read_u8_compatible(tag, compat, "irq-mask", &u8_slot, 0); },
	  [](const device_node *np) { return of_property_read_variable_u8_array(np, "irq-mask", &u8_slot, 1, 0); } },
	{ "u32",
	  [](const device_node *np) { return tavik_read_u32(tag, np, "vbat-max-microvolt", &u32_slot, 0); },
	  [] { return tavik_read_u32_compatible(tag, compat, "vbat-max-microvolt", &u32_slot, 0); },
	  [](const device_node *np) { return of_property_read_variable_u32_array(np, "vbat-max-microvolt", &u32_slot, 1, 0); } },
	{ "u8_array",
	  [](const device_node *np) { return tavik_read_u8_array(tag, np, "charger-regs", u8_buf.data(), 4); },
	  [] { return tavik_read_u8_array_compatible(tag, compat, "charger-regs", u8_buf.data(), 4); },
	  [](const device_node *np) { return of_property_read_variable_u8_array(np, "charger-regs", u8_buf.data(), 4, 0); } },
	{ "u16_array",
	  [](const device_node *np) { return tavik_read_u16_array(tag, np, "trim-codes", u16_buf.data(), 4); },
	  [] { return tavik_read_u16_array_compatible(tag, compat, "trim-codes", u16_buf.data(), 4); },
	  [](const device_node *np) { return of_property_read_variable_u16_array(np, "trim-codes", u16_buf.data(), 4, 0); } },
	{ "u32_array",
	  [](const device_node *np) { return tavik_read_u32_array(tag, np, "jeita-table", u32_buf.data(), 6); },
	  [] { return tavik_read_u32_array_compatible(tag, compat, "jeita-table", u32_buf.data(), 6); },
	  [](const device_node *np) { return of_property_read_variable_u32_array(np, "jeita-table", u32_buf.data(), 6, 0); } },
	{ "string",
	  [](const device_node *np) { return tavik_read_string(tag, np, "charger-name", &str_slot); },
	  [] { return tavik_read_string_compatible(tag, compat, "charger-name", &str_slot); },
	  [](const device_node *np) { return of_property_read_string(np, "charger-name", &str_slot); } },
	{ "string_index",
	  [](const device_node *np) { return tavik_read_string_index(tag, np, "supply-names", 1, &str_slot); },
	  [] { return tavik_read_string_index_compatible(tag, compat, "supply-names", 1, &str_slot); },
	  [](const device_node *np) { return of_property_read_string_helper(np, "supply-names", &str_slot, 1, 1); } },
	{ "u32_count",
	  [](const device_node *np) { return tavik_read_u32_count(tag, np, "jeita-table", 2, 3); },
	  [] { return tavik_read_u32_count_compatible(tag, compat, "jeita-table", 2, 3); },
	  [](const device_node *np) { return of_property_count_elems_of_size(np, "jeita-table", 4); } },
	{ "count_strings",
	  [](const device_node *np) { return tavik_read_count_strings(tag, np, "supply-names", 1, 3); },
	  [] { return tavik_read_count_strings_compatible(tag, compat, "supply-names", 1, 3); },
	  [](const device_node *np) { return of_property_read_string_helper(np, "supply-names", nullptr, 0, 0); } },
	{ "str2int",
	  [](const device_node *np) { return tavik_read_str2int(tag, np, "term-current-ma", &s32_slot, 0); },
	  [] { return tavik_read_str2int_compatible(tag, compat, "term-current-ma", &s32_slot, 0); },
	  direct_str2int },
	{ "string_array",
	  [](const device_node *np) { return tavik_read_string_array(tag, np, "thermal-foldback", s32_buf.data(), 2, 2); },
	  [] { return tavik_read_string_array_compatible(tag, compat, "thermal-foldback", s32_buf.data(), 2, 2); },
	  direct_string_array },
};
// clang-format on

// The twin's services: the lookup, the by-node services, the release.
int direct_twin(int (*direct)(const device_node *))
{
	// Starting from a null node searches the whole tree, and the node comes back with a reference
	// that of_node_put below gives up.
	device_node *np = of_find_compatible_node(nullptr, nullptr, compat);
	const int r = direct(np);
	of_node_put(np);
	return r;
}

// Collects exactly the call, then dumps its profile under @label.
template <typename Call>
void measure(const std::string &label, Call call)
{
	call(); // resolves lazy bindings and warms the caches first
	// Collection starts switched off, so this toggle turns it on and the next one turns it off. An
	// unpaired toggle would invert every later measurement.
	CALLGRIND_TOGGLE_COLLECT;
	// The result is only stored here and tested after the dump, which keeps the test out of the
	// profile.
	const int r = call();
	CALLGRIND_TOGGLE_COLLECT;
	// Dumping also resets the counters to zero, so the next profile starts from nothing and holds
	// a single call.
	CALLGRIND_DUMP_STATS_AT(label.c_str());
	// Zero and positive results both pass, since the counting readers return how many elements
	// they found.
	if (r < 0)
		throw std::runtime_error(label + ": the success path failed (" + std::to_string(r) +
					 ")");
}

// Gives for example "u8|twin-direct".
std::string label(const char *reader, const char *side)
{
	return std::string(reader) + '|' + side;
}

// label -> instructions, from every numbered dump next to @out.
std::map<std::string, double> read_dumps(const std::filesystem::path &out)
{
	std::map<std::string, double> counts;
	// Dumps are numbered from 1 without gaps, so the first number that does not open ends the
	// search.
	for (int n = 1;; n++) {
		std::ifstream dump(out.string() + "." + std::to_string(n));
		if (!dump)
			break;
		std::string line;
		std::string name;
		// Stays negative until a total is read, which tells a dump without one from a dump that
		// counted 0.
		double total = -1;
		const std::string desc = "desc: Trigger: Client Request: ";
		while (std::getline(dump, line)) {
			// rfind with position 0 tests whether the line starts with the text. For "summary:
			// 512" the part after the first space is "512"; stod stops at the end of the first
			// number, so further event columns are ignored.
			if (line.rfind(desc, 0) == 0)
				name = line.substr(desc.size());
			else if (line.rfind("summary: ", 0) == 0 || line.rfind("totals: ", 0) == 0)
				total = std::stod(line.substr(line.find(' ') + 1));
		}
		// A dump that carries no label, or no total, belongs to no case and is left out.
		if (!name.empty() && total >= 0)
			counts[name] = total;
	}
	return counts;
}

} // namespace

int run_instruction_cases(const std::filesystem::path &dtb)
{
	// Outside valgrind the client requests do nothing, so without this test the run would end
	// normally and leave no profiles.
	if (!RUNNING_ON_VALGRIND)
		throw std::runtime_error(
			"run under valgrind --tool=callgrind --collect-atstart=no");
	const host::device_tree tree = host::device_tree::from_file(dtb);
	// The by-compatible calls pass no node or tree, so this has to stay in scope until the last
	// case has run.
	const host::live_tree live(tree);
	// This path and compat have to lead to the same node, or the by-node and by-compatible figures
	// would not be comparable.
	const device_node *np = tree.find_node("/pmic@34");
	// Records what the measuring itself costs; instruction_rows needs this profile for every
	// figure.
	measure(label("calibration", "empty"), [] { return 0; });
	for (const reader_case &c : cases) {
		measure(label(c.name, "tavik"), [&] { return c.tavik(np); });
		measure(label(c.name, "direct"), [&] { return c.direct(np); });
		measure(label(c.name, "twin"), c.twin);
		measure(label(c.name, "twin-direct"), [&] { return direct_twin(c.direct); });
	}
	return 0;
}

std::vector<row> instruction_rows(const std::filesystem::path &callgrind_out)
{
	const std::map<std::string, double> counts = read_dumps(callgrind_out);
	// Net instructions of one label: with 10 for the empty call and 150 for "u8|tavik" it gives
	// 140. A missing profile throws instead of passing as 0.
	auto count = [&](const std::string &key) {
		auto it = counts.find(key);
		if (it == counts.end())
			throw std::runtime_error(callgrind_out.string() + ": no profile for " +
						 key);
		return it->second - counts.at(label("calibration", "empty"));
	};
	std::vector<row> rows;
	// The row's value is the reader's full count and has no goal. The direct count appears only in
	// the note: 140 against 100 reads as "tavik's own: 40".
	auto add = [&](const std::string &reader, double ours, double direct) {
		rows.push_back({ "host instructions on success: " + reader, ours, std::nullopt,
				 "its services called directly: " + fixed(direct, 0) +
					 " (tavik's own: " + fixed(ours - direct, 0) + ")" });
	};
	for (const reader_case &c : cases) {
		const std::string reader = std::string(TAVIK_READER_PREFIX) + c.name;
		add(reader, count(label(c.name, "tavik")), count(label(c.name, "direct")));
		add(reader + "_compatible", count(label(c.name, "twin")),
		    count(label(c.name, "twin-direct")));
	}
	return rows;
}

} // namespace tavik::bench
