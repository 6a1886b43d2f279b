// SPDX-License-Identifier: GPL-2.0
/*
 * Field rendering for tavik_trace.ko: texts quoted and escaped as
 * docs/trace-format.md says (a backslash before a backslash or a quote, the
 * escapes of C for newline and tab, two hex digits for any other byte below
 * 0x20 and from 0x7f), node paths through %pOF.
 */
#include <linux/fwnode.h>
#include <linux/kernel.h>
#include <linux/of.h>
#include <linux/string.h>

#include "render.h"
#include "scratch.h"

void tvk_out_init(struct tvk_out *o, char *buf, size_t cap)
{
	o->buf = buf;
	o->cap = cap;
	o->len = 0;
	o->full = false;
	buf[0] = 0;
}

static void tvk_vput(struct tvk_out *o, const char *fmt, va_list args)
{
	size_t room = o->cap - o->len;
	int n;

	if (o->full)
		return;
	n = vsnprintf(o->buf + o->len, room, fmt, args);
	if (n < 0 || (size_t)n >= room) {
		o->full = true;
		o->buf[o->len] = 0;
		return;
	}
	o->len += n;
}

void tvk_put(struct tvk_out *o, const char *fmt, ...)
{
	va_list args;

	va_start(args, fmt);
	tvk_vput(o, fmt, args);
	va_end(args);
}

static void tvk_put_char(struct tvk_out *o, char c)
{
	if (o->full)
		return;
	if (o->len + 1 >= o->cap) {
		o->full = true;
		return;
	}
	o->buf[o->len++] = c;
	o->buf[o->len] = 0;
}

static void tvk_put_escaped(struct tvk_out *o, unsigned char c)
{
	switch (c) {
	case '\\':
		tvk_put(o, "\\\\");
		return;
	case '"':
		tvk_put(o, "\\\"");
		return;
	case '\n':
		tvk_put(o, "\\n");
		return;
	case '\t':
		tvk_put(o, "\\t");
		return;
	}
	if (c < 0x20 || c >= 0x7f)
		tvk_put(o, "\\x%02x", c);
	else
		tvk_put_char(o, (char)c);
}

void tvk_put_text(struct tvk_out *o, const char *s)
{
	const unsigned char *p;

	tvk_put_char(o, '"');
	for (p = (const unsigned char *)s; *p && !o->full; p++)
		tvk_put_escaped(o, *p);
	tvk_put_char(o, '"');
}

void tvk_put_text_or_none(struct tvk_out *o, const char *s)
{
	if (s)
		tvk_put_text(o, s);
	else
		tvk_put(o, "-");
}

void tvk_put_node(struct tvk_out *o, const struct device_node *np)
{
	char *buf = this_cpu_ptr(tvk_scratch)->path;

	if (!np) {
		tvk_put(o, "-");
		return;
	}
	/* %pOF prints the root's empty name; the format calls it "/". */
	if (np == of_root) {
		tvk_put_text(o, "/");
		return;
	}
	if (snprintf(buf, TVK_PATH_MAX, "%pOF", np) >= TVK_PATH_MAX) {
		o->full = true;
		return;
	}
	tvk_put_text(o, buf);
}

void tvk_put_fwnode(struct tvk_out *o, const struct fwnode_handle *fwnode)
{
	tvk_put_node(o, is_of_node(fwnode) ? to_of_node(fwnode) : NULL);
}

void tvk_replace(struct tvk_out *o, const char *s)
{
	tvk_out_init(o, o->buf, o->cap);
	tvk_put(o, "%s", s);
}
