// SPDX-License-Identifier: GPL-2.0
//
// Applying overlays to a base blob with libfdt, as a bootloader applies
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

// Applies @overlays to @base in order and returns the packed result.  Throws
// tree_error naming the overlay and libfdt's reason when one fails.
std::vector<std::uint8_t> apply_overlays(std::vector<std::uint8_t> base,
					 const std::vector<overlay_blob> &overlays);

} // namespace tavik::tool
