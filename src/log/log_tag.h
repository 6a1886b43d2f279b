/* SPDX-License-Identifier: GPL-2.0 */
/*
 * tavik's own log tag.  It is module data, not exported: drivers never see
 * it.  The module only reads it; a test harness or a debugger may change
 * @level at any time, so every message reads it afresh.
 */
#ifndef TAVIK_LOG_LOG_TAG_H
#define TAVIK_LOG_LOG_TAG_H

#include "tavik.h"

#ifdef __cplusplus
extern "C" {
#endif

extern struct log_tag tavik_log_tag;

/* The tag's level mask at load: errors, warnings and information on. */
#define TAVIK_LOG_DEFAULT_MASK (LOG_TAG_ERR | LOG_TAG_WARNING | LOG_TAG_INFO)

/*
 * Sets and reads the tag's level mask from outside the module's readers: the
 * host tool, and tests.  Built on the host always, in the kernel only with
 * CONFIG_TAVIK_TEST_HOOKS.
 */
void tavik_set_log_mask(uint32_t mask);
uint32_t tavik_log_mask(void);

#ifdef __cplusplus
}
#endif

#endif /* TAVIK_LOG_LOG_TAG_H */
