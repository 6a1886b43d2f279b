// SPDX-License-Identifier: GPL-2.0
//
// What the regulator core of Linux 6.1 hands a driver and checks when it
// registers: the init data of_get_regulator_init_data() fills from the
// node, and regulator_register()'s refusal of voltage constraints
// (machine_constraints_voltage() in drivers/regulator/core.c).
#pragma once

#include "tools/probe/value.h"

#include <optional>
#include <string>
#include <vector>

struct device_node;

namespace tavik::tool::probe {

class arena;

// The regulator_init_data of_get_regulator_init_data() returns for @np:
// an object whose `constraints` hold what of_get_regulation_constraints()
// sets from the node for the fields registration looks at (name, min_uV,
// max_uV, apply_uV, boot_on, always_on).  Its other fields are not known.
value regulator_init_data(arena &memory, device_node *np);

// regulator_register() and devm_regulator_register() of a description and
// a config the run knows: ERR_PTR(-EINVAL) where machine_constraints_voltage()
// refuses the constraints, an unknown naming what it cannot evaluate, or
// nullopt where the voltage constraints pass (the registration then
// succeeds as any other) or @name is no regulator registration.
std::optional<value> regulator_registration(const std::string &name,
					    const std::vector<value> &args);

} // namespace tavik::tool::probe
