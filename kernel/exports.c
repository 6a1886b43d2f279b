// SPDX-License-Identifier: GPL-2.0
/*
 * What only C can tell the kernel about tavik: the 22 exports (and, in a
 * test build, the two log mask hooks) and the module's metadata.
 *
 * <linux/of.h> and the readers' own declarations of the kernel services are
 * both included here, so a declaration in dt/kernel_services.h that drifts
 * from the kernel's is a compile error rather than a wrong call.
 */
#include <linux/export.h>
#include <linux/kstrtox.h>
#include <linux/module.h>
#include <linux/of.h>
#include <linux/printk.h>

#include "dt/kernel_services.h"
#include "log/log_tag.h"
#include "tavik.h"

EXPORT_SYMBOL(tavik_read_u8);
EXPORT_SYMBOL(tavik_read_u32);
EXPORT_SYMBOL(tavik_read_u8_array);
EXPORT_SYMBOL(tavik_read_u16_array);
EXPORT_SYMBOL(tavik_read_u32_array);
EXPORT_SYMBOL(tavik_read_string);
EXPORT_SYMBOL(tavik_read_string_index);
EXPORT_SYMBOL(tavik_read_u32_count);
EXPORT_SYMBOL(tavik_read_count_strings);
EXPORT_SYMBOL(tavik_read_str2int);
EXPORT_SYMBOL(tavik_read_string_array);

EXPORT_SYMBOL(tavik_read_u8_compatible);
EXPORT_SYMBOL(tavik_read_u32_compatible);
EXPORT_SYMBOL(tavik_read_u8_array_compatible);
EXPORT_SYMBOL(tavik_read_u16_array_compatible);
EXPORT_SYMBOL(tavik_read_u32_array_compatible);
EXPORT_SYMBOL(tavik_read_string_compatible);
EXPORT_SYMBOL(tavik_read_string_index_compatible);
EXPORT_SYMBOL(tavik_read_u32_count_compatible);
EXPORT_SYMBOL(tavik_read_count_strings_compatible);
EXPORT_SYMBOL(tavik_read_str2int_compatible);
EXPORT_SYMBOL(tavik_read_string_array_compatible);

#ifdef TAVIK_TEST_HOOKS
EXPORT_SYMBOL_GPL(tavik_set_log_mask);
EXPORT_SYMBOL_GPL(tavik_log_mask);
#endif

MODULE_LICENSE("GPL v2");
MODULE_DESCRIPTION("Uniform device-tree property readers for power drivers");
