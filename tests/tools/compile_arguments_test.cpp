// SPDX-License-Identifier: GPL-2.0
//
// Which arguments of a compile command reach libclang, and how a database's
// "command" is split into them.
#include "tools/common/errors.h"
#include "tools/driver/compile_arguments.h"

#include <gtest/gtest.h>

namespace {

using tavik::tool::parsing_arguments;
using tavik::tool::split_command;
using words = std::vector<std::string>;

// One row of the table: the arguments given and the two lists they must be sorted into.
struct filter_case {
	// Becomes the last part of the test's name, so it must be unique in the table and hold
	// letters, digits and underscores alone.
	const char *name;
	words args;
	// Kept arguments stay separate words in their given order: "-I", "inc" remains two entries.
	words kept;
	// A dropped option and its separate value form one entry joined by a space: "-MF", "x.d" is
	// reported as "-MF x.d". Each -Xclang takes one word, so "-Xclang -load -Xclang p.so" gives
	// two entries.
	words dropped;
};

// In each row every argument ends up in exactly one of the two lists, so nothing disappears
// without being reported. A new row should account for all its arguments in the same way.
const filter_case filter_cases[] = {
	{ "include_folders_macros_and_forced_headers",
	  { "-I", "inc", "-Iinc2", "-isystem", "sys", "-iquote", "q", "-include", "kconfig.h",
	    "-DMODULE", "-D", "A=1", "-UB", "-imacros", "m.h" },
	  { "-I", "inc", "-Iinc2", "-isystem", "sys", "-iquote", "q", "-include", "kconfig.h",
	    "-DMODULE", "-D", "A=1", "-UB", "-imacros", "m.h" },
	  {} },
	{ "target_language_mode_machine_and_optimisation",
	  { "--target=aarch64-linux-gnu", "-target", "arm64", "-std=gnu11", "-mgeneral-regs-only",
	    "-mbranch-protection=pac-ret+leaf+bti", "-fno-strict-aliasing", "-fshort-wchar",
	    "-fstack-protector-guard=sysreg", "-O2", "-nostdinc", "-Wall", "-Werror=implicit-int",
	    "-Wframe-larger-than=2048" },
	  { "--target=aarch64-linux-gnu", "-target", "arm64", "-std=gnu11", "-mgeneral-regs-only",
	    "-mbranch-protection=pac-ret+leaf+bti", "-fno-strict-aliasing", "-fshort-wchar",
	    "-fstack-protector-guard=sysreg", "-O2", "-nostdinc", "-Wall", "-Werror=implicit-int",
	    "-Wframe-larger-than=2048" },
	  {} },
	// Kbuild's dependency file, and every other option that writes a file.
	{ "options_that_write",
	  { "-Wp,-MMD,./.x.o.d", "-MD", "-MMD", "-MF", "x.d", "-MT", "x.o", "-MJ", "x.json", "-o",
	    "x.o", "-c", "-save-temps=obj", "-ftime-trace", "-fsave-optimization-record",
	    "-serialize-diagnostics", "x.dia", "-fcrash-diagnostics-dir=out", "-Wa,-adhln=x.lst" },
	  {},
	  { "-Wp,-MMD,./.x.o.d", "-MD", "-MMD", "-MF x.d", "-MT x.o", "-MJ x.json", "-o x.o", "-c",
	    "-save-temps=obj", "-ftime-trace", "-fsave-optimization-record",
	    "-serialize-diagnostics x.dia", "-fcrash-diagnostics-dir=out", "-Wa,-adhln=x.lst" } },
	// Plugins, response files, cc1 and backend options, loaded lists and
	// profiles, precompiled headers, module caches.
	{ "options_that_load",
	  { "@resp",
	    "-fplugin=p.so",
	    "-fpass-plugin=p.so",
	    "-Xclang",
	    "-load",
	    "-Xclang",
	    "p.so",
	    "-mllvm",
	    "-info-output-file=x",
	    "-fprofile-use=x.prof",
	    "-fsanitize-ignorelist=x.txt",
	    "-include-pch",
	    "x.pch",
	    "-fmodules",
	    "-fmodules-cache-path=c",
	    "-ivfsoverlay",
	    "v.yaml",
	    "--config",
	    "c.cfg",
	    "-Bbin",
	    "-fmacro-prefix-map=/src/=" },
	  {},
	  { "@resp", "-fplugin=p.so", "-fpass-plugin=p.so", "-Xclang -load", "-Xclang p.so",
	    "-mllvm -info-output-file=x", "-fprofile-use=x.prof", "-fsanitize-ignorelist=x.txt",
	    "-include-pch x.pch", "-fmodules", "-fmodules-cache-path=c", "-ivfsoverlay v.yaml",
	    "--config c.cfg", "-Bbin", "-fmacro-prefix-map=/src/=" } },
	// The language is C whatever the command says; inputs are not options.
	{ "language_and_inputs",
	  { "-x", "ir", "-xc++", "x.c", "other.o", "-emit-llvm", "-Qunused-arguments" },
	  {},
	  { "-x ir", "-xc++", "x.c", "other.o", "-emit-llvm", "-Qunused-arguments" } },
	// An option whose value is missing takes nothing after it.
	{ "value_missing_at_the_end", { "-DA", "-I" }, { "-DA" }, { "-I" } },
};

class FilterCase : public testing::TestWithParam<filter_case> {};

TEST_P(FilterCase, KeepsWhatDecidesTheParseOnly)
{
	// Both lists are compared whole and in order, so a lost, repeated or reordered argument fails
	// the case, as does an option separated from its value.
	const auto result = parsing_arguments(GetParam().args);
	EXPECT_EQ(result.kept, GetParam().kept);
	EXPECT_EQ(result.dropped, GetParam().dropped);
}

// The lambda names each instance after its row, so a failure shows "options_that_write" rather
// than an index.
INSTANTIATE_TEST_SUITE_P(CompileArguments, FilterCase, testing::ValuesIn(filter_cases),
			 [](const auto &info) { return std::string(info.param.name); });

// Kbuild quotes its string macros in single quotes around double ones.
TEST(CompileArguments, CommandSplitAsAShellWould)
{
	// The single quotes go and the double ones inside them stay, as the macro's value is a C
	// string literal. Two spaces or a tab separate words just once, and the final newline adds no
	// empty word.
	EXPECT_EQ(split_command("clang  -DKBUILD_BASENAME='\"bq25890_charger\"' -c\tx.c\n"),
		  (words { "clang", "-DKBUILD_BASENAME=\"bq25890_charger\"", "-c", "x.c" }));
	EXPECT_EQ(split_command(R"(cc "-DA=a b" -DB=\"q\" "x\"y\\z" a\ b '')"),
		  (words { "cc", "-DA=a b", "-DB=\"q\"", "x\"y\\z", "a b", "" }));
	// Blanks alone give no words at all, unlike the quoted empty word above.
	EXPECT_EQ(split_command("   "), words {});
	// An unclosed quote of either kind throws instead of returning the words split so far.
	EXPECT_THROW(split_command("cc '-DA"), tavik::tool::tool_error);
	EXPECT_THROW(split_command("cc \"-DA"), tavik::tool::tool_error);
}

} // namespace
