// SPDX-License-Identifier: GPL-2.0
#include "tools/probe/summary.h"

#include "tools/driver/clang_cursor.h"
#include "tools/probe/syntax.h"

#include <map>

namespace tavik::tool::probe {

namespace {

// A callee with no definition in this translation unit comes in as a null cursor, so that test
// runs first. Functions defined in an included header fail the location test and are judged by
// name in call().
bool is_main_file_function(CXCursor def)
{
	return !clang_Cursor_isNull(def) && clang_getCursorKind(def) == CXCursor_FunctionDecl &&
	       clang_Location_isFromMainFile(clang_getCursorLocation(def)) &&
	       clang_isCursorDefinition(def);
}

bool is_global(CXCursor decl)
{
	return clang_getCursorKind(decl) == CXCursor_VarDecl &&
	       clang_getCursorKind(clang_getCursorSemanticParent(decl)) == CXCursor_TranslationUnit;
}

// Casts and parentheses nest, so this loops: `(u8)(p->x)` goes from cast to parenthesis to the
// member reference. The last child is taken because a cast to a named type lists the type
// reference before its operand.
CXCursor strip(CXCursor e)
{
	for (;;) {
		const auto kind = clang_getCursorKind(e);
		if (kind != CXCursor_UnexposedExpr && kind != CXCursor_ParenExpr &&
		    kind != CXCursor_CStyleCastExpr)
			return e;
		const auto kids = clang::children(e);
		if (kids.empty())
			return e;
		e = kids.back();
	}
}

// Gathers effects without regard to control flow: a write on one side of an if counts like an
// unconditional one.
class collector {
public:
	collector(const std::function<bool(const std::string &)> &is_tree_call, effects &out)
	    : is_tree_call_(is_tree_call), out_(out)
	{}

	void function(CXCursor fn)
	{
		// Marked before the walk, so recursive functions terminate. A second call adds nothing,
		// since all effects land in the same out_.
		if (!visited_.insert(decl_key(fn)).second)
			return;
		clang::walk(fn, [this, fn](CXCursor c) {
			if (!clang_equalCursors(c, fn))
				look_at(c);
		});
	}

private:
	void look_at(CXCursor c)
	{
		const auto kind = clang_getCursorKind(c);
		const auto kids = clang::children(c);
		if (kind == CXCursor_CallExpr)
			call(c);
		else if (!kids.empty() &&
			 (kind == CXCursor_CompoundAssignOperator ||
			  (kind == CXCursor_BinaryOperator && binary_operator(c) == "=")))
			target(kids[0]);
		else if (kind == CXCursor_UnaryOperator && !kids.empty()) {
			const std::string op = unary_operator(c).op;
			// Taking an address counts as a write, because whoever receives the pointer may store
			// through it: `get(&p->val)` records the field val.
			if (op == "++" || op == "--" || op == "&")
				target(kids[0]);
		}
	}

	void call(CXCursor c)
	{
		const CXCursor decl = clang_getCursorReferenced(c);
		if (clang_Cursor_isNull(decl)) {
			out_.touches_tree = true; // not seen
			return;
		}
		if (clang_getCursorKind(decl) != CXCursor_FunctionDecl) {
			// Through a pointer (a bus's read op): the interpreter never
			// follows such a call, so it makes no read on any run; like
			// any call it cannot see into, it may write anything.
			out_.writes_anything = true;
			return;
		}
		const CXCursor def = clang_getCursorDefinition(decl);
		if (is_main_file_function(def)) {
			function(def);
			return;
		}
		if (is_tree_call_(clang::spelling(c)))
			out_.touches_tree = true;
	}

