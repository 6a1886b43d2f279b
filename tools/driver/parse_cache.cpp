// SPDX-License-Identifier: GPL-2.0
#include "tools/driver/parse_cache.h"

#include "tools/driver/clang_cursor.h"

#include <clang-c/Index.h>
#include <xxhash.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <unistd.h>
#include <vector>

namespace tavik::tool {

namespace fs = std::filesystem;

namespace {

// The entries' format: an entry of another format is not used.
constexpr const char *entry_format = "tavik parse cache 1";

std::string hex(const XXH128_hash_t &h)
{
	char text[33];
	std::snprintf(text, sizeof text, "%016llx%016llx",
		      static_cast<unsigned long long>(h.high64),
		      static_cast<unsigned long long>(h.low64));
	return text;
}

std::optional<std::string> read_all(const std::string &path)
{
	std::ifstream in(path, std::ios::binary);
	if (!in)
		return std::nullopt;
	std::ostringstream text;
	text << in.rdbuf();
	if (in.bad())
		return std::nullopt;
	return std::move(text).str();
}

// The hash of @path's content, each file hashed once in a run: a run reads
// the same headers for many drivers, and they do not change while it runs.
std::optional<std::string> content_hash(const std::string &path)
{
	static std::mutex lock;
	static std::map<std::string, std::optional<std::string>> known;
	{
		const std::lock_guard guard(lock);
		if (const auto it = known.find(path); it != known.end())
			return it->second;
	}
	std::optional<std::string> hash;
	if (const auto text = read_all(path))
		hash = hex(XXH3_128bits(text->data(), text->size()));
	const std::lock_guard guard(lock);
	return known.emplace(path, hash).first->second;
}

// The hash of a file too large to hold whole for it (the tool itself, with
// its debug information, is about 100 MiB), read a piece at a time.
std::optional<std::string> streamed_hash(const std::string &path)
{
	std::ifstream in(path, std::ios::binary);
	if (!in)
		return std::nullopt;
	const std::unique_ptr<XXH3_state_t, decltype(&XXH3_freeState)> state(XXH3_createState(),
									     XXH3_freeState);
	if (!state || XXH3_128bits_reset(state.get()) != XXH_OK)
		return std::nullopt;
	std::vector<char> piece(std::size_t { 1 } << 20);
	while (in.read(piece.data(), std::streamsize(piece.size())) || in.gcount() > 0)
		XXH3_128bits_update(state.get(), piece.data(), std::size_t(in.gcount()));
	if (in.bad())
		return std::nullopt;
	return hex(XXH3_128bits_digest(state.get()));
}

// What the tool itself is: a rebuilt tool may parse (its stand-ins) or
// save differently, so its entries are not another build's.
const std::string &tool_identity()
{
	static const std::string identity = [] {
		std::string id = clang::take(clang_getClangVersion());
		if (const auto exe = streamed_hash("/proc/self/exe"))
			id += " " + *exe;
		return id;
	}();
	return identity;
}

} // namespace

namespace {

// Another build's entries are never used by this one. Of the other builds'
// folders only the one used last is kept, and only for this long: a tool
// rebuilt many times in a day would otherwise keep a whole set of parses
// (over a gigabyte for the power drivers) for each build.
constexpr auto unused_build_age = std::chrono::hours(24);

// Removes the folders of other builds under @top, but for the one used last
// if it was used within a day.
void remove_unused_builds(const fs::path &top, const fs::path &own)
{
	std::error_code ec;
	std::vector<std::pair<fs::file_time_type, fs::path>> others;
	for (const auto &e : fs::directory_iterator(top, ec)) {
		if (e.path() == own || !e.is_directory(ec))
			continue;
		const auto used = fs::last_write_time(e.path(), ec);
		if (!ec)
			others.emplace_back(used, e.path());
	}
	std::sort(others.begin(), others.end(), std::greater<> {});
	const auto now = fs::file_time_type::clock::now();
	for (std::size_t i = 0; i < others.size(); ++i)
		if (i > 0 || now - others[i].first > unused_build_age)
			fs::remove_all(others[i].second, ec);
}

} // namespace

parse_cache::parse_cache(std::string folder)
{
	// Each build of the tool keeps its entries in a folder of its own,
	// touched by each run that uses it, so that entries no build can use
	// do not pile up.
	const std::string &id = tool_identity();
	const fs::path own = fs::path(folder) / hex(XXH3_128bits(id.data(), id.size()));
	std::error_code ec;
	fs::create_directories(own, ec);
	fs::last_write_time(own, fs::file_time_type::clock::now(), ec);
	remove_unused_builds(folder, own);
	folder_ = own.string();
}

std::optional<std::string> parse_cache::key(const std::string &path,
					    const std::vector<std::string> &args) const
{
	const auto content = content_hash(path);
	if (!content)
		return std::nullopt;
	std::string material =
		std::string(entry_format) + '\0' + tool_identity() + '\0' + path + '\0' + *content;
	for (const auto &arg : args)
		material += '\0' + arg;
	return hex(XXH3_128bits(material.data(), material.size()));
}

std::optional<parse_cache::entry> parse_cache::find(const std::string &key) const
{
	std::ifstream in(fs::path(folder_) / (key + ".deps"));
	std::string line;
	if (!in || !std::getline(in, line) || line != entry_format)
		return std::nullopt;
	entry found { (fs::path(folder_) / (key + ".ast")).string(), {} };
	while (std::getline(in, line)) {
		if (line.starts_with("report\t")) {
			found.report += line.substr(7) + "\n";
			continue;
		}
		const auto tab = line.find('\t');
		if (tab == std::string::npos ||
		    content_hash(line.substr(tab + 1)) != line.substr(0, tab))
			return std::nullopt;
	}
	std::error_code ec;
	if (!fs::is_regular_file(found.saved, ec))
		return std::nullopt;
	return found;
}

std::optional<std::string> parse_cache::keep(const std::string &key, const std::string &saved,
					     const std::vector<std::string> &files_read,
					     const std::string &report) const
{
	std::string deps = std::string(entry_format) + "\n";
	for (const auto &file : files_read) {
		const auto hash = content_hash(file);
		if (!hash || file.find('\n') != std::string::npos)
			return std::nullopt; // a file it cannot vouch for: no entry
		deps += *hash + "\t" + file + "\n";
	}
	std::istringstream lines(report);
	for (std::string line; std::getline(lines, line);)
		deps += "report\t" + line + "\n";
	// Written aside, then renamed into place: a run reading the cache at
	// the same time sees a whole entry or none.
	const std::string stem = (fs::path(folder_) / key).string();
	const std::string part = stem + "." + std::to_string(::getpid()) + ".part";
	std::error_code ec;
	fs::rename(saved, part + ".ast", ec);
	if (ec) // another file system: copied instead
		fs::copy_file(saved, part + ".ast", fs::copy_options::overwrite_existing, ec);
	if (ec)
		return std::nullopt;
	{
		std::ofstream out(part + ".deps", std::ios::trunc);
		out << deps;
		if (!out.flush()) {
			fs::remove(part + ".ast", ec);
			return std::nullopt;
		}
	}
	fs::rename(part + ".ast", stem + ".ast", ec);
	if (!ec)
		fs::rename(part + ".deps", stem + ".deps", ec);
	if (ec) {
		fs::remove(part + ".ast", ec);
		fs::remove(part + ".deps", ec);
		return std::nullopt;
	}
	return stem + ".ast";
}

} // namespace tavik::tool
