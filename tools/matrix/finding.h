// SPDX-License-Identifier: GPL-2.0
//
// A finding: something a board and a driver do together that is likely a
// fault although every read may succeed, with a kind, a severity and one line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tavik::tool::matrix {

enum class finding_kind : std::uint8_t {
	near_miss,
	width,
	sign,
	text,
	unset,
	outlier,
	unread
};
enum class severity : std::uint8_t {
	error,
	warning,
	info
};

struct finding {
	finding_kind kind = finding_kind::near_miss;
	severity level = severity::warning;
	std::string node;
	std::optional<std::string> property;
	std::optional<std::string> from;   // "FILE:LINE" of the driver's read
	std::optional<std::string> source; // "FILE:LINE" in the board's sources
	std::string message;
	// The probe it belongs to: the driver's index in the board's result and
	// the bound node; npos for a board-level finding (unread).
	std::size_t driver = npos;
	std::string probe;

	static constexpr std::size_t npos = static_cast<std::size_t>(-1);
};

// "near miss", "width", ..., as the JSON document names the kinds.
std::string_view kind_name(finding_kind kind);
// "error", "warning", "info".
std::string_view severity_name(severity level);

} // namespace tavik::tool::matrix
