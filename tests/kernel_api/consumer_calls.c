// SPDX-License-Identifier: GPL-2.0
/*
 * The lookups' calls on the real providers: every gpio, regulator and
 * battery function of the model, on found, cut, legacy-free, missing and
 * NULL names, indexed entries, supplies below the node, and batteries that
 * succeed, lack a table or are not simple.
 */
#include "consumer_calls.h"

#ifdef __KERNEL__
#include <linux/kernel.h>
#else
#include <stdio.h>
// The kernel build gets this macro from linux/kernel.h; the host build needs its own. It counts
// elements only for a real array: given a pointer, it would divide the pointer's size by the
// element's. That is why the count is computed in this file, where the table's full type is known,
// and exported as a variable, since the header declares the array without a size.
#define ARRAY_SIZE(a) (sizeof(a) / sizeof((a)[0]))
#endif

// Absolute paths of the consumers' nodes, kept without a trailing slash because the host and the
// describe function both add "/" and the child's name themselves.
#define A "/tavik-consumer-a"
// The one consumer whose rows name a child: "led" makes the lookup start at /tavik-consumer-b/led
// instead of at the device's own node.
#define B "/tavik-consumer-b"
#define C "/tavik-consumer-c"
// The one node that the gpio, regulator, battery and irq rows all ask.
#define D "/tavik-consumer-d"
// Used by the irq rows alone, by position and by name. The index counts entries from 0, so the
// rows with index 2 ask for a third interrupt.
#define E "/tavik-consumer-e"
#define F "/tavik-consumer-f"
// Used by gpio rows alone. The nameless property is both fetched and counted here, so a count that
// depends on the provider being available would show up beside the get.
#define G "/tavik-consumer-g"

