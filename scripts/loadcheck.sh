#!/usr/bin/env bash
# Runs test programs on a small, busy machine: pinned to a few cores (0 and 1), two tests a core,
# beside busy loops on the same cores, for some rounds; with --stall the test processes are also
# stopped for 2 s every few seconds, as a machine that stalls stops them. A test that waits for
# what it expects passes here; one that counts on wall-clock gaps or a quiet time does not.
#
#   scripts/loadcheck.sh [options] PROGRAM[:REGEX] ...
#     PROGRAM          a test program's name (test_drivers_usb); :REGEX narrows it to the tests
#                      whose names match (test_app:LaufTest)
#     -n, --rounds N   rounds (1)
#     --stall          stop the tests for 2 s every 3 to 6 s
#     --cpus LIST      the cores, as taskset takes them (0,1)
#     --per-core K     tests at a time on each core (2)
#     --busy B         busy loops beside them (4)
#     --build DIR      the build folder ($TESSEL_BUILD_DIR or build)
#     --log DIR        where each round's ctest output goes (BUILD/loadcheck)
#     --exclude REGEX  leaves out the tests whose names match (ctest -E), in every program
#
# Prints a line for each round (tests, failures, seconds, the failed tests) and exits non-zero
# when a round failed or did not run every test it names. The programs must be built.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${TESSEL_BUILD_DIR:-$root/build}"
runden=1 stall=0 cpus=0,1 jeKern=2 busy=4 log="" ohne=()
programme=()
while (($#)); do
  case "$1" in
    -n|--rounds) runden="$2"; shift 2 ;;
    --stall) stall=1; shift ;;
    --cpus) cpus="$2"; shift 2 ;;
    --per-core) jeKern="$2"; shift 2 ;;
    --busy) busy="$2"; shift 2 ;;
    --build) build="$2"; shift 2 ;;
    --log) log="$2"; shift 2 ;;
    --exclude) ohne=(-E "$2"); shift 2 ;;
    -h|--help) sed -n '2,21p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    -*) echo "unknown option $1" >&2; exit 2 ;;
    *) programme+=("$1"); shift ;;
  esac
