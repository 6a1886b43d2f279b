// SPDX-License-Identifier: GPL-2.0
#include "tools/driver/compile_database.h"

#include "tools/common/errors.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace tavik::tool {

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// A whole kernel's database (allyesconfig) is about 100 MiB.
constexpr std::uintmax_t max_database_bytes = std::uintmax_t { 512 } << 20;

// Checks run from cheap to costly: presence, then size, then content, so an oversized file is
// refused before any of it is loaded. The caller can rely on getting an array, but its entries are
// not checked here.
json read_database(const fs::path &path)
{
	std::error_code ec;
	// A failed lookup also yields false, so a folder that does not exist ends here too.
	if (!fs::is_regular_file(path, ec))
		throw usage_error(path.parent_path().string() +
				  ": no compile_commands.json to read");
	const std::uintmax_t size = fs::file_size(path, ec);
	if (ec || size > max_database_bytes)
		throw tool_error(
			path.string() + ": " +
			(ec ? "cannot be read (" + ec.message() + ")"
			    : "larger than " + std::to_string(max_database_bytes >> 20) + " MiB"));
	std::ifstream in(path, std::ios::binary);
	std::string text(std::istreambuf_iterator<char>(in), {});
	// A failed open sets failbit without eofbit.
	if (!in.eof() && in.fail())
		throw tool_error(path.string() + ": cannot be read");
	json db;
	try {
		db = json::parse(text);
	} catch (const json::parse_error &e) {
		// "[json.exception.parse_error.101] parse error at line 1, ...".
		const std::string what = e.what();
		// Cuts the bracketed id up to the first space. Without a space, npos + 1 wraps to 0 and
		// the whole text stays.
		throw tool_error(path.string() +
				 ": not a compile database: " + what.substr(what.find(' ') + 1));
	}
	if (!db.is_array())
		throw tool_error(path.string() + ": not a compile database: not a list of entries");
	return db;
}

// The index n counts from 0, while messages count entries from 1.
std::string text_field(const json &entry, const char *name, const fs::path &db, std::size_t n)
{
	const auto it = entry.find(name);
	if (it == entry.end() || !it->is_string())
		throw tool_error(db.string() + ": entry " + std::to_string(n + 1) + " has no \"" +
				 name + "\" text");
	return it->get<std::string>();
}

// The entry's arguments without the compiler.
std::vector<std::string> entry_arguments(const json &entry, const fs::path &db, std::size_t n)
{
	std::vector<std::string> args;
	// "arguments" wins when an entry has both forms; "command" is then not looked at.
	if (const auto it = entry.find("arguments"); it != entry.end()) {
		if (!it->is_array())
			throw tool_error(db.string() + ": entry " + std::to_string(n + 1) +
					 ": \"arguments\" is not a list");
		for (const auto &arg : *it) {
			if (!arg.is_string())
				throw tool_error(db.string() + ": entry " + std::to_string(n + 1) +
						 ": an argument is not a text");
			args.push_back(arg.get<std::string>());
		}
	} else {
		const std::string command = text_field(entry, "command", db, n);
		try {
			args = split_command(command);
		} catch (const tool_error &e) {
			throw tool_error(db.string() + ": entry " + std::to_string(n + 1) + ": " +
					 e.what());
		}
	}
	// An empty list or command has no compiler to remove, and erasing from an empty vector is
	// undefined.
	if (!args.empty())
		args.erase(args.begin());
	return args;
}

bool same_file(const fs::path &a, const fs::path &b)
{
	// The textual comparison needs no file on disk, so it also works for a source that is given as
	// text.
	if (a.lexically_normal() == b.lexically_normal())
		return true;
	std::error_code ec;
	// Comparing the last names first spares a file system lookup for most entries. An error in
	// equivalent() counts as no match.
	return a.filename() == b.filename() && fs::equivalent(a, b, ec);
}

} // namespace

std::optional<compile_entry> find_compile_entry(const std::string &build_dir,
						const std::string &file)
{
	const fs::path db_path = fs::path(build_dir) / "compile_commands.json";
	const json db = read_database(db_path);
	const fs::path wanted = fs::absolute(file);
	const fs::path db_dir = fs::absolute(build_dir);
	for (std::size_t n = 0; n < db.size(); ++n) {
		const json &entry = db[n];
		if (!entry.is_object())
			throw tool_error(db_path.string() + ": entry " + std::to_string(n + 1) +
					 " is not an object");
		// A relative "directory" is taken from the database's folder.
		const fs::path directory = db_dir / text_field(entry, "directory", db_path, n);
		// An absolute "file" replaces the directory when joined: /build and /src/a.c give
		// /src/a.c.
		const fs::path source = directory / text_field(entry, "file", db_path, n);
		// The first matching entry wins. Arguments are only examined for that entry, so malformed
		// ones elsewhere do not stop the search.
		if (!same_file(source, wanted))
			continue;
		auto args = entry_arguments(entry, db_path, n);
		// The source itself is given to libclang apart.
		std::erase_if(args, [&](const std::string &arg) {
			return !arg.starts_with('-') && same_file(directory / arg, wanted);
		});
		return compile_entry { directory.lexically_normal().string(),
				       parsing_arguments(args) };
	}
	return std::nullopt;
}

} // namespace tavik::tool
