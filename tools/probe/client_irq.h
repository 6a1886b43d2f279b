// SPDX-License-Identifier: GPL-2.0
//
// `client->irq` of an i2c client bound to a device-tree node, as Linux
// 6.1's i2c_device_probe() sets it before the driver's probe runs.
#pragma once

#include "tools/probe/value.h"

#include <clang-c/Index.h>

namespace tavik::tool::probe {

// Whether @base (the expression a member is taken of) is a struct i2c_client.
bool is_i2c_client(CXCursor base);

// The client's irq for the node @np, as i2c_device_probe() sets it from
// of_irq_get(): 0 where the node's first interrupt does not parse (no
// "interrupts" or "interrupts-extended", no interrupt parent with
// "#interrupt-cells", too few cells), as the core stores 0 for the
// error; otherwise a positive number not known here (the probe is
// deferred until the controller can map it).
value client_irq(device_node *np);

} // namespace tavik::tool::probe
