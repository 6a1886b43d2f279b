// SPDX-License-Identifier: GPL-2.0
//
// What the bus core reads of a client's node on the driver's behalf: an
// i2c or spi client's "reg" (its address or chip select, without which the
// bus registers no device), and "interrupts" where the probe takes the irq
// the core parsed from it (client->irq, spi->irq); and a GPIO controller's
// "#gpio-cells", which gpiolib reads for each consumer's lookup; and "reg"
// beside a "reg-names" the probe reads (the OF platform code makes a
// resource of each range, drivers/of/platform.c:125).
#pragma once

#include "tools/probe/analyse.h"
#include "tools/schema/binding_model.h"

#include <vector>

namespace tavik::tool::schema {

void add_bus_properties(binding_model &model, const std::vector<probe::parsed_driver> &drivers);

} // namespace tavik::tool::schema
