// SPDX-License-Identifier: GPL-2.0
#include "tools/probe/other_files.h"

#include "host/kernel_api/kernel_api.h"
#include "tools/common/errors.h"
#include "tools/common/text.h"
#include "tools/driver/compile_database.h"
#include "tools/driver/kbuild_flags.h"
#include "tools/probe/registration.h"
#include "tools/read/readers_table.h"

#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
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

bool text_defines(const std::string &text, const std::string &name)
{
	for (std::size_t at = text.find(name); at != std::string::npos;
	     at = text.find(name, at + 1))
		if (defines_at(text, at, name))
			return true;
	return false;
}

std::string read_text(const std::string &path)
{
	std::ifstream in(path, std::ios::binary);
	return std::string(std::istreambuf_iterator<char>(in), {});
}

// The entry points of the cores the interpreter models itself, beyond the
// kernel API's table: adding an MFD's cells (bound as the driver core
// binds them) and registering a power supply.
constexpr const char *modelled_entries[] = { "mfd_add_devices", "devm_mfd_add_devices",
					     "power_supply_register",
					     "devm_power_supply_register" };

// A subsystem's core: it defines a function the kernel API model covers,
// or one the interpreter models.
bool is_modelled_core(const std::string &text)
{
	for (const auto &fn : host::kernel_api::functions())
		if (text_defines(text, std::string(fn.name)))
			return true;
	for (const char *name : modelled_entries)
		if (text_defines(text, name))
			return true;
	return false;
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
		if (text_defines(read_text(f), name))
			out.push_back(f);
	return out;
}

std::unique_ptr<other_files> other_files::find(const translation_unit &unit,
					       const std::string &shown,
					       const scan_options &options)
{
	auto out = std::make_unique<other_files>();
	const std::set<std::string> names = called_elsewhere(unit.get());
	if (names.empty())
		return out;
	const fs::path main = fs::absolute(shown).lexically_normal();
	std::map<std::string, std::vector<std::string>> wanted; // file -> functions
	std::map<std::string, bool> core;
	for (const auto &file : candidates(main, options)) {
		const std::string text = read_text(file);
		for (const auto &name : names)
			if (text.find(name) != std::string::npos && text_defines(text, name))
				wanted[file].push_back(name);
		if (wanted.contains(file) && is_modelled_core(text))
			wanted.erase(file);
	}
	std::set<std::string> taken;
	for (auto &[path, functions] : wanted) {
		std::erase_if(functions, [&](const std::string &n) { return taken.contains(n); });
		if (functions.empty())
			continue;
		std::unique_ptr<translation_unit> unit;
		try {
			unit = std::make_unique<translation_unit>(path, options);
		} catch (const tool_error &e) {
			std::cerr << (std::string(command_name()) + ": note: " + e.what() +
				      " (its functions are not followed)\n");
			continue;
		}
		taken.insert(functions.begin(), functions.end());
		out->files_.push_back({ shown_name(path, shown), std::move(unit), functions });
	}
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
