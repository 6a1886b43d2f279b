// SPDX-License-Identifier: GPL-2.0
/*
 * tavik_trace.ko: records the device-tree reads drivers make, and their
 * probes, as the trace events of docs/trace-format.md (system "tavik").
 *
 * It changes no kernel code: every hook is a kretprobe placed by symbol
 * name, so the module loads on any Linux 6.1 kernel built with
 * CONFIG_KPROBES and CONFIG_EVENT_TRACING.  It is C, not tavik's C++: it is
 * kernel instrumentation built on the kernel's TRACE_EVENT machinery.
 *
 * The events are off until enabled in tracefs; writing 1 to the arm
 * parameter writes tavik_start.  tavik.ko's readers are hooked whenever
 * tavik.ko is (or becomes) loaded.
 */
#include <linux/kernel.h>
#include <linux/kprobes.h>
#include <linux/module.h>
#include <linux/moduleparam.h>
#include <linux/mutex.h>
#include <linux/of.h>
#include <linux/percpu.h>
#include <linux/utsname.h>

#include "hooks.h"
#include "render.h"
#include "scratch.h"

#define CREATE_TRACE_POINTS
#include "tavik_trace_events.h"

struct tvk_scratch __percpu *tvk_scratch;
struct task_struct *tvk_self;

/* Calls the kprobes missed for want of room, and records too long to write. */
static atomic_long_t tvk_dropped = ATOMIC_LONG_INIT(0);

void tvk_count_missed(void)
{
	atomic_long_inc(&tvk_dropped);
}

/* Concurrent calls one hook follows; a call beyond them is missed. */
#define TVK_IN_FLIGHT 64

static DEFINE_MUTEX(tvk_tavik_lock); /* tvk_tavik_probes against tavik.ko's loads */
static bool tvk_tavik_hooked;	     /* under tvk_tavik_lock */

static int tvk_register(struct tvk_probe *p, const struct tvk_hook *h)
{
	int err;

	p->hook = h;
	p->krp = (struct kretprobe) {
		.kp.symbol_name = h->symbol,
		.handler = tvk_read_return,
		.entry_handler = tvk_read_entry,
		.data_size = sizeof(struct tvk_call),
		.maxactive = TVK_IN_FLIGHT,
	};
	err = register_kretprobe(&p->krp);
	p->registered = !err;
	return err;
}

/* Registers @n hooks; returns how many took. */
static unsigned int tvk_register_all(struct tvk_probe *probes, const struct tvk_hook *hooks,
				     unsigned int n, bool quiet)
{
	unsigned int i, took = 0;
	int err;

	for (i = 0; i < n; i++) {
		err = tvk_register(&probes[i], &hooks[i]);
		if (!err)
			took++;
		else if (!quiet)
			pr_warn("tavik_trace: %s not hooked (%d)\n", hooks[i].symbol, err);
	}
	return took;
}

static void tvk_unregister_all(struct tvk_probe *probes, unsigned int n)
{
	unsigned int i;

	for (i = 0; i < n; i++) {
		if (probes[i].registered)
			unregister_kretprobe(&probes[i].krp);
		probes[i].registered = false;
	}
}

static unsigned long tvk_missed_of(const struct tvk_probe *probes, unsigned int n)
{
	unsigned long missed = 0;
	unsigned int i;

	for (i = 0; i < n; i++)
		if (probes[i].registered)
			missed += probes[i].krp.nmissed + probes[i].krp.kp.nmissed;
	return missed;
}

/* tavik.ko's readers: hooked while tavik.ko is loaded. */
static void tvk_hook_tavik(void)
{
	unsigned int took;

	mutex_lock(&tvk_tavik_lock);
	if (!tvk_tavik_hooked) {
		took = tvk_register_all(tvk_tavik_probes, tvk_tavik_hooks, tvk_tavik_hook_count,
					true);
		tvk_tavik_hooked = took > 0;
		if (took && took != tvk_tavik_hook_count)
			pr_warn("tavik_trace: only %u of tavik's %u readers hooked\n", took,
				tvk_tavik_hook_count);
		else if (took)
			pr_info("tavik_trace: tavik's %u readers hooked\n", took);
	}
	mutex_unlock(&tvk_tavik_lock);
}

static void tvk_unhook_tavik(void)
{
	mutex_lock(&tvk_tavik_lock);
	tvk_unregister_all(tvk_tavik_probes, tvk_tavik_hook_count);
	tvk_tavik_hooked = false;
	mutex_unlock(&tvk_tavik_lock);
}

