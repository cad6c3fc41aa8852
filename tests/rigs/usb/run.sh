#!/bin/bash
# The USB rig: the real tessel40 of a build folder on a virtual display, its devices played by
# the vendor-library stand-ins (tests/rigs/usb/CMakeLists.txt) and the preloaded HID device
# (tests/support/hidpreload), keys pressed as a user does (the window focused with xdotool, the
# key sent through XTEST by taste.py, which notes when it went).
#
#   tests/rigs/usb/run.sh BUILD CASE
#
#   BUILD  the build folder whose bin/tessel40 runs
#   CASE   stops  for each vendor-library family a project with one device whose every library
#                 call blocks 10 ms, in fast mode: Escape 10 times (F9 between); per family the
#                 times from the key to the library's close and the calls in between
#          oak    an Oak digital I/O module with outputs set by the circuit, unplugged for 3 s
#                 during the run and plugged back in: the reports it received after the replug,
#                 and whether its outputs are the circuit's; a screenshot
#          relais an Oak relay board whose relays the circuit holds steady (0 and 2 on), unplugged
#                 for 3 s during the run: the reports after the replug, and whether the relays
#                 are the circuit's again; a screenshot
#          k8055  a K8055 whose library fails for 10 s, works for 6 s, fails again for 6 s and
#                 works again: the log's lines about it and a screenshot of its notice in each phase
#          me4600 an ME-4600 whose outputs follow a clock: its inputs' reads a second with a
#                 healthy library, then with one that refuses every output write (its stand-in
#                 records every call, which costs both runs alike)
#          delib  a DELIB module with a Digital In component (reading 0xa4, 0x5a from the window's
#                 middle) and a Digital Out one (DO1 on a 100 ms clock, DO2..DO8 showing the DI's
#                 IN2..IN8): a healthy run, then one whose DO write fails from 2 s on and works
#                 again after the window: the DI's reads and the DO's writes a second in each
#                 window, the DI bits of the bytes written or tried, the log's lines about the
#                 module, and screenshots; fails when the DI beside the failing DO reads at less
#                 than half its healthy pace, a byte carries other DI bits than the read ones, or
#                 the log does not tell the failure and the return once each
#          me4600-kanal  an ME-4600 with four analog inputs of their own values (new ones from the
#                 window's middle), each shown on the analog output of its number: a healthy run,
#                 then one whose channel 0 read fails from 2 s on and works again after the
#                 window: each channel's reads a second, the volts each output wrote and when,
#                 the log's lines about the card, and screenshots; fails when a channel of 1-3
#                 reads at less than half its healthy pace, an output's last volts are not its
#                 input's, or the log does not tell the failure and the return once each
#          start  every family of the table in one project (each driver's outputs on one clock),
#                 every call blocking 10 ms: Escape during a run's start, after a different
#                 number of the start's calls each time and once during the PMD's board search;
#                 per key the time to the start's last call, and the drivers opened after it
#          rad    ten K8055 boards whose every call blocks 10 ms, and 60 wheel notches each on a
#                 fader's knob, a knob's dot, a lying slider's knob and a hex selector's "+" arrow
#                 on the running panel (sent through XTEST); the element values the run kept
#                 (its settings file) before and after, and screenshots
#          tempo  what a blocking board costs the circuit: a K8055 whose outputs show a counter
#                 of a 100 ms clock, every call blocking 50 ms (the periods the passes saw
#                 against the time); then the every-family project at 10 ms a call (how often
#                 the K8055's driven outputs change)
#          all    stops and oak
#
# Environment: RIG_BUILD, the build folder holding the rig's stand-ins and project writer
# (target tessel_rig_usb; default BUILD); RIG_DISPLAY (default :56); RIG_OUT, the folder for the
# logs, projects and screenshot (default a new folder under /tmp); RIG_FAMILIES, the families
# of "stops" to run (default all); RIG_STOPS (default 10); RIG_TEMPO_S, the seconds of each
# "tempo" run (default 20); RIG_SEKUNDEN, the measured window of "me4600" (default 8), "delib" and
# "me4600-kanal" (default 15).
# Needs Xvfb, xdotool and imagemagick's import. Prints the figures; exits 1 when a stop took
# longer than 0.3 s, a family never ran, or the Oak's outputs were not restored.

set -u
BUILD=$(cd "${1:?usage: run.sh BUILD stops|oak|relais|k8055|me4600|delib|me4600-kanal|start|rad|tempo|all}" && pwd)
CASE=${2:?usage: run.sh BUILD stops|oak|relais|k8055|me4600|delib|me4600-kanal|start|rad|tempo|all}
RIG_BUILD=$(cd "${RIG_BUILD:-$BUILD}" && pwd)
DISPLAY_NR=${RIG_DISPLAY:-:56}
STOPS=${RIG_STOPS:-10}
OUT=${RIG_OUT:-$(mktemp -d /tmp/rig-usb.XXXXXX)}
mkdir -p "$OUT"
PY=/usr/bin/python3
HIER=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
LIBS=$RIG_BUILD/tests/rigs/usb/lib
PROJEKT=$RIG_BUILD/tests/rigs/usb/tessel_rig_usb_projekt
PRELOAD=$RIG_BUILD/tests/support/libtessel_hidpreload.so
PROGRAMM=$BUILD/bin/tessel40

for f in "$PROGRAMM" "$PROJEKT" "$PRELOAD"; do
    [ -x "$f" ] || [ -f "$f" ] || { echo "missing: $f (build target tessel_rig_usb)"; exit 2; }
done
for t in Xvfb xdotool import; do
    command -v $t >/dev/null || { echo "missing: $t (apt-get install xvfb xdotool imagemagick)"; exit 2; }
done

