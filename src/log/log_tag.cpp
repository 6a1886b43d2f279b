// SPDX-License-Identifier: GPL-2.0
#include "log/log_tag.h"

// Constant-initialised: no constructor runs at load.  Every debug class off.
struct log_tag tavik_log_tag = { "tavik", TAVIK_LOG_DEFAULT_MASK };

#if !defined(__KERNEL__) || defined(CONFIG_TAVIK_TEST_HOOKS)
void tavik_set_log_mask(uint32_t mask)
{
	__atomic_store_n(&tavik_log_tag.level, mask, __ATOMIC_RELAXED);
}

uint32_t tavik_log_mask(void)
{
	return __atomic_load_n(&tavik_log_tag.level, __ATOMIC_RELAXED);
}
#endif
