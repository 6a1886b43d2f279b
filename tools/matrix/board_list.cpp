// SPDX-License-Identifier: GPL-2.0
#include "tools/matrix/board_list.h"

#include "tools/common/errors.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace tavik::tool::matrix {

namespace {

namespace fs = std::filesystem;

// Returns the path of each regular file ending in .dts below @folder, sorted, since the order of a
// directory walk is unspecified. Throws rather than return an empty list.
std::vector<std::string> sources_under(const std::string &folder)
{
	std::error_code err;
	// With an error code, a folder that cannot be opened yields the end iterator, so @err must be
	// checked before the loop.
	fs::recursive_directory_iterator it(folder, err), end;
	if (err)
		throw tool_error("--boards " + folder + ": " + err.message());
	std::vector<std::string> found;
	std::string last_folder = folder;
	for (; it != end; it.increment(err)) {
		if (err)
			throw tool_error("--boards " + folder + ": " + err.message());
		// Kept apart from the walk's @err: an entry whose type cannot be read is skipped and the
		// walk goes on.
		std::error_code type_err;
		if (it->is_directory(type_err))
			last_folder = it->path().string();
		else if (it->path().extension() == ".dts" && it->is_regular_file(type_err))
			found.push_back(it->path().string());
	}
	// A folder that cannot be read ends the walk with its error: the last
	// folder entered.
	if (err)
		throw tool_error("--boards " + folder + ": " + last_folder + ": " + err.message());
	if (found.empty())
		throw tool_error("--boards " + folder + ": no .dts file under it");
	std::sort(found.begin(), found.end());
	return found;
}

} // namespace

std::vector<std::string> board_files(const std::vector<std::string> &trees,
				     const std::vector<std::string> &folders)
{
	// Sorted within each folder only; a file reached twice is listed twice.
	std::vector<std::string> all = trees;
	for (const auto &folder : folders) {
		auto found = sources_under(folder);
		all.insert(all.end(), found.begin(), found.end());
	}
	return all;
}

} // namespace tavik::tool::matrix
