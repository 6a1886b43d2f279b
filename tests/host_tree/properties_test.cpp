// SPDX-License-Identifier: GPL-2.0
//
// The property services: cell arrays, element counts, strings and string
// lists, with their results, what they store and what they log.
#include "fixture.h"
#include "host/kernel_log.h"
#include "host/node.h"

#include <array>

namespace tavik::host::test {
namespace {

class HostTreeProperties : public live_fixture {};

// Reads into a buffer of sentinels; returns the result and the whole buffer.
template <typename T>
std::pair<int, std::vector<T>> read_cells(const device_node *np, const char *prop, size_t sz_min,
					  size_t sz_max)
{
	std::vector<T> buf(20, static_cast<T>(0xa5a5a5a5));
	int rc = 0;
	if constexpr (sizeof(T) == 1)
		rc = of_property_read_variable_u8_array(np, prop, buf.data(), sz_min, sz_max);
	else if constexpr (sizeof(T) == 2)
		rc = of_property_read_variable_u16_array(np, prop, buf.data(), sz_min, sz_max);
	else
		rc = of_property_read_variable_u32_array(np, prop, buf.data(), sz_min, sz_max);
	return { rc, buf };
}

template <typename T>
std::vector<T> with_sentinels(std::vector<T> head)
{
	head.resize(20, static_cast<T>(0xa5a5a5a5));
	return head;
}

TEST_F(HostTreeProperties, VariableArraysCheckInOrderAndReadBigEndian)
{
	struct row {
		const char *prop;
		size_t min, max;
		int rc8;
		std::vector<std::uint8_t> v8;
		int rc16;
		std::vector<std::uint16_t> v16;
		int rc32;
		std::vector<std::uint32_t> v32;
	} rows[] = {
		{ "missing", 0, 0, -EINVAL, {}, -EINVAL, {}, -EINVAL, {} },
		{ "missing", 1, 4, -EINVAL, {}, -EINVAL, {}, -EINVAL, {} },
		{ "empty", 0, 0, 0, {}, 0, {}, 0, {} },
		{ "empty", 0, 1, 0, {}, 0, {}, 0, {} },
		{ "empty", 1, 0, -EOVERFLOW, {}, -EOVERFLOW, {}, -EOVERFLOW, {} },
		{ "eight", 0, 0, 0, {}, 0, {}, 0, {} },
		{ "three", 0, 1, -EOVERFLOW, {}, -EOVERFLOW, {}, 0, {} },
		{ "five", 1, 3, -EOVERFLOW, {}, 2, { 0x0102, 0x0304 }, 1, { 0x01020304 } },
		{ "eight",
		  1,
		  16,
		  8,
		  { 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88 },
		  4,
		  { 0x1122, 0x3344, 0x5566, 0x7788 },
		  2,
		  { 0x11223344, 0x55667788 } },
		// sz_max 0 reads exactly sz_min cells, longer is no error.
		{ "eight",
		  2,
		  0,
		  2,
		  { 0x11, 0x22 },
		  2,
		  { 0x1122, 0x3344 },
		  2,
		  { 0x11223344, 0x55667788 } },
		{ "eight",
		  3,
		  0,
		  3,
		  { 0x11, 0x22, 0x33 },
		  3,
		  { 0x1122, 0x3344, 0x5566 },
		  -EOVERFLOW,
		  {} },
		{ "eight", 3, 2, -EOVERFLOW, {}, -EOVERFLOW, {}, -EOVERFLOW, {} },
		{ "six",
		  1,
		  8,
		  6,
		  { 1, 2, 3, 4, 5, 6 },
		  3,
		  { 0x0102, 0x0304, 0x0506 },
		  1,
		  { 0x01020304 } }, // a trailing partial cell is dropped
		// Names are matched case-sensitively.
		{ "Dup", 1, 0, 1, { 0 }, 1, { 0 }, 1, { 1 } },
		{ "dup", 1, 0, 1, { 0 }, 1, { 0 }, 1, { 2 } },
		{ "DUP", 1, 0, -EINVAL, {}, -EINVAL, {}, -EINVAL, {} },
	};
	const device_node *cells = node("/cells");
	for (const row &r : rows) {
		SCOPED_TRACE(::testing::Message() << r.prop << " " << r.min << ".." << r.max);
		auto [rc8, b8] = read_cells<std::uint8_t>(cells, r.prop, r.min, r.max);
		EXPECT_EQ(rc8, r.rc8);
		EXPECT_EQ(b8, with_sentinels(r.v8));
		auto [rc16, b16] = read_cells<std::uint16_t>(cells, r.prop, r.min, r.max);
		EXPECT_EQ(rc16, r.rc16);
		EXPECT_EQ(b16, with_sentinels(r.v16));
		auto [rc32, b32] = read_cells<std::uint32_t>(cells, r.prop, r.min, r.max);
		EXPECT_EQ(rc32, r.rc32);
		EXPECT_EQ(b32, with_sentinels(r.v32));
	}
	EXPECT_EQ(read_cells<std::uint32_t>(nullptr, "eight", 1, 0).first, -EINVAL);
	EXPECT_TRUE(take_log().empty());
}

TEST_F(HostTreeProperties, CountElementsLogsANonMultiple)
{
	struct row {
		const char *path;
		const char *prop;
		int elem_size;
		int rc;
		const char *log; // nullptr: nothing logged
	} rows[] = {
		{ "/cells", "empty", 4, 0, nullptr },
		{ "/cells", "eight", 4, 2, nullptr },
		{ "/cells", "eight", 1, 8, nullptr },
		{ "/cells", "eight", 8, 1, nullptr },
		{ "/cells", "missing", 4, -EINVAL, nullptr },
		{ "/cells", "six", 4, -EINVAL,
		  "OF: size of six in node /cells is not a multiple of 4" },
		{ "/soc/pmic@10", "reg", 3, -EINVAL,
		  "OF: size of reg in node /soc/pmic@10 is not a multiple of 3" },
		// The root's path prints empty.
		{ "/", "name", 4, -EINVAL, "OF: size of name in node  is not a multiple of 4" },
	};
	for (const row &r : rows) {
		SCOPED_TRACE(::testing::Message() << r.path << " " << r.prop << " " << r.elem_size);
		EXPECT_EQ(of_property_count_elems_of_size(node(r.path), r.prop, r.elem_size), r.rc);
		std::vector<log_record> log = take_log();
		if (!r.log) {
			EXPECT_TRUE(log.empty());
			continue;
		}
		ASSERT_EQ(log.size(), 1u);
		EXPECT_EQ(log[0].level, 3);
		EXPECT_EQ(log[0].text, r.log);
	}
	EXPECT_EQ(of_property_count_elems_of_size(nullptr, "six", 4), -EINVAL);
	EXPECT_TRUE(take_log().empty());
}

TEST_F(HostTreeProperties, ReadStringNeedsANulInsideTheValue)
{
	struct row {
		const char *prop;
		int rc;
		const char *text; // expected string on success
	} rows[] = {
		{ "missing", -EINVAL, nullptr },
		{ "empty", -ENODATA, nullptr },
		{ "cell", -EILSEQ, nullptr },
		{ "abc", -EILSEQ, nullptr },
		{ "hello", 0, "hello" },
		{ "list", 0, "a" },
		{ "blank", 0, "" },
		{ "unterminated", 0, "ab" },
		{ "one", 0, "" }, // <0x1> starts with a zero byte
	};
	const device_node *strings = node("/strings");
	const char sentinel[] = "sentinel";
	for (const row &r : rows) {
		SCOPED_TRACE(r.prop);
		const char *out = sentinel;
		EXPECT_EQ(of_property_read_string(strings, r.prop, &out), r.rc);
		if (r.rc) {
			EXPECT_EQ(out, sentinel);
			continue;
		}
		EXPECT_STREQ(out, r.text);
		EXPECT_EQ(out, find_property(strings, r.prop)->value()) << "no copy is made";
	}
	const char *out = sentinel;
	EXPECT_EQ(of_property_read_string(nullptr, "hello", &out), -EINVAL);
	EXPECT_EQ(out, sentinel);
}

TEST_F(HostTreeProperties, StringHelperCounts)
{
	struct row {
		const char *prop;
		int skip;
		int rc;
	} rows[] = {
		{ "list", 0, 3 },
		{ "hello", 0, 1 },
		{ "blank", 0, 1 },
		{ "gaps", 0, 3 },     // "a", "", "b": empty strings count
		{ "trailing", 0, 2 }, // "vendor,x", ""
		{ "empty", 0, -ENODATA },
		{ "unterminated", 0, -EILSEQ },
		{ "abc", 0, -EILSEQ },
		{ "cell", 0, -EILSEQ },
		{ "missing", 0, -EINVAL },
		// Counting ignores skip in the loop but subtracts it after.
		{ "list", 1, 2 },
		{ "list", 3, -ENODATA },
		{ "list", -2, 5 },
		{ "empty", -2, 2 },
	};
	const device_node *strings = node("/strings");
	for (const row &r : rows)
		EXPECT_EQ(of_property_read_string_helper(strings, r.prop, nullptr, 0, r.skip), r.rc)
			<< r.prop << " skip " << r.skip;
	EXPECT_EQ(of_property_read_string_helper(nullptr, "list", nullptr, 0, 0), -EINVAL);
}

TEST_F(HostTreeProperties, StringHelperFetches)
{
	struct row {
		const char *prop;
		size_t sz;
		int skip;
		int rc;
		std::vector<std::string> stored; // slots written, in order
	} rows[] = {
		{ "list", 1, 0, 1, { "a" } },
		{ "list", 1, 2, 1, { "ccc" } },
		{ "list", 1, 3, -ENODATA, {} },
		{ "list", 2, 1, 2, { "bb", "ccc" } },
		{ "list", 5, 1, 2, { "bb", "ccc" } },
		{ "list", 0, 0, -ENODATA, {} },
		{ "gaps", 1, 1, 1, { "" } },
		{ "empty", 1, 0, -ENODATA, {} },
		// Strings after the one fetched are not checked.
		{ "unterminated", 1, 0, 1, { "ab" } },
		{ "unterminated", 1, 1, -EILSEQ, {} },
		// A bad string partway through leaves earlier slots written.
		{ "unterminated", 3, 0, -EILSEQ, { "ab" } },
		// skip + sz is computed in size_t: -1 + 1 wraps to 0, so the loop
		// never runs and the result is 1 with nothing stored, even for an
		// empty or malformed property.
		{ "list", 1, -1, 1, {} },
		{ "empty", 1, -1, 1, {} },
		{ "abc", 1, -1, 1, {} },
		// -2 + 1 wraps to a huge bound: every string is walked and stored
		// (past the one slot asked for), and the result is count + 2.
		{ "list", 1, -2, 5, { "a", "bb", "ccc" } },
		{ "unterminated", 1, -2, -EILSEQ, { "ab" } },
	};
	const device_node *strings = node("/strings");
	const char sentinel[] = "sentinel";
	for (const row &r : rows) {
		SCOPED_TRACE(::testing::Message()
			     << r.prop << " sz " << r.sz << " skip " << r.skip);
		std::array<const char *, 8> out;
		out.fill(sentinel);
		EXPECT_EQ(of_property_read_string_helper(strings, r.prop, out.data(), r.sz, r.skip),
			  r.rc);
		std::size_t i = 0;
		for (; i < r.stored.size(); i++) {
			ASSERT_NE(out[i], sentinel) << "slot " << i;
			EXPECT_EQ(out[i], r.stored[i]) << "slot " << i;
		}
		for (; i < out.size(); i++)
			EXPECT_EQ(out[i], sentinel) << "slot " << i;
	}
}

} // namespace
} // namespace tavik::host::test
