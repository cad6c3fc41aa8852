#!/usr/bin/env python3
"""Meter fakes for the gaugette rig (run.sh): misbehaving meters on a pty or, for the USB cable,
a script for the preloaded HID stand-in; the settings that point gaugette at them; the verdict
over the chart file gaugette saved.

  messgeraete.py vorbereiten CASE RUN   settings, port table, HID script in the run folder RUN
  messgeraete.py fake CASE RUN          the meter on a pty (RUN/ttyMESSGERAET), until killed
  messgeraete.py urteil CASE RUN GRF T  one line: what the chart file holds; T = start time
  messgeraete.py zeitbasis CASE         how many steps up from 0.1 s the case records at

A case is one row of FAELLE: the meter's model as gaugette stores it, the value of its whole
frames, and how it misbehaves.
"""

import os
import struct
import sys
import time
import tty

COM_NUMMER = 7  # named in the run's own port table; devices of the machine take other numbers
HID_VID, HID_PID, HID_PFAD = 0x1A86, 0xE008, "/dev/hidraw-rig"
RAHMENZEIT = 0.2  # the meter driver's frame timer
AUFNAHME_S = 20   # the recording's length (run.sh)


# --- frames, each built from its meter's frame layout --------------------------------------


def vc850_zeile():
    """ " 07.89 mV": sign (bit 1 set: positive), four digits, a blank, point after digit 2,
    "V", prefix "m"; 12 bytes and CR LF."""
    return bytes([0x2B]) + b"0789" + b" " + b"2" + bytes([0x01, 0x00, 0x40, 0x00, 0x00]) + b"\r\n"


def vc850_zeile_vorn():
    """" 07.89 mV" as above with the sign byte 0x22 (bit 1 set: positive): led by the first four
    bytes of a " 999.2" line, the glued bytes' fields read "9992 KOhm"."""
    return bytes([0x22]) + b"0789" + b" " + b"2" + bytes([0x01, 0x00, 0x40, 0x00]) + b"\r\n"


VC850_STUECK = bytes([0x22]) + b"999"  # the head of another line


def vc940_kohm():
    """1.234 kOhm: digits 12345, range 2, function 4 (ohm, four digits), positive; 9 bytes and
    CR LF. One noise byte "7" before it reads 71234 V."""
    return b"12345" + b"2" + b"4" + b"0" + b"0" + b"\r\n"


def vc870_rahmen():
    """1.2345 kOhm: function "2" (ohm), no select, range "1", main digits 12345, sub display off;
    21 bytes and CR LF."""
    return b"2" + b"0" + b"1" + b"12345" + b"00000" + b"00" + b"0" + b"0000" + b"0" + b"\r\n"


def vc940_rahmen():
    """3.1415 V: digits 31415, range 1 (point after one digit), function 1 (V), positive;
    9 bytes and CR LF."""
    return b"31415" + b"1" + b"1" + b"0" + b"0" + b"\r\n"


VC608_SEGMENTE = {0: 63, 1: 6, 2: 91, 3: 79, 4: 102, 5: 109, 6: 125, 7: 39, 8: 127, 9: 111}
VC608_SEGMENTBIT = {1: 0, 32: 1, 16: 2, 8: 3, 2: 4, 64: 5, 4: 6}  # weight -> offset from base


