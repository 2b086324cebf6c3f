#!/usr/bin/env bash
# Every example deck must run to a completed analysis through the host, with
# a summary, an HTML page and no NaN in its report or plot data.
# Usage: examples_check.sh TREMA EXAMPLES_DIR
set -euo pipefail
trema=$1 examples=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail=0
for deck in "$examples"/*.dat; do
  name=$(basename "$deck" .dat)
  # An example with machines beside it (NAME.loads.toml) runs with them: its
  # load cases must be evaluated and pass.
  extra=()
  if [ -f "$examples/$name.loads.toml" ]; then extra=(--loads "$examples/$name.loads.toml"); fi
  if ! "$trema" --out "$work/$name" "${extra[@]}" "$deck" >"$work/$name.out" 2>&1; then
    echo "FAIL: $name exited with status $?"; cat "$work/$name.out"; fail=1; continue
  fi
  grep -q "analysis completed" "$work/$name.out" || { echo "FAIL: $name did not complete"; cat "$work/$name.out"; fail=1; }
  test -s "$work/$name/report.html" || { echo "FAIL: $name has no report.html"; fail=1; }
  if grep -iqE "nan|inf" "$work/$name/plot.dat"; then echo "FAIL: $name plot data holds NaN or Inf"; fail=1; fi
  if grep -qE "(^| )-?(NaN|Inf)( |$)" "$work/$name/report.txt"; then echo "FAIL: $name report holds NaN or Inf"; fail=1; fi
  # An example is read without a single input message: a misplaced or
  # misspelt item would otherwise be skipped silently by the run.
  if grep -nE "UNRECOGNIZED|INVALID|SUBKEYWORD MUST|INPUT ERROR|ERROR ENCOUNTERED|WILL BE IGNORED|BAD DATA" \
      "$work/$name/report.txt"; then
    echo "FAIL: $name report holds input messages"; fail=1
  fi
  if [ ${#extra[@]} -gt 0 ]; then
    grep -q "load cases: pass" "$work/$name.out" || { echo "FAIL: $name load cases did not pass"; cat "$work/$name.out"; fail=1; }
  fi
  echo "ok: $name"
done
exit $fail
