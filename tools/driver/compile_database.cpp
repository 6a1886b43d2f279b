// SPDX-License-Identifier: GPL-2.0
#include "tools/driver/compile_database.h"

#include "tools/common/errors.h"
#include "tools/driver/kbuild_flags.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>

namespace tavik::tool {

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// A whole kernel's database (allyesconfig) is about 100 MiB.
constexpr std::uintmax_t max_database_bytes = std::uintmax_t { 512 } << 20;

json parse_database(const fs::path &path)
{
	std::error_code ec;
	// A missing database is reported as a usage_error, apart from the tool_error used for a
	// database that exists but cannot be used.
	if (!fs::is_regular_file(path, ec))
		throw usage_error(path.parent_path().string() +
				  ": no compile_commands.json to read");
	// The size is checked before reading, so an oversized file is not loaded into memory. The
	// message tests ec first because file_size() returns the largest uintmax_t on failure, which
	// would otherwise read as "larger than".
	const std::uintmax_t size = fs::file_size(path, ec);
	if (ec || size > max_database_bytes)
		throw tool_error(
			path.string() + ": " +
			(ec ? "cannot be read (" + ec.message() + ")"
			    : "larger than " + std::to_string(max_database_bytes >> 20) + " MiB"));
	std::ifstream in(path, std::ios::binary);
	std::string text(std::istreambuf_iterator<char>(in), {});
	// The iterators read the stream's buffer directly and leave the stream's state alone, so what
	// fail() reports here is a failed open.
	if (!in.eof() && in.fail())
		throw tool_error(path.string() + ": cannot be read");
	json db;
	try {
		db = json::parse(text);
	} catch (const json::parse_error &e) {
		// "[json.exception.parse_error.101] parse error at line 1, ...".
		const std::string what = e.what();
		// Drops the library's bracketed tag up to the first space. If there is no space, npos + 1
		// wraps to 0 and the whole text is kept.
		throw tool_error(path.string() +
				 ": not a compile database: " + what.substr(what.find(' ') + 1));
	}
	// The callers index the result by position, which needs an array.
	if (!db.is_array())
		throw tool_error(path.string() + ": not a compile database: not a list of entries");
	return db;
}

// The database at @path, parsed once while its size and time stay the same:
// a run looks up an entry for every file it parses, and a kernel's database
// takes longer to parse than most lookups.
std::shared_ptr<const json> read_database(const fs::path &path)
{
	// A parsed database with the size and time the file had before parsing; both must still match
	// for it to be reused.
	struct parsed {
		std::uintmax_t size;
		fs::file_time_type time;
		std::shared_ptr<const json> db;
	};
	// Guards the map, which lives as long as the process and is shared by all threads.
	static std::mutex lock;
	static std::map<fs::path, parsed> known;
	std::error_code size_ec, time_ec;
	const fs::path key = fs::absolute(path);
	// Size and time are taken before parsing. If the file is rewritten meanwhile, the old values
	// are stored with the result, so the next lookup sees a difference and parses again.
	const std::uintmax_t size = fs::file_size(key, size_ec);
	const fs::file_time_type time = fs::last_write_time(key, time_ec);
	const bool stable = !size_ec && !time_ec;
	{
		// The lock is held for the lookup and again for the store, not for the slow parse between
		// them. Two threads may therefore parse the same file at once; the later store replaces
		// the earlier, and a caller's shared_ptr keeps its own copy alive.
		const std::lock_guard guard(lock);
		const auto it = known.find(key);
		if (stable && it != known.end() && it->second.size == size &&
		    it->second.time == time)
			return it->second.db;
	}
	auto db = std::make_shared<const json>(parse_database(path));
	// Without a size and time there is nothing to compare later, so the result is returned but not
	// kept.
	if (stable) {
		const std::lock_guard guard(lock);
		known[key] = { size, time, db };
	}
	return db;
}

// Returns a required text member of an entry. The index n counts from 0, while messages count
// entries from 1.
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
	// "arguments" wins when an entry has both forms. It is already split into words, whereas
	// "command" needs shell unquoting.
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
			// split_command() knows nothing of the database, so its message gets the path and
			// entry number here.
			throw tool_error(db.string() + ": entry " + std::to_string(n + 1) + ": " +
					 e.what());
		}
	}
	// The first word is the compiler itself; an empty list stays empty.
	if (!args.empty())
		args.erase(args.begin());
	return args;
}

// Compares the normalised spellings first, which needs no disk access. The file system is asked
// only when the last components agree, which keeps a scan over thousands of entries cheap yet
// still matches a source reached through a linked folder. A path that cannot be examined gives
// false through ec.
bool same_file(const fs::path &a, const fs::path &b)
{
	if (a.lexically_normal() == b.lexically_normal())
		return true;
	std::error_code ec;
	return a.filename() == b.filename() && fs::equivalent(a, b, ec);
}

