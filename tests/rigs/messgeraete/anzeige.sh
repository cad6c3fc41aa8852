# Sourced by the meter rig's scripts: starts Xvfb on the first free display of :50 .. :55 at the
# geometry given (e.g. 1024x768x24), adds its pid to `pids`, exports DISPLAY. Needs `run` and `fall`.
anzeigeStarten() {
  local n x
  for n in 50 51 52 53 54 55; do
    [ -e "/tmp/.X$n-lock" ] && continue
    Xvfb ":$n" -screen 0 "$1" -nolisten tcp >"$run/xvfb.log" 2>&1 &
    x=$!
    for _ in $(seq 50); do [ -S "/tmp/.X11-unix/X$n" ] && break; sleep 0.1; done
    if kill -0 "$x" 2>/dev/null && [ -S "/tmp/.X11-unix/X$n" ]; then
      pids+=("$x")
      export DISPLAY=":$n"
      return 0
    fi
  done
  echo "$fall: no free display :50 .. :55" >&2
  exit 1
}
