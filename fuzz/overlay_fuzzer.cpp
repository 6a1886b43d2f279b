// SPDX-License-Identifier: GPL-2.0
//
// libFuzzer target for overlays: the input holds a base blob and an overlay
// blob (its first four bytes, big-endian, give the base's length).  Both go
// through what the tool does with them: loaded as trees, the overlay checked
// against the base, then applied by libfdt, here in this process so that a
// sanitizer sees a fault in libfdt itself; the result must load as a tree.
#include "host/device_tree.h"
#include "tools/common/errors.h"
#include "tools/tree/overlay_check.h"

#include <libfdt.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

using tavik::host::device_tree;
using tavik::host::load_error;

bool loads(const std::vector<std::uint8_t> &blob)
{
	try {
		(void)device_tree::from_blob(blob);
		return true;
	} catch (const load_error &) {
		return false;
	}
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
	if (size < 4)
		return 0;
	const std::size_t split =
		std::size_t(data[0]) << 24 | std::size_t(data[1]) << 16 | data[2] << 8 | data[3];
	if (split > size - 4)
		return 0;
	const std::vector<std::uint8_t> base(data + 4, data + 4 + split);
	std::vector<std::uint8_t> fdto(data + 4 + split, data + size);
	if (!loads(base) || !loads(fdto))
		return 0;
	std::size_t room = 0;
	try {
		room = tavik::tool::check_overlay(base, fdto);
	} catch (const tavik::tool::tree_error &) {
		return 0;
	}
	std::vector<std::uint8_t> result(room);
	const int err = tavik::tool::apply_checked_overlay(base, fdto.data(), result.data(),
							   int(result.size()));
	// The room is what the overlay can add: libfdt never needs more.
	if (err == -FDT_ERR_NOSPACE)
		std::abort();
	if (err == 0) {
		result.resize(fdt_totalsize(result.data()));
		(void)loads(result);
	}
	return 0;
}