// An entry's paths, with its position in the database so that its arguments can be read later for
// the chosen entry alone.
struct source_entry {
	fs::path directory;
	fs::path source;
	std::size_t index;
};

// Resolves the paths of all entries. One malformed entry makes the whole call throw, even if the
// caller would not have picked it.
std::vector<source_entry> sources(const json &db, const fs::path &db_path, const fs::path &db_dir)
{
	std::vector<source_entry> out;
	for (std::size_t n = 0; n < db.size(); ++n) {
		const json &entry = db[n];
		if (!entry.is_object())
			throw tool_error(db_path.string() + ": entry " + std::to_string(n + 1) +
					 " is not an object");
		// A relative "directory" is taken from the database's folder.
		const fs::path directory = db_dir / text_field(entry, "directory", db_path, n);
		// Joining with an absolute path replaces the left side, so an absolute "directory" or
		// "file" is taken as it stands.
		out.push_back(
			{ directory,
			  (directory / text_field(entry, "file", db_path, n)).lexically_normal(),
			  n });
	}
	return out;
}

// Counts the leading components two paths share, the root being one: /a/b and /a/c give 2.
std::size_t common_depth(const fs::path &a, const fs::path &b)
{
	std::size_t n = 0;
	for (auto i = a.begin(), j = b.begin(); i != a.end() && j != b.end() && *i == *j; ++i, ++j)
		++n;
	return n;
}

// The neighbour whose flags @wanted takes: the first by name in its folder,
// else the one in the nearest folder, below the tree's top folder at least.
const source_entry *neighbour(const std::vector<source_entry> &all, const fs::path &wanted,
			      const std::string &tree)
{
	const fs::path folder = wanted.parent_path();
	// One more than the depth of the tree's top folder. For tree /src/linux and folder
	// /src/linux/drivers/net that is 3 + 1 = 4, so a neighbour must share at least "drivers". A
	// file directly in the top folder thus gets no neighbour. Without a tree, the root and one
	// more component must be shared.
	const std::size_t least = tree.empty() ? 2 : common_depth(fs::path(tree), folder) + 1;
	const source_entry *best = nullptr;
	std::size_t best_depth = 0;
	for (const auto &e : all) {
		if (e.source.extension() != ".c")
			continue;
		const std::size_t depth = common_depth(e.source.parent_path(), folder);
		if (depth < least || depth < best_depth)
			continue;
		// A deeper match replaces a shallower one; at equal depth the smaller path wins, so the
		// choice does not depend on the order of the database.
		if (!best || depth > best_depth || e.source < best->source) {
			best = &e;
			best_depth = depth;
		}
	}
	// Points into @all, which must outlive the result; null when no entry is near enough.
	return best;
}

// Kbuild's name-fix: a module name with '-' as '_'.
std::string module_name(const fs::path &source)
{
	std::string stem = source.stem().string();
	std::ranges::replace(stem, '-', '_');
	return stem;
}

// The neighbour's arguments with @wanted's module names.
std::vector<std::string> as_wanted(std::vector<std::string> args, const fs::path &wanted,
				   const std::string &tree)
{
	// The path in the tree without its suffix: drivers/net/my-drv.c gives drivers/net/my-drv. The
	// '-' stays here, while the module name below becomes my_drv.
	const std::string rel =
		tree.empty() ? wanted.stem().string()
			     : (fs::relative(wanted, tree).parent_path() / wanted.stem()).string();
	const std::string name = module_name(wanted);
	for (auto &arg : args) {
		// The quotes belong to the macro's value, a C string. The words are already split and pass
		// through no shell, so they need no further escaping. __KBUILD_MODNAME is an identifier
		// and takes none.
		if (arg.starts_with("-DKBUILD_MODFILE="))
			arg = "-DKBUILD_MODFILE=\"" + rel + "\"";
		else if (arg.starts_with("-DKBUILD_BASENAME="))
			arg = "-DKBUILD_BASENAME=\"" + name + "\"";
		else if (arg.starts_with("-DKBUILD_MODNAME="))
			arg = "-DKBUILD_MODNAME=\"" + name + "\"";
		else if (arg.starts_with("-D__KBUILD_MODNAME="))
			arg = "-D__KBUILD_MODNAME=kmod_" + name;
	}
	return args;
}

// Removes one occurrence, the first, for each time a flag is listed. A flag the command also holds
// from elsewhere keeps its other occurrences; one that is absent is passed over.
void remove_flags(std::vector<std::string> &args, const std::vector<std::string> &flags)
{
	for (const auto &flag : flags)
		if (const auto it = std::ranges::find(args, flag); it != args.end())
			args.erase(it);
}

} // namespace

