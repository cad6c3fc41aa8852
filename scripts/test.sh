#!/usr/bin/env bash
# Installs what is missing, builds and runs every test.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/deps.sh"
# The same build as scripts/run.sh makes (build.sh chooses it), so neither builds twice.
"$root/scripts/build.sh" "$@"
build="${TESSEL_BUILD_DIR:-$root/build}"
cd "$build"
# The screenshot writers (label "shots") write pictures and test nothing: left out.
QT_QPA_PLATFORM=offscreen ctest -LE shots --output-on-failure --parallel "$(nproc)" --timeout 300
