// SPDX-License-Identifier: GPL-2.0
#include "tools/read/read_command.h"

#include "host/device_tree.h"
#include "host/kernel_log.h"
#include "src/log/log_tag.h"
#include "tools/common/errors.h"
#include "tools/read/output.h"
#include "tools/read/readers_table.h"
#include "tools/tree/tree_input.h"
#include "tools/tree/tree_source.h"

#include <array>
#include <cstdio>
#include <iostream>
#include <sstream>

namespace tavik::tool {

namespace {

// Implements the command that runs one reader once on a device tree and prints what came back.
// Setup binds the options to slots of the request, where numbers stay text. The run looks up the
// reader, checks that its kind of target was given and parses the numbers by the reader's C types,
// and only then loads the tree and finds the node. The log is emptied just before the call and
// taken just after it. Usage and tree errors leave as exceptions, while a negative result becomes
// exit status 1.
const reader_entry &find_entry(const read_request &request)
{
	const reader_entry *entry = find_reader(request.reader);
	if (!entry)
		throw usage_error("unknown reader '" + request.reader +
				  "' (tavik read --help lists them)");
	return *entry;
}

// The reader of the same kind that takes the other target: u32 <-> u32_compatible.
std::string twin_name(const reader_entry &entry)
{
	// The suffix has 11 characters, so cutting it from "u32_compatible" leaves "u32". The cut
	// relies on by_compatible being set only for names that end in it.
	const std::string_view suffix = "_compatible";
	std::string_view name = entry.name;
	if (entry.by_compatible)
		return std::string(name.substr(0, name.size() - suffix.size()));
	return std::string(name) + std::string(suffix);
}

// Must run before find_target(), which dereferences the chosen optional without a test. Each
// message also names the twin, so u32 without --node points to u32_compatible --compatible.
void check_target(const reader_entry &entry, const read_request &request)
{
	const std::string fn = function_name(entry);
	const std::string by_path =
		" (to read a node by path or alias, use " + twin_name(entry) + " --node)";
	const std::string by_compatible = " (to find the node by compatible string, use " +
					  twin_name(entry) + " --compatible)";
	// --node and --compatible exclude each other: a missing one is the
	// only mistake left.
	if (entry.by_compatible && !request.compatible)
		throw usage_error(fn + " needs --compatible" + by_path);
	if (!entry.by_compatible && !request.node)
		throw usage_error(fn + " needs --node" + by_compatible);
}

// Gives take_parameters() two lookups, one for the typed text and one for the --NAME form used in
// messages. The text pointers lead into the request, so nothing is copied.
call_args checked_args(const reader_entry &entry, const read_request &request)
{
	call_args args { .tag = request.tag, .prop = request.prop };
	const given_parameters given {
		[&request](const call_parameter &p) {
			// @p has to be the element of call_parameters itself, not a copy: its distance from
			// the start of the table is the index into numbers, for example 1 for len.
			const auto &text = request.numbers[&p - call_parameters.data()];
			return text ? &*text : nullptr;
		},
		[](const call_parameter &p) { return "--" + std::string(p.name); },
	};
	take_parameters(entry, given, args);
	return args;
}

// A _compatible reader gets its text unchanged and does the search itself, so a text that matches
// nothing shows up in the reader's result and not as a tree_error. For a by-node reader the handle
// points into @tree, which must outlive the target.
call_target find_target(const reader_entry &entry, const read_request &request,
			const host::device_tree &tree)
{
	call_target target;
	if (entry.by_compatible) {
		target.compatible = *request.compatible;
		return target;
	}
	target.np = tree.find_node(*request.node);
	if (!target.np)
		throw tree_error(
			request.tree + ": no node at path " + *request.node +
			(request.node->starts_with("/") ? "" : " (no such alias in /aliases)"));
	target.node_path = host::node_path(target.np);
	// The path stands for the node in the printed call, so an empty one is shown as "/".
	if (target.node_path.empty())
		target.node_path = "/";
	return target;
}

// Builds two lines of help: the name with its options, then the summary. Optional parameters stand
// in brackets, and the order is that of call_parameters.
std::string reader_help_line(const reader_entry &entry)
{
	std::string options;
	for (const call_parameter &p : call_parameters) {
		if (!takes(entry, p))
			continue;
		const bool optional = !p.required;
		options += std::string(options.empty() ? "" : " ") + (optional ? "[" : "") + "--" +
			   std::string(p.name) + " " +
			   std::string(c_type_name(entry.options.*p.type)) + (optional ? "]" : "");
	}
	std::string name = std::string(entry.name) + "[_compatible]";
	// Pads the name to 28 characters, or by one space if it is longer. With the two leading spaces
	// the options start in column 30, under which the summary is indented. "u32[_compatible]" has
	// 16 characters and gets 12 spaces.
	name.resize(std::max<std::size_t>(name.size() + 1, 28), ' ');
	return "  " + name + (options.empty() ? "(no further options)" : options) + "\n" +
	       std::string(30, ' ') + std::string(entry.summary) + "\n";
}

// The reader list and the two size limits come from the tables and constants the code uses and
// follow changes there. The rest is fixed text that has to be kept in step by hand.
std::string read_help_footer()
{
	std::ostringstream help;
	help << "READER is a name after tavik_read_. A by-node reader reads the node at --node "
		"PATH;\nits _compatible twin (same options) finds the first node whose "
		"\"compatible\" list\nholds --compatible TEXT. Every reader takes --prop.\n\n"
		"Readers, with the options they use and the C type each becomes:\n";
	// Twins share their options and summary, so one entry with "[_compatible]" in its name covers
	// both.
	for (const auto &entry : readers())
		if (!entry.by_compatible)
			help << reader_help_line(entry);
	// Shifting max_input_bytes right by 20 turns bytes into whole MiB.
	help << "\nNumbers are decimal or 0x hex; a minus sign only where the type is int32_t.\n"
		"--default, --index and --init are 0 when left out. The caller's buffer holds "
		"one\nvalue for u8, u32 and str2int, --len values for the arrays and --row x "
		"--col\n(32-bit arithmetic, wrapping) for string_array, at most "
	     << max_buffer_elements
	     << " values; every value\nstarts as --init, a string slot starts as NULL.\n\n"
		"--json prints one object: \"call\" (the function), \"result\", \"data\" (the "
		"buffer,\nfor the readers that fill one) or \"out\" (string readers; null when the "
		"slot was\nnot written), and \"log\": [{\"level\": 3, \"text\": \"...\"}] with "
		"every record the\ncall wrote. The count readers have neither \"data\" nor "
		"\"out\".\n\n"
		"Exit status: 0 when the result is not negative, 1 when the reader failed "
		"(-22),\n2 for a usage error or a tree that cannot be loaded.\n\n"
		"TREE is a blob or source text, told apart by content; - reads standard input.\n"
		"Source is preprocessed as the kernel build does (cpp -nostdinc -undef "
		"-D__DTS__\n-x assembler-with-cpp; #include searches the source's folder, then "
		"each -I DIR)\nand compiled with dtc. Each --overlay FILE (blob or source with "
		"/plugin/) is\napplied in order, as a bootloader applies overlays. A tree, source "
		"or overlay\nholds at most "
	     << (max_input_bytes >> 20)
	     << " MiB. --node takes what the kernel's path lookup takes: a full\n"
		"path (/soc/pmic@34), an alias of /aliases (serial0), an alias and a path "
		"below it\n(serial0/child); a :options suffix is ignored.\n\n"
		"Examples (from the source folder):\n"
		"  tavik read examples/board.dts u32 --node /soc/pmic@34 \\\n"
		"      --prop vbat-max-microvolt --default 4200000\n"
		"  tavik read examples/board.dts string_index_compatible --compatible acme,fg \\\n"
		"      --prop cell-names --index 1 --json\n"
		"  tavik read -I <linux>/scripts/dtc/include-prefixes \\\n"
		"      <linux>/arch/arm64/boot/dts/qcom/sdm845-oneplus-enchilada.dts \\\n"
		"      string --node serial0 --prop status\n";
	return help.str();
}

// An option kept as text, with @type_name shown in the help.
CLI::Option *add_text_option(CLI::App *command, const std::string &flag,
			     std::optional<std::string> &slot, const std::string &type_name,
			     const std::string &description)
{
	// The callback keeps a reference to @slot, which must therefore live until parsing is done. It
	// runs only when the option is given, so the optional stays empty otherwise and an empty text
	// still counts as given.
	return command
		->add_option_function<std::string>(
			flag, [&slot](const std::string &text) { slot = text; }, description)
		->type_name(type_name);
}

} // namespace

// The options write straight into @request, so the object must stay in place until the command
// line is parsed.
CLI::App *add_read_command(CLI::App &app, read_request &request)
{
	CLI::App *read =
		app.add_subcommand("read", "Run one reader on a device tree as a driver would; "
					   "show the result, buffer and log");
	read->add_option("TREE", request.tree,
			 "a blob, or source text compiled as the kernel build does; - for stdin")
		->type_name("")
		->required();
	read->add_option("READER", request.reader, "reader name after tavik_read_ (see below)")
		->type_name("")
		->required();
	auto *node = add_text_option(
		read, "--node", request.node, "PATH",
		"the node a by-node reader reads: a path (/soc/pmic@34) or an alias (serial0)");
	auto *compatible = add_text_option(read, "--compatible", request.compatible, "TEXT",
					   "what a _compatible reader looks up");
	// With both options given, CLI11 rejects the command line. check_target() relies on this and
	// tests only for the missing one.
	node->excludes(compatible);
	read->add_option("--prop", request.prop, "the property name")
		->type_name("NAME")
		->required();
	// The default shown in the help is read from the request at this point, so its fields must
	// already hold their defaults.
	read->add_option("--tag", request.tag, "the caller's tag, used in log lines")
		->type_name("TEXT")
		->capture_default_str();
	// Slot i of numbers belongs to entry i of call_parameters, the same pairing checked_args()
	// uses to find the text again.
	for (std::size_t i = 0; i < call_parameters.size(); i++)
		add_text_option(read, "--" + std::string(call_parameters[i].name),
				request.numbers[i], "N", std::string(call_parameters[i].help));
	read->add_option("--log-level", request.log_level,
			 "tavik's log mask during the call: 0x01 errors (the [E/tavik] lines), "
			 "0x02 warning, 0x04 info, 0x08 debug (the [D/tavik] fallback lines), "
			 "0x10-0x80 debug1-4; tavik writes only the 0x01 and 0x08 classes")
		->type_name("MASK")
		->capture_default_str();
	read->add_flag("--json", request.json, "print one JSON object instead of text");
	add_tree_options(*read, request.tree_opts);
	read->footer(read_help_footer());
	return read;
}

std::string default_log_level()
{
	// Room for "0x", the 8 hex digits of a 32-bit value and the terminating null, which sizeof
	// already counts.
	char text[sizeof("0x") + 8];
	std::snprintf(text, sizeof(text), "0x%02x", unsigned { TAVIK_LOG_DEFAULT_MASK });
	return text;
}

int run_read(const read_request &request)
{
	// These checks need no tree, so a mistake in the options is reported before any source is read
	// or compiled.
	const reader_entry &entry = find_entry(request);
	check_target(entry, request);
	const call_args args = checked_args(entry, request);
	// Parsed as u32, so the cast to std::uint32_t below loses nothing.
	const auto mask = parse_number("--log-level", request.log_level, num_type::u32);

	const host::device_tree tree = load_tree(request.tree, request.tree_opts);
	const call_target target = find_target(entry, request, tree);

	// Must exist before the reader runs and last through the call. It is declared after tree and
	// so is destroyed before it.
	const host::live_tree live(tree);
	tavik_set_log_mask(static_cast<std::uint32_t>(mask));
	// Drops records from earlier steps, so that the log taken below belongs to this call alone.
	host::clear_log();
	const call_outcome outcome = run_reader(entry, args, target);
	const auto log = host::take_log();

	if (request.json)
		print_json(std::cout, outcome, log);
	else
		print_text(std::cout, outcome, log);
	// A positive result, such as the number of strings from a count reader, is a success just like
	// 0.
	return outcome.result < 0 ? 1 : 0;
}

} // namespace tavik::tool
