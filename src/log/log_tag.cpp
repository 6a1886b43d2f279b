// SPDX-License-Identifier: GPL-2.0
#include "log/log_tag.h"

// Constant-initialised: no constructor runs at load.  Errors, warnings and
// information on; every debug class off.
struct log_tag tavik_log_tag = { "tavik", LOG_TAG_ERR | LOG_TAG_WARNING | LOG_TAG_INFO };
