// SPDX-License-Identifier: GPL-2.0
//
// Why a read failed, in the board's terms: a failed row whose reader gave an
// error code and no reason gets one from what the board holds there ("2
// bytes where a u32 needs 4" for -EOVERFLOW), so that the row says what to
// change in the tree.
#pragma once

#include "host/device_tree.h"
#include "tools/probe/probe_result.h"

#include <optional>
#include <span>
#include <string>

namespace tavik::tool::matrix {

// The reason of a failed read of @type that returned @result, where the
// property holds @value (none when absent); none when the code is not one
// a property's shape explains.
std::optional<std::string>
failed_read_reason(const probe::read_type &type, std::int64_t result,
		   const std::optional<std::span<const std::uint8_t>> &value);

// Gives each row of @result's probes whose read failed (failed or
// fallback) and that has no reason the one failed_read_reason() finds in
// @tree.
void explain_failed_reads(const host::device_tree &tree, probe::board_result &result);

} // namespace tavik::tool::matrix
