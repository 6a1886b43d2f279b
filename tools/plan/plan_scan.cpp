// SPDX-License-Identifier: GPL-2.0
#include "tools/plan/plan_scan.h"

#include "tools/common/errors.h"
#include "tools/driver/clang_cursor.h"
#include "tools/driver/translation_unit.h"
#include "tools/probe/file_reads.h"

#include <algorithm>
#include <array>
#include <optional>

namespace tavik::tool {

namespace {

// What the whole file tells about its reads: the compatibles of its
// of_device_id tables, and every assignment to a local variable.
struct file_facts {
	// Merged from all tables of the file, without duplicates, in the order first met; probed()
	// joins them in that order.
	std::vector<std::string> table;
	struct assignment {
		CXCursor var;
		unsigned offset;
		CXCursor value;
	};
	// Gathered over the whole file, not per function: the declaration cursor in var keeps two
	// locals of the same name apart, and offset tells which assignments precede a read.
	std::vector<assignment> assignments;
	std::vector<CXCursor> calls;	 // tavik_read_* calls
	std::vector<CXCursor> all_calls; // every call, for following parameters
};

// `.compatible = "..."` inside an of_device_id table: a designated
// initializer whose member is `compatible`.
void collect_table(CXCursor table, std::vector<std::string> &compatibles)
{
	clang::walk(table, [&](CXCursor c) {
		const auto below = clang::children(c);
		// For `{ .compatible = "acme,fg" }` clang gives an unexposed expression with two children,
		// the member and its value. An entry filled by position has no MemberRef and adds nothing.
		if (clang_getCursorKind(c) != CXCursor_UnexposedExpr || below.size() != 2 ||
		    clang_getCursorKind(below[0]) != CXCursor_MemberRef ||
		    clang::spelling(below[0]) != "compatible")
			return;
		if (const auto text = clang::evaluate(below[1]).text;
		    text &&
		    std::find(compatibles.begin(), compatibles.end(), *text) == compatibles.end())
			compatibles.push_back(*text);
	});
}

// `var = value`: a binary operator whose left side names a variable and
// whose operator is a plain '='.
void collect_assignment(CXCursor c, file_facts &facts)
{
	const auto sides = clang::children(c);
	// A left side such as `s->np` is no DeclRefExpr and is not recorded, so a node kept in a
	// struct field is not followed.
	if (sides.size() != 2 || clang_getCursorKind(sides[0]) != CXCursor_DeclRefExpr)
		return;
	// Comparisons and arithmetic are binary operators too, so the operator is read from the
	// tokens: `np = x` has "=" as its second word, `np == x` has "==" and is passed over.
	const auto words = clang::tokens(c);
	if (words.size() < 2 || words[1] != "=")
		return;
	facts.assignments.push_back(
		{ clang_getCursorReferenced(sides[0]), clang::where(c).offset, sides[1] });
}

// Completes its walk before any read is traced, because following a parameter needs the calls of
// its function wherever they stand, also below the read.
file_facts collect(CXTranslationUnit tu)
{
	file_facts facts;
	clang::walk_main_file(tu, [&](CXCursor c) {
		switch (clang_getCursorKind(c)) {
		case CXCursor_VarDecl:
			// The substring test accepts `const struct of_device_id[3]` and a pointer to the
			// struct alike; a pointer whose initializer has no .compatible adds nothing to the
			// table.
			if (clang::take(clang_getTypeSpelling(clang_getCursorType(c)))
				    .find("of_device_id") != std::string::npos)
				collect_table(c, facts.table);
			break;
		case CXCursor_BinaryOperator:
			collect_assignment(c, facts);
			break;
		case CXCursor_CallExpr:
			facts.all_calls.push_back(c);
			if (clang::spelling(c).starts_with(reader_prefix))
				facts.calls.push_back(c);
			break;
		default:
			break;
		}
	});
	return facts;
}

// A node argument, followed back to where the node comes from.
struct node_source {
	std::string where; // a plan NODE field; empty when not known
	std::string why;   // why not, when not
};

// Follows a node argument backwards through the source, without running it: variables to their
// values, parameters to the arguments of their callers, of_get_child_by_name() to its parent. With
// a table of "acme,fg", `np = dev->of_node; c = of_get_child_by_name(np, "cell")` makes a read on
// `c` resolve to match:acme,fg/cell.
class node_tracer {
public:
	node_tracer(const file_facts &facts, unsigned call_offset)
	    : facts_(facts), call_offset_(call_offset)
	{}

