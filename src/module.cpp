// SPDX-License-Identifier: GPL-2.0
//
// The whole module as one translation unit, as the kernel build compiles it:
// the compiler then sees every reader, the twins and the log tag at once and
// may inline across them, as it would in one C file.  The host build
// compiles the same sources one by one.
#include "log/log_tag.cpp"
#include "readers/numeric.cpp"
#include "readers/strings.cpp"
#include "readers/counts.cpp"
#include "readers/text.cpp"
#include "readers/compatible.cpp"
