// SPDX-License-Identifier: GPL-2.0
#include "tools/matrix/read_reasons.h"

#include "host/errno.h"

namespace tavik::tool::matrix {

namespace {

std::string plural(std::size_t n, const std::string &one)
{
	return std::to_string(n) + " " + one + (n == 1 ? "" : "s");
}

// "a u32", "4 u32 values": what the reader asks for.
std::string wanted(const probe::read_type &type)
{
	const std::string element = (type.is_signed ? "s" : "u") + std::to_string(type.bits);
	if (!type.is_array || type.min_items <= 1)
		return "a " + element;
	return std::to_string(type.min_items) + " " + element + " values";
}

// The least length in bytes that satisfies the read: a u32 array of at least 4 items needs 32 / 8
// * 4 = 16. A minimum of 0 counts as one item.
std::size_t wanted_bytes(const probe::read_type &type)
{
	return type.bits / 8 * (type.is_array ? std::max<std::size_t>(type.min_items, 1) : 1);
}

bool is_integer(const probe::read_type &type)
{
	return type.bits != 0 && !type.is_count && !type.is_flag && !type.is_string &&
	       !type.is_string_array && !type.is_phandle;
}

} // namespace

// Pairs the error code with what the property holds; a code that the value does not bear out gives
// no reason. The absent case comes first, since the checks after it dereference the value.
std::optional<std::string>
failed_read_reason(const probe::read_type &type, std::int64_t result,
		   const std::optional<std::span<const std::uint8_t>> &value)
{
	if (result == -EINVAL && !value)
		return "the property is absent";
	if (!value)
		return std::nullopt;
	if (result == -ENODATA && value->empty())
		return "the property has no value";
	// Two bytes read as a u32 give "2 bytes where a u32 needs 4"; 12 bytes for an array of at
	// least four give "12 bytes where 4 u32 values need 16".
	if (result == -EOVERFLOW && is_integer(type) && value->size() < wanted_bytes(type))
		return plural(value->size(), "byte") + " where " + wanted(type) +
		       (type.is_array && type.min_items > 1 ? " need " : " needs ") +
		       std::to_string(wanted_bytes(type));
	if (result == -EILSEQ && (type.is_string || type.is_string_array))
		return "the value is not a NUL-terminated string";
	return std::nullopt;
}

void explain_failed_reads(const host::device_tree &tree, probe::board_result &result)
{
	for (auto &driver : result.drivers)
		for (auto &probe : driver.probes)
			for (auto &row : probe.reads) {
				const bool read_failed = row.status == probe::read_status::failed ||
							 row.status == probe::read_status::fallback;
				// A reason already set is kept. The rest need a negative result as the error code,
				// and a node and property name to look up.
				if (!read_failed || row.reason || !row.result || *row.result >= 0 ||
				    !row.node || !row.property)
					continue;
				// Stays unset when no property of the node matches, which failed_read_reason()
				// takes as absent; a property found with no bytes is an empty span instead.
				std::optional<std::span<const std::uint8_t>> value;
				for (const auto &prop :
				     host::node_properties(tree.find_node(*row.node)))
					if (prop.name == *row.property)
						value = prop.value;
				row.reason = failed_read_reason(row.type, *row.result, value);
			}
}

} // namespace tavik::tool::matrix
