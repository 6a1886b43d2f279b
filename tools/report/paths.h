// SPDX-License-Identifier: GPL-2.0
//
// Paths as a person reads them: a file under the working folder relative to
// it, a file of the kernel tree given with -p relative to that tree's root
// (as kernel developers name them: drivers/power/supply/...), any other as
// given.  SARIF keeps the roots apart with uriBaseId.
#pragma once

#include "tools/matrix/matrix_run.h"

#include <filesystem>
#include <optional>
#include <string>

namespace tavik::tool::report {

struct path_roots {
	std::filesystem::path workdir;		     // absolute
	std::optional<std::filesystem::path> source; // the kernel tree, absolute

	// The working folder, and the source tree of @build_dir when given: its
	// "source" link (a build in a folder of its own) or the folder itself.
	static path_roots of(const std::string &build_dir);

	std::string shown(const std::string &path) const;
	// "FILE:LINE" with FILE shown(); anything else as it is.
	std::string shown_at(const std::string &at) const;
	// The root a shown relative path is under: "WORKDIR" or "SRCROOT".
	std::string base_of(const std::string &shown_path) const;
};

// Every path of @run (boards, drivers, calls, lines of the board's
// sources) as @roots shows it.
void show_paths(matrix::matrix_result &run, const path_roots &roots);

} // namespace tavik::tool::report
