// SPDX-License-Identifier: GPL-2.0
//
// One run of a probe: the device bound to its first parameter, variables
// and globals, decisions on unknown conditions, and how the run ends.
#include "tools/probe/runner.h"

#include "host/kernel_api/kernel_api.h"
#include "src/dt/kernel_services.h"
#include "tools/driver/clang_cursor.h"
#include "tools/probe/errno_names.h"
#include "tools/probe/other_files.h"
#include "tools/probe/syntax.h"

#include <algorithm>
#include <map>
#include <set>

namespace tavik::tool::probe {

std::string call_key(CXCursor call)
{
	CXFile file = nullptr;
	unsigned line = 0, column = 0;
	// The expansion location is where a macro is used, not where it is defined; calls that come
	// out of one macro use therefore share a key.
	clang_getExpansionLocation(clang_getCursorLocation(call), &file, &line, &column, nullptr);
	return (file ? clang::take(clang_getFileName(file)) : "") + ":" + std::to_string(line) +
	       ":" + std::to_string(column);
}

runner::runner(const probe_context &context, const std::vector<bool> &choices)
    : ctx(context), choices_(choices)
{}

void runner::step()
{
	// The limit itself is still allowed; the step after it throws, and run() turns that into a
	// bounded end.
	if (++result.steps > ctx.limits.steps)
		throw bound_hit { "more than " + std::to_string(ctx.limits.steps) +
				  " steps on one path" };
}

std::string runner::from(CXCursor c) const
{
	const std::string at = from_text(c, ctx.main_file, ctx.shown);
	return ctx.others ? ctx.others->shown(at) : at;
}

bool runner::decide(const value &v, CXCursor cond)
{
	if (const auto t = truth(v)) {
		// A value an unknown condition decided decides nothing the board
		// shows.
		last_ = { !v.environmental, v.origin, from(cond), v.origin_read };
		return *t;
	}
	if (unknown_is_false_)
		return false;
	if (summarising > 0)
		throw summary_stop { source_text(cond) + " (" + from(cond) + ")" };
	const std::size_t i = result.decisions.size();
	if (i >= 512)
		throw bound_hit { "more than 512 unknown conditions on one path" };
	const bool taken = i < choices_.size() ? choices_[i] : true;
	result.decisions.push_back({ source_text(cond), from(cond), taken });
	result.choices.push_back(taken);
	last_ = { v.board_decides, v.origin, from(cond), v.origin_read };
	return taken;
}

namespace {

// The kernel's pm_power_off as a driver's probe finds it: the handler PSCI
// set at boot, where the tree says so; else not known.
value power_off_handler()
{
	if (const auto handler = host::kernel_api::power_off_handler()) {
		value v;
		v.kind = value_kind::function;
		v.text = *handler;
		return v;
	}
	return value::unknown("'pm_power_off': no PSCI v0.2 node of the tree sets it at boot, "
			      "and a driver probed before may have claimed it");
}

} // namespace

cell *runner::global(CXCursor decl)
{
	const std::string key = decl_key(decl);
	if (const auto found = globals_.find(key); found != globals_.end())
		return found->second;
	cell *slot = memory_.new_cell();
	globals_[key] = slot;
	slot->set = true;
	const CXCursor init = clang_Cursor_getVarDeclInitializer(decl);
	frame none;
	if (!clang_Cursor_isNull(init))
		slot->content = eval(init, none);
	else if (clang_getCursorLinkage(decl) == CXLinkage_Internal)
		slot->content = value::number(0); // a static without initializer is zero
	else if (clang::spelling(decl) == "pm_power_off")
		slot->content = power_off_handler();
	else if (const auto error = errno_number(clang::spelling(decl)))
		// A stand-in for an error name the missing headers define: its
		// number is the kernel's ABI.
		slot->content = value::number(*error);
	else
		slot->content = value::unknown(
			"'" + clang::spelling(decl) +
			"' has no value in what was parsed (a header may be missing)");
	return slot;
}

std::vector<value> runner::globals() const
{
	std::vector<value> out;
	// Only globals this run has touched are here, since global() creates them on demand. They are
	// handed out as addresses, so the cells are shared and not copied.
	for (const auto &[key, slot] : globals_) {
		value v;
		v.kind = value_kind::address;
		v.target = slot;
		out.push_back(v);
	}
	if (drvdata_)
		out.push_back(*drvdata_);
	return out;
}

cell *runner::variable(CXCursor decl, frame &f)
{
	if (const auto found = f.vars.find(decl_key(decl)); found != f.vars.end())
		return found->second;
	const CXCursor parent = clang_getCursorSemanticParent(decl);
	if (clang_getCursorKind(decl) == CXCursor_VarDecl &&
	    clang_getCursorKind(parent) == CXCursor_TranslationUnit)
		return global(decl);
	return nullptr;
}

value runner::match_data()
{
	if (clang_Cursor_isNull(ctx.match_data))
		return value::number(0); // the matched entry has no .data: NULL
	frame none;
	value v = eval(ctx.match_data, none);
	v.from_match = true;
	if (v.kind == value_kind::address && v.target)
		matched_cells_.insert(v.target);
	return v;
}

value runner::id_entry()
{
	if (clang_Cursor_isNull(ctx.id_table))
		return value::unknown("the driver's id table is not in the file");
	const char *first = nullptr;
	if (of_property_read_string(ctx.node, "compatible", &first) != 0 || !first)
		return value::number(0);
	// The client's name, as of_modalias_node() makes it.
	std::string name = first;
	if (const auto comma = name.find(','); comma != std::string::npos)
		name = name.substr(comma + 1);
	const value table = global(ctx.id_table)->content;
	if (table.kind != value_kind::object)
		return value::unknown("the driver's id table is not understood");
	for (const auto &entry : table.obj->elements) {
		const value &e = entry->content;
		if (e.kind != value_kind::object)
			continue;
		const value n = e.obj->field("name")->content;
		if (n.kind == value_kind::text && n.text == name) {
			value v;
			v.kind = value_kind::address;
			v.target = entry;
			v.from_match = true;
			matched_cells_.insert(entry);
			return v;
		}
		if (n.kind != value_kind::text &&
		    !(n.kind == value_kind::integer && n.integer == 0))
			return value::unknown("an id table entry's name is not known");
	}
	return value::number(0);
}

void runner::note_use(cell &c)
{
	for (const std::size_t i : c.outputs_of) {
		result.reads[i].output_used = true;
		if (result.reads[i].row.status == read_status::failed)
			result.reads[i].row.used_unset = true;
	}
}

void runner::note_comparison(const std::string &op, const value &a, const value &b, CXCursor expr)
{
	static const std::set<std::string> comparisons = { "<", ">", "<=", ">=", "==", "!=" };
	if (!comparisons.contains(op))
		return;
	// One side is a read's value, the other a constant of the source.
	const bool read_left = a.read_value && b.origin.empty();
	const bool read_right = a.origin.empty() && b.read_value;
	if (!read_left && !read_right)
		return;
	const std::string &origin = read_left ? a.origin : b.origin;
	const auto swapped = mirrored_comparison(op);
	if (!read_left && !swapped)
		return;
	value_check check;
	check.op = read_left ? op : *swapped;
	check.constant = read_left ? b.integer : a.integer;
	if ((read_left ? b : a).from_match)
		check.compatible = ctx.compatible;
	check.from = from(expr);
	for (std::size_t i = result.reads.size(); i-- > 0;) {
		read_row &row = result.reads[i].row;
		if (row.from != origin || row.status != read_status::ok)
			continue;
		for (std::size_t k = 0; k < row.checks.size(); ++k)
			if (row.checks[k].op == check.op &&
			    row.checks[k].constant == check.constant &&
			    row.checks[k].from == check.from) {
				pending_checks_.emplace_back(i, k);
				return;
			}
		row.checks.push_back(check);
		pending_checks_.emplace_back(i, row.checks.size() - 1);
		return;
	}
}

// Whether a branch the read at @index decided is open: an assignment made
// there is the driver's own fallback for that read.
bool runner::in_branch_of(std::size_t index) const
{
	return std::any_of(open_.begin(), open_.end(),
			   [&](const branch &b) { return b.origin_read == index; });
}

void runner::assign(cell *target, const value &v)
{
	target->content = v;
	target->set = true;
	target->set_by_read = false;
	target->zero_filled = false;
	for (const std::size_t i : target->outputs_of) {
		if (!result.reads[i].read_failed || !in_branch_of(i))
			continue;
		read_row &row = result.reads[i].row;
		result.reads[i].held_from_read = false;
		row.status = read_status::fallback;
		row.value = std::monostate();
		row.fallback.reset();
		row.reason.reset();
		if (!v.known()) {
			// The driver goes on with a value it stores, which is not
			// known here: no value is shown for it.
			row.reason = "the fallback is not known: " + v.why;
		} else if (v.kind == value_kind::integer) {
			row.value = v.integer;
			row.fallback = v.integer;
		} else if (v.kind == value_kind::text) {
			row.value = v.text;
		} else {
			row.reason = "the fallback is not a number or a text";
		}
	}
	target->outputs_of.clear();
}

// The statuses of the reads that failed on this path, once its end is
// known: `failed` for the read the probe fails because of, `fallback` for
// every other one (the probe went on with what the driver's variable holds).
void runner::settle_failed_reads()
{
	for (std::size_t i = 0; i < result.reads.size(); ++i) {
		path_read &read = result.reads[i];
		if (!read.read_failed)
			continue;
		read_row &row = read.row;
		if (result.end == path_end::fails && result.failing_read == i) {
			row.status = read_status::failed;
			row.value = std::monostate();
			row.fallback.reset();
			row.reason.reset();
		} else {
			row.status = read_status::fallback;
			if (read.held_from_read && !read.output_used)
				forget_unused_value(row);
		}
	}
}

// A local the driver reads into and uses only when the read succeeds
// (`if (!ret) x = val;`): what an earlier read left in it is no value the
// driver goes on with.
void runner::forget_unused_value(read_row &row)
{
	std::string held;
	if (const auto *n = std::get_if<std::int64_t>(&row.value))
		held = " (it held " + std::to_string(*n) + ")";
	row.value = std::monostate();
	row.fallback.reset();
	row.reason = "the driver does not use its output once the read fails" + held;
}

namespace {

CXCursor body_of(CXCursor fn)
{
	for (const CXCursor c : clang::children(fn))
		if (clang_getCursorKind(c) == CXCursor_CompoundStmt)
			return c;
	return clang_getNullCursor();
}

} // namespace

path_result runner::run(CXCursor probe)
{
	frame f;
	if (clang_Cursor_getNumArguments(probe) > 0) {
		cell *slot = memory_.new_cell();
		slot->content.kind = value_kind::device;
		slot->content.np = ctx.node;
		slot->content.cell_parent = ctx.cell_parent;
		slot->set = true;
		f.vars[decl_key(clang_Cursor_getArgument(probe, 0))] = slot;
	}
	if (clang_Cursor_getNumArguments(probe) > 1) {
		cell *slot = memory_.new_cell();
		slot->content = id_entry();
		slot->set = true;
		f.vars[decl_key(clang_Cursor_getArgument(probe, 1))] = slot;
	}
	flow fl = flow::normal;
	try {
		const CXCursor body = body_of(probe);
		if (!clang_Cursor_isNull(body))
			fl = exec(body, f);
	} catch (const bound_hit &hit) {
		result.end = path_end::bounded;
		result.bound = hit.which;
		settle_failed_reads();
		return std::move(result);
	}
	const value ret = fl == flow::returned ? f.returned : value::number(0);
	const std::optional<branch> b = fl == flow::returned ? return_branch_ : std::nullopt;
	const bool unknown_branch = (b && !b->known) || ret.environmental;
	if (ret.kind == value_kind::integer && ret.integer < 0) {
		result.end = unknown_branch ? path_end::environment : path_end::fails;
		result.returns = ret.integer;
		const bool by_value = !ret.origin.empty();
		const std::string origin = by_value ? ret.origin : b ? b->origin : "";
		result.failing_read = by_value ? ret.origin_read : b ? b->origin_read : no_read;
		if (!origin.empty())
			result.at = origin;
		else if (result.at.empty())
			result.at = from(probe);
	} else {
		result.end = ret.known()      ? path_end::completes
			     : unknown_branch ? path_end::environment
					      : path_end::unknown;
		if (result.end == path_end::unknown)
			result.unknown_return = ret.why;
		result.at.clear();
		if (ret.kind == value_kind::integer)
			result.returns = ret.integer;
	}
	settle_failed_reads();
	return std::move(result);
}

path_result run_probe(const probe_context &ctx, CXCursor probe, const std::vector<bool> &choices)
{
	// A new runner for each path: globals, cells and rows start afresh, and @choices is all that
	// carries over from an earlier run.
	runner r(ctx, choices);
	return r.run(probe);
}

} // namespace tavik::tool::probe
