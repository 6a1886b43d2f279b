// SPDX-License-Identifier: GPL-2.0
//
// kstrtoint() as Linux 6.1 converts: an optional sign, then for base 0 a
// radix taken from the digits ("0x" + hex digit: 16, other leading "0": 8,
// else 10), digits up to the first one that does not fit the base, 64-bit
// overflow reported before anything else, one optional '\n', and the result
// range-checked for int.  *res is written only on success.
//
// Other bases up to 16 follow the same digit rule: digits are 0-9 and a-f
// (either case), each accepted only when its value is below the base.  No
// difference from the kernel is known for bases up to 16.
#include "dt/kernel_services.h"
#include "host/errno.h"
#include "host/node.h"

#include <climits>
#include <cstdint>

namespace {

int digit_value(char c)
{
	if (c >= '0' && c <= '9')
		return c - '0';
	char lc = static_cast<char>(c | 0x20);
	if (lc >= 'a' && lc <= 'f')
		return lc - 'a' + 10;
	return -1;
}

// Decides the radix for base 0 and skips a "0x"/"0X" prefix for base 16.
const char *fixup_radix(const char *s, unsigned int *base)
{
	if (*base == 0) {
		if (s[0] == '0' && (s[1] | 0x20) == 'x' && digit_value(s[2]) >= 0)
			*base = 16;
		else if (s[0] == '0')
			*base = 8;
		else
			*base = 10;
	}
	if (*base == 16 && s[0] == '0' && (s[1] | 0x20) == 'x')
		s += 2;
	return s;
}

// The unsigned conversion, without a sign.
int parse_unsigned(const char *s, unsigned int base, std::uint64_t *res)
{
	s = fixup_radix(s, &base);
	std::uint64_t value = 0;
	bool overflow = false;
	const char *start = s;
	for (int d = 0; (d = digit_value(*s)) >= 0 && static_cast<unsigned int>(d) < base; s++) {
		// Keep counting digits after an overflow: it is reported first,
		// even when junk follows.
		overflow |= __builtin_mul_overflow(value, base, &value);
		overflow |= __builtin_add_overflow(value, static_cast<unsigned int>(d), &value);
	}
	if (overflow)
		return -ERANGE;
	if (s == start)
		return -EINVAL;
	if (*s == '\n')
		s++;
	if (*s)
		return -EINVAL;
	*res = value;
	return 0;
}

} // namespace

extern "C" int kstrtoint(const char *s, unsigned int base, int *res)
{
	if (tavik::host::count_service_call())
		return -EINVAL;
	std::uint64_t magnitude = 0;
	long long value = 0;
	if (s[0] == '-') {
		int rc = parse_unsigned(s + 1, base, &magnitude);
		if (rc)
			return rc;
		if (magnitude > static_cast<std::uint64_t>(LLONG_MAX) + 1)
			return -ERANGE;
		value = static_cast<long long>(0 - magnitude);
	} else {
		int rc = parse_unsigned(s[0] == '+' ? s + 1 : s, base, &magnitude);
		if (rc)
			return rc;
		if (magnitude > static_cast<std::uint64_t>(LLONG_MAX))
			return -ERANGE;
		value = static_cast<long long>(magnitude);
	}
	if (value < INT_MIN || value > INT_MAX)
		return -ERANGE;
	*res = static_cast<int>(value);
	return 0;
}