	node_source trace(CXCursor expr, int depth = 0) const
	{
		// Each hop to a variable's value, a caller's argument or a parent adds one, so depths 0 to
		// 8 are followed. Without the bound, `np = of_get_child_by_name(np, "a")` would recurse
		// forever: call_offset_ stays the same, so the inner `np` finds the same assignment again.
		// Recursive functions end here too.
		if (depth > 8)
			return { "", "the node is assigned in a loop" };
		// Without the header that defines the device's struct, clang keeps
		// `dev->of_node` only as an unresolved member access, around `dev`.
		if (names_of_node(expr))
			return probed();
		const CXCursor c = clang::stripped(expr);
		// Stripping may also take off a member access clang could not
		// resolve (`np->parent` around `np`): that is another node.
		if (!same_but_parens(expr, c))
			return { "", "'" + joined(clang::tokens(expr)) +
					     "' is not a node expression that is understood" };
		switch (clang_getCursorKind(c)) {
		case CXCursor_MemberRefExpr:
			// Tested again on the stripped expression: in `(struct device_node *)dev->of_node` the
			// cast keeps the first test from matching, while the part inside it has the three
			// expected tokens.
			if (clang::spelling(c) == "of_node" && names_of_node(c))
				return probed();
			break;
		case CXCursor_CallExpr:
			return from_call(c, depth);
		case CXCursor_DeclRefExpr:
			return from_variable(clang_getCursorReferenced(c), depth);
		default:
			break;
		}
		return { "", "not a node of the probed device, a path or a child of one" };
	}

private:
	static std::string joined(const std::vector<std::string> &words)
	{
		std::string text;
		for (const auto &w : words)
			text += w;
		return text;
	}

	// Whether @inner is @outer without parentheses and casts around it.
	static bool same_but_parens(CXCursor outer, CXCursor inner)
	{
		const auto a = clang::tokens(outer), b = clang::tokens(inner);
		if (a.size() < b.size())
			return false;
		// Takes the first place where the inner tokens occur. What precedes it, such as a cast, is
		// not looked at; what follows decides: `((struct device_node *)np)` passes, `(np)->parent`
		// does not, as "->" comes after `np`.
		const auto at = std::search(a.begin(), a.end(), b.begin(), b.end());
		if (at == a.end() && !b.empty())
			return false;
		// What is around the inner tokens may only be "(" ... ")" pairs
		// and a cast: no "->" or "." after it.
		for (auto it = at + std::ptrdiff_t(b.size()); it != a.end(); ++it)
			if (*it != ")")
				return false;
		return true;
	}

	// `X->of_node`, `X.of_node` or `X->dev.of_node` (and `->dev->`): the
	// device's own node.  `dev->parent->of_node` and the like are another
	// device's, and are not taken for it.
	static bool names_of_node(CXCursor expr)
	{
		auto words = clang::tokens(expr);
		while (words.size() > 2 && words.front() == "(" && words.back() == ")") {
			words.erase(words.begin());
			words.pop_back();
		}
		const std::size_t n = words.size();
		const auto is_access = [](const std::string &w) { return w == "->" || w == "."; };
		if (n == 3)
			return is_access(words[1]) && words[2] == "of_node";
		// `pdev->dev.of_node` splits into the five words pdev, ->, dev, ., of_node.
		// `dev->parent->of_node` has five as well, but its third is not "dev".
		return n == 5 && is_access(words[1]) && words[2] == "dev" && is_access(words[3]) &&
		       words[4] == "of_node";
	}

	node_source probed() const
	{
		if (facts_.table.empty())
			return { "", "the probed device's node, but the file has no of_device_id "
				     "table with .compatible" };
		// A table of "acme,a" and "acme,b" gives match:acme,a|acme,b; comparing addresses with the
		// first element leaves the '|' out before it.
		std::string where(match_prefix);
		for (const auto &c : facts_.table)
			where += (&c == &facts_.table.front() ? "" : "|") + c;
		return { where, "" };
	}

