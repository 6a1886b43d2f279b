// SPDX-License-Identifier: GPL-2.0
//
// Loading the tree a command reads: a blob as it is, a source preprocessed and
// compiled first, overlays applied over it.
#pragma once

#include "host/device_tree.h"

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace CLI {
class App;
}

namespace tavik::tool {

// How a command's tree is built: the folders a .dts's #include searches after
// its own, and the overlays applied over the base tree, in order.
struct tree_options {
	std::vector<std::filesystem::path> include_dirs;
	std::vector<std::filesystem::path> overlays;
};

// Adds -I DIR and --overlay FILE (both repeatable) to @command.
void add_tree_options(CLI::App &command, tree_options &options);

// Loads @file ("-": standard input), at most max_input_bytes: a blob (told by
// its magic, whatever the name) as it is, source text preprocessed and
// compiled as the kernel build does (with __symbols__ when overlays follow),
// then each overlay applied in order.  No temporary file stays behind.
// Warnings of the loaded tree go to stderr as "<command>: warning: FILE: ...".
// Throws tree_error with a one-line message that names the file and the
// reason.
host::device_tree load_tree(const std::filesystem::path &file, const tree_options &options = {});

// A tree loaded as load_tree() loads it, with the annotated source dtc
// writes back for it (see dts_build::annotated); empty for a blob.  The
// overlays' own lines are not in it.
struct annotated_tree {
	host::device_tree tree;
	std::string annotated;
};
annotated_tree load_annotated_tree(const std::filesystem::path &file, const tree_options &options);

// A tree loaded as load_tree() loads it, and a function that gives its
// annotated source (as annotated_tree holds it) when called: the second
// dtc pass runs only for a caller that needs the lines.
struct tree_with_sources {
	host::device_tree tree;
	std::function<std::string()> annotate;
};
tree_with_sources load_tree_with_sources(const std::filesystem::path &file,
					 const tree_options &options);

} // namespace tavik::tool
