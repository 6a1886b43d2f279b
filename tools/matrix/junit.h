// SPDX-License-Identifier: GPL-2.0
//
// The run as JUnit XML, as CI systems read test reports: a test suite per
// driver, a test case per bound node of each board (its reads in the text),
// a failure for each probe that fails, an error for a board not loaded.
#pragma once

#include "tools/matrix/matrix_run.h"

#include <ostream>

namespace tavik::tool::matrix {

void write_junit(std::ostream &out, const matrix_result &result);

// @text as XML 1.0 holds it (see xml_text in tools/common/text.h).
std::string xml_escaped(std::string_view text);

} // namespace tavik::tool::matrix
