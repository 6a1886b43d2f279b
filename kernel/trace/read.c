// SPDX-License-Identifier: GPL-2.0
/*
 * The kretprobe handlers of the read hooks.  The entry handler keeps the
 * arguments and declines (no return probe) for a call nested in a recorded
 * one: the task's pending kretprobe instances, which the kprobes core keeps
 * per task, say whether one of this module's read hooks is still running in
 * it.  The return handler renders the record from the saved arguments, the
 * result and what the call wrote.
 */
#include <linux/device.h>
#include <linux/err.h>
#include <linux/fwnode.h>
#include <linux/kprobes.h>
#include <linux/of.h>
#include <linux/power_supply.h>
#include <linux/property.h>
#include <linux/ptrace.h>
#include <linux/sched.h>
#include <linux/stacktrace.h>
#include <linux/string.h>

#include "hooks.h"
#include "render.h"
#include "scratch.h"
#include "tavik_trace_events.h"

/* Whether the current task is inside a call one of the read hooks records. */
static bool tvk_inside_read(void)
{
	struct llist_node *n;
	struct kretprobe *rp;

#ifdef CONFIG_KRETPROBE_ON_RETHOOK
	for (n = current->rethooks.first; n; n = n->next) {
		struct rethook_node *node = llist_entry(n, struct rethook_node, llist);

		rp = node->rethook ? READ_ONCE(node->rethook->data) : NULL;
		if (rp && rp->handler == tvk_read_return)
			return true;
	}
#else
	for (n = current->kretprobe_instances.first; n; n = n->next) {
		rp = get_kretprobe(llist_entry(n, struct kretprobe_instance, llist));
		if (rp && rp->handler == tvk_read_return)
			return true;
	}
#endif
	return false;
}

static const struct tvk_hook *tvk_hook_of(struct kretprobe_instance *ri)
{
	return container_of(get_kretprobe(ri), struct tvk_probe, krp)->hook;
}

/* An unsigned element of @size bytes at @p. */
static u64 tvk_element(const void *p, unsigned int size)
{
	switch (size) {
	case 1:
		return *(const u8 *)p;
	case 2:
		return *(const u16 *)p;
	case 4:
		return *(const u32 *)p;
	}
	return *(const u64 *)p;
}

/* The low @size bytes of an argument. */
static u64 tvk_narrow(unsigned long v, unsigned int size)
{
	return size >= 8 ? v : v & ((1ULL << (8 * size)) - 1);
}

static void tvk_put_element(struct tvk_out *o, const struct tvk_hook *h, u64 v)
{
	if (!h->sign)
		tvk_put(o, "%llu", v);
	else if (h->elem == 1)
		tvk_put(o, "%d", (s8)v);
	else if (h->elem == 2)
		tvk_put(o, "%d", (s16)v);
	else if (h->elem == 4)
		tvk_put(o, "%d", (s32)v);
	else
		tvk_put(o, "%lld", (s64)v);
}

static void tvk_put_elements(struct tvk_out *o, const struct tvk_hook *h, const void *p, size_t n)
{
	size_t i;

	tvk_put(o, "{");
	for (i = 0; i < n && !o->full; i++) {
		if (i)
			tvk_put(o, ",");
		tvk_put_element(o, h, tvk_element((const u8 *)p + i * h->elem, h->elem));
	}
	tvk_put(o, "}");
}

static void tvk_put_texts(struct tvk_out *o, const char *const *strs, size_t n)
{
	size_t i;

	tvk_put(o, "{");
	for (i = 0; i < n && !o->full; i++) {
		if (i)
			tvk_put(o, ",");
		tvk_put_text(o, strs[i]);
	}
	tvk_put(o, "}");
}

static const void *tvk_out_arg(const struct tvk_hook *h, const struct tvk_call *c)
{
	return h->out_arg == TVK_NO_ARG ? NULL : (const void *)c->arg[h->out_arg];
}

