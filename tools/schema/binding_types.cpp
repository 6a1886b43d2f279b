// SPDX-License-Identifier: GPL-2.0
#include "tools/schema/binding_types.h"

#include <array>
#include <string_view>

namespace tavik::tool::schema {

namespace {

// The suffixes property-units.yaml of dt-schema 2022.08 types.  Where two
// end the same name ("-ohms" and "-micro-ohms") either one tells the same
// type.
constexpr std::array<std::string_view, 27> unit_suffixes = {
	"-bits",      "-kBps",	     "-percent",     "-bp",	   "-mhz",
	"-hz",	      "-sec",	     "-ms",	     "-us",	   "-ns",
	"-ps",	      "-mm",	     "-microamp",    "-nanoamp",   "-microamp-hours",
	"-ohms",      "-micro-ohms", "-microwatt",   "-milliwatt", "-microwatt-hours",
	"-microvolt", "-picofarads", "-femtofarads", "-celsius",   "-millicelsius",
	"-kelvin",    "-kpascal",
};

// Those of them the meta-schema (core.yaml) types itself and so refuses a
// $ref for; its pattern leaves out "-microwatt", "-milliwatt" and "-kBps",
// which therefore still need one.
constexpr std::array<std::string_view, 3> suffixes_needing_ref = { "-microwatt", "-milliwatt",
								   "-kBps" };

bool ends_with(std::string_view text, std::string_view end)
{
	return text.size() > end.size() && text.substr(text.size() - end.size()) == end;
}

std::string integer_definition(const probe::read_type &type)
{
	std::string name =
		(type.is_signed ? "int" : "uint") + std::to_string(type.bits ? type.bits : 32);
	return type.is_array ? name + "-array" : name;
}

} // namespace

std::optional<std::string> unit_suffix(const std::string &name)
{
	for (const auto suffix : unit_suffixes)
		if (ends_with(name, suffix))
			return std::string(suffix);
	return std::nullopt;
}

bool refuses_type_ref(const std::string &name)
{
	const auto suffix = unit_suffix(name);
	if (!suffix)
		return false;
	for (const auto needing : suffixes_needing_ref)
		if (*suffix == needing)
			return false;
	return true;
}

std::string unit_definition(const std::string &suffix)
{
	return suffix == "-hz" || suffix == "-microvolt" ? "uint32-matrix" : "uint32-array";
}

std::optional<std::string> types_definition(const property_model &prop)
{
	switch (prop.kind) {
	case value_kind::integer:
		return integer_definition(prop.type);
	case value_kind::string:
		return "string";
	case value_kind::string_array:
		return "string-array";
	case value_kind::flag:
		return "flag";
	case value_kind::phandle:
		return "phandle";
	case value_kind::gpio:
	case value_kind::supply:
	case value_kind::any:
		break;
	}
	return std::nullopt;
}

} // namespace tavik::tool::schema
