#!/usr/bin/env bash
# Soil factors and soil studies through the built host, one case per call.
# Usage: study_check.sh TREMA DECK CASE
# Exit 77 (skipped) when the host does not publish what the case needs.
set -euo pipefail
trema=$1 deck=$2 case=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
# Two reports alike but for the clock line of their title page.
same_report() { cmp <(grep -v "Date: .* Time: " "$1") <(grep -v "Date: .* Time: " "$2"); }

case $case in
factor_one)
  # Factors of exactly 1 are the run without factors, byte for byte.
  "$trema" --quiet --out "$work/plain" "$deck"
  "$trema" --quiet --out "$work/one" --soil-modulus-factor 1 --soil-damping-factor 1.0 "$deck"
  for f in names.dat plot.dat; do
    cmp "$work/plain/$f" "$work/one/$f" || fail "$f differs with factors of 1"
  done
  same_report "$work/plain/report.txt" "$work/one/report.txt" || fail "report.txt differs with factors of 1"
  # Any other factor reaches the engine as a names.dat record.
  "$trema" --quiet --out "$work/two" --soil-modulus-factor 2 --soil-damping-factor 0.5 "$deck"
  grep -qx "soilModulusFactor=2" "$work/two/names.dat" || fail "no modulus record in names.dat"
  grep -qx "soilDampingFactor=0.5" "$work/two/names.dat" || fail "no damping record in names.dat"
  grep -q "SOIL MODULUS FACTOR" "$work/two/report.txt" || fail "the report does not state the factors"
  cmp -s "$work/plain/plot.dat" "$work/two/plot.dat" && fail "a factor of 2 left the results unchanged"
  ;;
bounds)
  status=0
  # 1320 rpm (22 Hz) lies in the sweep of the deck (up to 23.9 Hz) and more
  # than 20 % above every natural frequency of the three variants (at most 17.1 Hz).
  "$trema" --soil-bounds --operating-speed 1320rpm --out "$work/s" "$deck" >"$work/out" 2>&1 || status=$?
  [ "$status" = 0 ] || { cat "$work/out"; fail "--soil-bounds ended with status $status"; }
  for v in variant-G0.67-D1.00 variant-G1.00-D1.00 variant-G1.50-D1.00; do
    [ -s "$work/s/$v/report.txt" ] || fail "$v has no report"
    [ -s "$work/s/$v/report.html" ] || fail "$v has no page"
    [ -e "$work/s/$v/.trema-manifest" ] || fail "$v has no manifest of its own"
  done
  [ -s "$work/s/report.html" ] || fail "the study has no page"
  grep -q 'id="envelope"' "$work/s/report.html" || fail "the study page has no envelope"
  [ "$(grep -c 'class="curve" data-series="G x' "$work/s/report.html")" -ge 3 ] || fail "curves not overlaid"
  grep -qx "study.json" "$work/s/.trema-manifest" || fail "study.json not in the manifest"
  python3 - "$work/s/study.json" <<'PY' || fail "study.json"
import json, sys
study = json.load(open(sys.argv[1]))
factors = [v["soilModulusFactor"] for v in study["variants"]]
assert factors == [1 / 1.5, 1.0, 1.5], factors
assert [v["soilDampingFactor"] for v in study["variants"]] == [1.0, 1.0, 1.0]
assert [v["folder"] for v in study["variants"]] == ["variant-G0.67-D1.00", "variant-G1.00-D1.00", "variant-G1.50-D1.00"]
assert all(v["exitStatus"] == 0 and v["outcome"] == "analysis completed" for v in study["variants"]), study["variants"]
assert study["exitStatus"] == 0
assert abs(study["operatingSpeedHz"] - 22.0) < 1e-12
checks = {c["check"]: c for c in study["envelope"]}
assert "peak amplitude Z" in checks, list(checks)
for c in study["envelope"]:
    values = [v for v in c["values"] if v is not None]
    assert c["worst"] == (max(values) if c["largerIsWorse"] else min(values)), c
    assert c["worstVariant"] == study["variants"][c["values"].index(c["worst"])]["folder"], c
PY
  # The best-estimate variant is the plain run; the upper bound is stiffer.
  "$trema" --quiet --out "$work/plain" "$deck"
  same_report "$work/plain/report.txt" "$work/s/variant-G1.00-D1.00/report.txt" || fail "the G variant is not the plain run"
  grep -qx "soilModulusFactor=1.5" "$work/s/variant-G1.50-D1.00/names.dat" || fail "upper bound not applied"
  # A second study into the same folder replaces the first.
  "$trema" --quiet --soil-factors 0.5,2 --damping-factors 0.5,1 --out "$work/s" "$deck"
  python3 -c "import json,sys; s=json.load(open(sys.argv[1])); assert len(s['variants'])==4, s" "$work/s/study.json" \
    || fail "the cross product of two lists is not four variants"
  [ -s "$work/s/variant-G2.00-D0.50/report.txt" ] || fail "variant-G2.00-D0.50 missing"
  ;;
non_utf8_deck)
  # A deck whose path is not UTF-8: the study runs and its study.json holds
  # the path with the bytes replaced.
  cp "$deck" "$work/"$'\xff'".dat"
  status=0
  "$trema" --quiet --soil-bounds --out "$work/s" "$work/"$'\xff'".dat" >"$work/out" 2>&1 || status=$?
  [ "$status" = 0 ] || { cat "$work/out"; fail "a deck path that is not UTF-8 ended with status $status"; }
  python3 -c 'import json,sys; json.load(open(sys.argv[1]))' "$work/s/study.json" || fail "study.json does not parse"
  [ -s "$work/s/report.html" ] || fail "no study page"
  ;;