static unsigned long tvk_n_arg(const struct tvk_hook *h, const struct tvk_call *c)
{
	return h->n_arg == TVK_NO_ARG ? 0 : tvk_narrow(c->arg[h->n_arg], h->n_bytes);
}

/*
 * of_property_read_string_helper(np, name, out_strs, sz, skip): with no
 * output array it counts; else it writes every string it passes from @skip
 * on, so that a negative skip writes ret + skip strings.  An -EILSEQ after
 * room for more than one string may follow strings it wrote.
 */
static void tvk_put_string_helper(struct tvk_out *o, const struct tvk_call *c, long ret)
{
	const char *const *strs = (const char *const *)c->arg[2];
	size_t sz = c->arg[3];
	int skip = (int)c->arg[4];
	long written = skip < 0 ? ret + skip : ret;

	if (!strs)
		tvk_put(o, ret >= 0 ? "%ld" : "-", ret);
	else if (ret > 0 && written >= 0)
		tvk_put_texts(o, strs, written);
	else if (ret == -EILSEQ && (sz > 1 || skip < 0))
		tvk_put(o, "?");
	else
		tvk_put(o, "-");
}

/* The fwnode readers of arrays: a count with no output, else all or nothing. */
static void tvk_put_fw_array(struct tvk_out *o, const struct tvk_hook *h, const struct tvk_call *c,
			     long ret)
{
	const void *out = tvk_out_arg(h, c);

	if (!out)
		tvk_put(o, ret >= 0 ? "%ld" : "-", ret);
	else if (ret == 0)
		tvk_put_elements(o, h, out, tvk_n_arg(h, c));
	else
		tvk_put(o, "-");
}

static void tvk_put_fw_strings(struct tvk_out *o, const struct tvk_hook *h,
			       const struct tvk_call *c, long ret)
{
	const char *const *out = tvk_out_arg(h, c);

	if (!out)
		tvk_put(o, ret >= 0 ? "%ld" : "-", ret);
	else if (ret >= 0)
		tvk_put_texts(o, out, ret);
	else if (ret == -EILSEQ && tvk_n_arg(h, c) > 1)
		tvk_put(o, "?");
	else
		tvk_put(o, "-");
}

/*
 * tavik_read_u8/u32/str2int (tag, np, prop, data, fallback): the fallback is
 * stored on every failure but a null argument, and, for the readers by
 * compatible string, no node carrying it.  That one is told by *data: it
 * changed, or it already held the fallback and cannot be told.
 */
static void tvk_put_fallback(struct tvk_out *o, const struct tvk_hook *h, const struct tvk_call *c,
			     long ret)
{
	const void *data = tvk_out_arg(h, c);
	bool args = c->arg[0] && c->arg[1] && c->arg[2] && data;
	u64 now;

	if (!data || (ret != 0 && !args)) {
		tvk_put(o, "-");
		return;
	}
	now = tvk_element(data, h->elem);
	if (ret != 0 && h->by_compatible && now == c->before) {
		tvk_put(o, now == tvk_n_arg(h, c) ? "?" : "-");
		return;
	}
	tvk_put_elements(o, h, data, 1);
}

/* tavik_read_string_array: converted values stay in place after a failure. */
static void tvk_put_converted(struct tvk_out *o, const struct tvk_hook *h, const struct tvk_call *c,
			      long ret)
{
	const void *data = tvk_out_arg(h, c);

	if (ret > 0 && data)
		tvk_put_elements(o, h, data, ret);
	else if (ret < 0 && data && c->arg[0] && c->arg[1] && c->arg[2])
		tvk_put(o, "?");
	else
		tvk_put(o, "-");
}

