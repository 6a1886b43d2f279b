// SPDX-License-Identifier: GPL-2.0
//
// Where a kernel tree's MFD drivers are: a driver without a match table
// binds by name as a cell an MFD driver adds (rk817_charger.c as the
// "rk817-charger" cell of drivers/mfd/rk808.c), so with the tree at hand
// the MFD drivers naming the cell are found there rather than given.
#pragma once

#include <string>
#include <vector>

namespace tavik::tool::probe {

// The C files of drivers/mfd in the kernel tree holding @driver_file whose
// text names @cell as a string ("rk817-charger"), sorted; none when
// @driver_file is not in a kernel tree.
std::vector<std::string> mfd_sources_naming(const std::string &cell,
					    const std::string &driver_file);

} // namespace tavik::tool::probe
