// SPDX-License-Identifier: GPL-2.0
//
// The generated kernel API calls: every modelled function gets calls (a
// function added to the table later fails here until the generator and the
// KUnit runner call it), and the host model answers every call of a
// generated subtree, so that the kernels' transcripts are compared on all
// of them (a call the model cannot answer may be one the kernel oopses on).
#include "host/device_tree.h"
#include "host/kernel_api/kernel_api.h"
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
	for (const api::function &fn : api::functions()) {
		// The gpio, regulator and battery lookups need providers the
		// generated subtree does not have (see consumers_test.cpp).
		if (fn.api == api::family::consumer)
			continue;
		EXPECT_GT(made[std::string(fn.name)], 0u) << fn.name << " has no generated calls";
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
