// SPDX-License-Identifier: GPL-2.0
//
// A progress line on standard error while boards are checked: boards done of
// the total, the board being checked and the time left, redrawn in place.
// Only on a terminal: a log or a pipe never gets it.
#pragma once

#include <chrono>
#include <cstddef>
#include <mutex>
#include <ostream>
#include <string>

namespace tavik::tool::matrix {

class progress {
public:
	// Draws on @out when @enabled; with it unset every call does nothing.
	progress(std::ostream &out, std::size_t total, bool enabled);
	~progress();
	progress(const progress &) = delete;
	progress &operator=(const progress &) = delete;

	void started(const std::string &board);
	void finished();

	// Whether standard error is a terminal and --quiet was not given.
	static bool wanted(bool quiet);

private:
	void draw();

	std::ostream &out_;
	std::size_t total_, done_ = 0;
	bool enabled_;
	std::string current_;
	std::mutex lock_;
	std::chrono::steady_clock::time_point start_, last_draw_;
};

} // namespace tavik::tool::matrix
