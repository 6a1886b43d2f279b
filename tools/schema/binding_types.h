// SPDX-License-Identifier: GPL-2.0
//
// How dt-schema (2022.08, the version Linux 6.1 supports) types a
// property: the types.yaml definitions, and the standard unit suffixes
// whose type the meta-schema gives itself.
#pragma once

#include "tools/schema/binding_model.h"

#include <optional>
#include <string>

namespace tavik::tool::schema {

// The types.yaml definition a binding gives @prop ("uint32",
// "int32-array", "string", "phandle", ...); "flag" for a bool; none for a
// gpio, a supply or a count, which carry no type of their own.
std::optional<std::string> types_definition(const property_model &prop);

// The standard unit suffix @name ends with ("-microvolt", "-ohms", ...), or
// none: property-units.yaml types such a property as unsigned 32-bit cells.
std::optional<std::string> unit_suffix(const std::string &name);

// @name has a unit suffix the meta-schema types itself, so that a type $ref
// on it is refused.
bool refuses_type_ref(const std::string &name);

// The definition property-units.yaml gives a property with @suffix.
std::string unit_definition(const std::string &suffix);

} // namespace tavik::tool::schema
