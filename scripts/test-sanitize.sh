#!/usr/bin/env bash
# Runs the engine's tests once more under AddressSanitizer and UndefinedBehaviorSanitizer: the
# headless libraries' tests, where records from files and devices are parsed, the chart files'
# tests, the web server's tests of clients that misbehave on real sockets, runs whose drivers
# wait while the user stops, types and scrolls, and the corpus replay of every fuzz target
# (tests/fuzz), the main window's project loader included.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${TESSEL_ASAN_BUILD_DIR:-$root/build-asan}"
"$root/scripts/deps.sh"
export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1
# A unity build (16 files a unit): this second build of the tree costs a fraction of a plain one,
# so helpers in anonymous namespaces need names unique across their library.
# Line tables are all a sanitizer's report needs (file, line, function); full debug information
# would cost most of this build's time.
cmake -S "$root" -B "$build" -G Ninja -DTESSEL_SANITIZE=ON -DTESSEL_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_CXX_FLAGS_DEBUG=-g1 -DCMAKE_C_FLAGS_DEBUG=-g1 -DCMAKE_UNITY_BUILD=ON -DCMAKE_UNITY_BUILD_BATCH_SIZE=16 >/dev/null
targets=(test_platform test_base test_hardware test_core test_drivers_serial test_drivers_usb test_hwlist test_panel_recorders test_gaugette)
# The web server's tests against hostile clients, pipelining readers, raced files and guessing addresses (test_webserver
# with these names only: its other tests start browsers and programs).
webserver_filter='HttpServerHostile*:HttpServerTurns*:LoginUnderAttack*:HttpInterfaceTest.ARaced*:HttpInterfaceTest.OnlyAnnounced*:HttpLimitsTest.*'
# The main window's runs with boards that wait in every step: stopped and clicked at while they
# wait, the circuit's pace beside them, and a stream of keys and wheel notches; starts stopped at
# every step by every way, input held during a start, and projects loaded by every way while a
# start or a run holds the circuit (test_app with these names only).
app_filter='LaufTest.TheStopAndAPanelClickComeBeforeAnyOfTenWaitingDriversStepsTwice:LaufTest.WhileBoardsWaitTheCircuitKeepsItsPaceAndTheStopStillComesAtOnce:LaufTest.AStreamOfKeysAndWheelNotchesKeepsNoWaitingDriverFromItsSteps'
app_filter+=':LaufTest.EscapeDuringARunStartEndsItAfterTheStepInProgress:LaufTest.AStopAtEveryStepOfAStartEndsItThereAndClosesWhatItOpened'
app_filter+=':LaufTest.TheWindowWithTheKeyboardKeepsItThroughAStartAndAStop:LaufTest.InputHeldDuringAStartActsOnlyOnceItHasEnded'
app_filter+=':LaufTest.AProjectLoadedOrReplacedDuringAStartOrARunWaitsForItsEnd:LaufTest.ADialogThatAStartOpensGetsTheOperatorsAnswer'
cmake --build "$build" --parallel "$(nproc)" --target "${targets[@]}" test_webserver test_app fuzz_replay
export QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1
# The answer simulation's fault episodes: a few a row here (what they find is the plain run's;
# the sanitizers look at the same code paths), every one in the plain run.
export TESSEL_ANTWORTSIM_EPISODEN=10
# The web server's clients and the waiting boards spend their time waiting on sockets and clocks:
# they run beside the other programs, the web server's tests in four shards. Each one's output is
# shown whole once it has ended.
logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT
beside=()
daneben() {
  local name=$1
  shift
  # errexit holds in the subshell too: the status is caught, or a failing test would leave none.
  (rc=0; "$@" >"$logs/$name.log" 2>&1 || rc=$?; echo "$rc" >"$logs/$name.rc") &
  beside+=("$name")
}
for shard in 0 1 2 3; do
  GTEST_TOTAL_SHARDS=4 GTEST_SHARD_INDEX=$shard daneben "test_webserver, hostile clients, part $((shard + 1)) of 4" \
    "$build/tests/test_webserver" --gtest_brief=1 --gtest_filter="$webserver_filter"
done
daneben "test_app, waiting boards stopped, starts stopped, projects loaded" "$build/tests/test_app" --gtest_brief=1 --gtest_filter="$app_filter"
failed=0
for t in "${targets[@]}"; do
  exe=$(find "$build/tests" -maxdepth 1 -type f -name "$t" | head -1)
  echo "== $t (sanitizers)"
  "$exe" --gtest_brief=1 || failed=1
done
echo "== fuzz corpus replay (sanitizers)"
(cd "$build" && ctest -L fuzz --output-on-failure --parallel "$(nproc)") || failed=1
wait
for name in "${beside[@]}"; do
  echo "== $name (sanitizers)"
  cat "$logs/$name.log"
  [ "$(cat "$logs/$name.rc")" = 0 ] || failed=1
done
exit "$failed"
