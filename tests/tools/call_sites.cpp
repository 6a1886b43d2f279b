// SPDX-License-Identifier: GPL-2.0
#include "call_sites.h"

#include <elf.h>
#include <fcntl.h>
#include <gelf.h>
#include <libelf.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <stdexcept>

namespace {

// Owns the descriptor and the libelf handle as a pair; copying is deleted because each copy's
// destructor would release both again.
struct elf_file {
	int fd = -1;
	Elf *elf = nullptr;
	explicit elf_file(const std::string &path)
	{
		// libelf requires this version handshake before elf_begin will work.
		elf_version(EV_CURRENT);
		fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
		elf = fd < 0 ? nullptr : elf_begin(fd, ELF_C_READ, nullptr);
		if (!elf)
			throw std::runtime_error(path + ": cannot read the object");
	}
	~elf_file()
	{
		// The handle goes first, since libelf may still use the descriptor until elf_end.
		elf_end(elf);
		::close(fd);
	}
	elf_file(const elf_file &) = delete;
	elf_file &operator=(const elf_file &) = delete;
};

struct symbol {
	std::string name;
	GElf_Sym sym;
};

// Keeps every entry of the first SHT_SYMTAB in table order, unnamed ones included, because
// call_sites() indexes the result with a relocation's symbol number. Without such a table the
// result is empty, and so no site is recorded.
std::vector<symbol> symbols(Elf *elf)
{
	for (Elf_Scn *scn = elf_nextscn(elf, nullptr); scn; scn = elf_nextscn(elf, scn)) {
		GElf_Shdr shdr;
		if (!gelf_getshdr(scn, &shdr) || shdr.sh_type != SHT_SYMTAB)
			continue;
		Elf_Data *data = elf_getdata(scn, nullptr);
		std::vector<symbol> out;
		for (std::size_t i = 0; i < shdr.sh_size / shdr.sh_entsize; ++i) {
			GElf_Sym sym;
			gelf_getsym(data, static_cast<int>(i), &sym);
			const char *name = elf_strptr(elf, shdr.sh_link, sym.st_name);
			out.push_back({ name ? name : "", sym });
		}
		return out;
	}
	return {};
}

// A call instruction, not a tail call's jump: x86-64's call rel32 (0xe8
// before the relocated field) or arm64's bl.
bool is_call(unsigned machine, unsigned type, const Elf_Data *code, std::uint64_t at)
{
	// On arm64 the relocation type alone separates bl from a plain b; x86-64 jumps can share the
	// call's types, so there the opcode byte decides.
	if (machine == EM_AARCH64)
		return type == R_AARCH64_CALL26;
	return machine == EM_X86_64 && (type == R_X86_64_PLT32 || type == R_X86_64_PC32) &&
	       at > 0 && at <= code->d_size &&
	       static_cast<const unsigned char *>(code->d_buf)[at - 1] == 0xe8;
}

std::string hex(std::uint64_t n)
{
	char buf[24];
	std::snprintf(buf, sizeof(buf), "0x%llx", static_cast<unsigned long long>(n));
	return buf;
}

} // namespace

std::map<std::string, std::vector<std::string>> call_sites(const std::string &object,
							   const std::string &module)
{
	const elf_file file(object);
	GElf_Ehdr ehdr;
	gelf_getehdr(file.elf, &ehdr);
	const auto syms = symbols(file.elf);
	std::map<std::string, std::vector<std::string>> sites;
	for (Elf_Scn *scn = elf_nextscn(file.elf, nullptr); scn; scn = elf_nextscn(file.elf, scn)) {
		GElf_Shdr shdr;
		if (!gelf_getshdr(scn, &shdr) || shdr.sh_type != SHT_RELA)
			continue;
		Elf_Data *relocs = elf_getdata(scn, nullptr);
		// For SHT_RELA, sh_info is the section being patched, which r_offset and st_value are both
		// relative to in a relocatable object.
		Elf_Data *code = elf_getdata(elf_getscn(file.elf, shdr.sh_info), nullptr);
		for (std::size_t i = 0; i < shdr.sh_size / shdr.sh_entsize; ++i) {
			GElf_Rela r;
			gelf_getrela(relocs, static_cast<int>(i), &r);
			if (!is_call(ehdr.e_machine, GELF_R_TYPE(r.r_info), code, r.r_offset))
				continue;
			// Both instructions end 4 bytes after the relocated field's start.
			const std::uint64_t ret = r.r_offset + 4;
			// A call ending a function returns to the function's end, hence the inclusive upper
			// bound; the strict lower one keeps it from the next function. With st_value 0x40,
			// st_size 0x30 and r_offset 0x51, ret is 0x55, giving "+0x15/0x30". Aliases covering
			// the same range each add an entry.
			for (const auto &f : syms)
				if (GELF_ST_TYPE(f.sym.st_info) == STT_FUNC &&
				    f.sym.st_shndx == shdr.sh_info && f.sym.st_value < ret &&
				    ret <= f.sym.st_value + f.sym.st_size)
					sites[syms[GELF_R_SYM(r.r_info)].name].push_back(
						f.name + "+" + hex(ret - f.sym.st_value) + "/" +
						hex(f.sym.st_size) + " [" + module + "]");
		}
	}
	return sites;
}
