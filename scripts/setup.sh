#!/usr/bin/env bash
# Installs what building Trema and running its tests needs on a Debian
# machine, and nothing that is already there. The one list of packages: the
# README's two commands and CI (.ci/run) all call this script.
#
#   scripts/setup.sh           Debian packages to build trema, the engine
#                              library and the test programs (the default
#                              configuration builds the tests)
#   scripts/setup.sh --tests   also what the test suite runs: Debian's Python
#                              with its packages, chromium, and the npm
#                              packages of every package-lock.json under tests/
#   scripts/setup.sh --list    prints the Debian packages it would check, one a
#                              line, and installs nothing
#
# Run as root, it installs what is missing with apt-get (and npm ci). Without
# root, it prints the exact command that installs what is missing and stops
# with status 1; with everything present it does nothing and succeeds.
set -euo pipefail
cd "$(dirname "$0")/.."

with_tests=0
list_only=0
for arg in "$@"; do
  case "$arg" in
    --tests) with_tests=1 ;;
    --list) list_only=1 ;;
    -h|--help) sed -n '2,17p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "scripts/setup.sh: unknown argument '$arg' (known: --tests, --list)" >&2; exit 2 ;;
  esac
done

# The build: compiler and CMake; CLI11, nlohmann/json and toml++ for the
# host's options, JSON and machine files; Eigen for the results the host
# derives; GoogleTest for the test programs, which the default configuration
# builds.
packages=(g++ cmake make libcli11-dev nlohmann-json3-dev libtomlplusplus-dev libeigen3-dev libgtest-dev libgmock-dev)
# npm lock files of the browser tests (node_modules excluded).
mapfile -t locks < <(find tests -name node_modules -prune -o -name package-lock.json -print 2>/dev/null | sort)
if ((with_tests)); then
  # The test suite: Debian's own /usr/bin/python3 with numpy, dask.distributed,
  # matplotlib and pytest for the Python package, mpmath for the generator of
  # the pinned reference values; chromium for the browser check of the page.
  # clang and its run-time libraries: the fuzz targets' smoke run in CI.
  packages+=(python3 python3-numpy python3-distributed python3-matplotlib python3-pytest python3-mpmath chromium
    clang libclang-rt-14-dev)
  # Node.js for the browser check; a Node.js that brings its own npm (not
  # Debian's package) keeps it: Debian's npm would replace that Node.js.
  if ((${#locks[@]})); then
    packages+=(nodejs)
    command -v npm >/dev/null 2>&1 || packages+=(npm)
  fi
fi

if ((list_only)); then
  printf '%s\n' "${packages[@]}"
  exit 0
fi

missing=()
for pkg in "${packages[@]}"; do
  # Installed means dpkg's status says "install ok installed".
  status=$(dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null || true)
  [ "$status" = "install ok installed" ] || missing+=("$pkg")
done

if ((${#missing[@]})); then
  if [ "$(id -u)" != 0 ]; then
    echo "scripts/setup.sh: these Debian packages are missing: ${missing[*]}" >&2
    echo "Install them as root, then run the command again:" >&2
    echo "  apt-get update && apt-get install -y ${missing[*]}" >&2
    exit 1
  fi
  echo "scripts/setup.sh: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq "${missing[@]}"
fi

if ((with_tests)); then
  for lock in "${locks[@]}"; do
    dir=$(dirname "$lock")
    # npm ci installs exactly what the lock file pins; done again only when
    # the lock file is newer than the installed tree.
    stamp="$dir/node_modules/.package-lock.json"
    if [ -f "$stamp" ] && [ "$stamp" -nt "$lock" ]; then continue; fi
    echo "scripts/setup.sh: npm ci in $dir"
    (cd "$dir" && npm ci --no-audit --no-fund)
  done
fi
