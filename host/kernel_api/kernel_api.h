// SPDX-License-Identifier: GPL-2.0
//
// The kernel's device-tree API as a table of calls: each function a driver
// may call to read its node (the of_, fwnode_ and device_ property readers,
// the node walks and lookups, and the gpio, regulator and battery lookups
// that only look at properties), with the role of each C argument and the
// kind of read it is, and one entry point that runs a call with evaluated
// arguments on the live host tree and says what Linux 6.1 returns and
// stores.  The calls run through the host's own implementation of each
// function under its kernel name (host/kernel_api/linux_of.h), so a result
// here is the result a host C caller gets.
//
//	call c;
//	c.fn = find_function("of_property_read_s32");
//	c.node = np; // a node of the live tree, or nullptr
//	c.property = "temp-offset";
//	const outcome o = evaluate(c);
//	// o.result 0 or -errno; o.values[0].text() "-200" when stored
#pragma once

#include "host/device_tree.h"
#include "host/kernel_log.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

struct device_node;

namespace tavik::host::kernel_api {

// What one C argument of a modelled function is, in the order of the C
// signature.
enum class arg : std::uint8_t {
	node,	    // const struct device_node *np
	fwnode,	    // const struct fwnode_handle *: a device-tree node's handle
	device,	    // struct device *: stands for its of_node
	from,	    // the node a walk continues after (NULL: from the start)
	property,   // const char *propname
	output,	    // where the value, array, string or length is stored
	count,	    // size_t: elements of the output array
	min_count,  // size_t sz_min of a _variable_ array read
	max_count,  // size_t sz_max of a _variable_ array read (0: exactly sz_min)
	index,	    // the element, string or phandle index
	elem_size,  // int: bytes per element, for of_property_count_elems_of_size
	string,	    // const char *: the string to match
	type,	    // const char *: device_type for of_find_compatible_node
	compatible, // const char *: a compatible string
	name,	    // const char *: a node name (child or whole-tree lookup)
	path,	    // const char *: a node path or alias
	con_id,	    // const char *: a gpio connection id (NULL: "gpios"/"gpio")
	supply,	    // const char *: a regulator supply name
	flags,	    // gpio flags: no effect on what is looked up
	label,	    // a gpio's label: no effect on what is looked up
	cells_name, // const char *: the provider's "#...-cells" property (NULL: none)
};

// What a call reads and what its return value means.
enum class kind : std::uint8_t {
	integers,	// stores elements through output; returns 0, a count or -errno
	string,		// stores one string pointer through output; returns 0 or -errno
	strings,	// stores string pointers, or counts them; returns a count or -errno
	count,		// returns a number of elements, or -errno
	match,		// returns the index of a string in a list, or -errno
	presence,	// returns bool: the property exists
	property,	// returns a pointer to the property or its value, NULL when absent;
			// stores the length through output (of_find_property's lenp) if given
	node,		// returns a node holding one reference, NULL (or an ERR_PTR) when none;
			// of_parse_phandle_with_args and _fixed_args return 0 or -errno,
			// with the provider in outcome::node and its arguments in values
	node_count,	// returns how many children there are
	node_test,	// returns bool about a node (available, compatible)
	lookup,		// gpio / regulator: whether the property naming a provider exists
	battery,	// power_supply_get_battery_info: see battery_properties()
	regulator_init, // of_get_regulator_init_data: see regulator_init_reads()
	irq,		// an irq from "interrupts"/"interrupts-extended" (> 0), a count, or -errno
};

// The API a function belongs to.  The fwnode_ and device_ forms reach a
// device-tree node through the fwnode operations of drivers/of/property.c,
// whose semantics differ from the of_ forms in places (a NULL buffer returns
// the count; an array longer than asked for is read in part).
enum class family : std::uint8_t {
	of,
	fwnode,
	device,
	consumer
};

struct function {
	std::string_view name;	   // the kernel's name: "of_property_read_u32"
	std::span<const arg> args; // every C argument, in order
	kind what;
	family api;
	unsigned width; // bytes per element: 1, 2, 4, 8; 0 for non-integer reads
	bool is_signed; // s32: elements are sign-extended from the width
	bool is_array;	// takes an output array (and a count or min/max)
	bool is_inline; // an inline wrapper in the kernel's headers, not an export
};

// Every modelled function, sorted by name.
std::span<const function> functions();
// The function called @name, or nullptr when it is not modelled.
const function *find_function(std::string_view name);

// An element as the C type of the read holds it: the bits of the value
// (sign-extended to 64 bits for a signed type) and whether it is signed.
struct integer {
	std::uint64_t bits = 0;
	bool is_signed = false;

