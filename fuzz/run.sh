#!/usr/bin/env bash
# Builds the fuzz targets with clang, libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer and runs each for a bounded time.
# Usage: fuzz/run.sh [SECONDS_PER_TARGET] [JOBS] [TARGET...]
# TARGET is deck or run-files (both when none is given); the build folder is
# build-fuzz or $TREMA_FUZZ_BUILD. Two calls naming
# different targets may run at the same time once the targets are built.
# Each target runs in JOBS forked processes for SECONDS_PER_TARGET seconds of
# wall time (so JOBS x SECONDS CPU-seconds); a crash, timeout or memory blow-up
# does not stop the run. Crashing inputs are written to fuzz/findings/; keep
# each one as a regression deck under tests/decks/hostile/.
# The committed seeds (fuzz/seeds/<target>, plus every deck of the examples
# and the tests for the deck target) are copied into fuzz/corpus-<target>,
# which the fuzzer grows and which is not committed.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
seconds=${1:-300}
jobs=${2:-1}
shift $(($# > 2 ? 2 : $#))
targets=("$@")
((${#targets[@]})) || targets=(deck run-files)
build=${TREMA_FUZZ_BUILD:-build-fuzz}
if [[ ${TREMA_FUZZ_SKIP_BUILD:-0} != 1 ]]; then
  cmake -S . -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DTREMA_FUZZ=ON -DTREMA_SANITIZE=ON -DTREMA_BUILD_TESTS=OFF >/dev/null
  cmake --build "$build" -j"$(nproc)" --target fuzz_deck fuzz_run_files
fi
mkdir -p fuzz/findings
# One analysis thread per process: the processes already use the cores, and
# every thread count gives the same files.
export TREMA_THREADS=1
export ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
status=0
for target in "${targets[@]}"; do
  corpus="$root/fuzz/corpus-$target"
  mkdir -p "$corpus"
  cp "fuzz/seeds/$target"/* "$corpus/"
  if [[ $target == deck ]]; then
    cp examples/*.dat tests/decks/*.dat tests/decks/*/*.dat "$corpus/" 2>/dev/null || true
  fi
  # Every fuzzing process works in a folder of its own under this one.
  export TMPDIR="$root/$build/tmp-$target"
  rm -rf "$TMPDIR" && mkdir -p "$TMPDIR"
  # Absolute paths: the targets change into a private working folder.
  bin="$root/$build/fuzz/fuzz_${target//-/_}"
  "$bin" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=4096 -max_len=8192 -fork="$jobs" \
    -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1 \
    -artifact_prefix="$root/fuzz/findings/$target-" -print_final_stats=1 "$corpus" 2>&1 \
    | tee "$root/fuzz/findings/$target.log" | tail -20 || status=1
  rm -rf "$TMPDIR"
done
ls -l fuzz/findings/
exit "$status"
