// SPDX-License-Identifier: GPL-2.0
//
// Every reader and the arguments a driver would pass it in the benchmark:
// a tag, a node (or, for a twin, a compatible string), a property, and a
// buffer or shape.  Tables are 2 rows of 2; arrays 4 elements.
#pragma once

#include "machine.h"
#include "readers/reader_list.h"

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
	// The number the shapes that take one pass: a fallback, a length, an
	// index (the other shapes drop it unread).
	constexpr uint64_t number_value = fallback, number_array = len, number_string_index = index;
	struct reader {
		std::string by_node, by_compatible;
		std::vector<uint64_t> rest;
	};
#define READER(name, NAME, shape, data_t, num_t)                                                   \
	{ "tavik_read_" #name,                                                                     \
	  "tavik_read_" #name "_compatible",                                                       \
	  { TAVIK_READER_ARGS(shape, a::buffer, number_##shape, rows, cols, a::buffer) } },
	const std::vector<reader> readers = { TAVIK_READERS(READER) };
#undef READER
	std::vector<reader_call> calls;
	for (const reader &r : readers) {
		for (const bool twin : { false, true }) {
			reader_call c { twin ? r.by_compatible : r.by_node,
					{ a::tag, twin ? a::compatible : a::node, a::prop } };
			c.args.insert(c.args.end(), r.rest.begin(), r.rest.end());
			calls.push_back(std::move(c));
		}
	}
	return calls;
}

} // namespace tavik::bench
