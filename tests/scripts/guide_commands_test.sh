#!/bin/sh
# The commands the guides show still work: every `build/tavik ...` line of
# a ```sh block in README.md, HACKING.md, docs/*.md and bench/README.md runs
# (from the repository's top, lines ending in "\" joined) and ends with exit
# status 0 or 1, not 2 (a usage error, a tree or file that cannot be read);
# every `make TARGET` they name is a target of the Makefile.
#
# usage: guide_commands_test.sh REPO TAVIK
set -u
repo=$1 tavik=$2
cd "$repo" || exit 1
problems=0 ran=0 targets=0
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

for guide in README.md HACKING.md docs/*.md bench/README.md; do
	# The sh blocks' lines, continuations joined.
	awk '/^```sh$/ { on = 1; next } /^```/ { on = 0 } on' "$guide" |
		awk '{ line = line $0 } /\\$/ { sub(/\\$/, "", line); next } { print line; line = "" }' |
		grep '^build/tavik ' >"$work/commands" || true
	while IFS= read -r command; do
		ran=$((ran + 1))
		status=0
		# shellcheck disable=SC2086 # the guide's command, split as a shell would
		eval "set -- ${command#build/tavik }"
		"$tavik" "$@" >"$work/out" 2>&1 </dev/null || status=$?
		if [ "$status" -gt 1 ]; then
			printf 'FAIL %s: %s\n  exit status %s:\n' "$guide" "$command" "$status"
			sed 's/^/    /' "$work/out"
			problems=$((problems + 1))
		fi
	done <"$work/commands"

	# `make TARGET` or `make TARGET VAR=...` in the text, and make lines of
	# code blocks (indented or fenced); package lists such as `make gcc
	# bison` are neither.
	{
		grep -oE '`make [a-z][a-z-]*( [A-Z_]+=[^`]*)?`' "$guide" | sed 's/^`make \([a-z-]*\).*/\1/'
		sed -n 's/^\(    \)\{0,1\}make \([a-z][a-z-]*\)\( .*\)\{0,1\}$/\2/p' "$guide"
	} | sort -u >"$work/targets"
	while IFS= read -r target; do
		targets=$((targets + 1))
		grep -q "^$target:" Makefile ||
			{ echo "FAIL $guide: make $target: no such target in the Makefile"; problems=$((problems + 1)); }
	done <"$work/targets"
done

# A guide without commands would pass unchecked.
[ "$ran" -gt 0 ] && [ "$targets" -gt 0 ] ||
	{ echo "FAIL found $ran tavik commands and $targets make targets in the guides"; problems=$((problems + 1)); }
echo "guides: $ran tavik commands run, $targets make targets found, $problems problem(s)"
[ "$problems" -eq 0 ]