	node_source from_call(CXCursor call, int depth) const
	{
		const std::string name = clang::spelling(call);
		const int args = clang_Cursor_getNumArguments(call);
		if (name == "dev_of_node")
			return probed();
		if (name == "of_find_node_by_path" && args == 1)
			return text_node(clang_Cursor_getArgument(call, 0), "path");
		if (name != "of_get_child_by_name" || args != 2)
			return { "", "the node comes from " + name + "()" };
		node_source parent = trace(clang_Cursor_getArgument(call, 0), depth + 1);
		const node_source child = text_node(clang_Cursor_getArgument(call, 1), "name");
		// If both parts failed, the child's reason is the one reported.
		if (!child.why.empty() || !parent.why.empty())
			return child.why.empty() ? parent : child;
		// Below a match node one child level is accepted, so match:acme,fg/cells cannot be
		// extended. A node that began as a path may go deeper.
		if (parent.where.starts_with(match_prefix) &&
		    parent.where.find('/') != std::string::npos)
			return { "", "a child of a child of the probed device" };
		// The root already ends in a slash: "/" and "soc" give /soc, then /soc and "i2c" give
		// /soc/i2c.
		parent.where += (parent.where == "/" ? "" : "/") + child.where;
		return parent;
	}

	static node_source text_node(CXCursor arg, const std::string &what)
	{
		const auto text = clang::evaluate(arg).text;
		if (!text)
			return { "", "the node's " + what + " is not a constant" };
		return { *text, "" };
	}

	// A variable's value at the call: its last assignment before the call
	// in the file, else its initializer.
	node_source from_variable(CXCursor var, int depth) const
	{
		const auto kind = clang_getCursorKind(var);
		if (kind == CXCursor_ParmDecl)
			return from_parameter(var, depth);
		if (kind != CXCursor_VarDecl)
			return { "", "not a node variable" };
		// Chosen by position in the text alone: with assignments at offsets 100, 200 and 300 and a
		// read at 250, the one at 200 is traced.
		const file_facts::assignment *last = nullptr;
		for (const auto &a : facts_.assignments)
			if (clang_equalCursors(a.var, var) && a.offset < call_offset_ &&
			    (!last || a.offset > last->offset))
				last = &a;
		if (last)
			return trace(last->value, depth + 1);
		const CXCursor init = clang_Cursor_getVarDeclInitializer(var);
		if (clang_Cursor_isNull(init))
			return { "", "'" + clang::spelling(var) + "' is never set" };
		return trace(init, depth + 1);
	}

	// A parameter's node: the same at every call of its function in the file.
	node_source from_parameter(CXCursor param, int depth) const
	{
		const std::string name = clang::spelling(param);
		const CXCursor function = clang_getCursorSemanticParent(param);
		const int index = parameter_index(function, param);
		std::optional<node_source> found;
		for (const CXCursor call : facts_.all_calls) {
			if (!clang_equalCursors(clang_getCursorReferenced(call), function) ||
			    clang_Cursor_getNumArguments(call) <= index)
				continue;
			// The argument belongs to the caller's code, so its variables must be resolved as of
			// that call; the offset of the read would select the wrong assignments. The depth
			// carries over, which keeps the bound in force across functions.
			const node_tracer caller(facts_, clang::where(call).offset);
			node_source source =
				caller.trace(clang_Cursor_getArgument(call, index), depth + 1);
			// One caller that cannot be traced fails the parameter as a whole, since a plan line
			// has room for a single node field and must hold for every call.
			if (!source.why.empty())
				return { "", "parameter '" + name + "': " + source.why };
			if (found && found->where != source.where)
				return { "", "parameter '" + name + "' is given different nodes" };
			found = std::move(source);
		}
		if (index < 0 || !found)
			return { "", "the node is the parameter '" + name +
					     "', and nothing in the file calls " +
					     clang::spelling(function) + "()" };
		return *found;
	}

	static int parameter_index(CXCursor function, CXCursor param)
	{
		const int count = clang_Cursor_getNumArguments(function);
		for (int i = 0; i < count; ++i)
			if (clang_equalCursors(clang_Cursor_getArgument(function, i), param))
				return i;
		return -1;
	}

	const file_facts &facts_;
	unsigned call_offset_;
};

// Turns one tavik_read_* call into a plan_read. A call it cannot evaluate is not dropped or
// thrown: the reason goes into not_evaluated, beside the function and position set first. It keeps
// references, so the facts and both strings must outlive it.
class call_reader {
public:
	call_reader(const file_facts &facts, const std::string &main_file, const std::string &shown)
	    : facts_(facts), main_file_(main_file), shown_(shown)
	{}

