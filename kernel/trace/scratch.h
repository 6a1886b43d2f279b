/* SPDX-License-Identifier: GPL-2.0 */
/*
 * Per-CPU room in which a record is rendered before it is written.  Its users
 * run with preemption off: the kprobe handlers (which never nest on one CPU)
 * and the arm parameter's writer, which turns preemption off around it.
 */
#ifndef TAVIK_TRACE_SCRATCH_H
#define TAVIK_TRACE_SCRATCH_H

#include <linux/kallsyms.h>
#include <linux/percpu.h>

/* The longest node path a record carries; a longer one fails the record. */
#define TVK_PATH_MAX 512

/*
 * The ring buffer takes events up to a page; these add up to a little less,
 * with the event's own header.
 */
struct tvk_scratch {
	char symbol[KSYM_SYMBOL_LEN]; /* sprint_symbol_no_offset() writes up to this */
	char path[TVK_PATH_MAX];
	char caller[256];
	char node[600];
	char prop[600];
	char ret[24];
	char value[2400];
};

extern struct tvk_scratch __percpu *tvk_scratch;

#endif /* TAVIK_TRACE_SCRATCH_H */
