// SPDX-License-Identifier: GPL-2.0
//
// The kernel log: _printk() as Linux 6.1 stores a message, and the record
// store the host API reads.
//
// A message is formatted with the C library, one conversion at a time, so
// that the kernel's own rules can be applied where they differ from glibc's:
// a NULL %s argument prints "(null)" and a pointer into the first page or an
// ERR_PTR() value "(efault)" (width and precision still apply), a negative
// precision counts as 0, and a conversion the kernel does not know (%n,
// floating point, %j, ...) ends the text there, as the kernel's vsnprintf()
// stops at one (without its one-time warning).
//
// Then, as vprintk_store() does: the output is cut to 991 bytes, the level
// is read from the leading KERN_SOH pairs of its first 7 bytes (the first
// '0'..'7' wins; none: level 4), all leading pairs are stripped, and exactly
// one trailing '\n' is removed, which closes the record.  A KERN_CONT message
// is appended to the previous record when that is still open and came from
// the same thread; otherwise it makes a record of its own.
//
// Differences from the kernel: %p prints the pointer itself, as the kernel
// does only when booted with no_hash_pointers; of its extensions only %pOF
// is known (without its width), the others print the pointer; records carry
// no sequence number, timestamp or caller id; a continuation is appended only
// while the record stays within 991 bytes, a simpler bound than the ring
// buffer's.
#include "host/kernel_log.h"
#include "dt/kernel_services.h"
#include "host/device_tree.h"
#include "host/node.h"

