#!/usr/bin/env bash
# Makes tests/fuzz/corpus/ anew from the seeds the tests write (TESSEL_FUZZ_KORPUS): the records,
# ini files, byte lists and project files of one normal test run. Builds into build/ (or
# $TESSEL_BUILD_DIR) first.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${TESSEL_BUILD_DIR:-$root/build}"
"$root/scripts/build.sh"
korpus="$root/tests/fuzz/corpus"
rm -rf "$korpus"
mkdir -p "$korpus"
cd "$build"
TESSEL_FUZZ_KORPUS="$korpus" QT_QPA_PLATFORM=offscreen ctest -LE fuzz --parallel "$(nproc)" --timeout 300 >/dev/null
du -sh "$korpus" "$korpus"/*
