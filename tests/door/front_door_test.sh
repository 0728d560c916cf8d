#!/usr/bin/env bash
# The checks run small scripts (bash -c '...' _ ARGS) whose $1, $2 ... their own shell expands.
# shellcheck disable=SC2016
# The front door under faults: what it refuses (before building anything), cancelling, two
# commands at once, a failed build, a read-only build, GIF timing, missing packages and drawing
# with no display. Each case is a ctest test of the label `door`.
#
# usage: tests/door/front_door_test.sh SOURCE_DIR BUILD_DIR CASE
#
# BUILD_DIR is a built tree (the one ctest runs in): the cases that need programs use it through
# EFFETS_BUILD_DIR, where the front door finds everything built and only takes its lock. Nothing
# here waits a fixed time: each wait is for an event (a file, a message, a process's end) with a
# ceiling that only a hung program reaches. Everything started is stopped at the end.
set -uo pipefail

[ $# -eq 3 ] || { echo "usage: $0 SOURCE_DIR BUILD_DIR CASE" >&2; exit 2; }
source_dir="$1"
build_dir="$2"
case_name="$3"
effets="$source_dir/effets"

# Ends the case as skipped (ctest's SKIP_RETURN_CODE), with the reason on the line the front door
# reports; a reason that starts with "missing" fails a run under CI.
skip() { printf 'skipped: %s\n' "$*"; exit 77; }

failures=0
check() {  # check DESCRIPTION COMMAND...: the command must succeed
  local what="$1"
  shift
  if "$@"; then
    printf 'ok: %s\n' "$what"
  else
    printf 'FAILED: %s\n' "$what"
    failures=$((failures + 1))
  fi
}

tmp="$(mktemp -d)"
chmod 755 "$tmp"
started=()  # background front doors, ended on the way out
finish() {
  local pid
  for pid in "${started[@]}"; do kill -KILL "$pid" 2>/dev/null; done
  chmod -R u+w "$tmp" 2>/dev/null
  rm -rf -- "$tmp"
}
trap finish EXIT
cd "$tmp" || exit 1
unset DISPLAY WAYLAND_DISPLAY

# Whether an arithmetic expression holds.
holds() { (($1)); }

# Starts ./effets in the background in a process group of its own, as a shell with job control
# does (a background command of a plain script would ignore SIGINT); its process is $pid.
start_front_door() {
  set -m
  "$@" &
  pid=$!
  set +m
  started+=("$pid")
}

need_ffmpeg() { command -v ffmpeg >/dev/null || skip "missing package ffmpeg"; }

# Waits up to SECONDS for COMMAND... to succeed.
wait_until() {
  local ceiling=$(($(date +%s) + $1))
  shift
  until "$@"; do
    [ "$(date +%s)" -lt "$ceiling" ] || return 1
    sleep 0.1
  done
}

# The process group of the job the front door PID runs (its child in a group of its own).
job_group() {
  local own child_group
  own="$(ps -o pgid= -p "$1" | tr -d ' ')"
  for child_group in $(ps -o pgid= --ppid "$1"); do
    [ "$child_group" = "$own" ] || { printf '%s' "$child_group"; return 0; }
  done
  return 1
}
group_gone() { ! pgrep -g "$1" >/dev/null; }
process_gone() { ! kill -0 "$1" 2>/dev/null; }

# Runs a command as another user when this is root, who may write anywhere.
as_other_user() {
  if [ "$(id -u)" -eq 0 ]; then
    setpriv --reuid=65534 --regid=65534 --clear-groups env HOME="$tmp" "$@"
  else
    "$@"
  fi
}

# Whether that other user can read the checkout and the build (not so under /root, say).
other_user_can_run() {
  as_other_user bash -c '[ -r "$1" ] && [ -x "$2/bin/effets_list" ] && cd "$3"' _ "$effets" "$build_dir" "$tmp" 2>/dev/null
}

# refuse STATUS TEXT ARGS...: ./effets ARGS ends with STATUS and one line, `effets: ...TEXT...`,
# without building: its build folder, which does not exist, is never made.
refuse() {
  local status="$1" text="$2" got=0
  shift 2
  local no_build="$tmp/no-build"
  EFFETS_BUILD_DIR="$no_build" "$effets" "$@" >"$tmp/out" 2>"$tmp/err" || got=$?
  check "./effets $* ends with status $status (got $got)" [ "$got" -eq "$status" ]
  check "./effets $* says one line with '$text': $(head -c 300 "$tmp/err")" \
    bash -c '[ "$(wc -l <"$1")" -eq 1 ] && grep -q "^effets: " "$1" && grep -qF -- "$2" "$1"' _ "$tmp/err" "$text"
  check "./effets $* builds nothing" [ ! -e "$no_build" ]
}

case_refusals() {
  mkdir -p "$tmp/folder" "$tmp/full"
  touch "$tmp/file" "$tmp/full/x"
  refuse 2 "unknown command 'frobnicate'; ./effets --help shows the commands" frobnicate
  refuse 2 "list takes no arguments" list extra
  refuse 2 "test takes no arguments" test extra
  refuse 2 "gallery takes no arguments" gallery extra
  refuse 2 "run needs the name of an effect" run
  local minutes
  for minutes in 0 0.0 -1 0.000001 0.09 1e3; do
    refuse 2 "--minutes needs a number of minutes from 0.1" soak --minutes "$minutes"
  done
  refuse 2 "unknown soak option '--hours'" soak --hours 1
  refuse 2 "unknown bench option '--all'" bench --all
  refuse 2 "--size takes WIDTHxHEIGHT with sides from 1 to 8192" capture effet_r1 --size 9999x100
  refuse 2 "--size takes WIDTHxHEIGHT with sides from 1 to 8192" capture effet_r1 --size 100x8193
  refuse 2 "--size takes WIDTHxHEIGHT with sides from 1 to 8192" capture effet_r1 --size 0x10
  refuse 2 "--frames takes a number of frames from 1 to 10000" capture effet_r1 --frames 10001
  refuse 2 "--frames takes a number of frames from 1 to 10000" capture effet_r1 --frames 0
  refuse 2 "--step takes milliseconds per frame" capture effet_r1 --step 0
  refuse 2 "unknown capture option '--fps'" capture effet_r1 --fps 30
  refuse 2 "ends in '/'; give a file name for the gif" capture effet_r1 --gif "$tmp/x.gif/"
  refuse 2 "$tmp/folder is a folder; give a file name for the mp4" capture effet_r1 --mp4 "$tmp/folder"
  refuse 2 "no folder $tmp/nowhere for the output" capture effet_r1 --gif "$tmp/nowhere/x.gif"
  refuse 2 "$tmp/file is not a folder" capture effet_r1 --gif "$tmp/file/x.gif"
  refuse 2 "/dev/null exists and is not a file" capture effet_r1 --webm /dev/null
  refuse 2 "$tmp/full exists and is not an empty folder" capture effet_r1 --png "$tmp/full"
  refuse 2 "give one output" capture effet_r1 --png a --gif b.gif
  mkdir -p "$tmp/notes"
  touch "$tmp/notes/mine.txt"
  refuse 2 "$tmp/file exists and is not a folder" web --out "$tmp/file"
  refuse 2 "$tmp/notes holds files that ./effets web did not write" web --out "$tmp/notes/"
  refuse 2 "no folder $tmp/nowhere for the site" web --out "$tmp/nowhere/site"
  refuse 2 "$tmp/file is not a folder" web --out "$tmp/file/site"
  # A display named on the command line opens a window there, so the off-screen options are refused.
  refuse 2 "-frames is for drawing with no display" run effet_r1 -display :88 -frames 5
  # With a display the window opens: the options of drawing off screen are refused, not ignored.
  DISPLAY=:99 refuse 2 "-out is for drawing with no display" run effet_r1 -out "$tmp/frames"
  DISPLAY=:99 refuse 2 "-frames is for drawing with no display" run effet_r1 -frames 5

  # A folder this user cannot write in.
  other_user_can_run || { echo "the checkout cannot be read by another user: no read-only place to try"; return; }
  mkdir "$tmp/read-only"
  chmod 555 "$tmp/read-only"
  local got=0
  as_other_user env EFFETS_BUILD_DIR="$tmp/no-build" "$effets" capture effet_r1 --gif "$tmp/read-only/x.gif" \
    2>"$tmp/err" || got=$?
  check "a capture into a folder that cannot be written ends with status 2 (got $got)" [ "$got" -eq 2 ]
  check "and says so in one line: $(cat "$tmp/err")" \
    bash -c '[ "$(wc -l <"$1")" -eq 1 ] && grep -qF "effets: cannot write in $2" "$1"' _ "$tmp/err" "$tmp/read-only"
  check "and builds nothing" [ ! -e "$tmp/no-build" ]
}

# Names are matched exactly, never as patterns, for every command that takes one.
case_names() {
  local rows=(
    "run .*" "run effet_r." "run effet_r1x" "run EFFET_R1" "capture effet_r. --frames 2 --png $tmp/p"
    "soak effet_r." "soak effet_r1 [a-z]*"
  )
  dpkg-query -W -f='${Status}' libbenchmark-dev 2>/dev/null | grep -q 'install ok installed' && rows+=("bench effet_r.")
  local row got words
  for row in "${rows[@]}"; do
    read -ra words <<<"$row"
    got=0
    EFFETS_BUILD_DIR="$build_dir" "$effets" "${words[@]}" >/dev/null 2>"$tmp/err" || got=$?
    check "./effets $row ends with status 2 (got $got)" [ "$got" -eq 2 ]
    check "./effets $row says there is no such effect: $(head -c 300 "$tmp/err")" \
      grep -qE "^effets: no effect named '(\.\*|effet_r\.|effet_r1x|EFFET_R1|\[a-z\]\*)'" "$tmp/err"
  done
}

# A cancelled capture ends its renderer, removes its work and leaves the old output as it was.
case_cancel_capture() {
  need_ffmpeg
  local signal pid got group
  for signal in TERM HUP; do  # INT: see the soak below
    echo old >"$tmp/good.gif"
    start_front_door env EFFETS_BUILD_DIR="$build_dir" "$effets" capture effet_r1 --frames 10000 --size 64x64 \
      --gif "$tmp/good.gif" 2>"$tmp/err"
    got=0
    check "$signal: the capture renders" wait_until 120 compgen -G "$tmp/.capture-effet_r1.*/frames/frame-00002.png"
    group="$(job_group "$pid")"
    check "$signal: the renderer runs in a group of its own" [ -n "$group" ]
    kill -s "$signal" "$pid"
    wait "$pid" || got=$?
    check "$signal: ./effets ends by the signal (status $got)" [ "$got" -gt 128 ]
    check "$signal: the renderer's group is gone" wait_until 60 group_gone "${group:-0}"
    check "$signal: the old GIF is as it was" grep -qx old "$tmp/good.gif"
    check "$signal: no work folder is left" bash -c '! compgen -G "$1/.capture-*"' _ "$tmp"
  done
}

# A capture killed outright cannot clean up: its renderer still stops, the old output stays, and
# the next capture in the same place removes the work folder it left, and only that one.
case_kill_capture() {
  need_ffmpeg
  local pid group
  echo old >"$tmp/good.gif"
  start_front_door env EFFETS_BUILD_DIR="$build_dir" "$effets" capture effet_r1 --frames 10000 --size 64x64 \
    --gif "$tmp/good.gif" 2>"$tmp/err"
  check "the capture renders" wait_until 120 compgen -G "$tmp/.capture-effet_r1.*/frames/frame-00002.png"
  group="$(job_group "$pid")"
  kill -KILL "$pid"
  wait "$pid"
  check "the renderer's group is gone" wait_until 60 group_gone "${group:-0}"
  check "the old GIF is as it was" grep -qx old "$tmp/good.gif"
  check "the killed capture left its work folder" compgen -G "$tmp/.capture-effet_r1.*"
  # A work folder whose owner runs (this test) is left alone.
  local live="$tmp/.capture-effet_r2.AbCdEf"
  mkdir "$live"
  mark_work_folder "$live" "$$" "$(process_start "$$")"
  check "a later capture succeeds" env EFFETS_BUILD_DIR="$build_dir" "$effets" capture effet_r1 --frames 2 --size 16x16 \
    --png "$tmp/later" 2>/dev/null
  check "and writes its frames" [ -f "$tmp/later/frame-00002.png" ]
  check "and removes the killed capture's folder" bash -c '! compgen -G "$1/.capture-effet_r1.*"' _ "$tmp"
  check "but not a running capture's" [ -d "$live" ]
}

# Whether the soak that the front door PID runs has started its X server and effect.
soak_running() {
  local group
  group="$(job_group "$1")" && pgrep -g "$group" -x Xvfb >/dev/null && pgrep -g "$group" -x effet_r1 >/dev/null
}

# Drawing with no display, and the effects' soak, are cancelled with everything they started.
case_cancel_run_and_soak() {
  local pid group got=0
  start_front_door env EFFETS_BUILD_DIR="$build_dir" "$effets" run effet_r1 -frames 1000000 -png-every 1000000 \
    -out "$tmp/run" 2>/dev/null
  check "run: the effect is drawn off screen" wait_until 120 [ -d "$tmp/run" ]
  group="$(job_group "$pid")"
  kill -TERM "$pid"
  wait "$pid" || got=$?
  check "run: ./effets ends by the signal (status $got)" [ "$got" -eq 143 ]
  check "run: the off-screen effect is gone" wait_until 60 group_gone "${group:-0}"

  start_front_door env EFFETS_BUILD_DIR="$build_dir" "$effets" soak effet_r1 --minutes 30 2>"$tmp/soak"
  check "soak: its X server and effect run, in the job's group" wait_until 120 soak_running "$pid"
  group="$(job_group "$pid")"
  got=0
  kill -INT "$pid"
  wait "$pid" || got=$?
  check "soak: ./effets ends by the signal (status $got)" [ "$got" -eq 130 ]
  check "soak: its X server and effect are gone" wait_until 60 group_gone "${group:-0}"
}

# The soak runs each saver form beside its program and holds it to a ceiling: under one of 1 MiB,
# which no saver fits, the run fails with a line naming the saver, its figures and the ceiling.
case_soak_saver_ceiling() {
  [ -x "$build_dir/bin/effets-r1" ] || skip "this build has no saver forms (they need Xlib and GLX)"
  local ceiling got=0
  for ceiling in 0 01 1.5 1e3 1000000 abc; do
    refuse 2 "--ceiling needs the most MiB a saver may hold at the end" soak --ceiling "$ceiling"
  done
  refuse 2 "--ceiling needs the most MiB a saver may hold at the end" soak effet_r1 --ceiling

  EFFETS_BUILD_DIR="$build_dir" "$effets" soak effet_r1 --minutes 0.1 --ceiling 1 >"$tmp/out" 2>"$tmp/err" || got=$?
  check "the soak fails (status $got): $(tail -n 3 "$tmp/err")" [ "$got" -eq 1 ]
  check "it states its rule, with that ceiling: $(head -n 1 "$tmp/out")" \
    grep -qE '^memory rule: a saver fails when its resident memory at the end is above 1 MiB; .* more than 2 % above its figure half-way \(at least 1 MiB more\)\. ' \
    "$tmp/out"
  check "the saver is too large, with its figures: $(grep '^effets-r1 ' "$tmp/out")" \
    grep -qE '^effets-r1 +TOO LARGE +picture changed in [1-9][0-9]* of [0-9]+ samples; resident memory [1-9][0-9]+\.[0-9] MiB after 1 s, .* [1-9][0-9]+\.[0-9] MiB at the end, above the ceiling of 1 MiB$' \
    "$tmp/out"
  check "its program is reported too: $(grep '^effet_r1 ' "$tmp/out")" \
    grep -qE '^effet_r1 +[A-Za-z ]+ picture changed in [0-9]+ of [0-9]+ samples; resident memory [1-9]' "$tmp/out"
  check "progress is shown as it goes" grep -qE '^soak: 0:0[0-9] of 0:06, 2 of 2 running; largest program effet_r1 ' "$tmp/err"
}

# A second command waits while another builds (holds the lock), says so, and then carries on.
case_lock() {
  local lock pid got=0
  exec {lock}>>"$build_dir/.effets-lock"
  flock "$lock"
  start_front_door env EFFETS_BUILD_DIR="$build_dir" "$effets" list >"$tmp/out" 2>"$tmp/err"
  check "the second command says it waits" wait_until 60 grep -q "waiting for another ./effets to finish building" "$tmp/err"
  check "and waits" kill -0 "$pid"
  check "and has listed nothing yet" [ ! -s "$tmp/out" ]
  flock -u "$lock"
  exec {lock}>&-
  wait "$pid" || got=$?
  check "once the lock is free it lists the effects (status $got)" bash -c '[ "$1" -eq 0 ] && grep -q "^effet_r1 " "$2"' _ "$got" "$tmp/out"

  # The web pages are built under the same lock (two at once raced in the web build folder).
  exec {lock}>>"$build_dir/.effets-lock"
  flock "$lock"
  start_front_door env EFFETS_BUILD_DIR="$build_dir" "$effets" web --out "$tmp/site" effet_r1 >/dev/null 2>"$tmp/err"
  check "web --out says it waits for the build" wait_until 60 grep -q "waiting for another ./effets to finish building" "$tmp/err"
  check "and has written nothing yet" bash -c '! compgen -G "$1/.site.new-*" && [ ! -e "$1/site" ]' _ "$tmp"
  flock -u "$lock"
  exec {lock}>&-
  got=0
  wait "$pid" || got=$?
  check "once the lock is free it writes the site (status $got): $(tail -n 2 "$tmp/err")" [ -f "$tmp/site/effet_r1.html" ]
}

# Two packages built at once: the second waits for the first to finish packaging, and the
# package both leave holds the collection's files alone, none of cpack's own.
case_package_twice() {
  command -v dpkg-shlibdeps >/dev/null || skip "missing package dpkg-dev"
  local first second got_first=0 got_second=0
  start_front_door env EFFETS_BUILD_DIR="$build_dir" "$effets" package >"$tmp/out1" 2>"$tmp/err1"
  first=$pid
  check "the first is packaging" wait_until 300 grep -q "^effets: packaging" "$tmp/err1"
  start_front_door env EFFETS_BUILD_DIR="$build_dir" "$effets" package >"$tmp/out2" 2>"$tmp/err2"
  second=$pid
  wait "$first" || got_first=$?
  wait "$second" || got_second=$?
  check "both end well (status $got_first and $got_second): $(tail -n 2 "$tmp/err1" "$tmp/err2")" \
    holds "got_first == 0 && got_second == 0"
  check "the second waited for the first" grep -q "waiting for another ./effets to finish building" "$tmp/err2"
  local package
  package="$(find "$build_dir" -maxdepth 1 -name 'effets_*.deb' | head -n 1)"
  dpkg-deb -c "$package" >"$tmp/contents"
  check "the package holds only /usr: $(grep -v ' \./usr/\| \./$' "$tmp/contents" | head -n 3)" \
    bash -c '! grep -v " \./usr/\| \./$" "$1"' _ "$tmp/contents"
  check "and every program" grep -q ' \./usr/bin/pointeur$' "$tmp/contents"
}

# A build folder configured from another checkout (or from this one before it moved) is
# refused in one line that names both, before anything is built there; a relative
# EFFETS_BUILD_DIR is taken from where the command starts, and named in full.
case_foreign_build() {
  mkdir -p "$tmp/foreign"
  printf 'CMAKE_HOME_DIRECTORY:INTERNAL=/elsewhere/effets\n' >"$tmp/foreign/CMakeCache.txt"
  local got=0
  (cd "$tmp" && EFFETS_BUILD_DIR=foreign "$effets" list) >"$tmp/out" 2>"$tmp/err" || got=$?
  check "refused with status 2 (got $got)" [ "$got" -eq 2 ]
  check "in one line naming both checkouts and the folder in full: $(cat "$tmp/err")" bash -c '
    [ "$(wc -l <"$1")" -eq 1 ] && grep -q "^effets: $2/foreign was configured from /elsewhere/effets, not from this checkout ($3)" "$1"' \
    _ "$tmp/err" "$(realpath "$tmp")" "$(realpath "$source_dir")"
  check "nothing listed or built there" bash -c '[ ! -s "$1" ] && [ ! -e "$2/Makefile" ]' _ "$tmp/out" "$tmp/foreign"

  # The same build reached by a relative path works.
  got=0
  (cd "$tmp" && EFFETS_BUILD_DIR="$(realpath --relative-to="$tmp" "$build_dir")" "$effets" list) >"$tmp/out" 2>"$tmp/err" || got=$?
  check "a relative path to this checkout's build lists the effects (status $got): $(tail -n 2 "$tmp/err")" \
    bash -c '[ "$1" -eq 0 ] && grep -q "^effet_r1 " "$2"' _ "$got" "$tmp/out"
}

# A build that did not find the browsers or their driver is configured again only by a command
# that wants them, while anything else it did not find sends every command back to configure.
case_configure_only_for_what_is_wanted() {
  local fresh="$tmp/fresh" got=0
  EFFETS_BUILD_DIR="$fresh" "$effets" list >/dev/null 2>"$tmp/err" || got=$?
  check "a first list configures and builds (status $got): $(tail -n 2 "$tmp/err")" [ "$got" -eq 0 ]
  # A configure writes not-found.txt afresh: a line put there survives only where none ran.
  local driver="Node or puppeteer-core: no browser tests (Debian: nodejs npm, then npm ci --prefix web --ignore-scripts)"
  echo "$driver" >"$fresh/not-found.txt"
  got=0
  EFFETS_BUILD_DIR="$fresh" "$effets" list >/dev/null 2>"$tmp/err" || got=$?
  check "list again with only the browser driver missing (status $got)" [ "$got" -eq 0 ]
  check "does not configure again" grep -qxF "$driver" "$fresh/not-found.txt"
  echo "GoogleTest or GoogleMock: the tests are not built (Debian: libgtest-dev libgmock-dev)" >>"$fresh/not-found.txt"
  got=0
  EFFETS_BUILD_DIR="$fresh" "$effets" list >/dev/null 2>"$tmp/err" || got=$?
  check "with GoogleTest missing too, list (status $got) configures again" \
    bash -c '[ "$1" -eq 0 ] && ! grep -q "^GoogleTest" "$2"' _ "$got" "$fresh/not-found.txt"
}

# A saver that ends before it is measured fails the bench with its name: no figure is made of it.
case_bench_dead_saver() {
  dpkg-query -W -f='${Status}' libbenchmark-dev 2>/dev/null | grep -q 'install ok installed' \
    || skip "missing package libbenchmark-dev"
  local program got=0
  # What the bench runs besides the saver, built as ./effets bench builds it, under its lock.
  flock "$build_dir/.effets-lock" cmake --build "$build_dir" --target effets_window_bench effets_frame_timer \
    effet_nc4_own_bench effet_nc4_full_bench effet_nc4 effets_list >/dev/null 2>"$tmp/err" \
    || { check "the bench builds: $(tail -n 3 "$tmp/err")" false; return; }
  mkdir "$tmp/bin"
  for program in "$build_dir"/bin/*; do ln -s "$program" "$tmp/bin/"; done
  rm "$tmp/bin/effets-nc4"
  printf '#!/bin/sh\nexit 1\n' >"$tmp/bin/effets-nc4"
  chmod +x "$tmp/bin/effets-nc4"
  "$source_dir/tools/bench" "$tmp/bin" "$tmp/report.md" "./effets bench effet_nc4" effet_nc4 >/dev/null 2>"$tmp/err" || got=$?
  check "the bench fails (status $got)" [ "$got" -eq 1 ]
  check "naming the saver: $(tail -n 2 "$tmp/err")" grep -q "^effets: effets-nc4 ended before it was measured" "$tmp/err"
  check "and writes no table" [ ! -e "$tmp/report.md" ]
}

# A build that fails stops the command with the build's status; it is never read as a bad name.
case_failed_build() {
  local broken="$tmp/broken" got=0
  mkdir "$broken"
  echo "not a cache" >"$broken/CMakeCache.txt"
  EFFETS_BUILD_DIR="$broken" "$effets" run effet_r1 >/dev/null 2>"$tmp/err" || got=$?
  check "a failed build fails the command (status $got)" holds "$got != 0 && $got != 2"
  check "and is not taken for a missing effect" bash -c '! grep -q "no effect named" "$1"' _ "$tmp/err"
}

# A build folder this user cannot write (a read-only checkout) is used as it is.
case_read_only() {
  [ "$(id -u)" -eq 0 ] || skip "needs root, to run as a user who cannot write the build"
  other_user_can_run || skip "the checkout cannot be read by another user"
  local got=0
  as_other_user env EFFETS_BUILD_DIR="$build_dir" "$effets" list >"$tmp/out" 2>"$tmp/err" || got=$?
  check "list from a build that cannot be written (status $got): $(head -c 300 "$tmp/err")" [ "$got" -eq 0 ]
  check "lists the effects" grep -q "^effet_r1 " "$tmp/out"
  got=0
  mkdir -m 1777 "$tmp/shared"
  as_other_user env EFFETS_BUILD_DIR="$build_dir" TMPDIR="$tmp/shared" "$effets" run effet_r1 -frames 2 >/dev/null 2>"$tmp/err" || got=$?
  check "run with no display from it (status $got): $(head -c 300 "$tmp/err")" [ "$got" -eq 0 ]
  check "puts the picture in a folder of its own" compgen -G "$tmp/shared/effets-effet_r1.*/frame-00002.png"
  got=0
  mkdir -m 555 "$tmp/unwritable"
  as_other_user env EFFETS_BUILD_DIR="$tmp/unwritable/build" "$effets" list >/dev/null 2>"$tmp/err" || got=$?
  check "with no build and no place for one (status $got)" [ "$got" -eq 2 ]
  check "it says in one line to set EFFETS_BUILD_DIR: $(cat "$tmp/err")" \
    bash -c '[ "$(wc -l <"$1")" -eq 1 ] && grep -q "set EFFETS_BUILD_DIR" "$1"' _ "$tmp/err"
}

# The frames' delays, in hundredths of a second, read from the GIF's graphic control extensions.
gif_delays() {
  local -a byte
  mapfile -t byte < <(od -An -v -tu1 -w1 "$1" | tr -d ' ')
  local at=13 count="${#byte[@]}" packed
  [ "$count" -gt 13 ] && [ "${byte[0]}${byte[1]}${byte[2]}" = 717370 ] || return 1  # "GIF"
  packed="${byte[10]}"
  ((packed & 128)) && at=$((at + 3 * (1 << ((packed & 7) + 1))))
  while [ "$at" -lt "$count" ]; do
    case "${byte[at]}" in
      33)  # an extension; 249 is a graphic control extension: size 4, flags, delay (2 bytes)
        [ "${byte[at + 1]}" -ne 249 ] || printf '%d\n' $((byte[at + 4] | byte[at + 5] << 8))
        at=$((at + 2)) ;;
      44)  # an image: its descriptor, its own colour table, the code size, then its data
        packed="${byte[at + 9]}"
        at=$((at + 10))
        ((packed & 128)) && at=$((at + 3 * (1 << ((packed & 7) + 1))))
        at=$((at + 1)) ;;
      59) return 0 ;;  # the end
      *) return 1 ;;
    esac
    while [ "${byte[at]:-0}" -ne 0 ]; do at=$((at + byte[at] + 1)); done  # the data's sub-blocks
    at=$((at + 1))
  done
  return 1
}

