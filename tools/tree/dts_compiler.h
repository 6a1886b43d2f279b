// SPDX-License-Identifier: GPL-2.0
//
// Compiling a tree's source the way the kernel build does: the C
// preprocessor (cpp -nostdinc -undef -D__DTS__ -x assembler-with-cpp), then
// dtc.
#pragma once

#include "tools/tree/tree_input.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace tavik::tool {

struct dts_build {
	// Searched by #include and /include/ after the source's own folder.
	const std::vector<std::filesystem::path> &include_dirs;
	// Whether the blob gets a __symbols__ node (dtc -@), as a base that
	// overlays refer to by label needs.
	bool symbols;
	// When set, also receives the tree as dtc writes it back as source with
	// each node's and property's positions in the original .dts/.dtsi files
	// (dtc -O dts -T -T), from the same preprocessed text.
	std::string *annotated = nullptr;
	// When set, receives a function that writes that annotated source when
	// called, from the same preprocessed text: the second dtc pass is then
	// paid only by the callers that need it.
	std::function<std::string()> *annotate = nullptr;
};

// Compiles @source (text) into a blob.  The text reaches cpp on its standard
// input, so no file name is ever taken for an option.  Throws tree_error with
// the first cpp or dtc messages (file:line as they report them) on one line.
std::vector<std::uint8_t> compile_dts(const tree_input &source, const dts_build &build);

} // namespace tavik::tool
