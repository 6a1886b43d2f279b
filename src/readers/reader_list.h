/* SPDX-License-Identifier: GPL-2.0 */
/*
 * Every reader, once: the module's tests, benchmarks, fuzzers and the host
 * tool expand this list rather than naming the readers themselves.  Plain
 * preprocessor, so C, C++ and the kernel's C all include it, and scripts read
 * it through cpp.
 *
 * TAVIK_READERS(X) calls X(name, NAME, shape, data_t, num_t) for each reader
 * by node, tavik_read_<name>(), in the order of tavik.h; each has the twin
 * tavik_read_<name>_compatible() with the same arguments after the
 * compatible text.  NAME is @name in capitals, for enumerators.
 *
 * @shape says which arguments follow tag, node and property, and
 * TAVIK_READER_ARGS(shape, data, number, row, col, out) lists them from the
 * caller's values (the unused ones are dropped unevaluated):
 *   value         data, number   (a buffer of one data_t, a fallback num_t)
 *   array         data, number   (a buffer of data_t, a length num_t)
 *   string        out            (a const char ** slot)
 *   string_index  number, out    (an index num_t, a slot)
 *   count         row, col       (uint32_t each)
 *   table         data, row, col (a buffer of data_t, the table's shape)
 * @data_t is the buffer's element type (void where there is none), @num_t
 * the type of @number (uint32_t where there is none).
 */
#ifndef TAVIK_READERS_READER_LIST_H
#define TAVIK_READERS_READER_LIST_H

#define TAVIK_READERS(X)                                                                           \
	X(u8, U8, value, uint8_t, uint8_t)                                                         \
	X(u32, U32, value, uint32_t, uint32_t)                                                     \
	X(u8_array, U8_ARRAY, array, uint8_t, uint16_t)                                            \
	X(u16_array, U16_ARRAY, array, uint16_t, uint16_t)                                         \
	X(u32_array, U32_ARRAY, array, uint32_t, uint32_t)                                         \
	X(string, STRING, string, void, uint32_t)                                                  \
	X(string_index, STRING_INDEX, string_index, void, int32_t)                                 \
	X(u32_count, U32_COUNT, count, void, uint32_t)                                             \
	X(count_strings, COUNT_STRINGS, count, void, uint32_t)                                     \
	X(str2int, STR2INT, value, int32_t, int32_t)                                               \
	X(string_array, STRING_ARRAY, table, int32_t, uint32_t)

#define TAVIK_READER_ARGS(shape, data, number, row, col, out)                                      \
	TAVIK_READER_ARGS_##shape(data, number, row, col, out)
#define TAVIK_READER_ARGS_value(data, number, row, col, out) data, number
#define TAVIK_READER_ARGS_array(data, number, row, col, out) data, number
#define TAVIK_READER_ARGS_string(data, number, row, col, out) out
#define TAVIK_READER_ARGS_string_index(data, number, row, col, out) number, out
#define TAVIK_READER_ARGS_count(data, number, row, col, out) row, col
#define TAVIK_READER_ARGS_table(data, number, row, col, out) data, row, col

#endif /* TAVIK_READERS_READER_LIST_H */
