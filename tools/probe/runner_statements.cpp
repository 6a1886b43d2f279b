// SPDX-License-Identifier: GPL-2.0
//
// Statements: blocks with their labels, declarations, if/else, switch,
// loops, return and goto.
#include "tools/driver/clang_cursor.h"
#include "tools/probe/runner.h"
#include "tools/probe/syntax.h"

#include <set>

namespace tavik::tool::probe {

namespace {

struct for_parts {
	std::optional<CXCursor> init, cond, inc;
	CXCursor body = clang_getNullCursor();
};

// The parts of a for statement.  libclang leaves out the parts a loop does
// not have, so a loop with fewer than three is read from its tokens.
for_parts parts_of_for(CXCursor stmt)
{
	const auto kids = clang::children(stmt);
	for_parts p;
	if (kids.empty())
		return p;
	p.body = kids.back();
	if (kids.size() == 4) {
		p.init = kids[0], p.cond = kids[1], p.inc = kids[2];
		return p;
	}
	const auto slots = for_header_slots(stmt, kids);
	for (std::size_t i = 0; i + 1 < kids.size(); ++i) {
		switch (slots[i]) {
		case 0:
			p.init = kids[i];
			break;
		case 1:
			p.cond = kids[i];
			break;
		default:
			p.inc = kids[i];
			break;
		}
	}
	return p;
}

std::optional<std::size_t> label_index(const std::vector<CXCursor> &kids, const std::string &label)
{
	for (std::size_t i = 0; i < kids.size(); ++i)
		if (clang_getCursorKind(kids[i]) == CXCursor_LabelStmt &&
		    clang::spelling(kids[i]) == label)
			return i;
	return std::nullopt;
}

// A loop's body ran: whether the loop goes on, and how it ends if not.
bool loop_goes_on(flow body, flow &out)
{
	if (body == flow::broke) {
		out = flow::normal;
		return false;
	}
	if (body == flow::normal || body == flow::continued)
		return true;
	out = body;
	return false;
}

} // namespace

flow exec_block(runner &r, const std::vector<CXCursor> &kids, std::size_t from, frame &f)
{
	for (std::size_t i = from; i < kids.size(); ++i) {
		const flow fl = r.exec(kids[i], f);
		if (fl == flow::jumped) {
			if (const auto at = label_index(kids, f.label)) {
				i = *at - 1;
				continue;
			}
		}
		if (fl != flow::normal)
			return fl;
	}
	return flow::normal;
}

namespace {

flow exec_declaration(runner &r, CXCursor stmt, frame &f)
{
	for (const CXCursor var : clang::children(stmt)) {
		if (clang_getCursorKind(var) != CXCursor_VarDecl)
			continue;
		cell *slot = r.memory().new_cell();
		slot->content = value::unknown("'" + clang::spelling(var) + "' is never set");
		slot->local = true;
		f.vars[decl_key(var)] = slot;
		const CXCursor init = clang_Cursor_getVarDeclInitializer(var);
		const CXType type = clang_getCanonicalType(clang_getCursorType(var));
		if (type.kind == CXType_Record && clang_Cursor_isNull(init)) {
			// A struct on the stack: its fields are the driver's to set.
			slot->content.kind = value_kind::object;
			slot->content.why.clear();
			slot->content.obj = r.memory().new_object();
		} else if (!clang_Cursor_isNull(init)) {
			r.assign(slot, r.eval(init, f));
		}
	}
	return flow::normal;
}

flow exec_loop(runner &r, std::optional<CXCursor> cond, CXCursor body, std::optional<CXCursor> inc,
	       bool test_first, frame &f)
{
	flow out = flow::normal;
	bool forked = false;
	for (std::size_t pass = 0;; ++pass) {
		if (pass >= r.ctx.limits.loop_passes)
			throw bound_hit { "a loop ran " + std::to_string(pass) + " passes at " +
					  r.from(body) };
		if ((test_first || pass > 0) && cond) {
			// A loop whose condition the board does not decide is run
			// once and not at all, not once per possible pass: after
			// its first unknown condition, the next one ends it.
			const std::size_t before = r.result.decisions.size();
			const bool saved = r.unknown_is_false_;
			r.unknown_is_false_ = forked;
			const value v = r.eval(*cond, f);
			const bool go_on = r.decide(v, *cond);
			r.unknown_is_false_ = saved;
			forked = forked || r.result.decisions.size() > before;
			if (!go_on)
				return flow::normal;
		}
		if (!loop_goes_on(r.exec(body, f), out))
			return out;
		if (inc)
			r.eval(*inc, f);
	}
}

// Whether @branch leaves the function: a return or goto at its top.
bool leaves(CXCursor branch)
{
	const auto kind = clang_getCursorKind(branch);
	if (kind == CXCursor_ReturnStmt || kind == CXCursor_GotoStmt)
		return true;
	if (kind != CXCursor_CompoundStmt)
		return false;
	for (const CXCursor c : clang::children(branch)) {
		const auto k = clang_getCursorKind(c);
		if (k == CXCursor_ReturnStmt || k == CXCursor_GotoStmt)
			return true;
	}
	return false;
}

// Whether @e is made only of variables, fields, elements, constants and
// operators: no call, nothing written.
bool plain_expression(CXCursor e)
{
	bool plain = true;
	clang::walk(e, [&plain](CXCursor c) {
		switch (clang_getCursorKind(c)) {
		case CXCursor_DeclRefExpr:
		case CXCursor_MemberRefExpr:
		case CXCursor_ArraySubscriptExpr:
		case CXCursor_IntegerLiteral:
		case CXCursor_CharacterLiteral:
		case CXCursor_ParenExpr:
		case CXCursor_UnexposedExpr:
		case CXCursor_CStyleCastExpr:
		case CXCursor_BinaryOperator:
			break;
		case CXCursor_UnaryOperator: {
			const std::string op = unary_operator(c).op;
			plain = plain && op != "++" && op != "--";
			break;
		}
		default:
			plain = false;
		}
	});
	return plain &&
	       !(clang_getCursorKind(e) == CXCursor_BinaryOperator && binary_operator(e) == "=");
}

// The targets a branch made only of assignments writes (`x = v;`, `x |= v;`,
// `x++;`), each assigned a plain expression; none when it does anything
// else (a call, a read, a return, a declaration).
std::optional<std::vector<CXCursor>> assigned_only(CXCursor branch)
{
	const auto kind = clang_getCursorKind(branch);
	const auto statements = kind == CXCursor_CompoundStmt ? clang::children(branch)
							      : std::vector<CXCursor> { branch };
	std::vector<CXCursor> targets;
	for (const CXCursor s : statements) {
		const auto k = clang_getCursorKind(s);
		const auto kids = clang::children(s);
		const bool assigns = kids.size() == 2 &&
				     (k == CXCursor_CompoundAssignOperator ||
				      (k == CXCursor_BinaryOperator && binary_operator(s) == "="));
		const bool steps = k == CXCursor_UnaryOperator && kids.size() == 1 &&
				   (unary_operator(s).op == "++" || unary_operator(s).op == "--");
		if (!assigns && !steps)
			return std::nullopt;
		if (!plain_expression(kids[0]) || (assigns && !plain_expression(kids[1])))
			return std::nullopt;
		targets.push_back(kids[0]);
	}
	return targets;
}

// An if the board does not decide whose sides only assign: neither side is
// taken, and what either writes is not known after it.  Exploring both
// would double the runs for a value that only one of them holds (gpio-keys'
// software debounce on each key, after a gpiod_set_debounce() the chip
// answers).  False when the if is not such a one.
bool join_assignments(runner &r, CXCursor stmt, const std::vector<CXCursor> &kids,
		      const value &cond, frame &f)
{
	if (truth(cond) || r.unknown_is_false_ || r.summarising > 0)
		return false;
	std::vector<CXCursor> targets;
	for (std::size_t i = 1; i < kids.size() && i < 3; ++i) {
		const auto side = assigned_only(kids[i]);
		if (!side)
			return false;
		targets.insert(targets.end(), side->begin(), side->end());
	}
	std::vector<cell *> cells;
	for (const CXCursor t : targets) {
		cell *c = r.lvalue(t, f);
		if (!c)
			return false;
		cells.push_back(c);
	}
	for (std::size_t i = 0; i < cells.size(); ++i)
		r.assign(cells[i],
			 value::unknown("'" + source_text(targets[i]) +
					"' is set only on one side of '" + source_text(kids[0]) +
					"' (" + r.from(stmt) + "), which is not known"));
	return true;
}

flow exec_if(runner &r, CXCursor stmt, frame &f)
{
	const auto kids = clang::children(stmt);
	if (kids.size() < 2)
		return flow::normal;
	r.pending_checks_.clear();
	const value cond = r.eval(kids[0], f);
	if (join_assignments(r, stmt, kids, cond, f)) {
		r.pending_checks_.clear();
		return flow::normal;
	}
	const bool side = r.decide(cond, kids[0]);
	if (leaves(kids[1]))
		for (const auto &[row, k] : r.pending_checks_)
			r.result.reads[row].row.checks[k].rejects = true;
	r.pending_checks_.clear();
	r.open_.push_back(r.last_);
	const flow fl = side		  ? r.exec(kids[1], f)
			: kids.size() > 2 ? r.exec(kids[2], f)
					  : flow::normal;
	r.open_.pop_back();
	return fl;
}

// The case labels of a switch body, each with its top-level statement.
struct case_label {
	std::size_t statement;
	CXCursor label;
	bool is_default;
};

void collect_cases(CXCursor c, std::size_t index, std::vector<case_label> &out)
{
	const auto kind = clang_getCursorKind(c);
	if (kind != CXCursor_CaseStmt && kind != CXCursor_DefaultStmt)
		return;
	out.push_back({ index, c, kind == CXCursor_DefaultStmt });
	const auto kids = clang::children(c);
	if (!kids.empty())
		collect_cases(kids.back(), index, out);
}

flow exec_switch(runner &r, CXCursor stmt, frame &f)
{
	const auto kids = clang::children(stmt);
	if (kids.size() < 2)
		return flow::normal;
	const value v = r.eval(kids[0], f);
	const auto body = clang_getCursorKind(kids[1]) == CXCursor_CompoundStmt
				  ? clang::children(kids[1])
				  : std::vector<CXCursor> { kids[1] };
	std::vector<case_label> cases;
	for (std::size_t i = 0; i < body.size(); ++i)
		collect_cases(body[i], i, cases);
	std::optional<std::size_t> start;
	for (const auto &c : cases) {
		if (c.is_default)
			continue;
		const value label = r.eval(clang::children(c.label).front(), f);
		value equal = value::unknown(v.why.empty() ? label.why : v.why);
		if (v.kind == value_kind::integer && label.kind == value_kind::integer)
			equal = value::number(v.integer == label.integer);
		equal.origin = v.origin;
		equal.origin_read = v.origin_read;
		if (r.decide(equal, c.label)) {
			start = c.statement;
			break;
		}
	}
	if (!start)
		for (const auto &c : cases)
			if (c.is_default)
				start = c.statement;
	if (!start)
		return flow::normal;
	// The case runs as the branch the last label decided: a return in a
	// case a register chose is not the board's.
	r.open_.push_back(r.last_);
	const flow fl = exec_block(r, body, *start, f);
	r.open_.pop_back();
	return fl == flow::broke ? flow::normal : fl;
}

// The kernel's child iterations (<linux/of.h>, <linux/property.h>):
// `for (child = NEXT(parent, NULL); child [!= NULL]; child = NEXT(parent,
// child))`.  Their operators have no tokens of their own (see
// binary_operator), so the loop is run from that known shape: the
// assignments' sides, and the child as the condition.
const std::set<std::string> &child_walks()
{
	static const std::set<std::string> names = {
		"for_each_child_of_node",
		"for_each_available_child_of_node",
		"device_for_each_child_node",
		"fwnode_for_each_child_node",
		"fwnode_for_each_available_child_node",
	};
	return names;
}

std::optional<flow> exec_child_walk(runner &r, CXCursor stmt, frame &f)
{
	if (!child_walks().contains(first_token(stmt)))
		return std::nullopt;
	const auto kids = clang::children(stmt);
	if (kids.size() != 4)
		return std::nullopt;
	const auto sides = [](CXCursor c) { return clang::children(c); };
	const auto init = sides(kids[0]), inc = sides(kids[2]);
	if (init.size() != 2 || inc.size() != 2)
		return std::nullopt;
	const auto child = r.lvalue(init[0], f);
	if (!child)
		return std::nullopt;
	r.assign(child, r.eval(init[1], f));
	flow out = flow::normal;
	for (std::size_t pass = 0;; ++pass) {
		if (pass >= r.ctx.limits.loop_passes)
			throw bound_hit { "a loop ran " + std::to_string(pass) + " passes at " +
					  r.from(stmt) };
		if (!r.decide(child->content, kids[1]))
			return flow::normal;
		if (!loop_goes_on(r.exec(kids[3], f), out))
			return out;
		r.assign(child, r.eval(inc[1], f));
	}
}

} // namespace

flow runner::exec(CXCursor stmt, frame &f)
{
	step();
	const auto kind = clang_getCursorKind(stmt);
	switch (kind) {
	case CXCursor_CompoundStmt:
		return exec_block(*this, clang::children(stmt), 0, f);
	case CXCursor_DeclStmt:
		return exec_declaration(*this, stmt, f);
	case CXCursor_IfStmt:
		return exec_if(*this, stmt, f);
	case CXCursor_SwitchStmt:
		return exec_switch(*this, stmt, f);
	case CXCursor_CaseStmt:
	case CXCursor_DefaultStmt:
	case CXCursor_LabelStmt: {
		const auto kids = clang::children(stmt);
		return kids.empty() ? flow::normal : exec(kids.back(), f);
	}
	case CXCursor_WhileStmt: {
		const auto kids = clang::children(stmt);
		return kids.size() < 2 ? flow::normal
				       : exec_loop(*this, kids[0], kids[1], std::nullopt, true, f);
	}
	case CXCursor_DoStmt: {
		const auto kids = clang::children(stmt);
		return kids.size() < 2 ? flow::normal
				       : exec_loop(*this, kids[1], kids[0], std::nullopt, false, f);
	}
	case CXCursor_ForStmt: {
		if (const auto fl = exec_child_walk(*this, stmt, f))
			return *fl;
		const for_parts p = parts_of_for(stmt);
		if (clang_Cursor_isNull(p.body))
			return flow::normal;
		if (p.init)
			exec(*p.init, f);
		return exec_loop(*this, p.cond, p.body, p.inc, true, f);
	}
	case CXCursor_ReturnStmt: {
		const auto kids = clang::children(stmt);
		f.returned = kids.empty() ? value::number(0) : eval(kids[0], f);
		std::optional<branch> in;
		if (open_.size() > f.open_base)
			in = open_.back();
		else if (f.jumped_in_branch)
			in = branch { f.jumped_known, f.jumped_origin, "", f.jumped_origin_read };
		if (in && !in->known)
			f.returned.environmental = true;
		if (depth() == 0) {
			result.at = from(stmt);
			return_branch_ = in;
		}
		return flow::returned;
	}
	case CXCursor_GotoStmt: {
		const auto kids = clang::children(stmt);
		f.label = kids.empty() ? "" : clang::spelling(kids[0]);
		f.jumped_in_branch = open_.size() > f.open_base;
		if (f.jumped_in_branch) {
			f.jumped_known = open_.back().known;
			f.jumped_origin = open_.back().origin;
			f.jumped_origin_read = open_.back().origin_read;
		}
		return flow::jumped;
	}
	case CXCursor_BreakStmt:
		return flow::broke;
	case CXCursor_ContinueStmt:
		return flow::continued;
	default:
		if (clang_isExpression(kind)) {
			// A call as a statement: the driver ignores what it returns.
			const CXCursor outer = ignored_call_;
			ignored_call_ = kind == CXCursor_CallExpr ? stmt : clang_getNullCursor();
			eval(stmt, f);
			ignored_call_ = outer;
		}
		return flow::normal;
	}
}

} // namespace tavik::tool::probe