static void tvk_put_value(struct tvk_out *o, const struct tvk_hook *h, const struct tvk_call *c,
			  unsigned long raw)
{
	long ret = (int)raw;
	const void *out = tvk_out_arg(h, c);

	switch (h->value_kind) {
	case TVK_VAL_OF_ARRAY:
		if (ret > 0)
			tvk_put_elements(o, h, out, ret);
		else
			tvk_put(o, "-");
		return;
	case TVK_VAL_ONE:
		if (ret == 0)
			tvk_put_elements(o, h, out, 1);
		else
			tvk_put(o, "-");
		return;
	case TVK_VAL_STRING:
		if (ret == 0 && out)
			tvk_put_text(o, *(const char *const *)out);
		else
			tvk_put(o, "-");
		return;
	case TVK_VAL_STR_HELPER:
		tvk_put_string_helper(o, c, ret);
		return;
	case TVK_VAL_COUNT:
		tvk_put(o, ret >= 0 ? "%ld" : "-", ret);
		return;
	case TVK_VAL_FOUND:
		tvk_put(o, raw ? "1" : "0");
		return;
	case TVK_VAL_PRESENT:
		tvk_put(o, (u8)raw ? "1" : "0");
		return;
	case TVK_VAL_FW_ARRAY:
		tvk_put_fw_array(o, h, c, ret);
		return;
	case TVK_VAL_FW_STRINGS:
		tvk_put_fw_strings(o, h, c, ret);
		return;
	case TVK_VAL_NODE_RESULT:
		if (IS_ERR_OR_NULL((const void *)raw))
			tvk_put(o, "-");
		else if (h->node_result_fwnode)
			tvk_put_fwnode(o, (const struct fwnode_handle *)raw);
		else
			tvk_put_node(o, (const struct device_node *)raw);
		return;
	case TVK_VAL_PHANDLE:
		if (ret == 0 && out)
			tvk_put_node(o, ((const struct of_phandle_args *)out)->np);
		else
			tvk_put(o, "-");
		return;
	case TVK_VAL_REFERENCE:
		if (ret == 0 && out)
			tvk_put_fwnode(o, ((const struct fwnode_reference_args *)out)->fwnode);
		else
			tvk_put(o, "-");
		return;
	case TVK_VAL_BATTERY:
		tvk_put(o, ret == 0 ? "?" : "-");
		return;
	case TVK_VAL_TVK_FALLBACK:
		tvk_put_fallback(o, h, c, ret);
		return;
	case TVK_VAL_TVK_ARRAY:
		if (ret == 0 && out)
			tvk_put_elements(o, h, out, tvk_n_arg(h, c));
		else
			tvk_put(o, "-");
		return;
	case TVK_VAL_TVK_CONVERTED:
		tvk_put_converted(o, h, c, ret);
		return;
	}
	tvk_put(o, "-");
}

static void tvk_put_ret(struct tvk_out *o, const struct tvk_hook *h, unsigned long raw)
{
	const void *p = (const void *)raw;

	if (h->ret_kind == TVK_RET_BOOL)
		tvk_put(o, "%d", (u8)raw ? 1 : 0);
	else if (h->ret_kind == TVK_RET_INT)
		tvk_put(o, "%d", (int)raw);
	else if (!p)
		tvk_put(o, "-");
	else
		tvk_put(o, "%ld", IS_ERR(p) ? PTR_ERR(p) : 0L);
}

static void tvk_put_call_node(struct tvk_out *o, const struct tvk_hook *h, const struct tvk_call *c)
{
	const void *arg = h->node_arg == TVK_NO_ARG ? NULL : (const void *)c->arg[h->node_arg];

	switch (h->node_kind) {
	case TVK_NODE_NP:
		tvk_put_node(o, arg);
		return;
	case TVK_NODE_FROM:
		if (arg)
			tvk_put_node(o, arg);
		else
			tvk_put_text(o, "/");
		return;
	case TVK_NODE_ROOT:
		tvk_put_text(o, "/");
		return;
	case TVK_NODE_FWNODE:
		tvk_put_fwnode(o, arg);
		return;
	case TVK_NODE_DEV:
		tvk_put_fwnode(o, arg ? dev_fwnode((struct device *)arg) : NULL);
		return;
	case TVK_NODE_PSY:
		tvk_put_node(o, arg ? ((const struct power_supply *)arg)->of_node : NULL);
		return;
	}
	tvk_put(o, "-");
}