	plan_read read(CXCursor call) const
	{
		plan_read read;
		read.function = clang::spelling(call);
		const clang::location loc = clang::where(call);
		read.from = (loc.file == main_file_ ? shown_ : loc.file) + ":" +
			    std::to_string(loc.line);
		read.entry = find_reader_function(read.function);
		if (!read.entry) {
			read.not_evaluated = "not a tavik reader";
			return read;
		}
		const auto args = c_arguments(*read.entry);
		// Three arguments are common to the readers: tag, node or compatible, and property. The
		// reader's own follow, so one with two more must be called with five; checking this first
		// keeps the indexes in fill() in range.
		if (clang_Cursor_getNumArguments(call) != int(3 + args.size())) {
			read.not_evaluated =
				"takes " + std::to_string(3 + args.size()) + " arguments";
			return read;
		}
		read.not_evaluated = fill(read, call, args, loc.offset);
		return read;
	}

private:
	// Returns why the read cannot be planned, or an empty string on success. Fields set before a
	// failure stay set, so node and property can still be named.
	std::string fill(plan_read &read, CXCursor call, const std::vector<c_argument> &args,
			 unsigned offset) const
	{
		const auto tag = clang::evaluate(clang_Cursor_getArgument(call, 0)).text;
		// A tag that is not constant does not spoil the read; "plan" is also what the plan parser
		// assumes without tag=.
		read.args.tag = tag ? *tag : "plan";
		if (read.entry->by_compatible) {
			const auto text = clang::evaluate(clang_Cursor_getArgument(call, 1)).text;
			if (!text)
				return "argument 'compatible' is not a constant text";
			read.where = *text;
		} else {
			const node_source node = node_tracer(facts_, offset)
							 .trace(clang_Cursor_getArgument(call, 1));
			if (node.where.empty())
				return "argument 'np': " + node.why;
			read.where = node.where;
		}
		const auto prop = clang::evaluate(clang_Cursor_getArgument(call, 2)).text;
		if (!prop)
			return "argument 'prop' is not a constant text";
		read.args.prop = *prop;
		for (std::size_t i = 0; i < args.size(); ++i) {
			// An argument without a value member has nothing to store, but still occupies its
			// position in the call, so the index moves on past it.
			if (!args[i].value)
				continue;
			const auto n = clang::evaluate(clang_Cursor_getArgument(call, int(3 + i)));
			if (!n.integer)
				return "argument '" + std::string(args[i].name) +
				       "' is not a constant";
			// Both members are pointers to members: one selects the field of read.args to fill,
			// the other the entry's option holding the type the number is converted to.
			read.args.*args[i].value =
				as_c_type(*n.integer, read.entry->options.*args[i].type);
		}
		return "";
	}

	const file_facts &facts_;
	const std::string &main_file_;
	const std::string &shown_;
};

} // namespace

namespace {

std::vector<plan_read> scan_unit(const translation_unit &unit, const std::string &file)
{
	const file_facts facts = collect(unit.get());
	const call_reader reader(facts, unit.main_file(), file);
	std::vector<plan_read> reads;
	for (const CXCursor call : facts.calls)
		reads.push_back(reader.read(call));
	// A read whose statement clang dropped is still a line of the plan.
	for (const auto &row : probe::reads_in_file(unit.get(), unit.main_file(), file, {})) {
		if (row.status != probe::read_status::not_evaluated ||
		    !row.call.starts_with(reader_prefix))
			continue;
		plan_read read;
		read.function = row.call;
		read.from = row.from;
		read.entry = find_reader_function(read.function);
		read.not_evaluated = row.reason.value_or("its statement did not parse");
		reads.push_back(std::move(read));
	}
	// Restores source order after the rows were appended. Lines are compared as numbers, so 9
	// comes before 10; the last colon is used because a path may contain one. What follows it must
	// be a number, or std::stoul throws. Being stable, the sort keeps reads of one line in the
	// order they were added.
	std::stable_sort(reads.begin(), reads.end(), [](const plan_read &a, const plan_read &b) {
		const auto line = [](const std::string &from) {
			const auto colon = from.rfind(':');
			return colon == std::string::npos ? 0ul
							  : std::stoul(from.substr(colon + 1));
		};
		return line(a.from) < line(b.from);
	});
	return reads;
}

} // namespace

std::vector<plan_read> scan_driver(const std::string &file, const scan_options &options)
{
	// The temporary unit lives until scan_unit returns and its cursors end with it, so the result
	// must not hold any.
	return scan_unit(translation_unit(file, options), file);
}

std::vector<plan_read> scan_driver_text(const std::string &file, const std::string &text,
					const scan_options &options)
{
	return scan_unit(translation_unit(file, options, &text), file);
}

} // namespace tavik::tool
