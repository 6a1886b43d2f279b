// SPDX-License-Identifier: GPL-2.0
//
// Statements: blocks with their labels, declarations, if/else, switch,
// loops, return and goto.
#include "tools/driver/clang_cursor.h"
#include "tools/probe/runner.h"
#include "tools/probe/syntax.h"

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
		auto slot = std::make_shared<cell>();
		slot->content = value::unknown("'" + clang::spelling(var) + "' is never set");
		f.vars[decl_key(var)] = slot;
		const CXCursor init = clang_Cursor_getVarDeclInitializer(var);
		if (!clang_Cursor_isNull(init))
			r.assign(slot, r.eval(init, f));
	}
	return flow::normal;
}

flow exec_loop(runner &r, std::optional<CXCursor> cond, CXCursor body,
	       std::optional<CXCursor> inc, bool test_first, frame &f)
{
	flow out = flow::normal;
	for (std::size_t pass = 0;; ++pass) {
		if (pass >= r.ctx.limits.loop_passes)
			throw bound_hit { "a loop ran " + std::to_string(pass) + " passes at " +
					  r.from(body) };
		if ((test_first || pass > 0) && cond && !r.decide(r.eval(*cond, f), *cond))
			return flow::normal;
		if (!loop_goes_on(r.exec(body, f), out))
			return out;
		if (inc)
			r.eval(*inc, f);
	}
}

flow exec_if(runner &r, CXCursor stmt, frame &f)
{
	const auto kids = clang::children(stmt);
	if (kids.size() < 2)
		return flow::normal;
	const bool side = r.decide(r.eval(kids[0], f), kids[0]);
	r.open_.push_back(r.last_);
	const flow fl = side ? r.exec(kids[1], f) : kids.size() > 2 ? r.exec(kids[2], f) : flow::normal;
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
	const flow fl = exec_block(r, body, *start, f);
	return fl == flow::broke ? flow::normal : fl;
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
		if (depth() == 0) {
			result.at = from(stmt);
			return_branch_ = !open_.empty() ? std::optional<branch>(open_.back())
							: jumped_from_;
		}
		return flow::returned;
	}
	case CXCursor_GotoStmt: {
		const auto kids = clang::children(stmt);
		f.label = kids.empty() ? "" : clang::spelling(kids[0]);
		jumped_from_ = !open_.empty() ? std::optional<branch>(open_.back()) : std::nullopt;
		return flow::jumped;
	}
	case CXCursor_BreakStmt:
		return flow::broke;
	case CXCursor_ContinueStmt:
		return flow::continued;
	default:
		if (clang_isExpression(kind))
			eval(stmt, f);
		return flow::normal;
	}
}

} // namespace tavik::tool::probe
