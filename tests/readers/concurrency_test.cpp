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

// Isolated threads check different trees at once: each finds only its own
// tree's nodes and takes only its own log lines, while the process-wide tree
// and log stay as they were for everyone else.  Under ThreadSanitizer this
// also shows that the per-thread state is not shared.
TEST(concurrency, isolated_threads_have_their_own_tree_and_log)
{
	const device_tree cases = device_tree::from_file(TAVIK_FIXTURES "/cases.dtb");
	const device_tree host = device_tree::from_file(TAVIK_FIXTURES "/host_tree.dtb");
	const tavik::host::live_tree global(cases);
	tavik_set_log_mask(0x0f); // the debug line that names the default, too
	tavik::host::clear_log();

	constexpr int rounds = 300;
	std::atomic<int> wrong { 0 };
	// The cases tree has the node, so the read falls back to its default;
	// on the other tree (or none) the node is not found.
	const auto node_found = [](const std::vector<tavik::host::log_record> &log) {
		return log.size() == 1 && log[0].text.find("set default 7") != std::string::npos;
	};
	auto check = [&](const device_tree &tree, bool is_cases) {
		const tavik::host::thread_isolation isolated;
		uint32_t value = 0;
		tavik_read_u32_compatible("drv", "tavik-test,numbers", "missing", &value, 7);
		if (node_found(tavik::host::take_log()))
			wrong++; // nothing is live on an isolated thread until it says so
		const tavik::host::live_tree live(tree);
		for (int i = 0; i < rounds; i++) {
			tavik_read_u32_compatible("drv", "tavik-test,numbers", "missing", &value,
						  7);
			if (node_found(tavik::host::take_log()) != is_cases)
				wrong++;
		}
	};
	std::vector<std::thread> threads;
	for (int t = 0; t < 4; t++)
		threads.emplace_back(check, t % 2 ? std::cref(host) : std::cref(cases), t % 2 == 0);
	for (auto &t : threads)
		t.join();
	EXPECT_EQ(wrong.load(), 0);
	EXPECT_TRUE(tavik::host::take_log().empty()) << "isolated lines reach the process log";
	uint32_t value = 0;
	tavik_read_u32_compatible("drv", "tavik-test,numbers", "missing", &value, 7);
	EXPECT_TRUE(node_found(tavik::host::take_log()))
		<< "the process-wide tree is still live for this thread";
	tavik_set_log_mask(0x07);
}

} // namespace