# A GIF's delays are whole hundredths, never below 2 (browsers play 0 and 1 as 10), the same for
# every frame, and add up to the effect's own time: frames * step milliseconds.
case_gif_timing() {
  need_ffmpeg
  local frames=30 step delay expected total count
  for step in 16 5 30; do
    check "a GIF at $step ms a frame is made" "$source_dir/tools/capture" "$build_dir/bin/effet_r1_headless" effet_r1 \
      --frames "$frames" --step "$step" --size 32x32 --gif "$tmp/$step.gif" 2>/dev/null
    local delays=()
    mapfile -t delays < <(gif_delays "$tmp/$step.gif")
    expected=$(((step + 9) / 10))
    [ "$expected" -ge 2 ] || expected=2
    total=0
    count=0
    for delay in "${delays[@]}"; do
      total=$((total + delay * 10))
      [ "$delay" -ne "$expected" ] || count=$((count + 1))
    done
    check "$step ms: every one of the ${#delays[@]} delays is $expected hundredths (${delays[*]})" \
      holds "${#delays[@]} > 0 && $count == ${#delays[@]}"
    check "$step ms: they last $total ms, the effect's $((frames * step)) ms within one frame" \
      holds "$total - $frames * $step <= $expected * 10 && $frames * $step - $total <= $expected * 10"
  done
}

