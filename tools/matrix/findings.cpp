// SPDX-License-Identifier: GPL-2.0
#include "tools/matrix/findings.h"

#include "host/big_endian.h"
#include "host/errno.h"

#include <algorithm>
#include <cctype>
#include <set>

namespace tavik::tool::matrix {

namespace {

using probe::read_row;
using probe::read_status;

// Properties the driver core, the buses and the other kernel frameworks
// consume for every node: no driver reads them, and none is a misspelling.
// Where Linux 6.1 reads each:
//   compatible, status: drivers/of/base.c:515, :620
//   reg: drivers/of/address.c:371, drivers/i2c/i2c-core-of.c:35; ranges:
//     drivers/of/address.c:443
//   phandle, linux,phandle: drivers/of/fdt.c:147
//   #address-cells, #size-cells: drivers/of/base.c:94, :115
//   interrupts, interrupts-extended, interrupt-parent, #interrupt-cells,
//     interrupt-controller: drivers/of/irq.c:400, :383, :70, :128, :252;
//     interrupt-names: drivers/of/irq.c:435
//   wakeup-source: drivers/i2c/i2c-core-of.c:58 (of an i2c client)
//   pinctrl-names, pinctrl-N: drivers/pinctrl/devicetree.c:248, :230
//   clocks, clock-names, #clock-cells: drivers/clk/clk.c:5092, :5091, :4967
//   assigned-clocks, -parents, -rates: drivers/clk/clk-conf.c:49, :20, :90
//   resets, reset-names, #reset-cells: drivers/reset/core.c:838, :831
//   power-domains, #power-domain-cells: drivers/base/power/domain.c:2735
//   dmas, dma-names: drivers/dma/of-dma.c:237, :231; iommus:
//     drivers/iommu/of_iommu.c:77
//   io-channels, #io-channel-cells: drivers/iio/inkern.c:152
//   #thermal-sensor-cells: drivers/thermal/thermal_of.c:298
//   nvmem-cells, nvmem-cell-names: drivers/nvmem/core.c:1235, :1233
//   #gpio-cells, gpio-ranges: drivers/gpio/gpiolib-of.c:576, :906
//   pwms, pwm-names, #pwm-cells: drivers/pwm/core.c:753, :748, :189
// Not among them: power-supplies and monitored-battery, which the
// power-supply core reads only for a supply registered with its node
// (drivers/power/supply/power_supply_core.c:1231, then :243) and for a
// driver that asks for its battery (:575).  The probe's own rows say when
// it does; bq25890_charger.c of 6.1 registers without its node (:912), so
// that neither is read there.
bool framework_property(std::string_view name)
{
	static const std::set<std::string_view, std::less<>> names = {
		"compatible",
		"status",
		"reg",
		"reg-names",
		"phandle",
		"linux,phandle",
		"interrupts",
		"interrupt-parent",
		"interrupts-extended",
		"interrupt-names",
		"interrupt-controller",
		"#interrupt-cells",
		"#address-cells",
		"#size-cells",
		"pinctrl-names",
		"clocks",
		"clock-names",
		"#clock-cells",
		"assigned-clocks",
		"assigned-clock-rates",
		"assigned-clock-parents",
		"resets",
		"reset-names",
		"#reset-cells",
		"power-domains",
		"power-domain-names",
		"#power-domain-cells",
		"wakeup-source",
		"label",
		"ranges",
		"dmas",
		"dma-names",
		"iommus",
		"#io-channel-cells",
		"io-channels",
		"io-channel-names",
		"nvmem-cells",
		"nvmem-cell-names",
		"#gpio-cells",
		"gpio-ranges",
		"pwms",
		"pwm-names",
		"#pwm-cells",
		"#power-supply-cells",
		"#thermal-sensor-cells",
	};
	return names.contains(name) || name.starts_with("pinctrl-");
}

// Properties a kernel core reads on a driver's behalf when the driver asks
// it for a resource by name, so that the driver's own reads never show
// them: a gpio as NAME-gpios or NAME-gpio, or gpios and gpio unnamed
// (drivers/gpio/gpiolib.h:81, read in drivers/gpio/gpiolib-of.c:71); a
// regulator supply as NAME-supply (drivers/regulator/core.c:472); the
// constraints of a regulator a driver registers, regulator-* (the 40 reads
// of drivers/regulator/of_regulator.c, regulator-name at :97).  Not
// misspellings either way, but a near miss of a driver's own gpio read
// stays visible, so these are left out of framework_property().
bool read_by_core(std::string_view name)
{
	const auto ends_with = [&](std::string_view suffix) {
		return name == suffix.substr(1) || name.ends_with(suffix);
	};
	return framework_property(name) || ends_with("-gpios") || ends_with("-gpio") ||
	       name.ends_with("-supply") || name.starts_with("regulator-");
}

// Folds case and underscores, so that "Max_Current" and "max-current" compare equal.
std::string normalized(std::string_view name)
{
	std::string out;
	for (const char c : name)
		out += c == '_' ? '-'
				: static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
	return out;
}

// Cuts through the first comma: "linux,phandle" gives "phandle", and a name without a comma comes
// back whole.
std::string without_vendor(const std::string &name)
{
	const std::size_t comma = name.find(',');
	return comma == std::string::npos ? name : name.substr(comma + 1);
}

// Counts the single-character insertions, deletions and replacements that turn @a into @b, keeping
// one row of the distance table instead of all of it. Two swapped neighbours count as two: "limit"
// to "limti" is 2.
std::size_t edits(const std::string &a, const std::string &b)
{
	std::vector<std::size_t> row(b.size() + 1);
	for (std::size_t j = 0; j <= b.size(); j++)
		row[j] = j;
	for (std::size_t i = 1; i <= a.size(); i++) {
		std::size_t diagonal = row[0];
		row[0] = i;
		for (std::size_t j = 1; j <= b.size(); j++) {
			// The old row[j] is needed as the diagonal of the next column, so it is saved before
			// being overwritten.
			const std::size_t up = row[j];
			row[j] = std::min({ row[j] + 1, row[j - 1] + 1,
					    diagonal + (a[i - 1] == b[j - 1] ? 0 : 1) });
			diagonal = up;
		}
	}
	return row[b.size()];
}

// Whether @shorter is @longer less one or more leading words, with at least
// three words left ("internal-resistance-micro-ohms").
bool drops_leading_word(const std::string &longer, const std::string &shorter)
{
	// The size test must come first: it keeps the index of the character before the suffix from
	// wrapping below zero. That character must be a hyphen, so only whole words are dropped.
	if (longer.size() <= shorter.size() || !longer.ends_with(shorter) ||
	    longer[longer.size() - shorter.size() - 1] != '-')
		return false;
	// Two hyphens mean three words: "charge-current-max" is enough, while "current-max" has one
	// hyphen and is too general to match on.
	return std::count(shorter.begin(), shorter.end(), '-') >= 2;
}

std::string in_quotes(std::string_view s)
{
	return "'" + std::string(s) + "'";
}

// Presence is kept apart from the bytes because a property without a value is present with an
// empty span. The span does not own what it points to.
struct property_bytes {
	bool present = false;
	std::span<const std::uint8_t> value;
};

property_bytes find_bytes(const host::device_tree &tree, const std::string &node,
			  const std::string &name)
{
	for (const auto &prop : host::node_properties(tree.find_node(node)))
		if (prop.name == name)
			return { true, prop.value };
	return {};
}

// Arrays pass as well as single values. Counts, flags, strings and phandles are left out, since
// the width and sign rules are about integer elements.
bool is_integer_read(const probe::read_type &type)
{
	return type.bits != 0 && !type.is_count && !type.is_flag && !type.is_string &&
	       !type.is_string_array && !type.is_phandle;
}

// Zero stands for a form without a fixed element width, such as text, and width() then has nothing
// to compare.
unsigned written_bits(written_as kind)
{
	switch (kind) {
	case written_as::bits8:
		return 8;
	case written_as::bits16:
		return 16;
	case written_as::cells:
		return 32;
	case written_as::bits64:
		return 64;
	default:
		return 0;
	}
}

// What every rule over one read row looks at: the node and property read,
// the bytes the board holds there and where they are written.
struct row_facts {
	row_facts(const board_view &board, const read_row &row)
	    : board(board), row(row), node(*row.node), property(*row.property),
	      bytes(find_bytes(board.tree, node, property)),
	      source(board.sources.property(node, property))
	{}

