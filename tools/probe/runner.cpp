// SPDX-License-Identifier: GPL-2.0
//
// One run of a probe: the device bound to its first parameter, variables
// and globals, decisions on unknown conditions, and how the run ends.
#include "tools/probe/runner.h"

#include "tools/driver/clang_cursor.h"
#include "tools/probe/syntax.h"

namespace tavik::tool::probe {

unsigned decl_key(CXCursor decl)
{
	return clang_hashCursor(decl);
}

std::string call_key(CXCursor call)
{
	CXFile file = nullptr;
	unsigned line = 0, column = 0;
	clang_getExpansionLocation(clang_getCursorLocation(call), &file, &line, &column, nullptr);
	return (file ? clang::take(clang_getFileName(file)) : "") + ":" + std::to_string(line) +
	       ":" + std::to_string(column);
}

runner::runner(const probe_context &context, const std::vector<bool> &choices)
    : ctx(context), choices_(choices)
{}

void runner::step()
{
	if (++result.steps > ctx.limits.steps)
		throw bound_hit { "more than " + std::to_string(ctx.limits.steps) +
				  " steps on one path" };
}

std::string runner::from(CXCursor c) const
{
	return from_text(c, ctx.main_file, ctx.shown);
}

bool runner::decide(const value &v, CXCursor cond)
{
	if (const auto t = truth(v)) {
		last_ = { true, v.origin, from(cond) };
		return *t;
	}
	const std::size_t i = result.decisions.size();
	if (i >= 4096)
		throw bound_hit { "more than 4096 unknown conditions on one path" };
	const bool taken = i < choices_.size() ? choices_[i] : true;
	result.decisions.push_back({ source_text(cond), from(cond), taken });
	result.choices.push_back(taken);
	last_ = { false, "", from(cond) };
	return taken;
}

std::shared_ptr<cell> runner::global(CXCursor decl)
{
	const unsigned key = decl_key(decl);
	if (const auto found = globals_.find(key); found != globals_.end())
		return found->second;
	auto slot = std::make_shared<cell>();
	globals_[key] = slot;
	slot->set = true;
	const CXCursor init = clang_Cursor_getVarDeclInitializer(decl);
	frame none;
	if (!clang_Cursor_isNull(init))
		slot->content = eval(init, none);
	else if (clang_getCursorLinkage(decl) == CXLinkage_Internal)
		slot->content = value::number(0); // a static without initializer is zero
	else
		slot->content = value::unknown("'" + clang::spelling(decl) + "' is defined elsewhere");
	return slot;
}

std::shared_ptr<cell> runner::variable(CXCursor decl, frame &f)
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
	return eval(ctx.match_data, none);
}

void runner::assign(const std::shared_ptr<cell> &target, const value &v)
{
	target->content = v;
	target->set = true;
	target->set_by_read = false;
	for (const std::size_t i : target->outputs_of) {
		read_row &row = result.reads[i].row;
		if (row.status != read_status::failed || !v.known())
			continue;
		row.status = read_status::fallback;
		if (v.kind == value_kind::integer) {
			row.value = v.integer;
			row.fallback = v.integer;
		} else if (v.kind == value_kind::text) {
			row.value = v.text;
		}
	}
	target->outputs_of.clear();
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
		auto slot = std::make_shared<cell>();
		slot->content.kind = value_kind::device;
		slot->content.np = ctx.node;
		slot->set = true;
		f.vars[decl_key(clang_Cursor_getArgument(probe, 0))] = slot;
	}
	flow fl = flow::normal;
	try {
		const CXCursor body = body_of(probe);
		if (!clang_Cursor_isNull(body))
			fl = exec(body, f);
	} catch (const bound_hit &hit) {
		result.end = path_end::bounded;
		result.bound = hit.which;
		return std::move(result);
	}
	const value ret = fl == flow::returned ? f.returned : value::number(0);
	const std::optional<branch> b = fl == flow::returned ? return_branch_ : std::nullopt;
	const bool unknown_branch = b && !b->known;
	if (ret.kind == value_kind::integer && ret.integer < 0) {
		result.end = unknown_branch ? path_end::environment : path_end::fails;
		result.returns = ret.integer;
		const std::string origin = !ret.origin.empty() ? ret.origin : b ? b->origin : "";
		if (!origin.empty())
			result.at = origin;
		else if (result.at.empty())
			result.at = from(probe);
	} else {
		result.end = !ret.known() && unknown_branch ? path_end::environment
							     : path_end::completes;
		result.at.clear();
		if (ret.kind == value_kind::integer)
			result.returns = ret.integer;
	}
	return std::move(result);
}

path_result run_probe(const probe_context &ctx, CXCursor probe, const std::vector<bool> &choices)
{
	runner r(ctx, choices);
	return r.run(probe);
}

} // namespace tavik::tool::probe
