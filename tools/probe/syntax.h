// SPDX-License-Identifier: GPL-2.0
//
// Token-level views of the source that libclang's C API does not give:
// the operator of a binary or unary expression, the main file's tokens.
#pragma once

#include <clang-c/Index.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavik::tool::probe {

// The spellings of every token of the main file, in order.
std::vector<std::string> main_file_tokens(CXTranslationUnit tu);
// The index of the '}' closing the '{' at @open (words.size() if none).
std::size_t matching_brace(const std::vector<std::string> &words, std::size_t open);

// The operator of the binary operator @expr: the first token after its
// left operand.
std::string binary_operator(CXCursor expr);
// The operator of a unary operator, and whether it is written after its
// operand (x++).
struct unary_op {
	std::string op;
	bool postfix = false;
};
unary_op unary_operator(CXCursor expr);

// The source text of @c, tokens joined by single spaces where C needs them.
std::string source_text(CXCursor c);

// "FILE:LINE" of @c, with @shown for the main file's name.
std::string from_text(CXCursor c, const std::string &main_file, const std::string &shown);

} // namespace tavik::tool::probe

namespace tavik::tool::probe {
// For a for statement written out (not from a macro) with fewer than three
// header parts: the slot of each child but the body (0 init, 1 condition,
// 2 increment), from where it stands between the header's semicolons.
std::vector<int> for_header_slots(CXCursor stmt, const std::vector<CXCursor> &kids);
} // namespace tavik::tool::probe

namespace tavik::tool::probe {
// A token of the main file with where it is.
struct spelled_token {
	std::string text;
	unsigned line = 0, column = 0;
};
std::vector<spelled_token> main_file_spelled_tokens(CXTranslationUnit tu);
// Line and column where @c's extent starts, in the main file.
std::pair<unsigned, unsigned> start_of(CXCursor c);
} // namespace tavik::tool::probe

namespace tavik::tool::probe {
// The token where @c starts, as written: for a statement a macro expands
// to, the macro's name.
std::string first_token(CXCursor c);
} // namespace tavik::tool::probe

namespace tavik::tool::probe {
// The comment written on the lines right above @c's line in the main file
// (a /* */ block or // lines), without its markers; "" when none.
std::string comment_above(CXCursor c);

// The comparison @op with its operands swapped ("<" for ">", "==" for "==");
// none for an operator that is not a comparison.
std::optional<std::string> mirrored_comparison(std::string_view op);

// A declaration's identity in its unit: its USR and where its first
// declaration is written.  Two declarations never share one (clang's
// 32-bit cursor hash can), and every redeclaration of one gives the same.
std::string decl_key(CXCursor decl);
} // namespace tavik::tool::probe
