// SPDX-License-Identifier: GPL-2.0
//
// What the probe interpreter makes of a driver's C as Linux 6.1 runs it:
// the statuses of failed reads, values through memory, and the C and
// kernel behaviours real drivers lean on (fixtures/probe/*.c over boards
// written here).
#include "run_tool.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

using nlohmann::json;

const std::string dir = std::string(TOOLS_FIXTURES) + "/probe";

// `tavik check BOARD --from DIR/DRIVER --json` with the fixtures' header
// (none when @headers is false); the status and the document.
std::pair<int, json> check(const std::string &board, const std::string &driver, bool headers = true)
{
	std::vector<std::string> args = { "check", board, "--from", dir + "/" + driver, "--json" };
	if (headers)
		args.insert(args.end(), { "--from-I", dir + "/include" });
	const tool_run run = run_tool(args);
	EXPECT_TRUE(run.status == 0 || run.status == 1) << run.err;
	return { run.status, run.out.empty() ? json() : json::parse(run.out) };
}

// A board holding one node of @compatible with @properties.
std::string board(const scratch_dir &scratch, const std::string &compatible,
		  const std::string &properties)
{
	return scratch.file("board.dts",
			    "/dts-v1/;\n/ {\n\t#address-cells = <1>;\n\t#size-cells = <0>;\n"
			    "\tc@1 { compatible = \"" +
				    compatible + "\"; reg = <1>; " + properties + " };\n};\n");
}

const json &probe0(const json &doc)
{
	return doc["drivers"][0]["probes"][0];
}

// "PROPERTY STATUS [VALUE]" for each read of the first probe.
std::vector<std::string> rows(const json &doc)
{
	std::vector<std::string> out;
	for (const auto &r : probe0(doc)["reads"]) {
		std::string line =
			(r["property"].is_null() ? "-" : r["property"].get<std::string>()) + " " +
			r["status"].get<std::string>();
		if (!r["value"].is_null())
			line += " " + r["value"].dump();
		if (!r["condition"].is_null())
			line += " if " + r["condition"].get<std::string>();
		out.push_back(line);
	}
	return out;
}

std::string verdict(const json &doc)
{
	const json &p = probe0(doc);
	std::string v = p["verdict"];
	if (!p["at"].is_null()) {
		const std::string at = p["at"];
		v += " " + at.substr(at.rfind('/') + 1) + " " + p["returns"].dump();
	}
	return v;
}

// `failed` is the read the probe fails because of, whether it returns the
// read's code, its own -EINVAL, or fails at a check of the value the read
// left; every other failed read is a `fallback` carrying what the driver's
// variable then holds: a value set in the `if (ret)` branch, zeroed
// memory, a default set through a pointer alias or by a helper, or null
// with the reason.
TEST(ProbeStatuses, FailedIsWhatTheProbeFailsOnFallbackWhatItGoesOnWith)
{
	const scratch_dir scratch;
	const std::vector<std::string> fallbacks = {
		"fixture,opt fallback 5",	 "fixture,zeroed fallback 0",
		"fixture,alias fallback 7",	 "fixture,helper fallback 9",
		"fixture,only-if-read fallback", "fixture,unset fallback",
	};
	const auto [good_status, good] =
		check(board(scratch, "fixture,charger", "fixture,need = <1>; fixture,later = <3>;"),
		      "statuses.c");
	EXPECT_EQ(good_status, 0);
	EXPECT_EQ(verdict(good), "completes");
	std::vector<std::string> expected = { "fixture,need ok 1" };
	expected.insert(expected.end(), fallbacks.begin(), fallbacks.end());
	expected.push_back("fixture,later ok 3");
	expected.push_back("fixture,default-opt ok 0");
	EXPECT_EQ(rows(good), expected);
	// What the output held from the read before is no value the driver
	// uses; a variable never set has no value at all.
	const json &reads = probe0(good)["reads"];
	EXPECT_EQ(reads[5]["reason"],
		  "the driver does not use its output once the read fails (it held 1)");
	EXPECT_NE(reads[6]["reason"].get<std::string>().find("'unset' is never set"),
		  std::string::npos);

	const auto [none_status, none] =
		check(board(scratch, "fixture,charger", "fixture,later = <3>;"), "statuses.c");
	EXPECT_EQ(none_status, 1);
	EXPECT_EQ(verdict(none), "fails statuses.c:54 -22");
	EXPECT_EQ(rows(none)[0], "fixture,need failed");

	const auto [later_status, later] =
		check(board(scratch, "fixture,charger", "fixture,need = <1>;"), "statuses.c");
	EXPECT_EQ(later_status, 1);
	EXPECT_EQ(verdict(later), "fails statuses.c:69 -22");
	expected.pop_back();
	expected.back() = "fixture,later failed";
	expected.push_back("fixture,default-opt not reached");
	EXPECT_EQ(rows(later), expected);
}

