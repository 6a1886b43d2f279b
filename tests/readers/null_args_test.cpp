// SPDX-License-Identifier: GPL-2.0
//
// A refused call asks the tree nothing: every reader with each of its pointer
// arguments null, and every _compatible twin with a null compatible text,
// returns -22, writes exactly its one null-argument line, leaves the caller's
// buffer alone, and makes no device-tree or kstrtoint call at all.
#include "host/device_tree.h"
#include "host/kernel_log.h"
#include "host/test_hooks.h"
#include "src/readers/reader_list.h"
#include "tavik.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace {

using tavik::host::device_tree;

struct fixture {
	device_tree tree = device_tree::from_file(TAVIK_FIXTURES "/cases.dtb");
	tavik::host::live_tree live { tree };
	const device_node *np = tree.find_node("/tavik-test/numbers");
};

fixture &tree()
{
	static fixture f;
	return f;
}

// The caller's side of one call: its buffer and string slot, filled first.
struct buffers {
	std::array<std::uint32_t, 4> cells;
	const char *out = "start";
	buffers() { cells.fill(0xa5a5a5a5); }
};

// Arguments of one call; `out` passes the buffer (or slot), or null.
struct args {
	const char *tag;
	const device_node *np;
	const char *compatible;
	const char *prop;
	bool null_out;
};

using call = std::function<int(const args &, buffers &)>;

struct reader {
	const char *name;
	bool has_out; // takes data or out
	const char *null_message;
	call by_node;
	call by_compatible;
};

void PrintTo(const reader &r, std::ostream *os)
{
	*os << r.name;
}

template <typename T>
T *buffer(const args &a, buffers &b)
{
	return a.null_out ? nullptr : reinterpret_cast<T *>(b.cells.data());
}

const char **slot(const args &a, buffers &b)
{
	return a.null_out ? nullptr : &b.out;
}

#define DATA "tag or np or prop or data is null"
#define OUT "tag or np or prop or out is null"
#define NONE "tag or np or prop is null"

// What a refused call of each shape writes, and whether it takes data or out.
// A null table (string_array) is refused too, with the line that names data.
struct shape_info {
	bool has_out;
	const char *null_message;
};
constexpr shape_info value_shape { true, DATA }, array_shape { true, DATA },
	string_shape { true, OUT }, string_index_shape { true, OUT }, count_shape { false, NONE },
	table_shape { true, NONE };

#define CALL_ARGS(shape, data_t, num_t)                                                            \
	TAVIK_READER_ARGS(shape, buffer<data_t>(a, b), static_cast<num_t>(1), 4, 1, slot(a, b))
#define READER(name, NAME, shape, data_t, num_t)                                                   \
	{ #name, shape##_shape.has_out, shape##_shape.null_message,                                \
	  [](const args &a, [[maybe_unused]] buffers &b) {                                         \
		  return tavik_read_##name(a.tag, a.np, a.prop, CALL_ARGS(shape, data_t, num_t));  \
	  },                                                                                       \
	  [](const args &a, [[maybe_unused]] buffers &b) {                                         \
		  return tavik_read_##name##_compatible(a.tag, a.compatible, a.prop,               \
							CALL_ARGS(shape, data_t, num_t));          \
	  } },

const std::vector<reader> readers = { TAVIK_READERS(READER) };

#undef READER
#undef CALL_ARGS

// Makes the call and checks everything a refused call must (not) do.
void expect_refused(const call &make_call, const args &a, const std::string &line)
{
	buffers b;
	tavik::host::clear_log();
	const unsigned long calls = tavik::host::service_calls();

	EXPECT_EQ(make_call(a, b), -22);

	EXPECT_EQ(tavik::host::service_calls(), calls) << "a refused call asked the tree";
	const auto records = tavik::host::take_log();
	ASSERT_EQ(records.size(), 1u);
	EXPECT_EQ(records[0].level, 3);
	EXPECT_EQ(records[0].text, "[E/tavik] " + line);
	for (std::uint32_t cell : b.cells)
		EXPECT_EQ(cell, 0xa5a5a5a5u);
	EXPECT_STREQ(b.out, "start");
}

class null_args : public testing::TestWithParam<reader> {};

TEST_P(null_args, by_node)
{
	const reader &r = GetParam();
	const device_node *np = tree().np;
	SCOPED_TRACE(r.name);
	expect_refused(r.by_node, { nullptr, np, nullptr, "three-cells", false }, r.null_message);
	expect_refused(r.by_node, { "drv", nullptr, nullptr, "three-cells", false },
		       r.null_message);
	expect_refused(r.by_node, { "drv", np, nullptr, nullptr, false }, r.null_message);
	if (r.has_out) {
		const bool table = std::string(r.name) == "string_array";
		expect_refused(r.by_node, { "drv", np, nullptr, "three-cells", true },
			       table ? DATA : r.null_message);
	}
}

TEST_P(null_args, null_compatible)
{
	const reader &r = GetParam();
	SCOPED_TRACE(r.name);
	expect_refused(r.by_compatible, { "drv", nullptr, nullptr, "three-cells", false },
		       "compatible is null");
	// Compatible is tested first, whatever else is null.
	expect_refused(r.by_compatible, { nullptr, nullptr, nullptr, nullptr, r.has_out },
		       "compatible is null");
}

INSTANTIATE_TEST_SUITE_P(readers, null_args, testing::ValuesIn(readers),
			 [](const testing::TestParamInfo<reader> &info) {
				 return std::string(info.param.name);
			 });

// The counter the checks above rely on does move for a call that reads.
TEST(service_calls, count_a_read)
{
	std::uint32_t value = 0;
	const unsigned long calls = tavik::host::service_calls();
	EXPECT_EQ(tavik_read_u32("drv", tree().np, "one-cell", &value, 0), 0);
	EXPECT_EQ(tavik::host::service_calls(), calls + 1);
	EXPECT_EQ(tavik_read_u32_compatible("drv", "tavik-test,numbers", "one-cell", &value, 0), 0);
	EXPECT_EQ(tavik::host::service_calls(), calls + 3);
}

} // namespace
