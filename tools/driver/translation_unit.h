// SPDX-License-Identifier: GPL-2.0
//
// A driver's C file parsed by libclang with the arguments of its build.  The
// parse runs in a child process under limits (tools/tree/limited_child.h)
// and is saved there; this process loads the saved unit.
#pragma once

#include "tools/driver/clang_cursor.h"
#include "tools/driver/parse_cache.h"
#include "tools/driver/scan_options.h"
#include "tools/tree/cleanup.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tavik::tool {

class saved_parse;
struct child_outcome;

class translation_unit {
public:
	// Parses @file with the compile_commands.json entry for it (when
	// options.build_dir has one), then options' -include, -I and -D.  With
	// @text, the file's content is @text, not what is on disk.  Parsing
	// goes on past missing headers; each is noted on stderr.  Throws
	// tool_error when the file cannot be read or parsed at all, or when the
	// parse hits one of its limits (named in the message).
	translation_unit(const std::string &file, const scan_options &options,
			 const std::string *text = nullptr);
	// Loads @parse (throws tool_error when libclang cannot load it).
	explicit translation_unit(std::shared_ptr<const saved_parse> parse);

	// Another unit of the same parse, loaded from the saved file: a
	// libclang unit is walked by one thread at a time, so each thread that
	// walks this parse loads its own.  Throws as the constructor does.
	std::unique_ptr<translation_unit> load_copy() const;

	// Frees the loaded unit and keeps only what loads copies of it: a run
	// over many drivers holds each driver's strings, not its unit.  Every
	// cursor of the unit is gone with it; get() is then nullptr.
	void unload();

	CXTranslationUnit get() const { return unit_.get(); }
	// The main file's name as libclang spells it in locations.
	const std::string &main_file() const { return main_file_; }

private:
	std::shared_ptr<const saved_parse> parse_;
	clang::index_handle index_;
	clang::unit_handle unit_;
	std::string main_file_;
};

// A driver's C file parsed in a limited child and saved, kept on disk until
// the last unit loaded from it is gone.  Parsing touches no libclang state of
// this process, so several files may be parsed on several threads at once.
class saved_parse {
public:
	// Parses as translation_unit's first constructor says, then notes the
	// missing headers on stderr.
	saved_parse(const std::string &file, const scan_options &options,
		    const std::string *text = nullptr);
	~saved_parse();
	saved_parse(const saved_parse &) = delete;

	// Parses each of @files as the constructor does, at most @jobs at once,
	// each in a limited child forked from the calling thread (call it before
	// any other thread exists).  Element i is file i's parse, or the error
	// that stopped it.
	struct parsed_or_error {
		std::shared_ptr<const saved_parse> parse;
		std::string error;
	};
	static std::vector<parsed_or_error> parse_all(const std::vector<std::string> &files,
						      const scan_options &options, unsigned jobs);
	saved_parse &operator=(const saved_parse &) = delete;

	const std::string &file() const { return file_; }
	const std::string &path() const { return path_; } // absolute
	const std::string &saved() const { return saved_; }

private:
	struct unparsed {};
	// Ready to parse (arguments, the scratch folder), not parsed yet.
	saved_parse(unparsed, const std::string &file, const scan_options &options,
		    const std::string *text);
	// The child's work: parses and saves; returns its exit status.
	int parse_in_child(int report_fd) const;
	// The parse cache the options name, if any.
	static std::optional<parse_cache> cache_of(const scan_options &options);
	// Takes the parse kept under @key, when @cache has it and it is
	// current; notes its missing headers.
	bool take_kept(const parse_cache &cache, const std::string &key);
	// Keeps this parse under @key; loads it from there from now on.
	void keep_in(const parse_cache &cache, const std::string &key,
		     const child_outcome &outcome);
	// Loads from @saved, a parse kept between runs, instead of parsing.
	void use_kept(const std::string &saved);
	// Takes the child's outcome: throws tool_error on a failure or a limit,
	// notes the missing headers.
	void accept(const child_outcome &outcome) const;

	std::string file_;
	std::string path_;
	std::string folder_;
	std::string saved_;
	std::vector<std::string> args_;
	const std::string *text_ = nullptr;
	std::optional<cleanup_entry> cleanup_; // the folder, removed on a signal
};

// The compiler arguments for @file: what decides how it parses in its
// compile_commands.json entry in @build_dir, with the entry's folder as the
// working directory, or none when no entry names it.  With @verbose, the
// arguments dropped are named on stderr.
std::vector<std::string> database_arguments(const std::string &build_dir, const std::string &file,
					    bool verbose = false);

} // namespace tavik::tool
