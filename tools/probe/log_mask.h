// SPDX-License-Identifier: GPL-2.0
//
// The readers' log mask set for a scope and given back when it ends, also
// when it ends by an exception.
#pragma once

#include "src/log/log_tag.h"

#include <cstdint>

namespace tavik::tool {

class log_mask_scope {
public:
	explicit log_mask_scope(std::uint32_t mask) : saved_(tavik_log_mask())
	{
		tavik_set_log_mask(mask);
	}
	~log_mask_scope() { tavik_set_log_mask(saved_); }
	log_mask_scope(const log_mask_scope &) = delete;
	log_mask_scope &operator=(const log_mask_scope &) = delete;

private:
	std::uint32_t saved_;
};

} // namespace tavik::tool
