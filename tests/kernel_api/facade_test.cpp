// SPDX-License-Identifier: GPL-2.0
//
// The facade over the kernel API: every row of the kernel API case table
// again, now as a call with evaluated arguments through
// kernel_api::evaluate(), which must report what the row expects (result,
// values as their C type, strings, node, log); then what only the facade
// does: a stored value equal to a buffer fill, stores through a NULL
// output, NULL names, counts the kernel cannot size, and the table itself.
#include "api_call.h"
#include "api_cases_host.h"
#include "host/kernel_api/kernel_api.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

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

class facade_row : public testing::TestWithParam<unsigned int> {};

// The row's call through the facade's entry @name.
void expect_facade_row(const kapi_case &c, const std::string &name)
{
	SCOPED_TRACE(name);
	const api::function *fn = api::find_function(name);
	ASSERT_NE(fn, nullptr) << name << " is not modelled";
	const refcounts before = node_refcounts();
	api::call call = call_of(c, fn, find_node);
	const api::outcome o = api::evaluate(call);
	if (o.node)
		of_node_put(o.node);
	of_node_put(call.node);
	of_node_put(call.from);

	if (c.fn == KAPI_OF_READ_STRING_INDEX && c.stored > 1) {
		// The row's buffer has room; a driver's one pointer has not.
		EXPECT_NE(o.not_known.find("stores 3 pointers into an array of 1"),
			  std::string::npos)
			<< o.not_known;
		return;
	}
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

// A fwnode_ row runs again through its device_ entry, which must give the
// same: in 6.1 the one is the other on dev_fwnode(dev).
TEST_P(facade_row, row)
{
	const kapi_case &c = kapi_cases[GetParam()];
	expect_facade_row(c, facade_name(c));
	const char *device = kapi_device_name(c.fn);
	if (device && facade_name(c) != device)
		expect_facade_row(c, device);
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
}

TEST(facade, a_string_array_larger_than_the_property)
{
	api::call call;
	call.fn = api::find_function("of_property_read_string_array");
	call.node = find_node("/tavik-kapi/strs");
	call.property = "list";
	call.count = std::uint64_t { 1 } << 40;
	const api::outcome o = api::evaluate(call);
	EXPECT_EQ(o.result, 3);
	EXPECT_EQ(o.strings, (std::vector<std::string> { "alpha", "beta", "gamma" }));
	of_node_put(call.node);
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

namespace tavik::kapi_test {
namespace {

// Each modelled function of the device-tree API is called by some row of the
// table, so that the kernel run proves it (a device_ form through its
// fwnode_ row: in 6.1 the one is the other on dev_fwnode(dev)); the gpio,
// regulator and battery lookups are proven on real providers instead
// (consumer_calls.c).
TEST(facade, every_modelled_function_has_a_kernel_row)
{
	std::set<std::string_view> called;
	for (unsigned int i = 0; i < kapi_case_count; i++) {
		called.insert(kapi_fn_name(kapi_cases[i].fn));
		if (const char *device = kapi_device_name(kapi_cases[i].fn))
			called.insert(device);
	}
	for (const api::function &fn : api::functions()) {
		if (fn.api != api::family::consumer) {
			EXPECT_TRUE(called.contains(fn.name)) << fn.name << " has no row";
		}
	}
}

} // namespace
} // namespace tavik::kapi_test
