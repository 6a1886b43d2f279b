// SPDX-License-Identifier: GPL-2.0
//
// libFuzzer target for the host kstrtoint() with base 0: the input, up to
// its first NUL, must give the same value and the same error class as a
// small model of the kernel's rules written here from scratch.  The model
// reads the text as a grammar and keeps the exact magnitude in 128 bits, so
// it shares neither the host's digit loop nor its overflow arithmetic.
#include "dt/kernel_services.h"
#include "host/errno.h"

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

struct outcome {
	int rc;	   // 0, -EINVAL or -ERANGE
	int value; // when rc is 0
};

// The digit @c stands for in @radix, or -1: 0-9, then a-f in either case.
int digit(char c, int radix)
{
	int d = -1;
	if (c >= '0' && c <= '9')
		d = c - '0';
	else if (c >= 'a' && c <= 'f')
		d = c - 'a' + 10;
	else if (c >= 'A' && c <= 'F')
		d = c - 'A' + 10;
	return d < radix ? d : -1;
}

bool starts_with_hex_prefix(std::string_view s)
{
	return s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X') && digit(s[2], 16) >= 0;
}

// text := [+-]? ( "0x" hexdigit+ | "0" octdigit* | decdigit+ ) "\n"?
// A magnitude above 2^64 - 1 is -ERANGE even when junk follows; junk, no
// digit, or a second sign is -EINVAL; a value outside int is -ERANGE.
outcome model(std::string_view s)
{
	const bool negative = !s.empty() && s[0] == '-';
	if (!s.empty() && (s[0] == '-' || s[0] == '+'))
		s.remove_prefix(1);

	int radix = 10;
	if (starts_with_hex_prefix(s)) {
		radix = 16;
		s.remove_prefix(2);
	} else if (!s.empty() && s[0] == '0') {
		radix = 8;
	}

	constexpr unsigned __int128 too_big = static_cast<unsigned __int128>(UINT64_MAX) + 1;
	unsigned __int128 magnitude = 0;
	std::size_t digits = 0;
	for (; digits < s.size() && digit(s[digits], radix) >= 0; digits++) {
		magnitude = magnitude * radix + digit(s[digits], radix);
		if (magnitude > too_big)
			magnitude = too_big; // stays above the limit, never wraps
	}
	if (magnitude == too_big)
		return { -ERANGE, 0 };
	const std::string_view rest = s.substr(digits);
	if (digits == 0 || !(rest.empty() || rest == "\n"))
		return { -EINVAL, 0 };

	const __int128 value = negative ? -static_cast<__int128>(magnitude) : magnitude;
	if (value < INT_MIN || value > INT_MAX)
		return { -ERANGE, 0 };
	return { 0, static_cast<int>(value) };
}

void report(const std::string &text, const outcome &want, int rc, int value)
{
	std::fprintf(stderr, "kstrtoint(\"");
	for (unsigned char c : text)
		std::fprintf(stderr, c >= 0x20 && c < 0x7f && c != '"' ? "%c" : "\\x%02x", c);
	std::fprintf(stderr, "\", 0): host %d value %d, model %d value %d\n", rc, value, want.rc,
		     want.value);
	std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
	const std::string_view bytes(reinterpret_cast<const char *>(data), size);
	const std::string text(bytes.substr(0, bytes.find('\0')));
	constexpr int untouched = 0x5a5a5a5a;
	int value = untouched;
	const int rc = kstrtoint(text.c_str(), 0, &value);
	const outcome want = model(text);
	if (rc != want.rc || value != (rc ? untouched : want.value))
		report(text, want, rc, value);
	return 0;
}
