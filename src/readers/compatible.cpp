// SPDX-License-Identifier: GPL-2.0
//
// The _compatible twins: find the first node of the whole tree that carries
// @compatible, run the twin by node on it with every other argument as
// given, and release the node again.  One mechanism serves all eleven.
#include "log/catalogue.h"

using tavik::einval;
namespace log = tavik::log;

namespace {

// The first node carrying @compatible, or null after logging why there is
// none.  One copy serves every twin.
device_node *find_compatible(const char *compatible)
{
	if (!compatible) {
		log::refuse(log::null_compatible);
		return nullptr;
	}
	device_node *np = of_find_compatible_node(nullptr, nullptr, compatible);
	if (!np)
		log::emit(log::compatible_not_found, compatible);
	return np;
}

// A node found by lookup, holding the reference the lookup handed out until
// the scope ends.
class found_node {
public:
	explicit found_node(const char *compatible) : np_(find_compatible(compatible)) {}
	~found_node()
	{
		if (np_)
			tavik_release_node(np_);
	}
	found_node(const found_node &) = delete;
	found_node &operator=(const found_node &) = delete;

	const device_node *get() const { return np_; }

private:
	device_node *np_;
};

template <typename... Args>
int on_compatible(int (*read)(const char *, const device_node *, const char *, Args...),
		  const char *tag, const char *compatible, const char *prop, Args... args)
{
	const found_node node(compatible);
	if (!node.get())
		return -einval;
	return read(tag, node.get(), prop, args...);
}

} // namespace

int tavik_read_u8_compatible(const char *tag, const char *compatible, const char *prop,
			     uint8_t *data, uint8_t default_value)
{
	return on_compatible(tavik_read_u8, tag, compatible, prop, data, default_value);
}

int tavik_read_u32_compatible(const char *tag, const char *compatible, const char *prop,
			      uint32_t *data, uint32_t default_value)
{
	return on_compatible(tavik_read_u32, tag, compatible, prop, data, default_value);
}

int tavik_read_u8_array_compatible(const char *tag, const char *compatible, const char *prop,
				   uint8_t *data, uint16_t len)
{
	return on_compatible(tavik_read_u8_array, tag, compatible, prop, data, len);
}

int tavik_read_u16_array_compatible(const char *tag, const char *compatible, const char *prop,
				    uint16_t *data, uint16_t len)
{
	return on_compatible(tavik_read_u16_array, tag, compatible, prop, data, len);
}

int tavik_read_u32_array_compatible(const char *tag, const char *compatible, const char *prop,
				    uint32_t *data, uint32_t len)
{
	return on_compatible(tavik_read_u32_array, tag, compatible, prop, data, len);
}

int tavik_read_string_compatible(const char *tag, const char *compatible, const char *prop,
				 const char **out)
{
	return on_compatible(tavik_read_string, tag, compatible, prop, out);
}

int tavik_read_string_index_compatible(const char *tag, const char *compatible, const char *prop,
				       int32_t index, const char **out)
{
	return on_compatible(tavik_read_string_index, tag, compatible, prop, index, out);
}

int tavik_read_u32_count_compatible(const char *tag, const char *compatible, const char *prop,
				    uint32_t row, uint32_t col)
{
	return on_compatible(tavik_read_u32_count, tag, compatible, prop, row, col);
}

int tavik_read_count_strings_compatible(const char *tag, const char *compatible, const char *prop,
					uint32_t row, uint32_t col)
{
	return on_compatible(tavik_read_count_strings, tag, compatible, prop, row, col);
}

int tavik_read_str2int_compatible(const char *tag, const char *compatible, const char *prop,
				  int32_t *data, int32_t default_value)
{
	return on_compatible(tavik_read_str2int, tag, compatible, prop, data, default_value);
}

int tavik_read_string_array_compatible(const char *tag, const char *compatible, const char *prop,
				       int32_t *data, uint32_t row, uint32_t col)
{
	return on_compatible(tavik_read_string_array, tag, compatible, prop, data, row, col);
}
