// SPDX-License-Identifier: GPL-2.0
#include "tools/probe/tavik_reads.h"

namespace tavik::tool::probe {

// Translates a reader's kind into the row's type: element width and array flag for numbers, or a
// string or count flag without a width. A field that no case sets keeps the default from
// read_type.
read_type tavik_read_type(const reader_entry &entry)
{
	read_type type;
	switch (entry.kind) {
	case reader_kind::u8:
		type.bits = 8;
		break;
	case reader_kind::u32:
		type.bits = 32;
		break;
	case reader_kind::u8_array:
		type.bits = 8;
		type.is_array = true;
		break;
	case reader_kind::u16_array:
		type.bits = 16;
		type.is_array = true;
		break;
	case reader_kind::u32_array:
		type.bits = 32;
		type.is_array = true;
		break;
	// Plain, indexed and string-to-integer reads all share one type, so the result does not tell
	// them apart.
	case reader_kind::string:
	case reader_kind::string_index:
	case reader_kind::str2int:
		type.is_string = true;
		break;
	case reader_kind::string_array:
		type.is_string_array = true;
		break;
	case reader_kind::u32_count:
	case reader_kind::count_strings:
		type.is_count = true;
		break;
	}
	return type;
}

} // namespace tavik::tool::probe
