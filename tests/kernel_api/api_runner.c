// SPDX-License-Identifier: GPL-2.0
/*
 * One row of the kernel API case table: the buffer is filled with the
 * sentinel, the row's function is called by its kernel name, and what the
 * call stored, returned and handed back is read off.  Nodes the call hands
 * back are put and nodes it takes (a walk's previous node) are got first,
 * so that a row leaves every reference count where it was.
 *
 * device_property_X(dev, ...) is fwnode_property_X(dev_fwnode(dev), ...) in
 * Linux 6.1 (drivers/base/property.c), and dev_fwnode() of a device with an
 * of_node is of_fwnode_handle(dev->of_node): with env->device_form set, a
 * fwnode_ row calls its device_ form on a device whose of_node is the
 * row's node.
 */
#ifdef __KERNEL__
#include <linux/device.h>
#include <linux/err.h>
#include <linux/of.h>
#include <linux/property.h>
#include <linux/string.h>
#else
#include "host/kernel_api/linux_of.h"
#include <string.h>
#endif

#include "api_runner.h"

/* Bytes per element of the integer rows; 0 for the others. */
static unsigned int width_of(enum kapi_fn fn)
{
	switch (fn) {
	case KAPI_OF_READ_U8:
	case KAPI_OF_READ_U8_ARRAY:
	case KAPI_OF_READ_VARIABLE_U8_ARRAY:
	case KAPI_FW_READ_U8:
	case KAPI_FW_READ_U8_ARRAY:
		return 1;
	case KAPI_OF_READ_U16:
	case KAPI_OF_READ_U16_ARRAY:
	case KAPI_OF_READ_VARIABLE_U16_ARRAY:
	case KAPI_FW_READ_U16:
	case KAPI_FW_READ_U16_ARRAY:
		return 2;
	case KAPI_OF_READ_U32:
	case KAPI_OF_READ_S32:
	case KAPI_OF_READ_U32_ARRAY:
	case KAPI_OF_READ_VARIABLE_U32_ARRAY:
	case KAPI_OF_READ_U32_INDEX:
	case KAPI_FW_READ_U32:
	case KAPI_FW_READ_U32_ARRAY:
	case KAPI_OF_FIND_PROPERTY: /* the int behind lenp */
	case KAPI_OF_GET_PROPERTY:
		return 4;
	case KAPI_OF_READ_U64:
	case KAPI_OF_READ_U64_ARRAY:
	case KAPI_OF_READ_VARIABLE_U64_ARRAY:
	case KAPI_OF_READ_U64_INDEX:
	case KAPI_FW_READ_U64:
	case KAPI_FW_READ_U64_ARRAY:
		return 8;
	// Zero also marks a row with no integer output. kapi_run() tests for it before calling
	// read_integers(), which divides by the width.
	default:
		return 0;
	}
}

static int is_string_row(enum kapi_fn fn)
{
	// These rows write pointers into the slots instead of bytes into the buffer, so kapi_run()
	// reads them back with read_strings(). A new string reader has to be listed here, or its slots
	// are never looked at.
	return fn == KAPI_OF_READ_STRING || fn == KAPI_OF_READ_STRING_INDEX ||
	       fn == KAPI_OF_READ_STRING_ARRAY || fn == KAPI_FW_READ_STRING ||
	       fn == KAPI_FW_READ_STRING_ARRAY;
}

static int is_signed_row(enum kapi_fn fn)
{
	// Decides how element() widens four bytes: ff ff ff ff is -1 for these rows and 4294967295 for
	// a u32 row. The two property lookups are here because the length they store is an int.
	return fn == KAPI_OF_READ_S32 || fn == KAPI_OF_FIND_PROPERTY || fn == KAPI_OF_GET_PROPERTY;
}

// What one row hands to its call, filled in by kapi_run(), which owns the references behind np and
// from.
struct kapi_args {
	struct device_node *np;
	// The handle of the same node as np; it carries no reference of its own.
	struct fwnode_handle *fw;
	struct device_node *from;
	// The byte buffer of the integer rows, and strs the slots of the string rows; both are NULL
	// when the row asks for a null output.
	void *out;
	const char **strs;
	const struct kapi_case *c;
};

/*
 * The device a device_ form is called on: one whose only part the
 * property API looks at is its of_node (dev_fwnode() in 6.1).  Static, as
 * a struct device is large for a kernel stack; the runner runs one row at
 * a time.
 */
static struct device *device_of(struct device_node *np)
{
	static struct device dev;

