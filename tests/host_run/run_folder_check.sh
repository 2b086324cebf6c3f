#!/usr/bin/env bash
# Runs of the built trema host against hostile and careless run folders: a
# deck under an output's name, the user's own files, planted links, FIFOs,
# a full disk, two runs into one folder, signals, decks that analyse nothing,
# stale CSV files and a full standard output. Each case drives the real
# binary in a temporary folder and checks that no file of the user changes
# and that no failure ends in "analysis completed".
# Usage: run_folder_check.sh TREMA EXAMPLES_DIR LONG_DECK CASE
set -uo pipefail
trema=$1 examples=$2 long_deck=$3 case=$4
deck=$examples/compressor_halfspace.dat
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
fail=0
bad() { echo "FAIL: $*"; fail=1; }

# Runs trema with the given arguments; sets $status, output in out.txt/err.txt.
run() {
  timeout 120 "$trema" "$@" >out.txt 2>err.txt
  status=$?
}
expect_status() {
  [ "$status" = "$1" ] || { bad "$2: exit status $status, expected $1"; cat err.txt out.txt; }
}
# No page or terminal line of the folder may claim a completed analysis.
expect_no_completion() {
  local folder=$1 what=$2
  if grep -q "analysis completed" out.txt err.txt; then bad "$what: the terminal says analysis completed"; fi
  if [ -e "$folder/report.html" ] && grep -q "analysis completed" "$folder/report.html"; then
    bad "$what: $folder/report.html says analysis completed"
  fi
}
no_staging_left() {
  if compgen -G "$1/.trema-run-*" >/dev/null; then bad "$2: a private run folder was left in $1"; fi
}

case $case in
deck_under_output_name)
  # The deck inside the run folder under an output's name is refused and
  # stays as it was.
  for name in plot.dat report.txt names.dat report.html masses.dat work.tmp progress.txt input.dat scratch.tmp; do
    rm -rf w && mkdir w && cp "$deck" "w/$name"
    run --out w "w/$name"
    expect_status 2 "deck named $name"
    cmp -s "$deck" "w/$name" || bad "deck named $name was changed"
    [ "$(ls -A w)" = "$name" ] || bad "deck named $name: the folder was touched: $(ls -A w)"
  done
  # The mass component file likewise, also through a second (hard) link.
  rm -rf w && mkdir w && printf '0\n' >w/masses.dat && ln w/masses.dat mine.dat
  run --out w --mass mine.dat "$deck"
  expect_status 2 "mass file linked as masses.dat"
  [ "$(cat w/masses.dat)" = 0 ] || bad "the mass file was changed"
  ;;
user_files)
  # The user's own files under output names are listed and kept; with
  # --overwrite they are replaced.
  rm -rf w && mkdir w
  for name in input.dat plot.dat report.txt; do echo "my $name" >"w/$name"; done
  echo "my notes" >w/notes.txt
  run --out w "$deck"
  expect_status 2 "user files"
  for name in input.dat plot.dat report.txt; do
    [ "$(cat "w/$name")" = "my $name" ] || bad "the user's $name was changed"
    grep -q "$name" err.txt || bad "the message does not list $name"
  done
  run --out w --overwrite "$deck"
  expect_status 0 "user files with --overwrite"
  cmp -s "$deck" w/input.dat || bad "--overwrite: input.dat is not the deck"
  [ "$(cat w/notes.txt)" = "my notes" ] || bad "a file without an output name was touched"
  # A second run replaces the first run's files without asking.
  run --out w "$deck"
  expect_status 0 "second run into the same folder"
  ;;