XVFB_PID=
TESSEL_PID=
aufraeumen() {
    [ -n "$TESSEL_PID" ] && kill -9 "$TESSEL_PID" 2>/dev/null
    [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null
}
trap aufraeumen EXIT

# A display of our own.
Xvfb "$DISPLAY_NR" -screen 0 1280x1024x24 -nolisten tcp >"$OUT/xvfb.log" 2>&1 &
XVFB_PID=$!
export DISPLAY=$DISPLAY_NR
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
xdpyinfo >/dev/null 2>&1 || { echo "Xvfb did not start on $DISPLAY_NR"; exit 2; }

jetzt() { date +%s.%N; }

# A program folder of its own for each run (a hard link to the built program, its settings,
# and only the library under test in lib/), so nothing is written into the build folder.
programmordner() { # folder library...
    local ordner=$1
    shift
    rm -rf "$ordner"
    mkdir -p "$ordner/lib" "$ordner/Settings" "$ordner/home"
    chmod 700 "$ordner/home"
    ln "$PROGRAMM" "$ordner/tessel40" 2>/dev/null || cp "$PROGRAMM" "$ordner/tessel40"
    local e
    for e in "$BUILD"/bin/*; do
        case $(basename "$e") in tessel40 | lib | Settings | Backup.prj) ;; *) ln -s "$e" "$ordner/" ;; esac
    done
    for e in "$@"; do cp "$LIBS/$e" "$ordner/lib/"; done
    printf '[Speed]\nFast=1\n' >"$ordner/Settings/SPEED.INI"
}

# Starts the program on a project, running at once.
starten() { # folder project [env...]
    local ordner=$1 prj=$2
    shift 2
    env HOME="$ordner/home" XDG_CONFIG_HOME="$ordner/home/.config" XDG_RUNTIME_DIR="$ordner/home" \
        QT_QPA_PLATFORM=xcb LC_ALL=C.UTF-8 "$@" "$ordner/tessel40" "$prj" /RUN >"$ordner/programm.log" 2>&1 &
    TESSEL_PID=$!
}

beenden() {
    [ -z "$TESSEL_PID" ] && return
    kill -TERM "$TESSEL_PID" 2>/dev/null
    for _ in $(seq 100); do kill -0 "$TESSEL_PID" 2>/dev/null || break; sleep 0.1; done
    kill -9 "$TESSEL_PID" 2>/dev/null
    wait "$TESSEL_PID" 2>/dev/null
    TESSEL_PID=
}

# The front panel's window; the keys go there, as in the laufwechsel test.
fenster() {
    xdotool search --name '^Frontplatte' 2>/dev/null | head -n1
}

fenster_da() { [ -n "$(fenster)" ]; }

# Presses a key in the front panel (taste.py); with a file, appends "<label> <after> <before>"
# to it, the times just after and just before the key went to the X server.
taste() { # key [file label]
    local w zeiten
    w=$(fenster)
    [ -n "$w" ] || return 1
    xdotool windowfocus --sync "$w" 2>/dev/null
    zeiten=$($PY "$HIER/taste.py" "$1") || return 1
    [ $# -ge 3 ] && echo "$3 $zeiten" >>"$2"
    return 0
}

# Lines of a call file that contain the text.
zaehlen() { # file text
    if [ -f "$1" ]; then grep -c -- "$2" "$1"; else echo 0; fi
}

warten_bis() { # seconds command...
    local bis=$(( $(date +%s) + $1 ))
    shift
    while [ "$(date +%s)" -lt "$bis" ]; do
        "$@" && return 0
        sleep 0.02
    done
    return 1
}

mehr_als() { # file text count
    [ "$(zaehlen "$1" "$2")" -gt "$3" ]
}

# --- stops ------------------------------------------------------------------------------------

# family | driver class | device | library file | a call of each run's start | the close call
# ("-": the device stays open after a stop; the stop then counts up to the last call) | the
# stand-in's script, lines separated by ";"
FAMILIEN=(
    "K8055|TK8055|0|libk8055d.so|OpenDevice(|CloseDevice(|"
    "K8061|TK8061|0|libk8061.so|OpenDevice(|CloseDevices(|"
    "b32e|TEasyBus|1|libb32e.so|EBOpenCom(|EBCloseCom(|"
    "CH341|TCH341A|0|libch341.so|CH341OpenDevice(|CH341CloseDevice(|"
    "CH341-ADC|TQUIRBA_ADC|0|libch341.so|CH341OpenDevice(|CH341CloseDevice(|"
    "Relvo9|TRelvo9|0|librelvo9.so|CH341OpenDevice(|CH341CloseDevice(|"
    "FTDI-UIO88|TUIO88|1|libftd2xx.so|FT_OpenEx(|FT_Close(|daten devices ELV USB-I/O-Interface;daten serials UIO-7"
    "FTDI-UAD8|TUAD8|1|libftd2xx.so|FT_Open|FT_Close(|daten devices ELV USB-AD-Wandler"
    "FTDI-UDA7|TUDA7|1|libftd2xx.so|FT_Open|FT_Close(|daten devices ELV USB-DA-Wandler"
    "FTDI-CSI8|TELV_CSI8|1|libftd2xx.so|FT_Open|FT_Close(|daten devices ELV CSI 8"
    "FTDI-Super4|TSuper4Rel|1|libftd2xx.so|FT_Open|FT_Close(|daten devices TCTEC USB RELAY"
    "FTDI-Top16|TTop16|1|libftd2xx.so|FT_Open|FT_Close(|daten devices TCTEC TOP16DIO"
    "ftlib|TRoboInterface|1|libftlib.so|OpenFtUsbDevice(|CloseFtDevice(|"
    "IO-Warrior|TWarrior|1|libiowkit.so|IowKitGetDeviceHandle(|-|"
    "Phidgets|TPhidgets_IFK|345|libphidget21.so|CPhidget_open(|CPhidget_close(|"
    "CP2110|TVC880|1|libslabhidtouart.so|HidUart_Open(|HidUart_Close(|wert HidUart_GetNumDevices.count 1;daten HidUart_GetString.0 CP2110 HID USB-to-UART Bridge"
    "HygroSens-REL|THT_USB_REL|0|libusb8io.so|OpenDevice(0|CloseDevice(0|wert OpenDevice.0 256"
    "HygroSens-32|THT_USB_32In32Out|0|libusb32io.so|OpenDevice(0|CloseDevice(0|wert OpenDevice.0 512"
    "Deditec|TDEDITEC_ReadDI|7|libdelib.so|DapiOpenModule(|DapiCloseModule(|"
    "Quancom|TQuancom_ReadDI|1|libqlib32.so|QAPIExtOpenCard(|QAPIExtCloseCard(|"
    "ETDL|TETDL_ReadDI|1|libetdl.so|ETDL_Connect(|ETDL_Disconnect(|"
    "LabJack-U12|TLabJack_U12|1|libljacklm.so|AISample(|-|"
    "LabJack-U3|TLabJack_U3|1|liblabjackud.so|OpenLabJack(|CloseLabJack(|"
    "OpenLayers|TOpenLayer_DIN|1|liboldaapi32.so|olDaInitialize(|olDaTerminate(|daten olDaEnumBoards.names DT9812"
    "PMD-1208LS|TPMD1208LS|1|libcbw.so|cbAIn(|-|daten cbGetBoardName.1 PMD-1208LS"
    "HygroSens-8841|THT_USB_8841|0|libusb8ioadd.so|SetDeviceEnabled(0|-|wert OpenDevice.0 1024"
)

stops_familie() { # table line
    local name klasse geraet lib auf zu skript
    IFS='|' read -r name klasse geraet lib auf zu skript <<<"$1"
    local ordner=$OUT/stops/$name
    programmordner "$ordner" $lib
    local prj=$ordner/$name.prj
    QT_QPA_PLATFORM=offscreen "$PROJEKT" "$prj" "$klasse" "$geraet" >"$ordner/projekt.txt" 2>&1 || {
        echo "$name: the project could not be written: $(cat "$ordner/projekt.txt")"
        return 1
    }
    tr ';' '\n' <<<"$skript" >"$ordner/skript.txt"
    local aufrufe=$ordner/aufrufe.txt tasten=$ordner/tasten.txt
    : >"$tasten"
    starten "$ordner" "$prj" TESSEL_STANDIN_PROTOKOLL="$aufrufe" TESSEL_STANDIN_ZEITEN=1 \
        TESSEL_STANDIN_DAUER_MS=10 TESSEL_STANDIN_SKRIPT="$ordner/skript.txt"
    if ! warten_bis 60 mehr_als "$aufrufe" "$auf" 0 || ! warten_bis 30 fenster_da; then
        echo "$name: the run never opened the device (see $ordner)"
        beenden
        return 1
    fi
    local i offen
    for i in $(seq "$STOPS"); do
        # Let the run go on a while; a different moment for every key.
        sleep "$($PY -c "print(0.6 + 0.047 * $i)")"
        local geschlossen
        geschlossen=$(zaehlen "$aufrufe" "$zu")
        taste Escape "$tasten" key || { echo "$name: the key could not be pressed (no front panel window?)"; break; }
        # The stop is done when the device is closed (or, for a library the program keeps open
        # to its end, when it has been quiet for a second).
        [ "$zu" != - ] && warten_bis 5 mehr_als "$aufrufe" "$zu" "$geschlossen"
        sleep 1
        [ "$i" -eq "$STOPS" ] && break
        offen=$(zaehlen "$aufrufe" "$auf")
        taste F9 "$tasten" start
        warten_bis 30 mehr_als "$aufrufe" "$auf" "$offen" || echo "$name: run $((i + 1)) did not open the device"
    done
    echo "ende $(jetzt) $(jetzt)" >>"$tasten"
    beenden
    $PY - "$name" "$aufrufe" "$tasten" "$zu" <<'PY'
import sys
name, aufrufe, tasten, zu = sys.argv[1:5]
calls = []
for line in open(aufrufe, errors="replace"):
    t, _, call = line.rstrip("\n").partition(" ")
    try:
        calls.append((float(t), call))
    except ValueError:
        pass
# Each line: label, time after the key, time before it.
events = [(f[0], float(f[1]), float(f[2])) for f in (l.split() for l in open(tasten)) if len(f) == 3]
spanne = [nach - vor for kind, nach, vor in events if kind == "key"]
stops, between, quiet, missing = [], [], [], 0
for k, (kind, t, _) in enumerate(events):
    if kind != "key":
        continue
    # The calls of this stop: up to the next key's start (the F9 of the next run).
    until = events[k + 1][2] if k + 1 < len(events) else float("inf")
    after = [(tc, c) for tc, c in calls if t < tc < until]
    last = max((tc for tc, _ in after), default=t)
    quiet.append(last - t)
    close = last if zu == "-" else next((tc for tc, c in after if c.startswith(zu)), None)
    if close is None:
        missing += 1
        continue
    stops.append(close - t)
    between.append(sum(1 for tc, c in after if tc < close))
def fig(v):
    v = sorted(v)
    return "min %.3f  median %.3f  max %.3f" % (v[0], v[len(v) // 2], v[-1]) if v else "-"
print("%-15s stops %2d  key->%s [s]: %s" % (name, len(stops), "last call" if zu == "-" else "close", fig(stops)))
print("%-15s        each: %s" % ("", " ".join("%.3f" % s for s in stops) or "-"))
print("%-15s        calls between key and %s: %s" % ("", "last call" if zu == "-" else "close", " ".join(map(str, between)) or "-"))
if zu != "-":
    print("%-15s        key->last call [s]: %s%s" % ("", fig(quiet), ("; no close after %d keys" % missing) if missing else ""))
print("%-15s        (each key sent within %.1f ms)" % ("", 1000 * max(spanne, default=0)))
sys.exit(0 if stops and not missing and max(stops) <= 0.3 else 1)
PY
}

fall_stops() {
    local fehler=0 zeile wahl=${RIG_FAMILIES:-}
    echo "== stops: $STOPS x Escape per family, every library call blocking 10 ms, fast mode"
    for zeile in "${FAMILIEN[@]}"; do
        if [ -n "$wahl" ] && [[ " $wahl " != *" ${zeile%%|*} "* ]]; then continue; fi
        stops_familie "$zeile" || fehler=1
    done
    return $fehler
}

# --- oak --------------------------------------------------------------------------------------

fall_oak() {
    local ordner=$OUT/oak
    programmordner "$ordner"
    local prj=$ordner/oak.prj
    echo "== oak: digital I/O module, unplugged for 3 s during the run"
    QT_QPA_PLATFORM=offscreen "$PROJEKT" "$prj" oak >"$ordner/projekt.txt" 2>&1 || {
        echo "oak: the project could not be written: $(cat "$ordner/projekt.txt")"
        return 1
    }
    local erwartet
    erwartet=$(sed -n 's/^expected outputs //p' "$ordner/projekt.txt")
    # The module: vendor 1B67, product 16; it sends an input report of 32 bytes by itself.
    local gezogen=$ordner/gezogen berichte=$ordner/berichte.txt
    cat >"$ordner/hid.txt" <<EOF
device /dev/hidraw-rig-oak 1b67 0010 Oak Digital IO
send 00$(printf '00%.0s' $(seq 32))
unplugged $gezogen
EOF
    starten "$ordner" "$prj" LD_PRELOAD="$PRELOAD" TESSEL_HID_SKRIPT="$ordner/hid.txt" TESSEL_HID_PROTOKOLL="$berichte"
    if ! warten_bis 60 mehr_als "$berichte" " write " 0; then
        echo "oak: the module got no output report (see $ordner)"
        beenden
        return 1
    fi
    sleep 2
    local gezogen_um wieder_um
    gezogen_um=$(jetzt)
    touch "$gezogen"
    sleep 3
    wieder_um=$(jetzt)
    rm -f "$gezogen"
    sleep 5
    import -display "$DISPLAY_NR" -window root "$OUT/oak.png" 2>/dev/null
    local ende
    ende=$(jetzt)
    beenden
    $PY - "$berichte" "$gezogen_um" "$wieder_um" "$erwartet" "$ende" <<'PY'
import sys
datei, weg, wieder, erwartet, ende = sys.argv[1], float(sys.argv[2]), float(sys.argv[3]), sys.argv[4], float(sys.argv[5])
soll = dict(p.split("=") for p in erwartet.split())
lines = []
for l in open(datei):
    f = l.split()
    lines.append((float(f[0]), f[1:]))
def show(t0, rows):
    for t, f in rows:
        print("  %+7.3f s  %s" % (t - t0, " ".join(f)))
print("reports before the unplug (first run):")
show(lines[0][0], [r for r in lines if r[0] < weg][:12])
print("while unplugged: %d refused, %d opens tried" % (sum(1 for t, f in lines if weg <= t < wieder and "refused" in f),
      sum(1 for t, f in lines if weg <= t < wieder and f[0] == "open")))
nach = [r for r in lines if wieder <= r[0] < ende]
print("reports after the replug, up to the program's end (time from the replug):")
show(wieder, nach[:20])
if len(nach) > 20:
    print("  ... %d more" % (len(nach) - 20))
feat = {}
out = None
for t, f in nach:
    if f[0] == "feature" and "refused" not in f and len(f) > 1:
        b = bytes.fromhex(f[1])
        if len(b) > 6 and b[3] == 1:
            feat[b[4]] = b[6]
    if f[0] == "write" and "refused" not in f and len(f) > 1:
        b = bytes.fromhex(f[1])
        if len(b) >= 6:
            out = {"A": b[1], "B": b[3], "C": b[5]}
names = {1: "LED", 2: "direction A", 3: "direction B", 4: "direction C", 5: "mode A", 6: "mode B", 7: "mode C"}
print("settings after the replug: " + (", ".join("%s=%02x" % (names.get(k, k), v) for k, v in sorted(feat.items())) or "none"))
ok_dir = all(k in feat for k in (2, 3, 4, 5, 6, 7))
print("directions and output modes sent again: %s" % ("yes" if ok_dir else "NO"))
if out is None:
    print("outputs after the replug: none sent; the circuit's: %s" % erwartet)
    ok_out = False
else:
    ist = " ".join("%s=%02x" % (k, out[k]) for k in "ABC")
    ok_out = all(int(soll[k], 16) == out[k] for k in "ABC")
    print("outputs after the replug: %s; the circuit's: %s -> %s" % (ist, erwartet, "equal" if ok_out else "DIFFERENT"))
sys.exit(0 if ok_dir and ok_out else 1)
PY
    local rc=$?
    echo "screenshot: $OUT/oak.png"
    return $rc
}

# --- relais -----------------------------------------------------------------------------------

fall_relais() {
    local ordner=$OUT/relais
    programmordner "$ordner"
    local prj=$ordner/relais.prj
    echo "== relais: Oak relay board with steady relays, unplugged for 3 s during the run"
    QT_QPA_PLATFORM=offscreen "$PROJEKT" "$prj" oakrelais >"$ordner/projekt.txt" 2>&1 || {
        echo "relais: the project could not be written: $(cat "$ordner/projekt.txt")"
        return 1
    }
    local erwartet
    erwartet=$(sed -n 's/^expected report //p' "$ordner/projekt.txt")
    local gezogen=$ordner/gezogen berichte=$ordner/berichte.txt
    printf 'device /dev/hidraw-rig-relais 1b67 000d Oak 4 Rel\nunplugged %s\n' "$gezogen" >"$ordner/hid.txt"
    starten "$ordner" "$prj" LD_PRELOAD="$PRELOAD" TESSEL_HID_SKRIPT="$ordner/hid.txt" TESSEL_HID_PROTOKOLL="$berichte"
    if ! warten_bis 60 mehr_als "$berichte" " write " 0; then
        echo "relais: the board got no output report (see $ordner)"
        beenden
        return 1
    fi
    sleep 3
    local gezogen_um wieder_um ende
    gezogen_um=$(jetzt)
    touch "$gezogen"
    sleep 3
    wieder_um=$(jetzt)
    rm -f "$gezogen"
    sleep 6
    import -display "$DISPLAY_NR" -window root "$OUT/relais.png" 2>/dev/null
    ende=$(jetzt)
    beenden
    grep -a 'Oak' "$ordner/programm.log" | sed 's/^/  log: /'
    $PY - "$berichte" "$gezogen_um" "$wieder_um" "$erwartet" "$ende" <<'PY'
import sys
datei, weg, wieder, erwartet, ende = sys.argv[1], float(sys.argv[2]), float(sys.argv[3]), sys.argv[4], float(sys.argv[5])
lines = [(float(f[0]), f[1:]) for f in (l.split() for l in open(datei)) if f]
def show(t0, rows):
    for t, f in rows:
        print("  %+7.3f s  %s" % (t - t0, " ".join(f)))
vor = [r for r in lines if r[0] < weg]
print("reports before the unplug: %d (the first at the start, then one a second while the relays hold)" % len(vor))
show(vor[0][0], vor[:6])
print("while unplugged:")
show(weg, [r for r in lines if weg <= r[0] < wieder])
nach = [r for r in lines if wieder <= r[0] < ende]
print("after the replug (time from the replug):")
show(wieder, nach[:12])
out = [f[1] for t, f in nach if f[0] == "write" and "refused" not in f and len(f) > 1]
print("relays after the replug: %s; the circuit's: %s -> %s" % (out[-1] if out else "none sent", erwartet,
      "equal" if out and out[-1] == erwartet else "DIFFERENT"))
sys.exit(0 if out and out[-1] == erwartet else 1)
PY
    local rc=$?
    echo "screenshot: $OUT/relais.png"
    return $rc
}

# --- k8055 ------------------------------------------------------------------------------------

# The stand-in reads its script again when it changes: each phase of a run replaces it whole.
skript_setzen() { # script file, lines
    printf '%b' "$2" >"$1.neu" && mv "$1.neu" "$1"
}

fall_k8055() {
    local ordner=$OUT/k8055
    programmordner "$ordner" libk8055d.so
    local prj=$ordner/k8055.prj skript=$ordner/skript.txt
    echo "== k8055: the library fails for 10 s, works, fails again, works"
    QT_QPA_PLATFORM=offscreen "$PROJEKT" "$prj" TK8055 0 >"$ordner/projekt.txt" 2>&1 || {
        echo "k8055: the project could not be written: $(cat "$ordner/projekt.txt")"
        return 1
    }
    skript_setzen "$skript" ""
    starten "$ordner" "$prj" TESSEL_STANDIN_SKRIPT="$skript"
    warten_bis 30 fenster_da || { echo "k8055: no window"; beenden; return 1; }
    sleep 2
    echo "  $(date +%T.%N | cut -c1-12) fails"
    skript_setzen "$skript" 'wert ReadAllDigital -1\n'
    sleep 10
    import -display "$DISPLAY_NR" -window root "$OUT/k8055-1-faellt.png" 2>/dev/null
    echo "  $(date +%T.%N | cut -c1-12) works"
    skript_setzen "$skript" ""
    sleep 6
    import -display "$DISPLAY_NR" -window root "$OUT/k8055-2-wieder.png" 2>/dev/null
    echo "  $(date +%T.%N | cut -c1-12) fails again"
    skript_setzen "$skript" 'wert ReadAllDigital -1\n'
    sleep 6
    import -display "$DISPLAY_NR" -window root "$OUT/k8055-3-faellt-wieder.png" 2>/dev/null
    echo "  $(date +%T.%N | cut -c1-12) works"
    skript_setzen "$skript" ""
    sleep 4
    import -display "$DISPLAY_NR" -window root "$OUT/k8055-4-wieder.png" 2>/dev/null
    beenden
    echo "log lines about the board:"
    grep -a 'K8055' "$ordner/programm.log" | grep -av 'geladen' | sed 's/^/  /'
    echo "screenshots: $OUT/k8055-*.png"
    [ "$(grep -ac 'K8055 #0: keine Antwort' "$ordner/programm.log")" -eq 2 ] &&
        [ "$(grep -ac 'K8055 #0: antwortet wieder' "$ordner/programm.log")" -eq 2 ]
}

# --- me4600 -----------------------------------------------------------------------------------

fall_me4600() {
    local lauf sekunden=${RIG_SEKUNDEN:-8} fehler=0
    echo "== me4600: inputs' reads a second, healthy card against one whose output write fails ($sekunden s each)"
    for lauf in gesund ausgang_fehlt; do
        local ordner=$OUT/me4600-$lauf
        programmordner "$ordner" libme4000.so
        local prj=$ordner/me4600.prj aufrufe=$ordner/aufrufe.txt
        QT_QPA_PLATFORM=offscreen "$PROJEKT" "$prj" TME4600 0 >"$ordner/projekt.txt" 2>&1 || {
            echo "me4600: the project could not be written"
            return 1
        }
        if [ $lauf = ausgang_fehlt ]; then
            echo "wert me4000AOSingle 1" >"$ordner/skript.txt"
        else
            : >"$ordner/skript.txt"
        fi
        starten "$ordner" "$prj" TESSEL_STANDIN_PROTOKOLL="$aufrufe" TESSEL_STANDIN_ZEITEN=1 \
            TESSEL_STANDIN_SKRIPT="$ordner/skript.txt"
        warten_bis 60 mehr_als "$aufrufe" "me4000AISingle(" 0 || { echo "me4600: no reads"; beenden; return 1; }
        sleep 2
        local von bis
        von=$(jetzt)
        sleep "$sekunden"
        bis=$(jetzt)
        beenden
        $PY - "$lauf" "$aufrufe" "$von" "$bis" <<'PY' || fehler=1
import sys
lauf, datei, von, bis = sys.argv[1], sys.argv[2], float(sys.argv[3]), float(sys.argv[4])
n = {"me4000AISingle(": 0, "me4000AOSingle(": 0}
for l in open(datei, errors="replace"):
    t, _, c = l.partition(" ")
    try:
        t = float(t)
    except ValueError:
        continue
    if von <= t < bis:
        for k in n:
            if c.startswith(k):
                n[k] += 1
d = bis - von
print("  %-14s inputs' reads %8.0f a second, output writes %6.0f a second" % (lauf, n["me4000AISingle("] / d,
      n["me4000AOSingle("] / d))
PY
    done
    return $fehler
}

# --- delib / me4600-kanal ---------------------------------------------------------------------

# The pace of the calls in one run's window: per pattern the calls a second, the median, 99th
# percentile and longest gap between two of them, and, for a pattern with a group, the values it
# caught. Each rate is also appended to the figures file as "<phase> <label> <rate>".
takt_auswerten() { # call file, from, to, figures file, phase, then "label=regex"...
    $PY - "$@" <<'PY'
import re, sys
datei, von, bis, zahlen, phase = sys.argv[1], float(sys.argv[2]), float(sys.argv[3]), sys.argv[4], sys.argv[5]
muster = [a.split("=", 1) for a in sys.argv[6:]]
zeiten = {n: [] for n, _ in muster}
werte = {n: {} for n, _ in muster}
for l in open(datei, errors="replace"):
    t, _, c = l.rstrip("\n").partition(" ")
    try:
        t = float(t)
    except ValueError:
        continue
    if not von <= t < bis:
        continue
    for n, m in muster:
        r = re.match(m, c)
        if r:
            zeiten[n].append(t)
            if r.groups():
                werte[n][r.group(1)] = werte[n].get(r.group(1), 0) + 1
d = bis - von
with open(zahlen, "a") as f:
    for n, _ in muster:
        z = zeiten[n]
        g = sorted(b - a for a, b in zip(z, z[1:]))
        luecke = "gaps: median %5.1f, 99%% %6.1f, max %6.1f ms" % (1000 * g[len(g) // 2], 1000 * g[int(len(g) * 0.99)],
                                                                  1000 * g[-1]) if g else "no gaps"
        w = ", ".join("%s x%d" % kv for kv in sorted(werte[n].items(), key=lambda kv: -kv[1])[:4])
        print("    %-20s %7.1f /s (%6d in %4.1f s; %s)%s" % (n, len(z) / d, len(z), d, luecke, ("\n      values: " + w) if w else ""))
        f.write("%s %s %.3f\n" % (phase, n.replace(" ", "_"), len(z) / d))
PY
}

# Whether each healthy function kept its pace beside the failing one: its rate in the failing
# window is at least half the healthy run's (the figures file's lines of the two phases).
takt_vergleichen() { # figures file, healthy phase, failing phase, label...
    $PY - "$@" <<'PY'
import sys
datei, gesund, faellt = sys.argv[1:4]
r = {}
for l in open(datei):
    p, n, v = l.split()
    r[(p, n)] = float(v)
fehler = 0
for n in sys.argv[4:]:
    k = n.replace(" ", "_")
    a, b = r.get((gesund, k), 0), r.get((faellt, k), 0)
    ok = a > 0 and b >= a / 2
    fehler += not ok
    print("  %-20s healthy %7.1f /s, beside the failing one %7.1f /s: factor %.2f%s" % (n, a, b, b / a if a else 0, "" if ok else "  SLOWED"))
sys.exit(1 if fehler else 0)
PY
}

# The log's lines about a device; with a third argument, whether there is exactly one "does
# not respond" and one "responds again".
meldungen() { # log, pattern[, check]
    local nicht wieder
    grep -a "$2" "$1" | grep -av 'geladen' | sed 's/^/      /'
    [ -n "${3:-}" ] || return 0
    nicht=$(grep -a "$2" "$1" | grep -ac 'antwortet nicht')
    wieder=$(grep -a "$2" "$1" | grep -ac 'antwortet wieder')
    echo "    told: failing $nicht time(s), back $wieder time(s)"
    [ "$nicht" -eq 1 ] && [ "$wieder" -eq 1 ]
}

# Starts one run of a measured case: its program folder with the stand-in library, the project
# the project writer makes for `art`, the stand-in's script with `werte`, every call recorded with
# its time; waits for the first `aufruf` and the window. Sets the caller's ordner, aufrufe, skript.
mess_start() { # case, run, library, project kind, first call, script values
    local fall=$1 lauf=$2 bibliothek=$3 art=$4 aufruf=$5 werte=$6
    ordner=$OUT/$fall-$lauf aufrufe=$OUT/$fall-$lauf/aufrufe.txt skript=$OUT/$fall-$lauf/skript.txt
    programmordner "$ordner" "$bibliothek"
    local prj=$ordner/$art.prj
    QT_QPA_PLATFORM=offscreen "$PROJEKT" "$prj" "$art" >"$ordner/projekt.txt" 2>&1 || {
        echo "$fall: the project could not be written: $(cat "$ordner/projekt.txt")"
        return 1
    }
    skript_setzen "$skript" "$werte"
    starten "$ordner" "$prj" TESSEL_STANDIN_PROTOKOLL="$aufrufe" TESSEL_STANDIN_ZEITEN=1 TESSEL_STANDIN_SKRIPT="$skript"
    if ! warten_bis 60 mehr_als "$aufrufe" "$aufruf" 0 || ! warten_bis 30 fenster_da; then
        echo "$fall: no reads (see $ordner)"
        beenden
        return 1
    fi
}

# One run's measured window, 2 s after its reads began: with `fehlt` (a script line making one
# call fail) that call fails from 1 s before the window; a screenshot half-way, then the second
# values (with the failure kept) for the other half; with `fehlt` the call then works again and
# a screenshot follows 5 s later. Sets the caller's von, wechsel, bis (the window and its middle),
# faellt, wieder and nachher (the failure's start, its end and 5 s after; 0 and empty without).
messfenster() { # script file, values, second values, failing line or "", screenshot prefix, run, seconds
    local skript=$1 werte=$2 werte2=$3 fehlt=$4 bild=$5 lauf=$6 sekunden=$7
    faellt=0 wieder=0 nachher=
    sleep 2
    if [ -n "$fehlt" ]; then
        faellt=$(jetzt)
        skript_setzen "$skript" "$werte$fehlt"
        sleep 1
    fi
    von=$(jetzt)
    sleep "$((sekunden / 2))"
    import -display "$DISPLAY_NR" -window root "$bild-$lauf.png" 2>/dev/null
    wechsel=$(jetzt)
    skript_setzen "$skript" "$werte2$fehlt"
    sleep "$((sekunden - sekunden / 2))"
    bis=$(jetzt)
    if [ -n "$fehlt" ]; then
        wieder=$(jetzt)
        skript_setzen "$skript" "$werte2"
        sleep 5
        import -display "$DISPLAY_NR" -window root "$bild-wieder.png" 2>/dev/null
        nachher=$(jetzt)
    fi
}

fall_delib() {
    local sekunden=${RIG_SEKUNDEN:-15} lauf fehler=0 zahlen=$OUT/delib-zahlen.txt
    local di='wert DapiDIGet8 0xa4\n' di2='wert DapiDIGet8 0x5a\n'
    : >"$zahlen"
    echo "== delib: a DELIB module (RO-USB #0) with a Digital In and a Digital Out component; the DI reads"
    echo "   0xa4, from the window's middle 0x5a; the DO shows a 100 ms clock on DO1 and the DI's IN2..IN8"
    echo "   on DO2..DO8 ($sekunden s a window)"
    for lauf in gesund do_faellt; do
        local ordner aufrufe skript
        mess_start delib "$lauf" libdelib.so delib "DapiDIGet8(" "$di" || return 1
        local von bis wechsel faellt wieder nachher fehlt=
        # The DO's write fails (DapiGetLastError answers 5 after it), the DI's read does not.
        [ $lauf = do_faellt ] && fehlt='wert DapiDOSet8.fehler 5\n'
        messfenster "$skript" "$di" "$di2" "$fehlt" "$OUT/delib" "$lauf" "$sekunden"
        beenden
        echo "  $lauf:"
        takt_auswerten "$aufrufe" "$von" "$bis" "$zahlen" "$lauf" "DI reads=DapiDIGet8\(" \
            "DO write attempts=DapiDOSet8\([0-9]+,[0-9]+,([0-9]+)\)"
        if [ $lauf = do_faellt ]; then
            echo "    after the write works again:"
            takt_auswerten "$aufrufe" "$wieder" "$nachher" "$zahlen" wieder "DI reads=DapiDIGet8\(" \
                "DO writes=DapiDOSet8\([0-9]+,[0-9]+,([0-9]+)\)"
        fi
        # The DI's value the circuit got: each written byte but the run's first ones carries it in
        # its upper seven bits, 0xa4 before the change, 0x5a from shortly after it.
        $PY - "$aufrufe" "$wechsel" <<'PY' || fehler=1
import re, sys
wechsel = float(sys.argv[2])
w = []
for l in open(sys.argv[1], errors="replace"):
    m = re.match(r"(\S+) DapiDOSet8\(\d+,\d+,(\d+)\)", l)
    if m:
        w.append((float(m.group(1)), int(m.group(2))))
vor = [v for t, v in w[3:] if t < wechsel]
nach = [(t, v) for t, v in w if t >= wechsel]
erst = next((t for t, v in nach if v & 0xFE == 0x5A), None)
falsch_vor = [v for v in vor if v & 0xFE != 0xA4]
falsch_nach = [v for t, v in nach if erst is not None and t >= erst and v & 0xFE != 0x5A]
print("    bytes written or tried: %d before the DI's change, IN2..IN8 other than 0xa4's in %d; %d after it, the first"
      " with 0x5a's %s, other than 0x5a's from then on in %d"
      % (len(vor), len(falsch_vor), len(nach), "%.0f ms after the change" % (1000 * (erst - wechsel)) if erst else "NEVER",
         len(falsch_nach)))
sys.exit(1 if falsch_vor or falsch_nach or erst is None or len(vor) < 4 else 0)
PY
        echo "    log lines about DELIB:"
        meldungen "$ordner/programm.log" 'DELIB' "$fehlt" || fehler=1
    done
    echo "  the DI beside the failing DO:"
    takt_vergleichen "$zahlen" gesund do_faellt "DI reads" || fehler=1
    echo "screenshots: $OUT/delib-gesund.png $OUT/delib-do_faellt.png $OUT/delib-wieder.png"
    return $fehler
}

fall_me4600_kanal() {
    local sekunden=${RIG_SEKUNDEN:-15} lauf fehler=0 zahlen=$OUT/me4600-kanal-zahlen.txt
    # Each channel's digits: 0.15625, 0.625, 1.25 and 1.875 V in the channels' 2.5 V range; from
    # the window's middle 0.390625, 0.3125, 0.9375 and 1.5625 V.
    local werte='wert me4000AISingle.0 0x1000\nwert me4000AISingle.1 0x4000\nwert me4000AISingle.2 0x8000\nwert me4000AISingle.3 0xc000\n'
    local werte2='wert me4000AISingle.0 0x2800\nwert me4000AISingle.1 0x2000\nwert me4000AISingle.2 0x6000\nwert me4000AISingle.3 0xa000\n'
    local kanaele=("channel 0 reads=me4000AISingle\(0,0," "channel 1 reads=me4000AISingle\(0,1,"
        "channel 2 reads=me4000AISingle\(0,2," "channel 3 reads=me4000AISingle\(0,3,"
        "digits converted=me4000AIDigitToVolt\(([0-9]+),")
    : >"$zahlen"
    echo "== me4600-kanal: an ME-4600 with four analog inputs (AD0..AD3 shown on DA0..DA3; new values from"
    echo "   the window's middle), healthy, then only channel 0's read failing ($sekunden s a window)"
    for lauf in gesund kanal0_faellt; do
        local ordner aufrufe skript
        mess_start me4600-kanal "$lauf" libme4000.so me4600kanal "me4000AISingle(" "$werte" || return 1
        local von bis wechsel faellt wieder nachher fehlt=
        [ $lauf = kanal0_faellt ] && fehlt='wert me4000AISingle.status.0 5\n'
        messfenster "$skript" "$werte" "$werte2" "$fehlt" "$OUT/me4600-kanal" "$lauf" "$sekunden"
        beenden
        echo "  $lauf:"
        takt_auswerten "$aufrufe" "$von" "$bis" "$zahlen" "$lauf" "${kanaele[@]}"
        if [ $lauf = kanal0_faellt ]; then
            echo "    after channel 0 works again:"
            takt_auswerten "$aufrufe" "$wieder" "$nachher" "$zahlen" wieder "${kanaele[@]}"
        fi
        # The volts the circuit got from each input, as the output of its number wrote them: every
        # write of the run, with its time from the run's first call; each output's last one is its
        # input's second value.
        $PY - "$aufrufe" "$faellt" "$wechsel" "$wieder" <<'PY' || fehler=1
import re, sys
faellt, wechsel, wieder = float(sys.argv[2]), float(sys.argv[3]), float(sys.argv[4])
t0, schreiben = None, []
for l in open(sys.argv[1], errors="replace"):
    t, _, c = l.rstrip("\n").partition(" ")
    t = float(t)
    t0 = t if t0 is None else t0
    m = re.match(r"me4000AOSingle\(0,(\d),0x[0-9a-f]+,\d+,\d+,(\d+)\)", c)
    if m:
        schreiben.append((t, int(m.group(1)), int(m.group(2))))
soll = {0: 0.390625, 1: 0.3125, 2: 0.9375, 3: 1.5625}
letzter = {}
print("    (%sthe inputs' values changed at %+.3f s%s)" % ("channel 0 failing from %+.3f s, " % (faellt - t0) if faellt else "",
      wechsel - t0, ", channel 0 works again at %+.3f s" % (wieder - t0) if wieder else ""))
for t, k, d in schreiben:
    v = d * 20.0 / 65535 - 10
    letzter[k] = v
    print("    %+8.3f s  DA%d written %5d digits = %.4f V" % (t - t0, k, d, v))
falsch = [k for k in range(4) if abs(letzter.get(k, -99) - soll[k]) > 0.001]
print("    each output's last value against its input's scripted volts: %s" % ("equal" if not falsch else "DIFFERENT for DA%s" % falsch))
sys.exit(1 if falsch else 0)
PY
        echo "    log lines about the card:"
        meldungen "$ordner/programm.log" 'ME-4600' "$fehlt" || fehler=1
    done
    echo "  channels 1-3 beside the failing channel 0:"
    takt_vergleichen "$zahlen" gesund kanal0_faellt "channel 1 reads" "channel 2 reads" "channel 3 reads" || fehler=1
    echo "screenshots: $OUT/me4600-kanal-gesund.png $OUT/me4600-kanal-kanal0_faellt.png $OUT/me4600-kanal-wieder.png"
    return $fehler
}

# --- start ------------------------------------------------------------------------------------

# The every-family project in a program folder with every library and one script for all.
alle_familien() { # folder
    local ordner=$1 zeile name klasse geraet lib auf zu skript libs=() treiber=() geraete=() serien=()
    : >"$ordner.skript"
    for zeile in "${FAMILIEN[@]}"; do
        IFS='|' read -r name klasse geraet lib auf zu skript <<<"$zeile"
        [[ " ${libs[*]} " == *" $lib "* ]] || libs+=("$lib")
        treiber+=("$klasse:$geraet")
        # The FTDI modules share one device list, one line each (their device 1 is the first of
        # their description); the rest of the scripts are kept as they are.
        local stueck
        while IFS= read -r stueck; do
            case $stueck in
            "daten devices "*) geraete+=("${stueck#daten devices }") ;;
            "daten serials "*) serien+=("${stueck#daten serials }") ;;
            ?*) echo "$stueck" >>"$ordner.skript" ;;
            esac
        done < <(tr ';' '\n' <<<"$skript")
    done
    programmordner "$ordner" "${libs[@]}"
    mv "$ordner.skript" "$ordner/skript.txt"
    local alle
    alle=$(printf '%s\\n' "${geraete[@]}")
    echo "daten devices ${alle%\\n}" >>"$ordner/skript.txt"
    echo "daten serials ${serien[0]}" >>"$ordner/skript.txt"
    QT_QPA_PLATFORM=offscreen "$PROJEKT" "$ordner/alle.prj" mehrere "${treiber[@]}" >"$ordner/projekt.txt" 2>&1
}

# Every family's open call, for the analysis: a pattern a line.
oeffnungen() {
    local zeile name klasse geraet lib auf rest
    for zeile in "${FAMILIEN[@]}"; do
        IFS='|' read -r name klasse geraet lib auf rest <<<"$zeile"
        echo "$auf"
    done
}

fall_start() {
    local ordner=$OUT/start
    echo "== start: every family in one project, every call blocking 10 ms; Escape during the run's start"
    alle_familien "$ordner" || { echo "start: the project could not be written: $(cat "$ordner/projekt.txt")"; return 1; }
    local aufrufe=$ordner/aufrufe.txt tasten=$ordner/tasten.txt
    : >"$tasten"
    oeffnungen >"$ordner/oeffnungen.txt"
    starten "$ordner" "$ordner/alle.prj" TESSEL_STANDIN_PROTOKOLL="$aufrufe" TESSEL_STANDIN_ZEITEN=1 \
        TESSEL_STANDIN_DAUER_MS=10 TESSEL_STANDIN_SKRIPT="$ordner/skript.txt"
    if ! warten_bis 120 fenster_da || ! warten_bis 120 mehr_als "$aufrufe" "ReadAllDigital(" 2; then
        echo "start: the first run never began (see $ordner)"
        beenden
        return 1
    fi
    # The first run stops; each round starts one with F9 and presses Escape once the start has
    # made so many calls (0: during the board search).
    taste Escape "$tasten" stop
    sleep 3
    local nach vorher
    for nach in 3 20 0 60 100 140 180 0 40 120; do
        vorher=$(wc -l <"$aufrufe")
        local such=$(zaehlen "$aufrufe" "cbGetBoardName(")
        taste F9 "$tasten" f9 || { echo "start: no front panel window"; break; }
        if [ "$nach" -eq 0 ]; then
            warten_bis 60 mehr_als "$aufrufe" "cbGetBoardName(" $((such + 5))
        else
            warten_bis 60 bash -c "[ \$(wc -l <'$aufrufe') -ge $((vorher + nach)) ]"
        fi
        taste Escape "$tasten" key
        sleep 4
    done
    echo "ende $(jetzt) $(jetzt)" >>"$tasten"
    import -display "$DISPLAY_NR" -window root "$OUT/start.png" 2>/dev/null
    beenden
    $PY - "$aufrufe" "$tasten" "$ordner/oeffnungen.txt" <<'PY'
import sys
aufrufe, tasten, oeffnungen = sys.argv[1:4]
auf = [l.rstrip("\n") for l in open(oeffnungen) if l.strip()]
calls = []
for line in open(aufrufe, errors="replace"):
    t, _, call = line.rstrip("\n").partition(" ")
    try:
        calls.append((float(t), call))
    except ValueError:
        pass
events = [(f[0], float(f[1]), float(f[2])) for f in (l.split() for l in open(tasten)) if len(f) == 3]
zeiten, fehler = [], 0
for k, (kind, t, vor) in enumerate(events):
    if kind != "key":
        continue
    f9 = events[k - 1][2]
    until = events[k + 1][2] if k + 1 < len(events) else float("inf")
    start = [c for c in calls if f9 < c[0] < t]
    after = [c for c in calls if t < c[0] < until]
    last = max((tc for tc, _ in after), default=t)
    suche = sum(1 for _, c in after if c.startswith("cbGetBoardName("))
    # The driver in progress at the key goes on with its step: a loop of the same call (a K8061
    # opening its cards one after the other), and after a listing its one open. Any open after
    # that is a driver started after the key.
    in_arbeit = start[-1][1] if start else ""
    rest = [c for _, c in after]
    while rest and rest[0] == in_arbeit:
        rest.pop(0)
    geoeffnet = [c for c in rest if any(c.startswith(a) for a in auf)]
    spaeter = max(0, len(geoeffnet) - (0 if any(in_arbeit.startswith(a) for a in auf) else 1))
    reads = sum(1 for _, c in after if "Read" in c or "AISample" in c or "AIn" in c)
    zeiten.append(last - t)
    fehler += spaeter > 0 or suche > 1
    print("key after %4d calls of the start: start ended %.3f s after the key; calls after it %3d (%d board names), later drivers opened %d, in progress: %s"
          % (len(start), last - t, len(after), suche, spaeter, in_arbeit))
zeiten.sort()
if zeiten:
    print("from the key to the start's last call: min %.3f  median %.3f  max %.3f s (%d keys)" % (zeiten[0], zeiten[len(zeiten) // 2], zeiten[-1], len(zeiten)))
sys.exit(1 if fehler or not zeiten else 0)
PY
    local rc=$?
    echo "screenshot: $OUT/start.png"
    return $rc
}

# --- rad --------------------------------------------------------------------------------------

fall_rad() {
    local ordner=$OUT/rad
    echo "== rad: ten boards whose every call blocks 10 ms; 60 wheel notches on each part"
    programmordner "$ordner" libk8055d.so
    QT_QPA_PLATFORM=offscreen "$PROJEKT" "$ordner/rad.prj" rad >"$ordner/projekt.txt" 2>&1 || {
        echo "rad: the project could not be written: $(cat "$ordner/projekt.txt")"
        return 1
    }
    local einstellungen=$ordner/RAD_Default.set
    cp "$einstellungen" "$ordner/vorher.set"
    local aufrufe=$ordner/aufrufe.txt
    starten "$ordner" "$ordner/rad.prj" TESSEL_STANDIN_PROTOKOLL="$aufrufe" TESSEL_STANDIN_DAUER_MS=10
    if ! warten_bis 60 fenster_da || ! warten_bis 60 mehr_als "$aufrufe" "ReadAllDigital(" 20; then
        echo "rad: the run never began (see $ordner)"
        beenden
        return 1
    fi
    local w
    w=$(fenster)
    xdotool windowactivate --sync "$w" 2>/dev/null
    xdotool windowfocus --sync "$w" 2>/dev/null
    sleep 1
    import -display "$DISPLAY_NR" -window root -depth 8 "$ordner/vorher.ppm" 2>/dev/null
    # The panel surface's place on the screen, from the joystick's red knob.
    local versatz
    versatz=$($PY - "$ordner/vorher.ppm" "$(sed -n 's/^anker //p' "$ordner/projekt.txt")" <<'PY'
import sys
daten = open(sys.argv[1], "rb").read()
felder, pos = [], 0
while len(felder) < 4:
    while daten[pos:pos + 1].isspace():
        pos += 1
    ende = pos
    while not daten[ende:ende + 1].isspace():
        ende += 1
    felder.append(daten[pos:ende])
    pos = ende
pos += 1
breite, hoehe = int(felder[1]), int(felder[2])
ax, ay = map(int, sys.argv[2].split())
rot = {(i % breite, i // breite) for i in range(breite * hoehe)
       if daten[pos + 3 * i] == 255 and daten[pos + 3 * i + 1] == 0 and daten[pos + 3 * i + 2] == 0}
# The largest patch of pure red: the knob (a scale's marker or an icon has a few pixels).
flecken = []
while rot:
    rand, fleck = [rot.pop()], []
    while rand:
        x, y = rand.pop()
        fleck.append((x, y))
        for n in ((x + 1, y), (x - 1, y), (x, y + 1), (x, y - 1)):
            if n in rot:
                rot.remove(n)
                rand.append(n)
    flecken.append(fleck)
if not flecken:
    sys.exit("no red knob on the screen")
knopf = max(flecken, key=len)
xs, ys = [x for x, _ in knopf], [y for _, y in knopf]
print((min(xs) + max(xs)) // 2 - ax, (min(ys) + max(ys)) // 2 - ay)
PY
) || { echo "rad: $versatz"; beenden; return 1; }
    local vx=${versatz% *} vy=${versatz#* } name x y
    while read -r _ name x y _; do
        xdotool mousemove --sync $((x + vx)) $((y + vy))
        sleep 0.3
        xdotool click --repeat 60 --delay 40 4
        sleep 1
    done < <(grep '^ziel ' "$ordner/projekt.txt")
    import -display "$DISPLAY_NR" -window root "$OUT/rad.png" 2>/dev/null
    taste Escape
    warten_bis 10 bash -c "! cmp -s '$einstellungen' '$ordner/vorher.set'"
    sleep 1
    beenden
    $PY - "$ordner/vorher.set" "$einstellungen" "$ordner/projekt.txt" <<'PY'
import sys
ziele = [l.split()[1:] for l in open(sys.argv[3]) if l.startswith("ziel ")]
def werte(datei):
    w, sektion = {}, None
    for zeile in open(datei, encoding="utf-16"):
        zeile = zeile.strip()
        if zeile.startswith("["):
            sektion = zeile.strip("[]").rsplit(".", 1)[-1]
        elif zeile.startswith("Value="):
            w[sektion] = float(zeile.split("=", 1)[1])
    return w
vorher, nachher = werte(sys.argv[1]), werte(sys.argv[2])
teile = {"fader-knopf": "a fader's knob", "knopf-punkt": "a knob's dot", "schieber-knopf": "a lying slider's knob",
         "hex-plus": "a hex selector's + arrow"}
fehler = 0
for name, _, _, sektion in ziele:
    a, b = vorher.get(sektion), nachher.get(sektion)
    if a is None or b is None:
        print("%-24s no value kept" % teile[name])
        fehler += 1
        continue
    hex_ = name == "hex-plus"
    schritte, soll = ((b - a) % 16, 60 % 16) if hex_ else (b - a, 60)
    print("%-24s %g -> %g: %g of 60 notches acted%s" % (teile[name], a, b, schritte, " (counted modulo 16)" if hex_ else ""))
    fehler += schritte != soll
sys.exit(1 if fehler else 0)
PY
    local rc=$?
    echo "screenshots: $ordner/vorher.ppm, $OUT/rad.png"
    return $rc
}

# --- tempo ------------------------------------------------------------------------------------

fall_tempo() {
    local dauer=${RIG_TEMPO_S:-20} ordner aufrufe ms
    for ms in 50 10; do
        ordner=$OUT/tempo-$ms
        echo "== tempo: a K8055 whose outputs show a counter of a 100 ms clock, every call blocking $ms ms, ${dauer} s"
        programmordner "$ordner" libk8055d.so
        QT_QPA_PLATFORM=offscreen "$PROJEKT" "$ordner/zaehler.prj" zaehler >"$ordner/projekt.txt" 2>&1 || {
            echo "tempo: the project could not be written: $(cat "$ordner/projekt.txt")"
            return 1
        }
        aufrufe=$ordner/aufrufe.txt
        starten "$ordner" "$ordner/zaehler.prj" TESSEL_STANDIN_PROTOKOLL="$aufrufe" TESSEL_STANDIN_ZEITEN=1 TESSEL_STANDIN_DAUER_MS=$ms
        warten_bis 60 mehr_als "$aufrufe" "WriteAllDigital(" 3 || { echo "tempo: no output written (see $ordner)"; beenden; return 1; }
        sleep "$dauer"
        beenden
        $PY - "$aufrufe" <<'PY'
import re, sys
w = []
for line in open(sys.argv[1], errors="replace"):
    t, _, call = line.rstrip("\n").partition(" ")
    m = re.match(r"WriteAllDigital\((\d+)\)", call)
    if m:
        w.append((float(t), int(m.group(1))))
w = w[2:]  # the start's first writes
gesehen, (t0, v0), (t1, v1) = 0, w[0], w[-1]
for (_, a), (_, b) in zip(w, w[1:]):
    gesehen += (b - a) % 256
soll = (t1 - t0) * 10
print("clock periods the passes saw: %d in %.1f s, %.0f made by the time: %.1f %% lost; the board shown the count %.1f times a second"
      % (gesehen, t1 - t0, soll, 100 * (1 - gesehen / soll), (len(w) - 1) / (t1 - t0)))
PY
    done
    ordner=$OUT/tempo-alle
    echo "== tempo: every family in one project, every call blocking 10 ms, ${dauer} s: how often a driven output changes"
    alle_familien "$ordner" || { echo "tempo: the project could not be written"; return 1; }
    aufrufe=$ordner/aufrufe.txt
    starten "$ordner" "$ordner/alle.prj" TESSEL_STANDIN_PROTOKOLL="$aufrufe" TESSEL_STANDIN_ZEITEN=1 \
        TESSEL_STANDIN_DAUER_MS=10 TESSEL_STANDIN_SKRIPT="$ordner/skript.txt"
    warten_bis 120 mehr_als "$aufrufe" "ReadAllDigital(" 2 || { echo "tempo: the run never began (see $ordner)"; beenden; return 1; }
    sleep "$dauer"
    beenden
    $PY - "$aufrufe" <<'PY'
import re, sys
w, k = [], []
for line in open(sys.argv[1], errors="replace"):
    t, _, call = line.rstrip("\n").partition(" ")
    if call.startswith("WriteAllDigital("):
        w.append(float(t))
    if call.startswith("ReadAllDigital()"):
        k.append(float(t))
w, k = w[1:], k[1:]
print("the K8055's step (one turn of all drivers) every %.2f s; its clock-driven outputs changed %.2f times a second (%d changes in %.1f s)"
      % ((k[-1] - k[0]) / max(1, len(k) - 1), (len(w) - 1) / (w[-1] - w[0]) if len(w) > 1 else 0, len(w), (w[-1] - w[0]) if w else 0))
PY
}

rc=0
case $CASE in
stops) fall_stops || rc=1 ;;
oak) fall_oak || rc=1 ;;
relais) fall_relais || rc=1 ;;
k8055) fall_k8055 || rc=1 ;;
me4600) fall_me4600 || rc=1 ;;
delib) fall_delib || rc=1 ;;
me4600-kanal) fall_me4600_kanal || rc=1 ;;
start) fall_start || rc=1 ;;
rad) fall_rad || rc=1 ;;
tempo) fall_tempo || rc=1 ;;
all)
    fall_stops || rc=1
    fall_oak || rc=1
    ;;
*) echo "unknown case: $CASE (stops, oak, relais, k8055, me4600, delib, me4600-kanal, start, rad, tempo, all)"; exit 2 ;;
esac
echo "logs: $OUT"
exit $rc
