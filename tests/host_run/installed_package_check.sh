#!/usr/bin/env bash
# The installed host runs a deck with the installed engine library.
# Usage: installed_package_check.sh PREFIX DECK WORK_DIR
set -euo pipefail
prefix=$1 deck=$2 work=$3
trema=$prefix/bin/trema
test -x "$trema" || { echo "FAIL: no $trema"; exit 1; }
ls "$prefix"/lib*/libTREMA2026-COMP.so >/dev/null || { echo "FAIL: no engine library under $prefix/lib*"; exit 1; }
test -f "$prefix/include/trema/trema.h" || { echo "FAIL: no include/trema/trema.h"; exit 1; }
# The library is in ../lib*, not beside the host.
if test -e "$prefix/bin/libTREMA2026-COMP.so"; then echo "FAIL: library installed beside the host"; exit 1; fi
rm -rf "$work"
mkdir -p "$work"
name=$(basename "$deck" .dat)
"$trema" --version
if ! "$trema" --out "$work/$name" "$deck" >"$work/$name.out" 2>&1; then
  echo "FAIL: the installed host exited with status $?"; cat "$work/$name.out"; exit 1
fi
grep -q "analysis completed" "$work/$name.out" || { echo "FAIL: $name did not complete"; cat "$work/$name.out"; exit 1; }
test -s "$work/$name/report.txt" || { echo "FAIL: no report"; exit 1; }
test -s "$work/$name/plot.dat" || { echo "FAIL: no plot data"; exit 1; }
echo "ok: $name with the installed host"