earlier_host_folder)
  # A folder written by a host that kept no manifest is recognised by its
  # names file and reused; a names file of another program is not.
  rm -rf w && mkdir w
  printf '2025.1\ntrema command-line host\n\n\n\nme\n/x/deck.dat\ninput.dat\nreport.txt\nplot.dat\nprogress.txt\nmasses.dat\nwork.tmp\nscratch.tmp\n' >w/names.dat
  for name in input.dat report.txt plot.dat progress.txt masses.dat work.tmp scratch.tmp report.html; do echo old >"w/$name"; done
  run --out w "$deck"
  expect_status 0 "folder of an earlier host"
  grep -q "analysis completed" w/report.html || bad "earlier host folder: no new page"
  rm -rf v && mkdir v
  printf 'v1\nsome other program\n' >v/names.dat && echo mine >v/report.txt
  run --out v "$deck"
  expect_status 2 "names file of another program"
  [ "$(cat v/report.txt)" = mine ] || bad "another program's report.txt was changed"
  ;;
planted_links)
  # A link planted under an output's name is replaced, never followed.
  for name in input.dat names.dat report.html report.txt plot.dat; do
    rm -rf w && echo "precious" >victim.txt
    run --out w "$deck"
    expect_status 0 "first run ($name)"
    rm -f "w/$name" && ln -s "$work/victim.txt" "w/$name"
    run --out w "$deck"
    expect_status 0 "link planted as $name"
    [ "$(cat victim.txt)" = precious ] || bad "the target of a link planted as $name was written"
    [ -f "w/$name" ] && [ ! -L "w/$name" ] || bad "$name is not a fresh file after the run"
  done
  # In a folder trema did not write, a link is a file of the user's: refused.
  rm -rf w && mkdir w && ln -s "$work/victim.txt" w/names.dat
  run --out w "$deck"
  expect_status 2 "link in a fresh folder"
  [ "$(cat victim.txt)" = precious ] || bad "the target of a link in a fresh folder was written"
  # CSV files likewise: in a CSV folder trema did not write, links are the
  # user's files (refused); with --overwrite they are replaced, not followed.
  rm -rf c && mkdir c && ln -s "$work/victim.txt" c/impedance.csv && ln -s "$work/victim.txt" c/response.csv
  run --out w2 --csv c "$deck"
  expect_status 2 "links planted as CSV files"
  [ -L c/response.csv ] || bad "a link planted as a CSV file was removed without --overwrite"
  run --out w2 --csv c --overwrite "$deck"
  expect_status 0 "links planted as CSV files, --overwrite"
  [ "$(cat victim.txt)" = precious ] || bad "the target of a link planted as a CSV file was written"
  [ -f c/impedance.csv ] && [ ! -L c/impedance.csv ] || bad "impedance.csv is not a fresh file"
  head -1 c/response.csv | grep -q "frequency" || bad "response.csv has no header"
  ;;
special_files)
  # A FIFO or a directory under an output's name is refused at once.
  for name in report.txt names.dat report.html plot.dat; do
    rm -rf w && mkdir w && mkfifo "w/$name"
    run --out w "$deck"
    expect_status 2 "FIFO as $name"
    grep -q "FIFO" err.txt || bad "FIFO as $name: the message does not say so"
    [ -p "w/$name" ] || bad "the FIFO $name was removed"
  done
  rm -rf w && mkdir -p w/report.html
  run --out w "$deck"
  expect_status 2 "directory as report.html"
  grep -q "directory" err.txt || bad "directory as report.html: the message does not say so"
  rm -rf c && mkdir -p c && mkfifo c/response.csv
  run --out w2 --csv c "$deck"
  expect_status 2 "FIFO as response.csv"
  [ ! -e w2/report.html ] || bad "FIFO as response.csv: the run went ahead"
  ;;
