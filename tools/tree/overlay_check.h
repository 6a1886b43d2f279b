// SPDX-License-Identifier: GPL-2.0
//
// What libfdt's fdt_overlay_apply() (libfdt 1.6.1) trusts in an overlay,
// checked before it sees one: it writes a phandle at each fixup's offset
// without checking the offset, reads each local fixup's cell without
// checking its offset, and follows aliases by recursion.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tavik::tool {

// Checks the overlay blob @fdto (already checked as a blob) against @base:
// every fixup and local fixup names an existing property with room for a
// cell at its offset and lies outside the fixup nodes; the fixup nodes hold
// no phandle property (libfdt shifts those before reading them); every
// target path and every label the overlay uses resolves in the base, with
// aliases followed and loops found.  Throws tree_error naming the entry and
// the reason.  Returns the most room the result can need: the base, the
// overlay, and the paths of the symbols the overlay adds.
std::size_t check_overlay(const std::vector<std::uint8_t> &base,
			  const std::vector<std::uint8_t> &fdto);

// libfdt's steps once the overlay passed check_overlay(): @base opened into
// the @room bytes at @out, @fdto (which libfdt damages) applied, the result
// packed.  libfdt's answer: 0 or a negative FDT_ERR_ code.
int apply_checked_overlay(const std::vector<std::uint8_t> &base, void *fdto, void *out, int room);

} // namespace tavik::tool
