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

#ifdef __cplusplus
}
#endif

#endif /* TAVIK_LOG_LOG_TAG_H */