full_disk)
  # Writes cut short by a file-size limit: the engine's report (about 34 kB)
  # or the page (about 85 kB). Either way a clear message and status 2,
  # never a completed analysis; nothing of the run is published.
  for blocks in 16 60; do
    rm -rf w
    run --out w "$deck"
    expect_status 0 "run before the full disk"
    ( ulimit -f "$blocks"; exec timeout 120 "$trema" --out w "$deck" >out.txt 2>err.txt )
    status=$?
    expect_status 2 "file-size limit of $blocks kB"
    expect_no_completion w "file-size limit of $blocks kB"
    [ ! -e w/report.txt ] || bad "file-size limit of $blocks kB: a report was published"
    no_staging_left w "file-size limit of $blocks kB"
  done
  grep -q "report.html" err.txt || bad "the message does not name report.html"
  # results.json (about 49 kB with two points) cut short while the engine's
  # files fit: written beside the page, its failure is reported all the same.
  rm -rf w
  run --out w "$deck"
  expect_status 0 "run before the full disk"
  ( ulimit -f 40; exec timeout 120 "$trema" --out w --point a=1,2,3 --point b=-1,0,2 "$deck" >out.txt 2>err.txt )
  status=$?
  expect_status 2 "file-size limit of 40 kB"
  expect_no_completion w "file-size limit of 40 kB"
  grep -q "results.json" err.txt || bad "the message does not name results.json"
  grep -q "no results were published" err.txt || bad "the results.json failure does not say nothing was published"
  for f in report.txt results.json report.html names.dat; do
    [ ! -e "w/$f" ] || bad "file-size limit of 40 kB: w/$f was left"
  done
  no_staging_left w "file-size limit of 40 kB"
  ;;
one_run_per_folder)
  # A run holding the folder makes the next one wait (and say so) or, with
  # --no-wait, give up.
  rm -rf w && mkdir w
  flock w/.trema-lock sleep 6 &
  holder=$!
  for _ in $(seq 100); do flock -n w/.trema-lock true || break; sleep 0.1; done
  run --out w --no-wait "$deck"
  expect_status 2 "--no-wait on a locked folder"
  grep -q "another trema run" err.txt || bad "--no-wait: no message about the other run"
  [ ! -e w/report.txt ] || bad "--no-wait: the run went ahead"
  run --out w "$deck"
  expect_status 0 "waiting for the folder"
  grep -q "waiting" err.txt || bad "the waiting run did not say so"
  wait "$holder"
  # Two runs of different decks into one folder: both succeed, one after the
  # other, and the folder holds one run's files, never a mix.
  other=$examples/turbine_rectangular.dat
  for try in 1 2 3; do
    rm -rf w
    "$trema" --quiet --out w "$deck" & first=$!
    "$trema" --quiet --out w "$other" & second=$!
    wait "$first"; s1=$?
    wait "$second"; s2=$?
    [ "$s1" = 0 ] && [ "$s2" = 0 ] || bad "concurrent runs exited $s1 and $s2"
    if cmp -s w/input.dat "$deck"; then title="COMPRESSOR"; else title="TURBINE"; fi
    grep -qi "$title" w/report.txt || bad "try $try: report.txt belongs to the other run"
    grep -qi "$title" w/report.html || bad "try $try: report.html belongs to the other run"
    grep -qi "$title" w/work.tmp || bad "try $try: work.tmp belongs to the other run"
  done
  ;;
signals)
  # SIGINT and SIGTERM end a long run with 130 and 143; the previous run's
  # page is gone and nothing of the new run is published.
  set -m
  for sig in INT TERM; do
    rm -rf w
    run --out w "$deck"
    expect_status 0 "run before SIG$sig"
    TREMA_THREADS=1 "$trema" --out w "$long_deck" >out.txt 2>err.txt &
    pid=$!
    for _ in $(seq 50); do compgen -G "w/.trema-run-*/progress.txt" >/dev/null && break; sleep 0.1; done
    sleep 0.5
    kill -s "$sig" "$pid"
    wait "$pid"
    status=$?
    if [ "$sig" = INT ]; then expect_status 130 SIGINT; else expect_status 143 SIGTERM; fi
    grep -q "interrupted" err.txt || bad "SIG$sig: no message"
    expect_no_completion w "SIG$sig"
    [ ! -e w/report.txt ] || bad "SIG$sig: a report was left in the run folder"
    no_staging_left w "SIG$sig"
  done
  ;;
