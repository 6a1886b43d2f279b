/* SPDX-License-Identifier: GPL-2.0 */
/*
 * The kernel log records written between two points, read back from the
 * printk ring buffer.
 */
#ifndef TAVIK_KUNIT_LOG_CAPTURE_H
#define TAVIK_KUNIT_LOG_CAPTURE_H

#include <linux/kmsg_dump.h>

#define LOG_CAPTURE_RECORDS 8
#define LOG_CAPTURE_TEXT 256

struct log_record {
	int level;
	char text[LOG_CAPTURE_TEXT];
};

struct log_capture {
	struct kmsg_dump_iter iter;
	unsigned int count;   /* records kept in @records */
	unsigned int dropped; /* records past LOG_CAPTURE_RECORDS */
	struct log_record records[LOG_CAPTURE_RECORDS];
};

/*
 * Logs "tavik-kunit: <mark>" and marks the end of the log: records written
 * from now on are captured.
 */
void log_capture_start(struct log_capture *cap, const char *mark);
/* Reads every record written since log_capture_start() into @cap. */
void log_capture_stop(struct log_capture *cap);

#endif /* TAVIK_KUNIT_LOG_CAPTURE_H */
