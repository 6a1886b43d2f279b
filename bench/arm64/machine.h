// SPDX-License-Identifier: GPL-2.0
//
// An arm64 module image running under an instruction-level emulator: each
// call enters one function with its arguments in x0..x7 and counts the
// instructions executed inside the image's own code.  The kernel services
// the image calls are answered by the emulator (they are not counted), as
// they would answer for a property that reads well or one that fails.
#pragma once

#include "elf_file.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

struct uc_struct;

namespace tavik::bench {

enum class outcome {
	success,
	failure
};

// Addresses of what the arguments of a call can point at.
struct fixture_addresses {
	static constexpr uint64_t tag = 0x200000;
	static constexpr uint64_t prop = 0x200010;
	static constexpr uint64_t compatible = 0x200020;
	static constexpr uint64_t text = 0x200030;   // what string properties hold
	static constexpr uint64_t buffer = 0x200100; // the caller's data or slot
	static constexpr uint64_t buffer_size = 64;
	static constexpr uint64_t node = 0x200800;
};

// What one call did, as a driver and the kernel log would see it.
struct call_result {
	int64_t result = 0;
	std::vector<std::string> log; // each record: its format, then its arguments
	std::vector<uint8_t> buffer;
	uint64_t instructions = 0;
	bool operator==(const call_result &o) const
	{
		return result == o.result && log == o.log && buffer == o.buffer;
	}
};

class machine {
public:
	explicit machine(const elf_file &image);
	~machine();
	machine(const machine &) = delete;
	machine &operator=(const machine &) = delete;

	// Runs @function(args...) with every service answering as @how says.
	call_result call(const std::string &function, const std::vector<uint64_t> &args,
			 outcome how);

private:
	using service = std::function<int64_t(machine &)>;
	static const std::map<std::string, service> &services();

	void map(uint64_t address, uint64_t size);
	void write(uint64_t address, const void *bytes, uint64_t size);
	uint64_t reg(int which) const;
	void set_reg(int which, uint64_t value);
	std::string string_at(uint64_t address) const;
	void serve(uint64_t pc);
	void count(uint64_t pc);

	const elf_file &image_;
	uc_struct *uc_ = nullptr;
	std::map<uint64_t, service> stubs_;
	uint64_t text_begin_ = 0, text_end_ = 0;
	outcome how_ = outcome::success;
	call_result current_;
	std::string error_; // what went wrong inside a service
};

} // namespace tavik::bench
