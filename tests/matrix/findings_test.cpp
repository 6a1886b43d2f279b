// SPDX-License-Identifier: GPL-2.0
//
// Each finding rule over fixtures/findings.dts and hand-made reads: the fault
// it must find, with its severity and where it is written, and the look-alike
// it must leave alone.
#include "tools/matrix/findings.h"
#include "tools/tree/tree_source.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <set>

namespace {

using namespace tavik::tool;
using namespace tavik::tool::matrix;
using probe::read_row;
using probe::read_status;

// Feeds hand-built probe results and trees loaded from fixtures to board_findings(),
// outlier_findings() and near_miss(), and checks what they report. In most tests row() makes a
// read, findings_of() wraps the reads in one driver with one probe of the gauge node, and
// expect_findings() compares the findings in order. The tests of monitored batteries and of unread
// properties load trees of their own and build the board result directly, as they need other nodes
// or several probes. The tree of findings.dts is loaded once and shared through a const reference.
constexpr const char *gauge = "/gauge";

// The tree and the map of where its properties are written, kept together because board_findings()
// takes them as a pair and both must come from one load.
struct loaded_fixture {
	annotated_tree board;
	source_map sources;
};

// Loads the fixture at the first call and keeps it until the program ends, so the reference stays
// valid. The default argument of findings_of() relies on that.
const loaded_fixture &fixture()
{
	static const loaded_fixture f = [] {
		annotated_tree board = load_annotated_tree(MATRIX_FIXTURES "/findings.dts", {});
		// Built before the board is moved from: in the other order the map would be made from a
		// moved-from text.
		source_map sources(board.annotated);
		return loaded_fixture { std::move(board), std::move(sources) };
	}();
	return f;
}

// How a read takes integers: integer(32, false, true) is a read of an array of unsigned 32-bit
// values. The string flag keeps its default.
probe::read_type integer(unsigned bits, bool is_signed = false, bool array = false)
{
	probe::read_type t;
	t.bits = bits;
	t.is_signed = is_signed;
	t.is_array = array;
	return t;
}

probe::read_type string_type()
{
	probe::read_type t;
	t.is_string = true;
	return t;
}

// A read of the gauge node at the fixed line gauge.c:10. The result defaults to 0, a success; a
// caller with a failed or fallback read passes the negative errno, here -22 (EINVAL) or -84
// (EILSEQ).
read_row row(const std::string &property, read_status status, probe::read_type type,
	     std::optional<std::int64_t> result = 0)
{
	read_row r;
	r.from = "gauge.c:10";
	r.call = "of_property_read_x";
	r.node = gauge;
	r.property = property;
	r.status = status;
	r.type = type;
	r.result = result;
	return r;
}

// Puts all the reads in a single probe, so a rule that weighs one read against another sees them
// together. The unread rule is off unless asked for, and an empty source map in place of the
// fixture's stands for a board without source.
std::vector<finding> findings_of(std::vector<read_row> reads, bool unread = false,
				 const source_map &sources = fixture().sources)
{
	probe::board_result result;
	result.tree = "findings.dts";
	probe::driver_result driver;
	driver.file = "gauge.c";
	probe::probe_result probe;
	probe.node = gauge;
	// The probe is filled before it is moved into the driver, and the driver before it is moved
	// into the result; a later change to either would not reach the result.
	probe.reads = std::move(reads);
	driver.probes.push_back(std::move(probe));
	result.drivers.push_back(std::move(driver));
	return board_findings({ fixture().board.tree, sources }, result, unread);
}

// What differs from case to case. The driver index and the node are the same for all reads of
// findings_of(), so expect_findings() checks them itself.
struct expected {
	finding_kind kind;
	severity level;
	std::string property;
};

// Compares by position, so the order of the findings counts.
void expect_findings(const std::vector<finding> &found, const std::vector<expected> &want,
		     const std::string &what)
{
	// Ends this helper, not the calling test, when the counts differ; the loop below may then
	// index both lists by one counter.
	ASSERT_EQ(found.size(), want.size())
		<< what << ": " << (found.empty() ? "" : found[0].message);
	for (std::size_t i = 0; i < want.size(); i++) {
		EXPECT_EQ(found[i].kind, want[i].kind) << what << ": " << found[i].message;
		EXPECT_EQ(found[i].level, want[i].level) << what << ": " << found[i].message;
		EXPECT_EQ(found[i].property, want[i].property) << what;
		// findings_of() makes one driver with one probe, hence index 0 and the gauge node.
		EXPECT_EQ(found[i].driver, 0u) << what;
		EXPECT_EQ(found[i].probe, gauge) << what;
	}
}

TEST(Findings, EachRuleFindsItsFaultAndLeavesItsLookAlike)
{
	// For a near miss the status sets the severity: with the same -22, a fallback gives a warning
	// and a failed read an error.
	const auto absent = read_status::fallback;
	const auto ok = read_status::ok;
	const auto failed = read_status::failed;
	// For a near miss the wanted property is the name the board writes, not the one the driver
	// reads: a read of 'rsense' is reported on 'acme,rsense'. For the other kinds the two are the
	// same.
	struct {
		std::string what;
		read_row read;
		std::vector<expected> want;
	} const cases[] = {
		{ "'_' against '-'",
		  row("constant-charge-voltage-max-microvolt", absent, integer(32), -22),
		  { { finding_kind::near_miss, severity::warning,
		      "constant_charge_voltage_max_microvolt" } } },
		{ "a leading word less",
		  row("factory-internal-resistance-micro-ohms", failed, integer(32), -22),
		  { { finding_kind::near_miss, severity::error,
		      "internal-resistance-micro-ohms" } } },
		{ "a vendor prefix more",
		  row("rsense", absent, integer(32), -22),
		  { { finding_kind::near_miss, severity::warning, "acme,rsense" } } },
		{ "one edit",
		  row("monitored-battery", absent, integer(32), -22),
		  { { finding_kind::near_miss, severity::warning, "monitored-batery" } } },
		{ "short names one edit apart are not a miss",
		  row("vdd", absent, integer(32), -22),
		  {} },
		{ "framework properties are not a miss",
		  row("interrupt-name", absent, integer(32), -22),
		  {} },
		{ "a read that finds its property", row("chemistry", ok, integer(32)), {} },
		{ "u8 of 32-bit cells",
		  row("chemistry", ok, integer(8)),
		  { { finding_kind::width, severity::error, "chemistry" } } },
		{ "u32 of a byte",
		  row("small", ok, integer(32)),
		  { { finding_kind::width, severity::warning, "small" } } },
		{ "u8 of a byte", row("small", ok, integer(8)), {} },
		{ "u32 array of 6 bytes",
		  row("table", ok, integer(32, false, true)),
		  { { finding_kind::width, severity::warning, "table" } } },
		{ "u32 array of cells", row("pairs", ok, integer(32, false, true)), {} },
		{ "u32 array of 7 bytes, mixed text and cells",
		  row("mixed", ok, integer(32, false, true)),
		  { { finding_kind::width, severity::warning, "mixed" } } },
		{ "u32 of <(-200)>",
		  row("temp-min", ok, integer(32)),
		  { { finding_kind::sign, severity::warning, "temp-min" } } },
		{ "s32 of <(-200)>", row("temp-min", ok, integer(32, true)), {} },
		{ "s32 of <0xfffffff0>",
		  row("offset", ok, integer(32, true)),
		  { { finding_kind::sign, severity::warning, "offset" } } },
		{ "s32 of <200>", row("positive", ok, integer(32, true)), {} },
		{ "u32 of a macro: the sign is not told", row("hidden", ok, integer(32)), {} },
		{ "string of cells",
		  row("cell-names", failed, string_type(), -84),
		  { { finding_kind::text, severity::error, "cell-names" } } },
		{ "string of bytes",
		  row("raw", failed, string_type(), -84),
		  { { finding_kind::text, severity::error, "raw" } } },
		{ "string of a string", row("model", ok, string_type()), {} },
	};
	// Each read gets a call of its own. Put together, the reads could silence each other, as a
	// near miss is dropped when the written name is read too.
	for (const auto &c : cases)
		expect_findings(findings_of({ c.read }), c.want, c.what);
}

// A board given as a blob has no source to tell how a property is written:
// only a value without its terminating NUL is not text.
TEST(Findings, TextOnABlobBoardOnlyWhereTheTerminatorIsMissing)
{
	// An empty map, though the tree is still that of findings.dts: the values are there, but not
	// how they are written.
	const source_map no_sources;
	// 'model' holds a proper string and gives nothing, so found[0] and found[1] belong to the
	// second and third reads.
	const auto found =
		findings_of({ row("model", read_status::ok, string_type()),
			      row("raw", read_status::failed, string_type(), -84),
			      row("cell-names", read_status::failed, string_type(), -84) },
			    false, no_sources);
	ASSERT_EQ(found.size(), 2u);
	EXPECT_EQ(found[0].message, "of_property_read_x reads 'raw' as text, and the board does "
				    "not write it as a string");
	EXPECT_EQ(found[1].property, "cell-names");
	EXPECT_EQ(found[1].kind, finding_kind::text);
}

// Starts from the read that gives a warning in the "one edit" case above, so an empty result here
// comes from what each step changes.
TEST(Findings, NearMissOnlyForWhatTheDriverReadsAndDoesNotFind)
{
	// The written name is also read: the board meant it, not the other.
	auto miss = row("monitored-battery", read_status::fallback, integer(32), -22);
	auto also = row("monitored-batery", read_status::ok, integer(32));
	EXPECT_TRUE(findings_of({ miss, also }).empty());
	// A read not reached is nothing the kernel does.
	miss.status = read_status::not_reached;
	// Passed without the read of the written name, so that the status alone must silence it.
	EXPECT_TRUE(findings_of({ miss }).empty());
}

// The rule needs used_unset; the status then sets the severity, an error for a failed read and a
// warning for one that succeeds on this board.
TEST(Findings, UnsetOutputIsAnErrorWhereTheReadFailsAWarningWhereItMay)
{
	// The name must stay unlike the properties of the gauge node, or a near miss would join the
	// one finding expected.
	auto failing = row("absent", read_status::failed, integer(32), -22);
	failing.used_unset = true;
	expect_findings(findings_of({ failing }),
			{ { finding_kind::unset, severity::error, "absent" } }, "absent here");
	auto optional = row("positive", read_status::ok, integer(32));
	optional.used_unset = true;
	expect_findings(findings_of({ optional }),
			{ { finding_kind::unset, severity::warning, "positive" } }, "optional");
	// The same read with only the flag cleared: the finding hangs on the flag, not on the type or
	// the value.
	optional.used_unset = false;
	EXPECT_TRUE(findings_of({ optional }).empty());
}

// A finding has two places: the source is the line of the board that writes the property, from is
// the driver's call. The two properties are written in different files, so the source must follow
// each into its own.
TEST(Findings, SourceNamesTheLineWhereThePropertyIsWritten)
{
	const auto sign = findings_of({ row("temp-min", read_status::ok, integer(32)) });
	ASSERT_EQ(sign.size(), 1u);
	// The line numbers here are those of the fixtures: a line added above the property moves them.
	EXPECT_EQ(sign[0].source, MATRIX_FIXTURES "/findings.dtsi:4");
	EXPECT_EQ(sign[0].from, "gauge.c:10");
	const auto width = findings_of({ row("chemistry", read_status::ok, integer(8)) });
	ASSERT_EQ(width.size(), 1u);
	EXPECT_EQ(width[0].source, MATRIX_FIXTURES "/findings.dts:20");
}

// Looks for names instead of comparing the whole list, so that a new property in the fixture does
// not break the test.
TEST(Findings, UnreadIsOffByDefaultAndSkipsWhatIsReadAndFrameworkProperties)
{
	const std::vector<read_row> reads = { row("model", read_status::ok, string_type()) };
	EXPECT_TRUE(findings_of(reads).empty());
	const auto found = findings_of(reads, true);
	std::vector<std::string> names;
	for (const auto &f : found) {
		EXPECT_EQ(f.kind, finding_kind::unread);
		EXPECT_EQ(f.level, severity::info);
		// An unread finding must name its property, as the optional is read here without a check.
		names.push_back(*f.property);
	}
	// On the board, and not among the reads given.
	EXPECT_NE(std::find(names.begin(), names.end(), "chemistry"), names.end());
	// 'model' is left out because the row reads it, the other two because they are framework
	// properties.
	for (const char *skipped : { "model", "compatible", "interrupt-names" })
		EXPECT_EQ(std::find(names.begin(), names.end(), skipped), names.end()) << skipped;
}

// The battery's near misses come from what the power-supply core reads,
// whichever driver monitors it: once per board, with the first probe.
TEST(Findings, NearMissOnAMonitoredBatteryOncePerBoard)
{
	const annotated_tree board = load_annotated_tree(MATRIX_FIXTURES "/battery.dts", {});
	const source_map sources(board.annotated);
	probe::board_result result;
	// The probes have no reads, so what is found cannot come from a driver. The file name is the
	// node's without its slash: "/gauge" gives "gauge.c".
	for (const char *node : { "/gauge", "/charger", "/meter" }) {
		probe::driver_result driver;
		driver.file = std::string(node + 1) + ".c";
		probe::probe_result p;
		p.node = node;
		driver.probes.push_back(p);
		result.drivers.push_back(driver);
	}
	const auto found = board_findings({ board.tree, sources }, result, false);
	// Two misses over three probes: reported once for each probe, they would be six.
	ASSERT_EQ(found.size(), 2u);
	EXPECT_EQ(found[0].property, "constant_charge_voltage_max_microvolt");
	EXPECT_EQ(found[1].property, "internal-resistance-micro-ohms");
	for (const auto &f : found) {
		EXPECT_EQ(f.kind, finding_kind::near_miss);
		EXPECT_EQ(f.node, "/battery");
		// The first probe in the order of the loop above.
		EXPECT_EQ(f.probe, "/gauge");
		EXPECT_EQ(f.from, std::nullopt) << "no line of the driver reads it";
	}
	EXPECT_EQ(found[1].source, MATRIX_FIXTURES "/battery.dts:9");
	EXPECT_NE(found[1].message.find("'factory-internal-resistance-micro-ohms'"),
		  std::string::npos);

	// Where a driver's own read finds the same miss, that one is kept alone.
	read_row row;
	// The local row hides the helper of that name, which would set the gauge as its node; this
	// read is on the battery.
	row.from = "gauge.c:40";
	row.call = "power_supply_get_battery_info";
	row.node = "/battery";
	row.property = "factory-internal-resistance-micro-ohms";
	row.status = read_status::fallback;
	row.result = -22;
	// Added to the second driver, while the findings above name the first probe: the same miss
	// must be matched across drivers.
	result.drivers[1].probes[0].reads.push_back(row);
	const auto both = board_findings({ board.tree, sources }, result, false);
	// Still two: the read's own finding takes the place of the board's for that property, and the
	// other miss stays.
	ASSERT_EQ(both.size(), 2u);
	EXPECT_EQ(both[0].property, "constant_charge_voltage_max_microvolt");
	EXPECT_EQ(both[1].property, "internal-resistance-micro-ohms");
	// A line in from shows which of the two was kept, as the board's own finding has none.
	EXPECT_EQ(both[1].from, "gauge.c:40");
}

read_sample sample(const std::string &board, const std::string &value)
{
	return { board, "sbs-battery.c",      "/i2c/battery@b", "sbs,poll-retry-count",
		 value, "sbs-battery.c:1100", board + ":7" };
}

TEST(Findings, OutlierIsTheValueMostBoardsOfTheDriverDoNotSet)
{
	std::vector<read_sample> samples;
	for (const char *board : { "a.dts", "b.dts", "c.dts", "d.dts" })
		samples.push_back(sample(board, "1"));
	samples.push_back(sample("norrin.dts", "10"));
	// The number beside the file is how many boards the driver is bound on. The same five samples
	// with 4 give nothing further down, so this count, not that of the samples, turns the rule
	// off.
	const auto found = outlier_findings(samples, { { "sbs-battery.c", 5 } });
	ASSERT_EQ(found.size(), 1u);
	EXPECT_EQ(found[0].board, "norrin.dts");
	EXPECT_EQ(found[0].found.kind, finding_kind::outlier);
	EXPECT_EQ(found[0].found.level, severity::warning);
	// The source is that of the odd board, not of one in the majority.
	EXPECT_EQ(found[0].found.source, "norrin.dts:7");
	EXPECT_NE(found[0].found.message.find("4 of 5"), std::string::npos)
		<< found[0].found.message;

	// Fewer than five boards bound: off.
	EXPECT_TRUE(outlier_findings(samples, { { "sbs-battery.c", 4 } }).empty());
	// No clear majority (3 of 5): no outlier.
	samples[3].value = samples[4].value;
	EXPECT_TRUE(outlier_findings(samples, { { "sbs-battery.c", 5 } }).empty());
}

// Names alone, without a tree or a status. In the first two pairs the board's spelling comes first
// and the driver's second, as in the table of cases above.
TEST(Findings, NearMissNames)
{
	EXPECT_TRUE(near_miss("constant_charge_voltage_max_microvolt",
			      "constant-charge-voltage-max-microvolt"));
	EXPECT_TRUE(near_miss("internal-resistance-micro-ohms",
			      "factory-internal-resistance-micro-ohms"));
	// One leading word less would match, but the second name also ends in a word more.
	EXPECT_FALSE(near_miss("resistance-micro-ohms", "internal-resistance-micro-ohms-x"));
	// Two words are left here, against four in 'internal-resistance-micro-ohms' above.
	EXPECT_FALSE(near_miss("micro-ohms", "factory-micro-ohms")) << "too few words left";
	// Equal names are a hit, not a miss.
	EXPECT_FALSE(near_miss("same-name", "same-name"));
	// The same shape and last word do not make a miss when the other words differ.
	EXPECT_FALSE(near_miss("voltage-min-design", "current-max-design"));
}

} // namespace

