// SPDX-License-Identifier: GPL-2.0
#include "tools/probe/other_files.h"

#include "host/kernel_api/kernel_api.h"
#include "tools/common/errors.h"
#include "tools/common/files.h"
#include "tools/common/text.h"
#include "tools/driver/compile_database.h"
#include "tools/driver/kbuild_flags.h"
#include "tools/probe/registration.h"
#include "tools/read/readers_table.h"

#include <filesystem>
#include <fstream>
#include <iostream>
#include <mutex>
#include <set>

namespace tavik::tool::probe {

namespace {

namespace fs = std::filesystem;

bool ident(char c)
{
	return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// Whether @text defines @name at @at (where the name starts): the line
// starts at its first column with a declaration that is not static, and
// the parameter list's closing parenthesis is followed by a body.
bool defines_at(const std::string &text, std::size_t at, const std::string &name)
{
	if (at > 0 && ident(text[at - 1]))
		return false;
	std::size_t paren = at + name.size();
	while (paren < text.size() && (text[paren] == ' ' || text[paren] == '\t'))
		++paren;
	if (paren >= text.size() || text[paren] != '(')
		return false;
	const std::size_t line =
		text.rfind('\n', at) == std::string::npos ? 0 : text.rfind('\n', at) + 1;
	if (!ident(text[line]))
		return false;
	const std::string_view head(text.data() + line, at - line);
	if (head.starts_with("static") || head.starts_with("EXPORT_SYMBOL") ||
	    head.starts_with("return"))
		return false;
	int depth = 0;
	std::size_t i = paren;
	for (; i < text.size(); ++i) {
		depth += text[i] == '(' ? 1 : text[i] == ')' ? -1 : 0;
		if (depth == 0)
			break;
	}
	for (++i; i < text.size(); ++i)
		if (!std::isspace(static_cast<unsigned char>(text[i])))
			return text[i] == '{';
	return false;
}

// The entry points of the cores the interpreter models itself, beyond the
// kernel API's table: adding an MFD's cells (bound as the driver core
// binds them) and registering a power supply.
constexpr const char *modelled_entries[] = { "mfd_add_devices", "devm_mfd_add_devices",
					     "power_supply_register",
					     "devm_power_supply_register" };

// What a C file's text defines: every function defines_at() finds, and
// whether it is a subsystem's core (it defines a function the kernel API
// model covers, or one the interpreter models).
struct file_definitions {
	std::set<std::string> functions;
	bool modelled_core = false;
};

file_definitions definitions_in(const std::string &text)
{
	file_definitions out;
	for (std::size_t at = 0; at < text.size();) {
		if (!ident(text[at]) || (at > 0 && ident(text[at - 1]))) {
			++at;
			continue;
		}
		std::size_t end = at;
		while (end < text.size() && ident(text[end]))
			++end;
		const std::string name = text.substr(at, end - at);
		if (!std::isdigit(static_cast<unsigned char>(name.front())) &&
		    defines_at(text, at, name))
			out.functions.insert(name);
		at = end;
	}
	for (const auto &fn : host::kernel_api::functions())
		out.modelled_core =
			out.modelled_core || out.functions.contains(std::string(fn.name));
	for (const char *name : modelled_entries)
		out.modelled_core = out.modelled_core || out.functions.contains(name);
	return out;
}

// definitions_in() of @path, found once for each text of it: every driver of
// a run looks through the same candidates.
std::shared_ptr<const file_definitions> definitions_of(const std::string &path)
{
	static std::mutex lock;
	static std::map<std::string, std::pair<std::shared_ptr<const std::string>,
					       std::shared_ptr<const file_definitions>>>
		known;
	const auto text = cached_text(path);
	{
		const std::lock_guard guard(lock);
		if (const auto it = known.find(path); it != known.end() && it->second.first == text)
			return it->second.second;
	}
	auto found = std::make_shared<const file_definitions>(definitions_in(*text));
	const std::lock_guard guard(lock);
	known[path] = { text, found };
	return found;
}

// The functions the main file of @tu calls and does not define, the kernel
// API's and tavik's readers left out.
std::set<std::string> called_elsewhere(CXTranslationUnit tu)
{
	std::set<std::string> names;
	clang::walk_main_file(tu, [&names](CXCursor c) {
		if (clang_getCursorKind(c) != CXCursor_CallExpr ||
		    !clang_Location_isFromMainFile(clang_getCursorLocation(c)))
			return;
		const CXCursor decl = clang_getCursorReferenced(c);
		if (clang_getCursorKind(decl) != CXCursor_FunctionDecl)
			return;
		const CXCursor def = clang_getCursorDefinition(decl);
		if (clang_Cursor_isNull(def) ||
		    !clang_Location_isFromMainFile(clang_getCursorLocation(def)))
			names.insert(clang::spelling(decl));
	});
	std::erase_if(names, [](const std::string &n) {
		return n.starts_with(reader_prefix) || host::kernel_api::find_function(n);
	});
	return names;
}

// The other C files that may define a function the driver @main calls: its
// folder's, then the database's below the tree's drivers/.
std::vector<std::string> candidates(const fs::path &main, const scan_options &options)
{
	std::vector<std::string> out;
	std::error_code ec;
	for (const auto &e : fs::directory_iterator(main.parent_path(), ec))
		if (e.path().extension() == ".c" && e.path() != main)
			out.push_back(e.path().string());
	std::sort(out.begin(), out.end());
	const std::string tree = kernel_tree_of(main.parent_path().string());
	if (options.build_dir.empty() || tree.empty())
		return out;
	const std::string drivers = tree + "/drivers/";
	for (const auto &source : database_sources(options.build_dir))
		if (source.starts_with(drivers) && source != main.string() &&
		    std::find(out.begin(), out.end(), source) == out.end() &&
		    fs::is_regular_file(source, ec))
			out.push_back(source);
	return out;
}

// The name a file is shown by, beside the driver as the user named it.
std::string shown_name(const fs::path &file, const std::string &driver_shown)
{
	const fs::path driver = fs::absolute(driver_shown).lexically_normal();
	if (file.parent_path() == driver.parent_path())
		return (fs::path(driver_shown).parent_path() / file.filename()).string();
	return fs::path(driver_shown).is_absolute() ? file.string() : fs::relative(file).string();
}

} // namespace

std::vector<std::string> files_defining(const std::string &name,
					const std::vector<std::string> &files)
{
	std::vector<std::string> out;
	for (const auto &f : files)
		if (definitions_of(f)->functions.contains(name))
			out.push_back(f);
	return out;
}

namespace {

// The files of @wanted find() takes, in order: each giving the functions no
// file before it gives, when @usable says it can be used.
template <typename Usable>
void take_in_order(const other_files::wanted_files &wanted, const Usable &usable)
{
	std::set<std::string> taken;
	for (const auto &[path, defined] : wanted.files) {
		std::vector<std::string> functions = defined;
		std::erase_if(functions, [&](const std::string &n) { return taken.contains(n); });
		if (functions.empty() || !usable(path, functions))
			continue;
		taken.insert(functions.begin(), functions.end());
	}
}

std::string not_followed(const std::string &why)
{
	return std::string(command_name()) + ": note: " + why +
	       " (its functions are not followed)\n";
}

} // namespace

other_files::wanted_files other_files::wanted(const translation_unit &unit,
					      const std::string &shown, const scan_options &options)
{
	wanted_files out { shown, {} };
	const std::set<std::string> names = called_elsewhere(unit.get());
	if (names.empty())
		return out;
	const fs::path main = fs::absolute(shown).lexically_normal();
	std::map<std::string, std::vector<std::string>> found; // file -> functions
	for (const auto &file : candidates(main, options)) {
		const auto defined = definitions_of(file);
		if (defined->modelled_core)
			continue;
		for (const auto &name : names)
			if (defined->functions.contains(name))
				found[file].push_back(name);
	}
	out.files.assign(found.begin(), found.end());
	return out;
}

std::vector<std::string>
other_files::wanted_files::to_parse(const std::set<std::string> &failed) const
{
	std::vector<std::string> out;
	take_in_order(*this, [&](const std::string &path, const std::vector<std::string> &) {
		if (failed.contains(path))
			return false;
		out.push_back(path);
		return true;
	});
	return out;
}

std::unique_ptr<other_files> other_files::from_parses(const wanted_files &wanted,
						      const parses &parsed,
						      std::vector<std::string> &notes)
{
	auto out = std::make_unique<other_files>();
	take_in_order(wanted, [&](const std::string &path,
				  const std::vector<std::string> &functions) {
		const auto it = parsed.find(path);
		if (it == parsed.end() || !it->second.parse) {
			notes.push_back(not_followed(it == parsed.end() ? path + ": not parsed"
									: it->second.error));
			return false;
		}
		std::unique_ptr<translation_unit> unit;
		try {
			unit = std::make_unique<translation_unit>(it->second.parse);
		} catch (const tool_error &e) {
			notes.push_back(not_followed(e.what()));
			return false;
		}
		out->files_.push_back(
			{ shown_name(path, wanted.shown), std::move(unit), functions });
		return true;
	});
	out->index();
	return out;
}

std::unique_ptr<other_files> other_files::find(const translation_unit &unit,
					       const std::string &shown,
					       const scan_options &options)
{
	auto out = std::make_unique<other_files>();
	const wanted_files files = wanted(unit, shown, options);
	take_in_order(files, [&](const std::string &path,
				 const std::vector<std::string> &functions) {
		std::unique_ptr<translation_unit> unit;
		try {
			unit = std::make_unique<translation_unit>(path, options);
		} catch (const tool_error &e) {
			std::cerr << not_followed(e.what());
			return false;
		}
		out->files_.push_back({ shown_name(path, shown), std::move(unit), functions });
		return true;
	});
	out->index();
	return out;
}

void other_files::unload()
{
	definitions_.clear();
	for (auto &f : files_)
		f.unit->unload();
}

std::unique_ptr<other_files> other_files::load_copy() const
{
	auto out = std::make_unique<other_files>();
	for (const auto &f : files_)
		out->files_.push_back({ f.shown, f.unit->load_copy(), f.functions });
	out->index();
	return out;
}

void other_files::index()
{
	definitions_.clear();
	for (const auto &f : files_)
		for (const auto &name : f.functions)
			if (const auto def = find_function(f.unit->get(), name);
			    def && clang_getCursorLinkage(*def) == CXLinkage_External)
				definitions_.emplace(name, *def);
}

std::optional<CXCursor> other_files::definition(const std::string &name) const
{
	const auto it = definitions_.find(name);
	if (it == definitions_.end())
		return std::nullopt;
	return it->second;
}

std::string other_files::shown(const std::string &location) const
{
	for (const auto &f : files_) {
		const std::string &spelled = f.unit->main_file();
		if (location.starts_with(spelled) && location.size() > spelled.size() &&
		    location[spelled.size()] == ':')
			return f.shown + location.substr(spelled.size());
	}
	return location;
}

} // namespace tavik::tool::probe
