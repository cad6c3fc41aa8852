#!/usr/bin/env bash
# Runs one fuzz target under libFuzzer for the given number of seconds (default 60):
#   scripts/fuzz.sh <target> [seconds]
# where <target> is a <target>_fuzz.cpp of tests/fuzz/ (typedstream, projekt, weblinklines ...).
# Builds everything with clang and TESSEL_FUZZ into build-fuzz/ (or $TESSEL_FUZZ_BUILD_DIR), with
# $TESSEL_JOBS compile jobs (default: one per core), starts from tests/fuzz/corpus/<target>/ (and
# the examples for the project loaders) in a working corpus of its own, and leaves what it finds
# in build-fuzz/funde/<target>/. The limits are the ones every reader must keep: one second and
# 256 MB per input of up to 32 kB.
#   scripts/fuzz.sh --merge <target>
# replaces tests/fuzz/corpus/<target>/ by the fewest inputs of it and of the working corpus that
# reach the same coverage (libFuzzer's -merge=1), so the corpus the tests replay stays small.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
mischen=0
if [ "${1:-}" = "--merge" ]; then
  mischen=1
  shift
fi
ziel="${1:?target: the name of a tests/fuzz/<name>_fuzz.cpp}"
sekunden="${2:-60}"
build="${TESSEL_FUZZ_BUILD_DIR:-$root/build-fuzz}"

"$root/scripts/deps.sh"
# clang and its libFuzzer runtime (libclang_rt.fuzzer, in libclang-rt-14-dev on Debian 12).
fehlt=()
for p in clang libclang-rt-14-dev; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || fehlt+=("$p")
done
if ((${#fehlt[@]})); then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${fehlt[@]}"
fi

export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DTESSEL_FUZZ=ON -DTESSEL_TESTS=OFF \
  -DTESSEL_BENCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --parallel "${TESSEL_JOBS:-$(nproc)}" --target "fuzz_$ziel"

korpus="$build/korpus/$ziel"
funde="$build/funde/$ziel"
mkdir -p "$korpus" "$funde"
if compgen -G "$root/tests/fuzz/corpus/$ziel/*" >/dev/null; then
  cp -n "$root/tests/fuzz/corpus/$ziel"/* "$korpus"/
fi
case "$ziel" in
projekt | form1datei) cp -n "$root"/examples/*.prj "$korpus"/ ;;
esac

export QT_QPA_PLATFORM=offscreen LC_ALL=C.UTF-8
if ((mischen)); then
  neu="$(mktemp -d)"
  trap 'rm -rf "$neu"' EXIT
  mkdir -p "$root/tests/fuzz/corpus/$ziel"
  ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}" "$build/tests/fuzz/fuzz_$ziel" -merge=1 -timeout=1 -rss_limit_mb=256 \
    -max_len=32768 "$neu" "$root/tests/fuzz/corpus/$ziel" "$korpus"
  rm -f "$root/tests/fuzz/corpus/$ziel"/*
  cp "$neu"/* "$root/tests/fuzz/corpus/$ziel/"
  du -sh "$root/tests/fuzz/corpus/$ziel"
  exit 0
fi
# AddressSanitizer holds back 256 MB of freed memory by default, and keeps every allocation's
# call stack: through Qt (built without frame pointers) the stacks are partly garbage, all
# different, and that store alone outgrows the limit in minutes. Both would count against the
# 256 MB limit, so the quarantine is small and two frames are kept. Qt's caches are reported as
# leaks, so leaks are left to the memory limit.
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0:quarantine_size_mb=16:malloc_context_size=2}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1}"
cd "$funde"
# Inputs of every length up to 32 kB from the start: counts and sizes that cost only with many
# records behind them would otherwise wait for the length limit to grow.
exec "$build/tests/fuzz/fuzz_$ziel" "$korpus" -max_total_time="$sekunden" -timeout=1 -rss_limit_mb=256 \
  -max_len=32768 -len_control=0 -artifact_prefix="$funde/" -print_final_stats=1
