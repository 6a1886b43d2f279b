// SPDX-License-Identifier: GPL-2.0
#include "tools/tree/overlay.h"

#include "host/device_tree.h"
#include "tools/common/errors.h"

#include <libfdt.h>

#include <limits>

namespace tavik::tool {

namespace {

// The first label the overlay refers to (a property of its __fixups__) that
// the base's __symbols__ lacks; empty when every one is there.
std::string missing_label(const std::vector<std::uint8_t> &base, const overlay_blob &overlay)
{
	const void *fdto = overlay.bytes.data();
	const int fixups = fdt_path_offset(fdto, "/__fixups__");
	const int symbols = fdt_path_offset(base.data(), "/__symbols__");
	int prop = 0;
	fdt_for_each_property_offset(prop, fdto, fixups)
	{
		const char *label = nullptr;
		if (fdt_getprop_by_offset(fdto, prop, &label, nullptr) && label &&
		    !fdt_getprop(base.data(), symbols, label, nullptr))
			return label;
	}
	return "";
}

// Why an overlay does not apply, with libfdt's own words.
std::string failure(int err, const std::vector<std::uint8_t> &base, const overlay_blob &overlay)
{
	std::string reason =
		std::string("overlay does not apply (libfdt: ") + fdt_strerror(err) + ")";
	if (err != -FDT_ERR_NOTFOUND)
		return reason;
	if (fdt_path_offset(base.data(), "/__symbols__") < 0)
		return reason + "; the base blob has no __symbols__ to resolve labels (compile it "
				"with dtc -@)";
	const std::string label = missing_label(base, overlay);
	if (!label.empty())
		return reason + "; the base tree has no label '" + label + "'";
	return reason + "; a node or path it targets is not in the base tree";
}

// One attempt with @room bytes for the result: libfdt damages both blobs on
// failure, so each attempt works on copies.
int try_apply(const std::vector<std::uint8_t> &base, const std::vector<std::uint8_t> &overlay,
	      std::size_t room, std::vector<std::uint8_t> &result)
{
	result.assign(room, 0);
	std::vector<std::uint8_t> fdto = overlay;
	const int err = fdt_open_into(base.data(), result.data(), static_cast<int>(room));
	return err ? err : fdt_overlay_apply(result.data(), fdto.data());
}

std::vector<std::uint8_t> apply_one(const std::vector<std::uint8_t> &base,
				    const overlay_blob &overlay)
{
	try {
		// Validates the overlay as fully as a tree before libfdt walks it.
		(void)host::device_tree::from_blob(overlay.bytes);
	} catch (const host::load_error &e) {
		throw tree_error(overlay.name + ": " + e.what());
	}
	std::size_t room = base.size() + 2 * overlay.bytes.size() + 4096;
	std::vector<std::uint8_t> result;
	int err = try_apply(base, overlay.bytes, room, result);
	while (err == -FDT_ERR_NOSPACE && room < std::numeric_limits<int>::max() / 2) {
		room *= 2;
		err = try_apply(base, overlay.bytes, room, result);
	}
	if (err)
		throw tree_error(overlay.name + ": " + failure(err, base, overlay));
	fdt_pack(result.data());
	result.resize(fdt_totalsize(result.data()));
	return result;
}

} // namespace

std::vector<std::uint8_t> apply_overlays(std::vector<std::uint8_t> base,
					 const std::vector<overlay_blob> &overlays)
{
	for (const auto &overlay : overlays)
		base = apply_one(base, overlay);
	return base;
}

} // namespace tavik::tool
