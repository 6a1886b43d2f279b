// SPDX-License-Identifier: GPL-2.0
#include "tools/trace/trace_parse.h"

#include "tools/common/files.h"
#include "tools/trace/trace_fields.h"

#include <array>
#include <iostream>
#include <iterator>
#include <map>
#include <regex>
#include <sstream>
#include <stdexcept>

namespace tavik::tool::trace {

// Begins with "FILE:LINE: ", as in "trace.txt:12: ...".
trace_error::trace_error(const std::string &file, std::size_t line, const std::string &why)
    : tool_error(file + ":" + std::to_string(line) + ": " + why)
{}

namespace {

// One event line of ftrace's text output: "<task>-<pid> [(<tgid>)] [<cpu>]
// [<flags>] <seconds>.<micros>: <event>: <fields>".
const std::regex event_line(R"(^\s*.+-(\d+)\s+(?:\(\s*[-\d]+\)\s+)?\[\d+\]\s+(?:\S+\s+)?)"
			    R"(\d+\.\d+: ([^:\s]+): (.*)$)");

// A line "modprobe-412 [001] ..... 5.123456: tavik_read: v=1 ..." gives pid 412, the name
// tavik_read and the fields from "v=1" on.
struct event {
	int pid = 0;
	std::string name;
	std::vector<field> fields;
};

// The order of the keys is part of the format: check_keys compares by position and takes the first
// field, v, as the version. Event names missing here are refused.
const std::map<std::string, std::vector<std::string>, std::less<>> event_keys {
	{ "tavik_start", { "v", "release", "machine", "root", "model" } },
	{ "tavik_read", { "v", "fn", "caller", "node", "prop", "ret", "value" } },
	{ "tavik_probe_begin", { "v", "dev", "drv", "node" } },
	{ "tavik_probe", { "v", "dev", "drv", "node", "ret" } },
};

// Feed line() every line in the file's order, then call finish() once, as it moves the log out. A
// record is parsed and checked whole before it changes the log, except that a returning probe is
// taken off its task's stack first; any error throws and ends the reading.
class trace_reader {
public:
	explicit trace_reader(std::string file) { log_.file = std::move(file); }

	void line(std::string_view text, std::size_t number)
	{
		// Set before anything can fail: fail() and the records take their line number from it.
		line_ = number;
		if (text.empty() || text.front() == '#')
			return;
		const event e = parse_event(text);
		if (e.name == "tavik_start")
			start(e);
		else if (e.name == "tavik_read")
			read(e);
		else if (e.name == "tavik_probe_begin")
			begin(e);
		else
			probe_return(e);
	}

	trace_log finish()
	{
		if (!started_)
			fail("the trace holds no tavik_start record: nothing was traced");
		// Tasks whose probes have all returned keep an empty stack here. In a task with open
		// probes the outermost is named, the one that began first.
		for (const auto &[pid, open] : open_) {
			if (open.empty())
				continue;
			const probe_record &p = open.front();
			throw trace_error(log_.file, p.begin_line,
					  "the probe of " + p.dev + " by " + p.drv +
						  " begun here never returns: the trace is cut");
		}
		return std::move(log_);
	}

	[[noreturn]] void fail(const std::string &why) const
	{
		throw trace_error(log_.file, line_, why);
	}

private:
	trace_log log_;
	std::size_t line_ = 0;
	bool started_ = false;
	// Reads go to the last probe of their own task's stack. For begin A, begin B, read, return B,
	// return A in one task, the read lands in B, and log_.probes holds B before A.
	std::map<int, std::vector<probe_record>> open_; // per task, outermost first

	event parse_event(std::string_view text) const
	{
		std::match_results<std::string_view::const_iterator> m;
		if (!std::regex_match(text.begin(), text.end(), m, event_line))
			fail("not an event line of tracefs' trace file");
		event e;
		e.name = m.str(2);
		// Must precede check_keys, which dereferences the result of its find() unchecked.
		if (!event_keys.contains(e.name))
			fail("an event of another system: " + e.name +
			     " (the trace must hold the tavik events only)");
		e.pid = std::stoi(m.str(1));
		// Adds the file, line and event name to split_fields' message, which knows only the
		// column.
		try {
			e.fields = split_fields(std::string_view(&*m[3].first, m[3].length()));
		} catch (const std::invalid_argument &bad) {
			fail(e.name + ": " + bad.what());
		}
		check_keys(e);
		return e;
	}

