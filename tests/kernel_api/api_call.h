// SPDX-License-Identifier: GPL-2.0
//
// A row of the kernel API case table as a call of the facade
// (host/kernel_api/kernel_api.h): the row's nodes found by path, each of
// its texts in the argument the function takes it as.
#pragma once

#include "api_cases.h"
#include "host/kernel_api/kernel_api.h"

#include <cstdint>
#include <string_view>

namespace tavik::kapi_test {

// @find gives the node at a path with one reference, as
// of_find_node_by_path() does; the call's node and from hold those
// references for the caller to put.
inline host::kernel_api::call call_of(const kapi_case &c, const host::kernel_api::function *fn,
				      device_node *(*find)(const char *path))
{
	host::kernel_api::call call;
	call.fn = fn;
	call.node = c.node ? find(c.node) : nullptr;
	call.from = c.from ? find(c.from) : nullptr;
	if (c.prop)
		call.property = c.prop;
	const bool compat = c.fn == KAPI_OF_DEVICE_IS_COMPATIBLE ||
			    c.fn == KAPI_OF_FIND_COMPATIBLE_NODE ||
			    c.fn == KAPI_OF_GET_COMPATIBLE_CHILD;
	if (c.text && compat)
		call.compatible = c.text;
	else if (c.text)
		call.string = c.text;
	call.count = c.count;
	call.elem_size = static_cast<int>(c.count);
	if (std::string_view(kapi_fn_name(c.fn)).find("variable") != std::string_view::npos) {
		call.min_count = c.count;
		call.max_count = c.max;
	}
	call.index = static_cast<std::uint64_t>(static_cast<std::int64_t>(c.index));
	call.output_null = c.null_out != 0;
	return call;
}

} // namespace tavik::kapi_test
