// SPDX-License-Identifier: GPL-2.0
//
// Each MISTAKE_* below must stop the build; with none defined the file must
// compile, which shows the failures come from the mistake and not the setup.
#include "log/catalogue.h"

namespace log = tavik::log;
using tavik::log::message;
using tavik::log::severity;

void use(const char *tag, const char *prop, int len, unsigned int fallback)
{
	log::emit(log::array_read_fail, tag, prop, len);
	log::emit(log::read_fail_default_unsigned, tag, prop, fallback);
#ifdef MISTAKE_ARGUMENT_TYPE
	log::emit(log::array_read_fail, tag, prop, fallback);
#endif
#ifdef MISTAKE_ARGUMENT_MISSING
	log::emit(log::length_read_fail, tag);
#endif
#ifdef MISTAKE_ARGUMENT_ORDER
	log::emit(log::string_at_read_fail, tag, len, prop);
#endif
}

#ifdef MISTAKE_CONVERSION
inline constexpr message<severity::error, const char *> bad { "\0013[E/tavik] %d\n" };
#endif
#ifdef MISTAKE_CLASS_MARK
inline constexpr message<severity::debug> bad { "\0013[E/tavik] wrong class\n" };
#endif
#ifdef MISTAKE_NO_LEVEL
inline constexpr message<severity::error> bad { "[E/tavik] no level prefix\n" };
#endif
#ifdef MISTAKE_NO_NEWLINE
inline constexpr message<severity::error> bad { "\0013[E/tavik] no newline" };
#endif
#ifdef MISTAKE_EXTRA_CONVERSION
inline constexpr message<severity::error> bad { "\0013[E/tavik] %s\n" };
#endif
#ifdef MISTAKE_MISSING_CONVERSION
inline constexpr message<severity::error, int> bad { "\0013[E/tavik] no conversion\n" };
#endif
