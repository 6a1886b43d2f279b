// SPDX-License-Identifier: GPL-2.0
//
// Runs one row of the case table on the host fixture and checks everything
// the row expects: the result, every inspected buffer element, the string
// slot, the exact log records (all at level 3), the number of service calls
// when the row names it, every node's reference count left where it was and
// the initial log mask restored.
#pragma once

#include "host_env.h"

namespace tavik::cases {

// Fails the row's @fail_call-th service call first, when it names one.
void expect_row(const host_fixture &fixture, const tavik_case &c);

} // namespace tavik::cases