/* Whether @addr is inside an out-of-line copy of a header's inline wrapper. */
static bool tvk_in_wrapper_copy(unsigned long addr, char *name)
{
	unsigned int i;
	size_t len;

	sprint_symbol_no_offset(name, addr);
	len = strcspn(name, ". ");
	for (i = 0; i < tvk_inline_wrapper_count; i++)
		if (strlen(tvk_inline_wrappers[i]) == len &&
		    !strncmp(name, tvk_inline_wrappers[i], len))
			return true;
	return false;
}

/* Frames a caller is looked for in, from this handler down. */
#define TVK_FRAMES 24

/*
 * The return address into the driver: the call's own, or, for a call from an
 * out-of-line copy of an inline wrapper, the copy's, found by a walk of this
 * task's stack (which passes through the kretprobe trampoline to the copy).
 * The copy's own address stays when the walk does not find it.
 */
static unsigned long tvk_caller(struct kretprobe_instance *ri, char *name)
{
	unsigned long ret = get_kretprobe_retaddr(ri);
	unsigned long frames[TVK_FRAMES];
	unsigned int n, i;

	if (!tvk_in_wrapper_copy(ret, name))
		return ret;
	n = stack_trace_save(frames, TVK_FRAMES, 0);
	for (i = 0; i + 1 < n; i++)
		if (frames[i] == ret)
			return frames[i + 1];
	return ret;
}

int tvk_read_entry(struct kretprobe_instance *ri, struct pt_regs *regs)
{
	const struct tvk_hook *h;
	struct tvk_call *c = (struct tvk_call *)ri->data;
	unsigned int i;

	if (!trace_tavik_read_enabled() || !in_task() || READ_ONCE(tvk_self) == current ||
	    tvk_inside_read())
		return 1;
	h = tvk_hook_of(ri);
	for (i = 0; i < TVK_ARGS; i++)
		c->arg[i] = regs_get_kernel_argument(regs, i);
	c->before = 0;
	if (h->value_kind == TVK_VAL_TVK_FALLBACK && tvk_out_arg(h, c))
		c->before = tvk_element(tvk_out_arg(h, c), h->elem);
	return 0;
}

int tvk_read_return(struct kretprobe_instance *ri, struct pt_regs *regs)
{
	const struct tvk_hook *h = tvk_hook_of(ri);
	const struct tvk_call *c = (const struct tvk_call *)ri->data;
	unsigned long raw = regs_return_value(regs);
	struct tvk_scratch *s = this_cpu_ptr(tvk_scratch);
	struct tvk_out caller, node, prop, ret, value;

	tvk_out_init(&caller, s->caller, sizeof(s->caller));
	tvk_out_init(&node, s->node, sizeof(s->node));
	tvk_out_init(&prop, s->prop, sizeof(s->prop));
	tvk_out_init(&ret, s->ret, sizeof(s->ret));
	tvk_out_init(&value, s->value, sizeof(s->value));

	if (snprintf(s->path, sizeof(s->path), "%pS", (void *)tvk_caller(ri, s->symbol)) <
	    sizeof(s->path))
		tvk_put_text(&caller, s->path);
	else
		caller.full = true;
	tvk_put_call_node(&node, h, c);
	tvk_put_text_or_none(&prop,
			     h->prop_arg == TVK_NO_ARG ? NULL : (const char *)c->arg[h->prop_arg]);
	tvk_put_ret(&ret, h, raw);
	tvk_put_value(&value, h, c, raw);
	if (value.full)
		tvk_replace(&value, "?");
	if (caller.full || node.full || prop.full || ret.full) {
		tvk_count_missed();
		return 0;
	}
	trace_tavik_read(h->symbol, caller.buf, node.buf, prop.buf, ret.buf, value.buf);
	return 0;
}
