/* SPDX-License-Identifier: GPL-2.0 */
/*
 * A log message is a format text together with the types of its arguments.
 * The text is checked when the program is compiled: it must carry the
 * KERN_ERR prefix, the "[E/tavik] " or "[D/tavik] " mark of its class, a
 * closing newline, and exactly one conversion per argument type, in order
 * (%s for a text, %d for an int, %u for an unsigned int).  emit() accepts
 * exactly those argument types, so a wrong or missing argument does not
 * compile either.
 */
#ifndef TAVIK_LOG_MESSAGE_H
#define TAVIK_LOG_MESSAGE_H

#include "dt/kernel_services.h"
#include "env.h"
#include "log/log_tag.h"

namespace tavik::log {

// The classes of message, as the bits of the log tag that switch them.
enum class severity : uint32_t {
	error = LOG_TAG_ERR,
	debug = LOG_TAG_DEBUG,
};

// Called only when a message text is malformed, one for each mistake.  They
// are never defined and not constexpr, so a malformed text stops the build
// wherever the message is declared constexpr, and the compiler's message
// names the mistake.
void message_text_lacks_the_kern_err_prefix();
void message_text_lacks_its_class_mark();
void message_text_lacks_the_closing_newline();
void message_conversion_does_not_match_its_argument();
void message_has_more_conversions_than_arguments();
void message_has_fewer_conversions_than_arguments();

template <typename... T>
struct type_list {};

template <typename T>
inline constexpr char conversion_of = 0;
template <>
inline constexpr char conversion_of<const char *> = 's';
template <>
inline constexpr char conversion_of<int> = 'd';
template <>
inline constexpr char conversion_of<unsigned int> = 'u';

template <severity S, typename... Args>
class message {
public:
	template <size_t N>
	constexpr explicit message(const char (&text)[N]) : text_(text)
	{
		check(text, N - 1);
	}

	constexpr const char *text() const { return text_; }

private:
	static constexpr bool starts_with(const char *text, size_t len, const char *head)
	{
		size_t i = 0;
		for (; head[i]; i++)
			if (i >= len || text[i] != head[i])
				return false;
		return true;
	}

	static constexpr void check(const char *text, size_t len)
	{
		const char *mark = S == severity::error ? "[E/tavik] " : "[D/tavik] ";
		if (!starts_with(text, len, "\0013"))
			message_text_lacks_the_kern_err_prefix();
		if (!starts_with(text + 2, len - 2, mark))
			message_text_lacks_its_class_mark();
		if (text[len - 1] != '\n')
			message_text_lacks_the_closing_newline();

		constexpr char wanted[] = { conversion_of<Args>..., 0 };
		size_t next = 0;
		for (size_t i = 0; i < len; i++) {
			if (text[i] != '%')
				continue;
			if (!wanted[next])
				message_has_more_conversions_than_arguments();
			if (i + 1 >= len || text[i + 1] != wanted[next])
				message_conversion_does_not_match_its_argument();
			next++;
			i++;
		}
		if (wanted[next])
			message_has_fewer_conversions_than_arguments();
	}

	const char *text_;
};

// The mask is read afresh for every message: a test or a debugger may change
// it from another CPU at any time.  In the kernel that is READ_ONCE(), one
// volatile load (gcc folds the field's offset into it, which it does not for
// an atomic load); elsewhere a relaxed atomic load, which ThreadSanitizer
// knows.
inline uint32_t current_level()
{
#ifdef __KERNEL__
	return *static_cast<const volatile uint32_t *>(&tavik_log_tag.level);
#else
	return __atomic_load_n(&tavik_log_tag.level, __ATOMIC_RELAXED);
#endif
}

// Writes @m as one kernel log record if its class is switched on.  Always
// written out where it is used, a cold function's included (the compiler
// would otherwise call one copy of it from there).
template <severity S, typename... Args, typename... Passed>
[[gnu::always_inline]] static inline void emit(message<S, Args...> m, Passed... args)
{
	static_assert(sizeof...(Args) == sizeof...(Passed),
		      "log message given another number of arguments than it has conversions");
	static_assert(is_same<type_list<Args...>, type_list<Passed...>>,
		      "log message arguments must have the message's own types");
	if (!(current_level() & static_cast<uint32_t>(S)))
		return;
	_printk(m.text(), args...);
}

// Writes @m and returns -EINVAL: a reader refusing a null argument.  One
// out-of-line copy serves every reader, so that the readers do not each
// carry the same few instructions for a path no working driver takes.
// Static: it lands in the translation unit's own .text.unlikely rather than
// in a COMDAT section of its own, which vmlinux's linker script does not
// place when tavik is built in.
[[gnu::cold, gnu::noinline]] static inline int refuse(message<severity::error> m)
{
	emit(m);
	return -einval;
}

} // namespace tavik::log

#endif /* TAVIK_LOG_MESSAGE_H */