	// Borrowed from the row without a reference, so it is good only until kapi_run() puts the
	// node. It is set again for each row before the device is used.
	dev.of_node = np;
	return &dev;
}

/* The integer, string and count rows: the C result. */
static int call_reads(const struct kapi_args *a, int device_form)
{
	const struct kapi_case *c = a->c;
	const char *p = c->prop;
	struct device *dev = device_of(a->np);

	// Only rows with a device_ form are handled here. The others, such as the of_ rows and
	// KAPI_FW_DEVICE_IS_AVAILABLE, leave by the default case and are called by the second switch
	// just as if device_form were 0.
	if (device_form) {
		switch (c->fn) {
		case KAPI_FW_READ_U8_ARRAY:
			return device_property_read_u8_array(dev, p, a->out, c->count);
		case KAPI_FW_READ_U16:
			return device_property_read_u16(dev, p, a->out);
		case KAPI_FW_READ_U32:
			return device_property_read_u32(dev, p, a->out);
		case KAPI_FW_READ_U32_ARRAY:
			return device_property_read_u32_array(dev, p, a->out, c->count);
		case KAPI_FW_READ_U64:
			return device_property_read_u64(dev, p, a->out);
		case KAPI_FW_COUNT_U16:
			return device_property_count_u16(dev, p);
		case KAPI_FW_READ_STRING:
			return device_property_read_string(dev, p, a->strs);
		case KAPI_FW_READ_STRING_ARRAY:
			return device_property_read_string_array(dev, p, a->strs, c->count);
		case KAPI_FW_STRING_ARRAY_COUNT:
			return device_property_string_array_count(dev, p);
		case KAPI_FW_MATCH_STRING:
			return device_property_match_string(dev, p, c->text);
		case KAPI_FW_PRESENT:
			return device_property_present(dev, p);
		case KAPI_FW_CHILD_NODE_COUNT:
			return (int)device_get_child_node_count(dev);
		case KAPI_FW_READ_U8:
			return device_property_read_u8(dev, p, a->out);
		case KAPI_FW_READ_U16_ARRAY:
			return device_property_read_u16_array(dev, p, a->out, c->count);
		case KAPI_FW_READ_U64_ARRAY:
			return device_property_read_u64_array(dev, p, a->out, c->count);
		case KAPI_FW_COUNT_U8:
			return device_property_count_u8(dev, p);
		case KAPI_FW_COUNT_U32:
			return device_property_count_u32(dev, p);
		case KAPI_FW_COUNT_U64:
			return device_property_count_u64(dev, p);
		case KAPI_FW_READ_BOOL:
			return device_property_read_bool(dev, p);
		default:
			break;
		}
	}
	switch (c->fn) {
	case KAPI_OF_READ_U8:
		return of_property_read_u8(a->np, p, a->out);
	case KAPI_OF_READ_U16:
		return of_property_read_u16(a->np, p, a->out);
	case KAPI_OF_READ_U32:
		return of_property_read_u32(a->np, p, a->out);
	case KAPI_OF_READ_S32:
		return of_property_read_s32(a->np, p, a->out);
	case KAPI_OF_READ_U64:
		return of_property_read_u64(a->np, p, a->out);
	case KAPI_OF_READ_U8_ARRAY:
		return of_property_read_u8_array(a->np, p, a->out, c->count);
	case KAPI_OF_READ_U32_ARRAY:
		return of_property_read_u32_array(a->np, p, a->out, c->count);
	case KAPI_OF_READ_U64_ARRAY:
		return of_property_read_u64_array(a->np, p, a->out, c->count);
	case KAPI_OF_READ_VARIABLE_U16_ARRAY:
		return of_property_read_variable_u16_array(a->np, p, a->out, c->count, c->max);
	case KAPI_OF_READ_VARIABLE_U32_ARRAY:
		return of_property_read_variable_u32_array(a->np, p, a->out, c->count, c->max);
	case KAPI_OF_READ_VARIABLE_U64_ARRAY:
		return of_property_read_variable_u64_array(a->np, p, a->out, c->count, c->max);
	case KAPI_OF_READ_U32_INDEX:
		// The index parameter is a u32 here, so a negative index in a row wraps: -1 asks for
		// element 4294967295. The string index reader below takes an int and gets the index as it
		// is.
		return of_property_read_u32_index(a->np, p, (u32)c->index, a->out);
	case KAPI_OF_READ_U64_INDEX:
		return of_property_read_u64_index(a->np, p, (u32)c->index, a->out);
	case KAPI_OF_READ_STRING:
		return of_property_read_string(a->np, p, a->strs);
	case KAPI_OF_READ_STRING_INDEX:
		return of_property_read_string_index(a->np, p, c->index, a->strs);
	case KAPI_OF_READ_STRING_ARRAY:
		return of_property_read_string_array(a->np, p, a->strs, c->count);
	case KAPI_OF_COUNT_ELEMS_OF_SIZE:
		return of_property_count_elems_of_size(a->np, p, (int)c->count);
	case KAPI_OF_COUNT_U8_ELEMS:
		return of_property_count_u8_elems(a->np, p);
	case KAPI_OF_COUNT_U32_ELEMS:
		return of_property_count_u32_elems(a->np, p);
	case KAPI_OF_COUNT_U64_ELEMS:
		return of_property_count_u64_elems(a->np, p);
	case KAPI_OF_COUNT_STRINGS:
		return of_property_count_strings(a->np, p);
	case KAPI_OF_COUNT_PHANDLE_WITH_ARGS:
		return of_count_phandle_with_args(a->np, p, c->text);
	case KAPI_OF_MATCH_STRING:
		return of_property_match_string(a->np, p, c->text);
	case KAPI_OF_READ_BOOL:
		return of_property_read_bool(a->np, p);
	case KAPI_OF_PRESENT:
		return of_property_present(a->np, p);
	case KAPI_OF_FIND_PROPERTY:
		// The pointer is reduced to 1 or 0 to fit the int result. The length goes through out,
		// where read_integers() finds it as one four-byte element.
		return !!of_find_property(a->np, p, a->out);
	case KAPI_OF_GET_PROPERTY:
		return !!of_get_property(a->np, p, a->out);
	case KAPI_FW_READ_U8_ARRAY:
		return fwnode_property_read_u8_array(a->fw, p, a->out, c->count);
	case KAPI_FW_READ_U16:
		return fwnode_property_read_u16(a->fw, p, a->out);
	case KAPI_FW_READ_U32:
		return fwnode_property_read_u32(a->fw, p, a->out);
	case KAPI_FW_READ_U32_ARRAY:
		return fwnode_property_read_u32_array(a->fw, p, a->out, c->count);
	case KAPI_FW_READ_U64:
		return fwnode_property_read_u64(a->fw, p, a->out);
	case KAPI_FW_COUNT_U16:
		return fwnode_property_count_u16(a->fw, p);
	case KAPI_FW_READ_STRING:
		return fwnode_property_read_string(a->fw, p, a->strs);
	case KAPI_FW_READ_STRING_ARRAY:
		return fwnode_property_read_string_array(a->fw, p, a->strs, c->count);
	case KAPI_FW_STRING_ARRAY_COUNT:
		return fwnode_property_string_array_count(a->fw, p);
	case KAPI_FW_MATCH_STRING:
		return fwnode_property_match_string(a->fw, p, c->text);
	case KAPI_FW_PRESENT:
		return fwnode_property_present(a->fw, p);
	case KAPI_OF_COUNT_U16_ELEMS:
		return of_property_count_u16_elems(a->np, p);
	case KAPI_OF_READ_U16_ARRAY:
		return of_property_read_u16_array(a->np, p, a->out, c->count);
	case KAPI_OF_READ_VARIABLE_U8_ARRAY:
		return of_property_read_variable_u8_array(a->np, p, a->out, c->count, c->max);
	case KAPI_FW_READ_U8:
		return fwnode_property_read_u8(a->fw, p, a->out);
	case KAPI_FW_READ_U16_ARRAY:
		return fwnode_property_read_u16_array(a->fw, p, a->out, c->count);
	case KAPI_FW_READ_U64_ARRAY:
		return fwnode_property_read_u64_array(a->fw, p, a->out, c->count);
	case KAPI_FW_COUNT_U8:
		return fwnode_property_count_u8(a->fw, p);
	case KAPI_FW_COUNT_U32:
		return fwnode_property_count_u32(a->fw, p);
	case KAPI_FW_COUNT_U64:
		return fwnode_property_count_u64(a->fw, p);
	case KAPI_FW_READ_BOOL:
		return fwnode_property_read_bool(a->fw, p);
	case KAPI_FW_DEVICE_IS_AVAILABLE:
		return fwnode_device_is_available(a->fw);
	case KAPI_OF_GET_CHILD_COUNT:
		return of_get_child_count(a->np);
	case KAPI_OF_GET_AVAILABLE_CHILD_COUNT:
		return of_get_available_child_count(a->np);
	case KAPI_OF_DEVICE_IS_AVAILABLE:
		return of_device_is_available(a->np);
	case KAPI_OF_DEVICE_IS_COMPATIBLE:
		return of_device_is_compatible(a->np, c->text);
	case KAPI_FW_CHILD_NODE_COUNT: {
		/* device_get_child_node_count() counts this loop on dev_fwnode(dev). */
		struct fwnode_handle *child;
		int n = 0;

		// Each step puts the child before it and gets the next, so a loop that runs to its end
		// holds no reference. Leaving it early would keep one on the current child.
		fwnode_for_each_child_node(a->fw, child)
			n++;
		return n;
	}
	default:
		// A marker and not an errno of the call: kapi_run() turns this exact result into
		// o->unsupported. A function added to the enum but to no switch ends up here.
		return -1000;
	}
}

