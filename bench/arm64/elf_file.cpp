// SPDX-License-Identifier: GPL-2.0
#include "elf_file.h"

#include <elf.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace tavik::bench {
namespace {

std::vector<uint8_t> read_all(const std::string &path)
{
	std::ifstream in(path, std::ios::binary);
	if (!in)
		throw std::runtime_error(path + ": cannot open");
	return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
}

// Copies a T out with memcpy, because an ELF offset need not be aligned for T. The bounds test
// subtracts instead of adding, so a huge offset cannot wrap past it: a 64-byte header at offset 40
// of a 100-byte file finds only 60 bytes and throws.
template <typename T>
T at(const std::vector<uint8_t> &file, uint64_t offset, const std::string &path)
{
	if (offset > file.size() || file.size() - offset < sizeof(T))
		throw std::runtime_error(path + ": truncated ELF file");
	T value;
	std::memcpy(&value, file.data() + offset, sizeof(T));
	return value;
}

// An index past the end of the file gives an empty name, and a name without a terminator ends with
// the file.
std::string name_at(const std::vector<uint8_t> &file, uint64_t table, uint64_t index)
{
	const auto start = table + index;
	if (start >= file.size())
		return {};
	const auto *text = reinterpret_cast<const char *>(file.data() + start);
	return { text, strnlen(text, file.size() - start) };
}

} // namespace

elf_file::elf_file(const std::string &path)
{
	const auto file = read_all(path);
	const auto header = at<Elf64_Ehdr>(file, 0, path);
	if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 ||
	    header.e_ident[EI_CLASS] != ELFCLASS64)
		throw std::runtime_error(path + ": not a 64-bit ELF file");

	for (unsigned i = 0; i < header.e_phnum; i++) {
		const auto ph = at<Elf64_Phdr>(
			file, header.e_phoff + uint64_t { i } * header.e_phentsize, path);
		if (ph.p_type != PT_LOAD || ph.p_memsz == 0)
			continue;
		if (ph.p_filesz > ph.p_memsz || ph.p_offset + ph.p_filesz > file.size())
			throw std::runtime_error(path + ": segment outside the file");
		// The bytes past p_filesz keep this zero fill: 0x10 file bytes in 0x30 of memory leave
		// 0x20 zeros.
		segment s { ph.p_vaddr, std::vector<uint8_t>(ph.p_memsz, 0) };
		std::memcpy(s.bytes.data(), file.data() + ph.p_offset, ph.p_filesz);
		segments_.push_back(std::move(s));
	}

	// All headers are loaded first, since e_shstrndx and sh_link may refer to any of them.
	std::vector<Elf64_Shdr> shdrs;
	for (unsigned i = 0; i < header.e_shnum; i++)
		shdrs.push_back(at<Elf64_Shdr>(
			file, header.e_shoff + uint64_t { i } * header.e_shentsize, path));
	// Without section names the symbols are not read either, so address_of throws for every name.
	if (header.e_shstrndx >= shdrs.size())
		return;
	const auto names = shdrs[header.e_shstrndx].sh_offset;
	for (const auto &sh : shdrs) {
		// Sections that share a name add up to one total.
		sections_[name_at(file, names, sh.sh_name)] += sh.sh_size;
		if (sh.sh_type != SHT_SYMTAB || sh.sh_link >= shdrs.size())
			continue;
		const auto strings = shdrs[sh.sh_link].sh_offset;
		for (uint64_t off = 0; off + sizeof(Elf64_Sym) <= sh.sh_size;
		     off += sizeof(Elf64_Sym)) {
			const auto sym = at<Elf64_Sym>(file, sh.sh_offset + off, path);
			if (sym.st_shndx == SHN_UNDEF || sym.st_name == 0)
				continue;
			// When a name occurs more than once, the last entry wins.
			symbols_[name_at(file, strings, sym.st_name)] = { sym.st_value,
									  sym.st_size };
		}
	}
}

uint64_t elf_file::address_of(const std::string &name) const
{
	const auto it = symbols_.find(name);
	if (it == symbols_.end())
		throw std::runtime_error("no symbol " + name);
	return it->second.address;
}

} // namespace tavik::bench