def vc608_rahmen():
    """2.7183 V: the display's bit map (bits from 1), 15 bytes written as character pairs
    between "[" and "]"; a pair (c1, c2) stands for the byte (c2 * 16 + c1) mod 256."""
    bits = set()
    for basis, ziffer in zip((45, 53, 61, 89, 97), (2, 7, 1, 8, 3)):
        muster = VC608_SEGMENTE[ziffer]
        bits |= {basis + o for w, o in VC608_SEGMENTBIT.items() if muster & w}
    bits |= {52, 114}  # point after the first digit, "V"
    daten = bytearray(15)
    for n in bits:
        daten[(n - 1) // 8] |= 1 << ((n - 1) % 8)
    text = bytearray(b"[")
    for b in daten:
        hoch, tief = b >> 4, b & 15
        text += bytes([0x30 + tief, 0x30 + ((hoch - 3) % 16)])
    return bytes(text + b"]")


def hid_berichte(daten):
    """The cable's reports: a count byte 0xF0 + n, n payload bytes (at most 7), zero filler;
    each with report number 0 in front, as the stand-in's script takes them."""
    berichte = []
    for i in range(0, len(daten), 7):
        teil = daten[i:i + 7]
        berichte.append("00" + bytes([0xF0 + len(teil)]).hex() + teil.hex() + "00" * (7 - len(teil)))
    return berichte


# --- how each meter misbehaves --------------------------------------------------------------

# Pauses after a cut piece, all longer than a frame time: just beyond the cut's own frame
# timer and well beyond it.
PAUSEN = (0.25, 0.3, 0.45, 0.6)


def fake_stueck_dann_zeile(pty, zeile, stueck):
    """A cut line without its end, a pause, then the whole line; and again."""
    for i in range(10 ** 9):
        pty.schreiben(zeile[:stueck])
        time.sleep(PAUSEN[i % len(PAUSEN)])
        pty.schreiben(zeile, ganz=True)
        time.sleep(0.45)


def fake_geklebt(pty, rahmen):
    """Every other burst the first n bytes of a frame glued to a whole frame in one write,
    n = 1 .. length - 1 in turn; whole frames otherwise."""
    n = 0
    for i in range(10 ** 9):
        if i % 2:
            n = n % (len(rahmen) - 1) + 1
            pty.schreiben(rahmen[:n] + rahmen, ganz=True)
        else:
            pty.schreiben(rahmen, ganz=True)
        time.sleep(0.5)


def fake_mitten_im_rahmen(pty, rahmen, startdatei):
    """Silent until the recording runs; then the meter begins in the middle of a frame and
    goes on with whole frames."""
    while not os.path.exists(startdatei):
        time.sleep(0.02)
    time.sleep(0.3)
    pty.schreiben(rahmen[len(rahmen) // 2:])
    while True:
        time.sleep(0.5)
        pty.schreiben(rahmen, ganz=True)


def fake_vorn_geklebt(pty, zeile, vorsaetze):
    """From the first burst on, every other burst a whole line with something glued before it
    in the same write (the pieces and noise of `vorsaetze` in turn), the others the line alone."""
    for i in range(10 ** 9):
        if i % 2:
            pty.schreiben(vorsaetze[(i // 2) % len(vorsaetze)] + zeile, ganz=True)
        else:
            pty.schreiben(zeile, ganz=True)
        time.sleep(0.5)


def fake_rauschen_phasen(pty, zeile, rauschen):
    """Lines every 0.5 s: 3 s alone, then 6 s each with the noise before it in the same write,
    then 4 s alone, and so on."""
    while True:
        for _ in range(6):
            pty.schreiben(zeile, ganz=True)
            time.sleep(0.5)
        for _ in range(12):
            pty.schreiben(rauschen + zeile)
            time.sleep(0.5)
        for _ in range(2):
            pty.schreiben(zeile, ganz=True)
            time.sleep(0.5)


def fake_stueck_zwischen(pty, zeile, stueck):
    """A line every second, a piece of another line in a write of its own 0.25, 0.5 and 0.75 s
    after it: whatever the phase of the logger's ticks, a piece is the newest thing that came."""
    while True:
        pty.schreiben(zeile, ganz=True)
        for _ in range(3):
            time.sleep(0.25)
            pty.schreiben(stueck)
        time.sleep(0.25)


def fake_hytec8903(pty):
    """The B+B anemometer 8903: its 16 characters and CR every half second, the wind speed in
    characters 9 .. 16 followed by its unit, as the instrument shows it: " 5.678    12.5 C"."""
    while True:
        pty.schreiben(b" 5.678    12.5 C\r", ganz=True)
        time.sleep(0.5)


FAELLE = {
    "vc850": dict(modell="VC 850", nummer=31, wert=0.00789,
                  fake=lambda p, run: fake_stueck_dann_zeile(p, vc850_zeile(), 4)),
    "vc870": dict(modell="VC 870", nummer=30, wert=1234.5,
                  fake=lambda p, run: fake_stueck_dann_zeile(p, vc870_rahmen(), 6)),
    "vc940": dict(modell="VC 940", nummer=21, wert=3.1415,
                  fake=lambda p, run: fake_geklebt(p, vc940_rahmen())),
    "vc608": dict(modell="VC 608", nummer=15, wert=2.7183,
                  fake=lambda p, run: fake_mitten_im_rahmen(p, vc608_rahmen(), os.path.join(run, "gestartet"))),
    "vc850usb": dict(modell="VC850 (@USB via Voltcraft 120317)", usb=True, wert=0.00789),
    "vc850vorn": dict(modell="VC 850", nummer=31, wert=0.00789,
                      fake=lambda p, run: fake_vorn_geklebt(p, vc850_zeile_vorn(), [VC850_STUECK])),
    "vc870vorn": dict(modell="VC 870", nummer=30, wert=1234.5,
                      fake=lambda p, run: fake_vorn_geklebt(p, vc870_rahmen(), [b"201987", b"012"])),
    "vc850usbvorn": dict(modell="VC850 (@USB via Voltcraft 120317)", usb=True, wert=0.00789, skript="vorn"),
    "vc940teil": dict(modell="VC 940", nummer=21, wert=3.1415,
                      fake=lambda p, run: fake_geklebt(p, vc940_rahmen()[:9])),
    "vc940rauschen1": dict(modell="VC 940", nummer=21, wert=1234,
                           fake=lambda p, run: fake_rauschen_phasen(p, vc940_kohm(), b"7")),
    "vc940rauschen2": dict(modell="VC 940", nummer=21, wert=1234,
                           fake=lambda p, run: fake_rauschen_phasen(p, vc940_kohm(), b"77")),
    # In tessel40 (tessel40.sh): the project hytec8903.prj, the driver on COM 7.
    "hytec8903": dict(modell="Anemometer 8903", tessel40=True, wert=5.678, fake=lambda p, run: fake_hytec8903(p)),
    "vc850sekunde": dict(modell="VC 850", nummer=31, wert=0.00789, zeitbasis=1,
                         fake=lambda p, run: fake_stueck_zwischen(p, vc850_zeile(), bytes([0x2B]) + b"1234 2")),
}


def hid_skript(fall):
    """The VC 850 cable: one set of reads a cycle, an empty read ("00") ends a tick.
    "vc850usb": the piece comes in a tick of its own, then one or two quiet ticks, then the whole
    line in one tick. "vorn": every other line led in its tick by a piece of another line (the
    first 4 or 10 bytes) or four noise bytes, from the first tick on."""
    zeile = hid_berichte(vc850_zeile())
    if FAELLE[fall].get("skript") == "vorn":
        anders = bytes([0x2B]) + b"9992" + b" " + b"2" + bytes([0x01, 0x00, 0x40, 0x00]) + b"\r\n"
        satz = []
        for vorsatz in (anders[:4], anders[:10], b"\x7c\x3b\x2a\x3a"):
            satz += zeile + ["00"] + hid_berichte(vorsatz + vc850_zeile()) + ["00"]
    else:
        stueck = hid_berichte(vc850_zeile()[:4])
        satz = stueck + ["00", "00"] + zeile + ["00"] + stueck + ["00", "00", "00"] + zeile
    return (f"device {HID_PFAD} {HID_VID:04x} {HID_PID:04x} USB HID cable\n"
            "send " + " ".join(satz) + "\n")


# --- the pty ---------------------------------------------------------------------------------


class Pty:
    def __init__(self, run):
        self.master, self.slave = os.openpty()
        # Raw until gaugette sets the line: no echo, no CR to LF.
        tty.setraw(self.slave)
        self.link = os.path.join(run, "ttyMESSGERAET")
        if os.path.lexists(self.link):
            os.unlink(self.link)
        os.symlink(os.ttyname(self.slave), self.link)
        self.protokoll = open(os.path.join(run, "fake.log"), "a", buffering=1)

    def schreiben(self, daten, ganz=False):
        # One write is one burst; the time of the first whole frame is what early samples
        # are measured against.
        os.write(self.master, daten)
        self.protokoll.write(f"{time.time():.3f} {'ganz' if ganz else 'stueck'} {len(daten)}\n")


# --- settings: the typed value stream of setup.ini -------------------------------------------


def tv_int(v):
    if -128 <= v <= 127:
        return bytes([2]) + struct.pack("<b", v)
    if -32768 <= v <= 32767:
        return bytes([3]) + struct.pack("<h", v)
    return bytes([4]) + struct.pack("<i", v)


def tv_bool(b):
    return bytes([9 if b else 8])


def tv_text(s):
    u = s.encode("utf-8")
    if s and len(u) < 2 * len(s):
        if any(c > 127 for c in u):
            return bytes([20]) + struct.pack("<i", len(u)) + u
        if len(u) > 255:
            return bytes([12]) + struct.pack("<i", len(u)) + u
        return bytes([6, len(u)]) + u
    w = s.encode("utf-16-le")
    return bytes([18]) + struct.pack("<i", len(w) // 2) + w


def port_satz(name, basis, eingang):
    # Without pins: the driver makes its own from the model.
    return tv_text(name + "^1") + tv_int(basis) + tv_bool(eingang) + tv_int(0)


def setup_ini(fall):
    f = FAELLE[fall]
    usb = f.get("usb", False)
    basis = 1 if usb else 0  # the USB device's rank among devices of its ids
    satz = tv_bool(usb) + port_satz(f["modell"], basis, False) + port_satz("DMM-Kanäle", basis, True)
    if usb:
        return satz + struct.pack("<HH", HID_VID, HID_PID)
    # The COM driver's own fields follow a zero byte, as gaugette writes them.
    return satz + b"\x00" + tv_int(f["nummer"]) + tv_int(COM_NUMMER)


def vorbereiten(fall, run):
    ordner = os.path.join(run, "config", "Tessel", "gaugette")
    os.makedirs(ordner, exist_ok=True)
    with open(os.path.join(ordner, "setup.ini"), "wb") as d:
        d.write(setup_ini(fall))
    os.makedirs(os.path.join(run, "prog", "Settings"), exist_ok=True)
    with open(os.path.join(run, "prog", "Settings", "COMPORTS.INI"), "w") as d:
        d.write(f"[COM]\nCOM{COM_NUMMER}={os.path.join(run, 'ttyMESSGERAET')}\n")
    if FAELLE[fall].get("usb"):
        with open(os.path.join(run, "hid.skript"), "w") as d:
            d.write(hid_skript(fall))


# --- the verdict -----------------------------------------------------------------------------


def kurve0(grf):
    """The points of curve 0 of a chart file: (x, y) pairs."""
    zeilen = [z.rstrip("\r") for z in open(grf, encoding="latin-1", newline="").read().split("\n")]
    i = 0
    try:
        int(zeilen[0].strip())
        i = 1
    except ValueError:
        pass  # a file without the time-base line
    i += 2 + 8 + 1  # units, window, limits, headline
    i += 1 + int(zeilen[i].strip())  # print comments
    i += 1  # curve count
    i += 3  # unit, name, colour of curve 0
    p = int(zeilen[i].strip())
    werte = [float(z) for z in zeilen[i + 1:i + 1 + 2 * p]]
    return list(zip(werte[0::2], werte[1::2]))


def urteil(fall, run, grf, start):
    f = FAELLE[fall]
    punkte = kurve0(grf) if os.path.exists(grf) else None
    if punkte is None:
        print(f"{fall}: FAIL no chart file saved")
        return 1
    erster = None
    fake_log = os.path.join(run, "fake.log")
    if os.path.exists(fake_log):
        for z in open(fake_log):
            t, art, _ = z.split()
            if art == "ganz":
                erster = float(t)
                break
    gleich = 0
    andere = {}
    frueh = 0
    for x, y in punkte:
        if abs(y - f["wert"]) <= 1e-9 * max(1.0, abs(f["wert"])):
            gleich += 1
        else:
            andere[y] = andere.get(y, 0) + 1
        if erster is not None and start + x < erster:
            frueh += 1
    liste = ", ".join(f"{y:.10g} x{n}" for y, n in sorted(andere.items(), key=lambda e: -e[1]))
    gut = not andere and not frueh
    # The cable's script has no clock of its own: its first whole frame is not known.
    vorher = frueh if erster is not None else "-"
    # At a time base of a second or more every slot the meter filled is counted: the slots of
    # the recording (its length over the time base) against the samples logged.
    slots = ""
    if f.get("zeitbasis"):
        n = int(round(AUFNAHME_S / f["zeitbasis"]))
        slots = f" of {n} slots"
        gut = gut and len(punkte) >= n - 1
    print(f"{fall}: {'PASS' if gut else 'FAIL'} {len(punkte)} samples{slots}, {gleich} = {f['wert']:g} "
          f"(whole frames), others: {liste or 'none'}, before the first whole frame: {vorher}")
    return 0 if gut else 1


def main(argv):
    if len(argv) >= 2 and argv[0] == "zeitbasis" and argv[1] in FAELLE:
        argv = argv + ["-"]
    if len(argv) < 3 or argv[1] not in FAELLE:
        sys.exit(f"usage: {argv[0]} vorbereiten|fake|urteil CASE RUN [GRF START]; "
                 f"cases: {' '.join(FAELLE)}")
    befehl, fall, run = argv[0], argv[1], argv[2]
    if befehl == "vorbereiten":
        vorbereiten(fall, run)
    elif befehl == "fake":
        FAELLE[fall]["fake"](Pty(run), run)
    elif befehl == "urteil":
        sys.exit(urteil(fall, run, argv[3], float(argv[4])))
    elif befehl == "zeitbasis":
        print([0.1, 0.2, 0.5, 1, 2, 5, 10, 30, 60].index(FAELLE[fall].get("zeitbasis", 0.1)))
    else:
        sys.exit(f"unknown command {befehl}")


if __name__ == "__main__":
    main(sys.argv[1:])
