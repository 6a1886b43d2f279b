// SPDX-License-Identifier: GPL-2.0
//
// Applying an overlay to a base blob with libfdt, as a bootloader applies
// Android's overlay partition.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tavik::tool {

struct overlay_blob {
	std::string name; // for messages
	std::vector<std::uint8_t> bytes;
};

// Applies @overlay to @base (both checked as blobs) and returns the packed
// result.  The overlay is checked first (see check_overlay()); libfdt then
// applies it in a child process under CPU-time, memory and wall-clock
// limits, so that a fault left in libfdt ends in an error, not a crash.
// Throws tree_error naming the overlay and the reason.
std::vector<std::uint8_t> apply_overlay(const std::vector<std::uint8_t> &base,
					const overlay_blob &overlay);

} // namespace tavik::tool
