/* SPDX-License-Identifier: GPL-2.0 */
/*
 * Every line tavik can write to the kernel log.  All go out at KERN_ERR;
 * the class (error or debug) decides which bit of the log tag switches it.
 */
#ifndef TAVIK_LOG_CATALOGUE_H
#define TAVIK_LOG_CATALOGUE_H

#include "log/message.h"

namespace tavik::log {

// No arguments, so this and the other null refusals fit refuse(), which logs one and returns
// -EINVAL. In "\0013" the octal escape ends after three digits: byte 1, then the character '3'.
inline constexpr message<severity::error> null_data_arg {
	"\0013[E/tavik] tag or np or prop or data is null\n"
};
inline constexpr message<severity::error> null_out_arg {
	"\0013[E/tavik] tag or np or prop or out is null\n"
};
inline constexpr message<severity::error> null_arg { "\0013[E/tavik] tag or np or prop is null\n" };
inline constexpr message<severity::error> null_compatible { "\0013[E/tavik] compatible is null\n" };
// When the lookup finds no node, the twin logs this and returns -EINVAL without running its
// reader.
inline constexpr message<severity::error, const char *> compatible_not_found {
	"\0013[E/tavik] compatible %s get fail\n"
};
// Silent under the default mask, which leaves the debug bit clear. emit() wants exactly unsigned
// int, so a uint8_t default must be converted first; 0xffffffff prints as 4294967295, not -1.
inline constexpr message<severity::debug, const char *, const char *, unsigned int>
	read_fail_default_unsigned { "\0013[D/tavik] %s: prop %s read fail, set default %u\n" };
// The length must be passed as int: emit() rejects a uint16_t or uint32_t at compile time.
inline constexpr message<severity::error, const char *, const char *, int> array_read_fail {
	"\0013[E/tavik] %s: prop %s read fail, array len %d\n"
};
inline constexpr message<severity::debug, const char *, const char *> string_read_fail {
	"\0013[D/tavik] %s: prop %s read fail\n"
};
// The brackets are plain text to the format check: index 2 of prop "a" prints as a[2].
inline constexpr message<severity::error, const char *, const char *, int> string_at_read_fail {
	"\0013[E/tavik] %s: prop %s[%d] read fail\n"
};
inline constexpr message<severity::error, const char *, const char *> length_read_fail {
	"\0013[E/tavik] %s: prop %s length read fail\n"
};
// Signed, unlike the debug variant: a default of -1 prints as -1.
inline constexpr message<severity::error, const char *, const char *, int> read_fail_default {
	"\0013[E/tavik] %s: prop %s read fail, set default %d\n"
};
inline constexpr message<severity::error, const char *, const char *, int> convert_fail_default {
	"\0013[E/tavik] %s: prop %s kstrtoint fail, set default %d\n"
};

} // namespace tavik::log

#endif /* TAVIK_LOG_CATALOGUE_H */
