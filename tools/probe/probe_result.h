// SPDX-License-Identifier: GPL-2.0
//
// What interpreting a driver's probe over one board's tree gives: for each
// driver, the nodes it binds (or why it binds none), and for each bound node
// the probe's verdict and every device-tree read on the way, in the order the
// kernel would make them.  The table, the JSON document, the matrix over many
// boards, the findings and the derived binding all read these structures.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tavik::tool::probe {

enum class read_status : std::uint8_t {
	ok,	       // the reader succeeded
	fallback,      // it failed, and the driver goes on with a value it set
	failed,	       // it failed, and nothing stands in for the value
	not_reached,   // on a path the board's known values exclude
	not_evaluated, // the node, the property or an argument is not known
};

// One kernel log record written during a read (tavik's readers log).
struct log_line {
	int level = 0;
	std::string text;
};

// A value as the driver ends up with it, typed as its C type: integers
// sign-extended from a signed type, unsigned ones as they are.
using read_value = std::variant<std::monostate, std::int64_t, std::vector<std::int64_t>,
				std::string, std::vector<std::string>>;

// A comparison the probe makes between a read's value and a constant, and
// what the probe does when it holds (rejects the value: returns an error).
// `op` is the C operator as written ("<", ">=", "==", "!=", ...).
struct value_check {
	std::string op;
	std::int64_t constant = 0;
	bool rejects = false;	// the branch taken when it holds fails the probe
	std::string compatible; // the match entry the constant came from, or ""
	std::string from;	// "FILE:LINE" of the comparison
};

// How a read's element is typed: what the reader is.
struct read_type {
	unsigned bits = 0;			  // 8, 16, 32, 64 for integer reads; 0 otherwise
	bool is_signed = false;			  // s32 readers
	bool is_array = false;			  // array readers (fixed or variable length)
	std::size_t min_items = 0, max_items = 0; // element counts asked for
	bool is_string = false, is_string_array = false;
	bool is_flag = false;	 // bool / present readers
	bool is_count = false;	 // counts: the property's length is what matters
	bool is_phandle = false; // of_parse_phandle and friends
};

// A tavik reader's call as the driver made it, what a plan line of the read
// repeats: its tag, a _compatible reader's compatible, and the constants
// after `prop` by the reader's parameter name, as the C call converts them.
struct reader_call {
	std::string tag;
	std::string compatible;
	std::vector<std::pair<std::string, std::int64_t>> constants;
	std::string node_from; // "FILE:LINE" of the lookup that gave the node, if any
	// Why the call is not the same on every board or at every call site:
	// an argument that came from the board, or calls of the same line with
	// other constants.  Empty when it is.
	std::string varies;
};

struct read_row {
	std::string from;		     // "FILE:LINE" of the call
	std::string call;		     // the function as written
	std::optional<std::string> node;     // full path, or none when not known
	std::optional<std::string> property; // none when not known
	read_status status = read_status::not_evaluated;
	read_value value;		    // what the driver ends up with
	std::optional<std::int64_t> result; // the reader's return; none when none ran
	std::vector<log_line> log;
	std::optional<std::string> condition; // source text of an unknown condition
	std::optional<std::string> reason;    // why not evaluated / not reached
	read_type type;
	// The fallback the driver uses when the read fails (a value set before
	// the read, or in the `if (ret)` branch), when it is a constant.
	std::optional<std::int64_t> fallback;
	// The read's output is used although the read failed or may fail, and
	// nothing set it before the read.
	bool used_unset = false;
	std::vector<value_check> checks;
	std::string comment;		   // the comment above the call in the driver, if any
	std::optional<reader_call> reader; // a tavik reader's call
};

enum class verdict : std::uint8_t {
	completes,
	fails,
	depends,
	// Returned -ENODEV or -ENXIO where the board decides it: the driver
	// core takes that silently as "no device here", not as a failure.
	declines
};

struct probe_result {
	std::string node; // the bound node's full path
	verdict outcome = verdict::completes;
	std::optional<std::string> at;	     // "FILE:LINE" where it fails
	std::optional<std::int64_t> returns; // the value it returns when it fails
	std::string compatible;		     // the match entry that bound it
	std::vector<read_row> reads;
	bool bounded = false;	// the exploration bound was hit
	std::string bound;	// which bound, when one was hit
	std::string depends_on; // "depends": the first condition or value not known
};

struct driver_result {
	std::string file;
	std::vector<std::string> compatibles;
	std::optional<std::string> not_bound; // why nothing binds on this board
	std::vector<probe_result> probes;
	// Every read call the file holds, as no probe reached it: what a run
	// that binds nothing still has to show.
	std::vector<read_row> file_reads;
	// The file registers a driver (false: a file of helpers or tables).
	bool registers_driver = true;
};

struct board_result {
	std::string tree; // the board's path as given
	std::vector<driver_result> drivers;
};

// The names every output gives the statuses and verdicts: "ok",
// "fallback", "failed", "not reached", "not evaluated"; "completes",
// "fails", "depends".
std::string_view status_name(read_status status);
std::string_view verdict_name(verdict outcome);

} // namespace tavik::tool::probe
