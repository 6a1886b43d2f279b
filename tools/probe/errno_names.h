// SPDX-License-Identifier: GPL-2.0
//
// The kernel's error numbers by name, as its ABI fixes them on arm64 (the
// generic numbering), for a driver parsed without the kernel's headers:
// `return -EINVAL;` still decides a verdict.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace tavik::tool::probe {

// The number of the error @name (EINVAL: 22), when it is one.
std::optional<std::int64_t> errno_number(std::string_view name);

} // namespace tavik::tool::probe
