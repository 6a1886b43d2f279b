// SPDX-License-Identifier: GPL-2.0
#include "stack.h"

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <set>
#include <stdexcept>

namespace tavik::bench {
namespace {

// "int ns::name<T>(args) [with ...]" -> "name"
std::string base_of(std::string signature)
{
	// Removed first, because its own parenthesis would otherwise be taken for the start of the
	// parameters.
	static const std::string anonymous = "(anonymous namespace)::";
	for (auto at = signature.find(anonymous); at != std::string::npos;
	     at = signature.find(anonymous))
		signature.erase(at, anonymous.size());
	std::string head = signature.substr(0, signature.find('('));
	if (const auto t = head.find('<'); t != std::string::npos)
		head = head.substr(0, t);
	// Drops the return type and the namespaces together: "int ns::name" leaves "name".
	if (const auto s = head.find_last_of(" :"); s != std::string::npos)
		head = head.substr(s + 1);
	return head;
}

struct text_function {
	std::string name;
	uint64_t address, size;
};

std::vector<text_function> functions_of(const elf_file &image)
{
	const auto begin = image.address_of("__text_begin"), end = image.address_of("__text_end");
	std::vector<text_function> all;
	// The size test drops labels and markers that have an address but no code. Aliases stay, each
	// under its own name.
	for (const auto &[name, f] : image.symbols())
		if (f.size > 0 && f.address >= begin && f.address < end)
			all.push_back({ name, f.address, f.size });
	std::sort(all.begin(), all.end(),
		  [](const auto &a, const auto &b) { return a.address < b.address; });
	return all;
}

uint32_t word_at(const elf_file &image, uint64_t address)
{
	for (const auto &s : image.segments())
		if (address >= s.address && address + 4 <= s.address + s.bytes.size()) {
			uint32_t w;
			std::memcpy(&w, s.bytes.data() + (address - s.address), 4);
			return w;
		}
	throw std::runtime_error("code outside the image's segments");
}

// The functions of @image each function calls with bl.
std::map<std::string, std::set<std::string>> calls_of(const elf_file &image,
						      const std::vector<text_function> &functions)
{
	// Gives null for an address outside the module's functions, which is how calls to kernel
	// services drop out. Of several aliases at one address the first is returned.
	auto containing = [&](uint64_t address) -> const text_function * {
		for (const auto &f : functions)
			if (address >= f.address && address < f.address + f.size)
				return &f;
		return nullptr;
	};
	std::map<std::string, std::set<std::string>> calls;
	for (const auto &f : functions) {
		// Creates an empty entry, so that calls.at() also finds functions that call nothing.
		calls[f.name];
		for (uint64_t pc = f.address; pc < f.address + f.size; pc += 4) {
			const auto w = word_at(image, pc);
			if ((w & 0xfc000000u) != 0x94000000u) // bl imm26
				continue;
			// The left shift drops the opcode and brings the sign of imm26 to bit 31; the
			// arithmetic right shift extends it and leaves the offset in bytes. 0x94000002 gives 8
			// and 0x97ffffff gives -4.
			const int64_t offset = static_cast<int32_t>(w << 6) >> 4; // imm26 * 4
			if (const auto *callee = containing(pc + offset))
				calls[f.name].insert(callee->name);
		}
	}
	return calls;
}

} // namespace

// A name that does not demangle, such as a C symbol or a full signature, goes to base_of as it is.
// The demangler allocates with malloc, hence the free deleter.
std::string plain_name(const std::string &symbol)
{
	int status = 0;
	const std::unique_ptr<char, decltype(&std::free)> demangled(
		abi::__cxa_demangle(symbol.c_str(), nullptr, nullptr, &status), &std::free);
	return base_of(status == 0 && demangled ? std::string(demangled.get()) : symbol);
}

std::map<std::string, uint64_t> frames_under(const std::string &folder)
{
	std::map<std::string, uint64_t> frames;
	for (const auto &entry : std::filesystem::recursive_directory_iterator(folder)) {
		if (entry.path().extension() != ".su")
			continue;
		std::ifstream in(entry.path());
		// file:line:column:function<TAB>bytes<TAB>qualifiers
		for (std::string line; std::getline(in, line);) {
			const auto tab = line.find('\t');
			if (tab == std::string::npos)
				continue;
			// gcc writes file:line:column:, clang file:line:
			static const std::regex place("^[^:]*:[0-9]+:(?:[0-9]+:)?");
			const auto where = std::regex_replace(line.substr(0, tab), place, "");
			// Parsing stops at the tab before the qualifiers.
			const auto bytes = std::strtoull(line.c_str() + tab + 1, nullptr, 10);
			// gcc names a C++ function by its signature, clang by its symbol.
			auto &frame = frames[plain_name(where)];
			// Overloads and template instances share one plain name, so the largest frame stands
			// for all: 32 and 48 give 48.
			frame = std::max<uint64_t>(frame, bytes);
		}
	}
	return frames;
}

chain deepest_chain(const elf_file &image, const std::map<std::string, uint64_t> &frames)
{
	const auto functions = functions_of(image);
	const auto calls = calls_of(image, functions);
	// A function without a reported frame is an error, since counting it as 0 would understate the
	// chain.
	auto frame_of = [&](const std::string &symbol) -> uint64_t {
		const auto it = frames.find(plain_name(symbol));
		if (it == frames.end())
			throw std::runtime_error("no stack usage reported for " + symbol);
		return it->second;
	};
	std::map<std::string, chain> memo;
	std::set<std::string> active;
	// Takes itself as a parameter because a lambda cannot call itself by name. Results are kept in
	// memo, so a function reached along several paths is worked out once.
	auto deepest_from = [&](auto &self, const std::string &f) -> chain {
		if (const auto it = memo.find(f); it != memo.end())
			return it->second;
		// active holds the functions on the current path; meeting one again means a cycle, whose
		// depth has no bound.
		if (!active.insert(f).second)
			throw std::runtime_error("recursion through " + f);
		chain below;
		for (const auto &callee : calls.at(f)) {
			auto c = self(self, callee);
			// Only a strictly larger chain replaces the current one, so on a tie the callee first
			// in name order stays.
			if (c.bytes > below.bytes)
				below = std::move(c);
		}
		active.erase(f);
		// If f uses 32 bytes and calls functions needing 16 and 48, the result is 80 bytes,
		// through the second.
		below.bytes += frame_of(f);
		below.functions.insert(below.functions.begin(), plain_name(f));
		return memo[f] = below;
	};
	chain deepest;
	// Each function is tried as the outermost one, as the search does not assume which are entered
	// from outside.
	for (const auto &f : functions) {
		auto c = deepest_from(deepest_from, f.name);
		if (c.bytes > deepest.bytes)
			deepest = std::move(c);
	}
	return deepest;
}

} // namespace tavik::bench
