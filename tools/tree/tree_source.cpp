// SPDX-License-Identifier: GPL-2.0
#include "tools/tree/tree_source.h"

#include "tools/common/errors.h"
#include "tools/tree/dts_compiler.h"
#include "tools/tree/overlay.h"
#include "tools/tree/tree_input.h"

#include <CLI/CLI.hpp>

#include <iostream>

namespace tavik::tool {

namespace {

// The blob of @file: as read, or compiled from its source.
std::vector<std::uint8_t> blob_of(const std::filesystem::path &file, const tree_options &options,
				  bool symbols, std::string *annotated = nullptr,
				  std::function<std::string()> *annotate = nullptr)
{
	tree_input input = read_tree_input(file);
	// A blob returns here, so the symbols flag has no effect on it and both out-parameters stay as
	// the caller set them. The explicit move is needed because returning a member would otherwise
	// copy it.
	if (input.is_blob)
		return std::move(input.bytes);
	return compile_dts(input, { options.include_dirs, symbols, annotated, annotate });
}

// How messages name @file: standard input as cpp and dtc name it.
std::string display_name(const std::filesystem::path &file)
{
	// Only the exact path "-" matches; "./-" keeps its own name.
	return file == "-" ? std::string(stdin_name) : file.string();
}

// Turns a load_error into a tree_error prefixed with the name, so callers see which input failed.
host::device_tree tree_from(std::vector<std::uint8_t> blob, const std::string &name)
{
	try {
		return host::device_tree::from_blob(std::move(blob));
	} catch (const host::load_error &e) {
		throw tree_error(name + ": " + e.what());
	}
}

// Takes the base by value and replaces it on each pass, so with overlays A then B, B is applied to
// the result of A. The check parse works on a copy, since the loop still needs the bytes.
std::vector<std::uint8_t> with_overlays(std::vector<std::uint8_t> base, const std::string &name,
					const tree_options &options)
{
	(void)tree_from(base, name); // a bad base is reported as such, not as an overlay's fault
	// Each overlay is read, applied and dropped before the next is read.
	for (const auto &file : options.overlays) {
		const overlay_blob overlay { display_name(file), blob_of(file, options, true) };
		base = apply_overlay(base, overlay);
	}
	return base;
}

void show_warnings(const std::string &name, const host::device_tree &tree)
{
	for (const auto &warning : tree.warnings())
		std::cerr << command_name() << ": warning: " << name << ": " << warning << '\n';
}

host::device_tree load_annotated(const std::filesystem::path &file, const tree_options &options,
				 std::string *annotated,
				 std::function<std::string()> *annotate = nullptr)
{
	const std::string name = display_name(file);
	std::vector<std::uint8_t> blob =
		blob_of(file, options, !options.overlays.empty(), annotated, annotate);
	// Symbols were requested above on this same condition, but that reaches only a compiled base;
	// a base blob is used with whatever symbols it already carries.
	if (!options.overlays.empty())
		blob = with_overlays(std::move(blob), name, options);
	host::device_tree tree = tree_from(std::move(blob), name);
	// Only the final tree's warnings are printed; the tree parsed to check the base is discarded
	// along with its own.
	show_warnings(name, tree);
	return tree;
}

} // namespace

// The options are bound by reference, so they must outlive the command's parsing.
void add_tree_options(CLI::App &command, tree_options &options)
{
	// Without allow_extra_args(false), a vector option would go on taking the arguments after its
	// first value, including a positional file name.
	command.add_option("-I", options.include_dirs,
			   "a folder #include searches after the source's own (repeatable)")
		->type_name("DIR")
		->allow_extra_args(false);
	command.add_option("--overlay", options.overlays,
			   "an overlay (.dtbo, or source with /plugin/) applied in order "
			   "(repeatable)")
		->type_name("FILE")
		->allow_extra_args(false);
}

host::device_tree load_tree(const std::filesystem::path &file, const tree_options &options)
{
	return load_annotated(file, options, nullptr);
}

annotated_tree load_annotated_tree(const std::filesystem::path &file, const tree_options &options)
{
	std::string annotated;
	host::device_tree tree = load_annotated(file, options, &annotated);
	return { std::move(tree), std::move(annotated) };
}

} // namespace tavik::tool

namespace tavik::tool {

tree_with_sources load_tree_with_sources(const std::filesystem::path &file,
					 const tree_options &options)
{
	std::function<std::string()> annotate;
	host::device_tree tree = load_annotated(file, options, nullptr, &annotate);
	// An empty std::function throws when called, so a blob gets one that returns an empty string
	// and callers need no check.
	if (!annotate) // a blob: no source lines
		annotate = [] { return std::string(); };
	return { std::move(tree), std::move(annotate) };
}

} // namespace tavik::tool