# A user who is not root is told the two ways to install what is missing.
case_missing_packages() {
  other_user_can_run || skip "the checkout cannot be read by another user"
  mkdir "$tmp/fake"
  printf '#!/bin/sh\nexit 1\n' >"$tmp/fake/dpkg-query"  # nothing is installed
  chmod 755 "$tmp/fake" "$tmp/fake/dpkg-query"
  local got=0
  as_other_user env PATH="$tmp/fake:$PATH" EFFETS_BUILD_DIR="$tmp/no-build" "$effets" list 2>"$tmp/err" || got=$?
  check "missing packages stop the command (status $got)" [ "$got" -eq 1 ]
  check "with the sudo form: $(cat "$tmp/err")" grep -qF "sudo apt-get update && sudo apt-get install -y g++ cmake" "$tmp/err"
  check "and the su form" grep -qF "su -c 'apt-get update && apt-get install -y g++ cmake" "$tmp/err"
  check "before building" [ ! -e "$tmp/no-build" ]
}

# With no display, run's own options are the off-screen ones: a short run still leaves its last
# frame, and -out is honoured.
case_run_off_screen() {
  local got=0
  EFFETS_BUILD_DIR="$build_dir" "$effets" run effet_r1 -frames 5 -out "$tmp/five" 2>"$tmp/err" || got=$?
  check "run -frames 5 -out DIR with no display (status $got)" [ "$got" -eq 0 ]
  check "draws its last frame into DIR" [ -f "$tmp/five/frame-00005.png" ]
  check "and says so: $(cat "$tmp/err")" grep -qF "1 picture(s) of 5 frames in $tmp/five" "$tmp/err"

  # A display named on the command line is where the window opens, even with none in the
  # environment: the real program starts there (and, with no server at :88, says so in GLUT's words).
  got=0
  EFFETS_BUILD_DIR="$build_dir" "$effets" run effet_r1 -display :88 >/dev/null 2>"$tmp/err" || got=$?
  check "run -display :88 opens a window on :88, not off screen (status $got): $(cat "$tmp/err")" \
    bash -c '[ "$1" -ne 0 ] && grep -q "failed to open display.*:88" "$2" && ! grep -q "off screen" "$2"' _ "$got" "$tmp/err"
}

