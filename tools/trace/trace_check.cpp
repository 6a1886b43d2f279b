// SPDX-License-Identifier: GPL-2.0
#include "tools/trace/trace_check.h"

#include "tools/common/errors.h"
#include "tools/trace/compare.h"
#include "tools/trace/source_names.h"
#include "tools/trace/trace_parse.h"
#include "tools/trace/trace_report.h"

#include <map>
#include <set>

namespace tavik::tool::trace {

namespace {

// Cuts the property at its first NUL, so the bytes "X\0" give "X"; without a NUL, find() gives
// npos and all the bytes are kept. A root without a model gives "", which check_tree matches with
// a trace whose model is none.
std::string root_model(const host::device_tree &tree)
{
	for (const auto &p : host::node_properties(tree.root()))
		if (p.name == "model") {
			const std::string_view bytes(reinterpret_cast<const char *>(p.value.data()),
						     p.value.size());
			return std::string(bytes.substr(0, bytes.find('\0')));
		}
	return {};
}

std::set<std::string> node_paths(const host::device_tree &tree)
{
	// Seeded with "/", so a record on the root passes whether or not nodes() lists the root.
	std::set<std::string> paths { "/" };
	for (const auto *np : tree.nodes())
		paths.insert(host::node_path(np));
	return paths;
}

// A record without a node passes, as it claims nothing about the tree.
void check_node(const trace_log &log, const std::set<std::string> &paths, std::size_t line,
		const std::optional<std::string> &node)
{
	if (node && !paths.contains(*node))
		throw trace_error(log.file, line,
				  "the node " + *node +
					  " is not in the tree: the trace is of another board");
}

// The line of every record that names a node, with that node, in the
// file's order.
std::map<std::size_t, const std::optional<std::string> *> nodes_by_line(const trace_log &log)
{
	// Keyed by line because the log is not in the file's order: of two nested probes the inner one
	// returns first and is stored first. The pointers lead into @log, which must outlive the map.
	std::map<std::size_t, const std::optional<std::string> *> nodes;
	for (const auto &p : log.probes) {
		// The begin line is enough: the parser refuses a probe that returns on another node.
		nodes[p.begin_line] = &p.node;
		for (const auto &r : p.reads)
			nodes[r.line] = &r.node;
	}
	for (const auto &r : log.outside)
		nodes[r.line] = &r.node;
	return nodes;
}

// What %pS prints for an address no symbol holds: the address alone.
bool is_bare_address(const std::string &caller)
{
	// "0x" alone and upper-case digits are refused.
	return caller.size() > 2 && caller.starts_with("0x") &&
	       caller.find_first_not_of("0123456789abcdef", 2) == std::string::npos;
}

// Throws trace_error naming the first read whose caller is not as %pS prints one.
void check_callers(const trace_log &log)
{
	std::map<std::size_t, const read_record *> reads;
	for (const auto &p : log.probes)
		for (const auto &r : p.reads)
			reads[r.line] = &r;
	for (const auto &r : log.outside)
		reads[r.line] = &r;
	// Runs in line order, so the earliest bad record is the one named.
	for (const auto &[line, r] : reads)
		if (!parse_caller(r->caller) && !is_bare_address(r->caller))
			throw trace_error(log.file, line,
					  "tavik_read: the caller \"" + r->caller +
						  "\" is not symbol+0xOFFSET/0xSIZE [module], nor "
						  "an address");
}

// Every file a predicted row's FROM names.
std::vector<std::string> predicted_files(const probe::board_result &board)
{
	// Cuts at the last colon, "a/b.c:12" to "a/b.c", so a colon within the path survives. The set
	// drops repeats.
	std::set<std::string> files;
	for (const auto &d : board.drivers)
		for (const auto &p : d.probes)
			for (const auto &r : p.reads)
				files.insert(r.from.substr(0, r.from.rfind(':')));
	return { files.begin(), files.end() };
}

} // namespace

void check_kernel(const trace_log &log, const debug_info &debug)
{
	// A file without a release cannot contradict the trace and is passed over.
	for (const auto &m : debug.releases())
		if (!m.release.empty() && m.release != log.start.release)
			throw trace_error(log.file, log.start.line,
					  "the trace is of the kernel " + log.start.release + ", " +
						  m.file + " is for " + m.release);
}

void check_tree(const trace_log &log, const host::device_tree &tree)
{
	const std::string model = root_model(tree);
	if (log.start.model.value_or("") != model)
		throw trace_error(log.file, log.start.line,
				  "the trace's model \"" + log.start.model.value_or("") +
					  "\" is not the tree's \"" + model +
					  "\": the trace is of another board");
	const auto paths = node_paths(tree);
	for (const auto &[line, node] : nodes_by_line(log))
		check_node(log, paths, line, *node);
}

int run_trace_check(std::ostream &os, const trace_request &request, const host::device_tree &tree,
		    const probe::board_result &board, const std::vector<std::string> &drivers,
		    const std::string &prediction)
{
	// All checks come before the comparison and the printing, so a refused trace throws with
	// nothing written to @os.
	const trace_log log = load_trace(request.trace);
	check_callers(log);
	const debug_info debug(request.debug_info);
	check_kernel(log, debug);
	check_tree(log, tree);
	const source_names names(drivers, predicted_files(board));
	// One entry for each caller text, failures included, so a call site that many records share is
	// resolved once. The lambda holds references to this function's locals and must not be called
	// after it returns.
	std::map<std::string, located> seen;
	const locator locate = [&](const read_record &r) {
		const auto it = seen.find(r.caller);
		if (it != seen.end())
			return it->second;
		// None here means a bare address: check_callers has refused every other text that does not
		// parse.
		const auto caller = parse_caller(r.caller);
		located l;
		if (caller)
			l = names.locate(debug.resolve(*caller));
		else
			l.why_not = "the kernel printed no symbol for it";
		return seen.emplace(r.caller, l).first->second;
	};
	const trace_comparison c = compare(board, log, locate);
	if (request.json)
		print_comparison_json(os, c, log, prediction);
	else
		print_comparison_table(os, c);
	return comparison_exit_status(c);
}

} // namespace tavik::tool::trace