nothing_analysed)
  # A deck ending without RUN analyses nothing: status 1 and a plain message.
  grep -v '^RUN' "$deck" >norun.dat
  run --out w norun.dat
  expect_status 1 "deck without RUN"
  grep -q "the deck ends without RUN: nothing was analysed" err.txt || bad "deck without RUN: no message"
  expect_no_completion w "deck without RUN"
  # A limit asked for on a run that analysed nothing is not evaluated.
  run --out w --json --limit-amplitude 1 norun.dat
  expect_status 1 "deck without RUN and a limit"
  grep -q '"amplitudeCheck": null' out.txt || bad "deck without RUN: the limit check is not null"
  if grep -q '"pass"' out.txt; then bad "deck without RUN: a limit check passed"; fi
  sed 's/^RUN/STOP/' "$deck" >stop.dat
  run --out w stop.dat
  expect_status 0 "deck with STOP"
  run --out w --limit-amplitude 1 stop.dat
  expect_status 1 "deck with STOP and a limit"
  ;;
stale_csv)
  # A run that gives no results removes the CSV files of the previous one.
  run --out w --csv c "$deck"
  expect_status 0 "run with --csv"
  [ -s c/impedance.csv ] && [ -s c/response.csv ] || bad "--csv wrote no files"
  grep -v '^GRAV' "$deck" | sed 's/^9.81$//' >bad.dat
  run --out w --csv c bad.dat
  expect_status 1 "failed run with --csv"
  [ ! -e c/impedance.csv ] && [ ! -e c/response.csv ] || bad "a failed run left the previous CSV files"
  # CSV files in the run folder itself are the run's files.
  run --out w --csv w "$deck"
  expect_status 0 "--csv into the run folder"
  [ -s w/response.csv ] || bad "--csv into the run folder wrote no response.csv"
  run --out w "$deck"
  expect_status 0 "run after CSV in the run folder"
  [ ! -e w/response.csv ] || bad "the run folder kept the previous run's response.csv"
  ;;
standard_output_full)
  # A full device of the test's own (the machine's devices are never an
  # output of a test).
  mknod full c 1 7 || { echo "cannot make a device node"; exit 1; }
  timeout 120 "$trema" --out w --json "$deck" >full 2>err.txt
  status=$?
  expect_status 2 "--json into a full standard output"
  grep -q "standard output" err.txt || bad "--json into a full device: no message"
  ;;
deck_too_large)
  # Decks above 16 MB are refused before anything is written.
  cp "$deck" big.dat
  head -c $((17 * 1024 * 1024)) /dev/zero | tr '\0' '$' >>big.dat
  run --out w big.dat
  expect_status 2 "deck above 16 MB"
  grep -q "16 MB" err.txt || bad "deck above 16 MB: no message"
  [ ! -e w ] || bad "deck above 16 MB: the run folder was made"
  run --out w missing.dat
  expect_status 2 "missing deck"
  [ ! -e w ] || bad "missing deck: the run folder was made"
  run --out w --lib "$work/none.so" "$deck"
  expect_status 2 "library that does not load"
  [ ! -e w ] || bad "library that does not load: the run folder was made"
  ;;
csv_folder)
  # The deck or the mass component file inside the CSV folder under a CSV
  # name is refused before anything is written, and stays as it was.
  mkdir -p q/csv && cp "$deck" q/csv/response.csv
  run --quiet --csv q/csv --out q/run q/csv/response.csv
  expect_status 2 "deck as response.csv in the CSV folder"
  cmp -s "$deck" q/csv/response.csv || bad "the deck named response.csv was changed"
  [ ! -e q/run ] || bad "deck as response.csv: the run folder was made"
  mkdir r && cp "$deck" r/points.csv
  run --quiet --csv r r/points.csv
  expect_status 2 "deck as points.csv in the CSV folder"
  cmp -s "$deck" r/points.csv || bad "the deck named points.csv was changed"
  mkdir s && printf '0\n' >s/response.csv
  run --quiet --csv s --mass s/response.csv --out s/run "$deck"
  expect_status 2 "mass file as response.csv in the CSV folder"
  [ "$(cat s/response.csv)" = 0 ] || bad "the mass file named response.csv was changed"
  # A file of the user's under a CSV name: listed and kept; replaced with
  # --overwrite.
  mkdir t && echo "my table" >t/response.csv
  run --out t/run --csv t "$deck"
  expect_status 2 "user's response.csv in the CSV folder"
  grep -q "did not write" err.txt || bad "user's response.csv: the message does not say so"
  [ "$(cat t/response.csv)" = "my table" ] || bad "the user's response.csv was changed"
  run --out t/run --csv t --overwrite "$deck"
  expect_status 0 "user's response.csv with --overwrite"
  head -1 t/response.csv | grep -q "^frequency" || bad "--overwrite did not write response.csv"
  [ -f t/.trema-csv-manifest ] || bad "no CSV manifest"
  # CSV files of an earlier trema that kept no manifest there are its own,
  # known by their header rows: replaced without --overwrite.
  rm t/.trema-csv-manifest
  run --out t/run --csv t "$deck"
  expect_status 0 "CSV files of an earlier trema"
  ;;
