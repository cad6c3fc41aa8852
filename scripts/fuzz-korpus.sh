#!/usr/bin/env bash
# Adds to tests/fuzz/corpus/ the seeds the tests write (TESSEL_FUZZ_KORPUS): the records, ini
# files, byte lists, project files and texts of one normal test run. Seeds are named by their
# SHA-1, so a seed already there is not doubled, and what a fuzzing campaign kept stays. Builds
# into build/ (or $TESSEL_BUILD_DIR) first.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${TESSEL_BUILD_DIR:-$root/build}"
"$root/scripts/build.sh"
korpus="$root/tests/fuzz/corpus"
neu="$(mktemp -d)"
trap 'rm -rf "$neu"' EXIT
cd "$build"
TESSEL_FUZZ_KORPUS="$neu" QT_QPA_PLATFORM=offscreen ctest -LE "fuzz|shots" --parallel "$(nproc)" --timeout 300 >/dev/null
for d in "$neu"/*/; do
  ziel=$(basename "$d")
  mkdir -p "$korpus/$ziel"
  cp -n "$d"* "$korpus/$ziel/"
done
du -sh "$korpus" "$korpus"/*
