// SPDX-License-Identifier: GPL-2.0
#include "tools/probe/probe_result.h"

namespace tavik::tool::probe {

// Maps read statuses and probe verdicts to their output names, as views of string literals that
// stay valid for the whole run. The final returns serve not_evaluated and depends, and values
// outside the enumerations.
std::string_view status_name(read_status status)
{
	switch (status) {
	case read_status::ok:
		return "ok";
	case read_status::fallback:
		return "fallback";
	case read_status::failed:
		return "failed";
	case read_status::not_reached:
		return "not reached";
	case read_status::not_evaluated:
		break;
	}
	return "not evaluated";
}

std::string_view verdict_name(verdict outcome)
{
	switch (outcome) {
	case verdict::completes:
		return "completes";
	case verdict::fails:
		return "fails";
	case verdict::declines:
		return "declines";
	case verdict::depends:
		break;
	}
	return "depends";
}

} // namespace tavik::tool::probe