/* The node rows: the node (or fwnode, or ERR_PTR) handed back. */
static void *call_nodes(const struct kapi_args *a, int device_form, int *is_fwnode)
{
	const struct kapi_case *c = a->c;
	struct device *dev = device_of(a->np);

	*is_fwnode = 0;
	// The functions that return a device_node come first, and the fwnode ones follow in the second
	// switch. is_fwnode tells read_node() which type the untyped pointer has, and so how to
	// convert and put it.
	switch (c->fn) {
	case KAPI_OF_GET_PARENT:
		return of_get_parent(a->np);
	case KAPI_OF_GET_NEXT_CHILD:
		return of_get_next_child(a->np, a->from);
	case KAPI_OF_GET_NEXT_AVAILABLE_CHILD:
		return of_get_next_available_child(a->np, a->from);
	case KAPI_OF_GET_CHILD_BY_NAME:
		return of_get_child_by_name(a->np, c->text);
	case KAPI_OF_FIND_NODE_BY_PATH:
		return of_find_node_by_path(c->text);
	case KAPI_OF_FIND_NODE_BY_NAME:
		return of_find_node_by_name(a->from, c->text);
	case KAPI_OF_PARSE_PHANDLE:
		return of_parse_phandle(a->np, c->prop, c->index);
	case KAPI_OF_FIND_COMPATIBLE_NODE:
		// The NULL is the device type, which leaves the match to the compatible string alone.
		return of_find_compatible_node(a->from, NULL, c->text);
	case KAPI_OF_GET_COMPATIBLE_CHILD:
		return of_get_compatible_child(a->np, c->text);
	default:
		break;
	}
	*is_fwnode = 1;
	switch (c->fn) {
	case KAPI_FW_FIND_REFERENCE:
		// A failure comes back as an ERR_PTR and not as NULL, so read_node() reports the error
		// code itself as the result.
		return fwnode_find_reference(a->fw, c->prop, (unsigned int)c->index);
	case KAPI_FW_NAMED_CHILD:
		if (device_form)
			return device_get_named_child_node(dev, c->text);
		return fwnode_get_named_child_node(a->fw, c->text);
	case KAPI_FW_NEXT_AVAILABLE_CHILD:
		// A NULL from stays NULL through of_fwnode_handle(), which starts the walk at the first
		// child.
		return fwnode_get_next_available_child_node(a->fw, of_fwnode_handle(a->from));
	case KAPI_FW_GET_PARENT:
		return fwnode_get_parent(a->fw);
	case KAPI_FW_NEXT_CHILD:
		if (device_form)
			return device_get_next_child_node(dev, of_fwnode_handle(a->from));
		return fwnode_get_next_child_node(a->fw, of_fwnode_handle(a->from));
	default:
		// -1000 lies within the range IS_ERR() recognises, so read_node() unpacks it into the
		// result and kapi_run() sees the same marker as from call_reads().
		return ERR_PTR(-1000);
	}
}

