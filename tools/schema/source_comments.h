// SPDX-License-Identifier: GPL-2.0
//
// The comment right above a read in the driver's source, as the
// description of the property it reads.
#pragma once

#include "tools/schema/binding_model.h"

#include <string>

namespace tavik::tool::schema {

// The comment that ends on the line above line @line of @file: a /* */
// block or a run of // lines, its markers and leading stars taken off, its
// lines joined with '\n'; "" when the line above is code, blank, or the
// file cannot be read.
std::string comment_above(const std::string &file, unsigned line);

// Fills each property of @model that has no description yet from the
// comment above its first read ("FILE:LINE").
void describe_from_source(binding_model &model);

} // namespace tavik::tool::schema
