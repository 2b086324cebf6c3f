#!/usr/bin/env bash
# Builds the fuzz targets with clang, libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer and runs each for a bounded time.
# Usage: fuzz/run.sh [SECONDS_PER_TARGET] [JOBS]
# Each target runs in JOBS forked processes for SECONDS_PER_TARGET seconds of
# wall time (so JOBS x SECONDS CPU-seconds); a crash, timeout or memory blow-up
# does not stop the run. Crashing inputs are written to fuzz/findings/; keep
# each one as a regression deck under tests/decks/hostile/.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
seconds=${1:-300}
jobs=${2:-1}
build=build-fuzz
cmake -S . -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTREMA_FUZZ=ON -DTREMA_SANITIZE=ON -DTREMA_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target fuzz_deck fuzz_run_files
mkdir -p fuzz/findings fuzz/corpus-deck fuzz/corpus-run-files
# Seeds: every deck of the examples and the tests.
cp examples/*.dat tests/decks/*.dat tests/decks/*/*.dat fuzz/corpus-deck/ 2>/dev/null || true
printf '2026.1\nx\n\n\n\nx\n/tmp/d\ndeck.dat\nreport.out\nplot.dat\nprogress.txt\nmass.dat\nwork.tmp\nscratch.tmp\n\0002\n1 0 0 0 1 1 1\n2 1 1 1 1 1 1\n' \
  > fuzz/corpus-run-files/seed
# Every fuzzing process works in a folder of its own under this one.
export TMPDIR="$root/$build/tmp"
rm -rf "$TMPDIR" && mkdir -p "$TMPDIR"
# One analysis thread per process: the processes already use the cores, and
# every thread count gives the same files.
export TREMA_THREADS=1
export ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
status=0
for target in deck run-files; do
  # Absolute paths: the targets change into a private working folder.
  bin="$root/$build/fuzz/fuzz_${target//-/_}"
  "$bin" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=4096 -max_len=8192 -fork="$jobs" \
    -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1 \
    -artifact_prefix="$root/fuzz/findings/" -print_final_stats=1 "$root/fuzz/corpus-$target" 2>&1 \
    | tee "$root/fuzz/findings/$target.log" | tail -20 || status=1
done
rm -rf "$TMPDIR"
ls -l fuzz/findings/
exit "$status"
