// SPDX-License-Identifier: GPL-2.0
//
// The error numbers the kernel services return, as negative values.  The
// host's <cerrno> is used; the asserts keep it equal to the asm-generic
// numbers that arm64 uses.
#pragma once

#include <cerrno>

static_assert(EINVAL == 22 && ERANGE == 34 && ENODATA == 61 && EOVERFLOW == 75 && EILSEQ == 84,
	      "the host's error numbers differ from asm-generic");

// The kernel's own codes that <cerrno> does not have (include/linux/errno.h).
#ifndef EPROBE_DEFER
#define EPROBE_DEFER 517 // the driver core runs the probe again later
#endif
