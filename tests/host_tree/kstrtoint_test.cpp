// SPDX-License-Identifier: GPL-2.0
//
// kstrtoint(): every input the kernel was checked with, for base 0, and the
// explicit bases.
#include "fixture.h"

#include <climits>

namespace tavik::host::test {
namespace {

// Tables of input strings drive kstrtoint() through one helper, check(), which compares the return
// code and then the output variable. A row's value counts only when its code is 0. One table
// passes base 0, where the prefix of the string picks the radix; the other passes 8, 10 or 16.
// Rows do not depend on each other, so their order is free.
struct row {
	std::string s;
	unsigned int base;
	int rc;
	int value; // when rc is 0
};

void check(const row &r)
{
	// The sentinel shows that a failing call leaves the output alone: such a row expects
	// 0x5a5a5a5a back, and the 0 in its value column is filler that is not compared.
	int res = 0x5a5a5a5a;
	EXPECT_EQ(kstrtoint(r.s.c_str(), r.base, &res), r.rc) << '"' << r.s << "\" base " << r.base;
	EXPECT_EQ(res, r.rc ? 0x5a5a5a5a : r.value) << '"' << r.s << "\" base " << r.base;
}

TEST(HostTreeKstrtoint, BaseZero)
{
	// Accepted inputs come first, then -EINVAL, then -ERANGE. The range is lopsided: "-2147483648"
	// fits, while "2147483648" is already -ERANGE. One trailing newline is accepted, two are not.
	const row rows[] = {
		{ "0", 0, 0, 0 },
		{ "00", 0, 0, 0 },
		{ "-0", 0, 0, 0 },
		{ "+0", 0, 0, 0 },
		{ "-00", 0, 0, 0 },
		{ "5", 0, 0, 5 },
		{ "+5", 0, 0, 5 },
		{ "5\n", 0, 0, 5 },
		{ "-5", 0, 0, -5 },
		{ "0x1F", 0, 0, 31 },
		{ "0X1f", 0, 0, 31 },
		{ "0x10\n", 0, 0, 16 },
		{ "+0x10", 0, 0, 16 },
		{ "-0x10", 0, 0, -16 },
		{ "010", 0, 0, 8 },
		{ "-010", 0, 0, -8 },
		{ std::string(40, '0') + "12", 0, 0, 10 },
		{ "2147483647", 0, 0, INT_MAX },
		{ "0x7fffffff", 0, 0, INT_MAX },
		{ "-2147483648", 0, 0, INT_MIN },
		{ "-0x80000000", 0, 0, INT_MIN },

		{ "", 0, -EINVAL, 0 },
		{ "\n", 0, -EINVAL, 0 },
		{ "-", 0, -EINVAL, 0 },
		{ "+", 0, -EINVAL, 0 },
		{ " 5", 0, -EINVAL, 0 },
		{ "\t5", 0, -EINVAL, 0 },
		{ "5 ", 0, -EINVAL, 0 },
		{ "5\n\n", 0, -EINVAL, 0 },
		{ "5\r\n", 0, -EINVAL, 0 },
		{ "++5", 0, -EINVAL, 0 },
		{ "+-5", 0, -EINVAL, 0 },
		{ "-+5", 0, -EINVAL, 0 },
		{ "--5", 0, -EINVAL, 0 },
		{ "0x", 0, -EINVAL, 0 },
		{ "0xg", 0, -EINVAL, 0 },
		{ "0x\n", 0, -EINVAL, 0 },
		{ "0x-1", 0, -EINVAL, 0 },
		{ "08", 0, -EINVAL, 0 },
		{ "09", 0, -EINVAL, 0 },
		{ "0b101", 0, -EINVAL, 0 },
		{ "1e3", 0, -EINVAL, 0 },
		{ "1_000", 0, -EINVAL, 0 },

		{ "2147483648", 0, -ERANGE, 0 },
		{ "0x80000000", 0, -ERANGE, 0 },
		{ "0xFFFFFFFF", 0, -ERANGE, 0 },
		{ "-0xFFFFFFFF", 0, -ERANGE, 0 },
		{ "4294967296", 0, -ERANGE, 0 },
		{ "-2147483649", 0, -ERANGE, 0 },
		{ "9223372036854775807", 0, -ERANGE, 0 },
		{ "9223372036854775808", 0, -ERANGE, 0 },
		{ "-9223372036854775808", 0, -ERANGE, 0 },
		{ "18446744073709551615", 0, -ERANGE, 0 },
		{ "18446744073709551616", 0, -ERANGE, 0 },
		{ "0xFFFFFFFFFFFFFFFFF", 0, -ERANGE, 0 },
		{ "99999999999999999999x", 0, -ERANGE, 0 }, // overflow is reported before junk
	};
	for (const row &r : rows)
		check(r);
}

TEST(HostTreeKstrtoint, ExplicitBases)
{
	// The same text changes meaning with the base: "010" is 8 in base 8 and 10 in base 10. "0x" is
	// skipped only in base 16; in bases 8 and 10 the x is junk.
	const row rows[] = {
		{ "010", 8, 0, 8 },
		{ "17", 8, 0, 15 },
		{ "8", 8, -EINVAL, 0 },
		{ "0x10", 8, -EINVAL, 0 },
		{ "010", 10, 0, 10 },
		{ "-42\n", 10, 0, -42 },
		{ "0x10", 10, -EINVAL, 0 },
		{ "1f", 10, -EINVAL, 0 },
		{ "1f", 16, 0, 31 },
		{ "0x1f", 16, 0, 31 },
		{ "0X1F", 16, 0, 31 },
		{ "-ff\n", 16, 0, -255 },
		{ "7fffffff", 16, 0, INT_MAX },
		{ "80000000", 16, -ERANGE, 0 },
		{ "0x", 16, -EINVAL, 0 }, // the prefix is skipped, then no digits
		{ "0xg", 16, -EINVAL, 0 },
		{ "g", 16, -EINVAL, 0 },
	};
	for (const row &r : rows)
		check(r);
}

} // namespace
} // namespace tavik::host::test
