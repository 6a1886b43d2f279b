// SPDX-License-Identifier: GPL-2.0
//
// Every read call written in a driver's file, whether or not a probe makes
// it: a call a path never runs is "not reached", and a call whose
// statement clang could not parse is "not evaluated", so that no read of
// the source goes unreported.
#pragma once

#include "tools/probe/probe_result.h"

#include <clang-c/Index.h>

#include <string>
#include <vector>

namespace tavik::tool::probe {

// Whether @name is a device-tree read (tavik's or the kernel's).
bool is_read_function(const std::string &name);

// The rows of every read call of the main file, in source order: status
// not_reached with the reason, or not_evaluated when the statement did not
// parse.  @probes: the names of the probe functions.
std::vector<read_row> reads_in_file(CXTranslationUnit tu, const std::string &main_file,
				    const std::string &shown,
				    const std::vector<std::string> &probes);

} // namespace tavik::tool::probe
