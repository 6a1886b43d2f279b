/* SPDX-License-Identifier: GPL-2.0 */
/*
 * One printk line of the conversions whose handling the host's log stand-in
 * copies from Linux 6.1's vsprintf: a length after the type ("%dl"), 'L' as
 * "ll", NULL and ERR_PTR() through %p (printed as they are, even where other
 * pointers are hashed), and %pOF of a node, of the root and of NULL, at
 * KERN_INFO.  The
 * transcript module prints it in the kernel and tavik_transcript through the
 * host stand-in, as case f0; the two must read the same.
 */
#ifndef TAVIK_TESTS_PRINTK_FORMATS_H
#define TAVIK_TESTS_PRINTK_FORMATS_H

#define TAVIK_PRINTK_CASE "tavik-test: case f0 printk formats"
#define TAVIK_PRINTK_NODE "/tavik-test/numbers"
#define TAVIK_PRINTK_FORMATS "tavik-test: %dl|%Lu %Ld|%p|%p|%pOF|%pOF|%pOF\n"
/* The arguments, given the node at TAVIK_PRINTK_NODE and the root. */
#define TAVIK_PRINTK_ARGS(node, root)                                                              \
	5, 1ULL << 40, -(1LL << 40), (void *)0, (void *)-22L, node, root, (void *)0

#endif /* TAVIK_TESTS_PRINTK_FORMATS_H */
