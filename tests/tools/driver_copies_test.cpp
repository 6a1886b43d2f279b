// SPDX-License-Identifier: GPL-2.0
//
// The loaded copies of a run's drivers, leased by its threads: however many
// threads want copies, no more than the bound are loaded at once, and every
// thread gets its copy in turn.
#include "tools/probe/analyse.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

using tavik::tool::scan_options;
using namespace tavik::tool::probe;

const std::string fixtures = std::string(TOOLS_FIXTURES) + "/probe";

std::vector<parsed_driver> two_drivers()
{
	scan_options options;
	options.include_dirs = { fixtures + "/include" };
	std::vector<parsed_driver> drivers;
	for (auto &one :
	     parse_each({ fixtures + "/flow.c", fixtures + "/required.c" }, options, 2, true)) {
		EXPECT_TRUE(one.driver) << one.error;
		if (one.driver)
			drivers.push_back(std::move(*one.driver));
	}
	return drivers;
}

TEST(DriverCopies, NoMoreAreLoadedThanTheBoundHoweverManyThreadsWaitForOne)
{
	const std::vector<parsed_driver> drivers = two_drivers();
	ASSERT_EQ(drivers.size(), 2u);
	for (const std::size_t bound : { 1u, 2u }) {
		driver_copies copies(drivers, bound, bound);
		std::atomic<int> held { 0 }, most { 0 }, leased { 0 };
		auto work = [&](std::size_t first) {
			for (std::size_t i = 0; i < 6; ++i) {
				const driver_copies::lease copy(copies, drivers[(first + i) % 2]);
				const int now = ++held;
				int seen = most.load();
				while (now > seen && !most.compare_exchange_weak(seen, now)) {
				}
				// A copy of its own driver, loaded and walkable.
				EXPECT_NE(copy.get().unit->get(), nullptr);
				EXPECT_EQ(copy.get().file, drivers[(first + i) % 2].file);
				std::this_thread::sleep_for(std::chrono::milliseconds(5));
				--held;
				++leased;
			}
		};
		std::vector<std::jthread> threads;
		for (std::size_t t = 0; t < 4; ++t)
			threads.emplace_back(work, t);
		threads.clear();
		EXPECT_EQ(leased.load(), 24);
		EXPECT_LE(most.load(), int(bound))
			<< "copies held at once with a bound of " << bound;
	}
}

} // namespace
