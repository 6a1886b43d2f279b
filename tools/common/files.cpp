// SPDX-License-Identifier: GPL-2.0
#include "tools/common/files.h"

#include "tools/common/errors.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace tavik::tool {

namespace fs = std::filesystem;

namespace {

// Closes a descriptor by scope.
struct fd_closer {
	int fd;
	~fd_closer()
	{
		// A failed open leaves -1 here, which must not be passed to close().
		if (fd >= 0)
			::close(fd);
	}
};

// The file's identity, when it exists.
std::optional<std::pair<dev_t, ino_t>> identity(const std::string &path)
{
	// stat() follows symbolic links, so a link and its target, like two hard links, give the same
	// device and inode pair.
	struct stat st {};
	if (path == "-" || ::stat(path.c_str(), &st) != 0)
		return std::nullopt;
	return std::make_pair(st.st_dev, st.st_ino);
}

bool same_file(const std::string &a, const std::string &b)
{
	// Two existing files are compared by identity, and one that exists never equals one that does
	// not. Only when both are missing do the paths decide; "-" is excluded there, or it would be
	// taken for a file of that name.
	const auto ia = identity(a), ib = identity(b);
	if (ia && ib)
		return *ia == *ib;
	std::error_code ec;
	return !ia && !ib && a != "-" && b != "-" &&
	       fs::weakly_canonical(a, ec) == fs::weakly_canonical(b, ec);
}

} // namespace

std::string read_regular_file(const std::string &path, std::size_t max_bytes)
{
	const fd_closer file { ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK) };
	if (file.fd < 0)
		throw tool_error(std::string("cannot open it (") + std::strerror(errno) + ")");
	// The check is made on the open descriptor and not on the path, so it describes the very file
	// that is read below.
	struct stat st {};
	if (::fstat(file.fd, &st) != 0 || !S_ISREG(st.st_mode))
		throw tool_error(S_ISDIR(st.st_mode) ? "a folder, not a file"
						     : "not a regular file");
	std::string text;
	char buf[1 << 16];
	for (;;) {
		const ssize_t n = ::read(file.fd, buf, sizeof(buf));
		if (n < 0 && errno == EINTR)
			continue;
		if (n < 0)
			throw tool_error(std::string("cannot read it (") + std::strerror(errno) +
					 ")");
		if (n == 0)
			return text;
		// Checked before the append, so the text never grows past the limit, while a file of
		// exactly max_bytes is accepted. The shift turns bytes into whole MiB for the message.
		if (text.size() + std::size_t(n) > max_bytes)
			throw tool_error("more than " + std::to_string(max_bytes >> 20) +
					 " MiB, the limit for it");
		text.append(buf, std::size_t(n));
	}
}

void refuse_clashing_outputs(const std::vector<output_file> &outputs,
			     const std::vector<std::string> &inputs)
{
	for (std::size_t i = 0; i < outputs.size(); i++) {
		const auto &out = outputs[i];
		if (out.path.empty() || out.path == "-")
			continue;
		for (const auto &in : inputs)
			if (same_file(out.path, in))
				throw usage_error(out.option + " " + out.path +
						  ": it is an input of the run, not overwritten");
		// Comparing with earlier outputs only covers each pair once: the third is checked against
		// the first and second.
		for (std::size_t j = 0; j < i; j++)
			if (!outputs[j].path.empty() && same_file(out.path, outputs[j].path))
				throw usage_error(outputs[j].option + " and " + out.option +
						  " name the same file " + out.path);
	}
}

std::string cannot_write(const std::string &path, int err)
{
	// An err of 0 leaves out the reason in parentheses.
	return "cannot write " + path + (err ? std::string(" (") + std::strerror(err) + ")" : "");
}

void write_whole_file(const std::string &path, std::string_view text)
{
	const int fd =
		::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_CLOEXEC, 0666);
	// ENXIO is what a non-blocking, write-only open gives for a FIFO without a reader.
	if (fd < 0 && errno == ENXIO)
		throw tool_error("cannot write " + path + " (a FIFO that no process reads)");
	if (fd < 0)
		throw tool_error(cannot_write(path, errno));
	// Once open, writes wait for a slow reader as they would for a disk.
	::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
	int err = 0;
	// write() may take only part of the text, so done advances by what was accepted. An
	// interrupted call leaves done as it was and the loop tries again.
	for (std::size_t done = 0; done < text.size() && !err;) {
		const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
		if (n > 0)
			done += std::size_t(n);
		else if (n < 0 && errno != EINTR)
			err = errno;
	}
	// Some file systems report a failed write only at close. An earlier error is kept, as it came
	// first.
	if (::close(fd) != 0 && !err && errno != EINTR)
		err = errno;
	if (err)
		throw tool_error(cannot_write(path, err));
}

std::shared_ptr<const std::string> cached_text(const std::string &path)
{
	struct known_text {
		std::uintmax_t size;
		fs::file_time_type time;
		std::shared_ptr<const std::string> text;
	};
	static std::mutex lock;
	static std::map<std::string, known_text> known;
	// Size and time are taken before the text is read. If the file changes in between, the entry
	// holds the old stamp, and a later call that sees a new one reads the file again.
	std::error_code size_ec, time_ec;
	const std::uintmax_t size = fs::file_size(path, size_ec);
	const fs::file_time_type time = fs::last_write_time(path, time_ec);
	const bool stable = !size_ec && !time_ec;
	{
		// The lock covers the lookup and the store but not the reading, so two threads may both
		// read the same file; the later store replaces the earlier, and texts already handed out
		// stay alive through their shared_ptr.
		const std::lock_guard guard(lock);
		const auto it = known.find(path);
		if (stable && it != known.end() && it->second.size == size &&
		    it->second.time == time)
			return it->second.text;
	}
	std::ifstream in(path, std::ios::binary);
	auto text = std::make_shared<const std::string>(std::istreambuf_iterator<char>(in),
							std::istreambuf_iterator<char>());
	// Without a size and time there is nothing to compare later, so the text is returned but not
	// kept.
	if (stable) {
		const std::lock_guard guard(lock);
		known[path] = { size, time, text };
	}
	return text;
}

} // namespace tavik::tool