static int is_node_row(enum kapi_fn fn)
{
	// The range relies on the order of enum kapi_fn: an enumerator put between these two becomes a
	// node row and needs a case in call_nodes(). Node functions placed elsewhere in the enum are
	// named one by one.
	return (fn >= KAPI_OF_GET_PARENT && fn <= KAPI_FW_FIND_REFERENCE) ||
	       fn == KAPI_FW_NAMED_CHILD || fn == KAPI_FW_NEXT_CHILD ||
	       fn == KAPI_OF_FIND_COMPATIBLE_NODE || fn == KAPI_FW_NEXT_AVAILABLE_CHILD ||
	       fn == KAPI_FW_GET_PARENT || fn == KAPI_OF_GET_COMPATIBLE_CHILD;
}

/* An element as the reader's C type holds it, widened to 64 bits. */
static s64 element(const u8 *p, unsigned int width, int is_signed)
{
	u16 v16;
	u32 v32;
	u64 v64;

	switch (width) {
	case 1:
		return *p;
	case 2:
		memcpy(&v16, p, sizeof(v16));
		return v16;
	case 4:
		memcpy(&v32, p, sizeof(v32));
		// Going through s32 copies the sign bit upwards: fffffffe becomes -2 for a signed row and
		// 4294967294 for an unsigned one.
		return is_signed ? (s64)(s32)v32 : (s64)v32;
	default:
		memcpy(&v64, p, sizeof(v64));
		// Values above the s64 maximum turn negative, as they do in the table's int64_t data, so
		// the two still compare equal.
		return (s64)v64;
	}
}