// A tavik reader stores its default when the property is absent; a probe
// that returns on its error fails because of it: `failed`, not a fallback
// on the default.
TEST(ProbeStatuses, ADefaultStoredBeforeTheProbeReturnsIsNoFallback)
{
	const scratch_dir scratch;
	const std::string driver = scratch.file(
		"t.c", "#include <tavik.h>\n#include <linux/probe_fixture.h>\n"
		       "static int t_probe(struct platform_device *pdev)\n{\n\tu32 limit;\n"
		       "\tint ret = tavik_read_u32_compatible(\"t\", \"fixture,charger\", "
		       "\"fixture,limit-ua\", &limit, 1500000);\n"
		       "\tif (ret)\n\t\treturn ret;\n\treturn 0;\n}\n"
		       "static const struct of_device_id t_match[] = { { .compatible = "
		       "\"fixture,charger\" }, {} };\n"
		       "static struct platform_driver t_driver = { .probe = t_probe, "
		       ".driver = { .of_match_table = t_match } };\n");
	const tool_run run = run_tool({ "check", board(scratch, "fixture,charger", ""), "--from",
					driver, "--from-I", dir + "/include", "--from-I",
					std::string(TAVIK_SOURCE_DIR) + "/include", "--json" });
	ASSERT_EQ(run.status, 1) << run.err;
	const json doc = json::parse(run.out);
	EXPECT_EQ(verdict(doc), "fails t.c:6 -22");
	EXPECT_EQ(rows(doc), std::vector<std::string> { "fixture,limit-ua failed" });
}

// The kernel's shapes gpio-keys, bq24735, lp8727 and fan53555 lean on, each
// decided by the board: no platform data for a device created from the tree,
// an option tested through a macro whose value is spelled in a header, an
// error pointer out of the file's helper (-ENODEV: the probe declines), a
// zeroed allocation walked by pointer arithmetic, `||` that reads the legacy
// name only when the new one is absent (a comment between them), strings
// compared, min(), max() and clamp() of known values, and a registration
// that succeeds.
TEST(ProbeKernelShapes, DecidedByTheBoard)
{
	struct board_case {
		std::string properties, verdict;
		std::vector<std::string> rows;
	};
	const board_case cases[] = {
		{ "wakeup-source; fixture,mode = \"fast\"; fixture,fast-ma = <500>; k { };",
		  "completes",
		  { "fixture,type fallback 1", "wakeup-source ok 1", "fixture,mode ok \"fast\"",
		    "fixture,fast-ma ok 500", "fixture,ev-key ok 0", "fixture,of-child ok 0",
		    "fixture,min-max ok 0", "fixture,clamped ok 0", "fixture,wakeup not reached",
		    "fixture,never not reached" } },
		{ "fixture,wakeup; fixture,mode = \"slow\"; k { };",
		  "completes",
		  { "fixture,type fallback 1", "wakeup-source ok 0", "fixture,wakeup ok 1",
		    "fixture,mode ok \"slow\"", "fixture,ev-key ok 0", "fixture,of-child ok 0",
		    "fixture,min-max ok 0", "fixture,never not reached",
		    "fixture,fast-ma not reached", "fixture,clamped not reached" } },
		{ "fixture,mode = \"turbo\"; k { };", "fails kernel.c:58 -22", {} },
		{ "fixture,mode = \"fast\";", "declines kernel.c:54 -19", {} },
	};
	const scratch_dir scratch;
	for (const auto &c : cases) {
		const auto [status, doc] =
			check(board(scratch, "fixture,keypad", c.properties), "kernel.c");
		EXPECT_EQ(status, c.verdict.starts_with("fails") ? 1 : 0) << c.properties;
		EXPECT_EQ(verdict(doc), c.verdict) << c.properties;
		if (!c.rows.empty()) {
			EXPECT_EQ(rows(doc), c.rows) << c.properties;
		}
	}
}

} // namespace