linked_folders)
  # A run folder or CSV folder whose last component is a symbolic link is
  # refused, as a variant folder that is a link is; nothing is written
  # through it.
  mkdir real realc
  ln -s real w && ln -s realc c
  for out in w w/ w/.; do
    run --out "$out" "$deck"
    expect_status 2 "run folder $out that is a link"
    grep -q "is a link" err.txt || bad "run folder $out that is a link: the message does not say so"
  done
  [ -z "$(ls -A real)" ] || bad "files were written through the linked run folder: $(ls -A real)"
  run --out w2 --csv c "$deck"
  expect_status 2 "CSV folder that is a link"
  [ -z "$(ls -A realc)" ] || bad "files were written through the linked CSV folder: $(ls -A realc)"
  [ ! -e w2 ] || bad "CSV folder that is a link: the run folder was made"
  # A folder inside a linked folder is the folder itself: taken.
  run --quiet --out w/inner "$deck"
  expect_status 0 "run folder inside a linked folder"
  ;;
closed_standard_output)
  # Standard output closed: what the host prints has nowhere to go (status
  # 2, said on standard error) and never lands in a file of the run.
  timeout 120 "$trema" --out w --json "$deck" >&- 2>err.txt
  status=$?
  expect_status 2 "--json with standard output closed"
  grep -q "standard output" err.txt || bad "standard output closed: no message"
  [ ! -s w/.trema-lock ] || bad "the JSON summary landed in the lock file"
  # Nothing to print (--quiet): a clean run.
  timeout 120 "$trema" --quiet --out w "$deck" >&- 2>err.txt
  status=$?
  expect_status 0 "--quiet with standard output closed"
  ;;
input_quirks)
  # A mass component file that cannot be listed is a warning on the
  # terminal and status 4, not a silent line in the report.
  printf '2\n1.0 x 0 0 1 1 1\n2.0 1 1 1 1 1 1\n' >m.dat
  run --quiet --out w --mass m.dat "$deck"
  expect_status 4 "mass component file holding a word"
  grep -q "warning: the mass component file .*m.dat holds a value that is not a number" err.txt ||
    bad "mass component file holding a word: no warning on the terminal"
  printf '2\n1.0 0 0 0 1 1 1\n2.0 1 1 1 1 1 1\n' >m.dat
  run --quiet --out w --mass m.dat "$deck"
  expect_status 0 "good mass component file"
  # A deck saved with a byte-order mark runs as the deck without it.
  printf '\xef\xbb\xbf' >bom.dat && cat "$deck" >>bom.dat
  run --quiet --out b bom.dat
  expect_status 0 "deck with a byte-order mark"
  ;;
stale_private_folder)
  # A run killed outright leaves its private folder; the next run removes it.
  run --out w "$deck"
  mkdir w/.trema-run-abc123 && echo x >w/.trema-run-abc123/report.txt
  run --out w "$deck"
  expect_status 0 "run after a killed run"
  no_staging_left w "run after a killed run"
  ;;
*)
  echo "unknown case $case"; exit 2 ;;
esac
[ "$fail" = 0 ] && echo "ok: $case"
exit $fail