// What the kernel's cores read on the driver's behalf (gpios, supplies,
// interrupts, pinctrl, clocks, resets, power domains, regulator
// constraints) is not unread; a property no driver reads is.  A node whose
// probe stops early is not judged: it may read more than it got to.
TEST(Findings, UnreadLeavesTheCoresReadsAndNodesWhoseProbeStopped)
{
	// The test is outside the unnamed namespace but may still use row() and the using-directives
	// in it, since the enclosing scope sees its names.
	const annotated_tree board = load_annotated_tree(MATRIX_FIXTURES "/unread.dts", {});
	const source_map sources(board.annotated);
	// Builds a fresh result at each call with the same two reads, so the outcome is the only thing
	// that changes between the calls below.
	auto unread_with = [&](probe::verdict outcome) {
		probe::probe_result probe;
		probe.node = "/charger@6a";
		probe.outcome = outcome;
		for (const char *name : { "ti,precharge-current", "ti,boost-voltage" }) {
			read_row r = row(name, read_status::ok, integer(32));
			// row() sets the gauge as the node; the read must be on the probed node to count for
			// it.
			r.node = probe.node;
			probe.reads.push_back(r);
		}
		probe::board_result result;
		probe::driver_result driver;
		driver.probes.push_back(std::move(probe));
		result.drivers.push_back(std::move(driver));
		return board_findings({ board.tree, sources }, result, true);
	};
	const auto found = unread_with(probe::verdict::completes);
	// Gathered only to show in the failure message which properties were reported.
	std::string names;
	for (const auto &f : found)
		names += f.property.value_or("?") + " ";
	ASSERT_EQ(found.size(), 1u) << names;
	EXPECT_EQ(found[0].property, "ti,vinmin-threshold");
	EXPECT_EQ(found[0].source, MATRIX_FIXTURES "/unread.dts:41");
	// 'ti,vinmin-threshold' is as unread here as above; only the verdict keeps it from being
	// reported.
	for (const auto stopped :
	     { probe::verdict::fails, probe::verdict::declines, probe::verdict::depends })
		EXPECT_TRUE(unread_with(stopped).empty()) << probe::verdict_name(stopped);
}