# A configure cut short (Ctrl-C during the first one) leaves no build that only looks configured:
# the next command configures again. Also a folder left with a cache and no Makefile.
case_interrupted_configure() {
  local fresh="$tmp/fresh" got=0
  start_front_door env EFFETS_BUILD_DIR="$fresh" "$effets" list >/dev/null 2>&1
  check "the first configure starts" wait_until 300 [ -f "$fresh/CMakeCache.txt" ]
  kill -INT "$pid"
  wait "$pid" || got=$?
  check "and is cut short by Ctrl-C (status $got)" [ "$got" -eq 130 ]
  got=0
  EFFETS_BUILD_DIR="$fresh" "$effets" list >"$tmp/out" 2>"$tmp/err" || got=$?
  check "the next command works (status $got): $(tail -n 3 "$tmp/err")" bash -c '[ "$1" -eq 0 ] && grep -q "^effet_r1 " "$2"' _ "$got" "$tmp/out"
  rm -f -- "$fresh/Makefile"
  got=0
  EFFETS_BUILD_DIR="$fresh" "$effets" list >"$tmp/out" 2>"$tmp/err" || got=$?
  check "as it does with a cache and no Makefile (status $got): $(tail -n 3 "$tmp/err")" [ "$got" -eq 0 ]
}

# The site that web --out writes is put in place whole: on a full disk the old site stays as it
# was and the message gives the system's reason.
case_web_out_full_disk() {
  unshare -m true 2>/dev/null || skip "needs a private mount namespace (unshare -m, as root)"
  local got=0
  unshare -m bash -c '
    effets="$1" build="$2" small="$3"
    mkdir -p "$small" && mount -t tmpfs -o size=256k tmpfs "$small" || exit 99
    mkdir "$small/site" && echo old >"$small/site/index.html" && : >"$small/site/.effets-site"
    head -c 200k /dev/zero >"$small/filler"
    EFFETS_BUILD_DIR="$build" "$effets" web --out "$small/site" effet_r1 >/dev/null 2>"$small/../err"
    status=$?
    grep -qx old "$small/site/index.html" && echo kept >"$small/../kept"
    ls -A "$small" >"$small/../left"
    exit "$status"' _ "$effets" "$build_dir" "$tmp/small" || got=$?
  [ "$got" -ne 99 ] || skip "cannot mount a small file system here"
  check "web --out on a full disk fails (status $got)" [ "$got" -ne 0 ]
  check "with the system's reason: $(grep "^effets:" "$tmp/err" | tail -n 1)" grep -qi "^effets: .*no space left on device" "$tmp/err"
  check "and does not blame the build" bash -c '! grep -q "made no" "$1"' _ "$tmp/err"
  check "the old site is as it was" [ -f "$tmp/kept" ]
  check "and nothing else is left beside it: $(tr '\n' ' ' <"$tmp/left")" bash -c '[ "$(cat "$1")" = "$(printf "filler\nsite")" ]' _ "$tmp/left"
}

# --out names the site's folder by its own name: '.' and '..' are refused at once, before
# anything is built, since the folder they name cannot be put in place.
case_web_out_dot() {
  mkdir "$tmp/empty"
  cd "$tmp/empty" || return
  refuse 2 "--out . names no folder of its own" web --out .
  refuse 2 "--out . names no folder of its own" web --out ./
  refuse 2 "--out $tmp/empty/. names no folder of its own" web --out "$tmp/empty/."
  mkdir inner
  cd inner || return
  refuse 2 "--out .. names no folder of its own" web --out ..
  cd "$tmp" || return
}

# The folders that ./effets web --out FOLDER/NAME made beside the site or in it (.NAME.new-*,
# .NAME.old-*), one a line.
site_leftovers() { find "$1" "$1/$2" -maxdepth 1 -name ".$2.*" 2>/dev/null; }

# The refusal and what else ./effets web said in FILE: the lines other than those on building
# and on waiting for the build.
web_refusal() { grep -v -e '^effets: building the web programs' -e '^effets: waiting for another ' "$1"; }

# A folder made at the site's place while the command waits for the build is checked when the
# site would go there: it holds someone's files, so the command stops with one line and leaves
# it as it is.
case_web_out_made_meanwhile() {
  local lock got=0
  exec {lock}>>"$build_dir/.effets-lock"
  flock "$lock"
  start_front_door env EFFETS_BUILD_DIR="$build_dir" "$effets" web effet_r1 --out "$tmp/tt" >/dev/null 2>"$tmp/err"
  check "web --out waits for the build" wait_until 60 grep -q "waiting for another ./effets to finish building" "$tmp/err"
  mkdir "$tmp/tt"
  echo thesis >"$tmp/tt/thesis.tex"
  flock -u "$lock"
  exec {lock}>&-
  wait "$pid" || got=$?
  check "then refuses the folder made meanwhile (status $got)" [ "$got" -eq 2 ]
  check "in one line: $(web_refusal "$tmp/err" | head -c 300)" bash -c \
    '[ "$(wc -l <<<"$1")" -eq 1 ] && grep -qxF "effets: $2 holds files that ./effets web did not write; give a new or empty folder for the site" <<<"$1"' \
    _ "$(web_refusal "$tmp/err")" "$tmp/tt"
  check "the file there stays, alone: $(find "$tmp/tt" -mindepth 1 -printf '%f ' | head -c 200)" bash -c \
    'grep -qx thesis "$1/thesis.tex" && [ "$(find "$1" -mindepth 1 -printf "%f")" = thesis.tex ]' _ "$tmp/tt"
  check "and nothing of the command's is left: $(site_leftovers "$tmp" tt)" [ -z "$(site_leftovers "$tmp" tt)" ]
}

