/* SPDX-License-Identifier: GPL-2.0 */
/*
 * The kernel services tavik calls, declared with the kernel's own C
 * signatures so that the readers need no kernel header.  The kernel glue
 * includes this file next to <linux/of.h>: a signature that drifts from the
 * kernel's is a compile error there.  The host build implements the same
 * functions over a device tree loaded from a blob.
 *
 * struct device_node stays opaque: the readers only pass it on.
 */
#ifndef TAVIK_DT_KERNEL_SERVICES_H
#define TAVIK_DT_KERNEL_SERVICES_H

#include "tavik.h"

/* size_t: kernel C has it from <linux/types.h>, through tavik.h. */
#if !defined(__KERNEL__) || defined(__cplusplus)
#include <stddef.h>
#endif

#ifdef __cplusplus
extern "C" {
#endif

struct device_node *of_find_compatible_node(struct device_node *from, const char *type,
					    const char *compat);

int of_property_read_variable_u8_array(const struct device_node *np, const char *propname,
				       uint8_t *out_values, size_t sz_min, size_t sz_max);
int of_property_read_variable_u16_array(const struct device_node *np, const char *propname,
					uint16_t *out_values, size_t sz_min, size_t sz_max);
int of_property_read_variable_u32_array(const struct device_node *np, const char *propname,
					uint32_t *out_values, size_t sz_min, size_t sz_max);

int of_property_count_elems_of_size(const struct device_node *np, const char *propname,
				    int elem_size);

int of_property_read_string(const struct device_node *np, const char *propname,
			    const char **out_string);
int of_property_read_string_helper(const struct device_node *np, const char *propname,
				   const char **out_strs, size_t sz, int index);

int kstrtoint(const char *s, unsigned int base, int *res);

int _printk(const char *fmt, ...);

/*
 * of_node_put() is an exported function only in kernels built with
 * CONFIG_OF_DYNAMIC; elsewhere <linux/of.h> makes it an inline no-op and
 * there is no symbol to link against.
 */
#if !defined(__KERNEL__) || defined(CONFIG_OF_DYNAMIC)
void of_node_put(struct device_node *node);
#endif
/* The release where the kernel's configuration is unknown: the host's tree. */
void tavik_node_put(struct device_node *node);

/*
 * Releases a node a lookup handed out, as <linux/of.h> would: with
 * CONFIG_OF_DYNAMIC through the exported of_node_put(); without it nodes are
 * never freed and the release is a no-op.  Built without the kernel's
 * configuration (the host, a bare compile of the sources), it goes through
 * tavik_node_put().
 */
static inline void tavik_release_node(struct device_node *node)
{
#if defined(__KERNEL__) && defined(CONFIG_OF_DYNAMIC)
	of_node_put(node);
#elif defined(__KERNEL__) && defined(CONFIG_OF)
	(void)node;
#else
	tavik_node_put(node);
#endif
}

#ifdef __cplusplus
}
#endif

#endif /* TAVIK_DT_KERNEL_SERVICES_H */