// gpiolib reads "enable-active-high" (and "gpio-open-drain" for
// reg-fixed-voltage) only once a lookup on a regulator's node finds its
// gpio; the PWM core reads "pwms" and "pwm-names"; a node with a read whose
// property is not known is not judged.
TEST(Findings, UnreadKnowsGpiolibQuirksPwmsAndUnnamedReads)
{
	const annotated_tree board = load_annotated_tree(MATRIX_FIXTURES "/unread_cores.dts", {});
	const source_map sources(board.annotated);
	// The defaults serve the common case, a named read that returns 0, so most lookups give four
	// fields.
	struct lookup {
		const char *node, *property, *call;
		read_status status;
		bool named = true;
		std::int64_t result = 0;
	};
	// Makes one driver with one completed probe of each lookup, so a node is judged by that single
	// read. Returns "node property" strings in the order of the findings.
	auto unread = [&](std::vector<lookup> lookups) {
		probe::board_result result;
		for (const auto &l : lookups) {
			probe::probe_result probe;
			probe.node = l.node;
			// Needed for the node to be judged at all, as the test before this one shows.
			probe.outcome = probe::verdict::completes;
			read_row r = row(l.property, l.status, integer(32), l.result);
			r.node = probe.node;
			r.call = l.call;
			// A read whose property is not known has none, which differs from an empty name.
			if (!l.named)
				r.property.reset();
			probe.reads.push_back(r);
			probe::driver_result driver;
			driver.probes.push_back(std::move(probe));
			result.drivers.push_back(std::move(driver));
		}
		std::vector<std::string> names;
		for (const auto &f : board_findings({ board.tree, sources }, result, true))
			names.push_back(f.node + " " + f.property.value_or("?"));
		return names;
	};
	using names = std::vector<std::string>;
	const auto ok = read_status::ok, absent = read_status::fallback;
	// Only the PWM regulator is left. The first three nodes find their gpio, so gpiolib has read
	// their flag; the PWM regulator's one read is no gpio lookup; the reboot-mode node has an
	// unnamed read and is not judged.
	EXPECT_EQ(unread({ { "/regulator-fixed", "gpios", "gpiod_get_optional", ok },
			   { "/regulator-legacy", "gpio", "gpiod_get_optional", ok },
			   { "/regulator-gpio", "enable-gpios", "devm_gpiod_get_optional", ok },
			   { "/regulator-pwm", "pwm-dutycycle-unit", "of_property_read_u32", ok },
			   { "/reboot-mode", "", "of_property_read_u32", ok, false } }),
		  (names { "/regulator-pwm enable-active-high" }));
	// A lookup that finds nothing, or of another gpio of regulator-gpio,
	// has gpiolib read no quirk.
	EXPECT_EQ(unread({ { "/regulator-fixed", "gpios", "gpiod_get_optional", absent },
			   { "/regulator-gpio", "gpios", "devm_gpiod_get_index", ok } }),
		  (names { "/regulator-fixed enable-active-high",
			   "/regulator-gpio enable-active-high" }));
	// gpiolib reads the flags before it requests the line: a request that
	// fails as busy, or a lookup whose order of requests is not known,
	// leaves no notice.
	EXPECT_EQ(unread({ { "/regulator-fixed", "gpios", "gpiod_get_optional",
			     read_status::not_evaluated, true, 0 },
			   { "/regulator-legacy", "gpio", "gpiod_get_optional", read_status::failed,
			     true, -EBUSY } }),
		  names {});
}
