// SPDX-License-Identifier: GPL-2.0
//
// Inside the kernel API facade: each modelled function is paired with a
// thunk that makes its C call through the host's function of the kernel's
// name, and one runner per shape of thunk sets up the output, makes the
// call and reads back what was stored.
#pragma once

#include "host/kernel_api/kernel_api.h"
#include "host/kernel_api/linux_of.h"

#include <variant>

namespace tavik::host::kernel_api {

// Stores integers through @out (NULL passed on where the function takes a
// NULL buffer); returns the C result.
using integer_thunk = int (*)(const call &c, void *out);
// Stores string pointers through @out (NULL likewise).
using string_thunk = int (*)(const call &c, const char **out);
// A call that returns a number: a count, a bool, a score, an index.
using value_thunk = std::int64_t (*)(const call &c);
// A call that returns a node (device_node or fwnode, possibly an ERR_PTR),
// as a plain pointer.
using node_thunk = void *(*)(const call &c);
// of_find_property / of_get_property: the pointer returned, @lenp passed on.
using property_thunk = const void *(*)(const call &c, int *lenp);
// The lookups of gpiolib, the regulator core and the power-supply core.
using consumer_thunk = outcome (*)(const call &c);

using thunk = std::variant<integer_thunk, string_thunk, value_thunk, node_thunk, property_thunk,
			   consumer_thunk>;

struct entry {
	function fn;
	thunk call;
	// The function takes a NULL output and does something defined with it
	// (counts, skips the length); otherwise a NULL output is only safe on
	// a path that stores nothing.
	bool null_output_ok;
};

std::span<const entry> entries();
const entry *find_entry(std::string_view name);

inline struct fwnode_handle *fwnode_of(const call &c)
{
	return of_fwnode_handle(c.node);
}

inline const char *c_str(const std::optional<std::string> &s)
{
	return s ? s->c_str() : nullptr;
}

outcome run(const entry &e, const call &c);

// The lookups (consumers.cpp).
// @legacy: of_find_gpio's fallbacks for legacy names are tried too.
outcome gpio_get(const call &c, bool optional, bool legacy);
outcome gpio_count(const call &c);
outcome regulator_get(const call &c, bool optional);
outcome battery_info(const call &c);
// The frameworks' lookups (frameworks.cpp).
outcome of_irq(const call &c);
outcome irq_of_map(const call &c);
outcome platform_irq(const call &c);
outcome platform_irq_count_of(const call &c);
outcome syscon_lookup(const call &c);
outcome usb_phy_lookup(const call &c);
outcome regulator_init_data(const call &c); // regulator_init.cpp

} // namespace tavik::host::kernel_api