#include <cctype>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace tavik::host {
namespace {

constexpr char soh = '\001';
constexpr int default_level = 4;
// LOG_LINE_MAX (1024 - 32) minus the terminating NUL.
constexpr std::size_t line_max = 991;
// printk reads the level from the first 7 bytes of the output.
constexpr std::size_t prefix_max = 7;

struct log_store {
	std::mutex lock;
	std::vector<log_record> records;
	bool last_open = false; // the last record had no trailing '\n'
	std::thread::id last_writer;
};

// This thread's own store while it is isolated.
thread_local std::unique_ptr<log_store> thread_store;

log_store &store()
{
	static log_store s;
	return thread_store ? *thread_store : s;
}

bool is_level_pair(const char *p, std::size_t left)
{
	return left >= 2 && p[0] == soh && ((p[1] >= '0' && p[1] <= '7') || p[1] == 'c');
}

// One conversion: its text with '*' arguments replaced by numbers, and the
// argument type its conversion and length modifier call for.
struct conversion {
	std::string text = "%";
	int precision = -1;
	char length = 0; // 'H' hh, 'h', 'l', 'L' ll, 'z', 't'
	char type = 0;
};

// Parses the conversion at @fmt (just after '%'), taking '*' values from
// @args; returns the first byte after it, or nullptr for one the kernel
// rejects.
const char *parse_conversion(const char *fmt, conversion &c, va_list &args)
{
	while (*fmt && std::strchr("-+ #0", *fmt))
		c.text += *fmt++;
	if (*fmt == '*') {
		c.text += std::to_string(va_arg(args, int));
		fmt++;
	} else {
		while (*fmt >= '0' && *fmt <= '9')
			c.text += *fmt++;
	}
	if (*fmt == '.') {
		fmt++;
		if (*fmt == '*') {
			c.precision = va_arg(args, int);
			fmt++;
		} else {
			c.precision = 0;
			while (*fmt >= '0' && *fmt <= '9')
				c.precision = c.precision * 10 + (*fmt++ - '0');
		}
		if (c.precision < 0)
			c.precision = 0;
		c.text += "." + std::to_string(c.precision);
	}
	if (fmt[0] == 'h' && fmt[1] == 'h') {
		c.length = 'H';
		fmt += 2;
	} else if (fmt[0] == 'l' && fmt[1] == 'l') {
		c.length = 'L';
		fmt += 2;
	} else if (*fmt == 'h' || *fmt == 'l' || *fmt == 'z' || *fmt == 't') {
		c.length = *fmt++;
	} else if (*fmt == 'L') {
		// The kernel takes 'L' as "ll"; 'Z', gone since 4.13, is unknown.
		c.length = 'L';
		fmt++;
	}
	static constexpr const char *lengths[] = { "", "hh", "h", "l", "ll", "z", "t" };
	static constexpr char codes[] = { 0, 'H', 'h', 'l', 'L', 'z', 't' };
	for (std::size_t i = 0; i < sizeof(codes); i++)
		if (codes[i] == c.length)
			c.text += lengths[i];
	c.type = *fmt;
	if (!c.type || !std::strchr("diouxXcsp", c.type))
		return nullptr;
	c.text += c.type;
	return fmt + 1;
}

template <typename T>
void append(std::string &out, const std::string &text, T value)
{
	int n = std::snprintf(nullptr, 0, text.c_str(), value);
	if (n <= 0)
		return;
	std::size_t at = out.size();
	out.resize(at + static_cast<std::size_t>(n) + 1);
	std::snprintf(out.data() + at, static_cast<std::size_t>(n) + 1, text.c_str(), value);
	out.resize(at + static_cast<std::size_t>(n));
}

void append_signed(std::string &out, const conversion &c, va_list &args)
{
	switch (c.length) {
	case 'l':
		append(out, c.text, va_arg(args, long));
		break;
	case 'L':
		append(out, c.text, va_arg(args, long long));
		break;
	case 'z': // ssize_t, which is ptrdiff_t on Linux
	case 't':
		append(out, c.text, va_arg(args, ptrdiff_t));
		break;
	default: // hh and h arguments arrive promoted to int
		append(out, c.text, va_arg(args, int));
		break;
	}
}

void append_unsigned(std::string &out, const conversion &c, va_list &args)
{
	switch (c.length) {
	case 'l':
		append(out, c.text, va_arg(args, unsigned long));
		break;
	case 'L':
		append(out, c.text, va_arg(args, unsigned long long));
		break;
	case 'z':
		append(out, c.text, va_arg(args, size_t));
		break;
	case 't':
		append(out, c.text, va_arg(args, ptrdiff_t));
		break;
	default:
		append(out, c.text, va_arg(args, unsigned int));
		break;
	}
}

// The kernel prints "(null)" for a NULL string and "(efault)" for a pointer
// into the first page or an ERR_PTR() value, instead of reading it.
const char *checked_string(const char *s)
{
	constexpr std::uintptr_t page_size = 4096;
	constexpr std::uintptr_t max_errno = 4095;
	const auto at = reinterpret_cast<std::uintptr_t>(s);
	if (!s)
		return "(null)";
	if (at < page_size || at >= -max_errno)
		return "(efault)";
	return s;
}

// %p as Linux 6.1 prints it booted with no_hash_pointers (the hashed value
// it prints otherwise cannot be known): the value in lower-case hex, zero
// padded to 16 digits unless a width is given.  %pOF prints the node's full
// path as node_path() gives it.  The extension's letters are skipped, as the
// kernel skips them; the other extensions print the pointer as %p does.
void append_pointer(std::string &out, const conversion &c, const char *extension, const void *ptr)
{
	const bool full_name = extension[0] == 'O' && extension[1] == 'F' &&
			       !std::strchr("fnpPFcC", extension[2] ? extension[2] : 'x');
	if (full_name) {
		const char *bad = checked_string(static_cast<const char *>(ptr));
		out += bad != ptr ? bad : node_path(static_cast<const device_node *>(ptr));
		return;
	}
	std::string text = c.text.substr(0, c.text.size() - 1);
	const bool has_width =
		text.substr(0, text.find('.')).find_first_of("123456789") != std::string::npos;
	text = has_width ? text + "lx" : "%016lx";
	append(out, text, reinterpret_cast<unsigned long>(ptr));
}

std::string format(const char *fmt, va_list &args)
{
	std::string out;
	while (*fmt) {
		const char *pct = std::strchr(fmt, '%');
		if (!pct) {
			out += fmt;
			break;
		}
		out.append(fmt, pct);
		if (pct[1] == '%') {
			out += '%';
			fmt = pct + 2;
			continue;
		}
		conversion c;
		fmt = parse_conversion(pct + 1, c, args);
		if (!fmt)
			break;
		switch (c.type) {
		case 'd':
		case 'i':
			append_signed(out, c, args);
			break;
		case 'o':
		case 'u':
		case 'x':
		case 'X':
			append_unsigned(out, c, args);
			break;
		case 'c':
			append(out, c.text, va_arg(args, int));
			break;
		case 's':
			append(out, c.text, checked_string(va_arg(args, const char *)));
			break;
		case 'p':
			append_pointer(out, c, fmt, va_arg(args, void *));
			while (std::isalnum(static_cast<unsigned char>(*fmt)))
				fmt++;
			break;
		}
	}
	return out;
}

// Stores one formatted message; returns the length of the text stored.
int store_message(std::string text)
{
	if (text.size() > line_max)
		text.resize(line_max);

	int level = -1;
	bool cont = false;
	std::size_t skip = 0;
	while (is_level_pair(text.data() + skip, text.size() - skip)) {
		// Only pairs wholly inside the first 7 bytes set the level or
		// the continuation flag; every leading pair is stripped.
		char c = text[skip + 1];
		if (skip + 1 < prefix_max) {
			if (c == 'c')
				cont = true;
			else if (level < 0)
				level = c - '0';
		}
		skip += 2;
	}
	text.erase(0, skip);
	bool closed = !text.empty() && text.back() == '\n';
	if (closed)
		text.pop_back();
	const int stored = static_cast<int>(text.size());

	log_store &s = store();
	std::lock_guard guard(s.lock);
	const std::thread::id me = std::this_thread::get_id();
	if (cont && s.last_open && s.last_writer == me && !s.records.empty() &&
	    s.records.back().text.size() + text.size() <= line_max) {
		s.records.back().text += text;
	} else {
		s.records.push_back({ level < 0 ? default_level : level, std::move(text) });
	}
	s.last_open = !closed;
	s.last_writer = me;
	return stored;
}

} // namespace

std::vector<log_record> log_records()
{
	log_store &s = store();
	std::lock_guard guard(s.lock);
	return s.records;
}

std::vector<log_record> take_log()
{
	log_store &s = store();
	std::lock_guard guard(s.lock);
	s.last_open = false;
	return std::exchange(s.records, {});
}

void clear_log()
{
	take_log();
}

void isolate_thread_log(bool on)
{
	thread_store = on ? std::make_unique<log_store>() : nullptr;
}

std::string dmesg_line(const log_record &record)
{
	return "<" + std::to_string(record.level) + ">" + record.text;
}

} // namespace tavik::host

extern "C" int _printk(const char *fmt, ...)
{
	va_list args;
	va_start(args, fmt);
	std::string text = tavik::host::format(fmt, args);
	va_end(args);
	return tavik::host::store_message(std::move(text));
}
