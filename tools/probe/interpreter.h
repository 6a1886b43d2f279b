// SPDX-License-Identifier: GPL-2.0
//
// One run of a driver's probe through its C source over the live tree: the
// statements in order, the file's functions followed with their arguments
// bound, the kernel API called with evaluated arguments.  A condition that
// is not known takes the side the run's choices say, so that running again
// with other choices explores the other side.
#pragma once

#include "tools/probe/bounds.h"
#include "tools/probe/probe_result.h"
#include "tools/probe/value.h"

#include <clang-c/Index.h>

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace tavik::tool::probe {

class other_files;

// What stays the same over every run of one probe.
struct probe_context {
	CXTranslationUnit tu = nullptr;
	std::string main_file;			     // as libclang names it
	std::string shown;			     // as the user gave it
	device_node *node = nullptr;		     // the bound node
	device_node *cell_parent = nullptr;	     // an MFD cell: its parent device's node
	CXCursor match_data = clang_getNullCursor(); // the matched entry's .data
	std::string compatible;
	// The driver's i2c/spi id table, when it has one: its entry for the
	// bound node is what the bus passes the probe.
	CXCursor id_table = clang_getNullCursor();
	bounds limits;
	// Functions the driver calls that other files of the tree define.
	const other_files *others = nullptr;
};

// A condition the board does not decide, and the side this run took.
struct decision {
	std::string text;
	std::string from;
	bool taken = true;
};

// A read as one run made it, with the unknown decisions taken before it.
struct path_read {
	read_row row;
	std::size_t decisions_before = 0;
	// The read failed (its status on the path is decided when the run
	// ends: `failed` when the probe fails because of it, else `fallback`).
	bool read_failed = false;
	// Its output is a local variable holding what an earlier read stored,
	// which the row shows, and whether the driver used it before writing
	// it again.
	bool held_from_read = false;
	bool output_used = false;
};

enum class path_end : std::uint8_t {
	completes,   // returned 0 or more, or ran off its end
	fails,	     // returned an error the board decides
	environment, // returned an error an unknown condition decides
	bounded,     // a bound was hit
	unknown,     // returned a value that is not known
};

struct path_result {
	std::vector<path_read> reads;
	std::vector<decision> decisions;
	std::vector<bool> choices; // the side taken at each unknown decision
	path_end end = path_end::completes;
	std::optional<std::int64_t> returns;
	std::string at;			    // where it fails
	std::size_t failing_read = no_read; // the failed read it fails because of
	std::string bound;		    // which bound, when hit
	std::string unknown_return;	    // why the returned value is not known
	std::set<std::string> calls_made;   // "FILE:LINE:COL" of every call run
	std::size_t steps = 0;
};

// Runs the probe @probe once with @choices for the first unknown
// decisions (true past their end).
path_result run_probe(const probe_context &ctx, CXCursor probe, const std::vector<bool> &choices);

// "FILE:LINE:COL" identifying a call for calls_made.
std::string call_key(CXCursor call);

} // namespace tavik::tool::probe
