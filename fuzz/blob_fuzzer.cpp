// SPDX-License-Identifier: GPL-2.0
//
// libFuzzer target for the host device tree: any bytes are loaded as a blob.
// A bad blob must be refused with load_error; a blob that loads is walked
// and every property of every node is read through each kernel service.
#include "dt/kernel_services.h"
#include "host/device_tree.h"
#include "host/kernel_log.h"
#include "host/node.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using namespace tavik::host;

void read_everything(device_node *np)
{
	for (const property &p : np->properties()) {
		const char *s = nullptr;
		std::uint8_t u8[64];
		std::uint16_t u16[32];
		std::uint32_t u32[16];
		of_property_read_string(np, p.name(), &s);
		of_property_count_elems_of_size(np, p.name(), 1);
		of_property_count_elems_of_size(np, p.name(), 4);
		of_property_read_variable_u8_array(np, p.name(), u8, 0, sizeof(u8));
		of_property_read_variable_u16_array(np, p.name(), u16, 1, 32);
		of_property_read_variable_u32_array(np, p.name(), u32, 1, 16);
		int count = of_property_read_string_helper(np, p.name(), nullptr, 0, 0);
		for (int i = 0; i < count && i < 8; i++)
			of_property_read_string_helper(np, p.name(), &s, 1, i);
	}
	const char *compat = nullptr;
	if (of_property_read_string(np, "compatible", &compat) == 0) {
		const std::string query = compat; // a copy, so the lookup compares two buffers
		device_node *found = nullptr;
		while ((found = of_find_compatible_node(found, nullptr, query.c_str())))
			node_path(found);
	}
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
	try {
		device_tree tree =
			device_tree::from_blob(std::vector<std::uint8_t>(data, data + size));
		live_tree live(tree);
		for (device_node *np : tree.nodes())
			read_everything(np);
	} catch (const load_error &) {
	}
	clear_log();
	return 0;
}