# Writing over a site written before replaces only what that site wrote: someone's file or folder
# there stays, and one whose name the new site needs stops it, with one line and the folder as it
# was. An empty folder given for the site keeps its owner and mode, and a shared folder's group
# reaches the site's files.
case_web_out_keeps_others() {
  local site="$tmp/site" got=0 page
  EFFETS_BUILD_DIR="$build_dir" "$effets" web effet_r1 --out "$site" >/dev/null 2>"$tmp/err" || got=$?
  check "a first site is written (status $got): $(tail -n 2 "$tmp/err")" [ -f "$site/effet_r1.html" ]
  echo effets.example >"$site/CNAME"
  mkdir "$site/drafts"
  echo draft >"$site/drafts/next.html"
  got=0
  EFFETS_BUILD_DIR="$build_dir" "$effets" web effet_r1 --out "$site" >/dev/null 2>"$tmp/err" || got=$?
  check "the site is written again over it (status $got): $(tail -n 2 "$tmp/err")" [ "$got" -eq 0 ]
  check "the CNAME someone put there stays" grep -qx effets.example "$site/CNAME"
  check "as does their folder" grep -qx draft "$site/drafts/next.html"
  check "beside the whole site" bash -c '[ -f "$1/effet_r1.wasm" ] && grep -q effet_r1 "$1/index.html"' _ "$site"
  check "and nothing else of the command's: $(site_leftovers "$tmp" site)" [ -z "$(site_leftovers "$tmp" site)" ]

  # The stylesheet, out of the site's list, stands for a file of someone's that the site needs.
  sed -i '/^effets\.css$/d' "$site/.effets-site"
  echo "my own styles" >"$site/effets.css"
  page="$(stat -c %i "$site/index.html")"
  got=0
  EFFETS_BUILD_DIR="$build_dir" "$effets" web effet_r1 --out "$site" >/dev/null 2>"$tmp/err" || got=$?
  check "a site that needs the name of a file it did not write is refused (status $got)" [ "$got" -eq 2 ]
  check "in one line that names it: $(web_refusal "$tmp/err" | head -c 300)" bash -c \
    '[ "$(wc -l <<<"$1")" -eq 1 ] && grep -qF "effets: $2/effets.css was not written by ./effets web" <<<"$1"' \
    _ "$(web_refusal "$tmp/err")" "$site"
  check "the file stays" grep -qx "my own styles" "$site/effets.css"
  check "and the site is as it was" [ "$(stat -c %i "$site/index.html")" = "$page" ]

  local shared="$tmp/shared" expected
  mkdir "$shared"
  if [ "$(id -u)" -eq 0 ]; then
    chown 65534:65534 "$shared"
    chmod 2770 "$shared"
    expected="65534:65534 2770"
  else
    chmod 2750 "$shared"
    expected="$(id -u):$(id -g) 2750"
  fi
  got=0
  EFFETS_BUILD_DIR="$build_dir" "$effets" web effet_r1 --out "$shared" >/dev/null 2>"$tmp/err" || got=$?
  check "a site is written into an empty shared folder (status $got): $(tail -n 2 "$tmp/err")" [ -f "$shared/effet_r1.html" ]
  check "which keeps its owner and mode, $expected ($(stat -c '%u:%g %a' "$shared"))" \
    [ "$(stat -c '%u:%g %a' "$shared")" = "$expected" ]
  check "and gives its group to the site's files" [ "$(stat -c %g "$shared/index.html")" = "${expected%%:*}" ]
}

# A cancel as the site is put in place leaves a whole site there, the old one or the new, and
# nothing beside it. The commands that may move the site (mv, python3) are wrapped: the first run
# that names the site's folder pauses once it has run, and the cancel comes then.
case_web_out_cancel_while_placing() {
  local wrappers="$tmp/wrappers" command got=0
  mkdir "$wrappers" "$tmp/site"
  for command in mv python3; do
    cat >"$wrappers/$command" <<WRAPPER
#!/usr/bin/env bash
"$(command -v "$command")" "\$@"
status=\$?
for argument in "\$@"; do
  if [ "\$argument" = "$tmp/site" ] && mkdir "$tmp/paused" 2>/dev/null; then
    for _ in \$(seq 3000); do [ ! -e "$tmp/go" ] || break; sleep 0.1; done
  fi
done
exit "\$status"
WRAPPER
    chmod 755 "$wrappers/$command"
  done
  echo "the old site" >"$tmp/site/index.html"
  : >"$tmp/site/.effets-site"
  start_front_door env PATH="$wrappers:$PATH" EFFETS_BUILD_DIR="$build_dir" "$effets" web effet_r1 --out "$tmp/site" \
    >/dev/null 2>"$tmp/err"
  wait_until 300 bash -c '[ -d "$1" ] || ! kill -0 "$2"' _ "$tmp/paused" "$pid"
  check "the site is being put in place: $(tail -n 2 "$tmp/err")" [ -d "$tmp/paused" ]
  kill -INT "$pid"
  touch "$tmp/go"
  wait "$pid" || got=$?
  check "a cancel then ends the command (status $got)" [ "$got" -eq 130 ]
  check "and leaves a whole site, the old or the new: $(find "$tmp/site" -mindepth 1 -printf '%f ' 2>&1 | head -c 200)" bash -c \
    '[ "$(find "$1" -mindepth 1 -printf "%f " | tr " " "\n" | sort | paste -sd " ")" = ".effets-site index.html" ] &&
      grep -qx "the old site" "$1/index.html" ||
      { [ -f "$1/effet_r1.wasm" ] && [ -f "$1/effet_r1.html" ] && grep -q effet_r1 "$1/index.html"; }' _ "$tmp/site"
  check "and nothing beside it: $(site_leftovers "$tmp" site)" [ -z "$(site_leftovers "$tmp" site)" ]
}