/* clang-format off */
const struct kapi_consumer_call kapi_consumer_calls[] = {
	{ "gpiod_get", A, NULL, "enable", 0 },
	{ "gpiod_get", A, NULL, "reset", 0 },	/* reset-gpio, after reset-gpios */
	{ "gpiod_get", B, NULL, "reset", 0 },	/* reset-gpios first */
	{ "gpiod_get", A, NULL, NULL, 0 },	/* gpios */
	{ "gpiod_get", B, NULL, NULL, 0 },	/* gpio */
	{ "gpiod_get", A, NULL, "a-very-long-connection-name", 0 }, /* cut to 31 */
	{ "gpiod_get", A, NULL, "power", 0 },
	{ "gpiod_get", D, NULL, NULL, 0 },
	{ "devm_gpiod_get", A, NULL, "enable", 0 },
	{ "devm_gpiod_get", C, NULL, "enable", 0 },
	{ "gpiod_get_optional", A, NULL, "power", 0 },
	{ "gpiod_get_optional", A, NULL, "reset", 0 },
	{ "devm_gpiod_get_optional", B, NULL, NULL, 0 },
	{ "devm_gpiod_get_optional", D, NULL, "enable", 0 },
	{ "gpiod_get_index", A, NULL, "enable", 1 },
	{ "gpiod_get_index", D, NULL, "enable", 1 },
	{ "devm_gpiod_get_index", A, NULL, "enable", 1 },
	{ "gpiod_get_index_optional", A, NULL, "enable", 1 },
	{ "gpiod_get_index_optional", C, NULL, "enable", 1 },
	{ "devm_gpiod_get_index_optional", A, NULL, "enable", 0 },
	{ "devm_gpiod_get_index_optional", A, NULL, "power", 0 },
	{ "fwnode_gpiod_get_index", B, "led", "led", 0 },
	{ "fwnode_gpiod_get_index", B, "led", NULL, 0 },
	{ "fwnode_gpiod_get_index", B, "led", "power", 0 },
	{ "devm_fwnode_gpiod_get_index", B, "led", "led", 0 },
	{ "devm_fwnode_gpiod_get_index", B, "led", "enable", 0 },
	{ "devm_fwnode_gpiod_get", B, "led", "led", 0 },
	{ "devm_fwnode_gpiod_get", B, "led", "power", 0 },
	{ "devm_fwnode_get_gpiod_from_child", B, "led", "led", 0 },
	{ "devm_fwnode_get_gpiod_from_child", B, "led", NULL, 0 },
	{ "gpiod_get", G, NULL, NULL, 0 },	/* the provider's node is disabled */
	{ "gpiod_get", G, NULL, "hogged", 0 },	/* a line the chip hogs */
	{ "gpiod_get_index", A, NULL, "enable", 2 },	/* past the list */
	{ "gpiod_get_index_optional", A, NULL, "enable", 2 },
	{ "gpiod_count", A, NULL, "enable", 0 },
	{ "gpiod_count", A, NULL, NULL, 0 },
	{ "gpiod_count", B, NULL, "reset", 0 },
	{ "gpiod_count", D, NULL, NULL, 0 },
	{ "gpiod_count", G, NULL, NULL, 0 },
	{ "gpiod_get_array", A, NULL, "enable", 0 },
	{ "gpiod_get_array", A, NULL, "power", 0 },
	{ "devm_gpiod_get_array", A, NULL, NULL, 0 },
	{ "gpiod_get_array_optional", A, NULL, "power", 0 },
	{ "devm_gpiod_get_array_optional", A, NULL, "enable", 0 },
	{ "devm_gpiod_get_array_optional", D, NULL, NULL, 0 },

	{ "regulator_get", A, NULL, "vbus", 0 },
	{ "regulator_get", A, NULL, "vdd", 0 },	/* on the port below the node */
	{ "regulator_get", A, NULL, "vio", 0 },	/* the dummy */
	{ "regulator_get", A, NULL, NULL, 0 },
	{ "devm_regulator_get", B, NULL, "vbus", 0 },
	{ "devm_regulator_get", A, NULL, "vbus", 0 },
	{ "regulator_get_optional", A, NULL, "vbus", 0 },
	{ "regulator_get_optional", A, NULL, "vio", 0 },
	{ "devm_regulator_get_optional", A, NULL, "vdd", 0 },
	{ "devm_regulator_get_optional", D, NULL, "vdd", 0 },
	{ "regulator_get_exclusive", A, NULL, "vdd", 0 },
	{ "regulator_get_exclusive", A, NULL, "vio", 0 },
	{ "devm_regulator_get_exclusive", A, NULL, "vbus", 0 },
	{ "devm_regulator_get_exclusive", C, NULL, "vbus", 0 },
	{ "devm_regulator_get_enable", A, NULL, "vbus", 0 },
	{ "devm_regulator_get_enable", A, NULL, "vio", 0 },
	{ "devm_regulator_get_enable_optional", A, NULL, "vdd", 0 },
	{ "devm_regulator_get_enable_optional", A, NULL, "vio", 0 },

	{ "power_supply_get_battery_info", A, NULL, NULL, 0 },
	{ "power_supply_get_battery_info", B, NULL, NULL, 0 },
	{ "power_supply_get_battery_info", C, NULL, NULL, 0 },
	{ "power_supply_get_battery_info", D, NULL, NULL, 0 },

	{ "of_irq_get", E, NULL, NULL, 0 },
	{ "of_irq_get", E, NULL, NULL, 1 },
	{ "of_irq_get", E, NULL, NULL, 2 },	/* past the list */
	{ "of_irq_get", D, NULL, NULL, 0 },
	{ "of_irq_get", F, NULL, NULL, 0 },	/* interrupts-extended */
	{ "irq_of_parse_and_map", E, NULL, NULL, 1 },
	{ "irq_of_parse_and_map", E, NULL, NULL, 2 },	/* past the list: 0 */
	{ "irq_of_parse_and_map", D, NULL, NULL, 0 },
	{ "irq_of_parse_and_map", F, NULL, NULL, 0 },
	{ "of_irq_get_byname", E, NULL, "wake", 0 },
	{ "of_irq_get_byname", E, NULL, "nobody", 0 },
	{ "platform_get_irq", E, NULL, NULL, 1 },
	{ "platform_get_irq", E, NULL, NULL, 5 },
	{ "platform_get_irq_optional", D, NULL, NULL, 0 },
	{ "platform_get_irq_optional", F, NULL, NULL, 0 },
	{ "platform_get_irq_byname", E, NULL, "alert", 0 },
	{ "platform_get_irq_byname", E, NULL, "nobody", 0 },
	{ "platform_get_irq_byname_optional", E, NULL, "wake", 0 },
	{ "platform_get_irq_byname_optional", D, NULL, "alert", 0 },
	{ "platform_irq_count", E, NULL, NULL, 0 },
	{ "platform_irq_count", D, NULL, NULL, 0 },
	{ "platform_irq_count", F, NULL, NULL, 0 },
};

/* clang-format on */

const unsigned int kapi_consumer_call_count = ARRAY_SIZE(kapi_consumer_calls);

// The text identifies a call in both transcripts, so the host and the kernel must build it here
// and nowhere else. Row 0 gives "c0 gpiod_get /tavik-consumer-a enable index 0", and row 21 gives
// "c21 fwnode_gpiod_get_index /tavik-consumer-b/led led index 0". The number is the row's
// position: a row inserted in the table renumbers those after it.
void kapi_consumer_describe(unsigned int index, char *buf, unsigned int size)
{
	// No range check: @index must be below kapi_consumer_call_count.
	const struct kapi_consumer_call *c = &kapi_consumer_calls[index];

	// Without a child both the slash and the name become empty strings, so the path ends at the
	// node. A NULL id is spelled out because passing NULL to %s is undefined in standard C.
	// snprintf() cuts a text longer than @size - 1 characters and its return value is dropped, so
	// a caller with a small buffer gets a shortened line and no error.
	snprintf(buf, size, "c%u %s %s%s%s %s index %u", index, c->fn, c->node, c->child ? "/" : "",
		 c->child ? c->child : "", c->id ? c->id : "(null)", c->index);
}
