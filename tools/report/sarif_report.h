// SPDX-License-Identifier: GPL-2.0
//
// The run's findings and failed probes as SARIF 2.1.0, each result located at
// the driver's call (FILE:LINE) and at the board's .dts/.dtsi line where the
// node or property is written.
#pragma once

#include "tools/matrix/matrix_run.h"

#include <nlohmann/json.hpp>

#include <string>

namespace tavik::tool::report {

nlohmann::json sarif_log(const matrix::matrix_result &run, const std::string &version);

// A path as a SARIF URI reference: absolute paths as file:// URIs, others
// relative; characters outside RFC 3986's unreserved set and '/' encoded.
std::string path_uri(const std::string &path);

} // namespace tavik::tool::report