static void read_integers(const struct kapi_case *c, const u8 *buf, struct kapi_outcome *o)
{
	unsigned int w = width_of(c->fn), i, j;

	// An element counts as stored if at least one of its bytes differs from the fill, and only
	// while it extends the unbroken run from the start. A stored value made up wholly of fill
	// bytes looks untouched, so a row should not expect one.
	for (i = 0; i < KAPI_BUFFER / w; i++) {
		int changed = 0;

		for (j = 0; j < w; j++)
			changed |= buf[i * w + j] != KAPI_FILL;
		if (!changed || i != o->stored)
			continue;
		// At width 1 the buffer has 64 elements, exactly KAPI_STORED, so data has room for a full
		// buffer at each width.
		if (o->stored < KAPI_STORED)
			o->data[o->stored] = element(buf + i * w, w, is_signed_row(c->fn));
		o->stored++;
	}
	// Everything after the run must still be the fill. With three u16 stored, bytes 0 to 5 are the
	// elements and bytes 6 to 63 are checked; an element written after a gap is counted here byte
	// by byte.
	for (i = o->stored * w; i < KAPI_BUFFER; i++)
		o->clobbered += buf[i] != KAPI_FILL;
}

// Recognised by its address and not its text, so a property holding the same characters is still
// seen as stored. It is a named array so that filling and checking use one address.
static const char fill_text[] = "(untouched)";

/* The leading pointers stored; any later slot that changed is clobbered. */
static void read_strings(const char **slots, struct kapi_outcome *o)
{
	unsigned int i;

	// With slots 0 and 2 changed, slot 0 is stored, slot 1 ends the run and slot 2 counts as one
	// clobbered. A NULL written by the call differs from the fill too and counts as changed.
	for (i = 0; i < KAPI_STORED; i++) {
		if (slots[i] != fill_text && i == o->stored)
			o->strs[o->stored++] = slots[i];
		else if (slots[i] != fill_text)
			o->clobbered++;
	}
}

static void read_node(const struct kapi_env *env, void *p, int is_fwnode, struct kapi_outcome *o)
{
	struct device_node *np;

	// Tested first, because an ERR_PTR is not NULL and would otherwise be followed as a node.
	if (IS_ERR(p)) {
		o->result = (int)PTR_ERR(p);
		return;
	}
	np = is_fwnode ? to_of_node((struct fwnode_handle *)p) : p;
	o->result = !!np;
	if (!np)
		return;
	// The path is taken while the reference is still held; the put may drop the last one.
	env->node_path(np, o->found, sizeof(o->found));
	if (is_fwnode)
		fwnode_handle_put(p);
	else
		of_node_put(np);
}

/* of_parse_phandle_with_args and _fixed_args: the provider and its arguments. */
static void run_phandle_args(const struct kapi_args *a, const struct kapi_env *env,
			     struct kapi_outcome *o)
{
	struct of_phandle_args args;
	int i;

	memset(&args, KAPI_FILL, sizeof(args));
	if (a->c->fn == KAPI_OF_PARSE_PHANDLE_WITH_FIXED_ARGS)
		o->result = of_parse_phandle_with_fixed_args(a->np, a->c->prop, (int)a->c->count,
							     a->c->index, &args);
	else
		o->result = of_parse_phandle_with_args(a->np, a->c->prop, a->c->text, a->c->index,
						       &args);
	// On an error the result is the whole outcome: args is not read, and stored and found keep the
	// zeros kapi_run() gave them.
	if (o->result)
		return;
	// The bound protects o->data, while stored below takes the full count the call reported.
	for (i = 0; i < args.args_count && i < KAPI_STORED; i++)
		o->data[i] = args.args[i];
	o->stored = (unsigned int)args.args_count;
	if (args.np) {
		env->node_path(args.np, o->found, sizeof(o->found));
		// The call returned the provider with a reference, which ends here once its path is
		// copied.
		of_node_put(args.np);
	}
}

