// SPDX-License-Identifier: GPL-2.0
//
// The log mask's setter and getter write and read the module's own tag.
#include "src/log/log_tag.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

TEST(LogMask, WritesTheModuleTag)
{
	const std::uint32_t initial = tavik_log_mask();
	EXPECT_EQ(initial, 0x07u);
	tavik_set_log_mask(LOG_TAG_ERR | LOG_TAG_DEBUG);
	EXPECT_EQ(tavik_log_mask(), 0x09u);
	EXPECT_EQ(tavik_log_tag.level, 0x09u);
	tavik_set_log_mask(initial);
	EXPECT_EQ(tavik_log_tag.level, initial);
}

} // namespace
