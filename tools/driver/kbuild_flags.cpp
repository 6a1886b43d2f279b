// SPDX-License-Identifier: GPL-2.0
#include "tools/driver/kbuild_flags.h"

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

namespace tavik::tool {

namespace {

namespace fs = std::filesystem;

// The Makefile's logical lines: continuations joined, comments cut.
std::vector<std::string> logical_lines(const fs::path &makefile)
{
	// A file that cannot be opened yields no lines.
	std::ifstream in(makefile);
	std::vector<std::string> lines;
	std::string line, joined;
	while (std::getline(in, line)) {
		// The backslash becomes a space, so words on both sides stay apart. Comments are cut after
		// joining, because a '#' also comments out the lines that continue it.
		if (!line.empty() && line.back() == '\\') {
			joined += line.substr(0, line.size() - 1) + " ";
			continue;
		}
		joined += line;
		if (const auto hash = joined.find('#'); hash != std::string::npos)
			joined.resize(hash);
		lines.push_back(joined);
		joined.clear();
	}
	return lines;
}

std::string replace_all(std::string text, const std::string &from, const std::string &to)
{
	// The search resumes behind the inserted text, so a replacement that contains @from cannot
	// loop. @from must not be empty.
	for (std::size_t at = text.find(from); at != std::string::npos;
	     at = text.find(from, at + to.size()))
		text.replace(at, from.size(), to);
	return text;
}

// The words of @value, an option that takes its argument apart ("-I dir")
// joined to it.
std::vector<std::string> words(const std::string &value)
{
	std::istringstream in(value);
	std::vector<std::string> out;
	std::string w;
	// Set when the previous word still waits for its value. "-I dir" becomes "-Idir", and
	// "-include a.h" stays one word with a space, so that an option and its value are later
	// expanded or skipped together.
	bool glue = false;
	while (in >> w) {
		if (glue)
			out.back() += w;
		else
			out.push_back(w);
		glue = w == "-I" || w == "-D" || w == "-U" || w == "-include";
		if (w == "-include")
			out.back() += " ";
	}
	return out;
}

// Expands the variables known for one folder. It holds a reference to the list of skipped flags,
// which must outlive it.
struct expansion {
	std::string tree, folder;
	std::vector<std::string> &skipped;

	// The flag with the folder's variables expanded, or empty when it holds
	// another make expression.
	std::string operator()(std::string flag) const
	{
		// Kbuild finds $(src) in the source tree, whatever the output folder.
		for (const char *var :
		     { "$(srctree)/$(src)", "$(srctree)/$(obj)", "$(src)", "$(obj)" })
			flag = replace_all(flag, var, folder);
		// Runs after the longer $(srctree)/$(src) forms are gone: the folder is put in for the
		// whole form, not appended to the tree. Without a tree the variable stays, and the test
		// below skips the flag.
		if (!tree.empty())
			flag = replace_all(flag, "$(srctree)", tree);
		// Any '$' left means a value that would take make itself to work out. The flag is
		// recorded, partly expanded, and left out.
		if (flag.find('$') != std::string::npos) {
			skipped.push_back(flag);
			return "";
		}
		return flag;
	}
};

void assign(std::vector<std::string> &to, const std::string &op, const std::string &value,
	    const expansion &expand)
{
	// "=" and ":=" discard what earlier lines gathered, as in make; "+=" adds to it.
	if (op != "+=")
		to.clear();
	for (const auto &w : words(value))
		if (std::string flag = expand(w); !flag.empty()) {
			// "-include FILE" was joined with a space: libclang takes two.
			if (flag.starts_with("-include ")) {
				// An option and its file become two arguments again; 9 is the length of "-include
				// " with its space.
				to.push_back("-include");
				flag = flag.substr(9);
			}
			to.push_back(flag);
		}
}

} // namespace

kbuild_folder_flags folder_flags(const std::string &tree, const std::string &folder,
				 const std::string &object, const std::set<std::string> &enabled)
{
	kbuild_folder_flags out;
	// A Kbuild file takes precedence over a Makefile in the same folder, as in Kbuild itself. With
	// neither, the result is empty.
	fs::path makefile = fs::path(folder) / "Kbuild";
	std::error_code ec;
	if (!fs::is_regular_file(makefile, ec))
		makefile = fs::path(folder) / "Makefile";
	if (!fs::is_regular_file(makefile, ec))
		return out;
	// Group 3 is the option of a conditional ccflags line, 4 the object of a CFLAGS line, 5 the
	// operator and 6 the value. "ccflags-$(CONFIG_FOO) += -DBAR" gives CONFIG_FOO, "+=" and
	// "-DBAR" with group 4 unmatched.
	static const std::regex line_re(
		R"(^\s*(ccflags-(y|\$\((CONFIG_\w+)\))|CFLAGS_([\w.-]+)\.o)\s*(:=|\+=|=)\s*(.*)$)");
	const expansion expand { tree, folder, out.skipped };
	for (const auto &line : logical_lines(makefile)) {
		std::smatch m;
		if (!std::regex_match(line, m, line_re))
			continue;
		// Flags for another object are passed over here, so they do not reach the folder's list.
		if (m[4].matched) {
			if (m[4].str() == object)
				assign(out.object, m[5], m[6], expand);
			continue;
		}
		if (m[3].matched && !enabled.contains(m[3].str()))
			continue;
		assign(out.folder, m[5], m[6], expand);
	}
	return out;
}

std::set<std::string> enabled_options(const std::string &build_dir)
{
	std::set<std::string> out;
	// Without this file, as in a tree not yet configured, the set is empty and conditional flags
	// are left out.
	std::ifstream in(fs::path(build_dir) / "include/config/auto.conf");
	// Matches options set to y or m; those with a text or number as value are not collected.
	static const std::regex option_re(R"(^(CONFIG_\w+)=[ym]$)");
	std::string line;
	while (std::getline(in, line)) {
		std::smatch m;
		if (std::regex_match(line, m, option_re))
			out.insert(m[1]);
	}
	return out;
}

std::string kernel_tree_of(const std::string &folder)
{
	std::error_code ec;
	// Climbs from the folder to the root, and the nearest match wins. All three files are required
	// together, since subfolders can have a Kbuild or Kconfig of their own. The root is its own
	// parent, which ends the climb.
	for (fs::path at = fs::absolute(folder).lexically_normal(); !at.empty();
	     at = at.parent_path()) {
		if (fs::is_regular_file(at / "Kbuild", ec) &&
		    fs::is_regular_file(at / "Kconfig", ec) &&
		    fs::is_regular_file(at / "MAINTAINERS", ec))
			return at.string();
		if (at == at.parent_path())
			break;
	}
	return "";
}

} // namespace tavik::tool
