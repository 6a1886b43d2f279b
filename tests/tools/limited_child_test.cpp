// SPDX-License-Identifier: GPL-2.0
//
// The memory limit of a limited child bounds what the work allocates, not
// what the parent had already mapped when it forked: a tool that has parsed
// many drivers must still give the next parse its whole allowance.
#include "tools/common/limited_child.h"

#include <gtest/gtest.h>

#include <sys/mman.h>

#include <new>

namespace {

using tavik::tool::resource_limits;
using tavik::tool::run_limited;

// Maps @mib MiB more in the child, as an allocator would; throws
// std::bad_alloc when the address space limit refuses it.
int allocate(std::size_t mib)
{
	void *block = ::mmap(nullptr, mib << 20, PROT_READ | PROT_WRITE,
			     MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
	if (block == MAP_FAILED)
		throw std::bad_alloc();
	return 0;
}

TEST(LimitedChild, MemoryLimitIsOnWhatTheWorkAdds)
{
	if (!tavik::tool::memory_limit_enforced())
		GTEST_SKIP() << "no memory limit in a sanitized build";
	resource_limits limits;
	limits.memory_mib = 256;
	// The parent holds 1 GiB of address space, more than the limit.
	const std::size_t reserved = std::size_t { 1 } << 30;
	void *hold = ::mmap(nullptr, reserved, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
	ASSERT_NE(hold, MAP_FAILED);
	const auto within = run_limited(limits, [](int) { return allocate(64); });
	EXPECT_EQ(within.limit, "");
	EXPECT_EQ(within.failure, "");
	const auto beyond = run_limited(limits, [](int) { return allocate(512); });
	EXPECT_EQ(beyond.limit, "memory limit (256 MiB)") << beyond.failure << " " << beyond.report;
	::munmap(hold, reserved);
}

} // namespace
