// SPDX-License-Identifier: GPL-2.0
#include "tools/probe/errno_names.h"

#include <array>
#include <utility>

namespace tavik::tool::probe {

namespace {

using entry = std::pair<std::string_view, std::int64_t>;

// The numbers user space shares with the kernel, then those only the
// kernel returns (restarts, probe deferral, NFS-era codes drivers reuse).
constexpr std::array errors = {
	entry { "EPERM", 1 },
	entry { "ENOENT", 2 },
	entry { "ESRCH", 3 },
	entry { "EINTR", 4 },
	entry { "EIO", 5 },
	entry { "ENXIO", 6 },
	entry { "E2BIG", 7 },
	entry { "ENOEXEC", 8 },
	entry { "EBADF", 9 },
	entry { "ECHILD", 10 },
	entry { "EAGAIN", 11 },
	entry { "ENOMEM", 12 },
	entry { "EACCES", 13 },
	entry { "EFAULT", 14 },
	entry { "ENOTBLK", 15 },
	entry { "EBUSY", 16 },
	entry { "EEXIST", 17 },
	entry { "EXDEV", 18 },
	entry { "ENODEV", 19 },
	entry { "ENOTDIR", 20 },
	entry { "EISDIR", 21 },
	entry { "EINVAL", 22 },
	entry { "ENFILE", 23 },
	entry { "EMFILE", 24 },
	entry { "ENOTTY", 25 },
	entry { "ETXTBSY", 26 },
	entry { "EFBIG", 27 },
	entry { "ENOSPC", 28 },
	entry { "ESPIPE", 29 },
	entry { "EROFS", 30 },
	entry { "EMLINK", 31 },
	entry { "EPIPE", 32 },
	entry { "EDOM", 33 },
	entry { "ERANGE", 34 },
	entry { "EDEADLK", 35 },
	entry { "ENAMETOOLONG", 36 },
	entry { "ENOLCK", 37 },
	entry { "ENOSYS", 38 },
	entry { "ENOTEMPTY", 39 },
	entry { "ELOOP", 40 },
	entry { "EWOULDBLOCK", 11 },
	entry { "ENOMSG", 42 },
	entry { "ENODATA", 61 },
	entry { "ETIME", 62 },
	entry { "ENOLINK", 67 },
	entry { "EPROTO", 71 },
	entry { "EBADMSG", 74 },
	entry { "EOVERFLOW", 75 },
	entry { "EILSEQ", 84 },
	entry { "EOPNOTSUPP", 95 },
	entry { "EADDRINUSE", 98 },
	entry { "ENETDOWN", 100 },
	entry { "ECONNRESET", 104 },
	entry { "ENOBUFS", 105 },
	entry { "ETIMEDOUT", 110 },
	entry { "ECONNREFUSED", 111 },
	entry { "EHOSTDOWN", 112 },
	entry { "EALREADY", 114 },
	entry { "EINPROGRESS", 115 },
	entry { "EREMOTEIO", 121 },
	entry { "EDQUOT", 122 },
	entry { "ENOMEDIUM", 123 },
	entry { "ECANCELED", 125 },
	entry { "ERESTARTSYS", 512 },
	entry { "ERESTARTNOINTR", 513 },
	entry { "ENOIOCTLCMD", 515 },
	entry { "EPROBE_DEFER", 517 },
	entry { "EOPENSTALE", 518 },
	entry { "ENOPARAM", 519 },
	entry { "EBADHANDLE", 521 },
	entry { "ENOTSUPP", 524 },
	entry { "ETOOSMALL", 525 },
	entry { "ESERVERFAULT", 526 },
	entry { "EBADTYPE", 527 },
	entry { "EJUKEBOX", 528 },
	entry { "EIOCBQUEUED", 529 },
};

} // namespace

// Numbers come back positive, as the table holds them, so the minus of `-EINVAL` is left to the
// caller: "EINVAL" gives 22, not -22. The match is on the exact spelling, case included, so
// "einval" or "-EINVAL" finds nothing. The view is only compared during the call and never kept.
std::optional<std::int64_t> errno_number(std::string_view name)
{
	// A linear scan by name, so the entries need no sorted order, but each spelling must stay
	// unique: the first match wins and a later duplicate would never be reached. Numbers may
	// repeat: "EAGAIN" and "EWOULDBLOCK" both give 11, so the table cannot be turned round to give
	// one name per number.
	for (const auto &[spelling, number] : errors)
		if (spelling == name)
			return number;
	// Reached when no entry has this spelling, an empty name included. An empty optional keeps
	// that apart from a number, where a 0 could be taken for success.
	return std::nullopt;
}

} // namespace tavik::tool::probe
