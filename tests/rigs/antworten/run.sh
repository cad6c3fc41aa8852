#!/usr/bin/env bash
# Runs one acceptance case of the real tessel40 against the device fakes:
#   tests/rigs/antworten/run.sh BUILD CASE      (CASE: late-restart, stray, output, turn-dlp, turn-six, output-ft,
#                                                stray-from-10s, stray-slow, stray-usb, stray-late-dlp,
#                                                stray-late-six, stopped-start[-fast|-slow])
# stopped-start needs the K8055 stand-in of BUILD (target tessel_rig_usb_k8055d).
# Prints one verdict line per (sub-)case with its figures, then the details.
set -euo pipefail
hier="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
if [ $# -ne 2 ]; then
  echo "usage: $0 BUILD CASE   (CASE: late-restart, late-restart-fast, late-restart-slow, stray, output, output-ft, turn-dlp, turn-six, stray-from-10s, stray-slow, stray-usb, stray-late-dlp, stray-late-six, stopped-start, stopped-start-fast, stopped-start-slow)" >&2
  exit 2
fi
for p in Xvfb xdotool import; do
  if ! command -v "$p" >/dev/null; then
    echo "$p is missing: apt-get install xvfb xdotool imagemagick" >&2
    exit 2
  fi
done
exec python3 -B "$hier/rig.py" "$1" "$2"