natural_frequencies)
  "$trema" --quiet --soil-bounds --point "bearing A=0.5,-0.25,1.5" --out "$work/s" "$deck"
  if [ ! -e "$work/s/variant-G1.00-D1.00/results.json" ]; then
    echo "SKIP: this host publishes no results.json: natural frequencies of the variants are not available"
    exit 77
  fi
  python3 - "$work/s/study.json" <<'PY' || fail "natural frequencies in study.json"
import json, sys
study = json.load(open(sys.argv[1]))
first = []
for v in study["variants"]:
    assert v["resultsFrom"] == "results.json", v
    assert v["naturalFrequencies"], v
    first.append(v["naturalFrequencies"][0])
# A stiffer soil raises the natural frequencies.
assert first[0] < first[1] < first[2], first
PY
  # Every variant gets the study's points and records its own soil factors.
  python3 - "$work/s" <<'PY' || fail "points or factors of the variants"
import json, sys
for folder, factor in (("variant-G0.67-D1.00", 1 / 1.5), ("variant-G1.00-D1.00", 1.0), ("variant-G1.50-D1.00", 1.5)):
    doc = json.load(open(f"{sys.argv[1]}/{folder}/results.json"))
    assert [p["name"] for p in doc["points"]] == ["bearing A"], (folder, doc["points"])
    assert doc["points"][0]["position"] == [0.5, -0.25, 1.5], (folder, doc["points"][0])
    assert abs(doc["provenance"]["soilModulusFactor"] - factor) < 1e-12, (folder, doc["provenance"])
    assert doc["provenance"]["soilDampingFactor"] == 1.0, (folder, doc["provenance"])
PY
  ;;
options)
  for args in "--soil-bounds --soil-factors 1,2" "--soil-factors 0,1" "--soil-factors 1,1" "--damping-factors -1" \
              "--soil-modulus-factor 0" "--soil-modulus-factor 1,2" "--soil-damping-factor x" \
              "--soil-bounds --soil-modulus-factor 2" "--damping-factors 1,2 --soil-damping-factor 1"; do
    status=0
    # shellcheck disable=SC2086
    "$trema" --out "$work/o" $args "$deck" >"$work/out" 2>&1 || status=$?
    [ "$status" = 2 ] || fail "$args: status $status, expected 2"
    grep -q "^trema: " "$work/out" || fail "$args: no message"
  done
  [ ! -e "$work/o/study.json" ] || fail "a refused study wrote study.json"
  ;;
*) fail "unknown case $case" ;;
esac
echo "ok: $case"