std::vector<std::string> database_sources(const std::string &build_dir)
{
	const fs::path db_path = fs::path(build_dir) / "compile_commands.json";
	std::vector<std::string> out;
	// sources() returns paths of its own, so the parsed database need not outlive this call.
	for (const auto &e : sources(*read_database(db_path), db_path, fs::absolute(build_dir)))
		out.push_back(e.source.string());
	return out;
}

std::optional<compile_entry> derive_compile_entry(const std::string &build_dir,
						  const std::string &file)
{
	const fs::path db_path = fs::path(build_dir) / "compile_commands.json";
	// Held to the end of the function: db refers into it, and another thread may replace the
	// cached copy meanwhile.
	const auto shared = read_database(db_path);
	const json &db = *shared;
	const fs::path wanted = fs::absolute(file).lexically_normal();
	// Empty when the file lies in no kernel tree; the paths shown further down are then absolute.
	const std::string tree = kernel_tree_of(wanted.parent_path().string());
	const auto all = sources(db, db_path, fs::absolute(build_dir));
	const source_entry *from = neighbour(all, wanted, tree);
	if (!from)
		return std::nullopt;
	auto args = entry_arguments(db[from->index], db_path, from->index);
	// Takes out the neighbour's own source, which would otherwise be listed among the dropped
	// arguments. Relative words are resolved against the folder the command runs in.
	std::erase_if(args, [&](const std::string &arg) {
		return !arg.starts_with('-') && same_file(from->directory / arg, from->source);
	});
	const auto options = enabled_options(fs::absolute(build_dir).string());
	// Both sets of flags are worked out from the Makefiles with the same options: the neighbour's
	// to be taken out of its command, the wanted file's to be put in.
	const auto theirs = folder_flags(tree, from->source.parent_path().string(),
					 from->source.stem().string(), options);
	const auto ours =
		folder_flags(tree, wanted.parent_path().string(), wanted.stem().string(), options);
	remove_flags(args, theirs.object);
	remove_flags(args, theirs.folder);
	args = as_wanted(std::move(args), wanted, tree);
	// Folder flags go before object flags, so that where the last of two conflicting options wins,
	// the file's own setting does.
	args.insert(args.end(), ours.folder.begin(), ours.folder.end());
	args.insert(args.end(), ours.object.begin(), ours.object.end());
	const bool same_folder = from->source.parent_path() == wanted.parent_path();
	const std::string shown =
		tree.empty() ? from->source.string() : fs::relative(from->source, tree).string();
	std::string how = same_folder ? "the same folder" : "the nearest folder with an entry";
	if (!ours.folder.empty() || !ours.object.empty())
		how += ", with the flags of " +
		       (tree.empty() ? wanted.parent_path().string()
				     : fs::relative(wanted.parent_path(), tree).string()) +
		       "/Makefile";
	// Names the first skipped flag as an example, not the full list.
	if (!ours.skipped.empty())
		how += " (left out, not expanded: " + ours.skipped.front() + ")";
	return compile_entry { from->directory.lexically_normal().string(), parsing_arguments(args),
			       shown, how };
}

std::optional<compile_entry> find_compile_entry(const std::string &build_dir,
						const std::string &file)
{
	const fs::path db_path = fs::path(build_dir) / "compile_commands.json";
	const auto shared = read_database(db_path);
	const json &db = *shared;
	const fs::path wanted = fs::absolute(file);
	const fs::path db_dir = fs::absolute(build_dir);
	// The first entry that matches is used. Entries are checked as they are reached, so a
	// malformed one before the match throws and one after it goes unnoticed.
	for (std::size_t n = 0; n < db.size(); ++n) {
		const json &entry = db[n];
		if (!entry.is_object())
			throw tool_error(db_path.string() + ": entry " + std::to_string(n + 1) +
					 " is not an object");
		// A relative "directory" is taken from the database's folder.
		const fs::path directory = db_dir / text_field(entry, "directory", db_path, n);
		const fs::path source = directory / text_field(entry, "file", db_path, n);
		if (!same_file(source, wanted))
			continue;
		auto args = entry_arguments(entry, db_path, n);
		// The source itself is given to libclang apart.
		std::erase_if(args, [&](const std::string &arg) {
			return !arg.starts_with('-') && same_file(directory / arg, wanted);
		});
		// The two empty texts mark an entry found directly, not derived from a neighbour.
		return compile_entry { directory.lexically_normal().string(),
				       parsing_arguments(args), "", "" };
	}
	return std::nullopt;
}

} // namespace tavik::tool