# ./effets web builds the pages aside and puts them in place at build/web whole, so that a reader
# there sees the old site or the new one, never one being written. The pages already in build/web
# are built again here (the same effects, so that tests reading them meanwhile see the same
# site): build/web is a new folder of new files, and the page a reader holds open keeps what it
# held. That folder given to --out is the front door's own site, written again, as it is when
# ./effets test wrote it without the list of a site's entries.
case_web_site_replaced_whole() {
  local site="$build_dir/web" names=() wasm got=0 folder page held text
  for wasm in "$site"/*.wasm; do
    [ ! -f "$wasm" ] || names+=("$(basename "$wasm" .wasm)")
  done
  [ "${#names[@]}" -gt 0 ] || skip "no pages in $site to build again: ./effets test or ./effets web writes them"
  folder="$(stat -c %i "$site")"
  page="$(stat -c %i "$site/index.html")"
  text="$(cksum <"$site/index.html")"
  exec {held}<"$site/index.html"
  start_front_door env EFFETS_BUILD_DIR="$build_dir" "$effets" web "${names[@]}" >"$tmp/out" 2>"$tmp/err"
  wait_until 500 said_or_ended "$pid" "$tmp/out" "the pages are at http://127.0.0.1:"
  check "./effets web ${names[*]} serves the pages built again: $(tail -n 2 "$tmp/err")" \
    grep -q "the pages are at http://127.0.0.1:" "$tmp/out"
  kill "$pid"
  wait "$pid"
  check "build/web is a new folder, put in place whole" [ "$(stat -c %i "$site")" != "$folder" ]
  check "of new files" [ "$(stat -c %i "$site/index.html")" != "$page" ]
  check "and the page a reader held open is as it was" [ "$(cksum <&"$held")" = "$text" ]
  exec {held}<&-

  rm -f -- "$site/.effets-site"
  EFFETS_BUILD_DIR="$build_dir" "$effets" web "${names[@]}" --out "$site" >/dev/null 2>"$tmp/err" || got=$?
  check "--out $site writes the front door's own site again (status $got): $(tail -n 1 "$tmp/err")" [ "$got" -eq 0 ]
  check "whole, with the list of its entries" bash -c '[ -f "$1/.effets-site" ] && [ -f "$1/$2.wasm" ]' _ "$site" "${names[0]}"
}

# A bench of some effects measures them off screen and in a window, and writes its table beside
# the build, leaving the committed one alone.
case_bench_some() {
  dpkg-query -W -f='${Status}' libbenchmark-dev 2>/dev/null | grep -q 'install ok installed' \
    || skip "missing package libbenchmark-dev"
  local committed="$source_dir/docs/performance.md" before got=0
  before="$(cksum <"$committed")"
  rm -f -- "$build_dir/performance-partial.md"
  EFFETS_BUILD_DIR="$build_dir" "$effets" bench effet_nc4 >/dev/null 2>"$tmp/err" || got=$?
  check "bench effet_nc4 (status $got): $(tail -n 3 "$tmp/err")" [ "$got" -eq 0 ]
  # | effet_nc4 | 300×300 | 2 | own | ns/vertex | full | full 1080p | share | fps | window fps | window fps 1080p | ...
  check "writes a row of figures for effet_nc4, window columns included" \
    grep -qE '^\| effet_nc4 \| 300×300 \| 2 \|( [0-9.]+ %? ?\|){6} [0-9]+ \| [0-9]+ \| [0-9]+ \|' \
    "$build_dir/performance-partial.md"
  check "leaves docs/performance.md as it was" [ "$(cksum <"$committed")" = "$before" ]
}

# The test command's run is held to its labels. Each row: the labels asked for, CI or not, the
# status expected, and the tests of a small ctest folder (NAME:LABEL:EXIT[:OUTPUT], exit 77 a skip,
# % a space in the output).
case_labels() {
  # labels | CI | status | tests, each NAME:LABEL:EXIT[:OUTPUT with % for spaces]
  local rows=(
    "door web||0|a:door:0 b:web:0"
    "door web||1|a:door:0"
    "door web||1|a:door:0 b:web:77:skipped:%missing%package%x"
    "door web||0|a:door:0 b:web:0 c:web:77:skipped:%missing%package%x"
    "door web|true|1|a:door:0 b:web:0 c:web:77:skipped:%missing%package%x"
    "door web|True|1|a:door:0 b:web:0 c:web:77:skipped:%missing%package%x"
    "door web|1|1|a:door:0 b:web:0 c:web:77:skipped:%missing%package%x"
    "door web|true|1|a:door:0 b:web:0 c:web:77:skipped:%Missing%package%x"
    "door web|false|0|a:door:0 b:web:0 c:web:77:skipped:%missing%package%x"
    "door web|true|0|a:door:0 b:web:0 c:web:77:skipped:%needs%root"
    "door web|true|1|a:door:0 b:web:0 c:web:77:no%reason"
    "door web||1|a:door:0 b:web:1"
    "door||1|"
  )
  local row labels ci expected tests folder test name label code output got n=0 asked
  for row in "${rows[@]}"; do
    IFS='|' read -r labels ci expected tests <<<"$row"
    read -ra asked <<<"$labels"
    n=$((n + 1))
    folder="$tmp/labels-$n"
    mkdir -p "$folder"
    : >"$folder/CTestTestfile.cmake"
    for test in $tests; do
      IFS=: read -r name label code output <<<"${test//%/ }"
      printf 'add_test(%s "/bin/sh" "-c" "echo %s; exit %s")\nset_tests_properties(%s PROPERTIES LABELS "%s" SKIP_RETURN_CODE 77)\n' \
        "$name" "$output" "$code" "$name" "$label" >>"$folder/CTestTestfile.cmake"
    done
    got=0
    env CI="$ci" bash -c '
      here="$1"; folder="$2"; shift 2; jobs=1
      say() { printf "effets: %s\n" "$*" >&2; }
      source "$here/tools/jobs.bash"; source "$here/tools/run_tests.bash"
      run_tests "$folder" -- "$@"' _ "$source_dir" "$folder" "${asked[@]}" >/dev/null 2>"$tmp/err" || got=$?
    check "labels [$labels], CI $ci, tests [$tests]: status $expected (got $got): $(grep '^effets:' "$tmp/err" | tail -n 3)" \
      [ "$got" -eq "$expected" ]
    case "$tests" in
      *skipped:*)
        output="${tests##*:skipped:%}"
        check "the skip is named with its reason" grep -qE "^effets: skipped [bc]: ${output//%/ }\$" "$tmp/err" ;;
    esac
    if [ "$tests" = "a:door:0" ]; then
      check "one line names the label that ran no test" grep -qx "effets: no test ran under the label(s) web" "$tmp/err"
    fi
  done

  # Under CI: a skip whose reason comes after more output than ctest keeps of a test is still
  # read by its reason, and a build that found less than everything fails the run by name.
  folder="$tmp/labels-long"
  mkdir -p "$folder"
  printf 'add_test(a "/bin/sh" "-c" "exit 0")\nset_tests_properties(a PROPERTIES LABELS door)\n' >"$folder/CTestTestfile.cmake"
  printf 'add_test(b "/bin/sh" "-c" "head -c 400000 /dev/zero | tr %s x; echo; echo skipped: missing package x; exit 77")\n' "'\\\\0'" \
    >>"$folder/CTestTestfile.cmake"
  printf 'set_tests_properties(b PROPERTIES LABELS door SKIP_RETURN_CODE 77)\n' >>"$folder/CTestTestfile.cmake"
  run_labels() {
    env CI=true bash -c '
      here="$1"; folder="$2"; shift 2; jobs=1
      say() { printf "effets: %s\n" "$*" >&2; }
      source "$here/tools/jobs.bash"; source "$here/tools/run_tests.bash"
      run_tests "$folder" -- door' _ "$source_dir" "$1" >/dev/null 2>"$tmp/err"
  }
  got=0
  run_labels "$folder" || got=$?
  check "a long skip keeps its reason (status $got): $(grep '^effets:' "$tmp/err" | tail -n 3)" \
    bash -c '[ "$1" -eq 1 ] && grep -qx "effets: skipped b: missing package x" "$2"' _ "$got" "$tmp/err"
  folder="$tmp/labels-not-found"
  mkdir -p "$folder"
  printf 'add_test(a "/bin/sh" "-c" "exit 0")\nset_tests_properties(a PROPERTIES LABELS door)\n' >"$folder/CTestTestfile.cmake"
  echo "Chromium: no browser tests in it (Debian: chromium)" >"$folder/not-found.txt"
  got=0
  run_labels "$folder" || got=$?
  check "a build that found no Chromium fails under CI, saying so (status $got): $(grep '^effets:' "$tmp/err" | tail -n 2)" \
    bash -c '[ "$1" -eq 1 ] && grep -q "must find everything, and it did not: Chromium: no browser tests" "$2"' _ "$got" "$tmp/err"

  # GoogleTest's own skips (GTEST_SKIP() << reason) are read with their reason too, and text
  # escaped in the report comes back as it was.
  cat >"$tmp/report.xml" <<'REPORT'
<testsuite>
	<testcase name="Host.Starts" classname="Host.Starts" time="0.01" status="notrun">
		<skipped message="Regular Expression Matched"/>
		<system-out>[ RUN      ] Host.Starts
/src/tests/desktop/host_test.cpp:154: Skipped
missing package xscreensaver &amp; its &quot;GL&quot; hacks

[  SKIPPED ] Host.Starts (0 ms)
</system-out>
	</testcase>
	<testcase name="door.x" classname="door.x" time="0.01" status="notrun">
		<system-out>skipped: needs &lt;root&gt;
</system-out>
	</testcase>
</testsuite>
REPORT
  check "GoogleTest's skip and an escaped reason are read from ctest's report" \
    bash -c '[ "$(awk -f "$1" "$2")" = "$(printf "%s\t%s\t%s\n" Host.Starts notrun "missing package xscreensaver & its \"GL\" hacks" door.x notrun "needs <root>")" ]' \
    _ "$source_dir/tools/junit_outcomes.awk" "$tmp/report.xml"
}

# A package installed after the first configure is found: the README's first command configures
# with GoogleTest and Chromium hidden (as on a machine that has not installed them yet), and the
# next, with GoogleTest back, configures again and finds it, with its labels. Chromium, still
# hidden behind a file that cannot run, is not found then.
case_found_after_install() {
  unshare -m true 2>/dev/null || skip "needs a private mount namespace (unshare -m, as root)"
  local chromium hidden=()
  chromium="$(command -v chromium)" || skip "missing package chromium"
  mapfile -t hidden < <(dpkg -L libgtest-dev libgmock-dev 2>/dev/null | grep -E '/include/g(test|mock)$|/cmake/GTest$')
  [ "${#hidden[@]}" -ge 3 ] || skip "missing package libgtest-dev or libgmock-dev"
  local fresh="$tmp/fresh" got=0
  mkdir "$tmp/empty"
  # list in a private mount namespace with Chromium (a file that cannot run in its place) and the
  # folders given hidden.
  list_hiding() {
    unshare -m bash -c '
      effets="$1" fresh="$2" empty="$3" chromium="$4"
      shift 4
      for path in "$@"; do mount --bind "$empty" "$path" || exit 1; done
      mount --bind /dev/null "$chromium" || exit 1
      EFFETS_BUILD_DIR="$fresh" exec "$effets" list' _ "$effets" "$fresh" "$tmp/empty" "$chromium" "$@" \
      >/dev/null 2>"$tmp/err"
  }
  list_hiding "${hidden[@]}" || got=$?
  check "list with GoogleTest and Chromium hidden (status $got): $(tail -n 3 "$tmp/err")" [ "$got" -eq 0 ]
  check "finds no GoogleTest then: $(cat "$fresh/not-found.txt" 2>/dev/null)" grep -q GoogleTest "$fresh/not-found.txt"
  got=0
  list_hiding || got=$?
  check "list once GoogleTest is back (status $got): $(tail -n 3 "$tmp/err")" [ "$got" -eq 0 ]
  check "finds it now: $(cat "$fresh/not-found.txt" 2>/dev/null)" bash -c '! grep -q GoogleTest "$1"' _ "$fresh/not-found.txt"
  local label
  for label in door package; do
    check "and has $label tests" bash -c 'ctest --test-dir "$1" -N -L "^$2\$" | grep -q "^Total Tests: [1-9]"' _ "$fresh" "$label"
  done
  if [ -f "$source_dir/web/node_modules/puppeteer-core/package.json" ]; then
    check "but no Chromium, whose place holds a file that cannot run: $(cat "$fresh/not-found.txt" 2>/dev/null)" \
      grep -q "^Chromium:" "$fresh/not-found.txt"
    check "and so no browser test in it" \
      bash -c 'ctest --test-dir "$1" -N -R "^browser\.effects\.chromium\$" | grep -q "^Total Tests: 0"' _ "$fresh"
  fi
}

# A process's start time, field 22 of /proc/PID/stat (after the command's name, which may hold
# spaces); empty for no such process.
process_start() {
  local stat
  stat="$(cat "/proc/$1/stat" 2>/dev/null)" || return 0
  stat="${stat##*) }"
  read -ra fields <<<"$stat"
  printf '%s' "${fields[19]}"
}

# Marks FOLDER as a capture's work folder, owned by process PID started at START, as a capture
# marks its own: the line in its .effets-capture file.
mark_work_folder() {
  printf 'effets capture work folder of process %s started at %s\n' "$2" "$3" >"$1/.effets-capture"
}

# A capture removes beside its output only the work folders that a capture made and left, which
# it knows by the marker naming a process that has gone; anything else stays, however old, and
# whatever its name.
case_capture_removes_only_its_own() {
  local dead_pid
  dead_pid=$(($(cat /proc/sys/kernel/pid_max) + 1))  # above every process id
  mkdir "$tmp/elsewhere"
  echo note >"$tmp/elsewhere/notes.txt"
  # folder | what is in it besides a note | removed?
  local rows=(
    ".capture-notes.backup|nothing|kept"
    ".capture-effet_r1.AbCdEf|nothing|kept"
    ".capture-todo.backup|a file named owner|kept"
    ".capture-effet_r1.Dead01|the marker of a process that has gone|removed"
    ".capture-effet_r1.Reused|the marker of this shell's id with another start time|removed"
    ".capture-effet_r1.Live01|the marker of this shell|kept"
    ".capture-effet_r1.Link01|a link to a folder with the marker of a process that has gone|kept"
  )
  local row folder holds fate
  for row in "${rows[@]}"; do
    IFS='|' read -r folder holds fate <<<"$row"
    case "$holds" in
      *link*) ln -s "$tmp/elsewhere" "$tmp/$folder"
        mark_work_folder "$tmp/elsewhere" "$dead_pid" 1
        continue ;;
    esac
    mkdir "$tmp/$folder"
    echo note >"$tmp/$folder/notes.txt"
    case "$holds" in
      "a file named owner") echo "alice 1999" >"$tmp/$folder/owner" ;;
      *"has gone") mark_work_folder "$tmp/$folder" "$dead_pid" 1 ;;
      *"another start time") mark_work_folder "$tmp/$folder" "$$" "1$(process_start "$$")" ;;
      *"of this shell") mark_work_folder "$tmp/$folder" "$$" "$(process_start "$$")" ;;
    esac
    find "$tmp/$folder" -exec touch -d '2 hours ago' {} +
  done
  check "a capture beside them succeeds" env EFFETS_BUILD_DIR="$build_dir" "$effets" capture effet_r1 --frames 2 \
    --size 8x8 --png "$tmp/shots" 2>/dev/null
  for row in "${rows[@]}"; do
    IFS='|' read -r folder holds fate <<<"$row"
    if [ "$fate" = kept ]; then
      check "$folder, holding $holds, is kept" [ -e "$tmp/$folder/notes.txt" ]
    else
      check "$folder, holding $holds, is removed" [ ! -e "$tmp/$folder" ]
    fi
  done
  check "the folder behind the link is untouched" [ -f "$tmp/elsewhere/notes.txt" ]
}

# The width and height of a PNG (big-endian, bytes 16-23) or a GIF (little-endian, bytes 6-9).
picture_size() {
  local -a byte
  case "$1" in
    *.gif) read -ra byte < <(od -An -v -tu1 -j6 -N4 "$1")
      printf '%dx%d' $((byte[0] | byte[1] << 8)) $((byte[2] | byte[3] << 8)) ;;
    *) read -ra byte < <(od -An -v -tu1 -j16 -N8 "$1")
      printf '%dx%d' $((byte[2] << 8 | byte[3])) $((byte[6] << 8 | byte[7])) ;;
  esac
}

# Whether FILE holds TEXT or the process PID has ended.
said_or_ended() { grep -qF -- "$3" "$2" || ! kill -0 "$1" 2>/dev/null; }

# Two captures into one output take turns. The second says in one line that it waits, a cancel
# reaches it while it waits, and once the first is done (here cancelled) it captures, and the
# output holds its frames alone. The first one's renderer draws two frames and never finishes, so
# that it is still at work whenever the second comes.
case_capture_one_at_a_time() {
  need_ffmpeg
  local format output first second got waiting endless="$tmp/endless_headless"
  cat >"$endless" <<'RENDERER'
#!/usr/bin/env bash
while [ $# -gt 0 ]; do [ "$1" != -out ] || out="$2"; shift; done
mkdir -p "$out" && : >"$out/frame-00001.png" && : >"$out/frame-00002.png" && exec sleep infinity
RENDERER
  chmod 755 "$endless"
  for format in png gif; do
    output="$tmp/shared.$format"
    waiting="effets: waiting for another capture into $output to finish"
    start_front_door "$source_dir/tools/capture" "$endless" effet_r1 --frames 100 "--$format" "$output" 2>"$tmp/first"
    first="$pid"
    check "$format: the first capture renders" wait_until 120 compgen -G "$tmp/.capture-effet_r1.*/frames/frame-00002.png"

    start_front_door env EFFETS_BUILD_DIR="$build_dir" "$effets" capture effet_r1 --frames 3 --size 16x16 \
      "--$format" "$output" 2>"$tmp/second"
    second="$pid"
    wait_until 120 said_or_ended "$second" "$tmp/second" "$waiting"
    # (It may also have waited for the build, held by another door case.)
    check "$format: a second capture into $output says it waits, and nothing else: $(head -c 300 "$tmp/second")" \
      bash -c 'grep -qxF "$2" "$1" && ! grep -qv "^effets: waiting for another " "$1"' _ "$tmp/second" "$waiting"
    got=0
    kill -TERM "$second"
    wait "$second" || got=$?
    check "$format: a cancel ends it while it waits (status $got)" [ "$got" -gt 128 ]
    check "$format: while the first still renders" kill -0 "$first"

    start_front_door env EFFETS_BUILD_DIR="$build_dir" "$effets" capture effet_r1 --frames 3 --size 16x16 \
      "--$format" "$output" 2>"$tmp/second"
    second="$pid"
    check "$format: another second capture waits" wait_until 120 said_or_ended "$second" "$tmp/second" "$waiting"
    check "$format: and has not rendered" kill -0 "$second"
    kill -TERM "$first"
    wait "$first"
    got=0
    wait "$second" || got=$?
    check "$format: once the first is cancelled the second captures (status $got): $(tail -c 300 "$tmp/second")" \
      [ "$got" -eq 0 ]
    if [ "$format" = png ]; then
      check "png: the folder holds its 3 frames alone: $(find "$output" -mindepth 1 -printf '%f ' | head -c 200)" \
        bash -c '[ "$(ls -A "$1" | wc -l)" -eq 3 ] && [ -f "$1/frame-00003.png" ]' _ "$output"
      check "png: each 16x16" holds "$(picture_size "$output/frame-00001.png" | tr x '*') == 256 && \
$(picture_size "$output/frame-00003.png" | tr x '*') == 256"
    else
      check "gif: the GIF is its own, 16x16 ($(picture_size "$output"))" [ "$(picture_size "$output")" = 16x16 ]
    fi
  done
}

