// SPDX-License-Identifier: GPL-2.0
//
// libFuzzer target for the driver reader: the input is a driver's C text,
// written to a file and parsed as the tool parses one (libclang in a child
// process under limits).  Its probes run through the interpreter and the
// kernel-API model over a small tree with the bounds of `tavik check`:
// every row names its line, and a row not evaluated or not reached says
// why.  Then its plan, as `tavik plan` finds it: every read names its line
// and is a plan line or says why not, and each plan line parses back to
// the same line.
#include "host/device_tree.h"
#include "tools/common/errors.h"
#include "tools/plan/driver_plan.h"
#include "tools/plan/plan.h"
#include "tools/probe/analyse.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include <libfdt.h>

namespace {

using namespace tavik::tool;

[[noreturn]] void fail(const char *what, const std::string &detail)
{
	std::fprintf(stderr, "driver_fuzzer: %s: %s\n", what, detail.c_str());
	std::abort();
}

void check_read(const plan_read &read)
{
	if (read.from.empty() || read.from.find(':') == std::string::npos)
		fail("a read without its line", read.function);
	if (read.unplanned.empty() && !read.entry)
		fail("a read neither planned nor explained", read.from);
	if (!read.unplanned.empty())
		return;
	const std::string line = plan_line(read);
	const auto again = parse_plan(line + "\n", "fuzz");
	if (again.size() != 1 || plan_line(again.front()) != line)
		fail("a plan line that does not parse back", line);
}

// The tree the probes run over: one node the seeds' drivers bind
// ("fuzz,dev"), with cells, a string and a child.
const tavik::host::device_tree &fuzz_tree()
{
	static const tavik::host::device_tree tree = [] {
		std::vector<std::uint8_t> blob(4096);
		void *fdt = blob.data();
		const fdt32_t cells[] = { cpu_to_fdt32(1), cpu_to_fdt32(0x40000000) };
		fdt_create(fdt, int(blob.size()));
		fdt_finish_reservemap(fdt);
		fdt_begin_node(fdt, "");
		fdt_property_string(fdt, "compatible", "fuzz,board");
		fdt_begin_node(fdt, "dev@10");
		fdt_property_string(fdt, "compatible", "fuzz,dev");
		fdt_property(fdt, "fuzz,cells", cells, sizeof(cells));
		fdt_property_string(fdt, "fuzz,name", "gauge");
		fdt_begin_node(fdt, "child");
		fdt_property_u32(fdt, "fuzz,value", 7);
		fdt_end_node(fdt);
		fdt_end_node(fdt);
		fdt_end_node(fdt);
		fdt_finish(fdt);
		blob.resize(fdt_totalsize(fdt));
		return tavik::host::device_tree::from_blob(std::move(blob));
	}();
	return tree;
}

void check_row(const tavik::tool::probe::read_row &row)
{
	using tavik::tool::probe::read_status;
	if (row.from.find(':') == std::string::npos)
		fail("a probe row without its line", row.call);
	if ((row.status == read_status::not_evaluated || row.status == read_status::not_reached) &&
	    !row.reason && !row.condition)
		fail("a row not evaluated or not reached that does not say why", row.from);
}

// The text as a file, its probes run over fuzz_tree(), then planned.
void probe_text(const std::string &text, const scan_options &options)
{
	char name[] = "/tmp/tavik-fuzz-XXXXXX.c";
	const int fd = ::mkstemps(name, 2);
	if (fd < 0)
		return;
	const bool written = ::write(fd, text.data(), text.size()) == ssize_t(text.size());
	::close(fd);
	try {
		if (written)
			for (const auto &driver :
			     probe::probe_drivers(fuzz_tree(), { name }, options))
				for (const auto &probe : driver.probes)
					for (const auto &row : probe.reads)
						check_row(row);
	} catch (const tool_error &) {
		// Not C a driver's probe can be run from: one line in the tool.
	}
	try {
		if (written)
			for (const auto &plan : plan_drivers({ name }, options))
				for (const auto &read : plan.reads)
					check_read(read);
	} catch (const tool_error &) {
		// No driver to plan, or C that does not parse: one line in the tool.
	}
	::unlink(name);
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
	probe_text(text, options);
	return 0;
}
