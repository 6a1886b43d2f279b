// SPDX-License-Identifier: GPL-2.0
//
// The table of modelled functions: each one's C arguments, kind and element
// type, and a thunk making its call through the host function of the same
// name (host/kernel_api/linux_of.h), so that the table and the C API cannot
// drift apart: a thunk that does not match its function's C signature does
// not compile.
#include "host/kernel_api/runners.h"

#include <algorithm>
#include <vector>

namespace tavik::host::kernel_api {
namespace {

using enum arg;

// Argument lists shared by many functions.
constexpr arg n_p_o[] = { node, property, output };
// The order of a list is the order of the C parameters. Having count in it also matters to
// integers(), which marks an entry as an array read when it finds count or max_count here.
constexpr arg n_p_o_c[] = { node, property, output, count };
constexpr arg n_p_o_mm[] = { node, property, output, min_count, max_count };
constexpr arg n_p_i_o[] = { node, property, index, output };
constexpr arg n_p[] = { node, property };
constexpr arg n_p_e[] = { node, property, elem_size };
constexpr arg n_p_s[] = { node, property, string };
constexpr arg f_p_o[] = { fwnode, property, output };
constexpr arg f_p_o_c[] = { fwnode, property, output, count };
constexpr arg f_p[] = { fwnode, property };
constexpr arg f_p_s[] = { fwnode, property, string };
constexpr arg d_p_o[] = { device, property, output };
constexpr arg d_p_o_c[] = { device, property, output, count };
constexpr arg d_p[] = { device, property };
constexpr arg d_p_s[] = { device, property, string };
constexpr arg n_only[] = { node };
constexpr arg f_only[] = { fwnode };
constexpr arg d_only[] = { device };
constexpr arg n_from[] = { node, from };
constexpr arg f_from[] = { fwnode, from };
constexpr arg d_from[] = { device, from };
constexpr arg n_name[] = { node, name };
constexpr arg f_name[] = { fwnode, name };
constexpr arg d_name[] = { device, name };
constexpr arg from_name[] = { from, name };
// The thunk for this list takes the type argument from c.string, the same field that other calls
// use for a name or a string to match.
constexpr arg from_type_compat[] = { from, type, compatible };
constexpr arg path_only[] = { path };
constexpr arg n_compat[] = { node, compatible };
constexpr arg n_p_i[] = { node, property, index };
constexpr arg f_p_i[] = { fwnode, property, index };
constexpr arg d_con_flags[] = { device, con_id, flags };
constexpr arg d_con_i_flags[] = { device, con_id, index, flags };
constexpr arg d_supply[] = { device, supply };
constexpr arg psy_out[] = { node, output };
constexpr arg n_p_cells_i_o[] = { node, property, cells_name, index, output };
constexpr arg n_p_cells[] = { node, property, cells_name };
constexpr arg d_con[] = { device, con_id };
constexpr arg d_con_f_flags_label[] = { device, con_id, fwnode, flags, label };
// Follows fwnode_property_get_reference_args(): the cells name comes before the fixed argument
// count, and the count is used only when the name is NULL.
constexpr arg f_p_cells_c_i_o[] = { fwnode, property, cells_name, count, index, output };
constexpr arg n_compat_child[] = { node, compatible };
constexpr arg f_con_i_flags_label[] = { fwnode, con_id, index, flags, label };
constexpr arg d_f_con_i_flags_label[] = { device, fwnode, con_id, index, flags, label };
constexpr arg d_f_con_flags_label[] = { device, fwnode, con_id, flags, label };
constexpr arg d_i[] = { device, index };
constexpr arg d_s[] = { device, string };
constexpr arg n_i[] = { node, index };
constexpr arg n_s[] = { node, string };
constexpr arg d_p_i[] = { device, property, index };
constexpr arg d_n_desc[] = { device, node, label };

// fwnode_property_get_reference_args: the referenced node in @node, its
// arguments in @values; args NULL when the call's output is.
outcome reference_args(const call &c)
{
	// The log's length before the call, so that only the records added by this call end up in the
	// outcome.
	const std::size_t before = log_records().size();
	struct fwnode_reference_args args {};
	outcome o;
	// The callee looks at c.count only when the cells name is NULL; with a name, the number of
	// arguments comes from the provider's property of that name.
	o.result = fwnode_property_get_reference_args(
		of_fwnode_handle(c.node), c_str(c.property), c_str(c.string),
		static_cast<unsigned int>(c.count), static_cast<unsigned int>(c.index),
		c.output_null ? nullptr : &args);
	std::vector<log_record> all = log_records();
	// The clamp keeps the start iterator inside the vector if the log got shorter during the call:
	// with 5 records before and 3 after, the copy starts at 3 and is empty rather than starting
	// past the end.
	o.log.assign(all.begin() + static_cast<std::ptrdiff_t>(std::min(before, all.size())),
		     all.end());
	// On failure args holds nothing to report. With a NULL output the callee has already dropped
	// its node reference, so there is no node to hand on either.
	if (o.result || c.output_null)
		return o;
	// There is no put here: the reference taken by the lookup is still held when the outcome is
	// returned, and goes with o.node.
	o.node = to_of_node(args.fwnode);
	o.output_written = true;
	for (unsigned int i = 0; i < args.nargs; i++)
		o.values.push_back({ args.args[i], false });
	return o;
}
// For the fixed-args form, where a number of cells stands in the place of the cells name.
constexpr arg n_p_c_i_o[] = { node, property, count, index, output };

// A phandle list entry with its arguments: the provider in @node (one
// reference), the argument cells in @values; out_args NULL when the call's
// output is.
outcome phandle_args(const call &c, const char *cells_name, int cell_count)
{
	const std::size_t before = log_records().size();
	struct of_phandle_args args {};
	outcome o;
	// The common function behind both public phandle parsers. A cells name makes each provider
	// state its own argument count, with cell_count as the fallback when the provider lacks that
	// property; a negative cell_count means no fallback, so such an entry is an error. Without a
	// name, cell_count is the count for every entry.
	o.result = __of_parse_phandle_with_args(c.node, c_str(c.property), cells_name, cell_count,
						static_cast<int>(c.index),
						c.output_null ? nullptr : &args);
	std::vector<log_record> all = log_records();
	o.log.assign(all.begin() + static_cast<std::ptrdiff_t>(std::min(before, all.size())),
		     all.end());
	// Given NULL for its output, the parser releases the provider itself, so the outcome carries
	// only the result and the log.
	if (o.result || c.output_null)
		return o;
	// The provider's reference moves to the outcome without another get, which keeps it at exactly
	// one.
	o.node = args.np;
	o.output_written = true;
	// Only the first args_count cells belong to the entry; the rest of the fixed-size array is not
	// part of the result.
	for (int i = 0; i < args.args_count; i++)
		o.values.push_back({ args.args[i], false });
	return o;
}

// The NULL-or-buffer each thunk passes on.
template <typename T>
T *as(void *out)
{
	// NULL stays NULL through the cast, so a call without a buffer reaches the host function as
	// such. Nothing checks T against the width given to integers(): a thunk using as<u32> must be
	// paired with width 4 by hand.
	return static_cast<T *>(out);
}

// Wraps the call's node in a temporary device, the only member given a value being the node. It is
// returned by value, and the device thunks keep it in a local because the API takes a pointer;
// that pointer is good only until the thunk returns.
struct device as_device(const call &c)
{
	return { nullptr, c.node, nullptr };
}

int index_arg(const call &c)
{
	return static_cast<int>(c.index);
}

// Builds the entry of an integer read. The width is in bytes and must equal the size of the type
// the thunk casts its buffer to.
entry integers(std::string_view name, std::span<const arg> args, family api, unsigned width,
	       bool is_signed, bool is_inline, integer_thunk t)
{
	// Derived from the argument list rather than passed in, so the two cannot disagree: n_p_o_c
	// has count and n_p_o_mm has max_count, giving true, while n_p_i_o has only an index and gives
	// false, as it reads one element.
	const bool is_array = std::ranges::find(args, count) != args.end() ||
			      std::ranges::find(args, max_count) != args.end();
	// The last member says whether a NULL output may be passed. The fwnode_ and device_ reads take
	// NULL as a request for the element count; the of_ reads have no such meaning for it.
	return { { name, args, kind::integers, api, width, is_signed, is_array, is_inline },
		 t,
		 api != family::of };
}

// Builds the entry of a string read. The width is 0, as there is no integer element, and the array
// flag follows from the kind: strings is a list, string a single pointer.
entry strings(std::string_view name, std::span<const arg> args, kind what, family api,
	      bool is_inline, bool null_ok, string_thunk t)
{
	return { { name, args, what, api, 0, false, what == kind::strings, is_inline },
		 t,
		 null_ok };
}

// Builds the entry of a function whose whole answer is its return value. The NULL flag is simply
// true, since these argument lists have no output that could be NULL.
entry value(std::string_view name, std::span<const arg> args, kind what, family api, bool is_inline,
	    value_thunk t)
{
	return { { name, args, what, api, 0, false, false, is_inline }, t, true };
}

// Like value(), but for functions that return a node pointer; there is no output argument here
// either.
entry node_fn(std::string_view name, std::span<const arg> args, family api, bool is_inline,
	      node_thunk t)
{
	return { { name, args, kind::node, api, 0, false, false, is_inline }, t, true };
}

// Builds an entry whose thunk makes the complete outcome itself, instead of returning a bare C
// result. Every such entry gets family::consumer, even those with an of_ or platform_ name.
entry consumer(std::string_view name, std::span<const arg> args, kind what, consumer_thunk t)
{
	return { { name, args, what, family::consumer, 0, false, false, false }, t, true };
}

const family of = family::of;
// Short names instead of a second using enum: arg already brings fwnode and device into this
// scope, and the enumerators of the same names in family would clash with them.
const family fw = family::fwnode;
const family dv = family::device;

// In each entry three things have to agree: the width in bytes, the signed flag and the pointer
// type in the thunk. The compiler checks only the pointer type, against the host function's
// signature.
std::vector<entry> of_integer_reads()
{
	return {
		integers("of_property_read_u8", n_p_o, of, 1, false, true,
			 [](const call &c, void *o) {
				 return of_property_read_u8(c.node, c_str(c.property), as<u8>(o));
			 }),
		integers("of_property_read_u16", n_p_o, of, 2, false, true,
			 [](const call &c, void *o) {
				 return of_property_read_u16(c.node, c_str(c.property), as<u16>(o));
			 }),
		integers("of_property_read_u32", n_p_o, of, 4, false, true,
			 [](const call &c, void *o) {
				 return of_property_read_u32(c.node, c_str(c.property), as<u32>(o));
			 }),
		integers("of_property_read_s32", n_p_o, of, 4, true, true,
			 [](const call &c, void *o) {
				 // The one signed entry among the integer reads; it has the same width as u32, so
				 // the flag alone tells how the four bytes are to be read.
				 return of_property_read_s32(c.node, c_str(c.property), as<s32>(o));
			 }),
		integers("of_property_read_u64", n_p_o, of, 8, false, false,
			 [](const call &c, void *o) {
				 return of_property_read_u64(c.node, c_str(c.property), as<u64>(o));
			 }),
		integers("of_property_read_u8_array", n_p_o_c, of, 1, false, true,
			 [](const call &c, void *o) {
				 // c.count is a number of elements, not bytes. A fixed-size read returns 0 on
				 // success, and a property longer than asked for is not an error.
				 return of_property_read_u8_array(c.node, c_str(c.property),
								  as<u8>(o), c.count);
			 }),
		integers("of_property_read_u16_array", n_p_o_c, of, 2, false, true,
			 [](const call &c, void *o) {
				 return of_property_read_u16_array(c.node, c_str(c.property),
								   as<u16>(o), c.count);
			 }),
		integers("of_property_read_u32_array", n_p_o_c, of, 4, false, true,
			 [](const call &c, void *o) {
				 return of_property_read_u32_array(c.node, c_str(c.property),
								   as<u32>(o), c.count);
			 }),
		integers("of_property_read_u64_array", n_p_o_c, of, 8, false, true,
			 [](const call &c, void *o) {
				 return of_property_read_u64_array(c.node, c_str(c.property),
								   as<u64>(o), c.count);
			 }),
		integers("of_property_read_variable_u8_array", n_p_o_mm, of, 1, false, false,
			 [](const call &c, void *o) {
				 // Returns the number of elements read, not 0. With min 2 and max 4, a property of
				 // 3 elements gives 3 and one of 6 gives -EOVERFLOW; a max of 0 lifts the upper
				 // limit and reads exactly min elements.
				 return of_property_read_variable_u8_array(
					 c.node, c_str(c.property), as<u8>(o), c.min_count,
					 c.max_count);
			 }),
		integers("of_property_read_variable_u16_array", n_p_o_mm, of, 2, false, false,
			 [](const call &c, void *o) {
				 return of_property_read_variable_u16_array(
					 c.node, c_str(c.property), as<u16>(o), c.min_count,
					 c.max_count);
			 }),
		integers("of_property_read_variable_u32_array", n_p_o_mm, of, 4, false, false,
			 [](const call &c, void *o) {
				 return of_property_read_variable_u32_array(
					 c.node, c_str(c.property), as<u32>(o), c.min_count,
					 c.max_count);
			 }),
		integers("of_property_read_variable_u64_array", n_p_o_mm, of, 8, false, false,
			 [](const call &c, void *o) {
				 return of_property_read_variable_u64_array(
					 c.node, c_str(c.property), as<u64>(o), c.min_count,
					 c.max_count);
			 }),
		integers("of_property_read_u32_index", n_p_i_o, of, 4, false, false,
			 [](const call &c, void *o) {
				 // The index counts elements and is unsigned here, so a negative one turns into a
				 // very large index. The property must reach past the element: index 2 needs at
				 // least 3 cells, or 12 bytes.
				 return of_property_read_u32_index(c.node, c_str(c.property),
								   static_cast<u32>(c.index),
								   as<u32>(o));
			 }),
		integers("of_property_read_u64_index", n_p_i_o, of, 8, false, false,
			 [](const call &c, void *o) {
				 return of_property_read_u64_index(c.node, c_str(c.property),
								   static_cast<u32>(c.index),
								   as<u64>(o));
			 }),
	};
}

// The fwnode_ and device_ integer reads: scalar and array forms per width.
template <family api>
std::vector<entry> generic_integer_reads()
{
	// A compile-time constant, which is why the captureless lambdas in the macro can use it. They
	// choose with ?: and not if constexpr, so both the device_ and the fwnode_ call are checked
	// against their C signatures in either instantiation.
	constexpr bool dev = api == family::device;
	const auto *one = dev ? d_p_o : f_p_o;
	const auto *many = dev ? d_p_o_c : f_p_o_c;
	// The lengths are written out because the arrays have decayed to pointers; they must be
	// changed together with the lists above. The spans may be stored in the table since the arrays
	// they view have static storage.
	const std::span<const arg> one_s(one, 3), many_s(many, 4);
	// Written out per width: the names must be string literals that live
	// as long as the table.
#define GENERIC(W)                                                                                 \
	integers(dev ? "device_property_read_u" #W : "fwnode_property_read_u" #W, one_s, api,      \
		 (W) / 8, false, true,                                                             \
		 [](const call &c, void *o) {                                                      \
			 struct device d = as_device(c);                                           \
			 return dev ? device_property_read_u##W(&d, c_str(c.property),             \
								as<u##W>(o))                       \
				    : fwnode_property_read_u##W(fwnode_of(c), c_str(c.property),   \
								as<u##W>(o));                      \
		 }),                                                                               \
		integers(dev ? "device_property_read_u" #W "_array"                                \
			     : "fwnode_property_read_u" #W "_array",                               \
			 many_s, api, (W) / 8, false, false, [](const call &c, void *o) {          \
				 struct device d = as_device(c);                                   \
				 return dev ? device_property_read_u##W##_array(                   \
						      &d, c_str(c.property), as<u##W>(o), c.count) \
					    : fwnode_property_read_u##W##_array(                   \
						      fwnode_of(c), c_str(c.property),             \
						      as<u##W>(o), c.count);                       \
			 })
	// Each GENERIC expands to two entries, scalar then array, so this gives eight per family.
	// GENERIC(16), for example, makes the names ending in read_u16 and read_u16_array, both with
	// width 16 / 8 = 2 bytes.
	return { GENERIC(8), GENERIC(16), GENERIC(32), GENERIC(64) };
#undef GENERIC
}

// The last argument of each strings() call says whether a NULL output may be passed, which differs
// between these functions and so is given per entry.
std::vector<entry> of_string_reads()
{
	return {
		strings("of_property_read_string", n_p_o, kind::string, of, false, false,
			[](const call &c, const char **o) {
				// The only string entry that refuses a NULL output: the function stores through
				// the pointer as soon as it has found a valid string, without testing it.
				return of_property_read_string(c.node, c_str(c.property), o);
			}),
		strings("of_property_read_string_index", n_p_i_o, kind::string, of, true, true,
			[](const call &c, const char **o) {
				// The index counts strings in the list, not bytes: for the value "a", "bb", index
				// 1 gives "bb".
				return of_property_read_string_index(c.node, c_str(c.property),
								     index_arg(c), o);
			}),
		strings("of_property_read_string_array", n_p_o_c, kind::strings, of, true, true,
			[](const call &c, const char **o) {
				return of_property_read_string_array(c.node, c_str(c.property), o,
								     c.count);
			}),
		strings("fwnode_property_read_string", f_p_o, kind::string, fw, false, true,
			[](const call &c, const char **o) {
				// An array read of one string with any positive result folded to 0. A NULL output
				// therefore does not yield the count: for a list of three strings the array read
				// returns 3 and this returns 0.
				return fwnode_property_read_string(fwnode_of(c), c_str(c.property),
								   o);
			}),
		strings("fwnode_property_read_string_array", f_p_o_c, kind::strings, fw, false,
			true,
			[](const call &c, const char **o) {
				// Success is the number of pointers stored, which may be less than c.count. With a
				// NULL output it is the number of strings in the property, whatever c.count says.
				return fwnode_property_read_string_array(
					fwnode_of(c), c_str(c.property), o, c.count);
			}),
		strings("device_property_read_string", d_p_o, kind::string, dv, false, true,
			[](const call &c, const char **o) {
				struct device d = as_device(c);
				return device_property_read_string(&d, c_str(c.property), o);
			}),
		strings("device_property_read_string_array", d_p_o_c, kind::strings, dv, false,
			true,
			[](const call &c, const char **o) {
				struct device d = as_device(c);
				return device_property_read_string_array(&d, c_str(c.property), o,
									 c.count);
			}),
	};
}

// The thunks spell out std::int64_t because the functions return int, unsigned int or bool.
// Widening keeps a negative errno negative and turns a bool into 0 or 1.
std::vector<entry> counts_and_tests()
{
	using k = kind;
	return {
		value("of_property_count_elems_of_size", n_p_e, k::count, of, false,
		      [](const call &c) -> std::int64_t {
			      // The property's length must be a multiple of the element size: 6 bytes give 3
			      // elements of size 2, but -EINVAL for size 4.
			      return of_property_count_elems_of_size(c.node, c_str(c.property),
								     c.elem_size);
		      }),
		value("of_property_count_u8_elems", n_p, k::count, of, true,
		      [](const call &c) -> std::int64_t {
			      return of_property_count_u8_elems(c.node, c_str(c.property));
		      }),
		value("of_property_count_u16_elems", n_p, k::count, of, true,
		      [](const call &c) -> std::int64_t {
			      return of_property_count_u16_elems(c.node, c_str(c.property));
		      }),
		value("of_property_count_u32_elems", n_p, k::count, of, true,
		      [](const call &c) -> std::int64_t {
			      return of_property_count_u32_elems(c.node, c_str(c.property));
		      }),
		value("of_property_count_u64_elems", n_p, k::count, of, true,
		      [](const call &c) -> std::int64_t {
			      return of_property_count_u64_elems(c.node, c_str(c.property));
		      }),
		value("of_property_count_strings", n_p, k::count, of, true,
		      [](const call &c) -> std::int64_t {
			      return of_property_count_strings(c.node, c_str(c.property));
		      }),
		value("of_count_phandle_with_args", n_p_cells, k::count, of, false,
		      [](const call &c) -> std::int64_t {
			      // c.string holds the cells name. When it is NULL, entries are taken to have no
			      // arguments, so the count is just the number of cells: 12 bytes make 3 entries.
			      return of_count_phandle_with_args(c.node, c_str(c.property),
								c_str(c.string));
		      }),
		value("of_property_match_string", n_p_s, k::match, of, false,
		      [](const call &c) -> std::int64_t {
			      // Returns the position of the string in the list, so 0 is a match on the first
			      // string and only a negative result means no match.
			      return of_property_match_string(c.node, c_str(c.property),
							      c_str(c.string));
		      }),
		value("of_property_read_bool", n_p, k::presence, of, true,
		      [](const call &c) -> std::int64_t {
			      // Tests whether the property exists, not what it holds: a property with the
			      // value <0> still reads as true.
			      return of_property_read_bool(c.node, c_str(c.property));
		      }),
		value("of_property_present", n_p, k::presence, of, true,
		      [](const call &c) -> std::int64_t {
			      return of_property_present(c.node, c_str(c.property));
		      }),
		value("fwnode_property_count_u8", f_p, k::count, fw, true,
		      [](const call &c) -> std::int64_t {
			      // A count here is the array read with a NULL buffer, so it ends in
			      // of_property_count_elems_of_size() with the element size of the type, and a
			      // length that is no multiple of that size is an error.
			      return fwnode_property_count_u8(fwnode_of(c), c_str(c.property));
		      }),
		value("fwnode_property_count_u16", f_p, k::count, fw, true,
		      [](const call &c) -> std::int64_t {
			      return fwnode_property_count_u16(fwnode_of(c), c_str(c.property));
		      }),
		value("fwnode_property_count_u32", f_p, k::count, fw, true,
		      [](const call &c) -> std::int64_t {
			      return fwnode_property_count_u32(fwnode_of(c), c_str(c.property));
		      }),
		value("fwnode_property_count_u64", f_p, k::count, fw, true,
		      [](const call &c) -> std::int64_t {
			      return fwnode_property_count_u64(fwnode_of(c), c_str(c.property));
		      }),
		value("fwnode_property_string_array_count", f_p, k::count, fw, true,
		      [](const call &c) -> std::int64_t {
			      return fwnode_property_string_array_count(fwnode_of(c),
									c_str(c.property));
		      }),
		value("fwnode_property_match_string", f_p_s, k::match, fw, false,
		      [](const call &c) -> std::int64_t {
			      // Counts the list before comparing anything, so a malformed list fails even when
			      // an early string would match. An empty list is -ENODATA, as is a list without
			      // the string.
			      return fwnode_property_match_string(fwnode_of(c), c_str(c.property),
								  c_str(c.string));
		      }),
		value("fwnode_property_present", f_p, k::presence, fw, false,
		      [](const call &c) -> std::int64_t {
			      // A NULL or error fwnode gives false, the same as a missing property; there is
			      // no error code to tell them apart.
			      return fwnode_property_present(fwnode_of(c), c_str(c.property));
		      }),
		value("fwnode_property_read_bool", f_p, k::presence, fw, true,
		      [](const call &c) -> std::int64_t {
			      return fwnode_property_read_bool(fwnode_of(c), c_str(c.property));
		      }),
		value("device_property_count_u8", d_p, k::count, dv, true,
		      [](const call &c) -> std::int64_t {
			      struct device d = as_device(c);
			      return device_property_count_u8(&d, c_str(c.property));
		      }),
		value("device_property_count_u16", d_p, k::count, dv, true,
		      [](const call &c) -> std::int64_t {
			      struct device d = as_device(c);
			      return device_property_count_u16(&d, c_str(c.property));
		      }),
		value("device_property_count_u32", d_p, k::count, dv, true,
		      [](const call &c) -> std::int64_t {
			      struct device d = as_device(c);
			      return device_property_count_u32(&d, c_str(c.property));
		      }),
		value("device_property_count_u64", d_p, k::count, dv, true,
		      [](const call &c) -> std::int64_t {
			      struct device d = as_device(c);
			      return device_property_count_u64(&d, c_str(c.property));
		      }),
		value("device_property_string_array_count", d_p, k::count, dv, true,
		      [](const call &c) -> std::int64_t {
			      struct device d = as_device(c);
			      return device_property_string_array_count(&d, c_str(c.property));
		      }),
		value("device_property_match_string", d_p_s, k::match, dv, false,
		      [](const call &c) -> std::int64_t {
			      struct device d = as_device(c);
			      return device_property_match_string(&d, c_str(c.property),
								  c_str(c.string));
		      }),
		value("device_property_present", d_p, k::presence, dv, false,
		      [](const call &c) -> std::int64_t {
			      struct device d = as_device(c);
			      return device_property_present(&d, c_str(c.property));
		      }),
		value("device_property_read_bool", d_p, k::presence, dv, true,
		      [](const call &c) -> std::int64_t {
			      struct device d = as_device(c);
			      return device_property_read_bool(&d, c_str(c.property));
		      }),
		value("of_get_child_count", n_only, k::node_count, of, true,
		      [](const call &c) -> std::int64_t { return of_get_child_count(c.node); }),
		value("of_get_available_child_count", n_only, k::node_count, of, true,
		      [](const call &c) -> std::int64_t {
			      // Leaves out children whose status is neither absent nor "okay" or "ok", so it
			      // is never larger than of_get_child_count() for the same node.
			      return of_get_available_child_count(c.node);
		      }),
		value("device_get_child_node_count", d_only, k::node_count, dv, false,
		      [](const call &c) -> std::int64_t {
			      struct device d = as_device(c);
			      // Counts by walking the available children, so it agrees with
			      // of_get_available_child_count(): with three children, one of them disabled, it
			      // gives 2 where of_get_child_count() gives 3.
			      return device_get_child_node_count(&d);
		      }),
		value("of_device_is_available", n_only, k::node_test, of, false,
		      [](const call &c) -> std::int64_t { return of_device_is_available(c.node); }),
		value("fwnode_device_is_available", f_only, k::node_test, fw, false,
		      [](const call &c) -> std::int64_t {
			      return fwnode_device_is_available(fwnode_of(c));
		      }),
		value("of_device_is_compatible", n_compat, k::node_test, of, false,
		      [](const call &c) -> std::int64_t {
			      // The result is a match score, not a plain 0 or 1: any nonzero value means
			      // compatible, and an earlier string in the node's list scores higher.
			      return of_device_is_compatible(c.node, c_str(c.compatible));
		      }),
	};
}

// The node thunks return an untyped pointer: a device_node for family of, an fwnode_handle for the
// fwnode and device families. The family in the entry is what tells which one it is.
std::vector<entry> node_functions()
{
	return {
		node_fn("of_get_parent", n_only, of, false,
			[](const call &c) -> void * { return of_get_parent(c.node); }),
		node_fn("of_get_next_child", n_from, of, false,
			[](const call &c) -> void * {
				// The function drops a reference on the child it continues from. The extra get
				// pays for that and leaves the caller's own reference on c.from intact; a NULL
				// from passes through of_node_get() unchanged and starts at the first child.
				return of_get_next_child(c.node, of_node_get(c.from));
			}),
		node_fn("of_get_next_available_child", n_from, of, false,
			[](const call &c) -> void * {
				return of_get_next_available_child(c.node, of_node_get(c.from));
			}),
		node_fn("of_get_child_by_name", n_name, of, false,
			[](const call &c) -> void * {
				return of_get_child_by_name(c.node, c_str(c.string));
			}),
		node_fn("of_get_compatible_child", n_compat_child, of, false,
			[](const call &c) -> void * {
				return of_get_compatible_child(c.node, c_str(c.compatible));
			}),
		{ { "fwnode_property_get_reference_args", f_p_cells_c_i_o, kind::node, fw, 8, false,
		    false, false },
		  consumer_thunk(reference_args),
		  true },
		node_fn("of_find_compatible_node", from_type_compat, of, false,
			[](const call &c) -> void * {
				// The search also drops a reference on its starting node, hence the get. c.string
				// is the device type, and NULL there matches nodes of any type.
				return of_find_compatible_node(of_node_get(c.from), c_str(c.string),
							       c_str(c.compatible));
			}),
		node_fn("of_find_node_by_name", from_name, of, false,
			[](const call &c) -> void * {
				return of_find_node_by_name(of_node_get(c.from), c_str(c.string));
			}),
		node_fn("of_find_node_by_path", path_only, of, true,
			[](const call &c) -> void * {
				return of_find_node_by_path(c_str(c.string));
			}),
		node_fn("of_parse_phandle", n_p_i, of, true,
			[](const call &c) -> void * {
				// Every failure, whether a missing property, an index past the end or a phandle
				// that resolves to nothing, comes back as NULL.
				return of_parse_phandle(c.node, c_str(c.property), index_arg(c));
			}),
		node_fn("fwnode_find_reference", f_p_i, fw, false,
			[](const call &c) -> void * {
				// Unlike of_parse_phandle(), this can return an error pointer, so a result that is
				// not NULL is not yet a node. The reference is parsed with zero arguments per
				// entry, which makes the index a plain cell index.
				return fwnode_find_reference(fwnode_of(c), c_str(c.property),
							     static_cast<unsigned>(c.index));
			}),
		node_fn("fwnode_get_parent", f_only, fw, false,
			[](const call &c) -> void * { return fwnode_get_parent(fwnode_of(c)); }),
		node_fn("fwnode_get_named_child_node", f_name, fw, false,
			[](const call &c) -> void * {
				// Looks at available children only, so a disabled child of that name is not found.
				// The child comes back with the reference the walk took on it.
				return fwnode_get_named_child_node(fwnode_of(c), c_str(c.string));
			}),
		node_fn("fwnode_get_next_child_node", f_from, fw, false,
			[](const call &c) -> void * {
				// The get is needed because the walk hands the child on to
				// of_get_next_available_child(), which drops it. With a child given, the siblings
				// searched are those under that child's own parent, not those under c.node.
				return fwnode_get_next_child_node(
					fwnode_of(c), of_fwnode_handle(of_node_get(c.from)));
			}),
		node_fn("fwnode_get_next_available_child_node", f_from, fw, false,
			[](const call &c) -> void * {
				return fwnode_get_next_available_child_node(
					fwnode_of(c), of_fwnode_handle(of_node_get(c.from)));
			}),
		node_fn("device_get_named_child_node", d_name, dv, false,
			[](const call &c) -> void * {
				struct device d = as_device(c);
				return device_get_named_child_node(&d, c_str(c.string));
			}),
		node_fn("device_get_next_child_node", d_from, dv, false,
			[](const call &c) -> void * {
				struct device d = as_device(c);
				// Same reference rule as the fwnode form it forwards to: the child passed in is
				// consumed, so a fresh reference is taken for it.
				return device_get_next_child_node(
					&d, of_fwnode_handle(of_node_get(c.from)));
			}),
		{ { "of_parse_phandle_with_args", n_p_cells_i_o, kind::node, of, 4, false, false,
		    true },
		  consumer_thunk([](const call &c) {
			  // No cells name: entries without arguments.
			  return phandle_args(c, c_str(c.string), c.string ? -1 : 0);
		  }),
		  true },
		{ { "of_parse_phandle_with_fixed_args", n_p_c_i_o, kind::node, of, 4, false, false,
		    true },
		  consumer_thunk([](const call &c) {
			  // Each entry is one phandle followed by c.count cells. With a count of 2 an entry
			  // takes three cells, so index 1 starts at cell 3.
			  return phandle_args(c, nullptr, static_cast<int>(c.count));
		  }),
		  true },
		{ { "of_find_property", n_p_o, kind::property, of, 0, false, false, false },
		  property_thunk([](const call &c, int *lenp) -> const void * {
			  // Yields the property structure itself, while of_get_property() below yields a
			  // pointer to its value; both report the value's length in bytes through lenp.
			  return of_find_property(c.node, c_str(c.property), lenp);
		  }),
		  true },
		{ { "of_get_property", n_p_o, kind::property, of, 0, false, false, false },
		  property_thunk([](const call &c, int *lenp) {
			  return of_get_property(c.node, c_str(c.property), lenp);
		  }),
		  true },
	};
}

std::vector<entry> consumers()
{
	// The loops below pass a const char * that ends up as the entry's name. This works because the
	// pointers lead to string literals, which outlive the table; a name built at run time would
	// dangle.
	std::vector<entry> out;
	// gpiolib: every get form looks up the same property; flags only
	// configure the line.
	for (const char *name : { "gpiod_get", "devm_gpiod_get" })
		out.push_back(consumer(name, d_con_flags, kind::lookup,
				       [](const call &c) { return gpio_get(c, false, true); }));
	// Same lookup as the plain get; the first flag, true here, marks the _optional forms, for
	// which a missing GPIO is not an error.
	for (const char *name : { "gpiod_get_optional", "devm_gpiod_get_optional" })
		out.push_back(consumer(name, d_con_flags, kind::lookup,
				       [](const call &c) { return gpio_get(c, true, true); }));
	// The thunk is the same as for gpiod_get: the two differ only in their argument list, which
	// adds the index here.
	for (const char *name : { "gpiod_get_index", "devm_gpiod_get_index" })
		out.push_back(consumer(name, d_con_i_flags, kind::lookup,
				       [](const call &c) { return gpio_get(c, false, true); }));
	for (const char *name : { "gpiod_get_index_optional", "devm_gpiod_get_index_optional" })
		out.push_back(consumer(name, d_con_i_flags, kind::lookup,
				       [](const call &c) { return gpio_get(c, true, true); }));
	// The fwnode forms try the two ordinary names only (no legacy names);
	// the node looked at is the fwnode argument's.
	out.push_back(consumer("fwnode_gpiod_get_index", f_con_i_flags_label, kind::lookup,
			       [](const call &c) { return gpio_get(c, false, false); }));
	out.push_back(consumer("devm_fwnode_gpiod_get_index", d_f_con_i_flags_label, kind::lookup,
			       [](const call &c) { return gpio_get(c, false, false); }));
	// The regulator core: only the ordinary get falls back to the dummy.
	for (const char *name :
	     { "regulator_get", "devm_regulator_get", "devm_regulator_get_enable" })
		out.push_back(consumer(name, d_supply, kind::lookup,
				       [](const call &c) { return regulator_get(c, false); }));
	// The exclusive gets belong here although they are not optional: the flag means that a missing
	// supply is reported instead of being replaced by the dummy regulator.
	for (const char *name :
	     { "regulator_get_optional", "devm_regulator_get_optional", "regulator_get_exclusive",
	       "devm_regulator_get_exclusive", "devm_regulator_get_enable_optional" })
		out.push_back(consumer(name, d_supply, kind::lookup,
				       [](const call &c) { return regulator_get(c, true); }));
	out.push_back(
		consumer("power_supply_get_battery_info", psy_out, kind::battery, battery_info));
	return out;
}

// Lookups of other frameworks (frameworks.cpp), and gpiolib's array and
// fwnode forms.
std::vector<entry> framework_lookups()
{
	std::vector<entry> out;
	// gpiod_get_array() counts with gpiod_count(): of_gpio_get_count()
	// tries "<con_id>-gpios" and "<con_id>-gpio" only
	// (drivers/gpio/gpiolib-of.c:59-86); no entry is -ENOENT, which the
	// _optional form turns into NULL (drivers/gpio/gpiolib.c:4249, 4366).
	for (const char *name : { "gpiod_get_array", "devm_gpiod_get_array" })
		out.push_back(consumer(name, d_con_flags, kind::lookup,
				       [](const call &c) { return gpio_get(c, false, false); }));
	for (const char *name : { "gpiod_get_array_optional", "devm_gpiod_get_array_optional" })
		out.push_back(consumer(name, d_con_flags, kind::lookup,
				       [](const call &c) { return gpio_get(c, true, false); }));
	// A count that goes through consumer() and not value(), because gpio_count builds a complete
	// outcome.
	out.push_back(consumer("gpiod_count", d_con, kind::count, gpio_count));
	// include/linux/gpio/consumer.h:596: the same at 0, the child after con_id.
	out.push_back(consumer("devm_fwnode_get_gpiod_from_child", d_con_f_flags_label,
			       kind::lookup,
			       [](const call &c) { return gpio_get(c, false, false); }));
	// include/linux/gpio/consumer.h:574: devm_fwnode_gpiod_get_index() at 0.
	out.push_back(consumer("devm_fwnode_gpiod_get", d_f_con_flags_label, kind::lookup,
			       [](const call &c) { return gpio_get(c, false, false); }));
	// One thunk serves the lookup by index and the one by name below; only the argument lists tell
	// the two apart.
	out.push_back(consumer("of_irq_get", n_i, kind::irq, of_irq));
	out.push_back(consumer("of_irq_get_byname", n_s, kind::irq, of_irq));
	out.push_back(consumer("irq_of_parse_and_map", n_i, kind::irq, irq_of_map));
	// The _optional form finds the same interrupt and returns the same errors; in the kernel it
	// only leaves out the error message.
	for (const char *name : { "platform_get_irq", "platform_get_irq_optional" })
		out.push_back(consumer(name, d_i, kind::irq, platform_irq));
	for (const char *name : { "platform_get_irq_byname", "platform_get_irq_byname_optional" })
		out.push_back(consumer(name, d_s, kind::irq, platform_irq));
	// Listed as kind::irq although its result is a number of interrupts, so a search for
	// kind::count does not find it.
	out.push_back(consumer("platform_irq_count", d_only, kind::irq, platform_irq_count_of));
	for (const char *name :
	     { "syscon_regmap_lookup_by_phandle", "syscon_regmap_lookup_by_phandle_optional" })
		out.push_back(consumer(name, n_p, kind::lookup, syscon_lookup));
	out.push_back(consumer("devm_usb_get_phy_by_phandle", d_p_i, kind::lookup, usb_phy_lookup));
	out.push_back(consumer("of_get_regulator_init_data", d_n_desc, kind::regulator_init,
			       regulator_init_data));
	return out;
}

// Joins all groups and sorts them by name. find_entry() does a binary search on the result, so a
// new group has to be added before the sort.
std::vector<entry> build()
{
	std::vector<entry> all;
	for (auto group :
	     { of_integer_reads(), generic_integer_reads<family::fwnode>(),
	       generic_integer_reads<family::device>(), of_string_reads(), counts_and_tests(),
	       node_functions(), consumers(), framework_lookups() })
		all.insert(all.end(), group.begin(), group.end());
	// Names compare character by character, not by number: of_property_read_u16 sorts before
	// of_property_read_u8 because '1' is less than '8'. Names should be unique, since the sort
	// leaves equal ones in no particular order and a search returns just one of them.
	std::ranges::sort(all, {}, [](const entry &e) { return e.fn.name; });
	return all;
}

// Builds the table on first use and never changes it afterwards. Pointers and spans into it, as
// given out by entries() and find_entry(), therefore stay valid for as long as the table lives.
const std::vector<entry> &table()
{
	static const std::vector<entry> all = build();
	return all;
}

// Copies the descriptions out of the entries, as a span of function needs them next to each other
// in memory. The order by name is kept.
std::vector<function> functions_of(const std::vector<entry> &all)
{
	std::vector<function> out;
	out.reserve(all.size());
	for (const entry &e : all)
		out.push_back(e.fn);
	return out;
}

} // namespace

std::span<const entry> entries()
{
	return table();
}

const entry *find_entry(std::string_view name)
{
	const auto &all = table();
	// lower_bound gives the first name not less than the one sought, which need not be equal:
	// "of_get_p" lands on of_get_parent. Hence the comparison below, and before it the test for
	// the end, reached when every name is smaller.
	auto it = std::ranges::lower_bound(all, name, {}, [](const entry &e) { return e.fn.name; });
	return it != all.end() && it->fn.name == name ? &*it : nullptr;
}

std::span<const function> functions()
{
	// A second static, copied once from the finished table. Its elements are not the objects that
	// find_function() points to, so compare functions by name and not by address.
	static const std::vector<function> all = functions_of(table());
	return all;
}

// Returns the description inside the table's own entry, or NULL for an unknown name. The test
// comes first because taking the member's address through a NULL entry would not give NULL
// reliably.
const function *find_function(std::string_view name)
{
	const entry *e = find_entry(name);
	return e ? &e->fn : nullptr;
}

} // namespace tavik::host::kernel_api
