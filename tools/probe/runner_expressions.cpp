// SPDX-License-Identifier: GPL-2.0
//
// Expressions: constants, variables, members of the device, its nodes and
// the driver's objects, operators (read from the tokens: libclang 14 does
// not name them), conditionals and initializer lists.
#include "host/device_tree.h"
#include "tools/driver/clang_cursor.h"
#include "tools/probe/client_irq.h"
#include "tools/probe/kernel_api.h"
#include "tools/probe/runner.h"
#include "tools/probe/syntax.h"

#include "host/node.h"

#include <algorithm>

namespace tavik::tool::probe {

namespace {

value unknown_of(CXCursor expr, const std::string &why)
{
	return value::unknown("'" + source_text(expr) + "': " + why);
}

// Carries the origin of @a or @b onto @v.
value with_origin(value v, const value &a, const value &b = {})
{
	const value &named = !a.origin.empty() ? a : b;
	v.origin = named.origin;
	v.origin_read = named.origin_read;
	v.environmental = a.environmental || b.environmental;
	v.read_value = false; // computed from a read, not the read's value itself
	v.from_match = v.from_match || a.from_match || b.from_match;
	return v;
}

std::optional<std::int64_t> arithmetic(const std::string &op, std::int64_t a, std::int64_t b)
{
	if (op == "+")
		return a + b;
	if (op == "-")
		return a - b;
	if (op == "*")
		return a * b;
	if ((op == "/" || op == "%") && b == 0)
		return std::nullopt;
	if (op == "/")
		return a / b;
	if (op == "%")
		return a % b;
	if (op == "<<")
		return b >= 0 && b < 63 ? std::optional<std::int64_t>(a << b) : std::nullopt;
	if (op == ">>")
		return b >= 0 && b < 63 ? std::optional<std::int64_t>(a >> b) : std::nullopt;
	if (op == "&")
		return a & b;
	if (op == "|")
		return a | b;
	if (op == "^")
		return a ^ b;
	if (op == "<")
		return a < b;
	if (op == ">")
		return a > b;
	if (op == "<=")
		return a <= b;
	if (op == ">=")
		return a >= b;
	if (op == "==")
		return a == b;
	if (op == "!=")
		return a != b;
	return std::nullopt;
}

// A pointer-like value compared for (in)equality: nodes, texts, NULL.
std::optional<bool> same_pointer(const value &a, const value &b)
{
	const auto is_null = [](const value &v) -> std::optional<bool> {
		if (v.kind == value_kind::integer)
			return v.integer == 0;
		if (v.kind == value_kind::node)
			return v.np == nullptr;
		if (v.kind == value_kind::text || v.kind == value_kind::device ||
		    v.kind == value_kind::function)
			return false;
		if (v.kind == value_kind::object && !v.maybe_null)
			return false;
		return std::nullopt;
	};
	if (a.kind == value_kind::node && b.kind == value_kind::node)
		return a.np == b.np;
	const auto na = is_null(a), nb = is_null(b);
	if (na && nb && (*na || *nb))
		return *na == *nb;
	return std::nullopt;
}

// The struct a pointer to a cell points at (`init = &chip->init;
// init->x`): a struct of zeroed memory nothing wrote yet becomes a zeroed
// struct of its own, so that writes through the pointer stay in it.
value pointed_struct(arena &memory, const value &pointer)
{
	if (pointer.kind != value_kind::address || !pointer.target)
		return pointer;
	cell &slot = *pointer.target;
	if (!slot.set && slot.zero_filled && slot.content.kind == value_kind::integer &&
	    slot.content.integer == 0) {
		value inner;
		inner.kind = value_kind::object;
		inner.obj = memory.new_object(true);
		slot.content = inner;
	}
	return slot.content;
}

// The struct a member is taken from when @obj is a table of structs: its
// first element, which a pointer to the table points at.
object *table_start(object *obj)
{
	if (obj->fields.empty() && !obj->elements.empty() && !obj->part) {
		const value &first = obj->elements.front()->content;
		if (first.kind == value_kind::object && first.obj)
			return first.obj;
	}
	return obj;
}

value member_of(runner &r, const value &pointer, const std::string &name, CXCursor expr)
{
	value base = pointed_struct(r.memory(), pointer);
	switch (base.kind) {
	case value_kind::device:
		if (name == "dev")
			return base;
		if (name == "of_node" || name == "fwnode") {
			const auto np = node_of(base);
			return np ? value::of_node(*np)
				  : unknown_of(expr, "the device's node is not known");
		}
		if (name == "parent") {
			value parent = base;
			++parent.level;
			return parent;
		}
		// A device the i2c, spi or platform core created from a node has
		// no platform data; an MFD cell's comes from its cell.
		if (name == "platform_data" && base.level == 0 && !base.cell_parent)
			return value::number(0);
		if (name == "irq" && base.level == 0 && !base.cell_parent &&
		    !clang::children(expr).empty() && is_i2c_client(clang::children(expr)[0]))
			return client_irq(node_of(base).value_or(nullptr));
		return unknown_of(expr, "the device's '" + name + "' is not a device-tree value");
	case value_kind::node:
		if (!base.np)
			return unknown_of(expr, "a member of a NULL node");
		if (name == "parent")
			return value::of_node(base.np->parent());
		if (name == "child")
			return value::of_node(base.np->child());
		if (name == "sibling")
			return value::of_node(base.np->sibling());
		return unknown_of(expr, "the node's '" + name + "' is not modelled");
	case value_kind::object: {
		const auto slot = table_start(base.obj)->field(name);
		r.note_use(*slot);
		value v = slot->content;
		v.from_match = v.from_match || pointer.from_match || base.from_match;
		return v;
	}
	default:
		break;
	}
	return unknown_of(expr, base.why.empty() ? "not a known structure" : base.why);
}

// `base->name` or `base.name` that clang could not resolve (the struct's
// header is missing): one child, and the tokens are the child's and two.
std::optional<std::pair<CXCursor, std::string>> unresolved_member(CXCursor expr)
{
	const auto kids = clang::children(expr);
	if (kids.size() != 1)
		return std::nullopt;
	const auto words = clang::tokens(expr);
	const auto inner = clang::tokens(kids[0]);
	const std::size_t n = words.size();
	if (n != inner.size() + 2 || (words[n - 2] != "->" && words[n - 2] != "."))
		return std::nullopt;
	if (!std::equal(inner.begin(), inner.end(), words.begin()))
		return std::nullopt;
	return std::make_pair(kids[0], words[n - 1]);
}

// What an array's address points at: the array itself.
value pointee(const value &v)
{
	return v.kind == value_kind::address && v.target ? v.target->content : v;
}

// The struct a `.` member is taken of.  A struct inside zeroed memory
// that nothing wrote yet reads as 0; taken a member of, it is a zeroed
// struct of its own, so that its fields can be read and written.
value struct_base(runner &r, CXCursor base, frame &f)
{
	if (clang_getCanonicalType(clang_getCursorType(base)).kind != CXType_Record)
		return r.eval(base, f);
	const auto slot = r.lvalue(base, f);
	if (!slot)
		return r.eval(base, f);
	if (!slot->set && slot->content.kind == value_kind::integer && slot->content.integer == 0) {
		value inner;
		inner.kind = value_kind::object;
		inner.obj = r.memory().new_object(true);
		slot->content = inner;
	}
	value v = slot->content;
	v.from_match = v.from_match || r.picked_by_match(slot);
	return v;
}

// The member a member expression names; clang leaves the spelling empty
// when the struct's type is not known, and the tokens still say it.
std::string member_name(CXCursor expr)
{
	std::string name = clang::spelling(expr);
	if (!name.empty())
		return name;
	const auto words = clang::tokens(expr);
	const std::size_t n = words.size();
	if (n >= 3 && (words[n - 2] == "->" || words[n - 2] == "."))
		return words[n - 1];
	return "";
}

// The fields of a struct type, in declaration order; empty when @type is
// not a struct whose definition was parsed.
std::vector<std::string> record_fields(CXType type)
{
	std::vector<std::string> names;
	type = clang_getCanonicalType(type);
	if (type.kind != CXType_Record)
		return names;
	clang_Type_visitFields(
		type,
		[](CXCursor field, CXClientData data) {
			static_cast<std::vector<std::string> *>(data)->push_back(
				clang::spelling(field));
			return CXVisit_Continue;
		},
		&names);
	return names;
}

// `[INDEX] = init` in an array's initializer list: the index, when it is
// a constant.
std::optional<std::size_t> array_designator(CXCursor c, const std::vector<CXCursor> &below)
{
	if (clang_getCursorKind(c) != CXCursor_UnexposedExpr || below.size() != 2 ||
	    !clang_isExpression(clang_getCursorKind(below[0])))
		return std::nullopt;
	const auto index = clang::evaluate(below[0]);
	if (!index.integer || *index.integer < 0)
		return std::nullopt;
	return std::size_t(*index.integer);
}

// Places @slot at @index of an array, the elements it skips zero as C
// makes them.
void place_element(object &array, std::size_t index, cell *slot)
{
	while (array.elements.size() <= index) {
		cell *zero = array.owner->new_cell();
		zero->set = true;
		zero->content = value::number(0);
		array.elements.push_back(zero);
	}
	array.elements[index] = slot;
}

// A table of structs (`static const struct x table[] = { {...}, ... }`):
// each element is the part of the table its offset in bytes is on, so that a pointer walking the
// table (`for (d = table; d->name; d++)`) meets the elements; the table itself stands for its first
// element, as the array decays to a pointer to it.
void link_elements(object &table, CXType type)
{
	if (type.kind != CXType_ConstantArray)
		return;
	const long long size = clang_Type_getSizeOf(clang_getArrayElementType(type));
	if (size <= 0)
		return;
	for (std::size_t k = 0; k < table.elements.size(); ++k) {
		const value &element = table.elements[k]->content;
		if (element.kind != value_kind::object || !element.obj || element.obj->part ||
		    element.obj == &table)
			continue;
		element.obj->first = &table;
		element.obj->part = true;
		element.obj->offset = std::int64_t(k) * size;
		if (k > 0)
			table.others[element.obj->offset] = element.obj;
	}
}

// An initializer list as the object it makes: a struct's fields by name
// (positional ones by the struct's field order), an array's elements (by
// their designators, or in order).  What the list leaves out is zero, as C
// makes it, when the type is known; otherwise it is not known.
value object_of_init(runner &r, CXCursor init, frame &f)
{
	value v;
	v.kind = value_kind::object;
	v.obj = r.memory().new_object();
	const CXType type = clang_getCanonicalType(clang_getCursorType(init));
	const auto fields = record_fields(type);
	v.obj->zeroed = !fields.empty() || type.kind == CXType_ConstantArray;
	std::size_t position = 0;
	for (const CXCursor c : clang::children(init)) {
		const auto below = clang::children(c);
		cell *slot = r.memory().new_cell();
		slot->set = true;
		const auto content = [&](CXCursor e) {
			return clang_getCursorKind(e) == CXCursor_InitListExpr
				       ? object_of_init(r, e, f)
				       : r.eval(e, f);
		};
		if (clang_getCursorKind(c) == CXCursor_UnexposedExpr && below.size() == 2 &&
		    clang_getCursorKind(below[0]) == CXCursor_MemberRef) {
			slot->content = content(below[1]);
			const std::string name = clang::spelling(below[0]);
			v.obj->fields[name] = slot;
			const auto at = std::find(fields.begin(), fields.end(), name);
			position = at == fields.end() ? position
						      : std::size_t(at - fields.begin()) + 1;
			continue;
		}
		if (const auto index = fields.empty() ? array_designator(c, below) : std::nullopt) {
			slot->content = content(below[1]);
			place_element(*v.obj, *index, slot);
			continue;
		}
		slot->content = content(c);
		if (!fields.empty()) {
			if (position < fields.size())
				v.obj->fields[fields[position]] = slot;
			++position;
		} else {
			v.obj->elements.push_back(slot);
		}
	}
	link_elements(*v.obj, type);
	return v;
}

// A constant expression as clang folds it (macros of numbers, sizeof,
// enum arithmetic), before reading its operators from tokens, which a
// macro's expansion hides.
std::optional<value> folded(CXCursor expr)
{
	const auto c = clang::evaluate(expr);
	if (c.integer)
		return value::number(*c.integer);
	return std::nullopt;
}

// `x OP c` or `c OP x` where x is known only to be greater than 0 (or at
// least 0): the comparisons that hold or fail for every such x.  x >= 0 is
// decided as x + 1 >= 1 against c + 1.
std::optional<bool> positive_comparison(const std::string &op, const value &a, const value &b)
{
	const auto bounded = [](const value &v) { return v.positive || v.non_negative; };
	const bool left = bounded(a) && b.kind == value_kind::integer;
	if (!left && !(bounded(b) && a.kind == value_kind::integer))
		return std::nullopt;
	const auto swapped = mirrored_comparison(op);
	if (!swapped)
		return std::nullopt;
	const std::string o = left ? op : *swapped;
	const std::int64_t c = (left ? b.integer : a.integer) + ((left ? a : b).positive ? 0 : 1);
	// x >= 1: x > c and x != c hold for c <= 0, x >= c for c <= 1.
	if ((o == ">" || o == "!=") && c <= 0)
		return true;
	if (o == ">=" && c <= 1)
		return true;
	if ((o == "<=" || o == "==") && c <= 0)
		return false;
	if (o == "<" && c <= 1)
		return false;
	return std::nullopt;
}

// @v, marked as chosen by a condition the board does not decide when
// @chosen.
value unknown_chosen(value v, bool chosen)
{
	v.environmental = v.environmental || chosen;
	return v;
}

// The kernel's to_of_node() and of_fwnode_handle() as their statement
// expressions hold them: the argument in a variable of its own, then a
// cast through container_of() or a member's address.  A node is its own
// fwnode here: the value is the argument's, a node or NULL.
std::optional<value> kernel_node_cast(runner &r, CXCursor expr, const std::vector<CXCursor> &body,
				      frame &f)
{
	const std::string macro = first_token(expr);
	if ((macro != "to_of_node" && macro != "of_fwnode_handle") || body.empty() ||
	    clang_getCursorKind(body[0]) != CXCursor_DeclStmt)
		return std::nullopt;
	const auto vars = clang::children(body[0]);
	if (vars.size() != 1)
		return std::nullopt;
	const CXCursor init = clang_Cursor_getVarDeclInitializer(vars[0]);
	if (clang_Cursor_isNull(init))
		return std::nullopt;
	const value v = r.eval(init, f);
	if (v.kind == value_kind::node || (v.kind == value_kind::integer && v.integer == 0))
		return v;
	return std::nullopt;
}

// A GNU statement expression `({ ...; last; })` (the kernel's min, max,
// clamp): its statements run in order, its value is the last one's.  One
// that leaves the function is not followed: the run stops there, said so.
// The kernel's min(), max() and clamp() (and their _t forms) as their
// statement expressions hold them: each argument in a variable of its own,
// in order, then a comparison whose operator the macros paste, which the
// tokens cannot show.  Their value from the arguments' values.
std::optional<value> kernel_min_max(runner &r, CXCursor expr, const std::vector<CXCursor> &body,
				    frame &f)
{
	static const std::map<std::string, int> kinds = {
		{ "min", 0 },  { "min_t", 0 }, { "umin", 0 },	 { "max", 1 },	     { "max_t", 1 },
		{ "umax", 1 }, { "clamp", 2 }, { "clamp_t", 2 }, { "clamp_val", 2 },
	};
	const auto kind = kinds.find(first_token(expr));
	if (kind == kinds.end())
		return std::nullopt;
	std::vector<value> args;
	for (const CXCursor stmt : body) {
		if (clang_getCursorKind(stmt) != CXCursor_DeclStmt)
			continue;
		for (const CXCursor var : clang::children(stmt)) {
			const CXCursor init = clang_Cursor_getVarDeclInitializer(var);
			if (clang_getCursorKind(var) == CXCursor_VarDecl &&
			    !clang_Cursor_isNull(init))
				args.push_back(r.eval(init, f));
		}
	}
	const std::size_t wanted = kind->second == 2 ? 3 : 2;
	if (args.size() != wanted)
		return std::nullopt;
	for (const auto &a : args)
		if (a.kind != value_kind::integer)
			return unknown_of(expr,
					  a.why.empty() ? "an argument is not a number" : a.why);
	const std::int64_t x = args[0].integer, y = args[1].integer;
	std::int64_t result = kind->second == 0 ? std::min(x, y) : std::max(x, y);
	if (kind->second == 2)
		result = std::min(std::max(x, y), args[2].integer);
	return with_origin(value::number(result), args[0], args[1]);
}

value statement_expression(runner &r, CXCursor expr, frame &f)
{
	const auto kids = clang::children(expr);
	if (kids.size() != 1 || clang_getCursorKind(kids[0]) != CXCursor_CompoundStmt)
		return unknown_of(expr, "not understood");
	const auto body = clang::children(kids[0]);
	if (body.empty())
		return unknown_of(expr, "a statement expression without a value");
	if (const auto v = kernel_min_max(r, expr, body, f))
		return *v;
	if (const auto v = kernel_node_cast(r, expr, body, f))
		return *v;
	for (std::size_t i = 0; i + 1 < body.size(); ++i)
		if (r.exec(body[i], f) != flow::normal)
			throw bound_hit { "a statement expression leaves the function at " +
					  r.from(body[i]) };
	const CXCursor last = body.back();
	if (!clang_isExpression(clang_getCursorKind(last))) {
		if (r.exec(last, f) != flow::normal)
			throw bound_hit { "a statement expression leaves the function at " +
					  r.from(last) };
		return unknown_of(expr, "its last statement is not an expression");
	}
	return r.eval(last, f);
}

// The size of what a pointer expression points at, in bytes; 0 when
// that is not known.
std::int64_t pointee_size(CXCursor pointer)
{
	const CXType type = clang_getCanonicalType(clang_getCursorType(pointer));
	if (type.kind != CXType_Pointer)
		return 0;
	const long long size = clang_Type_getSizeOf(clang_getPointeeType(type));
	return size > 0 ? size : 0;
}

// `object + n`, `object - n` where @pointer, the left side, points at
// @size bytes: an object of the same allocation, that many bytes on.
std::optional<value> pointer_moved(const std::string &op, const value &pointer, const value &b,
				   std::int64_t size)
{
	// A table of structs' address (`d = table`, `&table`) points at its
	// first element, which the table stands for.
	const bool table = pointer.kind == value_kind::address && pointer.target &&
			   pointer.target->content.kind == value_kind::object &&
			   pointer.target->content.obj &&
			   table_start(pointer.target->content.obj) != pointer.target->content.obj;
	const value &a = table ? pointer.target->content : pointer;
	if (a.kind != value_kind::object || !a.obj || b.kind != value_kind::integer ||
	    (op != "+" && op != "-") || size <= 0)
		return std::nullopt;
	value v = a;
	v.from_match = v.from_match || pointer.from_match;
	v.obj = object_past(a.obj, (op == "+" ? b.integer : -b.integer) * size);
	return v;
}

// `p[i]` of a struct in memory the driver allocated (not a table): the
// struct @i elements of @size bytes on, in the same allocation.
// An array that is a member of an allocated struct (`ddata->data[]`, a
// flexible array sized by the allocation): its memory as an object of its
// own, made where nothing was written to it yet (zeroed where the struct
// is), so that its elements can be indexed and their fields set.
std::optional<value> array_member(runner &r, CXCursor base, frame &f)
{
	// The array decays to a pointer to its first element: the member is
	// under the implicit cast.
	for (auto kids = clang::children(base);
	     clang_getCursorKind(base) == CXCursor_UnexposedExpr && kids.size() == 1;
	     kids = clang::children(base))
		base = kids[0];
	const CXType type = clang_getCanonicalType(clang_getCursorType(base));
	if (type.kind != CXType_ConstantArray && type.kind != CXType_IncompleteArray)
		return std::nullopt;
	cell *slot = r.lvalue(base, f);
	if (!slot)
		return std::nullopt;
	if (slot->content.kind == value_kind::object)
		return slot->content;
	if (slot->set && !slot->zero_filled)
		return std::nullopt;
	value array;
	array.kind = value_kind::object;
	array.obj = r.memory().new_object(slot->zero_filled);
	slot->content = array;
	return array;
}

cell *allocated_element(const value &base, const value &index, std::int64_t size)
{
	if (base.kind != value_kind::object || !base.obj || !base.obj->elements.empty() ||
	    index.kind != value_kind::integer || size <= 0)
		return nullptr;
	cell *slot = base.obj->owner->new_cell();
	slot->set = true;
	slot->content.kind = value_kind::object;
	slot->content.obj = object_past(base.obj, index.integer * size);
	return slot;
}

value eval_binary(runner &r, CXCursor expr, frame &f)
{
	const auto kids = clang::children(expr);
	const std::string op = binary_operator(expr);
	if (kids.size() != 2)
		return unknown_of(expr, "not understood");
	if (op == "&&" || op == "||") {
		// A side an unknown condition decided leaves the whole decided
		// by it, whatever value it ends with.
		const value a = r.eval(kids[0], f);
		const bool lhs = r.decide(a, kids[0]);
		const bool left_unknown = !r.last_.known;
		if (lhs == (op == "||"))
			return unknown_chosen(with_origin(value::number(lhs), a), left_unknown);
		const value b = r.eval(kids[1], f);
		const bool rhs = r.decide(b, kids[1]);
		return unknown_chosen(with_origin(value::number(rhs), b),
				      left_unknown || !r.last_.known);
	}
	if (op == "=") {
		const auto target = r.lvalue(kids[0], f);
		value v = r.eval(kids[1], f);
		if (target)
			r.assign(target, v);
		return v;
	}
	if (op.size() >= 2 && op.back() == '=' && op != "==" && op != "!=" && op != "<=" &&
	    op != ">=") {
		const auto target = r.lvalue(kids[0], f);
		const value b = r.eval(kids[1], f);
		if (!target)
			return unknown_of(expr, "assigns to what is not a variable");
		const value a = target->content;
		value v = unknown_of(expr, a.why.empty() ? b.why : a.why);
		if (a.kind == value_kind::integer && b.kind == value_kind::integer)
			if (const auto n =
				    arithmetic(op.substr(0, op.size() - 1), a.integer, b.integer))
				v = value::number(*n);
		r.assign(target, with_origin(v, a, b));
		return target->content;
	}
	if (op == ",") {
		r.eval(kids[0], f);
		return r.eval(kids[1], f);
	}
	const value a = r.eval(kids[0], f);
	const value b = r.eval(kids[1], f);
	if (const auto moved = pointer_moved(op, a, b, pointee_size(kids[0])))
		return *moved;
	if (const auto decided = positive_comparison(op, a, b))
		return value::number(*decided);
	if (a.kind == value_kind::integer && b.kind == value_kind::integer) {
		r.note_comparison(op, a, b, expr);
		if (const auto n = arithmetic(op, a.integer, b.integer))
			return with_origin(value::number(*n), a, b);
		return unknown_of(expr, "the operation has no value");
	}
	if (op == "==" || op == "!=")
		if (const auto same = same_pointer(a, b))
			return with_origin(value::number(*same == (op == "==")), a, b);
	return with_origin(unknown_of(expr, !a.why.empty()   ? a.why
					    : !b.why.empty() ? b.why
							     : "not a number"),
			   a, b);
}

value eval_unary(runner &r, CXCursor expr, frame &f)
{
	const auto kids = clang::children(expr);
	if (kids.empty())
		return unknown_of(expr, "not understood");
	const unary_op u = unary_operator(expr);
	if (u.op == "&") {
		value v;
		v.kind = value_kind::address;
		v.target = r.lvalue(kids[0], f);
		v.from_match = r.picked_by_match(v.target);
		if (v.target)
			return v;
		// &pdev->dev: the device itself.
		value inner = r.eval(kids[0], f);
		if (inner.kind == value_kind::device || inner.kind == value_kind::node)
			return inner;
		return unknown_of(expr, "the address of what is not a variable");
	}
	if (u.op == "*") {
		const value p = r.eval(kids[0], f);
		if (p.kind == value_kind::address && p.target) {
			r.note_use(*p.target);
			return p.target->content;
		}
		return unknown_of(expr, "not a known pointer");
	}
	if (u.op == "++" || u.op == "--") {
		const auto target = r.lvalue(kids[0], f);
		if (!target)
			return unknown_of(expr, "not a variable");
		const value before = target->content;
		value after = unknown_of(expr, before.why);
		if (before.kind == value_kind::integer)
			after = value::number(before.integer + (u.op == "++" ? 1 : -1));
		else if (const auto moved = pointer_moved(u.op == "++" ? "+" : "-", before,
							  value::number(1), pointee_size(kids[0])))
			after = *moved;
		r.assign(target, after);
		return u.postfix ? before : after;
	}
	value v = r.eval(kids[0], f);
	if (u.op == "!") {
		const auto t = truth(v);
		return with_origin(t ? value::number(!*t) : unknown_of(expr, v.why), v);
	}
	if (v.kind != value_kind::integer)
		return with_origin(unknown_of(expr, v.why.empty() ? "not a number" : v.why), v);
	if (u.op == "-")
		return with_origin(value::number(-v.integer), v);
	if (u.op == "~")
		return with_origin(value::number(~v.integer), v);
	if (u.op == "+")
		return v;
	return unknown_of(expr, "the operator '" + u.op + "' is not modelled");
}

value eval_reference(runner &r, CXCursor expr, frame &f)
{
	const CXCursor decl = clang_getCursorReferenced(expr);
	switch (clang_getCursorKind(decl)) {
	case CXCursor_EnumConstantDecl:
		return value::number(clang_getEnumConstantDeclValue(decl));
	case CXCursor_FunctionDecl: {
		value v;
		v.kind = value_kind::function;
		v.text = clang::spelling(decl);
		return v;
	}
	case CXCursor_VarDecl:
	case CXCursor_ParmDecl:
		if (const auto slot = r.variable(decl, f)) {
			r.note_use(*slot);
			return slot->content;
		}
		return unknown_of(expr, "not a variable of this run");
	default:
		return unknown_of(expr, "not declared in what was parsed");
	}
}

} // namespace

value runner::eval(CXCursor expr, frame &f)
{
	step();
	const auto kind = clang_getCursorKind(expr);
	// An array used as a value is the address of its first element: where
	// a read stores its elements.
	if ((kind == CXCursor_DeclRefExpr || kind == CXCursor_MemberRefExpr) &&
	    clang_getCursorType(expr).kind == CXType_ConstantArray) {
		if (const auto slot = lvalue(expr, f)) {
			value v;
			v.kind = value_kind::address;
			v.target = slot;
			return v;
		}
	}
	switch (kind) {
	case CXCursor_IntegerLiteral:
	case CXCursor_CharacterLiteral:
	case CXCursor_StringLiteral:
	case CXCursor_UnaryExpr: // sizeof, alignof
	{
		const auto c = clang::evaluate(expr);
		if (c.integer)
			return value::number(*c.integer);
		if (c.text)
			return value::of_text(*c.text);
		return unknown_of(expr, "not a constant");
	}
	case CXCursor_DeclRefExpr:
		return eval_reference(*this, expr, f);
	case CXCursor_BinaryOperator:
		if (const auto c = folded(expr))
			return *c;
		return eval_binary(*this, expr, f);
	case CXCursor_CompoundAssignOperator:
		return eval_binary(*this, expr, f);
	case CXCursor_UnaryOperator:
		if (const auto c = folded(expr))
			return *c;
		return eval_unary(*this, expr, f);
	case CXCursor_ConditionalOperator: {
		const auto kids = clang::children(expr);
		if (kids.size() != 3)
			return unknown_of(expr, "not understood");
		const bool side = decide(eval(kids[0], f), kids[0]);
		const bool chosen = !last_.known;
		return unknown_chosen(side ? eval(kids[1], f) : eval(kids[2], f), chosen);
	}
	case CXCursor_CallExpr:
		return call(expr, f);
	case CXCursor_StmtExpr:
		return statement_expression(*this, expr, f);
	case CXCursor_MemberRefExpr: {
		const auto kids = clang::children(expr);
		if (kids.empty())
			return unknown_of(expr, "not understood");
		return member_of(*this, struct_base(*this, kids[0], f), member_name(expr), expr);
	}
	case CXCursor_ArraySubscriptExpr: {
		const auto kids = clang::children(expr);
		if (kids.size() != 2)
			return unknown_of(expr, "not understood");
		if (const auto slot = lvalue(expr, f)) {
			value v = slot->content;
			v.from_match = v.from_match || picked_by_match(slot);
			return v;
		}
		const value base = pointee(eval(kids[0], f));
		const value index = eval(kids[1], f);
		if (base.kind == value_kind::ints && index.kind == value_kind::integer &&
		    index.integer >= 0 && std::size_t(index.integer) < base.numbers.size())
			return value::number(base.numbers[std::size_t(index.integer)]);
		return unknown_of(expr, "the element is not known");
	}
	case CXCursor_InitListExpr:
		return object_of_init(*this, expr, f);
	case CXCursor_ParenExpr:
	case CXCursor_CStyleCastExpr:
	case CXCursor_UnexposedExpr: {
		if (kind == CXCursor_UnexposedExpr)
			if (const auto m = unresolved_member(expr))
				return member_of(*this, eval(m->first, f), m->second, expr);
		const auto kids = clang::children(expr);
		if (kids.empty() || !clang_isExpression(clang_getCursorKind(kids.back())))
			return unknown_of(expr, "not understood (a header it needs is missing?)");
		if (kind == CXCursor_UnexposedExpr && kids.size() != 1)
			return unknown_of(expr, "not understood");
		return eval(kids.back(), f);
	}
	default:
		return unknown_of(expr, "not modelled (" +
						clang::take(clang_getCursorKindSpelling(kind)) +
						")");
	}
}

cell *runner::lvalue(CXCursor expr, frame &f)
{
	const auto kind = clang_getCursorKind(expr);
	const auto kids = clang::children(expr);
	if (kind == CXCursor_DeclRefExpr)
		return variable(clang_getCursorReferenced(expr), f);
	if ((kind == CXCursor_ParenExpr || kind == CXCursor_UnexposedExpr) && kids.size() == 1) {
		if (const auto m = unresolved_member(expr)) {
			const value base = eval(m->first, f);
			return base.kind == value_kind::object ? base.obj->field(m->second)
							       : nullptr;
		}
		return lvalue(kids[0], f);
	}
	if (kind == CXCursor_MemberRefExpr && !kids.empty()) {
		const value base = pointed_struct(memory_, struct_base(*this, kids[0], f));
		return base.kind == value_kind::object
			       ? table_start(base.obj)->field(member_name(expr))
			       : nullptr;
	}
	if (kind == CXCursor_ArraySubscriptExpr && kids.size() == 2) {
		value base = pointee(eval(kids[0], f));
		if (base.kind != value_kind::object)
			if (const auto array = array_member(*this, kids[0], f))
				base = *array;
		const value index = eval(kids[1], f);
		if (clang_getCanonicalType(clang_getCursorType(expr)).kind == CXType_Record)
			if (auto element = allocated_element(base, index, pointee_size(kids[0])))
				return element;
		if (base.kind == value_kind::object && index.kind == value_kind::integer &&
		    index.integer >= 0 && std::size_t(index.integer) < base.obj->elements.size()) {
			cell *slot = base.obj->elements[std::size_t(index.integer)];
			if (index.from_match)
				matched_cells_.insert(slot);
			return slot;
		}
		return nullptr;
	}
	if (kind == CXCursor_UnaryOperator && !kids.empty() && unary_operator(expr).op == "*") {
		const value p = eval(kids[0], f);
		return p.kind == value_kind::address ? p.target : nullptr;
	}
	return nullptr;
}

object *object_past(object *base, std::int64_t n)
{
	object *first = base->part ? base->first : base;
	const std::int64_t at = base->offset + n;
	if (at == 0)
		return first;
	object *&slot = first->others[at];
	if (!slot) {
		slot = first->owner->new_object(first->zeroed);
		slot->first = first;
		slot->part = true;
		slot->offset = at;
	}
	return slot;
}

std::optional<bool> truth(const value &v)
{
	switch (v.kind) {
	case value_kind::integer:
		return v.integer != 0;
	case value_kind::node:
		return v.np != nullptr;
	case value_kind::text:
	case value_kind::device:
	case value_kind::function:
	case value_kind::address:
	case value_kind::ints:
	case value_kind::texts:
		return true;
	case value_kind::object:
		return v.maybe_null ? std::nullopt : std::optional<bool>(true);
	case value_kind::unknown:
		if (v.positive)
			return true;
		break;
	}
	return std::nullopt;
}

} // namespace tavik::tool::probe
