#!/usr/bin/env bash
# The engine library exports exactly one dynamic symbol, _ITREMA, and needs
# nothing beyond the C/C++ standard runtime.
# Usage: library_exports_check.sh LIBRARY
set -euo pipefail
lib=$1
fail=0
exports=$(nm -D --defined-only "$lib" | awk '{print $3}' | sort)
if [ "$exports" != "_ITREMA" ]; then
  echo "FAIL: exported symbols are:"; echo "$exports"; fail=1
fi
while read -r needed; do
  case "$needed" in
    libstdc++.so.*|libm.so.*|libgcc_s.so.*|libc.so.*|ld-linux*.so.*) ;;
    *) echo "FAIL: the library needs $needed"; fail=1 ;;
  esac
done < <(readelf -d "$lib" | sed -n 's/.*Shared library: \[\(.*\)\]/\1/p')
[ "$fail" = 0 ] && echo "exports: $exports; runtime only"
exit $fail