	// A finding of @kind at the row, with the kind's default severity
	// unless @level is given.
	finding make(finding_kind kind, std::string message,
		     std::optional<severity> level = std::nullopt) const
	{
		finding f;
		f.kind = kind;
		f.level = level.value_or(rule_of(kind).level);
		f.node = node;
		f.property = property;
		f.from = row.from;
		if (source && source->at)
			f.source = source->at->text();
		else if (const auto at = board.sources.node(node))
			f.source = at->text();
		f.message = std::move(message);
		return f;
	}

	bool has_top_bit() const
	{
		for (std::size_t i = 0; i + 4 <= bytes.value.size(); i += 4)
			if (bytes.value[i] & 0x80)
				return true;
		return false;
	}

	const board_view &board;
	const read_row &row;
	std::string node, property;
	property_bytes bytes;
	const property_source *source = nullptr;
};

bool judged(const read_row &row);

// @rule over each row of the probe a row rule judges.
template <typename Rule>
void each_row(const detector_input &in, Rule rule)
{
	for (const auto &row : in.probe->reads)
		if (judged(row) || (row.used_unset && row.node && row.property))
			rule(row_facts(in.board, row), in.out);
}

} // namespace

void detect_unset(const detector_input &in)
{
	each_row(in, [](const row_facts &r, std::vector<finding> &out) {
		if (!r.row.used_unset)
			return;
		const bool failed_here = r.row.result && *r.row.result < 0;
		out.push_back(r.make(
			finding_kind::unset,
			r.row.call + " of " + in_quotes(r.property) +
				(failed_here ? " fails on this board"
					     : " may fail (it is optional)") +
				", and its output is used although nothing set it before the read",
			failed_here ? severity::error : severity::warning));
	});
}

void detect_width(const detector_input &in)
{
	each_row(in, [](const row_facts &r, std::vector<finding> &out) {
		const probe::read_type &type = r.row.type;
		if (!r.bytes.present || !is_integer_read(type) || r.row.status != read_status::ok)
			return;
		const std::size_t element = type.bits / 8;
		if (type.is_array && r.bytes.value.size() % element != 0) {
			out.push_back(r.make(finding_kind::width,
					     r.row.call + " reads " + std::to_string(type.bits) +
						     "-bit elements of " + in_quotes(r.property) +
						     ", whose " +
						     std::to_string(r.bytes.value.size()) +
						     " bytes they do not divide"));
			return;
		}
		if (!r.source)
			return;
		const unsigned written = written_bits(r.source->kind);
		if (written == 0 || written == type.bits)
			return;
		out.push_back(r.make(
			finding_kind::width,
			r.row.call + " reads " + std::to_string(type.bits) + "-bit elements of " +
				in_quotes(r.property) + ", written with " +
				std::to_string(written) + "-bit ones" +
				(written > type.bits ? ": it gets the top bits of the first value"
						     : ""),
			written > type.bits ? severity::error : severity::warning));
	});
}

void detect_sign(const detector_input &in)
{
	each_row(in, [](const row_facts &r, std::vector<finding> &out) {
		const probe::read_type &type = r.row.type;
		if (!r.bytes.present || !is_integer_read(type) || type.bits != 32 ||
		    r.row.status != read_status::ok || !r.source || !r.source->at ||
		    r.source->kind != written_as::cells)
			return;
		const auto negative = written_negative(*r.source->at);
		if (!negative)
			return;
		if (*negative && !type.is_signed)
			out.push_back(
				r.make(finding_kind::sign,
				       r.row.call + " reads " + in_quotes(r.property) +
					       " as unsigned, and the board writes it negative"));
		else if (!*negative && type.is_signed && r.has_top_bit())
			out.push_back(
				r.make(finding_kind::sign,
				       r.row.call + " reads " + in_quotes(r.property) +
					       " as signed, and the board writes a value above "
					       "0x7fffffff: it reads negative"));
	});
}

void detect_text(const detector_input &in)
{
	each_row(in, [](const row_facts &r, std::vector<finding> &out) {
		const probe::read_type &type = r.row.type;
		if (!r.bytes.present || (!type.is_string && !type.is_string_array))
			return;
		if (r.source) {
			if (r.source->kind == written_as::text)
				return;
		} else if (!r.bytes.value.empty() && r.bytes.value.back() == 0) {
			return; // without the source, only a missing terminator tells
		}
		out.push_back(
			r.make(finding_kind::text,
			       r.row.call + " reads " + in_quotes(r.property) +
				       " as text, and the board does not write it as a string"));
	});
}

namespace {

// Holds for rows whose read has an outcome to judge. A true answer also tells callers that node
// and property may be dereferenced.
bool judged(const read_row &row)
{
	return row.node && row.property && row.status != read_status::not_reached &&
	       row.status != read_status::not_evaluated;
}

// What the probe reads on each node: node -> property names.
std::map<std::string, std::set<std::string>> read_names(const probe::probe_result &probe)
{
	// Rows count whatever their status, so a property whose read was not reached on this board is
	// still known to the driver and is not taken for a misspelling.
	std::map<std::string, std::set<std::string>> names;
	for (const auto &row : probe.reads)
		if (row.node && row.property)
			names[*row.node].insert(*row.property);
	return names;
}

// Pairs each failed or defaulted read of an absent property with the properties written on the
// same node that this probe does not read, and reports the names that are close.
void near_misses(const board_view &board, const probe::probe_result &probe,
		 std::vector<finding> &out)
{
	const auto names = read_names(probe);
	std::set<std::pair<std::string, std::string>> seen;
	for (const auto &row : probe.reads) {
		if (!judged(row) ||
		    (row.status != read_status::failed && row.status != read_status::fallback))
			continue;
		const std::string &node = *row.node;
		// When the property is there, the read failed for another reason than its name.
		if (find_bytes(board.tree, node, *row.property).present)
			continue;
		// at() finds the node: judged() has made sure of the node and property that read_names()
		// needs to enter it.
		const auto &read_here = names.at(node);
		for (const auto &prop : host::node_properties(board.tree.find_node(node))) {
			const std::string written(prop.name);
			// The insertion into seen comes last, so only a real match is recorded. Each written
			// property is then reported once per node, with the severity of the first read it
			// matches.
			if (read_here.contains(written) || framework_property(written) ||
			    !near_miss(written, *row.property) ||
			    !seen.emplace(node, written).second)
				continue;
			finding f;
			f.kind = finding_kind::near_miss;
			// A failed read may stop the probe, while a fallback goes on with a default value in
			// place of the one written.
			f.level = row.status == read_status::failed ? severity::error
								    : severity::warning;
			f.node = node;
			f.property = written;
			f.from = row.from;
			if (const auto *src = board.sources.property(node, written); src && src->at)
				f.source = src->at->text();
			f.message = in_quotes(written) + " is written where the driver reads " +
				    in_quotes(*row.property) +
				    ", which is absent: the value is ignored";
			out.push_back(std::move(f));
		}
	}
}

const device_node *node_by_phandle(const host::device_tree &tree, std::uint32_t phandle)
{
	for (const device_node *np : tree.nodes())
		for (const auto &prop : host::node_properties(np))
			if ((prop.name == "phandle" || prop.name == "linux,phandle") &&
			    prop.value.size() == 4 && host::be32(prop.value.data()) == phandle)
				return np;
	return nullptr;
}

// The "simple-battery" node a bound node names in monitored-battery, or
// nullptr.
const device_node *monitored_battery(const host::device_tree &tree, const std::string &node)
{
	const auto ref = find_bytes(tree, node, "monitored-battery");
	if (!ref.present || ref.value.size() != 4)
		return nullptr;
	const auto &v = ref.value;
	const device_node *battery = node_by_phandle(tree, host::be32(v.data()));
	for (const auto &prop : host::node_properties(battery)) {
		if (prop.name != "compatible")
			continue;
		// A list of NUL-terminated strings.
		const std::string list(prop.value.begin(), prop.value.end());
		for (std::size_t at = 0; at < list.size();) {
			const std::size_t end = std::min(list.find('\0', at), list.size());
			if (list.compare(at, end - at, "simple-battery") == 0)
				return battery;
			at = end + 1;
		}
	}
	return nullptr;
}

// A battery a bound node monitors holds a property close to one the
// power-supply core reads there (power_supply_get_battery_info()) and does
// not find: that value is ignored whichever driver asks for the battery.
void battery_near_misses(const board_view &board, const probe::probe_result &probe,
			 std::set<const device_node *> &seen, std::vector<finding> &out)
{
	const device_node *battery = monitored_battery(board.tree, probe.node);
	// The set is shared by all probes of the board, so a battery that two chargers monitor is
	// examined once.
	if (!battery || !seen.insert(battery).second)
		return;
	const std::string path = host::node_path(battery);
	const auto props = host::node_properties(battery);
	auto written = [&](std::string_view name) {
		return std::any_of(props.begin(), props.end(),
				   [&](const host::property_view &p) { return p.name == name; });
	};
	for (const auto &prop : props) {
		const std::string name(prop.name);
		// A name the core reads itself is not a misspelling of another, however close the two are.
		if (framework_property(name) || battery_property(name))
			continue;
		for (const std::string_view wanted : battery_properties()) {
			// A wanted name that is present was found by the core, so nothing was lost to a typo.
			// The loop does not stop at a match: a name close to two absent properties gives two
			// findings.
			if (written(wanted) || !near_miss(name, std::string(wanted)))
				continue;
			// The from field stays empty, as no driver line did the read; board_findings() tells
			// these findings from a driver's own by that.
			finding f;
			f.kind = finding_kind::near_miss;
			f.level = severity::warning;
			f.node = path;
			f.property = name;
			if (const auto *src = board.sources.property(path, name); src && src->at)
				f.source = src->at->text();
			f.message = in_quotes(name) +
				    " is written where the power-supply core reads " +
				    in_quotes(wanted) +
				    " (power_supply_get_battery_info), which is absent: the value "
				    "is ignored";
			out.push_back(std::move(f));
		}
	}
}

} // namespace

void detect_near_miss(const detector_input &in)
{
	near_misses(in.board, *in.probe, in.out);
	battery_near_misses(in.board, *in.probe, in.batteries, in.out);
}

namespace {

// A gpio lookup of gpiolib's getters that may have found the line on its
// node: it succeeded, failed only at the request (-EBUSY, after the flags
// were read), or is not evaluated (which of two nodes naming one line
// requests it first); none of these leaves an unread notice to doubt.
bool gpio_may_be_found(const probe::read_row &row)
{
	const bool gpio = row.property && row.call.find("gpiod_get") != std::string::npos &&
			  (row.property->ends_with("gpios") || row.property->ends_with("gpio"));
	return gpio && (row.status == read_status::ok || row.status == read_status::not_evaluated ||
			(row.result && *row.result == -EBUSY));
}

// What gpiolib reads besides the gpio itself when a lookup on a regulator's
// node finds one (of_gpio_flags_quirks(), called at drivers/gpio/gpiolib-of.c:266
// of 6.1): "enable-active-high" on a regulator-fixed or reg-fixed-voltage
// node, and on a regulator-gpio node for its enable gpio (:149);
// "gpio-open-drain" on a reg-fixed-voltage node (:169).
void add_gpiolib_quirk_reads(const host::device_tree &tree, const probe::probe_result &probe,
			     std::map<std::string, std::set<std::string>> &read)
{
	for (const auto &row : probe.reads) {
		if (!row.node || !gpio_may_be_found(row))
			continue;
		const device_node *np = tree.find_node(*row.node);
		const bool fixed = host::compatible_score(np, "regulator-fixed") > 0;
		const bool legacy = host::compatible_score(np, "reg-fixed-voltage") > 0;
		const bool enable = row.property->starts_with("enable-gpio") &&
				    host::compatible_score(np, "regulator-gpio") > 0;
		if (fixed || legacy || enable)
			read[*row.node].insert("enable-active-high");
		if (legacy)
			read[*row.node].insert("gpio-open-drain");
	}
}

} // namespace

void detect_unread(const detector_input &in)
{
	const board_view &board = in.board;
	const probe::board_result &result = in.result;
	std::vector<finding> &out = in.out;
	std::map<std::string, std::set<std::string>> read;
	std::set<std::string> bound;
	// A probe that stops early (fails, declines, or depends on what the
	// board does not decide) may read more than it did: its node is not
	// judged.  Nor is a node with a read whose property is not known (a
	// loop over the node's properties, reboot_mode_register()'s "mode-*"):
	// any property there may be the one read.
	std::set<std::string> stopped;
	for (const auto &driver : result.drivers)
		for (const auto &probe : driver.probes) {
			bound.insert(probe.node);
			if (probe.outcome != probe::verdict::completes)
				stopped.insert(probe.node);
			for (const auto &row : probe.reads)
				if (row.node && !row.property)
					stopped.insert(*row.node);
			for (auto &[node, names] : read_names(probe))
				read[node].insert(names.begin(), names.end());
			add_gpiolib_quirk_reads(board.tree, probe, read);
		}
	for (const auto &node : bound) {
		if (stopped.contains(node))
			continue;
		for (const auto &prop : host::node_properties(board.tree.find_node(node))) {
			const std::string name(prop.name);
			if (read_by_core(name) || read[node].contains(name))
				continue;
			finding f;
			f.kind = finding_kind::unread;
			f.level = severity::info;
			f.node = node;
			f.property = name;
			if (const auto *src = board.sources.property(node, name); src && src->at)
				f.source = src->at->text();
			f.message = in_quotes(name) + " is read by no driver of this run";
			out.push_back(std::move(f));
		}
	}
}

std::span<const std::string_view> battery_properties()
{
	// What Linux 6.1's power_supply_get_battery_info() reads from the
	// battery node (drivers/power/supply/power_supply_core.c), besides its
	// compatible; checked against that source by
	// scripts/matrix/battery-properties.py (in make matrix-ci).
	static constexpr std::string_view names[] = {
		"alert-celsius",
		"ambient-celsius",
		"charge-full-design-microamp-hours",
		"charge-term-current-microamp",
		"constant-charge-current-max-microamp",
		"constant-charge-voltage-max-microvolt",
		"device-chemistry",
		"energy-full-design-microwatt-hours",
		"factory-internal-resistance-micro-ohms",
		"ocv-capacity-celsius",
		"operating-range-celsius",
		"over-voltage-threshold-microvolt",
		"precharge-current-microamp",
		"precharge-upper-limit-microvolt",
		"re-charge-voltage-microvolt",
		"resistance-temp-table",
		"trickle-charge-current-microamp",
		"voltage-max-design-microvolt",
		"voltage-min-design-microvolt",
	};
	// The array is static, so the returned span stays valid after the call.
	return names;
}

bool battery_property(std::string_view name)
{
	const auto all = battery_properties();
	// The OCV tables are numbered: ocv-capacity-table-0, -1, ...
	return name.starts_with("ocv-capacity-table-") ||
	       std::find(all.begin(), all.end(), name) != all.end();
}

// Tries the cheap, sure signs first and the edit distance last. "charge-term-current-microamps"
// for "charge-term-current-microamp" is one edit between long names, so it matches; "gain-a" for
// "gain-b" is also one edit, but six characters are below the limit of eight. Swapping the two
// names does not change the answer.
bool near_miss(const std::string &written, const std::string &wanted)
{
	// An exact match is the property itself, not a miss.
	if (written == wanted)
		return false;
	const std::string a = normalized(written), b = normalized(wanted);
	if (a == b)
		return true;
	const std::string a_bare = without_vendor(a), b_bare = without_vendor(b);
	// Catches a missing or different vendor prefix, and a dropped leading word on either side:
	// "internal-resistance-micro-ohms" matches "factory-internal-resistance-micro-ohms".
	if (a_bare == b_bare || drops_leading_word(a_bare, b_bare) ||
	    drops_leading_word(b_bare, a_bare))
		return true;
	// Short names are too close to each other to tell a typo.
	return std::min(a.size(), b.size()) >= 8 && edits(a, b) <= 2;
}

std::vector<finding> board_findings(const board_view &board, const probe::board_result &result,
				    bool with_unread)
{
	std::vector<finding> out;
	std::set<const device_node *> batteries;
	for (std::size_t d = 0; d < result.drivers.size(); d++) {
		for (const auto &probe : result.drivers[d].probes) {
			const std::size_t first = out.size();
			const detector_input in { board, result, &probe, out, batteries };
			for (const auto &rule : finding_rules())
				if (rule.scope == rule_scope::probe && rule.detect)
					rule.detect(in);
			for (std::size_t i = first; i < out.size(); i++) {
				out[i].driver = d;
				out[i].probe = probe.node;
			}
		}
	}
	// A battery's near miss found from the core's list is left out where a
	// driver's own read of the same property found it already.
	std::erase_if(out, [&](const finding &f) {
		return f.kind == finding_kind::near_miss && !f.from &&
		       std::any_of(out.begin(), out.end(), [&](const finding &g) {
			       return g.kind == finding_kind::near_miss && g.from &&
				      g.node == f.node && g.property == f.property;
		       });
	});
	const detector_input in { board, result, nullptr, out, batteries };
	for (const auto &rule : finding_rules())
		if (rule.scope == rule_scope::board && rule.detect && (!rule.opt_in || with_unread))
			rule.detect(in);
	return out;
}

// Groups the samples by driver and property, then by value, and reports the holders of rare values
// where one value clearly dominates.
std::vector<outlier_finding>
outlier_findings(const std::vector<read_sample> &samples,
		 const std::map<std::string, std::size_t> &bound_boards, std::size_t min_boards)
{
	// driver, property -> value -> the samples holding it
	std::map<std::pair<std::string, std::string>,
		 std::map<std::string, std::vector<const read_sample *>>>
		values;
	for (const auto &s : samples)
		values[{ s.driver, s.property }][s.value].push_back(&s);
	std::vector<outlier_finding> out;
	for (const auto &[key, by_value] : values) {
		// Skips a driver bound on too few boards to show a habit, and a property with a single
		// value, from which nothing can differ.
		const auto bound = bound_boards.find(key.first);
		if (bound == bound_boards.end() || bound->second < min_boards ||
		    by_value.size() < 2)
			continue;
		std::size_t total = 0;
		for (const auto &entry : by_value)
			total += entry.second.size();
		// The value most samples hold (the first of them on a tie).
		const auto common = std::max_element(
			by_value.begin(), by_value.end(), [](const auto &a, const auto &b) {
				return a.second.size() < b.second.size();
			});
		// The common value needs at least three quarters of the samples: 3 of 4 passes (12 against
		// 12), 2 of 3 does not (8 against 9). Integers avoid any rounding.
		if (common->second.size() * 4 < total * 3)
			continue;
		for (const auto &[value, holders] : by_value) {
			// Comparing addresses is enough, because both names refer to keys inside the same map.
			if (&value == &common->first)
				continue;
			for (const read_sample *s : holders) {
				finding f;
				f.kind = finding_kind::outlier;
				f.level = severity::warning;
				f.node = s->node;
				f.property = s->property;
				f.from = s->from;
				if (!s->source.empty())
					f.source = s->source;
				f.message = in_quotes(s->property) + " is " + value +
					    " here, where " +
					    std::to_string(common->second.size()) + " of " +
					    std::to_string(total) + " boards binding " + s->driver +
					    " set " + common->first;
				out.push_back({ s->board, std::move(f) });
			}
		}
	}
	return out;
}

} // namespace tavik::tool::matrix
