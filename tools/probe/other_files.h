// SPDX-License-Identifier: GPL-2.0
//
// Functions a driver calls that another file of the kernel tree defines
// (bq27xxx_battery_i2c.c calls bq27xxx_battery_setup() of
// bq27xxx_battery.c): each such file found once, parsed once with its own
// build flags (or flags derived from a neighbour's), and its definitions
// handed to the interpreter, which follows them as it follows the file's
// own functions.
//
// A definition is looked for in the other C files of the driver's folder
// and in the files of the compile database below the tree's drivers/.  A
// file that defines a function the kernel API model covers, or a core entry
// the interpreter models (a subsystem's core, such as power_supply_core.c or
// mfd-core.c), is never followed: the model stands for it.  Only the driver's own calls are
// followed into other files; the calls those files make to a third file are not.
#pragma once

#include "tools/driver/scan_options.h"
#include "tools/driver/translation_unit.h"

#include <clang-c/Index.h>

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace tavik::tool::probe {

class other_files {
public:
	// Finds, for the driver @unit read from @shown, the files defining the
	// functions it calls and does not define, and parses each once.  Parses
	// in limited children: call it while no other thread runs.  A file that
	// cannot be parsed is named on stderr and left out.
	static std::unique_ptr<other_files>
	find(const translation_unit &unit, const std::string &shown, const scan_options &options);

	// What find() looks for, in two steps, so that a run parses the files
	// of many drivers at once: the files that define functions the driver
	// calls (each with those functions, in the order find() takes them)...
	struct wanted_files {
		std::string shown; // the driver, as the user named it
		std::vector<std::pair<std::string, std::vector<std::string>>> files;
		// ...of which these are parsed: each file giving a function no
		// file before it gives, when those of @failed cannot be parsed.
		std::vector<std::string> to_parse(const std::set<std::string> &failed) const;
	};
	static wanted_files wanted(const translation_unit &unit, const std::string &shown,
				   const scan_options &options);
	// ...then the files loaded from @parses (each file of to_parse() with
	// its parse or its error), as find() would have.  A file that cannot be
	// loaded gets a note in @notes, to be shown in order.  Any thread may
	// call it.
	using parses = std::map<std::string, saved_parse::parsed_or_error>;
	static std::unique_ptr<other_files> from_parses(const wanted_files &wanted,
							const parses &parsed,
							std::vector<std::string> &notes);

	// Another copy, loaded from the same parses (for another thread).
	std::unique_ptr<other_files> load_copy() const;
	// Frees every loaded unit (translation_unit::unload); only copies can
	// be used then.
	void unload();

	// The definition of @name in one of the files, if it has one.
	std::optional<CXCursor> definition(const std::string &name) const;
	// "FILE:LINE" with the file as libclang names it turned into the name
	// shown for it (beside the driver as the user named it).
	std::string shown(const std::string &location) const;
	bool empty() const { return files_.empty(); }

private:
	struct file {
		std::string shown;
		std::unique_ptr<translation_unit> unit;
		std::vector<std::string> functions;
	};
	void index();

	std::vector<file> files_;
	std::map<std::string, CXCursor> definitions_;
};

// The files (absolute) that may define @name: those of @candidates whose
// text holds a definition of it that is not static.  Exposed for its tests.
std::vector<std::string> files_defining(const std::string &name,
					const std::vector<std::string> &candidates);

} // namespace tavik::tool::probe
