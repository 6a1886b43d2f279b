// SPDX-License-Identifier: GPL-2.0
#include "tools/report/paths.h"

#include <algorithm>
#include <system_error>

namespace tavik::tool::report {

namespace fs = std::filesystem;

namespace {

// @path relative to @root when it lies under it.
std::optional<std::string> under(const fs::path &path, const fs::path &root)
{
	// Compares whole path components, not characters, so "/a/bc" is not taken to lie under "/a/b".
	const auto [mismatch, rest] =
		std::mismatch(root.begin(), root.end(), path.begin(), path.end());
	// A root with a trailing slash ends in an empty component, which matches nothing in the path
	// but must not count as a difference.
	if (mismatch != root.end() && !mismatch->empty())
		return std::nullopt;
	fs::path relative;
	for (auto it = rest; it != path.end(); ++it)
		relative /= *it;
	// The path is the root itself; an empty name would say nothing, so the caller keeps the full
	// one.
	if (relative.empty())
		return std::nullopt;
	return relative.string();
}

void show(std::string &path, const path_roots &roots)
{
	path = roots.shown(path);
}

void show_at(std::optional<std::string> &at, const path_roots &roots)
{
	if (at)
		*at = roots.shown_at(*at);
}

// "CONDITION (FILE:LINE)", as a probe that depends names its condition.
void show_trailing_at(std::string &text, const path_roots &roots)
{
	// Searching from the end leaves brackets inside the condition alone. In "x (f.c:3)" the
	// bracket opens at 1 and the text is 9 long, so 9 - 1 - 3 = 5 characters, "f.c:3", are taken.
	const std::size_t open = text.rfind(" (");
	if (open == std::string::npos || !text.ends_with(")"))
		return;
	const std::string at = text.substr(open + 2, text.size() - open - 3);
	text = text.substr(0, open + 2) + roots.shown_at(at) + ")";
}

void show_probe(probe::probe_result &probe, const path_roots &roots)
{
	show_at(probe.at, roots);
	show_trailing_at(probe.depends_on, roots);
	for (auto &row : probe.reads) {
		row.from = roots.shown_at(row.from);
		for (auto &check : row.checks)
			check.from = roots.shown_at(check.from);
	}
}

void show_finding(matrix::finding &f, const path_roots &roots)
{
	show_at(f.from, roots);
	show_at(f.source, roots);
}

} // namespace

path_roots path_roots::of(const std::string &build_dir)
{
	path_roots roots;
	std::error_code ec;
	roots.workdir = fs::current_path(ec);
	if (build_dir.empty())
		return roots;
	const fs::path build = fs::absolute(build_dir, ec).lexically_normal();
	// canonical() resolves the build directory's "source" link and sets ec afresh. If that fails,
	// for example because there is no such entry, the build directory itself serves as the source
	// root.
	const fs::path linked = fs::canonical(build / "source", ec);
	roots.source = ec ? build : linked;
	return roots;
}

// The working directory is tried before the source tree, so a path under both is shown relative to
// the former. With roots /work and /src, "/work/a/../b.c" becomes "b.c" and "/src/d/e.c" becomes
// "d/e.c". A relative path, or one under neither, comes back exactly as given.
std::string path_roots::shown(const std::string &path) const
{
	const fs::path p(path);
	if (!p.is_absolute())
		return path;
	const fs::path normal = p.lexically_normal();
	if (auto relative = under(normal, workdir))
		return *relative;
	if (source)
		if (auto relative = under(normal, *source))
			return *relative;
	return path;
}

std::string path_roots::shown_at(const std::string &at) const
{
	const std::size_t colon = at.rfind(':');
	// Splits only when nothing but digits follows the last colon, so a name that merely contains a
	// colon is left whole.
	if (colon == std::string::npos || colon == 0 ||
	    at.find_first_not_of("0123456789", colon + 1) != std::string::npos)
		return at;
	return shown(at.substr(0, colon)) + at.substr(colon);
}

std::string path_roots::base_of(const std::string &shown_path) const
{
	std::error_code ec;
	// Checks in the same order as shown(): a file present in both places belongs to WORKDIR, as
	// does one found in neither.
	if (source && !fs::exists(workdir / shown_path, ec) && fs::exists(*source / shown_path, ec))
		return "SRCROOT";
	return "WORKDIR";
}

// Rewrites the results in place, so it has to run before a report is written. Matching findings to
// probes is unaffected, since that goes by index and node. A second call changes nothing, because
// relative paths are returned as they are.
void show_paths(matrix::matrix_result &run, const path_roots &roots)
{
	for (auto &board : run.boards) {
		show(board.result.tree, roots);
		for (auto &driver : board.result.drivers) {
			show(driver.file, roots);
			for (auto &probe : driver.probes)
				show_probe(probe, roots);
		}
		for (auto &f : board.findings)
			show_finding(f, roots);
		for (auto &[node, at] : board.node_sources)
			at = roots.shown_at(at);
	}
	for (auto &o : run.outliers) {
		show(o.board, roots);
		show_finding(o.found, roots);
	}
}

} // namespace tavik::tool::report