static int tvk_module_event(struct notifier_block *nb, unsigned long state, void *data)
{
	struct module *mod = data;

	if (strcmp(mod->name, "tavik"))
		return NOTIFY_DONE;
	if (state == MODULE_STATE_COMING)
		tvk_hook_tavik();
	else if (state == MODULE_STATE_GOING)
		tvk_unhook_tavik();
	return NOTIFY_DONE;
}

static struct notifier_block tvk_module_nb = { .notifier_call = tvk_module_event };

/* tavik_start: the kernel and the tree a trace was taken on. */
static void tvk_write_start(void)
{
	const char *model = NULL;
	struct tvk_scratch *s;
	struct tvk_out release, machine, root, text;

	/* The model is read through the hooked API: not as a record. */
	WRITE_ONCE(tvk_self, current);
	if (of_root && of_property_read_string(of_root, "model", &model))
		model = NULL;
	WRITE_ONCE(tvk_self, NULL);

	preempt_disable();
	s = this_cpu_ptr(tvk_scratch);
	tvk_out_init(&release, s->caller, sizeof(s->caller));
	tvk_out_init(&machine, s->prop, sizeof(s->prop));
	tvk_out_init(&root, s->node, sizeof(s->node));
	tvk_out_init(&text, s->value, sizeof(s->value));
	tvk_put_text(&release, init_utsname()->release);
	tvk_put_text(&machine, init_utsname()->machine);
	tvk_put_node(&root, of_root);
	tvk_put_text_or_none(&text, model);
	if (release.full || machine.full || root.full || text.full)
		tvk_count_missed();
	else
		trace_tavik_start(release.buf, machine.buf, root.buf, text.buf);
	preempt_enable();
}

static int tvk_arm_set(const char *val, const struct kernel_param *kp)
{
	bool arm;
	int err = kstrtobool(val, &arm);

	if (err)
		return err;
	if (arm)
		tvk_write_start();
	return 0;
}

static const struct kernel_param_ops tvk_arm_ops = { .set = tvk_arm_set };
module_param_cb(arm, &tvk_arm_ops, NULL, 0200);
MODULE_PARM_DESC(arm, "write 1 to write a tavik_start record (after enabling the events)");

static int tvk_missed_get(char *buf, const struct kernel_param *kp)
{
	unsigned long missed = atomic_long_read(&tvk_dropped) + tvk_probe_hooks_missed() +
			       tvk_missed_of(tvk_of_probes, tvk_of_hook_count);

	mutex_lock(&tvk_tavik_lock);
	missed += tvk_missed_of(tvk_tavik_probes, tvk_tavik_hook_count);
	mutex_unlock(&tvk_tavik_lock);
	return sysfs_emit(buf, "%lu\n", missed);
}

static const struct kernel_param_ops tvk_missed_ops = { .get = tvk_missed_get };
module_param_cb(missed, &tvk_missed_ops, NULL, 0444);
MODULE_PARM_DESC(missed, "calls not recorded: a hook out of room, or a record too long");

static int __init tvk_init(void)
{
	unsigned int took;
	int err;

	tvk_scratch = alloc_percpu(struct tvk_scratch);
	if (!tvk_scratch)
		return -ENOMEM;
	took = tvk_register_all(tvk_of_probes, tvk_of_hooks, tvk_of_hook_count, false);
	err = tvk_probe_hooks_register();
	if (err || !took) {
		pr_err("tavik_trace: no %s can be hooked (%d): kprobes missing?\n",
		       took ? "probe call" : "read", err);
		goto fail;
	}
	err = register_module_notifier(&tvk_module_nb);
	if (err)
		goto fail_probes;
	/* tavik.ko already loaded: hook it now (no-op when it is not). */
	tvk_hook_tavik();
	pr_info("tavik_trace: %u of %u reads hooked\n", took, tvk_of_hook_count);
	return 0;

fail_probes:
	tvk_probe_hooks_unregister();
fail:
	tvk_unregister_all(tvk_of_probes, tvk_of_hook_count);
	free_percpu(tvk_scratch);
	return err ? err : -ENOENT;
}

static void __exit tvk_exit(void)
{
	unregister_module_notifier(&tvk_module_nb);
	tvk_unhook_tavik();
	tvk_probe_hooks_unregister();
	tvk_unregister_all(tvk_of_probes, tvk_of_hook_count);
	free_percpu(tvk_scratch);
}

module_init(tvk_init);
module_exit(tvk_exit);

MODULE_LICENSE("GPL v2");
MODULE_DESCRIPTION("Records drivers' device-tree reads and probes as trace events");
