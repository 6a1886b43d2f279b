// SPDX-License-Identifier: GPL-2.0
//
// What the kernel asks of a node when it walks children, decides
// availability and matches compatibles, as Linux 6.1's drivers/of/base.c
// does it.  None of these counts as a service call: they are the host's own
// view of the tree, for the tools and for the services built on them.
#include "host/node.h"

#include <climits>
#include <cstring>

namespace tavik::host {

namespace {

// The kernel's tolower() follows its Latin-1 ctype table: besides A-Z, the
// capitals 0xC0-0xDE (except 0xD7, the multiplication sign) fold to +0x20.
// glibc's "C" locale folds ASCII only, so strcasecmp() cannot be used.
unsigned char fold(unsigned char c)
{
	if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7))
		return c + 0x20;
	return c;
}

} // namespace

bool equal_ignoring_case(const char *a, const char *b)
{
	for (;; a++, b++) {
		unsigned char ca = fold(static_cast<unsigned char>(*a));
		unsigned char cb = fold(static_cast<unsigned char>(*b));
		if (ca != cb)
			return false;
		if (!ca)
			return true;
	}
}

namespace {

// The node's own name up to its unit address, as of_node_name_eq() cuts it
// (at the first '@').
std::string_view base_name(const device_node *np)
{
	const std::string_view full = np->full_name();
	return full.substr(0, full.find('@'));
}

} // namespace

std::vector<device_node *> children(const device_node *np)
{
	std::vector<device_node *> list;
	for (device_node *child = np ? np->child() : nullptr; child; child = child->sibling())
		list.push_back(child);
	return list;
}

device_node *child_by_name(const device_node *np, const char *name)
{
	for (device_node *child = np ? np->child() : nullptr; child; child = child->sibling())
		if (name && base_name(child) == name)
			return child;
	return nullptr;
}

// The value is read with strcmp() at its pointer, as the kernel reads it:
// see compatible_score() for why a blob's value always ends within reach.
bool is_available(const device_node *np)
{
	const property *status = find_property(np, "status");
	if (!np)
		return false;
	if (!status)
		return true;
	const char *value = static_cast<const char *>(status->value());
	return status->length() > 0 &&
	       (std::strcmp(value, "okay") == 0 || std::strcmp(value, "ok") == 0);
}

// As in the kernel, the first string is read at the value pointer without a
// bounds check: a blob always holds a zero byte within four bytes after any
// value (zero padding, or the first byte of the next big-endian tag, which
// fdt_check_full() has seen), so an empty or unterminated last string ends
// there.
int compatible_score(const device_node *np, const char *compat)
{
	const property *prop = find_property(np, "compatible");
	if (!prop || !compat || !compat[0])
		return 0;
	const char *s = static_cast<const char *>(prop->value());
	const char *end = s + prop->length();
	int index = 0;
	do {
		if (equal_ignoring_case(s, compat))
			return INT_MAX / 2 - (index << 2);
		s += std::strlen(s) + 1;
		index++;
	} while (s < end);
	return 0;
}

std::optional<std::size_t> best_match(const device_node *np, std::span<const std::string> table)
{
	std::optional<std::size_t> best;
	int best_score = 0;
	for (std::size_t i = 0; i < table.size(); i++) {
		const int score = compatible_score(np, table[i].c_str());
		if (score > best_score) {
			best = i;
			best_score = score;
		}
	}
	return best;
}

} // namespace tavik::host
