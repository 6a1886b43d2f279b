#!/bin/sh
# Prints where tavik_log_tag sits in a built tavik.ko, as "<section> 0x<offset>":
# the symbol is deliberately not exported, so a test module that switches the
# log mask adds the offset to the section's load address from
# /sys/module/tavik/sections/<section>.
#
# usage: scripts/kernel/log-tag.sh tavik.ko
set -eu

[ $# -eq 1 ] || { echo "usage: $0 tavik.ko" >&2; exit 2; }
readelf=${READELF:-aarch64-linux-gnu-readelf}
symbol=$($readelf -sW "$1" | awk '$8 == "tavik_log_tag" && $4 == "OBJECT" { print $7 ":" $2 }')
[ -n "$symbol" ] || { echo "log-tag: tavik_log_tag not found in $1" >&2; exit 1; }
section=$($readelf -SW "$1" | sed -n "s/^ *\[ *${symbol%%:*}\] \([^ ]*\) .*/\1/p")
[ -n "$section" ] || { echo "log-tag: no section ${symbol%%:*} in $1" >&2; exit 1; }
echo "$section 0x${symbol##*:}"
