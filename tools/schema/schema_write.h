// SPDX-License-Identifier: GPL-2.0
//
// A binding model written as a devicetree binding in the dt-schema format
// Linux 6.1 uses, ready for Documentation/devicetree/bindings/.
#pragma once

#include "tools/schema/binding_model.h"

#include <string>

namespace tavik::tool::schema {

struct write_options {
	// The file's path below the bindings folder ("power/supply/x.yaml"):
	// dt-doc-validate wants $id to name it.
	std::string id_path;
	// The body of the one example, device-tree source text; none when
	// empty.
	std::string example;
};

std::string write_binding(const binding_model &model, const write_options &options);

} // namespace tavik::tool::schema
