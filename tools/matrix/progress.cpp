// SPDX-License-Identifier: GPL-2.0
#include "tools/matrix/progress.h"

#include "tools/common/text.h"

#include <cmath>
#include <unistd.h>

namespace tavik::tool::matrix {

namespace {

// Rounds to whole seconds before splitting, so 59.6 becomes 60 and gives "1m00s"; 125 gives
// "2m05s".
std::string duration_text(double seconds)
{
	const long s = std::lround(seconds);
	if (s >= 60)
		return std::to_string(s / 60) + "m" + (s % 60 < 10 ? "0" : "") +
		       std::to_string(s % 60) + "s";
	return std::to_string(s) + "s";
}

} // namespace

// A total of zero turns the line off as well, and the destructor then writes nothing either.
progress::progress(std::ostream &out, std::size_t total, bool enabled)
    : out_(out), total_(total), enabled_(enabled && total > 0),
      start_(std::chrono::steady_clock::now())
{}

progress::~progress()
{
	if (enabled_)
		out_ << "\r\x1b[K" << std::flush; // the line goes when the run ends
}

bool progress::wanted(bool quiet)
{
	return !quiet && ::isatty(STDERR_FILENO) == 1;
}

void progress::started(const std::string &board)
{
	if (!enabled_)
		return;
	// Held through the draw, so the count, the name and the output change together when calls come
	// from several threads.
	const std::lock_guard guard(lock_);
	current_ = board;
	draw();
}

void progress::finished()
{
	if (!enabled_)
		return;
	const std::lock_guard guard(lock_);
	done_++;
	draw();
}

// Callers hold lock_, which is not recursive, so this must not take it again.
void progress::draw()
{
	using namespace std::chrono;
	const auto now = steady_clock::now();
	// At most ten redraws a second, but always the last one.
	if (done_ < total_ && now - last_draw_ < milliseconds(100))
		return;
	last_draw_ = now;
	const double spent = duration<double>(now - start_).count();
	std::string left = "--";
	// Mean time per finished board times the boards left: 20 s for 4 of 10 gives 5 * 6 = 30s.
	// Before the first one finishes there is no mean, and dividing would be by zero.
	if (done_ > 0)
		left = duration_text(spent / double(done_) * double(total_ - done_));
	std::string board = visible(current_);
	if (board.size() > 50) {
		// The name's end tells boards apart; cut where a character starts.
		std::size_t from = board.size() - 47;
		while (from < board.size() &&
		       (static_cast<unsigned char>(board[from]) & 0xc0) == 0x80)
			++from;
		board = "..." + board.substr(from);
	}
	out_ << "\r\x1b[K" << done_ << "/" << total_ << " boards, " << left << " left  " << board
	     << std::flush;
}

} // namespace tavik::tool::matrix
