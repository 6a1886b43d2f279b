// SPDX-License-Identifier: GPL-2.0
//
// The run as JUnit XML, as CI systems read test reports: a test suite per
// driver, a test case per bound node of each board (its reads and findings
// in the text), a failure for each probe that fails, an error for a board
// not loaded.
#pragma once

#include "tools/matrix/matrix_run.h"

#include <ostream>
#include <string>
#include <string_view>

namespace tavik::tool::report {

void write_junit(std::ostream &out, const matrix::matrix_result &run);

// @text as XML 1.0 holds it (see xml_text in tools/common/text.h).
std::string xml_escaped(std::string_view text);

} // namespace tavik::tool::report