	void check_keys(const event &e) const
	{
		const auto &keys = event_keys.find(e.name)->second;
		// A missing, repeated or misplaced field shows up as a wrong key at its position, or as
		// too few fields.
		for (std::size_t i = 0; i < keys.size(); ++i) {
			if (i >= e.fields.size())
				fail(e.name + ": the field " + keys[i] + " is missing");
			if (e.fields[i].key != keys[i])
				fail(e.name + ": " + e.fields[i].key + " where the field " +
				     keys[i] + " belongs");
		}
		if (e.fields.size() > keys.size())
			fail(e.name + ": an unknown field " + e.fields[keys.size()].key);
		// The loop has shown that the first field is there. A quoted v="1" is a text, not a
		// number, and is refused.
		const auto *version = std::get_if<number>(&e.fields[0].value);
		if (!version || *version != 1)
			fail(e.name + ": format version v=1 expected");
	}

	const field &field_of(const event &e, std::string_view key) const
	{
		for (const auto &f : e.fields)
			if (f.key == key)
				return f;
		// No return is needed after fail(), which is [[noreturn]].
		fail(e.name + ": the field " + std::string(key) + " is missing");
	}

	const trace::value &field_value(const event &e, std::string_view key) const
	{
		const field &f = field_of(e, key);
		// Symbols and quoted texts are both stored as std::string, so only this flag tells foo
		// from "foo".
		if (f.symbol)
			fail(e.name + ": " + f.key + " is not quoted");
		if (std::holds_alternative<not_shown>(f.value) && key != "value")
			fail(e.name + ": " + f.key + " is ?, which only a value may be");
		return f.value;
	}

	std::string text(const event &e, std::string_view key) const
	{
		if (const auto *s = std::get_if<std::string>(&field_value(e, key)))
			return *s;
		fail(e.name + ": " + std::string(key) + " is not a text");
	}

	// The function's name, a C identifier written unquoted.
	std::string symbol(const event &e, std::string_view key) const
	{
		const field &f = field_of(e, key);
		if (!f.symbol)
			fail(e.name + ": " + f.key + " is not a C identifier");
		// Cannot throw: split_fields sets the flag only along with a string.
		return std::get<std::string>(f.value);
	}

	std::optional<std::string> text_or_none(const event &e, std::string_view key) const
	{
		// A field written - gives none, while "" stays an empty text; the two are different
		// values.
		if (std::holds_alternative<std::monostate>(field_value(e, key)))
			return std::nullopt;
		return text(e, key);
	}

	std::optional<std::int64_t> integer_or_none(const event &e, std::string_view key) const
	{
		const auto &v = field_value(e, key);
		if (std::holds_alternative<std::monostate>(v))
			return std::nullopt;
		const auto *n = std::get_if<number>(&v);
		if (!n)
			fail(e.name + ": " + std::string(key) + " is not an integer");
		// Undoes the two's complement of the parser: -22 arrives as 2^64-22 and becomes -22 again.
		const auto signed_n = static_cast<std::int64_t>(*n);
		if (signed_n < INT32_MIN || signed_n > INT32_MAX)
			fail(e.name + ": " + std::string(key) + " is out of an int's range");
		return signed_n;
	}

	void start(const event &e)
	{
		// Read before started_ is looked at, so a repeated record must be well formed too.
		start_record s { line_, text(e, "release"), text(e, "machine"), text(e, "root"),
				 text_or_none(e, "model") };
		if (started_) {
			const start_record &first = log_.start;
			// Arming again on the same kernel and board is accepted; root may differ. The first
			// record is kept, and later messages point to its line.
			if (s.release != first.release || s.machine != first.machine ||
			    s.model != first.model)
				fail("a second tavik_start from another kernel or board than "
				     "line " +
				     std::to_string(first.line) + "'s");
			return;
		}
		started_ = true;
		log_.start = std::move(s);
	}

