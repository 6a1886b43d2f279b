// SPDX-License-Identifier: GPL-2.0
//
// The kernel's device-tree API as the probe interpreter calls it: a function
// by name with evaluated arguments, against the live host tree.  What the
// interpreter needs to know of a function (which argument is the node, the
// property, the output) comes with its outcome, so that the interpreter
// keeps no table of its own.
#pragma once

#include "host/device_tree.h"
#include "tools/probe/probe_result.h"
#include "tools/probe/value.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavik::tool::probe {

struct api_outcome {
	bool modelled = false; // the function is one of the kernel API's
	// A property read (a row of the report), as opposed to a node lookup.
	bool is_read = false;
	// An argument the call needs is not known: no call was made.
	std::optional<std::string> not_evaluated;
	value result;
	// Outputs written: argument index -> the value written through it.
	std::vector<std::pair<std::size_t, value>> writes;
	// For a read: where and what.
	device_node *np = nullptr;
	bool has_node = false;
	std::optional<std::string> property;
	read_type type;
	std::size_t output_arg = 0; // the argument the value goes to (0: none)
	std::vector<log_line> log;
	// power_supply_get_battery_info: the battery node it found, if any.
	device_node *battery = nullptr;
	// A gpio lookup that gives a line: its provider (the chip's node).
	device_node *gpio_provider = nullptr;
};

// The reads power_supply_get_battery_info() of Linux 6.1 makes from
// @battery, in its order and as far as it goes
// (drivers/power/supply/power_supply_core.c:561-800): the compatible, and
// for a "simple-battery" every property, the OCV temperatures counted and
// then read, each "ocv-capacity-table-N" they ask for, the
// "resistance-temp-table".  Each row comes with the value its field holds
// when the read fails: the preset the core gives it (-EINVAL, INT_MIN and
// INT_MAX, POWER_SUPPLY_TECHNOLOGY_UNKNOWN), kept as the kernel keeps it.
struct battery_read {
	std::string property;
	std::string reader;
	std::string when_absent;
	api_outcome outcome;
	std::string field; // the power_supply_battery_info field it fills
	value preset;	   // the field's value when the read fails (unknown: none)
};
std::vector<battery_read> battery_reads(device_node *battery);
// The reads of_get_regulator_init_data() makes on the regulator's node
// @np, as battery_reads() gives them (host/kernel_api/kernel_api.h).
std::vector<battery_read> regulator_init_reads(device_node *np);

// Calls @name with @args against the live tree.  modelled is false for a
// function the API does not cover.
api_outcome call_kernel_api(std::string_view name, const std::vector<value> &args);

// The node of a node-like argument: a node, the probed device (its node)
// or a parent device; nullopt when it is not one.
std::optional<device_node *> node_of(const value &v);

} // namespace tavik::tool::probe
