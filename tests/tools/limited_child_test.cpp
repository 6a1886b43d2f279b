// SPDX-License-Identifier: GPL-2.0
//
// Work in a child under limits: each limit hit is named as the one it is,
// and an ordinary failure is not taken for a limit.
#include "tools/tree/limited_child.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <new>
#include <stdexcept>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace {

using tavik::tool::child_outcome;
using tavik::tool::process_limits;
using tavik::tool::run_limited;

constexpr process_limits small { .memory_bytes = std::uint64_t { 256 } << 20,
				 .cpu_seconds = 1,
				 .file_bytes = std::uint64_t { 1 } << 20,
				 .wall_seconds = 3 };

TEST(LimitedChild, ReportAndStatus)
{
	const child_outcome done = run_limited(small, [](int fd) {
		tavik::tool::write_report(fd, "missing\tx.h\n");
		return 0;
	});
	EXPECT_EQ(done.report, "missing\tx.h\n");
	EXPECT_EQ(done.limit, "");
	EXPECT_EQ(done.failure, "");

	const child_outcome failed = run_limited(small, [](int) { return 1; });
	EXPECT_EQ(failed.limit, "");
	EXPECT_EQ(failed.failure, "exit status 1");

	const child_outcome thrown =
		run_limited(small, [](int) -> int { throw std::runtime_error("no luck"); });
	EXPECT_EQ(thrown.report, "error\tno luck\n");
	EXPECT_EQ(thrown.failure, "exit status 4");
}

// The wall-clock limit is far beyond the CPU-time one, so that on a machine
// whose cores are shared with many other processes the 1 s of CPU time still
// comes first.
TEST(LimitedChild, CpuTime)
{
	process_limits patient = small;
	patient.wall_seconds = 60;
	const child_outcome spun = run_limited(patient, [](int) {
		for (;;)
			asm volatile("");
		return 0;
	});
	EXPECT_EQ(spun.limit, "CPU-time limit (1 s)");
}

TEST(LimitedChild, WallClock)
{
	process_limits brief = small;
	brief.wall_seconds = 1;
	const child_outcome slept = run_limited(brief, [](int) {
		::pause();
		return 0;
	});
	EXPECT_EQ(slept.limit, "wall-clock limit (1 s)");
}

TEST(LimitedChild, FileSize)
{
	const std::string path = std::filesystem::temp_directory_path() /
				 ("tavik-limit-" + std::to_string(::getpid()));
	const child_outcome wrote = run_limited(small, [&](int) {
		FILE *f = std::fopen(path.c_str(), "w");
		const std::vector<char> block(1 << 16, 'x');
		for (int i = 0; f && i < 64; ++i)
			std::fwrite(block.data(), 1, block.size(), f);
		return f && std::fclose(f) == 0 ? 0 : 1;
	});
	std::filesystem::remove(path);
	EXPECT_EQ(wrote.limit, "file-size limit (1 MiB)");
}

// A sanitizer's shadow memory leaves the memory limit unset.
#ifndef TAVIK_SANITIZED
TEST(LimitedChild, Memory)
{
	ASSERT_TRUE(tavik::tool::memory_limit_enforced());
	const child_outcome grew = run_limited(small, [](int) {
		std::vector<std::vector<char>> blocks;
		for (;;)
			blocks.emplace_back(std::size_t { 16 } << 20, 'x');
		return 0;
	});
	EXPECT_EQ(grew.limit, "memory limit (256 MiB)");
}

// The limit bounds what the work adds, not what the parent had mapped when
// it forked: a tool that has parsed many drivers must still give the next
// parse its whole allowance.
TEST(LimitedChild, MemoryIsWhatTheWorkAdds)
{
	ASSERT_TRUE(tavik::tool::memory_limit_enforced());
	// Maps @mib MiB more, as an allocator would.
	const auto map = [](std::size_t mib) {
		void *block = ::mmap(nullptr, mib << 20, PROT_READ | PROT_WRITE,
				     MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
		if (block == MAP_FAILED)
			throw std::bad_alloc();
		return 0;
	};
	// The parent holds 1 GiB of address space, far more than the limit.
	const std::size_t reserved = std::size_t { 1 } << 30;
	void *hold = ::mmap(nullptr, reserved, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
	ASSERT_NE(hold, MAP_FAILED);
	const child_outcome within = run_limited(small, [&](int) { return map(64); });
	EXPECT_EQ(within.limit, "");
	EXPECT_EQ(within.failure, "");
	const child_outcome beyond = run_limited(small, [&](int) { return map(512); });
	EXPECT_EQ(beyond.limit, "memory limit (256 MiB)");
	::munmap(hold, reserved);
}
#endif

} // namespace

// Several children at once: each outcome is its own child's, a child that
// runs away is ended at its limit while the others finish, and no more
// children run at once than the slots allow.
TEST(LimitedChild, SeveralAtOnce)
{
	struct shared_counts {
		int running = 0, most = 0;
	};
	void *map = ::mmap(nullptr, sizeof(shared_counts), PROT_READ | PROT_WRITE,
			   MAP_SHARED | MAP_ANONYMOUS, -1, 0);
	ASSERT_NE(map, MAP_FAILED);
	auto *counts = new (map) shared_counts;
	process_limits brief = small;
	brief.wall_seconds = 2;
	const auto outcomes =
		tavik::tool::run_limited_each(brief, 7, 3, [&](std::size_t i, int fd) {
			const int now = __atomic_add_fetch(&counts->running, 1, __ATOMIC_SEQ_CST);
			int most = __atomic_load_n(&counts->most, __ATOMIC_SEQ_CST);
			while (now > most &&
			       !__atomic_compare_exchange_n(&counts->most, &most, now, false,
							    __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST)) {
			}
			::usleep(100000);
			if (i == 4)
				for (;;)
					::pause();
			__atomic_sub_fetch(&counts->running, 1, __ATOMIC_SEQ_CST);
			tavik::tool::write_report(fd, "child " + std::to_string(i) + "\n");
			return i == 2 ? 5 : 0;
		});
	ASSERT_EQ(outcomes.size(), 7u);
	for (std::size_t i = 0; i < outcomes.size(); ++i) {
		if (i == 4) {
			EXPECT_EQ(outcomes[i].limit, "wall-clock limit (2 s)");
			continue;
		}
		EXPECT_EQ(outcomes[i].report, "child " + std::to_string(i) + "\n");
		EXPECT_EQ(outcomes[i].limit, "");
		EXPECT_EQ(outcomes[i].failure, i == 2 ? "exit status 5" : "");
	}
	EXPECT_EQ(counts->most, 3);
	::munmap(map, sizeof(shared_counts));
}
