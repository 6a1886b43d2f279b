// SPDX-License-Identifier: GPL-2.0
//
// libFuzzer target for plans: the input is a plan's text.  A plan that
// parses is run against a tree full of aliases (chains, loops, aliases to
// missing nodes, matches and children) as `tavik check --plan` runs it (one
// driver whose probes are its reads, each row naming its call), then
// written back as plan lines and parsed again: the second parse must give
// the same lines.  A bad plan must be refused with plan_error.
#include "host/device_tree.h"
#include "tools/check/plan_checker.h"
#include "tools/common/errors.h"
#include "tools/plan/plan.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace tavik::tool;

const tavik::host::device_tree &alias_tree()
{
	static const auto tree = tavik::host::device_tree::from_file(TAVIK_PLAN_TREE);
	return tree;
}

std::string written(const std::vector<plan_read> &reads)
{
	std::string text;
	for (const auto &read : reads)
		text += plan_line(read) + "\n";
	return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
	std::vector<plan_read> reads;
	try {
		reads = parse_plan(std::string_view(reinterpret_cast<const char *>(data), size),
				   "fuzz.plan");
	} catch (const plan_error &) {
		return 0;
	}
	try {
		const std::vector<planned_driver> drivers { { "fuzz.plan", reads } };
		const auto result = plan_checker(drivers)("plan_tree.dts", alias_tree());
		for (const auto &driver : result.drivers)
			for (const auto &probe : driver.probes)
				for (const auto &row : probe.reads)
					if (row.call.empty())
						std::abort(); // a row that does not name its call
	} catch (const tool_error &) {
		// the reads' buffers in all above the run's limit
	}
	const std::string once = written(reads);
	std::vector<plan_read> again;
	try {
		again = parse_plan(once, "written.plan");
	} catch (const plan_error &) {
		std::abort(); // a written plan must parse
	}
	if (written(again) != once)
		std::abort();
	return 0;
}
