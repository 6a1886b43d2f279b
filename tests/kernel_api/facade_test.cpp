// SPDX-License-Identifier: GPL-2.0
//
// The facade over the kernel API: every row of the kernel API case table
// again, now as a call with evaluated arguments through
// kernel_api::evaluate(), which must report what the row expects (result,
// values as their C type, strings, node, log); then what only the facade
// does: a stored value equal to a buffer fill, stores through a NULL
// output, NULL names, counts the kernel cannot size, and the table itself.
#include "api_cases_host.h"
#include "host/kernel_api/kernel_api.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace tavik::kapi_test {
namespace {

namespace api = host::kernel_api;

// The facade's name for a row's function.
std::string facade_name(const kapi_case &c)
{
	if (c.fn == KAPI_FW_CHILD_NODE_COUNT)
		return "device_get_child_node_count";
	return kapi_fn_name(c.fn);
}

bool is_variable(const kapi_case &c)
{
	return std::string_view(kapi_fn_name(c.fn)).find("variable") != std::string_view::npos;
}

api::call call_of(const kapi_case &c, const api::function *fn)
{
	api::call call;
	call.fn = fn;
	call.node = c.node ? find_node(c.node) : nullptr;
	call.from = c.from ? find_node(c.from) : nullptr;
	if (c.prop)
		call.property = c.prop;
	if (c.text && c.fn == KAPI_OF_DEVICE_IS_COMPATIBLE)
		call.compatible = c.text;
	else if (c.text)
		call.string = c.text;
	call.count = c.count;
	call.elem_size = static_cast<int>(c.count);
	if (is_variable(c)) {
		call.min_count = c.count;
		call.max_count = c.max;
	}
	call.index = static_cast<std::uint64_t>(static_cast<std::int64_t>(c.index));
	call.output_null = c.null_out != 0;
	return call;
}

class facade_row : public testing::TestWithParam<unsigned int> {};

TEST_P(facade_row, row)
{
	const kapi_case &c = kapi_cases[GetParam()];
	const api::function *fn = api::find_function(facade_name(c));
	ASSERT_NE(fn, nullptr) << facade_name(c) << " is not modelled";
	const refcounts before = node_refcounts();
	api::call call = call_of(c, fn);
	const api::outcome o = api::evaluate(call);
	if (o.node)
		of_node_put(o.node);
	of_node_put(call.node);
	of_node_put(call.from);

	EXPECT_EQ(o.not_known, "");
	EXPECT_FALSE(o.dereferences_null);
	EXPECT_EQ(o.result, c.result);
	EXPECT_EQ(host::node_path(o.node), c.found ? c.found : "(null)");
	if (c.strs[0] || fn->what == api::kind::string || fn->what == api::kind::strings) {
		std::vector<std::string> expected(c.strs, c.strs + c.stored);
		EXPECT_EQ(o.strings, expected);
	} else {
		ASSERT_EQ(o.values.size(), c.stored);
		for (unsigned int i = 0; i < c.stored; i++)
			EXPECT_EQ(o.values[i].as_signed(), c.data[i]) << "element " << i;
	}
	EXPECT_EQ(o.output_written, c.stored > 0);
	ASSERT_EQ(o.log.size(), c.log ? 1u : 0u);
	if (c.log) {
		EXPECT_EQ(o.log[0].text, c.log);
	}
	EXPECT_EQ(node_refcounts(), before);
}

INSTANTIATE_TEST_SUITE_P(rows, facade_row, testing::Range(0u, kapi_case_count), row_name);

api::outcome read(std::string_view fn, const char *prop, bool output_null = false)
{
	api::call call;
	call.fn = api::find_function(fn);
	call.node = find_node("/tavik-kapi/ints");
	call.property = prop;
	call.output_null = output_null;
	api::outcome o = api::evaluate(call);
	of_node_put(call.node);
	return o;
}

TEST(facade, value_equal_to_the_buffer_fill_is_still_stored)
{
	const api::outcome o = read("of_property_read_u32", "fill");
	ASSERT_EQ(o.values.size(), 1u);
	EXPECT_EQ(o.values[0].as_unsigned(), 0xa5a5a5a5u);
	EXPECT_TRUE(o.output_written);
}

TEST(facade, values_are_typed_as_the_reader)
{
	EXPECT_EQ(read("of_property_read_s32", "negative").values.at(0).text(), "-200");
	EXPECT_EQ(read("of_property_read_u32", "negative").values.at(0).text(), "4294967096");
	EXPECT_EQ(read("of_property_read_u64", "u64").values.at(0).text(), "1234605616436508552");
}

TEST(facade, null_output)
{
	// The kernel stores through it on success: an oops, and nothing else holds.
	EXPECT_TRUE(read("of_property_read_u32", "one", true).dereferences_null);
	EXPECT_TRUE(read("of_property_read_string", "two", true).dereferences_null);
	// No store on a failure; the fwnode_ forms count, even the scalar ones.
	const api::outcome absent = read("of_property_read_u32", "absent", true);
	EXPECT_FALSE(absent.dereferences_null);
	EXPECT_EQ(absent.result, -EINVAL);
	EXPECT_EQ(read("fwnode_property_read_u32", "three", true).result, 3);
	EXPECT_EQ(read("device_property_count_u32", "three").result, 3);
}

TEST(facade, what_it_cannot_answer_is_not_known)
{
	api::call call;
	call.fn = api::find_function("of_property_read_u32");
	call.node = find_node("/tavik-kapi/ints");
	EXPECT_NE(api::evaluate(call).not_known, "") << "a NULL property name";

	call.fn = api::find_function("of_get_child_by_name");
	EXPECT_NE(api::evaluate(call).not_known, "") << "a NULL child name";

	call.fn = api::find_function("of_property_read_u32_array");
	call.property = "one";
	call.count = std::uint64_t { 1 } << 30;
	EXPECT_NE(api::evaluate(call).not_known, "") << "a byte count that wraps";
	of_node_put(call.node);

	// A negative index makes the kernel store every string into one slot.
	api::call index;
	index.fn = api::find_function("of_property_read_string_index");
	index.node = find_node("/tavik-kapi/strs");
	index.property = "list";
	index.index = static_cast<std::uint64_t>(-2);
	const api::outcome o = api::evaluate(index);
	EXPECT_NE(o.not_known.find("stores 3 pointers"), std::string::npos) << o.not_known;
	of_node_put(index.node);
}

TEST(facade, function_table)
{
	const auto all = api::functions();
	EXPECT_TRUE(std::ranges::is_sorted(all, {}, &api::function::name));
	EXPECT_EQ(std::ranges::adjacent_find(all, {}, &api::function::name), all.end());
	EXPECT_EQ(api::find_function("of_property_read_u32_arrays"), nullptr);

	const api::function *u32 = api::find_function("of_property_read_variable_u32_array");
	ASSERT_NE(u32, nullptr);
	const std::vector<api::arg> args(u32->args.begin(), u32->args.end());
	EXPECT_EQ(args,
		  (std::vector<api::arg> { api::arg::node, api::arg::property, api::arg::output,
					   api::arg::min_count, api::arg::max_count }));
	EXPECT_EQ(u32->width, 4u);
	EXPECT_TRUE(u32->is_array);
	EXPECT_TRUE(api::find_function("of_property_read_s32")->is_signed);
	EXPECT_EQ(api::find_function("device_property_read_u16")->api, api::family::device);
	EXPECT_THROW(api::evaluate(api::call {}), std::invalid_argument);
}

} // namespace
} // namespace tavik::kapi_test
