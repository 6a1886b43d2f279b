// SPDX-License-Identifier: GPL-2.0
#include "tools/read/parameters.h"

#include "tools/common/errors.h"

namespace tavik::tool {

// Walks the parameter table once, rejecting a value the reader does not take or a required one
// left out, and parses the others by their C type. The buffer limit is checked last, because the
// size depends on the parsed values.
void take_parameters(const reader_entry &entry, const given_parameters &given, call_args &args)
{
	for (const call_parameter &p : call_parameters) {
		const std::string *text = given.text(p);
		if (!takes(entry, p) && text)
			throw usage_error(given.shown(p) + " is not used by " +
					  function_name(entry));
		if (takes(entry, p) && !text && p.required)
			throw usage_error(function_name(entry) + " needs " + given.shown(p));
		// A parameter left out is not stored, so its field in args keeps the value it came with.
		if (text)
			args.*p.value = parse_number(given.shown(p), *text, entry.options.*p.type);
	}
	const std::uint32_t elements = buffer_elements(entry, args);
	if (elements > max_buffer_elements)
		throw usage_error("a buffer of " + std::to_string(elements) +
				  " elements is above the limit of " +
				  std::to_string(max_buffer_elements));
}

} // namespace tavik::tool