# Frames go into an existing folder however many there are: here more names than one command
# line holds (the most frames, with a long path), which all arrive.
case_capture_many_frames() {
  local deep="$tmp" level got=0 before
  for level in 1 2 3 4; do deep+="/$(printf "%0250d" "$level")"; done
  mkdir -p "$deep/frames"
  before="$(stat -c %i "$deep/frames")"
  EFFETS_BUILD_DIR="$build_dir" "$effets" capture effet_r1 --frames 10000 --size 8x8 --png "$deep/frames" \
    2>"$tmp/err" || got=$?
  check "10000 frames into an existing folder at a long path (status $got): $(tail -c 300 "$tmp/err")" [ "$got" -eq 0 ]
  check "all arrive" bash -c '[ "$(find "$1" -name "frame-*.png" | wc -l)" -eq 10000 ] && [ -f "$1/frame-10000.png" ]' \
    _ "$deep/frames"
  check "in the folder that was there" [ "$(stat -c %i "$deep/frames")" = "$before" ]
  check "and no work folder is left" bash -c '! compgen -G "$1/.capture-*"' _ "$deep"
}

# A full disk is named: the renderer's reason reaches the message though nothing more can be
# written there. The disk is a 1 MB tmpfs in a mount namespace of the test's own.
case_capture_full_disk() {
  local namespace=(unshare --mount) got=0
  [ "$(id -u)" -eq 0 ] || namespace=(unshare --map-root-user --mount)
  mkdir "$tmp/small"
  "${namespace[@]}" mount -t tmpfs -o size=1m tmpfs "$tmp/small" 2>"$tmp/err" \
    || skip "cannot mount a small file system here: $(cat "$tmp/err")"
  # 10000 frames take a page of memory each, far more than 1 MB.
  "${namespace[@]}" bash -c 'mount -t tmpfs -o size=1m tmpfs "$1" && shift && exec "$@"' _ "$tmp/small" \
    env EFFETS_BUILD_DIR="$build_dir" "$effets" capture effet_r1 --frames 10000 --size 8x8 --png "$tmp/small/frames" \
    2>"$tmp/err" || got=$?
  check "a capture onto a full disk fails (status $got)" [ "$got" -eq 2 ]
  check "and says why: $(tail -n 1 "$tmp/err" | tr '\r' '\n' | tail -n 1)" \
    bash -c 'tail -n 1 "$1" | grep -qE "^effets: rendering effet_r1 failed: .*No space left on device$"' _ "$tmp/err"
}

