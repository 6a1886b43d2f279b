// SPDX-License-Identifier: GPL-2.0
//
// Readers run on many threads at once while another thread changes tavik's
// log mask, as a test harness or a debugger may.  Every call still returns
// what it returns alone, and every record is one whole line, one of the two
// the calls can write; which mask a record was written under cannot be told
// afterwards, so only their number is bounded.  The test's real worth is its
// ThreadSanitizer run (make test-tsan): it shows that the mask is read, and
// the log written, without a data race.
#include "host/device_tree.h"
#include "host/kernel_log.h"
#include "src/log/log_tag.h"
#include "tavik.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

using tavik::host::device_tree;

TEST(concurrency, readers_while_the_mask_changes)
{
	const device_tree tree = device_tree::from_file(TAVIK_FIXTURES "/cases.dtb");
	const tavik::host::live_tree live(tree);
	const device_node *numbers = tree.find_node("/tavik-test/numbers");
	ASSERT_NE(numbers, nullptr);
	tavik::host::clear_log();

	std::atomic<bool> stop { false };
	std::thread toggler([&] {
		for (unsigned int i = 0; !stop.load(); i++)
			tavik_set_log_mask(i % 2 ? 0x09 : 0x00);
	});

	constexpr int threads = 4, rounds = 2000;
	std::atomic<int> wrong { 0 };
	std::vector<std::thread> readers;
	for (int t = 0; t < threads; t++) {
		readers.emplace_back([&] {
			for (int i = 0; i < rounds; i++) {
				uint32_t value = 0, cells[3] = {};
				if (tavik_read_u32("drv", numbers, "missing", &value, 100) != -22 ||
				    value != 100)
					wrong++;
				if (tavik_read_u32_array_compatible("drv", "tavik-test,numbers",
								    "three-cells", cells, 3) != 0 ||
				    cells[2] != 3)
					wrong++;
				if (tavik_read_u32_array("drv", numbers, "three-cells", cells, 4) !=
				    -22)
					wrong++;
			}
		});
	}
	for (auto &r : readers)
		r.join();
	stop = true;
	toggler.join();
	tavik_set_log_mask(0x07);

	EXPECT_EQ(wrong.load(), 0);
	const auto records = tavik::host::take_log();
	EXPECT_LE(records.size(), static_cast<size_t>(2 * threads * rounds));
	for (const auto &record : records) {
		EXPECT_EQ(record.level, 3);
		EXPECT_TRUE(record.text ==
				    "[D/tavik] drv: prop missing read fail, set default 100" ||
			    record.text == "[E/tavik] drv: prop three-cells read fail, array len 4")
			<< record.text;
	}
}

} // namespace
