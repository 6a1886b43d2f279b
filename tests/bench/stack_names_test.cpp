// SPDX-License-Identifier: GPL-2.0
//
// gcc's stack-usage report names a C++ function by its signature, clang's by
// its mangled symbol, and the symbol table by the mangled symbol again: each
// must come down to the one plain name, or a frame is lost from the chain.
#include "stack.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

using tavik::bench::plain_name;

struct naming {
	const char *given;
	const char *plain;
	friend std::ostream &operator<<(std::ostream &out, const naming &n)
	{
		return out << n.given;
	}
};

class plain_names : public testing::TestWithParam<naming> {};

TEST_P(plain_names, reduce_to_the_function_name)
{
	EXPECT_EQ(plain_name(GetParam().given), GetParam().plain);
}

INSTANTIATE_TEST_SUITE_P(
	stack, plain_names,
	testing::Values(
		naming { "tavik_read_u32", "tavik_read_u32" },
		naming { "int tavik_read_u32(const char*, const device_node*, const char*, "
			 "uint32_t*, uint32_t)",
			 "tavik_read_u32" },
		naming { "device_node* {anonymous}::find_compatible(const char*)",
			 "find_compatible" },
		naming { "_ZN12_GLOBAL__N_115find_compatibleEPKc", "find_compatible" },
		naming { "_ZN5tavik7readers15find_compatibleEPKc", "find_compatible" },
		naming { "int tavik::readers::{anonymous}::read_value(const char*, const "
			 "device_node*, const char*, Cell*, Cell) [with Cell = unsigned char]",
			 "read_value" },
		naming { "_ZN5tavik7readers12_GLOBAL__N_110read_valueIhEEiPKcPK11device_nodeS4_PT_"
			 "S7_",
			 "read_value" }));

} // namespace