done
((${#programme[@]})) || { echo "which test programs? (see --help)" >&2; exit 2; }
build="$(cd "$build" && pwd)"
log="${log:-$build/loadcheck}"
mkdir -p "$log"
kerne=$(taskset -c "$cpus" nproc)
parallel=$((kerne * jeKern))

# Programs without a narrowing run in one ctest, so the pool stays full across them.
ganz=() teile=()
for p in "${programme[@]}"; do
  if [[ $p == *:* ]]; then teile+=("$p"); else ganz+=("$p"); fi
done
laeufe=()
if ((${#ganz[@]})); then
  laeufe+=("-L ^($(IFS='|'; echo "${ganz[*]}"))\$")
fi
for p in "${teile[@]}"; do
  laeufe+=("-L ^${p%%:*}\$ -R ${p#*:}")
done

# ctest takes each program's list of tests from the program itself when it starts and finds the
# program newer than its list. Several ctests doing that at once (loadchecks started side by
# side after a build) wrote one list over another: a round then ran some tests twice and left
# others out, and said nothing. One loadcheck at a time brings the lists up to date, a list that
# does not hold exactly the program's tests is made again, and every round must run them all.
auflisten() { ctest --test-dir "$build" -N "$@" 2>&1 | sed -n 's/^Total Tests: //p'; }
{
  flock 9
  for p in "${programme[@]}"; do
    name=${p%%:*}
    programm=$(find "$build" -type f -name "$name" -perm -u+x -print -quit)
    liste=$(find "$build" -name "$name\[1\]_tests.cmake" -print -quit)
    [[ -n $programm ]] || { echo "loadcheck: no program $name in $build" >&2; exit 2; }
    hat=$(QT_QPA_PLATFORM=offscreen "$programm" --gtest_list_tests 2>/dev/null | grep -c '^  ' || true)
    gelistet=$(auflisten -L "^$name\$")
    if [[ $gelistet != "$hat" && -n $liste ]]; then
      rm -f "$liste"
      gelistet=$(auflisten -L "^$name\$")
    fi
    [[ $gelistet == "$hat" ]] || { echo "loadcheck: ctest lists $gelistet tests of $name, it has $hat" >&2; exit 2; }
  done
} 9>"$build/.loadcheck-lists.lock"
erwartet=0
for lauf in "${laeufe[@]}"; do
  # shellcheck disable=SC2086 # the run's ctest arguments are split on purpose
  erwartet=$((erwartet + $(auflisten $lauf "${ohne[@]}" -LE shots)))
done

schleifen=() ctestPid="" stopper=""
# Stops the processes below ctest (the tests, and what they started) for 2 s, now and then.
anhalten() {
  local ziel="$1" pids=()
  # Whatever ends this loop, nothing it stopped stays stopped.
  trap 'kill -CONT "${pids[@]}" 2>/dev/null; exit 0' TERM
  while kill -0 "$ziel" 2>/dev/null; do
    sleep $((3 + RANDOM % 4))
    pids=()
    local neu=("$ziel") p
    while ((${#neu[@]})); do
      local kinder=()
      for p in "${neu[@]}"; do
        mapfile -t -O "${#kinder[@]}" kinder < <(pgrep -P "$p" || true)
      done
      pids+=("${kinder[@]}")
      neu=("${kinder[@]}")
    done
    ((${#pids[@]})) || continue
    kill -STOP "${pids[@]}" 2>/dev/null || true
    sleep 2
    kill -CONT "${pids[@]}" 2>/dev/null || true
  done
}
aufraeumen() {
  if [[ -n $stopper ]]; then kill "$stopper" 2>/dev/null || true; wait "$stopper" 2>/dev/null || true; fi
  if [[ -n $ctestPid ]]; then kill "$ctestPid" 2>/dev/null || true; fi
  if ((${#schleifen[@]})); then kill "${schleifen[@]}" 2>/dev/null || true; fi
  return 0
}
trap aufraeumen EXIT
trap 'exit 130' INT TERM

for ((i = 0; i < busy; ++i)); do
  taskset -c "$cpus" bash -c 'while :; do :; done' &
  schleifen+=($!)
done

echo "loadcheck: ${programme[*]}: $runden round(s) on cores $cpus, $parallel tests at a time beside $busy busy loops$( ((stall)) && echo ', stopped 2 s every 3-6 s')"
fehlrunden=0
for ((r = 1; r <= runden; ++r)); do
  datei="$log/round-$r.log"
  : >"$datei"
  anfang=$SECONDS
  tests=0 fehler=0 namen=()
  for lauf in "${laeufe[@]}"; do
    # shellcheck disable=SC2086 # the run's ctest arguments are split on purpose
    taskset -c "$cpus" ctest --test-dir "$build" $lauf "${ohne[@]}" -LE shots --parallel "$parallel" --timeout 300 \
      --output-on-failure >>"$datei" 2>&1 &
    ctestPid=$!
    if ((stall)); then
      anhalten "$ctestPid" &
      stopper=$!
    fi
    wait "$ctestPid" || true
    ctestPid=""
    if [[ -n $stopper ]]; then
      kill "$stopper" 2>/dev/null || true
      wait "$stopper" 2>/dev/null || true
      stopper=""
    fi
  done
  # ctest's summary lines: "N tests failed out of M", then the failed tests' names.
  while read -r n m; do
    tests=$((tests + m)) fehler=$((fehler + n))
  done < <(sed -n 's/.* \([0-9]\+\) tests failed out of \([0-9]\+\)$/\1 \2/p' "$datei")
  mapfile -t namen < <(sed -n '/^The following tests FAILED:/,/^[^[:space:]]/s/^[[:space:]]\+[0-9]\+ - \([^ ]*\) (.*$/\1/p' "$datei")
  if ((tests != erwartet)); then
    namen+=("(ran $tests of $erwartet tests)")
    fehler=$((fehler + 1))
  fi
  ((fehler)) && fehlrunden=$((fehlrunden + 1))
  echo "round $r/$runden: $tests tests, $fehler failed, $((SECONDS - anfang)) s${namen[*]:+: ${namen[*]}} ($datei)"
done
echo "loadcheck: $fehlrunden of $runden round(s) failed"
((fehlrunden == 0))
