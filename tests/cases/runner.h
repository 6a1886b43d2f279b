/* SPDX-License-Identifier: GPL-2.0 */
/*
 * Runs rows of the case table.  Freestanding C: the same file builds into the
 * host tests and into the in-kernel test module, which supply what differs
 * through struct tavik_case_env.
 */
#ifndef TAVIK_TESTS_RUNNER_H
#define TAVIK_TESTS_RUNNER_H

#include "case_table.h"

#ifdef __cplusplus
extern "C" {
#endif

struct tavik_case_env {
	/* The fixture node at @path, or NULL; a reference the runner puts. */
	const struct device_node *(*find_node)(const char *path);
	void (*put_node)(const struct device_node *np);
	/* Writes tavik's log mask. */
	void (*set_level)(uint32_t level);
	/* Writes one transcript line (@fmt has no newline). */
	void (*print)(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
};

/* What one call did. */
struct tavik_case_outcome {
	int result;
	uint32_t data[TAVIK_CASE_SLOTS]; /* the buffer after the call, widened */
	const char *out;		 /* the string slot after the call */
	int out_written;		 /* the slot no longer holds its starting value */
	int node_missing;		 /* the row's fixture node is not in the tree */
};

/*
 * Runs row @c: sets the row's log mask, fills the buffer, makes the call and
 * puts the initial mask back.  Log lines go wherever the environment's kernel
 * log goes.
 */
void tavik_run_case(const struct tavik_case *c, const struct tavik_case_env *env,
		    struct tavik_case_outcome *outcome);

/*
 * Runs row @index and prints its transcript: "case <index> <name>", then
 * (after whatever the call logged) "result <n>" and, as the reader has them,
 * "data <hex>..." and "out \"<text>\"" or "out untouched".
 */
void tavik_print_case(unsigned int index, const struct tavik_case_env *env);

/*
 * The same for any row @c, numbered @index of the series @series: its first
 * line reads "case <series><index> <name>".
 */
void tavik_print_row(const char *series, unsigned int index, const struct tavik_case *c,
		     const struct tavik_case_env *env);

#ifdef __cplusplus
}
#endif

#endif /* TAVIK_TESTS_RUNNER_H */
