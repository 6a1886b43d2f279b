// SPDX-License-Identifier: GPL-2.0
//
// libFuzzer target for the readers: the first bytes of the input choose a
// length, a shape and an index, the rest is loaded as a blob, and every reader
// runs on every property of every node (by node, and by the node's own
// compatible text) with buffers of exactly the size the caller promises.
// AddressSanitizer then shows any write past what a reader may touch.
#include "host/device_tree.h"
#include "host/kernel_log.h"
#include "host/node.h"
#include "tavik.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace tavik::host;

struct knobs {
	std::uint16_t len;
	std::uint8_t row, col;
	std::int8_t index;
};

void read_property(const device_node *np, const char *compat, const char *prop, const knobs &k)
{
	std::vector<std::uint8_t> u8(k.len);
	std::vector<std::uint16_t> u16(k.len);
	std::vector<std::uint32_t> u32(k.len);
	std::vector<std::int32_t> table(static_cast<std::size_t>(k.row) * k.col);
	std::uint8_t one8 = 0;
	std::uint32_t one32 = 0;
	std::int32_t value = 0;
	const char *s = nullptr;

	tavik_read_u8("fz", np, prop, &one8, 1);
	tavik_read_u32("fz", np, prop, &one32, 1);
	tavik_read_u8_array("fz", np, prop, u8.data(), k.len);
	tavik_read_u16_array("fz", np, prop, u16.data(), k.len);
	tavik_read_u32_array("fz", np, prop, u32.data(), k.len);
	tavik_read_string("fz", np, prop, &s);
	tavik_read_string_index("fz", np, prop, k.index, &s);
	tavik_read_u32_count("fz", np, prop, k.row, k.col);
	tavik_read_count_strings("fz", np, prop, k.row, k.col);
	tavik_read_str2int("fz", np, prop, &value, 1);
	tavik_read_string_array("fz", np, prop, table.data(), k.row, k.col);
	if (!compat)
		return;
	tavik_read_u32_array_compatible("fz", compat, prop, u32.data(), k.len);
	tavik_read_string_index_compatible("fz", compat, prop, k.index, &s);
	tavik_read_string_array_compatible("fz", compat, prop, table.data(), k.row, k.col);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
	knobs k {};
	if (size < sizeof(k))
		return 0;
	std::memcpy(&k, data, sizeof(k));
	k.len %= 512;
	try {
		const device_tree tree = device_tree::from_blob(
			std::vector<std::uint8_t>(data + sizeof(k), data + size));
		const live_tree live(tree);
		for (const device_node *np : tree.nodes()) {
			const char *compat = nullptr;
			tavik_read_string("fz", np, "compatible", &compat);
			const std::string query = compat ? compat : "";
			for (const property &p : np->properties())
				read_property(np, compat ? query.c_str() : nullptr, p.name(), k);
		}
	} catch (const load_error &) {
	}
	clear_log();
	return 0;
}
