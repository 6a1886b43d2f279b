// SPDX-License-Identifier: GPL-2.0
#include "tools/trace/source_names.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace tavik::tool::trace {

namespace {

std::vector<std::string> components(const std::filesystem::path &p)
{
	std::vector<std::string> out;
	for (const auto &part : p.lexically_normal())
		if (!part.empty() && part != "/" && part != ".")
			out.push_back(part.string());
	return out;
}

std::filesystem::path absolute(const std::string &file)
{
	std::error_code ec;
	auto p = std::filesystem::weakly_canonical(file, ec);
	return ec ? std::filesystem::absolute(file) : p;
}

// How many trailing components @a and @b share.
std::size_t common_tail(const std::vector<std::string> &a, const std::vector<std::string> &b)
{
	std::size_t n = 0;
	while (n < a.size() && n < b.size() && a[a.size() - 1 - n] == b[b.size() - 1 - n])
		++n;
	return n;
}

// A file of the debug info that no given file is: relative to the working
// folder when it lies below it (a kernel tree the command runs in).
std::string shown_name(const std::string &file)
{
	std::error_code ec;
	const auto here = std::filesystem::current_path(ec);
	const std::filesystem::path path(file);
	if (ec || !path.is_absolute())
		return file;
	const auto relative = path.lexically_relative(here);
	return relative.empty() || *relative.begin() == ".." ? file : relative.string();
}

} // namespace

source_names::source_names(const std::vector<std::string> &drivers,
			   const std::vector<std::string> &others)
    : files_(drivers), drivers_(drivers)
{
	for (const auto &f : others)
		if (std::find(files_.begin(), files_.end(), f) == files_.end())
			files_.push_back(f);
	for (const auto &f : files_)
		components_.push_back(components(absolute(f)));
}

std::string source_names::known_file(const std::string &debug_file) const
{
	const auto parts = components(debug_file);
	std::size_t best = 0;
	std::string found;
	const std::vector<std::string> *found_parts = nullptr;
	bool tie = false;
	for (std::size_t i = 0; i < files_.size(); ++i) {
		std::size_t n = common_tail(parts, components_[i]);
		// A file's name alone names it only when one path is no more
		// than that name: two folders' core.c are not one file.
		if (n < 2 && n < std::min(parts.size(), components_[i].size()))
			n = 0;
		if (n > best) {
			best = n;
			found = files_[i];
			found_parts = &components_[i];
			tie = false;
		} else if (n == best && n > 0 && components_[i] != *found_parts) {
			tie = true;
		}
	}
	return tie ? "" : found;
}

located source_names::locate(const resolution &r) const
{
	located l;
	if (r.frames.empty()) {
		l.why_not = r.why_not;
		return l;
	}
	for (const auto &frame : r.frames) {
		const std::string file = known_file(frame.file);
		if (file.empty())
			continue;
		l.from = file + ":" + std::to_string(frame.line);
		l.known = true;
		if (std::find(drivers_.begin(), drivers_.end(), file) != drivers_.end())
			l.driver = file;
		return l;
	}
	l.from = shown_name(r.frames.front().file) + ":" + std::to_string(r.frames.front().line);
	return l;
}

} // namespace tavik::tool::trace
