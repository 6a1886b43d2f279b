// SPDX-License-Identifier: GPL-2.0
//
// The run's findings and failed probes as SARIF 2.1.0, each result located at
// the driver's call (FILE:LINE) and at the board's .dts/.dtsi line where the
// node or property is written.
#pragma once

#include "tools/matrix/matrix_run.h"
#include "tools/report/paths.h"

#include <nlohmann/json.hpp>

#include <string>

namespace tavik::tool::report {

// Relative paths are located with uriBaseId: WORKDIR (the working folder)
// or SRCROOT (the kernel tree), both given in the run's originalUriBaseIds.
nlohmann::json sarif_log(const matrix::matrix_result &run, const std::string &version,
			 const path_roots &roots = path_roots::of(""));

// A path as a SARIF URI reference: absolute paths as file:// URIs, others
// relative; characters outside RFC 3986's unreserved set and '/' encoded.
std::string path_uri(const std::string &path);

} // namespace tavik::tool::report
