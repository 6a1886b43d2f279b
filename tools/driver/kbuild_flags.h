// SPDX-License-Identifier: GPL-2.0
//
// The compiler flags a kernel folder's Makefile adds for its objects, as
// Kbuild reads them: `ccflags-y` (and `ccflags-$(CONFIG_X)` for an option
// the build sets to y or m) for every object of the folder, `CFLAGS_<obj>.o`
// for one object.  `$(srctree)`, `$(src)` and `$(obj)` are expanded to the
// tree and the folder; a flag holding any other make expression is left
// out, never guessed.
#pragma once

#include <set>
#include <string>
#include <vector>

namespace tavik::tool {

struct kbuild_folder_flags {
	std::vector<std::string> folder;  // ccflags-y and the enabled ccflags-$(CONFIG_X)
	std::vector<std::string> object;  // CFLAGS_<object>.o
	std::vector<std::string> skipped; // flags with a make expression not expanded
};

// The flags @folder's Makefile (or Kbuild) gives @object (a file name
// without its folder or suffix).  @tree is the source tree's root (empty:
// unknown, so a flag naming $(srctree) is skipped) and @enabled the
// options the build sets.  No Makefile: no flags.
kbuild_folder_flags folder_flags(const std::string &tree, const std::string &folder,
				 const std::string &object, const std::set<std::string> &enabled);

// The options set to y or m in @build_dir/include/config/auto.conf (none
// when there is no such file).
std::set<std::string> enabled_options(const std::string &build_dir);

// The root of the kernel tree holding @folder: the nearest folder above it
// (or itself) with a Kbuild, a Kconfig and a MAINTAINERS file; empty when
// none.
std::string kernel_tree_of(const std::string &folder);

} // namespace tavik::tool
