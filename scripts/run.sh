#!/usr/bin/env bash
# Installs what is missing, builds, and starts tessel40 with a project running (the example
# unless another project is given). Without a display it runs under Xvfb.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/deps.sh"
"$root/scripts/build.sh"
build="${TESSEL_BUILD_DIR:-$root/build}"
projekt="$(realpath "${1:-$root/examples/zaehler.prj}")"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1280x1024x24" "$build/app/tessel40" "$projekt" /RUN
fi
exec "$build/app/tessel40" "$projekt" /RUN
