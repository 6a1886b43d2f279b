// SPDX-License-Identifier: GPL-2.0
//
// Where a board's nodes and properties are written, and how each property's
// value is written: read from the source dtc writes back with -T -T, whose
// comments give each line's positions in the original .dts/.dtsi files.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace tavik::tool::matrix {

// How a property's value is written in the source, as dtc keeps it.
enum class written_as : std::uint8_t {
	empty,	// no value: a flag
	cells,	// <...>: 32-bit cells
	bits8,	// [..] or /bits/ 8 <...>
	bits16, // /bits/ 16 <...>
	bits64, // /bits/ 64 <...>
	text,	// "..." (one or more strings)
	mixed,	// more than one of the above
};

struct source_span {
	std::string file;
	int line = 0, column = 0, end_line = 0, end_column = 0;
	std::string text() const { return file + ":" + std::to_string(line); }
};

struct property_source {
	std::optional<source_span> at; // none when dtc made it (phandle)
	written_as kind = written_as::empty;
};

class source_map {
public:
	source_map() = default;
	// Parses dtc's annotated output; an empty text gives an empty map.
	explicit source_map(std::string_view annotated);

	// Where the node at @path is first written, or none.
	std::optional<source_span> node(const std::string &path) const;
	// The property @name of the node at @path, or nullptr.
	const property_source *property(const std::string &path, const std::string &name) const;
	bool empty() const { return nodes_.empty(); }

private:
	std::map<std::string, std::optional<source_span>> nodes_;
	std::map<std::string, std::map<std::string, property_source, std::less<>>> properties_;
};

// Whether the value of the property written at @span has a negated cell
// (a unary minus, as in <(-200)>), read from the source file itself: true,
// false, or none when it cannot be told (the file is not readable, or the
// text holds a macro or an operator other than minus that hides the sign).
std::optional<bool> written_negative(const source_span &span);

} // namespace tavik::tool::matrix
