// SPDX-License-Identifier: GPL-2.0
//
// What a driver's file registers with the driver core: its match tables
// (of_device_id entries with their .data, i2c/spi id entries with their
// driver_data) and the probe function of each platform, i2c or spi driver.
#pragma once

#include <clang-c/Index.h>

#include <optional>
#include <string>
#include <vector>

namespace tavik::tool::probe {

struct match_entry {
	std::string compatible;
	CXCursor data = clang_getNullCursor(); // .data's expression, if any
};

struct registered_driver {
	std::string name;			// the driver variable
	std::string bus;			// "platform", "i2c", "spi"
	std::string driver_name;		// .driver.name, for binding by name
	CXCursor probe = clang_getNullCursor(); // the probe's definition
	std::string probe_name;
	std::vector<match_entry> of_match;	       // .of_match_table's entries
	std::string id_table;			       // .id_table's variable name
	CXCursor id_table_var = clang_getNullCursor(); // its definition, if in the file
	std::string table_left_out; // with no table: where the preprocessor left one out
};

// A cell an MFD driver adds for each device it binds: a platform device of
// that name, with the child node of that compatible as its own, if any.
struct mfd_cell {
	std::string name;
	std::string of_compatible;
};

struct registration {
	std::vector<registered_driver> drivers;
	std::vector<mfd_cell> cells;
	// Every compatible of every of_device_id table, in file order.
	std::vector<std::string> compatibles;
};

// Reads the registrations of the main file of @tu.
registration find_registration(CXTranslationUnit tu);

// Where the main file of @tu has an of_device_id table that the preprocessor
// left out ("x.c:1198 has one under '#ifdef CONFIG_OF', which this parse
// leaves out"), or "" when it has none.
std::string table_left_out(CXTranslationUnit tu);

// The definition (with a body) of the function @name in the main file.
std::optional<CXCursor> find_function(CXTranslationUnit tu, const std::string &name);

} // namespace tavik::tool::probe
