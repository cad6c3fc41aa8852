#!/usr/bin/env bash
# Installs what is missing, builds, and starts tessel40 with a project running (the example
# unless another project is given). Without a display it runs under Xvfb and says, once its
# window is up, how to look at it.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/deps.sh"
"$root/scripts/build.sh"
build="${TESSEL_BUILD_DIR:-$root/build}"
projekt="$(realpath "${1:-$root/examples/zaehler.prj}")"
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  exec "$build/bin/tessel40" "$projekt" /RUN
fi

# Inside xvfb-run: DISPLAY and XAUTHORITY name the virtual screen and its key.
exec xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
  "$@" &
  programm=$!
  trap "kill \$programm 2>/dev/null" INT TERM
  for _ in $(seq 150); do
    xwininfo -root -tree 2>/dev/null | grep -q "Tessel Vorrak" && break
    kill -0 "$programm" 2>/dev/null || break
    sleep 0.2
  done
  if kill -0 "$programm" 2>/dev/null; then
    cat <<EOF

tessel40 runs on the virtual display $DISPLAY (no screen here; Ctrl+C ends it). To look at it:
  screenshot:  DISPLAY=$DISPLAY XAUTHORITY=$XAUTHORITY import -window root tessel40.png
               (imagemagick; xwd -root -out tessel40.xwd of x11-apps takes the same two settings)
  live view:   x11vnc -display $DISPLAY -auth $XAUTHORITY -localhost -forever -nopw
               (Debian package x11vnc), then a VNC viewer on localhost:5900

EOF
  fi
  wait "$programm"
' tessel40 "$build/bin/tessel40" "$projekt" /RUN