	void read(const event &e)
	{
		if (!started_)
			fail("a read before any tavik_start: the trace is cut at its head");
		// The initialisers follow read_record's member order and run left to right, so the first
		// bad field in that order is the one reported.
		read_record r { line_,
				e.pid,
				symbol(e, "fn"),
				text(e, "caller"),
				text_or_none(e, "node"),
				text_or_none(e, "prop"),
				integer_or_none(e, "ret"),
				field_value(e, "value") };
		// Creates an empty stack for a task not seen before. A read made while only another task
		// is in a probe counts as outside.
		auto &open = open_[e.pid];
		(open.empty() ? log_.outside : open.back().reads).push_back(std::move(r));
	}

	void begin(const event &e)
	{
		if (!started_)
			fail("a probe before any tavik_start: the trace is cut at its head");
		probe_record p;
		p.begin_line = line_;
		p.pid = e.pid;
		p.dev = text(e, "dev");
		p.drv = text(e, "drv");
		p.node = text_or_none(e, "node");
		// Stacked on any probe still open in this task, so nested probes are kept apart.
		open_[e.pid].push_back(std::move(p));
	}

	void probe_return(const event &e)
	{
		if (!started_)
			fail("a probe before any tavik_start: the trace is cut at its head");
		auto &open = open_[e.pid];
		const std::string dev = text(e, "dev"), drv = text(e, "drv");
		// Only the innermost open probe may return; an outer one returning first is refused.
		if (open.empty() || open.back().dev != dev || open.back().drv != drv)
			fail("the probe of " + dev + " by " + drv +
			     " returns without its tavik_probe_begin in this task");
		// Moved out before pop_back() destroys it.
		probe_record p = std::move(open.back());
		open.pop_back();
		if (text_or_none(e, "node") != p.node)
			fail("the probe of " + dev + " returns on another node than it began on");
		const auto ret = integer_or_none(e, "ret");
		// integer_or_none takes - for a read's NULL pointer, but a probe must return a number.
		if (!ret)
			fail("tavik_probe: ret is not an integer");
		p.ret = *ret;
		p.line = line_;
		log_.probes.push_back(std::move(p));
	}
};

} // namespace

trace_log parse_trace(const std::string &text, const std::string &file)
{
	trace_reader reader(file);
	std::size_t number = 0;
	std::size_t pos = 0;
	while (pos < text.size()) {
		++number;
		const std::size_t end = text.find('\n', pos);
		// A cut line can still look whole: "ret=-19" cut to "ret=-1" would parse with a wrong
		// value. So even the last line needs its newline.
		if (end == std::string::npos)
			throw trace_error(file, number,
					  "the last line is cut: it has no newline at its end");
		reader.line(std::string_view(text).substr(pos, end - pos), number);
		pos = end + 1;
	}
	// For an empty text no line was read, and finish() fails for want of a tavik_start.
	return reader.finish();
}

namespace {

// A trace of every probe of a boot is a few MiB.
constexpr std::size_t max_trace_bytes = std::size_t { 256 } << 20;

std::string standard_input_text()
{
	std::string text;
	char buf[1 << 16];
	// The last block is usually short: read() fails but gcount() still counts its bytes. Of 70000
	// bytes the first pass takes 65536, the second 4464, and the third finds none and ends the
	// loop.
	while (std::cin.read(buf, sizeof buf) || std::cin.gcount() > 0) {
		// Checked before appending, so the text never grows past the limit; exactly 256 MiB is
		// accepted.
		if (text.size() + std::size_t(std::cin.gcount()) > max_trace_bytes)
			throw tool_error("-: more than " + std::to_string(max_trace_bytes >> 20) +
					 " MiB, the limit for a trace");
		text.append(buf, std::size_t(std::cin.gcount()));
	}
	// The end of input sets eofbit and failbit, not badbit, so only a real read error gets here.
	if (std::cin.bad())
		throw tool_error("-: cannot read the trace");
	return text;
}

} // namespace

trace_log load_trace(const std::string &path)
{
	if (path == "-")
		return parse_trace(standard_input_text(), path);
	// A regular file, opened without blocking: a FIFO no one writes is
	// refused, not waited for.
	std::string text;
	// Parsing stays outside the try: trace_error is a tool_error that already begins with the
	// path, and it would get the path twice.
	try {
		text = read_regular_file(path, max_trace_bytes);
	} catch (const tool_error &e) {
		throw tool_error(path + ": " + e.what());
	}
	return parse_trace(text, path);
}

} // namespace tavik::tool::trace
