// SPDX-License-Identifier: GPL-2.0
//
// _printk() and the record store: levels, prefix stripping, the trailing
// newline, NULL strings, truncation and continuation.
#include "fixture.h"
#include "host/kernel_log.h"

#include <thread>

namespace tavik::host::test {
namespace {

class HostTreeLog : public ::testing::Test {
protected:
	void SetUp() override { clear_log(); }
	void TearDown() override { clear_log(); }
};

TEST_F(HostTreeLog, LevelsPrefixesAndNewline)
{
	struct row {
		const char *fmt;
		const char *arg;
		int rc;
		int level;
		std::string text;
	} rows[] = {
		{ "\0013abc\n", nullptr, 3, 3, "abc" },
		{ "abc\n", nullptr, 3, 4, "abc" }, // no level: the default
		{ "\0010x", nullptr, 1, 0, "x" },
		{ "\0017x", nullptr, 1, 7, "x" },
		{ "\0016\0013x", nullptr, 1, 6, "x" }, // the first level wins
		{ "%sx", "\0016", 1, 6, "x" },	       // a level through %s
		{ "\0018x", nullptr, 3, 4, "\0018x" }, // not a level: plain text
		{ "\001Zx", nullptr, 3, 4, "\001Zx" },
		{ "a\001\063b", nullptr, 4, 4, "a\001\063b" }, // only leading pairs count
		// Levels are read from the first 7 bytes only; all pairs are stripped.
		{ "\001c\001c\001c\0013x", nullptr, 1, 4, "x" },
		{ "abc\n\n", nullptr, 4, 4, "abc\n" }, // exactly one newline goes
		{ "a\nb\n", nullptr, 3, 4, "a\nb" },
		{ "\n", nullptr, 0, 4, "" },
		{ "\0013", nullptr, 0, 3, "" },
	};
	for (const row &r : rows) {
		SCOPED_TRACE(r.text);
		EXPECT_EQ(_printk(r.fmt, r.arg), r.rc);
		std::vector<log_record> log = take_log();
		ASSERT_EQ(log.size(), 1u);
		EXPECT_EQ(log[0].level, r.level);
		EXPECT_EQ(log[0].text, r.text);
	}
}

TEST_F(HostTreeLog, FormatsLikeTheKernel)
{
	struct row {
		std::string got;
		std::string expected;
	};
	auto one = [](auto... args) {
		_printk(args...);
		std::vector<log_record> log = take_log();
		return log.size() == 1 ? log[0].text
				       : "<" + std::to_string(log.size()) + " records>";
	};
	const char *null = nullptr;
	const row rows[] = {
		{ one("%s|", null), "(null)|" },
		{ one("%.3s|", null), "(nu|" }, // glibc would print nothing
		{ one("%8s|", null), "  (null)|" },
		{ one("%-8s|", null), "(null)  |" },
		{ one("%.*s|", 2, null), "(n|" },
		{ one("%s|", reinterpret_cast<const char *>(16)), "(efault)|" },
		{ one("%.4s|", reinterpret_cast<const char *>(-22L)), "(efa|" }, // ERR_PTR(-EINVAL)
		{ one("%.*s|", -1, "abc"), "|" }, // a negative precision counts as 0
		{ one("%d %i %u %x %X %o", -1, 2, 3u, 0xabu, 0xabu, 8u), "-1 2 3 ab AB 10" },
		{ one("%ld %lld %zu %hhu %hd", -5L, 1LL << 40, size_t { 7 }, 0x1ff, 0x12345),
		  "-5 1099511627776 7 255 9029" },
		{ one("%5d|%-5d|%05d|%*d|%-*d|", 42, 42, 42, 4, 7, 3, 7),
		  "   42|42   |00042|   7|7  |" },
		{ one("%c%c 100%%", 'o', 'k'), "ok 100%" },
		{ one("ab%nc", nullptr), "ab" }, // unsupported conversion: the text ends
		{ one("tail %"), "tail " },
	};
	for (const row &r : rows)
		EXPECT_EQ(r.got, r.expected);
}

TEST_F(HostTreeLog, LongOutputIsCutAt991BytesPrefixIncluded)
{
	const std::string big(2000, 'x');
	EXPECT_EQ(_printk("%s", big.c_str()), 991);
	EXPECT_EQ(_printk("\0013%s\n", big.c_str()), 989);
	// The cut comes before the newline is looked for.
	const std::string exact(990, 'y');
	EXPECT_EQ(_printk("%s\n", exact.c_str()), 990);
	std::vector<log_record> log = take_log();
	ASSERT_EQ(log.size(), 3u);
	EXPECT_EQ(log[0].text, big.substr(0, 991));
	EXPECT_EQ(log[1].text, big.substr(0, 989));
	EXPECT_EQ(log[1].level, 3);
	EXPECT_EQ(log[2].text, exact);
}

TEST_F(HostTreeLog, ContinuationAppendsToAnOpenRecordOnly)
{
	EXPECT_EQ(_printk("\0013abc"), 3);
	EXPECT_EQ(_printk("\001cdef"), 3);
	EXPECT_EQ(_printk("\001cghi\n"), 3);
	EXPECT_EQ(_printk("\001cjkl\n"), 3); // the record is closed: a new one
	EXPECT_EQ(_printk("open"), 4);
	EXPECT_EQ(_printk("\0016next\n"), 4); // not a continuation: a new one
	std::vector<log_record> log = take_log();
	ASSERT_EQ(log.size(), 4u);
	EXPECT_EQ(dmesg_line(log[0]), "<3>abcdefghi");
	EXPECT_EQ(dmesg_line(log[1]), "<4>jkl");
	EXPECT_EQ(dmesg_line(log[2]), "<4>open");
	EXPECT_EQ(dmesg_line(log[3]), "<6>next");

	// Another thread's message does not continue this thread's record.
	_printk("\0013mine");
	std::thread([] { _printk("\001ctheirs\n"); }).join();
	log = take_log();
	ASSERT_EQ(log.size(), 2u);
	EXPECT_EQ(log[0].text, "mine");
	EXPECT_EQ(log[1].text, "theirs");
}

TEST_F(HostTreeLog, StoreIsSharedSafelyAndReadable)
{
	constexpr int threads = 8;
	constexpr int each = 200;
	std::vector<std::thread> pool;
	pool.reserve(threads);
	for (int t = 0; t < threads; t++)
		pool.emplace_back([t] {
			for (int i = 0; i < each; i++)
				_printk("\0013thread %d line %d\n", t, i);
		});
	for (std::thread &t : pool)
		t.join();
	std::vector<log_record> log = log_records();
	EXPECT_EQ(log.size(), std::size_t { threads } * each);
	std::vector<int> next(threads, 0);
	for (const log_record &r : log) {
		int t = -1, i = -1;
		ASSERT_EQ(std::sscanf(r.text.c_str(), "thread %d line %d", &t, &i), 2) << r.text;
		EXPECT_EQ(i, next[t]++) << "each thread's lines stay in order";
	}
	EXPECT_EQ(log_records().size(), log.size()) << "log_records() leaves the log as it was";
	EXPECT_EQ(take_log().size(), log.size());
	EXPECT_TRUE(log_records().empty());
}

} // namespace
} // namespace tavik::host::test
