// SPDX-License-Identifier: GPL-2.0
#include "machine.h"

#include <unicorn/unicorn.h>

#include <stdexcept>

namespace tavik::bench {
namespace {

constexpr uint64_t page = 0x1000;
constexpr uint64_t stubs_base = 0x100000; // image.lds puts the services here
constexpr uint64_t return_address = 0x300000;
constexpr uint64_t stack_top = 0x810000, stack_size = 0x10000;
constexpr uint64_t shadow_stack = 0x900000; // x18 under the shadow call stack
constexpr uint64_t task = 0xa00000;	    // sp_el0: the stack protector's canary is in it
constexpr uint32_t ret_instruction = 0xd65f03c0;
constexpr int64_t einval = 22;
// Bounds one call, so a function that loops forever still ends; call() then sees that the PC never
// reached return_address.
constexpr uint64_t step_limit = 100000;
constexpr uint64_t text_in_property = 12; // what the text "12" converts to

void check(uc_err err, const char *what)
{
	if (err != UC_ERR_OK)
		throw std::runtime_error(std::string(what) + ": " + uc_strerror(err));
}

// Works because page is a power of two: 0x1001 becomes 0x2000, while 0x1000 stays as it is.
uint64_t round_up(uint64_t n)
{
	return (n + page - 1) & ~(page - 1);
}

// In calling-convention order: call() fills these from its arguments, and the _printk service
// reads its variadic arguments from them.
const int argument_regs[] = { UC_ARM64_REG_X0, UC_ARM64_REG_X1, UC_ARM64_REG_X2, UC_ARM64_REG_X3,
			      UC_ARM64_REG_X4, UC_ARM64_REG_X5, UC_ARM64_REG_X6, UC_ARM64_REG_X7 };

} // namespace

// The services as they answer for a property that reads well (4 cells, 4
// strings, each "12") or, on failure, as for a property that is missing.
const std::map<std::string, machine::service> &machine::services()
{
	using m = machine;
	// Wraps an answer so that how_ is read at the time of the call, not when the table is built.
	// One table can then serve both outcomes.
	auto fails_or = [](auto answer) {
		return [answer](m &s) -> int64_t {
			return s.how_ == outcome::failure ? -einval : answer(s);
		};
	};
	// Fills x3 elements of cell bytes each at the address in x2 and returns their number. Only the
	// low bytes of each value are stored, so on a little-endian host four u8 elements become 04 05
	// 06 07, and u16 elements start at 0x0304.
	auto array = [fails_or](uint64_t cell) {
		return fails_or([cell](m &s) -> int64_t {
			const auto n = s.reg(UC_ARM64_REG_X3);
			for (uint64_t i = 0; i < n; i++) {
				const uint32_t v = 0x01020304u + i;
				s.write(s.reg(UC_ARM64_REG_X2) + i * cell, &v, cell);
			}
			return static_cast<int64_t>(n);
		});
	};
	auto store_text = [](m &s, uint64_t slot) {
		const uint64_t text = fixture_addresses::text;
		s.write(slot, &text, sizeof(text));
	};
	// Built once and shared by every machine, which is why each service takes the machine as a
	// parameter and captures none.
	static const std::map<std::string, service> all = {
		{ "_printk",
		  [](m &s) -> int64_t {
			  const auto format = s.string_at(s.reg(UC_ARM64_REG_X0));
			  std::string record = format;
			  // x0 holds the format, so the first conversion takes its argument from x1.
			  size_t next = 1;
			  // Stopping one short of the end keeps format[++i] inside the string when the format
			  // ends in a percent sign.
			  for (size_t i = 0; i + 1 < format.size(); i++) {
				  if (format[i] != '%')
					  continue;
				  // Only the character after the percent sign is examined: s is followed as a
				  // pointer and quoted, anything else is logged as an unsigned 32-bit number, so
				  // -22 reads 4294967274.
				  const auto arg = s.reg(argument_regs[next++]);
				  record += format[++i] == 's'
						    ? " \"" + s.string_at(arg) + "\""
						    : " " + std::to_string(
								    static_cast<uint32_t>(arg));
			  }
			  s.current_.log.push_back(record);
			  return 0;
		  } },
		{ "kstrtoint", fails_or([](m &s) -> int64_t {
			  const int32_t v = text_in_property;
			  s.write(s.reg(UC_ARM64_REG_X2), &v, sizeof(v));
			  return 0;
		  }) },
		{ "of_find_compatible_node",
		  [](m &) -> int64_t { return fixture_addresses::node; } },
		{ "of_node_put", [](m &) -> int64_t { return 0; } },
		{ "of_property_count_elems_of_size", fails_or([](m &) -> int64_t { return 4; }) },
		{ "of_property_read_string", fails_or([store_text](m &s) -> int64_t {
			  store_text(s, s.reg(UC_ARM64_REG_X2));
			  return 0;
		  }) },
		{ "of_property_read_string_helper", fails_or([store_text](m &s) -> int64_t {
			  // A null output array asks only for the number of strings; otherwise one slot is
			  // filled and 1 is returned.
			  if (s.reg(UC_ARM64_REG_X2) == 0)
				  return 4;
			  store_text(s, s.reg(UC_ARM64_REG_X2));
			  return 1;
		  }) },
		{ "of_property_read_variable_u8_array", array(1) },
		{ "of_property_read_variable_u16_array", array(2) },
		{ "of_property_read_variable_u32_array", array(4) },
		{ "__stack_chk_fail",
		  [](m &) -> int64_t { throw std::runtime_error("the stack protector fired"); } },
	};
	return all;
}

machine::machine(const elf_file &image) : image_(image)
{
	check(uc_open(UC_ARCH_ARM64, UC_MODE_ARM, &uc_), "uc_open");
	for (const auto &s : image.segments()) {
		// The emulator maps whole pages, so the range is widened at both ends: 0x100 bytes at
		// 0x1234 map 0x1000 to 0x2000. Two segments must not share a page, as overlapping mappings
		// are refused.
		const auto base = s.address & ~(page - 1);
		map(base, round_up(s.address + s.bytes.size()) - base);
		write(s.address, s.bytes.data(), s.bytes.size());
	}
	text_begin_ = image.address_of("__text_begin");
	text_end_ = image.address_of("__text_end");

	map(stubs_base, page);
	// Every slot is a ret: the hook sets x0 before the instruction runs, and the ret then goes
	// back to the caller.
	for (uint64_t a = stubs_base; a < stubs_base + page; a += 4)
		write(a, &ret_instruction, 4);
	// Services the image does not name are skipped, since address_of would throw for them.
	for (const auto &[name, answer] : services())
		if (image.symbols().count(name))
			stubs_[image.address_of(name)] = answer;

	// One page holds every fixture address, from tag up to node.
	map(fixture_addresses::tag & ~(page - 1), page);
	map(return_address, page);
	map(stack_top - stack_size, stack_size);
	map(shadow_stack, page);
	map(task, page);
	write(return_address, &ret_instruction, 4);
	// The sizes count the terminating NUL, which string_at and the image's own code rely on.
	write(fixture_addresses::tag, "bench", 6);
	write(fixture_addresses::prop, "prop", 5);
	write(fixture_addresses::compatible, "acme,pmic", 10);
	write(fixture_addresses::text, "12", 3);

	uc_hook hook;
	// Hook ranges include their last address, hence the - 1. The hook keeps this as its user
	// pointer, so the machine must stay at one address.
	check(uc_hook_add(
		      uc_, &hook, UC_HOOK_CODE,
		      reinterpret_cast<void *>(+[](uc_engine *, uint64_t pc, uint32_t, void *self) {
			      static_cast<machine *>(self)->count(pc);
		      }),
		      this, text_begin_, text_end_ - 1),
	      "uc_hook_add");
	check(uc_hook_add(
		      uc_, &hook, UC_HOOK_CODE,
		      reinterpret_cast<void *>(+[](uc_engine *, uint64_t pc, uint32_t, void *self) {
			      static_cast<machine *>(self)->serve(pc);
		      }),
		      this, stubs_base, stubs_base + page - 1),
	      "uc_hook_add");
}

machine::~machine()
{
	uc_close(uc_);
}

void machine::map(uint64_t address, uint64_t size)
{
	check(uc_mem_map(uc_, address, size, UC_PROT_ALL), "uc_mem_map");
}

void machine::write(uint64_t address, const void *bytes, uint64_t size)
{
	check(uc_mem_write(uc_, address, bytes, size), "uc_mem_write");
}

uint64_t machine::reg(int which) const
{
	uint64_t value = 0;
	check(uc_reg_read(uc_, which, &value), "uc_reg_read");
	return value;
}

void machine::set_reg(int which, uint64_t value)
{
	check(uc_reg_write(uc_, which, &value), "uc_reg_write");
}

// Stops at a NUL, at unreadable memory or after 256 characters. The character is appended in the
// loop's step, so the terminator is never part of the text.
std::string machine::string_at(uint64_t address) const
{
	std::string text;
	for (char c = 0; text.size() < 256; text += c)
		if (uc_mem_read(uc_, address + text.size(), &c, 1) != UC_ERR_OK || c == 0)
			break;
	return text;
}

void machine::count(uint64_t)
{
	current_.instructions++;
}

void machine::serve(uint64_t pc)
{
	// Called from the emulator's C code: no exception may leave here.
	try {
		const auto it = stubs_.find(pc);
		// Reached when the image calls an address in the stub page that services() has no entry
		// for.
		if (it == stubs_.end())
			throw std::runtime_error("call to an unknown service");
		// A negative answer is sign-extended into x0: -22 becomes 0xffffffffffffffea, whose low
		// half is the int the caller reads.
		set_reg(UC_ARM64_REG_X0, static_cast<uint64_t>(it->second(*this)));
	} catch (const std::exception &e) {
		// Kept for call(), which throws it once uc_emu_start has returned.
		error_ = e.what();
		uc_emu_stop(uc_);
	}
}

call_result machine::call(const std::string &function, const std::vector<uint64_t> &args,
			  outcome how)
{
	if (args.size() > std::size(argument_regs))
		throw std::runtime_error(function + ": too many arguments");
	// Set before the run, because the services read how_ and append to current_ while the function
	// executes.
	how_ = how;
	current_ = {};
	error_.clear();
	// Clearing the buffer makes bytes the function leaves alone compare equal between two images.
	const std::vector<uint8_t> zeros(fixture_addresses::buffer_size, 0);
	write(fixture_addresses::buffer, zeros.data(), zeros.size());
	for (size_t i = 0; i < args.size(); i++)
		set_reg(argument_regs[i], args[i]);
	// The stack grows down from the end of its mapping. x30 makes the function's final ret land on
	// return_address, where emulation stops.
	set_reg(UC_ARM64_REG_SP, stack_top);
	set_reg(UC_ARM64_REG_X18, shadow_stack);
	set_reg(UC_ARM64_REG_SP_EL0, task);
	set_reg(UC_ARM64_REG_X30, return_address);
	// The 0 means no time limit. Running out of steps is not an error to the emulator, so the PC
	// is tested below.
	check(uc_emu_start(uc_, image_.address_of(function), return_address, 0, step_limit),
	      function.c_str());
	// Tested before the PC, since a failed service also stops the run early and its message says
	// more.
	if (!error_.empty())
		throw std::runtime_error(function + ": " + error_);
	if (reg(UC_ARM64_REG_PC) != return_address)
		throw std::runtime_error(function + ": did not return");
	// The readers return an int, and the upper half of x0 is not part of such a result.
	current_.result = static_cast<int32_t>(reg(UC_ARM64_REG_X0));
	current_.buffer.resize(fixture_addresses::buffer_size);
	check(uc_mem_read(uc_, fixture_addresses::buffer, current_.buffer.data(),
			  current_.buffer.size()),
	      "uc_mem_read");
	return current_;
}

} // namespace tavik::bench
