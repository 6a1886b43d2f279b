// SPDX-License-Identifier: GPL-2.0
/*
 * Runs rows of the case table through the 22 readers.  Needs nothing but
 * tavik and the environment's callbacks, so it builds in the kernel too.
 */
#include "runner.h"

#include "readers/reader_list.h"

#ifdef __KERNEL__
#include <linux/stddef.h>
#else
#include <stddef.h>
#endif

union case_buffer {
	uint8_t u8[TAVIK_CASE_BUFFER * 4];
	uint16_t u16[TAVIK_CASE_BUFFER * 2];
	uint32_t u32[TAVIK_CASE_BUFFER];
	int32_t s32[TAVIK_CASE_BUFFER];
};

/* Where a string slot starts, so that a slot the call left alone shows. */
static const char untouched[] = "<untouched>";

/* One row's call: the row, its node, and its buffer and slot (or null). */
struct row_call {
	const struct tavik_case *c;
	const struct device_node *np;
	void *data;
	const char **out;
};

/*
 * call_<name>() and call_<name>_compatible(): the row's call of
 * tavik_read_<name>() on its node, or of the twin on its compatible text,
 * with the row's value as the reader's number (C converts it to the
 * argument's type).
 */
#define ROW_ARGS(shape) TAVIK_READER_ARGS(shape, r->data, r->c->value, r->c->row, r->c->col, r->out)
#define BY_NODE(name, NAME, shape, data_t, num_t)                                                  \
	static int call_##name(const struct row_call *r)                                           \
	{                                                                                          \
		return tavik_read_##name(r->c->tag, r->np, r->c->prop, ROW_ARGS(shape));           \
	}
#define BY_COMPATIBLE(name, NAME, shape, data_t, num_t)                                            \
	static int call_##name##_compatible(const struct row_call *r)                              \
	{                                                                                          \
		return tavik_read_##name##_compatible(r->c->tag, r->c->where, r->c->prop,          \
						      ROW_ARGS(shape));                            \
	}
TAVIK_READERS(BY_NODE)
TAVIK_READERS(BY_COMPATIBLE)
#undef BY_COMPATIBLE
#undef BY_NODE
#undef ROW_ARGS

/* Every reader's calls, in the order of enum tavik_case_reader. */
typedef int (*row_caller)(const struct row_call *r);
static const row_caller by_node_calls[] = {
#define CALL_OF(name, NAME, shape, data_t, num_t) call_##name,
	TAVIK_READERS(CALL_OF)
#undef CALL_OF
};

static const row_caller by_compatible_calls[] = {
#define CALL_OF(name, NAME, shape, data_t, num_t) call_##name##_compatible,
	TAVIK_READERS(CALL_OF)
#undef CALL_OF
};

static int call_reader(const struct tavik_case *c, const struct device_node *np,
		       union case_buffer *b, const char **out)
{
	const struct row_call r = {
		.c = c,
		.np = np,
		.data = c->null_data ? NULL : b,
		.out = c->null_data ? NULL : out,
	};

	if ((unsigned int)c->reader >= ARRAY_SIZE(by_node_calls))
		return 1;
	return (c->by_compatible ? by_compatible_calls : by_node_calls)[c->reader](&r);
}

static uint32_t element(const struct tavik_case *c, const union case_buffer *b, unsigned int i)
{
	switch (tavik_case_width(c)) {
	case 1:
		return b->u8[i];
	case 2:
		return b->u16[i];
	default:
		return b->u32[i];
	}
}

void tavik_run_case(const struct tavik_case *c, const struct tavik_case_env *env,
		    struct tavik_case_outcome *outcome)
{
	union case_buffer buffer;
	const struct device_node *np = NULL;
	const char *out = untouched;
	unsigned int i;

	for (i = 0; i < sizeof(buffer); i++)
		((unsigned char *)&buffer)[i] = TAVIK_CASE_FILL;

	outcome->node_missing = 0;
	if (!c->by_compatible && c->where) {
		np = env->find_node(c->where);
		outcome->node_missing = !np;
	}

	env->set_level(c->set_level ? c->level : TAVIK_LOG_DEFAULT_MASK);
	outcome->result = call_reader(c, np, &buffer, &out);
	env->set_level(TAVIK_LOG_DEFAULT_MASK);

	if (np)
		env->put_node(np);

	for (i = 0; i < TAVIK_CASE_SLOTS; i++)
		outcome->data[i] = i < tavik_case_slots(c) ? element(c, &buffer, i) : 0;
	outcome->out_written = out != untouched;
	outcome->out = out;
}

/* The longest string a transcript shows in full. */
#define OUT_SHOWN 80

static char hex_digit(unsigned int v)
{
	return (char)(v < 10 ? '0' + v : 'a' + v - 10);
}

/* "data 11 22 a5": every inspected element, as hex of the element's width. */
static void print_data(const struct tavik_case *c, const struct tavik_case_outcome *o,
		       const struct tavik_case_env *env)
{
	char line[5 + TAVIK_CASE_SLOTS * 9 + 1] = "data";
	unsigned int width = tavik_case_width(c), n = 4, i, d;

	for (i = 0; i < tavik_case_slots(c); i++) {
		line[n++] = ' ';
		for (d = width * 2; d-- > 0;)
			line[n++] = hex_digit((o->data[i] >> (4 * d)) & 0xf);
	}
	line[n] = 0;
	env->print("%s", line);
}

/*
 * "out \"text\"", with every byte outside printable ASCII, the quote and the
 * backslash as \xNN, so that each transcript line stays one line of text.
 */
static void print_out(const char *text, const struct tavik_case_env *env)
{
	char line[4 * OUT_SHOWN + 4];
	unsigned int n = 0;
	const unsigned char *p;

	for (p = (const unsigned char *)text; *p && n + 4 <= 4 * OUT_SHOWN; p++) {
		if (*p >= 0x20 && *p < 0x7f && *p != '"' && *p != '\\') {
			line[n++] = (char)*p;
			continue;
		}
		line[n++] = '\\';
		line[n++] = 'x';
		line[n++] = hex_digit(*p >> 4);
		line[n++] = hex_digit(*p & 0xf);
	}
	if (*p) {
		line[n++] = '.';
		line[n++] = '.';
		line[n++] = '.';
	}
	line[n] = 0;
	env->print("out \"%s\"", line);
}

void tavik_print_case(unsigned int index, const struct tavik_case_env *env)
{
	tavik_print_row("", index, &tavik_cases[index], env);
}

void tavik_print_row(const char *series, unsigned int index, const struct tavik_case *c,
		     const struct tavik_case_env *env)
{
	struct tavik_case_outcome o;

	env->print("case %s%u %s", series, index, c->name);
	tavik_run_case(c, env, &o);
	if (o.node_missing)
		env->print("node %s missing from the tree", c->where);
	env->print("result %d", o.result);
	if (tavik_case_has_buffer(c))
		print_data(c, &o, env);
	if (tavik_case_has_out(c)) {
		if (o.out_written)
			print_out(o.out, env);
		else
			env->print("out untouched");
	}
}
