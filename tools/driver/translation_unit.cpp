// SPDX-License-Identifier: GPL-2.0
#include "tools/driver/translation_unit.h"

#include "tools/common/errors.h"
#include "tools/driver/compile_database.h"
#include "tools/driver/parse_cache.h"
#include "tools/driver/stand_ins.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <mutex>
#include <set>
#include <string_view>
#include <system_error>

namespace tavik::tool {

namespace {

namespace fs = std::filesystem;

std::vector<std::string> arguments(const std::string &file, const scan_options &options)
{
	std::vector<std::string> args;
	if (!options.build_dir.empty())
		args = database_arguments(options.build_dir, file, options.verbose);
	if (args.empty())
		// Kernel C, as the kernel builds it: no system headers, the
		// compiler's own (stddef.h, stdint.h) kept.
		args = { "-std=gnu11", "-nostdlibinc" };
	// C whatever the file's name or the database say.
	args.insert(args.begin(), { "-x", "c" });
	for (const auto &header : options.include_files)
		args.insert(args.end(), { "-include", fs::absolute(header).string() });
	for (const auto &dir : options.include_dirs)
		args.push_back("-I" + fs::absolute(dir).string());
	for (const auto &define : options.defines)
		args.push_back("-D" + define);
	// Kernel flags clang lacks, and the warnings of code read without all its
	// headers, must not stop the parse.
	args.push_back("-Wno-unknown-warning-option");
	args.push_back("-ferror-limit=0");
	// An unknown name must stay unknown, never be read as a similar one.
	args.push_back("-fno-spell-checking");
	return args;
}

constexpr int max_rounds = 4;
constexpr const char *stand_ins_name = "/tavik-builtin/stand-ins.h";

// What the parsing child reports, a line each: "missing\tHEADER",
// "read\tFILE" (each file the parse read, for the parse cache),
// "error\tTEXT".
constexpr std::string_view missing_tag = "missing\t";
constexpr std::string_view read_tag = "read\t";
constexpr std::string_view error_tag = "error\t";
// The first error of a parse that found every header: "FILE:LINE:COL: TEXT".
constexpr std::string_view syntax_tag = "syntax\t";

// The headers not found.
std::vector<std::string> missing_headers(CXTranslationUnit tu)
{
	std::vector<std::string> missing;
	constexpr std::string_view suffix = "' file not found";
	for (const std::string &text : clang::diagnostics(tu))
		if (text.ends_with(suffix) && text.starts_with("'"))
			missing.push_back(text.substr(1, text.size() - 1 - suffix.size()));
	return missing;
}

// The first syntax error of @tu with its location, if any: C that does not
// parse (a nesting clang will not follow among them).  A semantic error (an
// unknown type or member) is what a missing declaration brings: its
// statement is not evaluated, and the rest still runs.
std::optional<std::string> first_error(CXTranslationUnit tu)
{
	const unsigned count = clang_getNumDiagnostics(tu);
	for (unsigned i = 0; i < count; ++i) {
		const clang::diagnostic_handle diag(clang_getDiagnostic(tu, i));
		if (clang_getDiagnosticSeverity(diag.get()) < CXDiagnostic_Error ||
		    clang::take(clang_getDiagnosticCategoryText(diag.get())) != "Parse Issue")
			continue;
		CXFile file = nullptr;
		unsigned line = 0, column = 0;
		clang_getExpansionLocation(clang_getDiagnosticLocation(diag.get()), &file, &line,
					   &column, nullptr);
		const std::string name = file ? clang::take(clang_getFileName(file)) : "";
		return name + ":" + std::to_string(line) + ":" + std::to_string(column) + ": " +
		       clang::take(clang_getDiagnosticSpelling(diag.get()));
	}
	return std::nullopt;
}

void report_line(int fd, std::string_view tag, const std::string &text)
{
	write_report(fd, std::string(tag) + text + "\n");
}

struct parse_input {
	const std::string &path; // absolute
	const std::vector<std::string> &args;
	const std::string *text;
	const std::string &saved; // where the parsed unit is saved
};

// In the child: parses, learns stand-ins for what is missing and parses again
// (a few rounds: what is missing in one parse may hide more), then saves the
// unit.  Returns the child's exit status.
int parse_and_save(const parse_input &in, int report_fd)
{
	std::vector<const char *> argv;
	for (const auto &arg : in.args)
		argv.push_back(arg.c_str());
	argv.insert(argv.end(), { "-include", stand_ins_name });
	stand_ins missing;
	std::string prelude;
	std::vector<CXUnsavedFile> unsaved = { { stand_ins_name, prelude.c_str(), 0 } };
	if (in.text)
		unsaved.push_back({ in.path.c_str(), in.text->data(),
				    static_cast<unsigned long>(in.text->size()) });
	const clang::index_handle index(clang_createIndex(0, 0));
	CXTranslationUnit raw = nullptr;
	const CXErrorCode err = clang_parseTranslationUnit2(
		index.get(), in.path.c_str(), argv.data(), int(argv.size()), unsaved.data(),
		unsigned(unsaved.size()),
		CXTranslationUnit_KeepGoing | CXTranslationUnit_DetailedPreprocessingRecord, &raw);
	const clang::unit_handle unit(raw);
	if (err != CXError_Success || !unit) {
		report_line(report_fd, error_tag, "error " + std::to_string(int(err)));
		return 1;
	}
	for (int round = 0; round < max_rounds && missing.learn(unit.get()); ++round) {
		prelude = missing.text();
		unsaved[0] = { stand_ins_name, prelude.c_str(),
			       static_cast<unsigned long>(prelude.size()) };
		const int failed = clang_reparseTranslationUnit(
			unit.get(), unsigned(unsaved.size()), unsaved.data(),
			clang_defaultReparseOptions(unit.get()));
		if (failed) {
			report_line(report_fd, error_tag, "error " + std::to_string(failed));
			return 1;
		}
	}
	const auto missing_list = missing_headers(unit.get());
	for (const auto &header : missing_list)
		report_line(report_fd, missing_tag, header);
	// Without a header, errors are what its absence brings: only a note.
	if (missing_list.empty())
		if (const auto error = first_error(unit.get())) {
			report_line(report_fd, syntax_tag, *error);
			return 1;
		}
	clang_getInclusions(
		unit.get(),
		[](CXFile file, CXSourceLocation *, unsigned, CXClientData fd) {
			const std::string name = clang::take(clang_getFileName(file));
			if (!name.empty() && name.front() == '/' &&
			    !name.starts_with("/tavik-builtin/"))
				report_line(*static_cast<int *>(fd), read_tag, name);
		},
		&report_fd);
	const int saved = clang_saveTranslationUnit(unit.get(), in.saved.c_str(),
						    clang_defaultSaveOptions(unit.get()));
	if (saved != CXSaveError_None) {
		report_line(report_fd, error_tag,
			    "cannot save the parse (error " + std::to_string(saved) + ")");
		return 1;
	}
	return 0;
}

// A private folder in $TMPDIR (or /tmp) for the saved unit, removed with
// all it holds: a child ended at a limit may leave a half-written file.
std::string scratch_folder()
{
	const char *dir = std::getenv("TMPDIR");
	std::string name = std::string(dir && *dir ? dir : "/tmp") + "/tavik-XXXXXX";
	if (!::mkdtemp(name.data()))
		throw std::system_error(errno, std::generic_category(),
					"cannot create a temporary folder");
	return fs::absolute(name).string();
}

void remove_folder(const std::string &folder)
{
	if (folder.empty())
		return;
	std::error_code ec;
	fs::remove_all(folder, ec);
}

// The lines of the child's report after @tag.
std::vector<std::string> reported(const std::string &report, std::string_view tag)
{
	std::vector<std::string> found;
	std::size_t at = 0;
	while (at < report.size()) {
		auto end = report.find('\n', at);
		if (end == std::string::npos)
			end = report.size();
		const std::string_view line(report.data() + at, end - at);
		if (line.starts_with(tag))
			found.emplace_back(line.substr(tag.size()));
		at = end + 1;
	}
	return found;
}

// The headers not found, on one line: the driver is still read without
// them, but macros and types from them stay unknown.  A header is named
// once in a run, for the first file that misses it.
void note_missing_headers(const std::vector<std::string> &headers, const std::string &file)
{
	static std::mutex lock;
	static std::set<std::string> noted;
	std::string list;
	{
		const std::lock_guard guard(lock);
		for (const auto &header : headers)
			if (noted.insert(header).second)
				list += (list.empty() ? "" : ", ") + header;
	}
	if (list.empty())
		return;
	// One write: files parsed on several threads note theirs at once.
	std::cerr << (std::string(command_name()) + ": note: " + file + ": read without " + list +
		      " (not found; give the build's include folders)\n");
}

} // namespace

std::vector<std::string> database_arguments(const std::string &build_dir, const std::string &file,
					    bool verbose)
{
	auto entry = find_compile_entry(build_dir, file);
	if (!entry) {
		entry = derive_compile_entry(build_dir, file);
		// Once a run for each file, however often it is parsed.
		static std::mutex lock;
		static std::set<std::string> noted;
		bool first = false;
		{
			const std::lock_guard guard(lock);
			first = noted.insert(file).second;
		}
		if (first)
			std::cerr << (std::string(command_name()) + ": note: " + build_dir +
				      "/compile_commands.json has no entry for " + file +
				      (entry ? ": flags derived from the entry of " +
						       entry->derived_from + " (" +
						       entry->derived_how + ")\n"
					     : " (read without the build's flags)\n"));
		if (!entry)
			return {};
	}
	if (verbose && !entry->arguments.dropped.empty()) {
		std::string list;
		for (const auto &arg : entry->arguments.dropped)
			list += (list.empty() ? "" : " ") + arg;
		std::cerr << (std::string(command_name()) + ": " + file +
			      ": build arguments dropped (they write, load or change the "
			      "language, or are not options): " +
			      list + "\n");
	}
	std::vector<std::string> args = entry->arguments.kept;
	args.push_back("-working-directory=" + entry->directory);
	return args;
}

saved_parse::saved_parse(unparsed, const std::string &file, const scan_options &options,
			 const std::string *text)
    : file_(file), text_(text)
{
	std::error_code ec;
	if (!text && !fs::is_regular_file(file, ec))
		throw tool_error(file + ": no such C file");
	// A relative name is the current folder's, whatever folder the build's
	// command runs in.
	path_ = fs::absolute(file).lexically_normal().string();
	args_ = arguments(file, options);
	cleanup_.emplace(cleanup_entry::reserve());
	folder_ = scratch_folder();
	saved_ = (fs::path(folder_) / "unit.ast").string();
	try {
		cleanup_->set_folder(folder_);
	} catch (...) {
		remove_folder(folder_);
		throw;
	}
}

int saved_parse::parse_in_child(int report_fd) const
{
	return parse_and_save({ path_, args_, text_, saved_ }, report_fd);
}

void saved_parse::accept(const child_outcome &outcome) const
{
	if (!outcome.limit.empty())
		throw tool_error(file_ + ": the parse was stopped at its " + outcome.limit);
	if (const auto syntax = reported(outcome.report, syntax_tag); !syntax.empty()) {
		const std::string &first = syntax.front();
		throw tool_error(first.starts_with(path_ + ":") ? file_ + first.substr(path_.size())
								: file_ + ": in " + first);
	}
	if (!outcome.failure.empty()) {
		const auto errors = reported(outcome.report, error_tag);
		throw tool_error(file_ + ": libclang cannot parse it (" +
				 (errors.empty() ? outcome.failure : errors.front()) + ")");
	}
	note_missing_headers(reported(outcome.report, missing_tag), file_);
}

saved_parse::saved_parse(const std::string &file, const scan_options &options,
			 const std::string *text)
    : saved_parse(unparsed {}, file, options, text)
{
	try {
		const auto cache = text ? std::nullopt : cache_of(options);
		const auto key = cache ? cache->key(path_, args_) : std::nullopt;
		if (!key || !take_kept(*cache, *key)) {
			const child_outcome outcome =
				run_limited(options.limits, [this](int report_fd) {
					return parse_in_child(report_fd);
				});
			accept(outcome);
			if (key)
				keep_in(*cache, *key, outcome);
		}
	} catch (...) {
		remove_folder(folder_);
		throw;
	}
	text_ = nullptr;
}

std::vector<saved_parse::parsed_or_error>
saved_parse::parse_all(const std::vector<std::string> &files, const scan_options &options,
		       unsigned jobs)
{
	std::vector<parsed_or_error> out(files.size());
	std::vector<std::shared_ptr<saved_parse>> ready(files.size());
	std::vector<std::size_t> to_parse;
	for (std::size_t i = 0; i < files.size(); ++i)
		try {
			ready[i].reset(new saved_parse(unparsed {}, files[i], options, nullptr));
			to_parse.push_back(i);
		} catch (const tool_error &e) {
			out[i].error = e.what();
		}
	const auto cache = cache_of(options);
	std::vector<std::optional<std::string>> keys(files.size());
	if (cache)
		std::erase_if(to_parse, [&](std::size_t i) {
			keys[i] = cache->key(ready[i]->path_, ready[i]->args_);
			if (!keys[i] || !ready[i]->take_kept(*cache, *keys[i]))
				return false;
			out[i].parse = std::move(ready[i]);
			return true;
		});
	const auto outcomes = run_limited_each(
		options.limits, to_parse.size(), jobs, [&](std::size_t k, int report_fd) {
			return ready[to_parse[k]]->parse_in_child(report_fd);
		});
	for (std::size_t k = 0; k < to_parse.size(); ++k) {
		const std::size_t i = to_parse[k];
		try {
			ready[i]->accept(outcomes[k]);
			if (cache && keys[i])
				ready[i]->keep_in(*cache, *keys[i], outcomes[k]);
			out[i].parse = std::move(ready[i]);
		} catch (const tool_error &e) {
			out[i].error = e.what();
			ready[i].reset(); // its folder goes with it
		}
	}
	return out;
}

std::optional<parse_cache> saved_parse::cache_of(const scan_options &options)
{
	if (options.parse_cache.empty())
		return std::nullopt;
	return parse_cache(options.parse_cache);
}

bool saved_parse::take_kept(const parse_cache &cache, const std::string &key)
{
	const auto entry = cache.find(key);
	if (!entry)
		return false;
	use_kept(entry->saved);
	note_missing_headers(reported(entry->report, missing_tag), file_);
	return true;
}

void saved_parse::keep_in(const parse_cache &cache, const std::string &key,
			  const child_outcome &outcome)
{
	std::string missing;
	for (const auto &header : reported(outcome.report, missing_tag))
		missing += std::string(missing_tag) + header + "\n";
	const auto kept = cache.keep(key, saved_, reported(outcome.report, read_tag), missing);
	if (kept)
		use_kept(*kept);
	else if (!fs::exists(saved_))
		throw tool_error(file_ + ": its parse was lost on the way into the parse cache");
}

void saved_parse::use_kept(const std::string &saved)
{
	remove_folder(folder_);
	folder_.clear();
	saved_ = saved;
}

saved_parse::~saved_parse()
{
	remove_folder(folder_);
}

translation_unit::translation_unit(const std::string &file, const scan_options &options,
				   const std::string *text)
    : translation_unit(std::make_shared<const saved_parse>(file, options, text))
{}

namespace {

// A loaded unit takes several times its saved size in the tool's own process
// (the parse child is bounded by its limits), and more as its probes run.
// The largest power driver of Linux 6.1 saves about 22 MiB with its headers;
// a unit beyond this bound is left out, so that the process stays bounded
// by the units a batch loads.
constexpr std::uintmax_t max_loaded_unit_bytes = std::uintmax_t { 96 } << 20;

void refuse_oversized(const saved_parse &parse)
{
	std::error_code ec;
	const std::uintmax_t size = fs::file_size(parse.saved(), ec);
	if (!ec && size > max_loaded_unit_bytes)
		throw tool_error(parse.file() + ": its parse is " + std::to_string(size >> 20) +
				 " MiB, more than the " +
				 std::to_string(max_loaded_unit_bytes >> 20) +
				 " MiB a driver's loaded parse may take");
}

} // namespace

translation_unit::translation_unit(std::shared_ptr<const saved_parse> parse)
    : parse_(std::move(parse))
{
	refuse_oversized(*parse_);
	{
		// libclang's index turns on LLVM's crash recovery, whose first use
		// sets up shared state without a lock of its own: units loaded on
		// several threads at once make their indexes one at a time.
		static std::mutex index_lock;
		const std::lock_guard guard(index_lock);
		index_.reset(clang_createIndex(0, 0));
	}
	CXTranslationUnit raw = nullptr;
	const CXErrorCode err =
		clang_createTranslationUnit2(index_.get(), parse_->saved().c_str(), &raw);
	unit_.reset(raw);
	if (err != CXError_Success || !unit_)
		throw tool_error(parse_->file() + ": libclang cannot load its parse (error " +
				 std::to_string(int(err)) + ")");
	main_file_ =
		clang::take(clang_getFileName(clang_getFile(unit_.get(), parse_->path().c_str())));
}

void translation_unit::unload()
{
	unit_.reset();
	index_.reset();
}

std::unique_ptr<translation_unit> translation_unit::load_copy() const
{
	return std::make_unique<translation_unit>(parse_);
}

} // namespace tavik::tool
