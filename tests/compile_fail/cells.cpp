// SPDX-License-Identifier: GPL-2.0
//
// A cell width is a type: there is no reader for a width the kernel has no
// service for, and a buffer of one width cannot go to another width's
// service.
#include "readers/cells.h"

int use(const device_node *np, uint32_t *out32)
{
	return tavik::readers::cell<uint32_t>::read(np, "p", out32, 1);
#ifdef MISTAKE_WIDTH
	uint64_t *out64 = nullptr;
	return tavik::readers::cell<uint64_t>::read(np, "p", out64, 1);
#endif
#ifdef MISTAKE_BUFFER_TYPE
	return tavik::readers::cell<uint16_t>::read(np, "p", out32, 1);
#endif
}
