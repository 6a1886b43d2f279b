// SPDX-License-Identifier: GPL-2.0
//
// Every reader and the arguments a driver would pass it in the benchmark:
// a tag, a node (or, for a twin, a compatible string), a property, and a
// buffer or shape.  Tables are 2 rows of 2; arrays 4 elements.
#pragma once

#include "machine.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tavik::bench {

struct reader_call {
	std::string name;
	std::vector<uint64_t> args;
};

inline std::vector<reader_call> reader_calls()
{
	using a = fixture_addresses;
	constexpr uint64_t fallback = 7, len = 4, index = 1, rows = 2, cols = 2;
	const std::vector<std::pair<std::string, std::vector<uint64_t>>> readers = {
		{ "u8", { a::buffer, fallback } },
		{ "u32", { a::buffer, fallback } },
		{ "u8_array", { a::buffer, len } },
		{ "u16_array", { a::buffer, len } },
		{ "u32_array", { a::buffer, len } },
		{ "string", { a::buffer } },
		{ "string_index", { index, a::buffer } },
		{ "u32_count", { rows, cols } },
		{ "count_strings", { rows, cols } },
		{ "str2int", { a::buffer, fallback } },
		{ "string_array", { a::buffer, rows, cols } },
	};
	std::vector<reader_call> calls;
	for (const auto &[name, rest] : readers) {
		for (const bool twin : { false, true }) {
			reader_call c { "tavik_read_" + name + (twin ? "_compatible" : ""),
					{ a::tag, twin ? a::compatible : a::node, a::prop } };
			c.args.insert(c.args.end(), rest.begin(), rest.end());
			calls.push_back(std::move(c));
		}
	}
	return calls;
}

} // namespace tavik::bench
