// SPDX-License-Identifier: GPL-2.0
//
// Running one call of the table: the output is a buffer the model owns,
// filled with a sentinel before the call, so that what the function stored
// is every element that no longer holds it.  Integer buffers are filled
// twice with two different sentinels (the function runs twice; the integer
// reads log nothing), so that a stored value equal to one sentinel is
// still seen as stored.  A NULL output is passed on only where the function
// gives it a meaning; elsewhere the call runs with a buffer, and a store
// into it means the kernel would have stored through NULL.
#include "host/errno.h"
#include "host/kernel_api/runners.h"
#include "host/node.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <stdexcept>

namespace tavik::host::kernel_api {
namespace {

// Element counts whose byte count the kernel computes in 32 bits.
constexpr std::uint64_t largest_count = (std::uint64_t { 1 } << 32) / 8;

std::size_t property_length(const call &c)
{
	const property *p = find_property(c.node, c_str(c.property));
	return p ? static_cast<std::size_t>(p->length()) : 0;
}

// How many strings the property would hold if every one were terminated.
std::size_t string_count(const call &c)
{
	const property *p = find_property(c.node, c_str(c.property));
	if (!p)
		return 0;
	const auto *v = static_cast<const char *>(p->value());
	return static_cast<std::size_t>(std::count(v, v + p->length(), '\0')) + 1;
}

std::vector<log_record> log_since(std::size_t before)
{
	std::vector<log_record> all = log_records();
	if (before > all.size())
		before = 0; // the log was emptied meanwhile
	return { all.begin() + static_cast<std::ptrdiff_t>(before), all.end() };
}

integer element(const std::uint8_t *p, unsigned width, bool is_signed)
{
	std::uint64_t bits = 0;
	std::memcpy(&bits, p, width); // host order, as the function stored it
	if (is_signed && width < 8 && (bits >> (8 * width - 1) & 1))
		bits |= ~std::uint64_t { 0 } << (8 * width);
	return { bits, is_signed };
}

outcome not_known(std::string why)
{
	outcome o;
	o.not_known = std::move(why);
	return o;
}

// Whether the kernel reads element @c.index past the property: its size
// check of (index + 1) * width wraps in 32 bits (see indexed_value()).
bool index_read_wraps(const entry &e, const call &c)
{
	if (std::ranges::find(e.fn.args, arg::index) == e.fn.args.end())
		return false;
	const property *p = find_property(c.node, c_str(c.property));
	if (!p || !p->value())
		return false;
	const std::uint64_t width = e.fn.width;
	const auto index = static_cast<std::uint32_t>(c.index);
	const auto checked =
		static_cast<std::uint32_t>(static_cast<std::uint32_t>(index + 1) * width);
	const auto length = static_cast<std::uint64_t>(p->length());
	return checked <= length && (std::uint64_t { index } + 1) * width > length;
}

outcome run_integers(const entry &e, integer_thunk t, const call &c)
{
	if (index_read_wraps(e, c))
		return not_known("the kernel reads element " +
				 std::to_string(std::uint32_t(c.index)) + " past the property's " +
				 std::to_string(property_length(c)) +
				 " bytes: its size check of (index + 1) * " +
				 std::to_string(e.fn.width) + " wraps in 32 bits");
	const std::size_t before = log_records().size();
	outcome o;
	if (c.output_null && e.null_output_ok) {
		o.result = t(c, nullptr);
		o.log = log_since(before);
		return o;
	}
	if (std::max({ c.count, c.min_count, c.max_count }) >= largest_count)
		return not_known("an element count of 2^29 or more: the kernel's 32-bit byte "
				 "count wraps");
	const unsigned w = e.fn.width;
	// No path stores more elements than the property holds.
	const std::size_t bytes = (property_length(c) / w + 1) * w;
	std::vector<std::uint8_t> a(bytes, 0xa5), b(bytes, 0x5a);
	o.result = t(c, a.data());
	o.log = log_since(before);
	t(c, b.data());
	for (std::size_t at = 0; at < bytes; at += w) {
		const bool stored = std::any_of(a.begin() + at, a.begin() + at + w,
						[](std::uint8_t x) { return x != 0xa5; }) ||
				    std::any_of(b.begin() + at, b.begin() + at + w,
						[](std::uint8_t x) { return x != 0x5a; });
		if (stored)
			o.values.push_back(element(a.data() + at, w, e.fn.is_signed));
	}
	o.output_written = !o.values.empty();
	if (o.output_written && c.output_null) {
		outcome crash;
		crash.dereferences_null = true;
		return crash;
	}
	return o;
}

outcome run_strings(const entry &e, string_thunk t, const call &c)
{
	const std::size_t before = log_records().size();
	outcome o;
	if (c.output_null && e.null_output_ok) {
		o.result = t(c, nullptr);
		o.log = log_since(before);
		return o;
	}
	static const char untouched_text[] = "untouched";
	const std::size_t room = e.fn.what == kind::strings ? c.count : 1;
	// No call stores more pointers than the property has strings (a
	// negative index makes the kernel store all of them), whatever the
	// count passed.
	std::vector<const char *> slots(string_count(c) + 1, untouched_text);
	o.result = t(c, slots.data());
	o.log = log_since(before);
	std::size_t stored = 0;
	for (const char *s : slots) {
		if (s == untouched_text)
			continue;
		o.strings.emplace_back(s);
		stored++;
	}
	o.output_written = stored > 0;
	if (o.output_written && c.output_null) {
		outcome crash;
		crash.dereferences_null = true;
		return crash;
	}
	if (stored > room)
		return not_known("the kernel stores " + std::to_string(stored) +
				 " pointers into an array of " + std::to_string(room));
	return o;
}

outcome run_node(node_thunk t, const call &c)
{
	const std::size_t before = log_records().size();
	outcome o;
	void *p = t(c);
	o.log = log_since(before);
	if (IS_ERR(p)) {
		o.result = PTR_ERR(p);
		return o;
	}
	o.result = p ? 1 : 0;
	o.node = static_cast<device_node *>(p); // a fwnode is its node on the host
	return o;
}

outcome run_property(property_thunk t, const call &c)
{
	outcome o;
	int length = INT_MIN;
	const void *p = t(c, c.output_null ? nullptr : &length);
	o.result = p ? 1 : 0;
	if (p) {
		const property *prop = find_property(c.node, c_str(c.property));
		o.bytes = std::string(static_cast<const char *>(prop->value()),
				      static_cast<std::size_t>(prop->length()));
	}
	if (length != INT_MIN) {
		o.output_written = true;
		o.values.push_back({ static_cast<std::uint64_t>(std::int64_t { length }), true });
	}
	return o;
}

bool takes(const function &fn, arg a)
{
	return std::ranges::find(fn.args, a) != fn.args.end();
}

// Calls the kernel would make with a NULL string it then compares.  On the
// host they would crash or read nothing; whether the kernel reaches the
// comparison depends on the tree, so the model does not answer.
const char *null_string_argument(const call &c)
{
	const function &fn = *c.fn;
	if (takes(fn, arg::property) && !c.property)
		return "the property name is NULL";
	const bool needs_string =
		takes(fn, arg::string) || takes(fn, arg::name) || takes(fn, arg::path);
	if (needs_string && !c.string)
		return "the string compared is NULL";
	return nullptr;
}

} // namespace

outcome run(const entry &e, const call &c)
{
	if (const char *why = null_string_argument(c))
		return not_known(why);
	if (auto *t = std::get_if<integer_thunk>(&e.call))
		return run_integers(e, *t, c);
	if (auto *t = std::get_if<string_thunk>(&e.call))
		return run_strings(e, *t, c);
	if (auto *t = std::get_if<node_thunk>(&e.call))
		return run_node(*t, c);
	if (auto *t = std::get_if<property_thunk>(&e.call))
		return run_property(*t, c);
	if (auto *t = std::get_if<consumer_thunk>(&e.call))
		return (*t)(c);
	const std::size_t before = log_records().size();
	outcome o;
	o.result = std::get<value_thunk>(e.call)(c);
	o.log = log_since(before);
	return o;
}

outcome evaluate(const call &c)
{
	if (!c.fn)
		throw std::invalid_argument("kernel_api::evaluate: a call without a function");
	const entry *e = find_entry(c.fn->name);
	if (!e)
		throw std::invalid_argument("kernel_api::evaluate: " + std::string(c.fn->name) +
					    " is not modelled");
	call with_fn = c;
	with_fn.fn = &e->fn;
	return run(*e, with_fn);
}

std::string integer::text() const
{
	return is_signed ? std::to_string(as_signed()) : std::to_string(as_unsigned());
}

} // namespace tavik::host::kernel_api