	// The written expression @e: a field by name, a local, or anything else.
	void target(CXCursor e)
	{
		// Fields are kept by bare name, without their struct: `p->a.b = 1` records only b, and
		// `p->buf[i] = 1` records buf. A store through a pointer, such as `*p = 1` or `p[i] = 1`,
		// names no field and falls to writes_anything.
		e = strip(e);
		const auto kind = clang_getCursorKind(e);
		if (kind == CXCursor_MemberRefExpr) {
			out_.fields.insert(clang::spelling(e));
			return;
		}
		if (kind == CXCursor_ArraySubscriptExpr) {
			const auto kids = clang::children(e);
			if (!kids.empty()) {
				const CXCursor base = strip(kids[0]);
				if (clang_getCursorKind(base) == CXCursor_MemberRefExpr) {
					out_.fields.insert(clang::spelling(base));
					return;
				}
				if (local_array(base))
					return;
			}
			out_.writes_anything = true;
			return;
		}
		if (kind == CXCursor_DeclRefExpr) {
			const CXCursor decl = clang_getCursorReferenced(e);
			const auto k = clang_getCursorKind(decl);
			if ((k == CXCursor_VarDecl || k == CXCursor_ParmDecl) && !is_global(decl))
				return; // the function's own variable
		}
		out_.writes_anything = true;
	}

	// A parameter written as an array is really a pointer to the caller's memory, so only a
	// VarDecl qualifies.
	static bool local_array(CXCursor e)
	{
		if (clang_getCursorKind(e) != CXCursor_DeclRefExpr)
			return false;
		const CXCursor decl = clang_getCursorReferenced(e);
		const CXType type = clang_getCanonicalType(clang_getCursorType(decl));
		return clang_getCursorKind(decl) == CXCursor_VarDecl && !is_global(decl) &&
		       type.kind == CXType_ConstantArray;
	}

	const std::function<bool(const std::string &)> &is_tree_call_;
	effects &out_;
	std::set<std::string> visited_;
};

class forgetter {
public:
	forgetter(const effects &e, const std::string &why,
		  const std::function<void(cell *, const value &)> &assign)
	    : e_(e), why_(value::unknown(why)), assign_(assign)
	{}

	// The pointed-to cell has no field name to match here, so it is itself forgotten only under
	// writes_anything. What it holds is visited first, while its old content still leads there.
	void argument(const value &v)
	{
		if (v.kind == value_kind::object && v.obj)
			object_(*v.obj);
		if (v.kind == value_kind::address && v.target) {
			contents(*v.target);
			if (e_.writes_anything)
				assign_(v.target, why_);
		}
	}

private:
	// What @c holds, once: a pointer may hold its own address.
	void contents(const cell &c)
	{
		if (!seen_cells_.insert(&c).second)
			return;
		if (c.content.kind == value_kind::object && c.content.obj)
			object_(*c.content.obj);
		if (c.content.kind == value_kind::address && c.content.target)
			contents(*c.content.target);
	}

	void object_(object &o)
	{
		if (!seen_.insert(&o).second)
			return;
		// This must precede the loop over o.fields, which then finds the added slots and forgets
		// them.
		for (const auto &name : e_.fields)
			(void)o.field(name); // zeroed memory: a field not yet read is written too
		if (e_.writes_anything)
			o.zeroed = false;
		// Descend before assigning: if next is a written field, replacing its slot first would
		// lose the way to the object it pointed to.
		for (auto &[name, slot] : o.fields) {
			contents(*slot);
			if (e_.writes_anything || e_.fields.contains(name))
				assign_(slot, why_);
		}
		// Elements carry no name, so a recorded field cannot select them; a write to `p->buf[i]`
		// forgets the buf slot instead.
		for (auto &slot : o.elements) {
			contents(*slot);
			if (e_.writes_anything)
				assign_(slot, why_);
		}
	}

	const effects &e_;
	const value why_;
	const std::function<void(cell *, const value &)> &assign_;
	std::set<const object *> seen_;
	std::set<const cell *> seen_cells_;
};

} // namespace

// Pass a definition: a bare prototype has no body to walk and adds no effects.
effects function_effects(CXCursor fn, const std::function<bool(const std::string &)> &is_tree_call)
{
	effects out;
	collector(is_tree_call, out).function(fn);
	return out;
}

// One forgetter serves both lists, so an object reachable from both is handled once.
void forget_writes(const effects &e, const std::vector<value> &args, const std::vector<value> &more,
		   const std::string &why, const std::function<void(cell *, const value &)> &assign)
{
	forgetter f(e, why, assign);
	for (const auto &v : args)
		f.argument(v);
	for (const auto &v : more)
		f.argument(v);
}

} // namespace tavik::tool::probe
