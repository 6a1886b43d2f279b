// SPDX-License-Identifier: GPL-2.0
/*
 * tavik_probe_begin and tavik_probe: a kretprobe on the driver core's call of
 * a driver's probe.  In Linux 6.1 that is call_driver_probe() in
 * drivers/base/dd.c, which calls the bus's probe (or the driver's) and
 * returns what it returned, before really_probe() turns errors positive.  It
 * is static, and a compiler may inline it into really_probe() (Debian's
 * arm64 kernel does); then the buses' own probe functions are hooked in its
 * place (platform, i2c, spi, and the amba and spmi buses where the kernel
 * has them), whose result is the one call_driver_probe() would have
 * returned.  All are entered with dev->driver already set.
 */
#include <linux/device.h>
#include <linux/kernel.h>
#include <linux/kprobes.h>
#include <linux/ptrace.h>

#include "hooks.h"
#include "render.h"
#include "scratch.h"
#include "tavik_trace_events.h"

struct tvk_probe_call {
	struct device *dev;
	struct device_driver *drv;
};

static const char *const tvk_core_probe = "call_driver_probe";
static const char *const tvk_bus_probes[] = { "platform_probe", "i2c_device_probe", "spi_probe",
					      "amba_probe", "spmi_drv_probe" };

static struct kretprobe tvk_probe_krp[ARRAY_SIZE(tvk_bus_probes)];
static unsigned int tvk_probe_count;

/* Renders dev, drv and node into the scratch room; false if one is too long. */
static bool tvk_render_probe(const struct tvk_probe_call *c, struct tvk_out *dev,
			     struct tvk_out *drv, struct tvk_out *node)
{
	struct tvk_scratch *s = this_cpu_ptr(tvk_scratch);

	tvk_out_init(dev, s->caller, sizeof(s->caller));
	tvk_out_init(drv, s->prop, sizeof(s->prop));
	tvk_out_init(node, s->node, sizeof(s->node));
	tvk_put_text(dev, dev_name(c->dev));
	tvk_put_text_or_none(drv, c->drv ? c->drv->name : NULL);
	tvk_put_node(node, c->dev->of_node);
	if (dev->full || drv->full || node->full) {
		tvk_count_missed();
		return false;
	}
	return true;
}

static int tvk_probe_entry(struct kretprobe_instance *ri, struct pt_regs *regs)
{
	struct tvk_probe_call *c = (struct tvk_probe_call *)ri->data;
	struct tvk_out dev, drv, node;

	if (!trace_tavik_probe_begin_enabled() && !trace_tavik_probe_enabled())
		return 1;
	c->dev = (struct device *)regs_get_kernel_argument(regs, 0);
	if (!c->dev)
		return 1;
	c->drv = c->dev->driver;
	if (trace_tavik_probe_begin_enabled() && tvk_render_probe(c, &dev, &drv, &node))
		trace_tavik_probe_begin(dev.buf, drv.buf, node.buf);
	return 0;
}

static int tvk_probe_return(struct kretprobe_instance *ri, struct pt_regs *regs)
{
	const struct tvk_probe_call *c = (const struct tvk_probe_call *)ri->data;
	struct tvk_out dev, drv, node;

	if (trace_tavik_probe_enabled() && tvk_render_probe(c, &dev, &drv, &node))
		trace_tavik_probe(dev.buf, drv.buf, node.buf, (int)regs_return_value(regs));
	return 0;
}

static int tvk_probe_register(struct kretprobe *krp, const char *symbol)
{
	*krp = (struct kretprobe) {
		.kp.symbol_name = symbol,
		.handler = tvk_probe_return,
		.entry_handler = tvk_probe_entry,
		.data_size = sizeof(struct tvk_probe_call),
		/* Probes nest (an MFD's cells) and run on several CPUs at once. */
		.maxactive = 64,
	};
	return register_kretprobe(krp);
}

int tvk_probe_hooks_register(void)
{
	unsigned int i;
	int err;

	tvk_probe_count = 0;
	if (!tvk_probe_register(&tvk_probe_krp[0], tvk_core_probe)) {
		tvk_probe_count = 1;
		pr_info("tavik_trace: probes seen at %s\n", tvk_core_probe);
		return 0;
	}
	for (i = 0; i < ARRAY_SIZE(tvk_bus_probes); i++) {
		err = tvk_probe_register(&tvk_probe_krp[tvk_probe_count], tvk_bus_probes[i]);
		if (err) {
			pr_info("tavik_trace: %s not hooked (%d): its bus's probes are not seen\n",
				tvk_bus_probes[i], err);
			continue;
		}
		pr_info("tavik_trace: probes seen at %s\n", tvk_bus_probes[i]);
		tvk_probe_count++;
	}
	return tvk_probe_count ? 0 : -ENOENT;
}

void tvk_probe_hooks_unregister(void)
{
	unsigned int i;

	for (i = 0; i < tvk_probe_count; i++)
		unregister_kretprobe(&tvk_probe_krp[i]);
	tvk_probe_count = 0;
}

unsigned long tvk_probe_hooks_missed(void)
{
	unsigned long n = 0;
	unsigned int i;

	for (i = 0; i < tvk_probe_count; i++)
		n += tvk_probe_krp[i].nmissed + tvk_probe_krp[i].kp.nmissed;
	return n;
}
