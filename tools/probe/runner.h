// SPDX-License-Identifier: GPL-2.0
//
// The interpreter's state on one run, shared by its statement, expression
// and call parts.
#pragma once

#include "tools/probe/arena.h"
#include "tools/probe/interpreter.h"
#include "tools/probe/summary.h"

#include <map>
#include <set>

namespace tavik::tool::probe {

// How a statement ends.
enum class flow : std::uint8_t {
	normal,
	returned,
	jumped,
	broke,
	continued,
	stopped
};

struct frame {
	std::map<std::string, cell *> vars;
	value returned;
	std::string label; // the goto target, when jumped
	// The branches open when the function was entered: those above are
	// its own.
	std::size_t open_base = 0;
	// The function's own branch a goto left, if any.
	bool jumped_in_branch = false;
	bool jumped_known = true;
	std::string jumped_origin;
	std::size_t jumped_origin_read = no_read;
};

// Thrown to end the run when a bound is hit.
struct bound_hit {
	std::string which;
};

class runner {
public:
	runner(const probe_context &ctx, const std::vector<bool> &choices);
	path_result run(CXCursor probe);

	// Statements (runner_statements.cpp).
	flow exec(CXCursor stmt, frame &f);
	// Expressions (runner_expressions.cpp).
	value eval(CXCursor expr, frame &f);
	cell *lvalue(CXCursor expr, frame &f);
	// Calls (runner_calls.cpp).
	value call(CXCursor call, frame &f);
	value call_function(CXCursor fn, const std::vector<value> &args, CXCursor site);

	// The side to take for @cond, whose value is @v.
	bool decide(const value &v, CXCursor cond);
	void step();
	std::string from(CXCursor c) const;
	cell *variable(CXCursor decl, frame &f);
	cell *global(CXCursor decl);
	value match_data();
	// The id table's entry the bus matches for the bound node (its first
	// compatible without the vendor), or NULL.
	value id_entry();
	void assign(cell *target, const value &v);
	bool in_branch_of(std::size_t index) const;
	// Gives each failed read of the path its status, once the end is known.
	void settle_failed_reads();
	void forget_unused_value(read_row &row);
	// A failed read's output is used before anything set it.
	void note_use(cell &c);
	// `read OP constant`: a check the probe makes on a read's value.
	void note_comparison(const std::string &op, const value &a, const value &b, CXCursor expr);
	// Adds a read to the path, once for the same read with the same outcome.
	// Returns its index in the path's reads.
	std::size_t push_read(path_read read);

	const probe_context &ctx;
	path_result result;
	// The cells and objects of this run, freed when it ends.
	arena &memory() { return memory_; }

private:
	arena memory_;
	const std::vector<bool> &choices_;
	std::size_t depth_ = 0;
	std::map<std::string, cell *> globals_;

public:
	// A condition decided: whether the board decided it, and what did.
	struct branch {
		bool known = true;
		std::string origin;		   // the device-tree call its value came from
		std::string from;		   // the condition
		std::size_t origin_read = no_read; // the read it came from
	};
	branch last_; // the latest condition decided
	// While a loop's condition is evaluated after its first unknown one,
	// an unknown condition is false: it ends the loop.
	bool unknown_is_false_ = false;
	std::optional<value> drvdata_;			// the probed device's driver data, once set
	CXCursor current_call_ = clang_getNullCursor(); // the kernel call being made
	CXCursor ignored_call_ = clang_getNullCursor(); // a call whose result is ignored
	// The checks made by the condition being decided, to be told whether
	// the branch they guard leaves the probe.
	std::vector<std::pair<std::size_t, std::size_t>> pending_checks_;
	std::vector<branch> open_;	      // the branches being run, innermost last
	std::optional<branch> return_branch_; // the branch the probe returned in
	// Table elements an index from the matched entry's data picked.
	std::set<const cell *> matched_cells_;
	bool picked_by_match(cell *c) const { return c && matched_cells_.contains(c); }

private:
	// Memoised helpers: a call of a file function with the same simple
	// arguments that made no unknown decision gives the same value and
	// the same reads.
	struct memo {
		value returned;
		std::vector<path_read> reads;
	};
	std::map<std::string, memo> memo_;
	std::map<std::string, std::size_t> seen_reads_;
	friend struct memo_scope;

public:
	std::map<std::string, memo> &memos() { return memo_; }
	// Calls of functions that make no device-tree read being run: a
	// condition not known inside one stops it (summary.h).
	std::size_t summarising = 0;
	std::map<std::string, effects> effects_of;
	std::vector<value> globals() const;
	std::size_t &depth() { return depth_; }
};

} // namespace tavik::tool::probe
