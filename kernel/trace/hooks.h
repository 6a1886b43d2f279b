/* SPDX-License-Identifier: GPL-2.0 */
/*
 * The functions tavik_trace.ko hooks and how each one's record is made:
 * which argument names the node and the property, and how the result and
 * what the call wrote are shown.
 */
#ifndef TAVIK_TRACE_HOOKS_H
#define TAVIK_TRACE_HOOKS_H

#include <linux/kprobes.h>
#include <linux/types.h>

/* What the node argument is. */
enum tvk_node_kind {
	TVK_NODE_NP,	 /* a struct device_node * */
	TVK_NODE_FROM,	 /* a search start: a device_node *, NULL for the root */
	TVK_NODE_ROOT,	 /* none: a lookup from the root */
	TVK_NODE_FWNODE, /* a struct fwnode_handle * */
	TVK_NODE_DEV,	 /* a struct device *, through its fwnode */
	TVK_NODE_PSY,	 /* a struct power_supply * */
};

/* How the function returns its result. */
enum tvk_ret_kind {
	TVK_RET_INT,
	TVK_RET_BOOL,
	TVK_RET_PTR, /* 0 valid, the errno of an ERR_PTR, "-" for NULL */
};

/* What the record's value is (docs/trace-format.md, the table of functions). */
enum tvk_value_kind {
	TVK_VAL_NONE,	       /* "-" */
	TVK_VAL_OF_ARRAY,      /* ret elements at out when ret > 0 */
	TVK_VAL_ONE,	       /* one element at out when ret is 0 */
	TVK_VAL_STRING,	       /* *out as a text when ret is 0 */
	TVK_VAL_STR_HELPER,    /* of_property_read_string_helper */
	TVK_VAL_COUNT,	       /* ret when ret >= 0 */
	TVK_VAL_FOUND,	       /* 1/0: a pointer result valid or NULL */
	TVK_VAL_PRESENT,       /* 1/0: a bool result */
	TVK_VAL_FW_ARRAY,      /* count without out, n elements when ret is 0 */
	TVK_VAL_FW_STRINGS,    /* count without out, ret texts */
	TVK_VAL_NODE_RESULT,   /* the node returned (device_node or fwnode) */
	TVK_VAL_PHANDLE,       /* struct of_phandle_args *out: its np when ret is 0 */
	TVK_VAL_REFERENCE,     /* struct fwnode_reference_args *out: its fwnode */
	TVK_VAL_BATTERY,       /* "?" when ret is 0 */
	TVK_VAL_TVK_FALLBACK,  /* tavik's readers with a fallback value */
	TVK_VAL_TVK_ARRAY,     /* n elements when ret is 0 */
	TVK_VAL_TVK_CONVERTED, /* tavik_read_string_array */
};

#define TVK_NO_ARG (-1)

struct tvk_hook {
	const char *symbol;
	u8 node_kind;
	s8 node_arg;
	s8 prop_arg; /* TVK_NO_ARG: "-" */
	u8 ret_kind;
	u8 value_kind;
	s8 out_arg;
	s8 n_arg;		 /* an element count or the helper's size */
	u8 elem;		 /* element size in bytes */
	u8 n_bytes;		 /* width of the count argument */
	bool sign;		 /* elements printed signed */
	bool by_compatible;	 /* a tavik reader by compatible string */
	bool node_result_fwnode; /* TVK_VAL_NODE_RESULT returns a fwnode */
};

/* Arguments saved by the entry handler, for the return handler. */
#define TVK_ARGS 6
struct tvk_call {
	unsigned long arg[TVK_ARGS];
	u64 before; /* tavik fallback readers by compatible: *data on entry */
};

struct tvk_probe {
	struct kretprobe krp;
	const struct tvk_hook *hook;
	bool registered;
};

/* The hook tables and, entry by entry, their kretprobes (table.c). */
extern const struct tvk_hook tvk_of_hooks[];
extern const unsigned int tvk_of_hook_count;
extern struct tvk_probe tvk_of_probes[];
extern const struct tvk_hook tvk_tavik_hooks[];
extern const unsigned int tvk_tavik_hook_count;
extern struct tvk_probe tvk_tavik_probes[];
extern const char *const tvk_inline_wrappers[];
extern const unsigned int tvk_inline_wrapper_count;

int tvk_read_entry(struct kretprobe_instance *ri, struct pt_regs *regs);
int tvk_read_return(struct kretprobe_instance *ri, struct pt_regs *regs);

/* Records of the driver core's probe calls (probe.c). */
int tvk_probe_hooks_register(void);
void tvk_probe_hooks_unregister(void);
unsigned long tvk_probe_hooks_missed(void);

/* Counts a call the module could not record. */
void tvk_count_missed(void);
/* The task writing tavik_start, whose own reads are not records. */
extern struct task_struct *tvk_self;

#endif /* TAVIK_TRACE_HOOKS_H */
