// SPDX-License-Identifier: GPL-2.0
//
// What a driver's source says about itself for a binding's title and
// maintainers: MODULE_DESCRIPTION and the MODULE_AUTHORs that give an
// e-mail address.
#pragma once

#include <string>
#include <vector>

namespace tavik::tool::schema {

struct driver_meta {
	std::string description;
	std::vector<std::string> authors; // "Name <address>"
};

// Throws tool_error when @file cannot be read.
driver_meta read_driver_meta(const std::string &file);

} // namespace tavik::tool::schema
