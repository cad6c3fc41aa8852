#!/usr/bin/env bash
# Configures and builds into build/ (or $TESSEL_BUILD_DIR). Extra arguments go to CMake.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${TESSEL_BUILD_DIR:-$root/build}"
# Lets ccache hit across clones in different folders.
export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1
# One build configuration serves run.sh and test.sh alike: a unity build (16 files a unit) costs
# a fraction of one file a unit. A build folder keeps the choice it was first made with, so a
# folder configured otherwise by hand stays as it is.
standard=()
if ! grep -q '^CMAKE_UNITY_BUILD:' "$build/CMakeCache.txt" 2>/dev/null; then
  standard=(-DCMAKE_UNITY_BUILD=ON -DCMAKE_UNITY_BUILD_BATCH_SIZE=16)
fi
cmake -S "$root" -B "$build" -G Ninja "${standard[@]}" "$@" >/dev/null
cmake --build "$build" --parallel "$(nproc)"
