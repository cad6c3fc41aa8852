#!/usr/bin/env bash
# The real tessel40 with a B+B anemometer 8903 on a pty: tessel40.sh BUILD
#
# The project hytec8903.prj holds the "B+B Messgeräte" driver set to "Anemometer 8903" on COM 7,
# its K2 and K1 on a Y/t recorder (curves 1 and 2, recording from the first falling edge of a
# clock on its REC) and on a data recorder (file HYTEC in the program's "Data" folder, a line
# each falling edge of that clock, two decimals). The fake (messgeraete.py, case hytec8903)
# sends " 5.678    12.5 C" and CR every half second: K1 the wind speed 12.5 read through its
# extracted number, K2 5.678. The project was written by the program itself (components placed,
# wired and saved through the main window), every wire apart from the others. tessel40 runs from
# a copy of BUILD/bin with a port table of its own, opens the project with /RUN under Xvfb
# (display :50 .. :55, the first free one) for 15 s and is ended by SIGTERM. Prints one verdict
# line over the recorder's file; the screenshot, the file and the logs stay in
# ${TESSEL_RIG_AUSGABE:-/tmp/tessel-rig-messgeraete}/hytec8903. Needs Xvfb and imagemagick.
set -euo pipefail

if [ $# -ne 1 ]; then
  echo "usage: $0 BUILD" >&2
  exit 2
fi
build="$(cd "$1" && pwd)"
fall=hytec8903
hier="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
. "$hier/anzeige.sh"
fakes="$hier/messgeraete.py"
lauf_s=15

for p in Xvfb import python3; do
  command -v "$p" >/dev/null || { echo "$fall: $p is missing (apt-get install xvfb imagemagick)" >&2; exit 2; }
done
[ -x "$build/bin/tessel40" ] || { echo "$fall: no $build/bin/tessel40" >&2; exit 2; }

run="${TESSEL_RIG_AUSGABE:-/tmp/tessel-rig-messgeraete}/$fall"
rm -rf "$run"
mkdir -p "$run/xdg"
chmod 700 "$run/xdg"
cp -r "$build/bin" "$run/prog"
mkdir -p "$run/prog/Settings" "$run/prog/Data"
printf '[COM]\nCOM7=%s\n' "$run/ttyMESSGERAET" >"$run/prog/Settings/COMPORTS.INI"
cp "$hier/hytec8903.prj" "$run/"

pids=()
aufraeumen() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
}
trap aufraeumen EXIT

python3 "$fakes" fake "$fall" "$run" >"$run/fake.out" 2>&1 &
pids+=($!)
for _ in $(seq 100); do [ -e "$run/ttyMESSGERAET" ] && break; sleep 0.1; done
[ -e "$run/ttyMESSGERAET" ] || { echo "$fall: the fake made no pty" >&2; exit 1; }

anzeigeStarten 1280x1024x24

(cd "$run" && exec env QT_QPA_PLATFORM=xcb XDG_CONFIG_HOME="$run/config" XDG_RUNTIME_DIR="$run/xdg" \
  "$run/prog/tessel40" "$run/hytec8903.prj" /RUN) >"$run/tessel40.log" 2>&1 &
programm=$!
pids+=("$programm")
sleep "$lauf_s"
import -window root "$run/$fall.png"
kill -TERM "$programm" 2>/dev/null || true
for _ in $(seq 100); do kill -0 "$programm" 2>/dev/null || break; sleep 0.1; done

# The recorder's lines: K1 and K2, each as the program writes a number.
datei="$(ls "$run"/prog/Data/HYTEC* 2>/dev/null | head -1 || true)"
[ -n "$datei" ] || { echo "$fall: FAIL no recorder file in $run/prog/Data"; exit 1; }
python3 - "$datei" <<'PY'
import collections, re, sys
zeilen = [z.strip() for z in open(sys.argv[1], encoding="latin-1") if z.strip()]
paare = collections.Counter()
for z in zeilen:
    w = [float(x.replace(",", ".")) for x in re.split(r"[;\t ]+", z) if x]
    paare[tuple(w[:2])] += 1
# The recorder writes two decimals.
def richtig(p):
    return abs(p[0] - 12.5) < 0.006 and abs(p[1] - 5.678) < 0.006
gut = sum(n for p, n in paare.items() if richtig(p))
andere = {p: n for p, n in paare.items() if not richtig(p)}
# The first lines come before the instrument's length is known (its first two frames): 0 0.
anlauf = andere.pop((0.0, 0.0), 0)
print(f"hytec8903: {'PASS' if gut and not andere else 'FAIL'} {len(zeilen)} lines, {gut} K1 = 12.5 and K2 = 5.678, "
      f"{anlauf} before the first frame (0 0), others: {andere or 'none'}")
sys.exit(0 if gut and not andere else 1)
PY
