// SPDX-License-Identifier: GPL-2.0
#include "tools/matrix/finding.h"

namespace tavik::tool::matrix {

// Turns a finding's kind and severity into fixed words, through switches without a default so that
// a compiler can warn when a new enumerator has no name here.
std::string_view kind_name(finding_kind kind)
{
	switch (kind) {
	case finding_kind::near_miss:
		return "near miss";
	case finding_kind::width:
		return "width";
	case finding_kind::sign:
		return "sign";
	case finding_kind::text:
		return "text";
	case finding_kind::unset:
		return "unset";
	case finding_kind::outlier:
		return "outlier";
	case finding_kind::unread:
		// Leaves the switch for the return below, which ends every path.
		break;
	}
	return "unread";
}

std::string_view severity_name(severity level)
{
	switch (level) {
	case severity::error:
		return "error";
	case severity::warning:
		return "warning";
	case severity::info:
		break;
	}
	return "info";
}

} // namespace tavik::tool::matrix
