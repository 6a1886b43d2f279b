/* SPDX-License-Identifier: GPL-2.0 */
/*
 * The four trace events of tavik_trace.ko, system "tavik".  Every field
 * arrives rendered as docs/trace-format.md writes it (a quoted, escaped text,
 * "-", a list), so that the printed record is exactly the documented line
 * and the ring buffer holds nothing the reader has to interpret.
 */
#undef TRACE_SYSTEM
#define TRACE_SYSTEM tavik

#if !defined(TAVIK_TRACE_EVENTS_H) || defined(TRACE_HEADER_MULTI_READ)
#define TAVIK_TRACE_EVENTS_H

#include <linux/tracepoint.h>

/* The kernel's own layout of TRACE_EVENT, as in its trace headers. */
/* clang-format off */
TRACE_EVENT(tavik_start,
	TP_PROTO(const char *release, const char *machine, const char *root, const char *model),
	TP_ARGS(release, machine, root, model),
	TP_STRUCT__entry(
		__string(release, release)
		__string(machine, machine)
		__string(root, root)
		__string(model, model)
	),
	TP_fast_assign(
		__assign_str(release, release);
		__assign_str(machine, machine);
		__assign_str(root, root);
		__assign_str(model, model);
	),
	TP_printk("v=1 release=%s machine=%s root=%s model=%s", __get_str(release),
		  __get_str(machine), __get_str(root), __get_str(model))
);

TRACE_EVENT(tavik_read,
	TP_PROTO(const char *fn, const char *caller, const char *node, const char *prop,
		 const char *ret, const char *value),
	TP_ARGS(fn, caller, node, prop, ret, value),
	TP_STRUCT__entry(
		__string(fn, fn)
		__string(caller, caller)
		__string(node, node)
		__string(prop, prop)
		__string(ret, ret)
		__string(value, value)
	),
	TP_fast_assign(
		__assign_str(fn, fn);
		__assign_str(caller, caller);
		__assign_str(node, node);
		__assign_str(prop, prop);
		__assign_str(ret, ret);
		__assign_str(value, value);
	),
	TP_printk("v=1 fn=%s caller=%s node=%s prop=%s ret=%s value=%s", __get_str(fn),
		  __get_str(caller), __get_str(node), __get_str(prop), __get_str(ret),
		  __get_str(value))
);

TRACE_EVENT(tavik_probe_begin,
	TP_PROTO(const char *dev, const char *drv, const char *node),
	TP_ARGS(dev, drv, node),
	TP_STRUCT__entry(
		__string(dev, dev)
		__string(drv, drv)
		__string(node, node)
	),
	TP_fast_assign(
		__assign_str(dev, dev);
		__assign_str(drv, drv);
		__assign_str(node, node);
	),
	TP_printk("v=1 dev=%s drv=%s node=%s", __get_str(dev), __get_str(drv), __get_str(node))
);

TRACE_EVENT(tavik_probe,
	TP_PROTO(const char *dev, const char *drv, const char *node, int ret),
	TP_ARGS(dev, drv, node, ret),
	TP_STRUCT__entry(
		__string(dev, dev)
		__string(drv, drv)
		__string(node, node)
		__field(int, ret)
	),
	TP_fast_assign(
		__assign_str(dev, dev);
		__assign_str(drv, drv);
		__assign_str(node, node);
		__entry->ret = ret;
	),
	TP_printk("v=1 dev=%s drv=%s node=%s ret=%d", __get_str(dev), __get_str(drv),
		  __get_str(node), __entry->ret)
);

/* clang-format on */

#endif /* TAVIK_TRACE_EVENTS_H */

#undef TRACE_INCLUDE_PATH
#define TRACE_INCLUDE_PATH .
#undef TRACE_INCLUDE_FILE
#define TRACE_INCLUDE_FILE tavik_trace_events
#include <trace/define_trace.h>
