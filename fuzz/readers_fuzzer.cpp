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
#include "readers/reader_list.h"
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

enum class shape : std::uint8_t {
	value,
	array,
	string,
	string_index,
	count,
	table
};

// The buffer elements a caller of each shape promises.
std::size_t elements(shape sh, const knobs &k)
{
	switch (sh) {
	case shape::value:
		return 1;
	case shape::array:
		return k.len;
	case shape::table:
		return static_cast<std::size_t>(k.row) * k.col;
	default:
		return 0;
	}
}

// The number a reader of each shape takes: a fallback, a length, an index.
std::int64_t number(shape sh, const knobs &k)
{
	return sh == shape::array ? k.len : sh == shape::string_index ? k.index : 1;
}

// The twins run for the shapes whose lookups differ most, to keep each input
// quick: arrays, an indexed string, a table.
bool runs_twin(shape sh)
{
	return sh == shape::array || sh == shape::string_index || sh == shape::table;
}

template <typename T>
constexpr std::size_t size_of = sizeof(T);
template <>
constexpr std::size_t size_of<void> = 0;

// Each reader with a buffer of exactly the elements it is promised (none: a
// null pointer, which it refuses).
void read_property(const device_node *np, const char *compat, const char *prop, const knobs &k)
{
	const char *s = nullptr;
#define READ(name, NAME, sh, data_t, num_t)                                                        \
	{                                                                                          \
		std::vector<std::uint8_t> bytes(elements(shape::sh, k) * size_of<data_t>);         \
		[[maybe_unused]] auto *data =                                                      \
			static_cast<data_t *>(static_cast<void *>(bytes.data()));                  \
		[[maybe_unused]] const auto n = static_cast<num_t>(number(shape::sh, k));          \
		tavik_read_##name("fz", np, prop,                                                  \
				  TAVIK_READER_ARGS(sh, data, n, k.row, k.col, &s));               \
		if (compat && runs_twin(shape::sh))                                                \
			tavik_read_##name##_compatible(                                            \
				"fz", compat, prop,                                                \
				TAVIK_READER_ARGS(sh, data, n, k.row, k.col, &s));                 \
	}
	TAVIK_READERS(READ)
#undef READ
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
