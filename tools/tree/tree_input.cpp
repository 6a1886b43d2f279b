// SPDX-License-Identifier: GPL-2.0
#include "tools/tree/tree_input.h"

#include "tools/common/errors.h"
#include "tools/tree/process.h"

#include <libfdt.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tavik::tool {

namespace {

std::string limit_text()
{
	return std::to_string(max_input_bytes >> 20) + " MiB";
}

// A named input that is not a regular file (a FIFO, a device) was opened
// without blocking: what it does not give within this time is not coming.
constexpr int input_wall_ms = 10000;

// Waits until @fd, opened without blocking, has input; tree_error past the
// limit.
void wait_for_input(int fd, const std::string &name, std::chrono::steady_clock::time_point deadline)
{
	const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
		deadline - std::chrono::steady_clock::now());
	pollfd p { fd, POLLIN, 0 };
	if (left.count() <= 0 || ::poll(&p, 1, int(left.count())) == 0)
		throw tree_error(name + ": nothing to read within " +
				 std::to_string(input_wall_ms / 1000) +
				 " s (not a regular file, and no one writes it)");
}

// Appends up to @want bytes from @fd to @bytes; false at the end of input.
bool read_some(int fd, std::vector<std::uint8_t> &bytes, std::size_t want, const std::string &name)
{
	static thread_local std::chrono::steady_clock::time_point deadline;
	if (bytes.empty())
		deadline =
			std::chrono::steady_clock::now() + std::chrono::milliseconds(input_wall_ms);
	const std::size_t old = bytes.size();
	bytes.resize(old + want);
	ssize_t n = 0;
	for (;;) {
		n = ::read(fd, bytes.data() + old, want);
		if (n < 0 && errno == EAGAIN)
			wait_for_input(fd, name, deadline);
		else if (n >= 0 || errno != EINTR)
			break;
	}
	if (n < 0)
		throw tree_error(name + ": cannot read (" + std::strerror(errno) + ")");
	bytes.resize(old + std::size_t(n));
	return n > 0;
}

// Reads from @fd until @bytes holds @size bytes or the input ends.
void read_up_to(int fd, std::vector<std::uint8_t> &bytes, std::size_t size, const std::string &name)
{
	while (bytes.size() < size)
		if (!read_some(fd, bytes, std::min<std::size_t>(size - bytes.size(), 1 << 16),
			       name))
			return;
}

bool has_blob_magic(const std::vector<std::uint8_t> &bytes)
{
	return bytes.size() >= 4 && fdt_magic(bytes.data()) == FDT_MAGIC;
}

// A blob's header states its size: read that much, and no further.
void read_blob_rest(int fd, tree_input &input)
{
	read_up_to(fd, input.bytes, FDT_V1_SIZE, input.name);
	if (input.bytes.size() < FDT_V1_SIZE)
		return; // loading reports the truncated header
	const std::size_t total = fdt_totalsize(input.bytes.data());
	if (total > max_input_bytes)
		throw tree_error(input.name + ": the blob's header gives a size of " +
				 std::to_string(total) + " bytes, above the limit of " +
				 limit_text());
	read_up_to(fd, input.bytes, total, input.name);
}

// Text holds no NUL byte: input without the blob magic that has one is
// neither a blob nor source.
void refuse_binary(const tree_input &input)
{
	const auto nul = std::find(input.bytes.begin(), input.bytes.end(), 0);
	if (nul != input.bytes.end())
		throw tree_error(input.name +
				 ": neither a device tree blob (no magic at its start) "
				 "nor source text (a NUL byte at offset " +
				 std::to_string(nul - input.bytes.begin()) + ")");
}

// Source text has no stated size: read to the end, refusing more than the
// limit, and binary data as soon as it shows.
void read_text_rest(int fd, tree_input &input)
{
	read_up_to(fd, input.bytes, 1 << 16, input.name);
	refuse_binary(input);
	read_up_to(fd, input.bytes, max_input_bytes + 1, input.name);
	if (input.bytes.size() > max_input_bytes)
		throw tree_error(input.name + ": more than " + limit_text() +
				 ", the limit for a tree's source");
	refuse_binary(input);
}

} // namespace

tree_input read_tree_input(const std::filesystem::path &file)
{
	const bool from_stdin = file == "-";
	tree_input input { from_stdin ? std::string(stdin_name) : file.string(), false, false, {} };
	// Opening a FIFO no one writes would block: it is opened without.
	unique_fd opened(
		from_stdin ? -1 : ::open(input.name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
	if (!from_stdin && opened.get() < 0)
		throw tree_error(input.name + ": cannot open (" + std::strerror(errno) + ")");
	const int fd = from_stdin ? STDIN_FILENO : opened.get();
	struct stat st {};
	input.regular = !from_stdin && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);

	read_up_to(fd, input.bytes, 4, input.name);
	input.is_blob = has_blob_magic(input.bytes);
	if (input.is_blob)
		read_blob_rest(fd, input);
	else
		read_text_rest(fd, input);
	if (input.bytes.empty())
		throw tree_error(input.name + ": empty, neither a device tree blob nor source");
	return input;
}

} // namespace tavik::tool
