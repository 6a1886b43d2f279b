// SPDX-License-Identifier: GPL-2.0
//
// Declarations that stand in for a driver's missing headers, learnt from
// what clang could not resolve, so that the calls around them stay in the
// parse.  Without them clang drops every statement that names an unknown
// type or identifier, and the reads in it with them.
#pragma once

#include <clang-c/Index.h>

#include <set>
#include <string>

namespace tavik::tool {

class stand_ins {
public:
	// Adds a stand-in for each unknown type name (the kernel's integer
	// types as the kernel defines them, others as int), each undeclared
	// identifier (a variable, so never a constant: a read that passes one is
	// not evaluated rather than given a made-up value) and the kernel's
	// match-table entry when the table's type is unknown.  Returns whether
	// anything was added.
	bool learn(CXTranslationUnit tu);

	// The declarations, as a header to include first.
	std::string text() const;
	bool empty() const { return types_.empty() && identifiers_.empty() && !match_entry_; }

private:
	std::set<std::string> types_;
	std::set<std::string> identifiers_;
	bool match_entry_ = false;
};

} // namespace tavik::tool
