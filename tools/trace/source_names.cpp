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

} // namespace

source_names::source_names(const std::vector<std::string> &drivers) : drivers_(drivers)
{
	for (const auto &d : drivers_)
		components_.push_back(components(absolute(d)));
}

std::string source_names::driver_of(const std::string &debug_file) const
{
	const auto parts = components(debug_file);
	std::size_t best = 0;
	std::string found;
	bool tie = false;
	for (std::size_t i = 0; i < drivers_.size(); ++i) {
		std::size_t n = common_tail(parts, components_[i]);
		// A file's name alone names it only when one path is no more
		// than that name: two folders' core.c are not one file.
		if (n < 2 && n < std::min(parts.size(), components_[i].size()))
			n = 0;
		if (n > best) {
			best = n;
			found = drivers_[i];
			tie = false;
		} else if (n == best && n > 0 && drivers_[i] != found) {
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
		const std::string driver = driver_of(frame.file);
		if (driver.empty())
			continue;
		l.from = driver + ":" + std::to_string(frame.line);
		l.driver = driver;
		return l;
	}
	l.from = r.frames.front().file + ":" + std::to_string(r.frames.front().line);
	return l;
}

} // namespace tavik::tool::trace
