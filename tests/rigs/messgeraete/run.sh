#!/usr/bin/env bash
# The real gaugette against a misbehaving meter: run.sh BUILD CASE
#
# CASE is one of vc850 vc870 vc940 vc608 vc850usb vc850vorn vc870vorn vc850usbvorn vc940teil
# vc940rauschen1 vc940rauschen2 vc850sekunde (messgeraete.py, FAELLE). The meter is a fake
# on a pty named as COM7 in a port table of the run's own (or, for the USB cable, the preloaded
# HID stand-in of BUILD/tests/support); gaugette reads it from its settings file, records 20 s at
# 0.1 s a sample (or the case's own time base) under Xvfb (display :50 .. :55, the first free
# one), saves the chart and is
# ended. Prints one verdict line; the chart file, a screenshot and the logs stay in
# ${TESSEL_RIG_AUSGABE:-/tmp/tessel-rig-messgeraete}/CASE. Needs Xvfb, xdotool and imagemagick.
set -euo pipefail

if [ $# -ne 2 ]; then
  echo "usage: $0 BUILD CASE   (CASE: vc850 vc870 vc940 vc608 vc850usb vc850vorn vc870vorn vc850usbvorn" \
       "vc940teil vc940rauschen1 vc940rauschen2 vc850sekunde)" >&2
  exit 2
fi
build="$(cd "$1" && pwd)"
fall="$2"
hier="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
. "$hier/anzeige.sh"
fakes="$hier/messgeraete.py"
aufnahme_s=20

for p in Xvfb xdotool import python3; do
  command -v "$p" >/dev/null || { echo "$fall: $p is missing (apt-get install xvfb xdotool imagemagick)" >&2; exit 2; }
done
[ -x "$build/bin/gaugette" ] || { echo "$fall: no $build/bin/gaugette" >&2; exit 2; }

run="${TESSEL_RIG_AUSGABE:-/tmp/tessel-rig-messgeraete}/$fall"
rm -rf "$run"
mkdir -p "$run/prog" "$run/xdg"
chmod 700 "$run/xdg"
# gaugette keeps its port table beside itself: a copy of its own, so the build folder stays as it is.
cp "$build/bin/gaugette" "$run/prog/"
python3 "$fakes" vorbereiten "$fall" "$run"

pids=()
aufraeumen() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  rm -f "$run/prog/gaugette"
}
trap aufraeumen EXIT

umgebung=(QT_QPA_PLATFORM=xcb XDG_CONFIG_HOME="$run/config" XDG_RUNTIME_DIR="$run/xdg")
if [ -f "$run/hid.skript" ]; then
  preload="$build/tests/support/libtessel_hidpreload.so"
  [ -f "$preload" ] || { echo "$fall: no $preload (build the tests)" >&2; exit 2; }
  umgebung+=(LD_PRELOAD="$preload" TESSEL_HID_SKRIPT="$run/hid.skript")
else
  python3 "$fakes" fake "$fall" "$run" >"$run/fake.out" 2>&1 &
  pids+=($!)
  for _ in $(seq 100); do [ -e "$run/ttyMESSGERAET" ] && break; sleep 0.1; done
  [ -e "$run/ttyMESSGERAET" ] || { echo "$fall: the fake made no pty" >&2; exit 1; }
fi

anzeigeStarten 1024x768x24

(cd "$run" && exec env "${umgebung[@]}" "$run/prog/gaugette") >"$run/gaugette.log" 2>&1 &
gaugette=$!
pids+=("$gaugette")

fenster="$(timeout 30 xdotool search --sync --onlyvisible --name '^Gaugette 4\.0$' | head -1)" || true
[ -n "$fenster" ] || { echo "$fall: FAIL gaugette showed no window" ; exit 1; }
# The meter's first frames come in; a box now would be a settings file or a port refused.
sleep 2
klicken() { xdotool mousemove --window "$fenster" "$1" "$2" click 1; }
bildschirm() { import -window root "$run/$1.png"; }
for w in $(xdotool search --onlyvisible --name '.' 2>/dev/null); do
  if [ "$w" != "$fenster" ]; then
    bildschirm "$fall"
    echo "$fall: FAIL a box before the recording: $(xdotool getwindowname "$w")"
    exit 1
  fi
done

# The tool bar's buttons, 25 pixels above the window's bottom edge (no window manager, so the
# window is the client area): Start, Stop, zoom to all, save; the time base's up arrow at its left.
eval "$(xdotool getwindowgeometry --shell "$fenster")"
leiste=$((HEIGHT - 25))
for _ in $(seq "$(python3 "$fakes" zeitbasis "$fall")"); do
  klicken 91 $((HEIGHT - 34))
  sleep 0.3
done
start_s="$(date +%s.%N)"
klicken 127 "$leiste"
touch "$run/gestartet"
sleep "$aufnahme_s"
klicken 169 "$leiste"
sleep 0.5
klicken 345 "$leiste"
sleep 0.5
bildschirm "$fall"

klicken 521 "$leiste"
dialog="$(timeout 10 xdotool search --sync --onlyvisible --name 'Speichern unter|Save As|Enregistrer' | head -1)" || true
[ -n "$dialog" ] || { echo "$fall: FAIL no save dialog"; exit 1; }
xdotool windowfocus --sync "$dialog"
xdotool type --delay 5 "$run/aufnahme.GRF"
xdotool key Return
for _ in $(seq 100); do [ -s "$run/aufnahme.GRF" ] && break; sleep 0.1; done

# A signal ends gaugette as closing its window does.
kill -TERM "$gaugette" 2>/dev/null || true
for _ in $(seq 50); do kill -0 "$gaugette" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$gaugette" 2>/dev/null; then
  echo "(gaugette did not end on SIGTERM within 5 s; killed)" >>"$run/gaugette.log"
  kill -KILL "$gaugette" 2>/dev/null || true
fi

python3 "$fakes" urteil "$fall" "$run" "$run/aufnahme.GRF" "$start_s"
