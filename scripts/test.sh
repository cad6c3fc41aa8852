#!/usr/bin/env bash
# Installs what is missing, builds and runs every test.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/deps.sh"
# A unity build (16 files a unit) costs a fraction of one file a unit; the build folder keeps
# the choice, so scripts/build.sh goes on building the same way.
"$root/scripts/build.sh" -DCMAKE_UNITY_BUILD=ON -DCMAKE_UNITY_BUILD_BATCH_SIZE=16 "$@"
build="${TESSEL_BUILD_DIR:-$root/build}"
cd "$build"
# The screenshot writers (label "shots") write pictures and test nothing: left out.
QT_QPA_PLATFORM=offscreen ctest -LE shots --output-on-failure --parallel "$(nproc)" --timeout 300
