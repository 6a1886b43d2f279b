// SPDX-License-Identifier: GPL-2.0
//
// Stack use of a module: each function's frame as the compiler reports it
// (-fstack-usage .su files), and the deepest chain of calls that stays
// inside the module, from the calls (bl) in its machine code.
#pragma once

#include "elf_file.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace tavik::bench {

// Frame sizes by function name (the plain name, without namespaces or
// parameters), from every .su file under @folder.
std::map<std::string, uint64_t> frames_under(const std::string &folder);

struct chain {
	uint64_t bytes = 0;
	std::vector<std::string> functions; // outermost first
};

// The chain of calls within @image whose frames add up to the most.
chain deepest_chain(const elf_file &image, const std::map<std::string, uint64_t> &frames);

// The plain name of a symbol or a function signature: demangled, without
// namespaces, template arguments or parameters.
std::string plain_name(const std::string &symbol);

} // namespace tavik::bench
