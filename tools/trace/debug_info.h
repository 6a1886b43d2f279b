// SPDX-License-Identifier: GPL-2.0
//
// Turning a trace's caller ("symbol+0xoff/0xsize [module]", as %pS prints a
// return address) into the source lines of the call, with the DWARF of the
// module (an ET_REL .ko or .o) or of vmlinux, read through elfutils' libdwfl.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavik::tool::trace {

struct caller_address {
	std::string symbol;
	std::uint64_t offset = 0, size = 0;
	std::string module; // "" for vmlinux
};

// Parses %pS's text; none when it is not of that shape.
std::optional<caller_address> parse_caller(std::string_view text);

struct source_line {
	std::string file; // as the debug info names it
	unsigned line = 0;
	bool operator==(const source_line &) const = default;
};

struct resolution {
	// The call's position, innermost first: the line of the call
	// instruction, then the line of each inlined function's call site.
	std::vector<source_line> frames;
	std::string why_not; // when frames is empty
};

// The debug info of the files given; each file is one module.
class debug_info {
public:
	// Throws tool_error for a file that cannot be read or holds no DWARF.
	explicit debug_info(const std::vector<std::string> &files);
	~debug_info();
	debug_info(const debug_info &) = delete;
	debug_info &operator=(const debug_info &) = delete;

	resolution resolve(const caller_address &caller) const;

	struct module_release {
		std::string file, module;
		std::string release; // vermagic's first word or linux_banner's version; "" if none
	};
	std::vector<module_release> releases() const;

	struct module;

private:
	std::vector<std::unique_ptr<module>> modules_;
};

} // namespace tavik::tool::trace
