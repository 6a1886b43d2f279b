// SPDX-License-Identifier: GPL-2.0
#include "tools/trace/debug_info.h"

#include "tools/common/errors.h"

#include <elfutils/libdwfl.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <dwarf.h>
#include <fcntl.h>
#include <filesystem>
#include <regex>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>

namespace tavik::tool::trace {

// Splits a caller such as "foo_probe+0x14/0x24 [foo]" into symbol foo_probe, offset 20, size 36
// and module foo. The whole text must have this shape; a trailing space or an upper-case hex digit
// gives nullopt.
std::optional<caller_address> parse_caller(std::string_view text)
{
	static const std::regex shape(
		R"(^([^+\s]+)\+0x([0-9a-f]+)/0x([0-9a-f]+)(?: \[([^\]\s]+)\])?$)");
	std::match_results<std::string_view::const_iterator> m;
	if (!std::regex_match(text.begin(), text.end(), m, shape))
		return std::nullopt;
	caller_address c;
	c.symbol = m.str(1);
	// The pattern admits hex digits of any number, so from_chars() can still fail: a value beyond
	// 64 bits is refused rather than cut short.
	const auto hex = [&m](int i, std::uint64_t &out) {
		const char *first = &*m[i].first;
		return std::from_chars(first, first + m[i].length(), out, 16).ec == std::errc();
	};
	if (!hex(2, c.offset) || !hex(3, c.size))
		return std::nullopt;
	// An empty module stands for the kernel image itself, matching the empty name open_module()
	// leaves on a file that is not relocatable.
	c.module = m[4].matched ? m.str(4) : "";
	return c;
}

// One opened debug file. It owns the libdwfl session, and @mod belongs to that session, so ending
// it in the destructor releases both, also when open_module() throws halfway.
struct debug_info::module {
	std::string file, name, release;
	Dwfl *dwfl = nullptr;
	Dwfl_Module *mod = nullptr;
	// Function symbols by name: (size, address), built at the first lookup.
	std::unordered_map<std::string, std::vector<std::pair<std::uint64_t, Dwarf_Addr>>>
		functions;
	// Kept apart from the table, so that a file without function symbols is not scanned again at
	// each lookup.
	bool indexed = false;
	~module()
	{
		if (dwfl)
			dwfl_end(dwfl);
	}
};

namespace {

// libdwfl takes the address of this pointer, so it must outlive the sessions; null selects the
// library's default search path.
char *no_debuginfo_path = nullptr;
const Dwfl_Callbacks offline_callbacks = {
	.find_elf = dwfl_build_id_find_elf,
	.find_debuginfo = dwfl_standard_find_debuginfo,
	.section_address = dwfl_offline_section_address,
	.debuginfo_path = &no_debuginfo_path,
};

std::string dwfl_message()
{
	const char *msg = dwfl_errmsg(-1);
	return msg ? msg : "unknown error";
}

// The bytes of the section named @name, or empty.
std::string_view section_bytes(Elf *elf, std::string_view name)
{
	// The view returned points into memory libelf owns, so it is valid only while the module's
	// session is open. NOBITS sections are passed over because they have no bytes in the file.
	std::size_t strndx = 0;
	if (elf_getshdrstrndx(elf, &strndx) != 0)
		return {};
	for (Elf_Scn *scn = elf_nextscn(elf, nullptr); scn; scn = elf_nextscn(elf, scn)) {
		GElf_Shdr shdr;
		if (!gelf_getshdr(scn, &shdr) || shdr.sh_type == SHT_NOBITS)
			continue;
		const char *n = elf_strptr(elf, strndx, shdr.sh_name);
		Elf_Data *data = elf_getdata(scn, nullptr);
		if (n && name == n && data && data->d_buf)
			return { static_cast<const char *>(data->d_buf), data->d_size };
	}
	return {};
}

// "key=value" entries of .modinfo.
std::string modinfo(Elf *elf, std::string_view key)
{
	const std::string_view info = section_bytes(elf, ".modinfo");
	for (std::size_t pos = 0; pos < info.size();) {
		// The last entry may lack its NUL, so the end is held to the section's size.
		const std::size_t end = std::min(info.find('\0', pos), info.size());
		const std::string_view entry = info.substr(pos, end - pos);
		// The '=' right after the key is required, so that "name" does not match an entry
		// "namespace=x"; the size test keeps that index inside the entry.
		if (entry.size() > key.size() && entry.substr(0, key.size()) == key &&
		    entry[key.size()] == '=')
			return std::string(entry.substr(key.size() + 1));
		pos = end + 1;
	}
	return {};
}

// The version in vmlinux's linux_banner ("Linux version 6.1.0-28-arm64 (...").
std::string banner_release(Dwfl_Module *mod, Elf *elf)
{
	const int count = dwfl_module_getsymtab(mod);
	for (int i = 0; i < count; ++i) {
		GElf_Sym sym;
		GElf_Word shndx = 0;
		const char *name = dwfl_module_getsym(mod, i, &sym, &shndx);
		if (!name || std::strcmp(name, "linux_banner") != 0)
			continue;
		Elf_Scn *scn = elf_getscn(elf, shndx);
		GElf_Shdr shdr;
		Elf_Data *data = scn ? elf_getdata(scn, nullptr) : nullptr;
		if (!data || !gelf_getshdr(scn, &shdr) || sym.st_value < shdr.sh_addr)
			return {};
		GElf_Addr bias = 0;
		dwfl_module_getelf(mod, &bias);
		// Turns the symbol's address into an offset in its section: with no bias, a symbol at
		// 0x1040 in a section at 0x1000 lies at 0x40. If the subtraction wraps, the huge result
		// fails the size test below.
		const std::uint64_t at = sym.st_value - bias - shdr.sh_addr;
		if (at >= data->d_size)
			return {};
		// Bounded by both the symbol's size and the bytes left in the section, since the text is
		// not searched for a NUL.
		const std::string_view banner(
			static_cast<const char *>(data->d_buf) + at,
			std::min<std::size_t>(sym.st_size, data->d_size - at));
		constexpr std::string_view prefix = "Linux version ";
		if (banner.substr(0, prefix.size()) != prefix)
			return {};
		const std::string_view rest = banner.substr(prefix.size());
		return std::string(rest.substr(0, rest.find(' ')));
	}
	return {};
}

// A module's name as the kernel prints it in %pS: .modinfo's name=, or the
// file's stem with '-' as '_' (as kbuild names modules).
std::string module_name(Elf *elf, const std::string &file)
{
	std::string name = modinfo(elf, "name");
	if (name.empty())
		name = std::filesystem::path(file).stem().string();
	// resolve() compares names exactly, so my-driver.ko has to become my_driver to match a
	// caller's [my_driver].
	std::replace(name.begin(), name.end(), '-', '_');
	return name;
}

void refuse_non_regular(const std::string &file)
{
	// O_NONBLOCK lets the open of a FIFO without a writer return at once, so that fstat() can tell
	// what it is.
	const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
	if (fd < 0)
		throw tool_error(file + ": cannot open it (" + std::strerror(errno) + ")");
	// Zeroed so that when fstat() fails the mode is not a folder's, and the message falls to "not
	// a regular file".
	struct stat st {};
	const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
	::close(fd);
	if (!regular)
		throw tool_error(file + (S_ISDIR(st.st_mode) ? ": a folder, not a file"
							     : ": not a regular file"));
}

std::unique_ptr<debug_info::module> open_module(const std::string &file)
{
	// libdwfl opens it blocking: a FIFO no one writes is refused first.
	refuse_non_regular(file);
	auto m = std::make_unique<debug_info::module>();
	m->file = file;
	m->dwfl = dwfl_begin(&offline_callbacks);
	if (!m->dwfl)
		throw tool_error(file + ": " + dwfl_message());
	dwfl_report_begin(m->dwfl);
	// The descriptor -1 has libdwfl open the file by its name. The report must be ended before the
	// module is queried.
	m->mod = dwfl_report_offline(m->dwfl, file.c_str(), file.c_str(), -1);
	if (!m->mod || dwfl_report_end(m->dwfl, nullptr, nullptr) != 0)
		throw tool_error(file + ": not an ELF file with debug info: " + dwfl_message());
	GElf_Addr bias = 0;
	Elf *elf = dwfl_module_getelf(m->mod, &bias);
	Dwarf_Addr dwbias = 0;
	if (!elf || !dwfl_module_getdwarf(m->mod, &dwbias))
		throw tool_error(file + ": holds no DWARF debug info (build with -g)");
	GElf_Ehdr ehdr;
	// A relocatable file is taken as a kernel module, with its release the first word of vermagic
	// ("6.1.0 SMP" gives 6.1.0). Any other file is taken as vmlinux: its name stays empty and its
	// release comes from the banner.
	const bool relocatable = gelf_getehdr(elf, &ehdr) && ehdr.e_type == ET_REL;
	if (relocatable) {
		m->name = module_name(elf, file);
		const std::string vermagic = modinfo(elf, "vermagic");
		m->release = vermagic.substr(0, vermagic.find(' '));
	} else {
		m->release = banner_release(m->mod, elf);
	}
	return m;
}

std::string hex(std::uint64_t n)
{
	char buf[24];
	const auto end = std::to_chars(buf, buf + sizeof(buf), n, 16).ptr;
	return "0x" + std::string(buf, end);
}

void index_functions(debug_info::module &m)
{
	const int count = dwfl_module_getsymtab(m.mod);
	for (int i = 0; i < count; ++i) {
		GElf_Sym sym;
		GElf_Addr addr = 0;
		const char *name =
			dwfl_module_getsym_info(m.mod, i, &sym, &addr, nullptr, nullptr, nullptr);
		// Sizes are kept beside addresses because a name alone does not identify a function;
		// function_addresses() filters on them.
		if (name && GELF_ST_TYPE(sym.st_info) == STT_FUNC)
			m.functions[name].emplace_back(sym.st_size, addr);
	}
	m.indexed = true;
}

// The addresses of the functions @c names, of its size: several when copies
// of one function (a header's inline emitted out of line) share the name.
std::vector<Dwarf_Addr> function_addresses(debug_info::module &m, const caller_address &c)
{
	// resolve() is const yet can fill this index, as constness does not reach through the pointers
	// in modules_.
	if (!m.indexed)
		index_functions(m);
	std::vector<Dwarf_Addr> found;
	const auto it = m.functions.find(c.symbol);
	if (it != m.functions.end())
		for (const auto &[size, addr] : it->second)
			if (size == c.size)
				found.push_back(addr);
	return found;
}

// The file a DW_AT_call_file index names in @cu's line table.
std::string call_file(Dwarf_Die *cu, Dwarf_Word index)
{
	Dwarf_Files *files = nullptr;
	std::size_t count = 0;
	// An index outside the table gives an empty name; the frame is still added with its line.
	if (dwarf_getsrcfiles(cu, &files, &count) != 0 || index >= count)
		return {};
	const char *name = dwarf_filesrc(files, index, nullptr, nullptr);
	return name ? name : "";
}

// The call sites of the functions inlined at @pc, innermost first.
void inlined_call_sites(Dwfl_Module *mod, Dwarf_Addr pc, std::vector<source_line> &frames)
{
	Dwarf_Addr bias = 0;
	Dwarf_Die *cu = dwfl_module_addrdie(mod, pc, &bias);
	Dwarf_Die *scopes = nullptr;
	// Debug entries hold addresses without the load bias, hence pc - bias. On failure the count is
	// not positive and the loop is skipped, and freeing a null @scopes does nothing.
	const int n = cu ? dwarf_getscopes(cu, pc - bias, &scopes) : 0;
	for (int i = 0; i < n; ++i) {
		if (dwarf_tag(&scopes[i]) != DW_TAG_inlined_subroutine)
			continue;
		Dwarf_Attribute attr;
		Dwarf_Word file = 0, line = 0;
		// A frame needs both attributes; an inlined scope lacking either is left out.
		if (dwarf_formudata(dwarf_attr(&scopes[i], DW_AT_call_file, &attr), &file) != 0 ||
		    dwarf_formudata(dwarf_attr(&scopes[i], DW_AT_call_line, &attr), &line) != 0)
			continue;
		frames.push_back({ call_file(cu, file), static_cast<unsigned>(line) });
	}
	free(scopes); // NOLINT(cppcoreguidelines-no-malloc): libdw's allocation
}

// The lines of the call at @pc, innermost first; empty when the line table
// has none.
std::vector<source_line> frames_at(Dwfl_Module *mod, Dwarf_Addr pc)
{
	Dwfl_Line *line = dwfl_module_getsrc(mod, pc);
	int lineno = 0;
	const char *file =
		line ? dwfl_lineinfo(line, nullptr, &lineno, nullptr, nullptr, nullptr) : nullptr;
	if (!file)
		return {};
	// The line table gives the innermost line, and call sites follow outward: for a header's
	// wrapper inlined into a driver, first the header's line, then the driver's line that calls
	// it.
	std::vector<source_line> frames { { file, static_cast<unsigned>(lineno) } };
	inlined_call_sites(mod, pc, frames);
	return frames;
}

} // namespace

debug_info::debug_info(const std::vector<std::string> &files)
{
	// The first file that cannot be used throws, and the modules already opened are released with
	// the vector.
	for (const auto &file : files)
		modules_.push_back(open_module(file));
}

// Defaulted here, where module is a complete type, as deleting it requires.
debug_info::~debug_info() = default;

resolution debug_info::resolve(const caller_address &caller) const
{
	resolution r;
	module *m = nullptr;
	// There is no break, so of two files with the same name the one given last is used.
	for (const auto &candidate : modules_)
		if (candidate->name == caller.module)
			m = candidate.get();
	if (!m) {
		r.why_not = caller.module.empty()
				    ? "no vmlinux given with --debug-info"
				    : "no debug info given for the module " + caller.module;
		return r;
	}
	// An offset equal to the size is accepted: a call that ends the function returns to the byte
	// just past it, and the lookup is one byte earlier. Offset 0 would look before the function.
	if (caller.offset == 0 || caller.offset > caller.size) {
		r.why_not = "the offset is not a return address inside " + caller.symbol;
		return r;
	}
	const auto starts = function_addresses(*m, caller);
	if (starts.empty())
		r.why_not = m->file + ": no function " + caller.symbol + " of size " +
			    hex(caller.size) +
			    (m->functions.contains(caller.symbol)
				     ? " (one of another size: the debug info of another build?)"
				     : " in its symbols");
	for (const Dwarf_Addr start : starts) {
		// The return address follows the call: the call is the byte before it.
		const auto frames = frames_at(m->mod, start + caller.offset - 1);
		// The caller's text cannot tell copies of one name and size apart, so the frames count
		// only if every copy gives the same ones. One copy without a line, or with other lines,
		// clears the result and leaves the reason.
		if (frames.empty() || (!r.frames.empty() && frames != r.frames)) {
			r.frames.clear();
			r.why_not = m->file +
				    (frames.empty() ? ": no line for "
						    : ": copies of one name at other lines: ") +
				    caller.symbol + "+" + hex(caller.offset);
			break;
		}
		r.frames = frames;
	}
	return r;
}

std::vector<debug_info::module_release> debug_info::releases() const
{
	std::vector<module_release> out;
	for (const auto &m : modules_)
		out.push_back({ m->file, m->name.empty() ? "vmlinux" : m->name, m->release });
	return out;
}

} // namespace tavik::tool::trace