namespace {

// A for statement with any part of its header left empty runs as C runs
// it: each loop reads two names of its table, the last one until a read
// fails.
TEST(ProbeKernelShapes, ForLoopsWithEmptyHeaderParts)
{
	const scratch_dir scratch;
	const std::string driver = scratch.file("loops.c", R"(#include <linux/probe_fixture.h>
static const char *const a[] = { "fixture,a0", "fixture,a1", "fixture,a2" };
static const char *const b[] = { "fixture,b0", "fixture,b1", "fixture,b2" };
static const char *const c[] = { "fixture,c0", "fixture,c1", "fixture,c2" };
static const char *const d[] = { "fixture,d0", "fixture,d1", "fixture,d2" };

static int loops_probe(struct platform_device *pdev)
{
	struct device_node *np = pdev->dev.of_node;
	u32 v;
	int i = 0, n;

	for (; i < 2; i++)
		of_property_read_u32(np, a[i], &v);
	for (n = 0;; n++) {
		if (n == 2)
			break;
		of_property_read_u32(np, b[n], &v);
	}
	for (n = 0; n < 2;) {
		of_property_read_u32(np, c[n], &v);
		n++;
	}
	for (n = 0;;) {
		if (of_property_read_u32(np, d[n], &v))
			break;
		n++;
	}
	return 0;
}

static const struct of_device_id loops_match[] = {
	{ .compatible = "fixture,loops" },
	{},
};

static struct platform_driver loops_driver = {
	.probe = loops_probe,
	.driver = { .name = "fixture-loops", .of_match_table = loops_match },
};
)");
	const std::string props = "fixture,a0 = <10>; fixture,a1 = <11>; fixture,a2 = <12>; "
				  "fixture,b0 = <20>; fixture,b1 = <21>; fixture,b2 = <22>; "
				  "fixture,c0 = <30>; fixture,c1 = <31>; fixture,c2 = <32>; "
				  "fixture,d0 = <40>; fixture,d1 = <41>;";
	const tool_run run = run_tool({ "check", board(scratch, "fixture,loops", props), "--from",
					driver, "--from-I", dir + "/include", "--json" });
	ASSERT_EQ(run.status, 0) << run.err;
	const json doc = json::parse(run.out);
	EXPECT_EQ(verdict(doc), "completes");
	EXPECT_EQ(rows(doc), (std::vector<std::string> { "fixture,a0 ok 10", "fixture,a1 ok 11",
							 "fixture,b0 ok 20", "fixture,b1 ok 21",
							 "fixture,c0 ok 30", "fixture,c1 ok 31",
							 "fixture,d0 ok 40", "fixture,d1 ok 41",
							 "fixture,d2 fallback" }));
}

} // namespace

namespace {

// A helper that makes no device-tree read is followed until a register
// decides; past that, the fields it writes by ++, -- or by passing their
// address are not known, so the reads that depend on them are conditions,
// never taken or left out on the values from before the call.
TEST(ProbeKernelShapes, HelperWritesThroughIncrementDecrementAndAddress)
{
	const scratch_dir scratch;
	const std::string driver = scratch.file("helper.c", R"(#include <linux/probe_fixture.h>
struct chip {
	u32 count, level, status;
};

/* No device-tree read: followed until the register decides. */
static int settle(struct device *dev, struct chip *c)
{
	u32 s = 0;

	regmap_read_status(dev, &s);
	if (s & 1)
		c->count++;
	if (s & 2)
		c->level--;
	if (s & 4)
		regmap_read_status(dev, &c->status);
	return 0;
}

static int helper_probe(struct platform_device *pdev)
{
	struct device_node *np = pdev->dev.of_node;
	struct chip chip = { .count = 1, .level = 5, .status = 7 };
	u32 v;

	settle(&pdev->dev, &chip);
	if (chip.count == 2)
		of_property_read_u32(np, "fixture,count", &v);
	if (chip.level == 4)
		of_property_read_u32(np, "fixture,level", &v);
	if (chip.status != 7)
		of_property_read_u32(np, "fixture,status", &v);
	return 0;
}

static const struct of_device_id helper_match[] = {
	{ .compatible = "fixture,helper" },
	{},
};

static struct platform_driver helper_driver = {
	.probe = helper_probe,
	.driver = { .name = "fixture-helper", .of_match_table = helper_match },
};
)");
	const tool_run run =
		run_tool({ "check",
			   board(scratch, "fixture,helper",
				 "fixture,count = <1>; fixture,level = <2>; fixture,status = <3>;"),
			   "--from", driver, "--from-I", dir + "/include", "--json" });
	ASSERT_EQ(run.status, 0) << run.err;
	const json doc = json::parse(run.out);
	EXPECT_EQ(verdict(doc), "completes");
	EXPECT_EQ(rows(doc),
		  (std::vector<std::string> { "fixture,count ok 1 if chip.count==2",
					      "fixture,level ok 2 if chip.level==4",
					      "fixture,status ok 3 if chip.status!=7" }));
}

} // namespace
