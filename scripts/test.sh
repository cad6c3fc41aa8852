#!/usr/bin/env bash
# Installs what is missing, builds and runs every test.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/deps.sh"
# The same build as scripts/run.sh makes (build.sh chooses it), so neither builds twice.
"$root/scripts/build.sh" "$@"
build="${TESSEL_BUILD_DIR:-$root/build}"
cd "$build"
# The screenshot writers (label "shots") write pictures and test nothing: left out. Most tests
# wait on devices, sockets and clocks far more than they compute (the answer tables use a few
# percent of a core), so two run on each core.
QT_QPA_PLATFORM=offscreen ctest -LE shots --output-on-failure --parallel "$(( $(nproc) * 2 ))" --timeout 300