/* fwnode_property_get_reference_args: the node referred to and its arguments. */
static void run_reference_args(const struct kapi_args *a, const struct kapi_env *env,
			       struct kapi_outcome *o)
{
	struct fwnode_reference_args args;
	struct device_node *np;
	unsigned int i;

	memset(&args, KAPI_FILL, sizeof(args));
	o->result = fwnode_property_get_reference_args(a->fw, a->c->prop, a->c->text, a->c->count,
						       (unsigned int)a->c->index, &args);
	if (o->result)
		return;
	for (i = 0; i < args.nargs && i < KAPI_STORED; i++)
		o->data[i] = (s64)args.args[i];
	o->stored = args.nargs;
	np = to_of_node(args.fwnode);
	if (np)
		env->node_path(np, o->found, sizeof(o->found));
	// Puts the reference that came with the result, after the path has been read from the node.
	fwnode_handle_put(args.fwnode);
}

// Looks up the row's nodes, then takes one of four routes by function: phandle arguments,
// reference arguments, a returned node, or a plain read or count. The routes differ in how the
// output is read back and in who puts the from node; the row's own node is put at the end for all
// of them.
void kapi_run(const struct kapi_case *c, const struct kapi_env *env, struct kapi_outcome *o)
{
	union {
		u8 bytes[KAPI_BUFFER];
		// Aligns the bytes for the widest reader, which stores u64 elements straight into them.
		u64 align;
	} buf;
	const char *slots[KAPI_STORED];
	// Positional, so it depends on the field order of struct kapi_args, with the case last.
	struct kapi_args a = { NULL, NULL, NULL, NULL, NULL, c };
	unsigned int i;

	// The helpers count up from these zeros, and found starts as the empty string that means no
	// node.
	memset(o, 0, sizeof(*o));
	memset(buf.bytes, KAPI_FILL, sizeof(buf.bytes));
	for (i = 0; i < KAPI_STORED; i++)
		slots[i] = fill_text;
	a.np = c->node ? env->find_node(c->node) : NULL;
	a.from = c->from ? env->find_node(c->from) : NULL;
	// A NULL path is a valid row that passes NULL to the call; only a path that was given but not
	// found makes the row missing.
	if ((c->node && !a.np) || (c->from && !a.from)) {
		o->node_missing = 1;
		// One of the two may have been found and hold a reference; of_node_put() ignores NULL for
		// the other.
		of_node_put(a.np);
		of_node_put(a.from);
		return;
	}
	a.fw = of_fwnode_handle(a.np);
	a.out = c->null_out ? NULL : buf.bytes;
	a.strs = c->null_out ? NULL : slots;
	if (c->fn == KAPI_OF_PARSE_PHANDLE_WITH_ARGS ||
	    c->fn == KAPI_OF_PARSE_PHANDLE_WITH_FIXED_ARGS) {
		run_phandle_args(&a, env, o);
		// This call does not consume from, so its reference is put here, unlike on the node route.
		of_node_put(a.from);
	} else if (c->fn == KAPI_FW_REFERENCE_ARGS) {
		run_reference_args(&a, env, o);
		of_node_put(a.from);
	} else if (is_node_row(c->fn)) {
		int is_fwnode;
		/* A walk puts the node it continues after: that reference is the row's. */
		void *p = call_nodes(&a, env->device_form, &is_fwnode);

		// No put of from follows, since the walk has already dropped it; a second one would
		// unbalance the count.
		read_node(env, p, is_fwnode, o);
		o->unsupported = o->result == -1000;
	} else {
		o->result = call_reads(&a, env->device_form);
		o->unsupported = o->result == -1000;
		of_node_put(a.from);
		// Rows with neither strings nor an element width, such as the counts and the matches, have
		// no output, so each changed byte of the buffer is counted as clobbered.
		if (is_string_row(c->fn))
			read_strings(slots, o);
		else if (width_of(c->fn))
			read_integers(c, buf.bytes, o);
		else
			for (i = 0; i < KAPI_BUFFER; i++)
				o->clobbered += buf.bytes[i] != KAPI_FILL;
	}
	// Comes last because a.fw and the device's of_node borrow this reference during the call.
	of_node_put(a.np);
}
