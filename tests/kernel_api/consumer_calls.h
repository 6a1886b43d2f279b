/* SPDX-License-Identifier: GPL-2.0 */
/*
 * The calls of the gpio, regulator and battery lookups made on real
 * providers (tests/fixtures/kapi_consumers.dtsi): the KUnit module makes
 * each on the consumer's platform device with the kernel's own function,
 * the host through its model (host/kernel_api/), and both print what the
 * call gave in the same line, compared line by line.
 *
 * Plain C data, shared by the host and the KUnit module.
 */
#ifndef TAVIK_TESTS_CONSUMER_CALLS_H
#define TAVIK_TESTS_CONSUMER_CALLS_H

#ifdef __cplusplus
extern "C" {
#endif

struct kapi_consumer_call {
	const char *fn;	  /* the kernel name: "devm_gpiod_get_index" */
	const char *node; /* the consumer (the device's node) */
	/* The fwnode the fwnode_ gpio forms look on, below @node; else NULL. */
	const char *child;
	const char *id; /* con_id or supply; NULL passes NULL */
	unsigned int index;
};

extern const struct kapi_consumer_call kapi_consumer_calls[];
extern const unsigned int kapi_consumer_call_count;

/* "c<index> <fn> <node>[/<child>] <id> index <n>" into @buf. */
void kapi_consumer_describe(unsigned int index, char *buf, unsigned int size);

#ifdef __cplusplus
}
#endif

#endif /* TAVIK_TESTS_CONSUMER_CALLS_H */
