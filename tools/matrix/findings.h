// SPDX-License-Identifier: GPL-2.0
//
// The rules that find likely faults in a driver's reads over one board (near
// miss, width, sign, text, unset, unread) and across the boards of a run
// (outlier).
#pragma once

#include "host/device_tree.h"
#include "tools/matrix/finding.h"
#include "tools/matrix/source_map.h"
#include "tools/probe/probe_result.h"

#include <map>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tavik::tool::matrix {

// One board as the rules see it: its tree and where its lines are written
// (an empty map for a blob: then what only the source tells is not judged).
struct board_view {
	const host::device_tree &tree;
	const source_map &sources;
};

// What a detector of the registry is given: the board, its result, the
// probe it judges (none for a board rule) and where its findings go.
struct detector_input {
	const board_view &board;
	const probe::board_result &result;
	const probe::probe_result *probe;
	std::vector<finding> &out;
	// The batteries whose near misses were judged already on this board.
	std::set<const device_node *> &batteries;
};

// The detectors of the registry's kinds (see finding_rules()).
void detect_near_miss(const detector_input &in);
void detect_width(const detector_input &in);
void detect_sign(const detector_input &in);
void detect_text(const detector_input &in);
void detect_unset(const detector_input &in);
void detect_unread(const detector_input &in);

// The findings of each probe of @board by every probe rule of the registry,
// then those of its board rules (the opt-in ones, unread, only when @unread
// is set), in the board's order.
std::vector<finding> board_findings(const board_view &board, const probe::board_result &result,
				    bool unread);

// The properties Linux 6.1's power-supply core reads from a battery node
// (compatible "simple-battery") for power_supply_get_battery_info(), but the
// numbered OCV tables; and whether @name is one of them or such a table.
std::span<const std::string_view> battery_properties();
bool battery_property(std::string_view name);

// Whether @written, a property of a node, looks like a misspelling of
// @wanted, which the driver reads there and does not find: the same but for
// '_' against '-' or letter case, a vendor prefix ("acme,") or a leading
// word ("factory-") more or less, or at most two edits apart.
bool near_miss(const std::string &written, const std::string &wanted);

// A value one board read, as the outlier rule compares them.
struct read_sample {
	std::string board;
	std::string driver;
	std::string node;
	std::string property;
	std::string value; // the value as JSON text, so that arrays compare too
	std::string from;
	std::string source; // "" when not known
};

// The values that differ from what at least three quarters of the boards
// binding the same driver read for the same property: each an outlier
// finding (node and source of the board that differs).  Only drivers bound on
// at least @min_boards boards are judged.
struct outlier_finding {
	std::string board;
	finding found;
};
// @bound_boards: per driver, the number of boards of the run it binds on.
std::vector<outlier_finding>
outlier_findings(const std::vector<read_sample> &samples,
		 const std::map<std::string, std::size_t> &bound_boards,
		 std::size_t min_boards = 5);

} // namespace tavik::tool::matrix
