#!/usr/bin/env bash
# Runs an example deck through the trema host, opens its report.html in
# headless Chromium, checks that the page's scripts ran without errors and
# that every expected chart is there, and saves a screenshot.
# Usage: browser_check.sh TREMA CHROMIUM DECK ARTIFACT_DIR CHART_ID...
set -euo pipefail
trema=$1 chromium=$2 deck=$3 artifacts=$4
shift 4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$artifacts"

"$trema" --quiet --out "$work/run" "$deck"
page="$work/run/report.html"
test -s "$page"

flags=(--headless --no-sandbox --disable-gpu --disable-quic --no-first-run --disable-background-networking
       --disable-component-update --disable-sync --user-data-dir="$work/profile" --enable-logging=stderr --v=0)
timeout 120 "$chromium" "${flags[@]}" --dump-dom "file://$page" >"$work/dom.html" 2>"$work/console.log" || true

fail=0
if ! grep -q 'data-loaded="yes"' "$work/dom.html"; then
  echo "FAIL: the page did not finish loading"; fail=1
fi
if grep -E "Uncaught|SyntaxError|ReferenceError" "$work/console.log"; then
  echo "FAIL: script errors in the page"; fail=1
fi
for id in "$@"; do
  if ! grep -q "id=\"$id\"" "$work/dom.html"; then
    echo "FAIL: chart $id missing"; fail=1
  fi
done
timeout 120 "$chromium" "${flags[@]}" --window-size=1400,2400 --screenshot="$artifacts/$(basename "$deck" .dat).png" \
  "file://$page" >/dev/null 2>&1 || true
if [ ! -s "$artifacts/$(basename "$deck" .dat).png" ]; then
  echo "FAIL: no screenshot"; fail=1
fi
if [ "$fail" = 0 ]; then echo "page loaded, $# charts present, screenshot in $artifacts"; fi
exit $fail
