/* SPDX-License-Identifier: GPL-2.0 */
/*
 * Rendering of record fields as docs/trace-format.md writes them, into
 * fixed buffers that say when something did not fit (a record is never
 * written cut short).
 */
#ifndef TAVIK_TRACE_RENDER_H
#define TAVIK_TRACE_RENDER_H

#include <linux/compiler.h>
#include <linux/types.h>

struct device_node;
struct fwnode_handle;

struct tvk_out {
	char *buf;
	size_t cap;
	size_t len;
	bool full; /* something did not fit: the text is not to be used */
};

void tvk_out_init(struct tvk_out *o, char *buf, size_t cap);
__printf(2, 3) void tvk_put(struct tvk_out *o, const char *fmt, ...);
/* @s as a quoted text, with the format's escapes. */
void tvk_put_text(struct tvk_out *o, const char *s);
/* "-" for no node, else the node's full path as a text. */
void tvk_put_node(struct tvk_out *o, const struct device_node *np);
/* As tvk_put_node() for a device-tree fwnode; "-" for any other. */
void tvk_put_fwnode(struct tvk_out *o, const struct fwnode_handle *fwnode);
/* A text, or "-" for NULL. */
void tvk_put_text_or_none(struct tvk_out *o, const char *s);
/* Drops what was written and writes @s instead (which always fits). */
void tvk_replace(struct tvk_out *o, const char *s);

#endif /* TAVIK_TRACE_RENDER_H */
