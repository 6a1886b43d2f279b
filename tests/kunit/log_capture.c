// SPDX-License-Identifier: GPL-2.0
/*
 * Log capture by reading the printk ring buffer itself.  printk() stores a
 * record before it returns, whatever the console log level and whether or
 * not a console prints it, and the record keeps its level: reading the
 * buffer after a call sees exactly what the call logged, at the level it
 * logged it.  A console or a tracepoint probe would see the text only, and
 * a console only what passes the console log level.
 */
#include <linux/ctype.h>
#include <linux/kernel.h>
#include <linux/printk.h>
#include <linux/string.h>

#include "log_capture.h"

void log_capture_start(struct log_capture *cap, const char *mark)
{
	/*
	 * A record without a newline (KUnit's result lines) stays open for a
	 * continuation, outside the iterator's end, until the next record is
	 * stored; the mark closes it, so that it is not read as this call's.
	 */
	pr_info("tavik-kunit: %s\n", mark);
	kmsg_dump_rewind(&cap->iter);
	cap->iter.cur_seq = cap->iter.next_seq;
	cap->count = 0;
	cap->dropped = 0;
}

/* Skips a "[    1.234567] " time stamp (printk.time=1). */
static const char *skip_time(const char *s)
{
	const char *p = s;

	if (*p++ != '[')
		return s;
	while (*p == ' ')
		p++;
	if (!isdigit(*p))
		return s;
	while (isdigit(*p) || *p == '.')
		p++;
	return p[0] == ']' && p[1] == ' ' ? p + 2 : s;
}

/* "<3>text\n" into a record: the level (facility dropped) and the text. */
static void parse(const char *line, struct log_record *r)
{
	const char *p = line;
	int prefix = 0;

	if (*p == '<') {
		for (p++; isdigit(*p); p++)
			prefix = prefix * 10 + (*p - '0');
		if (*p == '>')
			p++;
	}
	r->level = prefix & 7;
	strscpy(r->text, skip_time(p), sizeof(r->text));
	r->text[strcspn(r->text, "\n")] = 0;
}

void log_capture_stop(struct log_capture *cap)
{
	static char line[LOG_CAPTURE_TEXT + 64];
	size_t len;

	while (kmsg_dump_get_line(&cap->iter, true, line, sizeof(line) - 1, &len)) {
		line[len] = 0;
		if (cap->count < LOG_CAPTURE_RECORDS)
			parse(line, &cap->records[cap->count++]);
		else
			cap->dropped++;
	}
}
