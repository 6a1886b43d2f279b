// SPDX-License-Identifier: GPL-2.0
//
// Checking many boards against the same drivers: each board loaded once (its
// source preprocessed and compiled once, whatever the number of drivers),
// boards on several threads at once, each thread with its own live tree and
// kernel log, then the findings of each board and of the whole run.
#pragma once

#include "host/device_tree.h"
#include "tools/matrix/finding.h"
#include "tools/matrix/findings.h"
#include "tools/probe/probe_result.h"
#include "tools/tree/tree_source.h"

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tavik::tool::matrix {

// Checks every driver of the run over one loaded board; called on several
// threads at once, each inside its own host::thread_isolation.
using board_checker =
	std::function<probe::board_result(const std::string &board, const host::device_tree &tree)>;

struct matrix_options {
	std::vector<std::string> boards;
	tree_options tree_opts;
	unsigned jobs = 1;
	bool unread = false;
	bool progress = false; // draw the progress line on standard error
};

struct checked_board {
	probe::board_result result;	  // result.tree is the board's path
	std::optional<std::string> error; // why it could not be loaded or checked
	std::vector<finding> findings;	  // its probes' findings, then unread ones
	std::vector<read_sample> samples; // its successful reads' values
	// Where each bound node is written: node -> "FILE:LINE".
	std::map<std::string, std::string> node_sources;
};

struct matrix_result {
	std::vector<checked_board> boards; // in the order given
	std::vector<outlier_finding> outliers;
	// What could not take part, one line each ("FILE: reason"): a driver
	// that cannot be parsed is left out of the run, and said so here.
	std::vector<std::string> errors;
};

matrix_result run_matrix(const matrix_options &options, const board_checker &check);

// Checks one board as run_matrix() does on each of its threads.
checked_board check_board(const std::string &board, const tree_options &tree_opts,
			  const board_checker &check, bool unread);

// The value of a read as one line of JSON ("5000", "[1,2]", "\"text\"").
std::string value_text(const probe::read_value &value);

} // namespace tavik::tool::matrix