# Whether the process PID has ended (gone, or a child not yet waited for).
process_ended() { ! kill -0 "$1" 2>/dev/null || [[ "$(ps -o stat= -p "$1")" == Z* ]]; }

# A capture into an existing empty folder is all or nothing: cancelled by Ctrl-C (which reaches
# its whole process group) or by a TERM to it alone, or failing, while it moves its frames in, it
# leaves the folder as it was, empty. The move is caught midway by an mv of the test's own, first
# on PATH, which moves what it is given and then, once frames are in the folder, stops (until the
# cancel ends it) or fails.
case_capture_cancel_moving_in() {
  local fake="$tmp/fake-bin" folder="$tmp/frames" gate="$tmp/gate" real_mv row how after signal got inode
  real_mv="$(command -v mv)"
  mkdir "$fake"
  cat >"$fake/mv" <<FAKE
#!/usr/bin/env bash
"$real_mv" "\$@" || exit
if [ ! -e "$gate" ] && compgen -G "$folder/frame-*.png" >/dev/null; then
  echo "\$\$" >"$gate.new" && "$real_mv" "$gate.new" "$gate"
  [ "\$FAKE_MV_THEN" != stop ] || exec sleep infinity
  echo "mv: cannot move the last frames: Input/output error" >&2
  exit 1
fi
FAKE
  chmod 755 "$fake/mv"
  # how | what the mv does once frames are in | signal
  local rows=(
    "Ctrl-C|stop|INT"
    "a TERM to ./effets alone|stop|TERM"
    "a failing move|fail|"
  )
  for row in "${rows[@]}"; do
    IFS="|" read -r how after signal <<<"$row"
    rm -rf -- "$folder" "$gate"
    mkdir "$folder"
    inode="$(stat -c %i "$folder")"
    start_front_door env PATH="$fake:$PATH" FAKE_MV_THEN="$after" EFFETS_BUILD_DIR="$build_dir" "$effets" capture effet_r1 \
      --frames 3 --size 8x8 --png "$folder" 2>"$tmp/err"
    check "$how: the capture moves frames in" wait_until 120 [ -s "$gate" ]
    case "$signal" in
      INT) kill -INT -- "-$pid" ;;  # as the terminal sends it
      TERM) kill -TERM "$pid" ;;
    esac
    check "$how: ./effets ends" wait_until 60 process_ended "$pid"
    [ ! -s "$gate" ] || kill -KILL "$(cat "$gate")" 2>/dev/null  # a stopped mv the capture left
    got=0
    wait "$pid" || got=$?
    if [ -n "$signal" ]; then
      check "$how: ./effets ends by the signal (status $got)" [ "$got" -gt 128 ]
    else
      check "$how: ./effets fails (status $got)" [ "$got" -eq 2 ]
      check "$how: and says so in its last line: $(tail -n 1 "$tmp/err")" \
        bash -c 'tail -n 1 "$1" | grep -qxF "effets: cannot move the frames into $2: Input/output error"' _ "$tmp/err" "$folder"
    fi
    check "$how: the folder is left empty: $(find "$folder" -mindepth 1 -printf '%f ' | head -c 200)" \
      [ -z "$(ls -A "$folder")" ]
    check "$how: the same folder" [ "$(stat -c %i "$folder")" = "$inode" ]
    check "$how: no work folder is left" bash -c '! compgen -G "$1/.capture-*"' _ "$tmp"
  done
}

# In a shared folder, captures of different users into one output take turns through its lock
# file, whoever made it: a lock file this user cannot write is locked through a read-only
# descriptor. A capture that waits says in one line which process it waits for, and a lock file it
# cannot even read is named. Here root and nobody share a sticky folder, as /tmp is shared.
case_capture_shared_folder() {
  [ "$(id -u)" -eq 0 ] || skip "not run as root: no second user to share a folder with"
  other_user_can_run || skip "the checkout and build cannot be read by another user"
  local shared="$tmp/shared" other row holder_user capturer_user output lock holder locker capturer waiting got
  other="$(id -nu 65534)"
  mkdir "$shared"
  chmod 1777 "$shared"
  # the user holding a shared lock | the user capturing | output (its lock file root's, readable by all)
  local rows=("$other|root|frames-a" "root|$other|frames-b")
  for row in "${rows[@]}"; do
    IFS='|' read -r holder_user capturer_user output <<<"$row"
    output="$shared/$output"
    lock="$shared/.$(basename "$output").capture-lock"
    : >"$lock"
    chmod 644 "$lock"
    local as_holder=() as_capturer=()
    [ "$holder_user" = root ] || as_holder=(as_other_user)
    [ "$capturer_user" = root ] || as_capturer=(as_other_user)
    start_front_door "${as_holder[@]}" flock -s "$lock" sleep infinity
    holder="$pid"
    check "$row: $holder_user holds the lock" wait_until 60 bash -c '! flock -n "$1" true' _ "$lock"
    locker="$(pgrep -g "$holder" -x flock)"

    start_front_door "${as_capturer[@]}" env EFFETS_BUILD_DIR="$build_dir" "$effets" capture effet_r1 --frames 2 \
      --size 8x8 --png "$output" 2>"$tmp/err"
    capturer="$pid"
    waiting="effets: waiting for process $locker (flock) of user $holder_user to release $lock, the lock of captures into $output"
    wait_until 120 said_or_ended "$capturer" "$tmp/err" "$waiting"
    # (It may also have waited for the build, held by another door case.)
    check "$row: the capture says whom it waits for, in one line: $(head -c 400 "$tmp/err")" \
      bash -c 'grep -qxF "$2" "$1" && ! grep -qv "^effets: waiting for " "$1"' _ "$tmp/err" "$waiting"
    check "$row: and waits" kill -0 "$capturer"
    kill -TERM -- "-$holder"
    wait "$holder" 2>/dev/null
    got=0
    wait "$capturer" || got=$?
    check "$row: once the lock is released it captures (status $got): $(tail -c 300 "$tmp/err")" [ "$got" -eq 0 ]
    check "$row: its frames are there" [ -f "$output/frame-00002.png" ]
  done

  # A lock file of another user's that this one cannot read.
  chmod 600 "$lock"
  rm -rf -- "$output"
  got=0
  as_other_user env EFFETS_BUILD_DIR="$build_dir" "$effets" capture effet_r1 --frames 2 --size 8x8 --png "$output" \
    2>"$tmp/err" || got=$?
  check "an unreadable lock file of root's stops the capture (status $got)" [ "$got" -eq 2 ]
  check "in one line that names it: $(cat "$tmp/err")" bash -c '[ "$(wc -l <"$1")" -eq 1 ] &&
    grep -qF "effets: cannot read user root'"'"'s $2, the lock of captures into $3: " "$1"' _ "$tmp/err" "$lock" "$output"
}

# Every shell script of the checkout (the front door, the tools, these tests, CI's) is clean by
# ShellCheck's default level, following what each sources.
case_shellcheck() {
  command -v shellcheck >/dev/null || skip "missing package shellcheck"
  local scripts=() script
  while IFS= read -r -d '' script; do
    case "$script" in
      *.sh | *.bash) scripts+=("$script") ;;
      *) head -n 1 "$source_dir/$script" | grep -qE '^#!.*\b(ba)?sh\b' && scripts+=("$script") ;;
    esac
  done < <(cd "$source_dir" && find . -path ./web/node_modules -prune -o -path './build*' -prune -o -path ./.git -prune \
    -o -type f \( -name '*.sh' -o -name '*.bash' -o ! -name '*.*' \) -print0)
  check "there are scripts to check (${#scripts[@]})" holds "${#scripts[@]} >= 8"
  check "ShellCheck finds nothing in ${scripts[*]}: $(cd "$source_dir" && shellcheck -x -f gcc "${scripts[@]}" 2>&1 | head -n 5)" \
    bash -c 'cd "$1" && shift && shellcheck -x "$@" >/dev/null 2>&1' _ "$source_dir" "${scripts[@]}"
}

# Every function case_NAME is a case (tests/CMakeLists.txt makes a ctest test of each).
declare -F "case_$case_name" >/dev/null || { echo "unknown case '$case_name'" >&2; exit 2; }
"case_$case_name"
[ "$failures" -eq 0 ] || { echo "$failures check(s) failed" >&2; exit 1; }
