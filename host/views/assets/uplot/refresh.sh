#!/usr/bin/env bash
# Refreshes the chart library the run page carries inline (uPlot, MIT) from
# the npm registry: the minified browser build, its style sheet, its licence
# and the version it came from. The page is made from these committed files;
# nothing is fetched when a page is written or opened.
# Usage: host/views/assets/uplot/refresh.sh [VERSION]   (default: the version in VERSION)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
version=${1:-$(cat "$here/VERSION")}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# npm pack checks the tarball against the registry's integrity hash.
(cd "$work" && npm pack --silent "uplot@$version" >/dev/null)
tar -xzf "$work/uplot-$version.tgz" -C "$work"
test "$(node -p "require('$work/package/package.json').version")" = "$version"
cp "$work/package/dist/uPlot.iife.min.js" "$here/uPlot.iife.min.js"
cp "$work/package/dist/uPlot.min.css" "$here/uPlot.min.css"
cp "$work/package/LICENSE" "$here/LICENSE"
echo "$version" >"$here/VERSION"
(cd "$here" && sha256sum uPlot.iife.min.js uPlot.min.css LICENSE >SHA256SUMS)
echo "uPlot $version: $(wc -c <"$here/uPlot.iife.min.js") bytes of script, $(wc -c <"$here/uPlot.min.css") of style"
