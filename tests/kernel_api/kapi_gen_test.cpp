// SPDX-License-Identifier: GPL-2.0
//
// The generated kernel API calls: every modelled function gets calls (a
// function added to the table later fails here until the generator and the
// KUnit runner call it; a lookup, until consumer_calls.c calls it on the
// real providers), and the host model answers every call of a generated
// subtree and every lookup, so that the kernels' transcripts are compared on all
// of them (a call the model cannot answer may be one the kernel oopses on).
#include "consumer_calls.h"
#include "host/device_tree.h"
#include "host/kernel_api/kernel_api.h"
#include "kapi_consumers_host.h"
#include "kapi_gen.h"
#include "kapi_host_run.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

namespace tavik::kapi_test {
namespace {

namespace api = host::kernel_api;

constexpr unsigned int calls_a_boot = 10000;

TEST(kapi_gen, every_modelled_function_has_generated_calls)
{
	auto shape = std::make_unique<kapi_gen_tree>();
	kapi_gen_make_tree(shape.get(), 1);
	std::map<std::string, unsigned int> made;
	auto call = std::make_unique<kapi_gen_call>();
	for (unsigned int i = 0; i < calls_a_boot; i++) {
		kapi_gen_make_call(shape.get(), i, call.get());
		made[call->function]++;
	}
	// The gpio, regulator and battery lookups need providers: their calls
	// are consumer_calls.c's, made on the real ones.
	std::map<std::string, unsigned int> looked_up;
	for (unsigned int i = 0; i < kapi_consumer_call_count; i++)
		looked_up[kapi_consumer_calls[i].fn]++;
	// Lookups whose providers the debug kernels do not have.
	const std::map<std::string, std::string> unproven = {
		{ "syscon_regmap_lookup_by_phandle", "no CONFIG_MFD_SYSCON in the debug kernels" },
		{ "syscon_regmap_lookup_by_phandle_optional",
		  "as syscon_regmap_lookup_by_phandle" },
		{ "devm_usb_get_phy_by_phandle", "no CONFIG_USB_PHY in the debug kernels" },
		{ "of_get_regulator_init_data",
		  "what it proves is its reads of the constraints, which no call here returns" },
	};
	for (const api::function &fn : api::functions()) {
		const std::string name(fn.name);
		if (fn.api != api::family::consumer) {
			EXPECT_GT(made[name], 0u) << name << " has no generated calls";
		} else if (!unproven.contains(name)) {
			EXPECT_GT(looked_up[name], 0u) << name << " has no call on real providers";
		}
	}
	for (const auto &[name, count] : made)
		EXPECT_NE(api::find_function(name), nullptr)
			<< name << " is called but not modelled";
}

class kapi_gen_tree_test : public testing::Test {
protected:
	static void SetUpTestSuite()
	{
		tree_ = std::make_unique<host::device_tree>(
			host::device_tree::from_file(TAVIK_FIXTURES "/kapi_gen7.dtb"));
		live_ = std::make_unique<host::live_tree>(*tree_);
	}
	static void TearDownTestSuite()
	{
		live_.reset();
		tree_.reset();
	}
	static inline std::unique_ptr<host::device_tree> tree_;
	static inline std::unique_ptr<host::live_tree> live_;
};

TEST_F(kapi_gen_tree_test, the_model_answers_every_call)
{
	auto shape = std::make_unique<kapi_gen_tree>();
	kapi_gen_make_tree(shape.get(), 7);
	unsigned int unanswered = 0;
	for (unsigned int i = 0; i < calls_a_boot; i++) {
		for (const std::string &line : generated_call_lines(*tree_, *shape, i)) {
			const bool answered = line.find(" not known") == std::string::npos &&
					      line.find(" not modelled") == std::string::npos;
			if (!answered && unanswered++ < 5)
				ADD_FAILURE() << line;
		}
	}
	EXPECT_EQ(unanswered, 0u);
}

} // namespace
} // namespace tavik::kapi_test

namespace tavik::kapi_test {
namespace {

// Each lookup on the real providers gets an answer from the model (or from
// the provider the fixture makes, where the model leaves it to one).
TEST(kapi_consumers, every_call_has_an_answer)
{
	const auto tree = host::device_tree::from_file(TAVIK_FIXTURES "/kapi_consumers.dtb");
	const host::live_tree live(tree);
	for (unsigned int i = 0; i < kapi_consumer_call_count; i++) {
		const std::vector<std::string> lines = consumer_call_lines(tree, i);
		ASSERT_EQ(lines.size(), 2u);
		EXPECT_NE(lines[1].find(" = "), std::string::npos) << lines[0] << ": " << lines[1];
		EXPECT_EQ(lines[1].find("not "), std::string::npos) << lines[0] << ": " << lines[1];
		EXPECT_EQ(lines[1].find("(no entry"), std::string::npos)
			<< lines[0] << ": " << lines[1];
	}
}

} // namespace
} // namespace tavik::kapi_test