	std::int64_t as_signed() const { return static_cast<std::int64_t>(bits); }
	std::uint64_t as_unsigned() const { return bits; }
	// Decimal, as the C type prints: "-200" for an s32, "4294967096" for a u32.
	std::string text() const;
};

// One call with its arguments evaluated.  Arguments the function does not
// take are ignored; a string left empty (nullopt) is passed as NULL.
struct call {
	const function *fn = nullptr;
	// The node argument: np, the fwnode's node, or the device's of_node
	// (NULL allowed: a device without a node, a lookup that found none).
	device_node *node = nullptr;
	device_node *from = nullptr; // for walks: the previous node, or NULL
	std::optional<std::string> property;
	// The string argument of the function: string to match, type, compatible,
	// name, path, con_id, supply or cells name, whichever it takes.
	std::optional<std::string> string;
	std::optional<std::string> compatible; // of_find_compatible_node's compat
	std::uint64_t count = 1;	       // count (elements of the output)
	std::uint64_t min_count = 0, max_count = 0;
	std::uint64_t index = 0;  // u32 or int index, as the C argument holds it
	int elem_size = 0;	  // of_property_count_elems_of_size's elem_size
	bool output_null = false; // the output pointer is NULL
};

// What the kernel does for one call.
struct outcome {
	// The C return value: an int result, a bool as 0/1, a count; for a
	// function returning a pointer, 1 when it is not NULL and 0 when it is,
	// or the error of an ERR_PTR.
	std::int64_t result = 0;
	// The call stores through a NULL output pointer on this path: the
	// kernel would oops here.  Nothing else in the outcome then holds.
	bool dereferences_null = false;
	// Something was stored through the output pointer (every byte of the
	// caller's buffer is compared before and after the call).
	bool output_written = false;
	// What was stored: elements as their C type, string pointers as their
	// text, or of_find_property's length in @values[0].
	std::vector<integer> values;
	std::vector<std::string> strings;
	// The node a node function returned (one reference held, as the
	// kernel's caller would hold it), or nullptr.
	device_node *node = nullptr;
	// For of_find_property / of_get_property: the property's raw bytes.
	std::optional<std::string> bytes;
	// What the call wrote to the kernel log.
	std::vector<log_record> log;
	// Empty when everything above is what the kernel gives.  Otherwise
	// why the result is not known (a gpio or regulator provider's answer,
	// a kernel option): @result then holds nothing, and the lookup's
	// findings are in @strings (the property found) and @node.
	std::string not_known;
	// With not_known: the result is not known, but positive once the
	// provider is there (an irq its controller maps).
	bool positive = false;
};

// Runs @c on the live tree (live_tree) through the host's implementation of
// the function.  An output array is provided by the model (room for what
// the property could hold); @c.count and the min/max counts are passed as
// given.  Throws std::invalid_argument for a call without a function.
outcome evaluate(const call &c);

// power_supply_get_battery_info() of Linux 6.1 for a supply with a
// device-tree node, as the properties it reads from the node behind the
// node's "monitored-battery" phandle, in the order it reads them.  No
// phandle: -ENODEV and nothing read.  The first string of the battery's
// "compatible" (fwnode_property_read_string) must be exactly
// "simple-battery", else -ENODEV (a failed read of it ends the call with
// its error).  Every field starts unset (-EINVAL, or INT_MIN/INT_MAX for the
// temperature limits, NULL for tables) and a missing or too short property
// leaves it so.  The fields are int: a cell above INT_MAX reads negative.
// A "samsung," compatible may be one of the static Samsung SDI batteries
// (CONFIG_BATTERY_SAMSUNG_SDI): not known.  evaluate() of
// power_supply_get_battery_info gives the battery node in @node, its first
// compatible in @strings and the result, OCV table checks included.
struct battery_property {
	std::string_view property;    // "charge-full-design-microamp-hours"
	std::string_view reader;      // the kernel reader used: "fwnode_property_read_u32"
	std::string_view field;	      // the battery_info field it fills
	std::string_view when_absent; // what happens when it is missing
	// A read error here ends power_supply_get_battery_info with that error.
	bool fails_call;
};
std::span<const battery_property> battery_properties();

// The reads power_supply_get_battery_info() makes on @battery (the node
// behind "monitored-battery"), in its order, as calls to evaluate(): one row
// each.  The OCV tables are expanded to the "ocv-capacity-table-<n>" names
// the count of "ocv-capacity-celsius" asks for, and the list stops where the
// kernel stops: after the compatible when the battery is not a simple one,
// after a count or table that fails the call.
struct battery_read {
	call read;
	std::string_view field;	      // the battery_info field it fills
	std::string_view when_absent; // what the field holds when the read fails
};
std::vector<battery_read> battery_reads(device_node *battery);

// The reads of_get_regulator_init_data() of Linux 6.1 makes on a
// regulator's node @np, in its order, as battery_reads() gives them: the
// constraints, the protection limits, each suspend state's child that is
// there.  The "regulator-allowed-modes" elements it reads only when the
// regulator_desc maps modes (of_map_mode) are left out: the count is
// shown.  The init data itself is the driver's to use: not modelled.
std::vector<battery_read> regulator_init_reads(device_node *np);

// Where gpiod_get*() of Linux 6.1 finds a gpio for @con_id on @np, as
// of_find_gpio() looks: "<con_id>-gpios", then "<con_id>-gpio" (NULL con_id:
// "gpios", then "gpio"), the name cut to 31 characters as the kernel's
// buffer cuts it; then its fallbacks for legacy bindings, each built in only
// with a kernel option, named in @needs_config.  nullopt: gpiod_get()
// returns -ENOENT, the _optional forms NULL.  What evaluate() of a gpio
// lookup gives from the entry and its provider node (a line held as 1, or
// -ENOENT, -EINVAL, -EPROBE_DEFER, -EBUSY) is described in gpio.cpp.
struct gpio_lookup {
	std::string property;
	std::string needs_config; // "" for the ordinary names, else "CONFIG_..."
};
std::optional<gpio_lookup> find_gpio(const device_node *np,
				     const std::optional<std::string> &con_id);

// Where regulator_get*() of Linux 6.1 finds supply @name for a device whose
// node is @np: the first cell of "<name>-supply" (the name cut to 63
// characters) must be a phandle that names a node, on @np or else on a node
// below it (the first in a depth-first walk of the children).  The node
// found, or nullptr.  With none, regulator_get() gives the dummy regulator
// (and warns "supply <name> not found, using dummy regulator"), and the
// _optional and _exclusive forms return -ENODEV.  With one, the result is
// the provider's (the regulator, or -EPROBE_DEFER until it registers), which
// is not modelled.  Lookups through a board file's supply map are not
// modelled either: device-tree boards have none.
device_node *find_supply(const device_node *np, const std::string &name);

// The handler pm_power_off holds when a driver of the live tree probes, if
// the tree says: PSCI v0.2 and later set it to psci_sys_poweroff at boot,
// before any driver probes, when the tree's PSCI node is available and
// names its conduit ("hvc" or "smc"; the firmware is taken to implement
// the version the node gives).  nullopt: not known (no such node, or a
// PSCI v0.1 one): a driver probed before may have claimed it.
std::optional<std::string> power_off_handler();

} // namespace tavik::host::kernel_api
