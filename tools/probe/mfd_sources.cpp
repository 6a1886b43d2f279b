// SPDX-License-Identifier: GPL-2.0
#include "tools/probe/mfd_sources.h"

#include "tools/common/files.h"
#include "tools/driver/kbuild_flags.h"

#include <algorithm>
#include <filesystem>

namespace tavik::tool::probe {

namespace fs = std::filesystem;

// Finds .c files directly in the drivers/mfd folder of the kernel tree around a driver by plain
// text search: both the quoted cell name and mfd_cell must occur, anywhere in the file.
std::vector<std::string> mfd_sources_naming(const std::string &cell, const std::string &driver_file)
{
	std::vector<std::string> out;
	const std::string tree = kernel_tree_of(fs::absolute(driver_file).parent_path().string());
	if (tree.empty() || cell.empty())
		return out;
	// With the quotes, "rk817" does not match inside "rk817-charger".
	const std::string quoted = "\"" + cell + "\"";
	std::error_code ec;
	for (const auto &e : fs::directory_iterator(fs::path(tree) / "drivers/mfd", ec)) {
		if (e.path().extension() != ".c")
			continue;
		const auto text = cached_text(e.path().string());
		if (text->find(quoted) != std::string::npos &&
		    text->find("mfd_cell") != std::string::npos)
			out.push_back(e.path().string());
	}
	// Directory iteration has no fixed order.
	std::sort(out.begin(), out.end());
	return out;
}

} // namespace tavik::tool::probe
