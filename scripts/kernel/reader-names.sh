#!/bin/sh
# Prints the C function of every reader and of its _compatible twin, one a
# line, in the order of tavik.h: the module's own list of readers
# (src/readers/reader_list.h), expanded by the C preprocessor.
#
# usage: scripts/kernel/reader-names.sh
set -eu

root=$(cd "$(dirname "$0")/../.." && pwd)
printf '%s\n' '#include "readers/reader_list.h"' \
	'#define NAMES(name, ...) tavik_read_##name tavik_read_##name##_compatible' \
	'TAVIK_READERS(NAMES)' |
	${CPP:-cpp} -P -I"$root/src" - | tr -s ' \t' '\n\n' | sed '/^$/d'
