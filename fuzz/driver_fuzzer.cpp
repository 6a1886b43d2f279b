// SPDX-License-Identifier: GPL-2.0
//
// libFuzzer target for the driver reader: the input is a driver's C text,
// parsed from memory (libclang in a child process under limits, as the tool
// parses a file) and scanned for its reads.  Every read found names its line
// and is either evaluated with a reader or says why not, and the plan line
// of each evaluated read parses back to the same line.
#include "tools/common/errors.h"
#include "tools/plan/plan.h"
#include "tools/plan/plan_scan.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

using namespace tavik::tool;

constexpr const char *driver_name = "/tavik-fuzz/driver.c";

[[noreturn]] void fail(const char *what, const std::string &detail)
{
	std::fprintf(stderr, "driver_fuzzer: %s: %s\n", what, detail.c_str());
	std::abort();
}

void check_read(const plan_read &read)
{
	if (read.from.empty() || read.from.find(':') == std::string::npos)
		fail("a read without its line", read.function);
	if (read.not_evaluated.empty() && !read.entry)
		fail("a read neither evaluated nor explained", read.from);
	if (!read.not_evaluated.empty())
		return;
	const std::string line = plan_line(read);
	const auto again = parse_plan(line + "\n", "fuzz");
	if (again.size() != 1 || plan_line(again.front()) != line)
		fail("a plan line that does not parse back", line);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
	const std::string text(reinterpret_cast<const char *>(data), size);
	scan_options options;
	options.limits = { .memory_bytes = std::uint64_t { 512 } << 20,
			   .cpu_seconds = 5,
			   .file_bytes = std::uint64_t { 64 } << 20,
			   .wall_seconds = 5 };
	try {
		for (const auto &read : scan_driver_text(driver_name, text, options))
			check_read(read);
	} catch (const tool_error &) {
		// Text libclang cannot parse at all, or a parse stopped at a limit.
	}
	return 0;
}
