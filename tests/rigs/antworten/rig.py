"""Runs the real tessel40 under Xvfb against device fakes and checks what its data recorder wrote.

    python3 rig.py BUILD CASE     (CASE: late-restart, late-restart-fast, late-restart-slow,
                                   stray, output, output-ft, turn-dlp, turn-six, stray-from-10s,
                                   stopped-start, stopped-start-fast, stopped-start-slow)

The program runs from a copy of BUILD/bin in a temporary folder, so its settings (COM ports on
the fakes' pseudo-terminals, fast or slow mode) and its "Data" folder stay there. A thread reads
the recorder's files as they grow and stamps every line as it arrives. Each case prints one
verdict line with its figures, then the details; the screenshot, the program's output and the
recorded lines stay in the case's folder, which the last line names.

stopped-start needs BUILD's K8055 stand-in (target tessel_rig_usb_k8055d); RIG_ROUNDS (12),
RIG_SEED (13) and RIG_STOP_AT (open: Escape inside the K8055's slow open, the start's last step;
key: Escape 0-20 ms behind F9) set its rounds, its random waits and where the stop lands.
"""

import contextlib
import os
import random
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time
from pathlib import Path

import fakes
import projekt

HIER = Path(__file__).resolve().parent
BEISPIEL = HIER.parents[2] / "examples" / "zaehler.prj"
DISPLAYS = range(43, 50)


def jetzt():
    return time.monotonic()


# --- the program under Xvfb ---

class Programm:
    def __init__(self, build, ordner, coms, schnell, bibliotheken=()):
        self.ordner = ordner
        self.bin = ordner / "bin"
        shutil.copytree(Path(build) / "bin", self.bin, symlinks=True)
        for b in bibliotheken:          # vendor libraries (stand-ins) beside the program
            (self.bin / "lib").mkdir(exist_ok=True)
            shutil.copy(b, self.bin / "lib")
        einst = self.bin / "Settings"
        einst.mkdir(exist_ok=True)
        (einst / "COMPORTS.INI").write_text(
            "[COM]\n" + "".join(f"COM{n}={p}\n" for n, p in coms.items()))
        (einst / "SPEED.INI").write_text(f"[Speed]\nFast={1 if schnell else 0}\n")
        self.daten = self.bin / "Data"
        self.daten.mkdir(exist_ok=True)
        self.xvfb = self.proc = None

    def starten(self, prj, umgebung=None):
        for n in DISPLAYS:
            if not Path(f"/tmp/.X{n}-lock").exists():
                break
        else:
            raise RuntimeError("no free display among :43 .. :49")
        self.display = f":{n}"
        self.xvfb = subprocess.Popen(["Xvfb", self.display, "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        for _ in range(100):
            if Path(f"/tmp/.X11-unix/X{n}").exists():
                break
            time.sleep(0.05)
        env = dict(os.environ, DISPLAY=self.display, QT_QPA_PLATFORM="xcb", LANG="C.UTF-8", LC_ALL="C.UTF-8",
                   QT_LOGGING_RULES="default.info=true", **(umgebung or {}))
        self.ausgabe = open(self.ordner / "tessel40.log", "wb")
        self.proc = subprocess.Popen([str(self.bin / "tessel40"), str(prj), "/RUN"], cwd=self.ordner,
                                     env=env, stdout=self.ausgabe, stderr=subprocess.STDOUT)
        self.fenster = None
        for _ in range(300):
            r = self.xdo("search", "--onlyvisible", "--name", "Tessel")
            if r:
                self.fenster = r.split()[0]
                break
            if self.proc.poll() is not None:
                raise RuntimeError("tessel40 ended at its start, see " + str(self.ordner / "tessel40.log"))
            time.sleep(0.1)
        if self.fenster is None:
            raise RuntimeError("no tessel40 window within 30 s")

    def xdo(self, *args):
        r = subprocess.run(["xdotool", *args], env=dict(os.environ, DISPLAY=self.display),
                           capture_output=True, text=True)
        return r.stdout.strip()

    def taste(self, *namen, abstand_ms=0):
        """Keys to the main window, as the operator presses them (`abstand_ms` apart); returns
        the time just before they went."""
        self.xdo("windowfocus", "--sync", self.fenster)
        t = jetzt()
        self.xdo("key", "--clearmodifiers", "--delay", str(abstand_ms), *namen)
        return t

    def bild(self, datei):
        subprocess.run(["import", "-display", self.display, "-window", "root", str(datei)],
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def beenden(self):
        if self.proc and self.proc.poll() is None:
            self.proc.send_signal(signal.SIGTERM)
            try:
                self.proc.wait(15)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        if self.xvfb:
            self.xvfb.terminate()
            self.xvfb.wait()
        self.ausgabe.close()

    def log(self):
        return (self.ordner / "tessel40.log").read_text(errors="replace").splitlines()


class Mitleser(threading.Thread):
    """Reads the recorder's files as they grow (a new numbered file per run start)."""

    def __init__(self, ordner, praefix):
        super().__init__(daemon=True)
        self.ordner, self.praefix = ordner, praefix.upper()
        self.zeilen = []            # (time, file, text)
        self.stand = {}
        self.ende = threading.Event()

    def run(self):
        while not self.ende.is_set():
            self.einmal()
            time.sleep(0.003)
        self.einmal()

    def einmal(self):
        t = jetzt()
        for f in sorted(self.ordner.iterdir()):
            if not f.name.upper().startswith(self.praefix) or not f.name.upper().endswith(".TXT"):
                continue
            pos, rest = self.stand.get(f.name, (0, b""))
            try:
                with open(f, "rb") as h:
                    h.seek(pos)
                    neu = h.read()
            except OSError:
                continue
            if not neu:
                continue
            rest += neu
            *ganze, rest = rest.split(b"\r\n")
            for z in ganze:
                self.zeilen.append((t, f.name, z.decode("cp1252")))
            self.stand[f.name] = (pos + len(neu), rest)

    def stop(self):
        self.ende.set()
        self.join(2)


@contextlib.contextmanager
def laufend(build, ordner, s, name, geraete, schnell=True, bibliotheken=(), umgebung=None):
    """Writes the project `s` as `name`.prj, starts the fakes of `geraete` ({COM number: fake})
    and the program on it (with `bibliotheken` in its lib folder and `umgebung` added to its
    environment), and reads the recorder as it writes: yields the program and the reader;
    afterwards everything is stopped."""
    prj = ordner / f"{name}.prj"
    schreibe(s, prj)
    schleife = fakes.Schleife(list(geraete.values()))
    p = Programm(build, ordner, {com: f.pfad for com, f in geraete.items()}, schnell, bibliotheken)
    schleife.start()
    mit = Mitleser(p.daten, "RIG")
    try:
        p.starten(prj, umgebung)
        mit.start()
        yield p, mit
    finally:
        mit.stop()
        p.beenden()
        schleife.stop()


# --- checking lines ---

def zahl(text):
    try:
        return float(text.strip().replace(",", "."))
    except ValueError:
        return None


def passt(v, werte):
    return v is not None and any(abs(v - w) <= 1e-4 * max(1.0, abs(w)) for w in werte)


class Spalte:
    """One recorder channel: which device, which pin, which values its fake gives."""

    def __init__(self, geraet, pin, werte):
        self.geraet, self.pin, self.werte = geraet, pin, werte


def pruefe(zeilen, spalten):
    """Per line: 'ok', 'leer' (a pin not read yet: 0) or 'falsch', and the wrong cells."""
    out = []
    for t, datei, text in zeilen:
        zellen = text.split(";")
        falsch, leer = [], False
        for sp, z in zip(spalten, zellen):
            if sp.werte is None:
                continue
            v = zahl(z)
            if passt(v, sp.werte):
                continue
            if v == 0.0:
                leer = True
                continue
            falsch.append((sp, z.strip()))
        if len(zellen) < len(spalten):
            falsch.append((Spalte("?", "line", None), text))
        out.append((t, datei, text, "falsch" if falsch else ("leer" if leer else "ok"), falsch))
    return out


def dlp_spalten(kanaele):
    return [Spalte("DLP-IO8", f"CH{k}", fakes.DlpIo8.werte(k)) for k in kanaele]


def ad210_spalten():
    return [Spalte("AD210", f"A{k}", fakes.Ad210.werte(k)) for k in (1, 2)]


def compulab_spalten():
    bits = [Spalte("CompuLAB", f"DI{i}", {5.0 if fakes.CompuLab.DI >> i & 1 else 0.0}) for i in range(8)]
    return bits + [Spalte("CompuLAB", "AIA", fakes.CompuLab.werte(1)),
                   Spalte("CompuLAB", "AIB", fakes.CompuLab.werte(2))]


def sios_spalten():
    bits = [Spalte("SIOS", f"DI{i}", {5.0 if fakes.Sios.DI >> i & 1 else 0.0}) for i in range(8)]
    return bits + [Spalte("SIOS", f"AI{k}", fakes.Sios.werte(i + 1)) for i, k in enumerate("ABCD")]


def motech_spalten():
    w = fakes.Motech.STATUS
    bit = lambda i: 5.0 if w >> i & 1 else 0.0
    m = (w >> 2 & 1) + 2 * (w >> 3 & 1)
    bits = [bit(0), bit(1), 5.0 if m == 2 else 0.0, 5.0 if m == 3 else 0.0] + [bit(i) for i in range(4, 11)]
    namen = ["CC1", "CC2", "TR1", "TR2", "VDE", "VD3", "OE", "DOL", "FAN", "BPE", "CCC"]
    return [Spalte("Motech", "V1+", fakes.Motech.werte(1)), Spalte("Motech", "V2-", fakes.Motech.werte(2))] + \
        [Spalte("Motech", n, {b}) for n, b in zip(namen, bits)]


def ft_spalten():
    bits = [Spalte("fischertechnik", f"E{i + 1}", {5.0 if fakes.Fischertechnik.EIN >> i & 1 else 0.0}) for i in range(8)]
    return bits + [Spalte("fischertechnik", k, fakes.Fischertechnik.werte(i + 1)) for i, k in enumerate(("EX", "EY"))]


def ungelesen(zeilen, spalten, anfang, ende):
    """Per channel whose values change with every reading: the longest time it went without a new
    reading of its own (from the first line to the first reading, between readings, from the last
    to the end), in seconds."""
    out = {}
    for k, sp in enumerate(spalten):
        if sp.werte is None or len(sp.werte) < 2:
            continue
        lesungen, alt = [], None
        for t, _, text in zeilen:
            zellen = text.split(";")
            v = zahl(zellen[k]) if k < len(zellen) else None
            if v is None or v == 0.0 or not passt(v, sp.werte):
                continue
            if alt is None or abs(v - alt) > 1e-9:
                lesungen.append(t)
            alt = v
        punkte = [anfang] + lesungen + [ende]
        out[f"{sp.geraet} {sp.pin}"] = max(b - a for a, b in zip(punkte, punkte[1:]))
    return out


# --- projects ---

def aufbau(geraete, extra=(), add_hz=10):
    """Hardware components stacked on the left, the recorder on the right, its "|Add" from a
    fast clock; every driver input goes to one recorder channel, in order. `extra` are
    (component, output point) pairs recorded after the driver inputs."""
    s = projekt.Schaltung()
    y = 100
    hw = []
    for treiber, com in geraete:
        h = s.setze(projekt.Hardware(treiber, com, 400, y))
        hw.append(h)
        y += (max(h.ein, h.aus, 1) + 2) * 40
    quellen = [h.treibereingang(i) for h in hw for i in range(h.treiber.ein_anz)]
    quellen += [p for _, p in extra]
    takt = s.setze(projekt.HiTakt(add_hz, 100, y + 200))
    kanaele = len(quellen)
    # right of every wire's vertical piece
    rx = max(1600, 800 + 20 * kanaele + 120)
    ry = 60
    while True:
        rec = projekt.Rekorder(kanaele, "RIG", rx, ry)
        ziele = {rec.eingang(i)[1] for i in range(kanaele + 2)}
        if not ziele & {q[1] for q in quellen + [takt.ausgang_von_oben(0)]}:
            break
        ry += 20
    s.setze(rec)
    for i, q in enumerate(quellen):
        s.draht(q, rec.eingang(i), x=800 + 20 * i)
    s.draht(takt.ausgang_von_oben(0), rec.add(), x=800 + 20 * kanaele + 40)
    return s, hw


def schreibe(s, datei):
    datei.write_bytes(s.bytes(projekt.panel_schwanz(BEISPIEL)))


# --- cases ---

def zusammenfassen(geprueft):
    n = len(geprueft)
    f = sum(1 for g in geprueft if g[3] == "falsch")
    leer = sum(1 for g in geprueft if g[3] == "leer")
    return n, f, leer


def gelesen(geprueft, spalten):
    """How many channels showed a reading of their own in any line."""
    return sum(1 for k, sp in enumerate(spalten)
               if any(passt(zahl((x[2].split(";") + [""] * len(spalten))[k]), sp.werte) for x in geprueft))


def beispiele(geprueft, wie_viele=5):
    out = []
    for t, datei, text, art, falsch in geprueft:
        if art == "falsch":
            out.append(f"    {datei}: {text}   <- " + ", ".join(f"{sp.geraet} {sp.pin}={z}" for sp, z in falsch[:4]))
            if len(out) >= wie_viele:
                break
    return out


def fall_late_restart(build, ordner, schnell):
    dlp = fakes.DlpIo8(verspaetung=fakes.spaet(2.0, 3.0))
    s, _ = aufbau([(projekt.dlp_io8(), 11)])
    neustarts = 0
    with laufend(build, ordner, s, "late", {11: dlp}, schnell) as (p, mit):
        t0 = jetzt()
        spaet_bis = t0 + 30
        ende = t0 + 50
        naechster = t0 + 6
        umgeschaltet = None
        bild_spaet = t0 + 20             # mid-way through the late phase, between restarts
        while jetzt() < ende:
            if bild_spaet is not None and jetzt() >= bild_spaet:
                p.bild(ordner / "late-restart-while-late.png")
                bild_spaet = None
            if umgeschaltet is None and jetzt() >= spaet_bis:
                dlp.verspaetung = None
                umgeschaltet = jetzt()
                fragen_spaet = dlp.fragen
            if neustarts_an and jetzt() >= naechster:
                p.taste("Escape")
                time.sleep(1.0)
                p.taste("F9")
                neustarts += 1
                naechster += 6
            time.sleep(0.05)
        p.bild(ordner / "late-restart.png")
    spalten = dlp_spalten(range(1, 9))
    g = pruefe(mit.zeilen, spalten)
    spaet = [x for x in g if x[0] < umgeschaltet]
    puenktlich = [x for x in g if x[0] >= umgeschaltet]
    n1, f1, l1 = zusammenfassen(spaet)
    n2, f2, l2 = zusammenfassen(puenktlich)
    letzte = max((x[0] - umgeschaltet for x in puenktlich if x[3] == "falsch"), default=None)
    erste_volle = min((x[0] - umgeschaltet for x in puenktlich if x[3] == "ok"), default=None)
    modus = "fast" if schnell else "slow"
    urteil = "FAIL" if f1 or f2 or not n1 or not n2 else ("STALL" if gelesen(spaet, spalten) < 8 else "PASS")
    print(f"late-restart {modus}: {urteil}  late: {f1}/{n1} lines wrong ({l1} with a pin not read yet, "
          f"channels read {gelesen(spaet, spalten)}/8, asked {fragen_spaet}); "
          f"on time: {f2}/{n2} wrong ({l2} not read yet, "
          + (f"every pin read {erste_volle:.1f} s after the switch" if erste_volle is not None else "never every pin read")
          + (f", last wrong {letzte:.1f} s after it" if letzte is not None else "")
          + f", asked {dlp.fragen - fragen_spaet}); restarts {neustarts}, recorder files {len({x[1] for x in g})}")
    print(f"    log: " + " | ".join(z for z in p.log() if "XDG_RUNTIME_DIR" not in z))
    for z in beispiele(g):
        print(z)
    (ordner / "zeilen.txt").write_text("".join(f"{t:.3f} {d} {a} {x}\n" for t, d, x, a, _ in g))
    return urteil


def fall_stray(build, ordner):
    streu = bytes([0x03, 0xF0])
    dlp = fakes.DlpIo8(streu=streu)
    ad = fakes.Ad210(streu=streu)
    cl = fakes.CompuLab(streu=bytes([0x0F, 0xF0]))
    s, _ = aufbau([(projekt.dlp_io8(), 11), (projekt.ad210(), 12), (projekt.compulab(), 13)])
    with laufend(build, ordner, s, "stray", {11: dlp, 12: ad, 13: cl}) as (p, mit):
        time.sleep(20)
        p.bild(ordner / "stray.png")
    spalten = dlp_spalten(range(1, 9)) + ad210_spalten() + compulab_spalten()
    g = pruefe(mit.zeilen, spalten)
    teile = []
    alles_gut = bool(g)
    for name, fake in (("DLP-IO8", dlp), ("AD210", ad), ("CompuLAB", cl)):
        nur = [Spalte(sp.geraet, sp.pin, sp.werte if sp.geraet == name else None) for sp in spalten]
        eigen = pruefe(mit.zeilen, nur)
        n, f, leer = zusammenfassen(eigen)
        voll = min((x[0] - eigen[0][0] for x in eigen if x[3] == "ok"), default=None) if eigen else None
        alles_gut &= f == 0
        nie = [sp.pin for k, sp in enumerate(spalten) if sp.geraet == name
               and not any(passt(zahl((x[2].split(";") + [""] * len(spalten))[k]), sp.werte) for x in g)]
        teile.append(f"{name} {f}/{n} wrong ({leer} with a pin not read yet"
                     + (f", never read: {' '.join(nie)}" if nie else "")
                     + (f", all read {voll:.1f} s after the first line" if voll is not None else "")
                     + f"; asked {fake.fragen})")
    log = [z for z in p.log() if z.strip() and "XDG_RUNTIME_DIR" not in z]
    print(f"stray: {'PASS' if alles_gut else 'FAIL'}  " + "; ".join(teile) + f"; log lines {len(log)}")
    for z in beispiele(g):
        print(z)
    print("  program log:")
    for z in log[:40]:
        print("    " + z)
    if len(log) > 40:
        print(f"    ... {len(log) - 40} more in tessel40.log")
    (ordner / "zeilen.txt").write_text("".join(f"{t:.3f} {d} {a} {x}\n" for t, d, x, a, _ in g))
    return "PASS" if alles_gut else "FAIL"


def mit_uhr(treiber, eingaenge, faktor):
    """A project of one driver on COM 11 whose first output follows a slow clock (levels of
    `faktor` ticks of 50 ms), its `eingaenge` inputs and the clock on a recorder written every
    40 ms."""
    s = projekt.Schaltung()
    hw = s.setze(projekt.Hardware(treiber, 11, 400, 100))
    uhr = s.setze(projekt.Takt(faktor, 100, 600))
    takt = s.setze(projekt.HiTakt(25, 100, 800))      # a line every 40 ms
    quellen = [hw.treibereingang(i) for i in range(eingaenge)] + [uhr.ausgang_von_oben(0)]
    ry = 60
    while True:
        rec = projekt.Rekorder(len(quellen), "RIG", 1600, ry)
        if not {rec.eingang(i)[1] for i in range(len(quellen) + 2)} & \
               {q[1] for q in quellen + [takt.ausgang_von_oben(0), hw.eingang(0)]}:
            break
        ry += 20
    s.setze(rec)
    for i, q in enumerate(quellen):
        s.draht(q, rec.eingang(i), x=800 + 20 * i)
    s.draht(takt.ausgang_von_oben(0), rec.add(), x=800 + 20 * len(quellen) + 40)
    s.draht(uhr.ausgang_von_oben(0), hw.eingang(0), x=300)
    return s


def uhrwechsel(geprueft, spalte):
    """The clock's changes as the recorder saw them: (time of the first line with the new level,
    the level, time of the last line with the old one)."""
    wechsel, alt, vorher = [], None, None
    for t, _, text, *_ in geprueft:
        zellen = text.split(";")
        v = zahl(zellen[spalte]) if len(zellen) > spalte else None
        if v is None:
            continue
        pegel = 1 if v > 2.5 else 0
        if alt is not None and pegel != alt:
            wechsel.append((t, pegel, vorher))
        alt = pegel
        vorher = t
    return wechsel


def fall_output(build, ordner):
    dlp = fakes.DlpIo8(verspaetung=lambda: 2.5)
    s = mit_uhr(projekt.dlp_io8(ausgang=8), 7, 30)     # a level every 1.5 s
    with laufend(build, ordner, s, "output", {11: dlp}) as (p, mit):
        time.sleep(30)
        p.bild(ordner / "output.png")
    spalten = dlp_spalten(range(1, 8)) + [Spalte("Uhr", "clock", None)]
    g = pruefe(mit.zeilen, spalten)
    n, f, leer = zusammenfassen(g)
    wechsel = uhrwechsel(g, 7)
    aus = [a for a in dlp.ausgaben if a[1] == 8]
    verzuege = []
    for t, pegel, _ in wechsel:
        passend = [a for a in aus if a[2] == pegel and a[0] >= t - 0.5]
        verzuege.append((passend[0][0] - t) if passend else None)
    gemessen = [d for d in verzuege if d is not None]
    schlimmst = max(gemessen, default=None)
    urteil = "PASS" if gemessen and len(gemessen) == len(verzuege) and schlimmst < 0.3 and f == 0 else "FAIL"
    alle = min((x[0] - g[0][0] for x in g if x[3] == "ok"), default=None) if g else None
    print(f"output: {urteil}  clock changes {len(wechsel)}, output bytes {len(aus)}, "
          f"delay at most {'-' if schlimmst is None else round(max(d + t - v for (t, _, v), d in zip(wechsel, verzuege) if d is not None), 3)} s, "
          f"missing {sum(1 for d in verzuege if d is None)}; inputs {f}/{n} lines wrong ({leer} with a pin not read yet, "
          + (f"every pin read {alle:.1f} s after the first line)" if alle is not None else "never every pin read)"))
    print(f"    log: " + " | ".join(z for z in p.log() if "XDG_RUNTIME_DIR" not in z))
    # The change came between the last line with the old level and the first with the new one.
    for (t, pegel, vorher), d in zip(wechsel, verzuege):
        print(f"    clock -> {'high' if pegel else 'low '}: " + ("no byte" if d is None else
              f"byte on the line {max(0.0, d) * 1000:.0f} to {(d + t - vorher) * 1000:.0f} ms after the change"))
    for z in beispiele(g):
        print(z)
    (ordner / "zeilen.txt").write_text("".join(f"{t:.3f} {d} {a} {x}\n" for t, d, x, a, _ in g))
    return urteil


def fall_output_ft(build, ordner, faktor):
    """A fischertechnik interface that loses every 5th answer, its motor M1L on a clock whose
    levels last `faktor` ticks of 50 ms, for 30 s: every motor change on the line, every input its
    own value, and how long each analog input went unread."""
    ft = fakes.Fischertechnik(verlust=5)
    s = mit_uhr(projekt.fischertechnik(), 10, faktor)
    name = f"output-ft-{faktor * 50}ms"
    dauer = 30
    with laufend(build, ordner, s, name, {11: ft}) as (p, mit):
        t0 = jetzt()
        time.sleep(dauer / 2)
        p.bild(ordner / f"{name}-mid.png")
        time.sleep(dauer / 2)
        p.bild(ordner / f"{name}.png")
    spalten = ft_spalten() + [Spalte("Uhr", "clock", None)]
    g = pruefe(mit.zeilen, spalten)
    n, f, leer = zusammenfassen(g)
    lang = ungelesen(mit.zeilen, spalten, t0, t0 + dauer)
    # Per change of the clock, the first frame with the new motor bit.
    wechsel = uhrwechsel(g, 10)
    verzuege = []
    for t, pegel, vorher in wechsel:
        passend = [m for m in ft.motoren if (m[1] & 1) == pegel and m[0] >= vorher]
        verzuege.append(passend[0][0] - vorher if passend else None)
    gemessen = [d for d in verzuege if d is not None]
    schlimmst = max(gemessen, default=None)
    urteil = "PASS" if n and f == 0 and gemessen and len(gemessen) == len(verzuege) and schlimmst < 0.3 else "FAIL"
    print(f"{name}: {urteil}  {f}/{n} lines wrong ({leer} with a pin not read yet); motor changes {len(wechsel)}, "
          f"missing {sum(1 for d in verzuege if d is None)}, on the line at most "
          f"{'-' if schlimmst is None else f'{schlimmst * 1000:.0f}'} ms after the last line before; frames "
          f"{ft.fragen}, answers {ft.antworten}; longest unread "
          + ", ".join(f"{k.split(' ', 1)[1]} {v:.1f} s" for k, v in lang.items()))
    log = [z for z in p.log() if z.strip() and "XDG_RUNTIME_DIR" not in z]
    print(f"  program log ({len(log)} lines):")
    for z in log[:20]:
        print("    " + z)
    for z in beispiele(g):
        print(z)
    (ordner / "zeilen.txt").write_text("".join(f"{t:.3f} {d} {a} {x}\n" for t, d, x, a, _ in g))
    return urteil


def lauf_mit_neustarts(build, ordner, schnell, geraete, dauer, name, neustarts_an=True):
    """Runs a project of `geraete` ((driver, fake, columns) each on its own COM number) for
    `dauer` seconds with Escape and F9 every 6 s (one second stopped; none without
    `neustarts_an`); returns the checked lines per device, the unread times and the log."""
    s, _ = aufbau([(tr, 11 + i) for i, (tr, _, _) in enumerate(geraete)])
    neustarts = 0
    with laufend(build, ordner, s, name, {11 + i: f for i, (_, f, _) in enumerate(geraete)}, schnell) as (p, mit):
        t0 = jetzt()
        naechster = t0 + 6
        bild = t0 + dauer / 2 + 2
        while jetzt() < t0 + dauer:
            if bild is not None and jetzt() >= bild:
                p.bild(ordner / f"{name}-mid.png")
                bild = None
            if neustarts_an and jetzt() >= naechster:
                p.taste("Escape")
                time.sleep(1.0)
                p.taste("F9")
                neustarts += 1
                naechster += 6
            time.sleep(0.05)
        p.bild(ordner / f"{name}.png")
    spalten = [sp for _, _, sps in geraete for sp in sps]
    g = pruefe(mit.zeilen, spalten)
    teile, schlecht = [], 0
    for _, fake, _ in geraete:
        nur = [Spalte(sp.geraet, sp.pin, sp.werte if sp.geraet == fake.name else None) for sp in spalten]
        eigen = pruefe(mit.zeilen, nur)
        n, f, leer = zusammenfassen(eigen)
        schlecht += f
        lang = ungelesen(mit.zeilen, nur, t0, t0 + dauer)
        teile.append(f"{fake.name} {f}/{n} lines wrong, asked {fake.fragen}, longest unread "
                     + ", ".join(f"{k.split(' ', 1)[1]} {v:.1f} s" for k, v in lang.items()))
    n, f, leer = zusammenfassen(g)
    log = [z for z in p.log() if z.strip() and "XDG_RUNTIME_DIR" not in z]
    urteil = "PASS" if n and schlecht == 0 else "FAIL"
    print(f"{name} {'fast' if schnell else 'slow'}: {urteil}  {f}/{n} lines wrong ({leer} with a pin not read yet), "
          f"restarts {neustarts}")
    for t in teile:
        print("    " + t)
    for z in beispiele(g):
        print(z)
    print(f"  program log ({len(log)} lines):")
    for z in log[:30]:
        print("    " + z)
    (ordner / "zeilen.txt").write_text("".join(f"{t:.3f} {d} {a} {x}\n" for t, d, x, a, _ in g))
    return urteil


def fall_wende_dlp(build, ordner, schnell):
    t0 = jetzt() + 3        # about when the program's run begins
    dlp = fakes.DlpIo8(verspaetung=fakes.wendend(t0, 1.0))
    return lauf_mit_neustarts(build, ordner, schnell, [(projekt.dlp_io8(), dlp, dlp_spalten(range(1, 9)))], 40,
                              "turn-dlp")


def fall_wende_sechs(build, ordner, schnell):
    t0 = jetzt() + 3
    geraete = [
        (projekt.dlp_io8(), fakes.DlpIo8(verspaetung=fakes.wendend(t0, 1.0)), dlp_spalten(range(1, 9))),
        (projekt.compulab(), fakes.CompuLab(verspaetung=fakes.wendend(t0, 2.0)), compulab_spalten()),
        (projekt.sios(), fakes.Sios(verspaetung=fakes.wendend(t0, 2.0)), sios_spalten()),
        (projekt.ad210(), fakes.Ad210(verspaetung=fakes.wendend(t0, 2.0)), ad210_spalten()),
        (projekt.motech(), fakes.Motech(verspaetung=fakes.wendend(t0, 2.0)), motech_spalten()),
        (projekt.fischertechnik(), fakes.Fischertechnik(verspaetung=fakes.wendend(t0, 0.1)), ft_spalten()),
    ]
    return lauf_mit_neustarts(build, ordner, schnell, geraete, 40, "turn-six")


def fall_streu10(build, ordner, schnell):
    ab = jetzt() + 3 + 10   # the tenth second of the run
    geraete = [
        (projekt.compulab(), fakes.CompuLab(streu=bytes([0x3C]), streu_ab=ab), compulab_spalten()),
        (projekt.sios(), fakes.Sios(streu=bytes([0x33]), streu_ab=ab), sios_spalten()),
    ]
    return lauf_mit_neustarts(build, ordner, schnell, geraete, 30, "stray-from-10s")


def fall_streu_langsam(build, ordner, schnell):
    """A one-byte device answering half a stale time after each ask, one byte 01 40 ms behind
    each answer, in order: the stray comes while the next question waits for its answer."""
    geraete = [(projekt.compulab(), fakes.CompuLab(verspaetung=lambda: 1.0, streu=b"\x01"), compulab_spalten())]
    return lauf_mit_neustarts(build, ordner, schnell, geraete, 20, "stray-slow", neustarts_an=False)


def fall_streu_usb(build, ordner, schnell):
    """Answers 5-15 ms after the ask (a USB adapter), one stray byte behind one answer every 3 s."""
    geraete = [
        (projekt.compulab(), fakes.CompuLab(verspaetung=fakes.zwischen(0.005, 0.015), streu=b"\x01", streu_alle=3.0),
         compulab_spalten()),
        (projekt.sios(), fakes.Sios(verspaetung=fakes.zwischen(0.005, 0.015), streu=b"\x01", streu_alle=3.0),
         sios_spalten()),
    ]
    return lauf_mit_neustarts(build, ordner, schnell, geraete, 30, "stray-usb", neustarts_an=False)


def fall_streu_spaet_dlp(build, ordner, schnell):
    """A DLP-IO8 answering 0.3-0.6 stale times late, 55 AA 40 ms behind each answer."""
    geraete = [(projekt.dlp_io8(), fakes.DlpIo8(verspaetung=fakes.zwischen(0.3, 0.6), streu=b"\x55\xAA"),
                dlp_spalten(range(1, 9)))]
    return lauf_mit_neustarts(build, ordner, schnell, geraete, 30, "stray-late-dlp", neustarts_an=False)


def fall_streu_spaet_sechs(build, ordner, schnell):
    """Six families 0.3-0.6 stale times late, 55 AA 40 ms behind each answer."""
    st = b"\x55\xAA"
    z = lambda f: fakes.zwischen(0.3 * f, 0.6 * f)
    geraete = [
        (projekt.dlp_io8(), fakes.DlpIo8(verspaetung=z(1.0), streu=st), dlp_spalten(range(1, 9))),
        (projekt.compulab(), fakes.CompuLab(verspaetung=z(2.0), streu=st), compulab_spalten()),
        (projekt.sios(), fakes.Sios(verspaetung=z(2.0), streu=st), sios_spalten()),
        (projekt.ad210(), fakes.Ad210(verspaetung=z(2.0), streu=st), ad210_spalten()),
        (projekt.motech(), fakes.Motech(verspaetung=z(2.0), streu=st), motech_spalten()),
        (projekt.fischertechnik(), fakes.Fischertechnik(verspaetung=z(0.1), streu=st), ft_spalten()),
    ]
    return lauf_mit_neustarts(build, ordner, schnell, geraete, 40, "stray-late-six", neustarts_an=False)


# --- a start the operator stops ---

# The devices' stale times (s): every question is to be answered within two of them after a start.
FRISTEN = {"CompuLAB": 2.0, "SIOS": 2.0, "AD210": 2.0, "Motech": 2.0, "DLP-IO8": 1.0, "fischertechnik": 0.1}


def sechs_puenktlich():
    return [
        (projekt.dlp_io8(), fakes.DlpIo8(), dlp_spalten(range(1, 9))),
        (projekt.compulab(), fakes.CompuLab(), compulab_spalten()),
        (projekt.sios(), fakes.Sios(), sios_spalten()),
        (projekt.ad210(), fakes.Ad210(), ad210_spalten()),
        (projekt.motech(), fakes.Motech(), motech_spalten()),
        (projekt.fischertechnik(), fakes.Fischertechnik(), ft_spalten()),
    ]


def nach_start(fake, fragen, ab, bis):
    """For a start at `ab` (its run up to `bis`): seconds to the device's first question, and to
    the moment every question of `fragen` had an answer go out (None: not within the run)."""
    erste = next((t - ab for t, _ in list(fake.gefragt) if ab <= t < bis), None)
    offen, voll = set(fragen), None
    for t, f in list(fake.beantwortet):
        if ab <= t < bis:
            offen.discard(f)
            if not offen:
                voll = t - ab
                break
    return erste, voll


def k8055_aufrufe(datei):
    """The stand-in's calls as (time.monotonic, call)."""
    versatz = time.time() - jetzt()
    out = []
    with contextlib.suppress(OSError):
        for z in datei.read_text(errors="replace").splitlines():
            t, _, aufruf = z.partition(" ")
            with contextlib.suppress(ValueError):
                out.append((float(t) - versatz, aufruf))
    return out


def fall_gestoppter_start(build, ordner, schnell):
    """Six serial devices answering on time and, started after them, a K8055 (its library's
    stand-in) whose open takes 1.5 s in the stopped starts only. Per round: F9, a run of 2-5 s
    (longer until every question of every device was answered, at most 15 s), Escape; 0.2-2 s
    later F9 and, once the K8055's slow open has begun (the serial drivers' start steps are
    done), Escape 0.05-0.8 s into it; 0.2-2 s after that start's end F9 again, a run as before,
    Escape, 0.2-2 s. Per device, from each F9 that began a run: the time to its first question
    and until every one of its questions was answered, for starts after a run's stop and after
    a stopped start."""
    geraete = sechs_puenktlich()
    fks = [f for _, f, _ in geraete]
    s, _ = aufbau([(tr, 11 + i) for i, (tr, _, _) in enumerate(geraete)])
    s.setze(projekt.Hardware(projekt.k8055(), 0, 400, 6000))      # last: its start step comes last
    lib = Path(build) / "tests" / "rigs" / "usb" / "lib" / "libk8055d.so"
    if not lib.exists():
        raise RuntimeError(f"{lib} missing: build the target tessel_rig_usb_k8055d")
    protokoll, skript = ordner / "k8055-calls.txt", ordner / "k8055-script.txt"
    skript.write_text("wert OpenDevice.ms.0 0\n")
    umgebung = dict(TESSEL_STANDIN_PROTOKOLL=str(protokoll), TESSEL_STANDIN_ZEITEN="1",
                    TESSEL_STANDIN_SKRIPT=str(skript))
    modus = "fast" if schnell else "slow"
    name = f"stopped-start-{modus}"
    zufall = random.Random(int(os.environ.get("RIG_SEED", "13")))
    runden = int(os.environ.get("RIG_ROUNDS", "12"))
    # RIG_STOP_AT=key: Escape 0-20 ms behind F9 in place of inside the K8055's slow open.
    frueh = os.environ.get("RIG_STOP_AT", "open") == "key"
    if frueh:
        name += "-key"
    laeufe, gestoppt = [], []          # (art, F9, Escape) of runs; (F9, open, Escape) of stopped starts
    fragen = {}

    def aufrufe_seit(t, was):
        return [a for a in k8055_aufrufe(protokoll) if a[0] >= t and a[1].startswith(was)]

    with laufend(build, ordner, s, name, {11 + i: f for i, f in enumerate(fks)}, schnell, [lib], umgebung) as (p, mit):
        # The first run (begun by /RUN) shows which questions each device is asked in a run.
        t = jetzt()
        while jetzt() < t + 30 and not all(f.gefragt for f in fks):
            time.sleep(0.1)
        time.sleep(6)
        for f in fks:
            fragen[f.name] = {k for _, k in list(f.gefragt)}
        p.taste("Escape")
        time.sleep(zufall.uniform(0.2, 2.0))

        def lauf(art):
            t9 = p.taste("F9")
            dauer = zufall.uniform(2.0, 5.0)
            while jetzt() < t9 + 15:
                if jetzt() >= t9 + dauer and all(nach_start(f, fragen[f.name], t9, jetzt())[1] is not None for f in fks):
                    break
                time.sleep(0.02)
            if art == "after a stopped start" and bild[0] is None:
                bild[0] = ordner / f"{name}-after-stopped-start.png"
                p.bild(bild[0])
            te = p.taste("Escape")
            laeufe.append((art, t9, te))
            time.sleep(zufall.uniform(0.2, 2.0))

        bild = [None]
        for _ in range(runden):
            lauf("after a stop")
            if frueh:
                # Escape 0-20 ms behind F9: the start is stopped wherever the key finds it.
                abstand = zufall.randint(0, 20)
                t9 = p.taste("F9", "Escape", abstand_ms=abstand)
                gestoppt.append((t9, None, t9 + abstand / 1000))
                time.sleep(1.0)
            else:
                skript.write_text("wert OpenDevice.ms.0 1500\n")
                t9 = p.taste("F9")
                auf = None
                while jetzt() < t9 + 10 and not auf:
                    auf = aufrufe_seit(t9, "OpenDevice(")
                    time.sleep(0.005)
                if not auf:
                    raise RuntimeError("the stopped start never opened the K8055")
                time.sleep(zufall.uniform(0.05, 0.8))
                te = p.taste("Escape")
                gestoppt.append((t9, auf[0][0], te))
                zu = None
                while jetzt() < t9 + 15 and not zu:
                    zu = aufrufe_seit(auf[0][0], "CloseDevice(")
                    time.sleep(0.01)
                skript.write_text("wert OpenDevice.ms.0 0\n")
            time.sleep(zufall.uniform(0.2, 2.0))
            lauf("after a stopped start")
        ende = jetzt()
        offen_vorher = offene_ports(p.proc.pid, {f.pfad: f.name for f in fks})
    # The stopped starts: the Escape inside the K8055's open (the start's last step), nothing
    # asked, no pass (no K8055 read, no recorder line) between the F9 and the next F9.
    zeiten = sorted([t for _, t, _ in laeufe] + [t for t, _, _ in gestoppt] + [ende])
    aufrufe = k8055_aufrufe(protokoll)
    pruef_gestoppt = []
    for t9, t_auf, te in gestoppt:
        naechstes = next(z for z in zeiten if z > t9)
        gefragt = sum(1 for f in fks for tf, _ in f.gefragt if t9 <= tf < naechstes)
        zeilen = sum(1 for tz, _, _ in mit.zeilen if t9 <= tz < naechstes)
        lesen = sum(1 for ta, a in aufrufe if t9 <= ta < naechstes and a.startswith("Read"))
        if t_auf is None:       # stopped at the key: the K8055 opened or not
            t_auf = next((ta for ta, a in aufrufe if t9 <= ta < naechstes and a.startswith("OpenDevice(")), None)
        zu = next((ta for ta, a in aufrufe if t_auf is not None and t_auf < ta < naechstes
                   and a.startswith("CloseDevice(")), None)
        pruef_gestoppt.append((t9, t_auf, te, zu, gefragt, zeilen, lesen))
    alle_still = all(g == 0 and z == 0 and l == 0 and (frueh or (te < t_auf + 1.5 and zu is not None))
                     for _, t_auf, te, zu, g, z, l in pruef_gestoppt)
    spalten = [sp for _, _, sps in geraete for sp in sps]
    g = pruefe(mit.zeilen, spalten)
    n, falsch, leer = zusammenfassen(g)
    # Per device and kind of start: the times.
    urteil = "PASS" if n and falsch == 0 and alle_still else "FAIL"
    zeilen_aus = []
    for f in fks:
        frist = 2 * FRISTEN[f.name]
        teile = []
        for art in ("after a stop", "after a stopped start"):
            erste, voll, nie = [], [], 0
            for a, t9, te in laeufe:
                if a != art:
                    continue
                e, v = nach_start(f, fragen[f.name], t9, te)
                if e is not None:
                    erste.append(e)
                if v is None:
                    nie += 1
                else:
                    voll.append(v)
            if nie or (voll and max(voll) > frist):
                urteil = "FAIL"
            teile.append(f"{art}: first question {spanne(erste)}, all answered {spanne(voll)}"
                         + (f", {nie} runs never all" if nie else ""))
        zeilen_aus.append(f"    {f.name:15s} (2 stale times {frist:.1f} s; questions {' '.join(sorted(fragen[f.name]))}): "
                          + "; ".join(teile))
    print(f"{name}: {urteil}  {falsch}/{n} lines wrong ({leer} with a pin not read yet), runs {len(laeufe)}, "
          f"stopped starts {len(gestoppt)} ("
          + ("each stopped inside its last step, none asked a device, read the K8055 or wrote a line"
             if alle_still else "NOT all stopped cleanly, see below") + ")")
    for z in zeilen_aus:
        print(z)
    for t9, t_auf, te, zu, gf, z, l in pruef_gestoppt:
        if t_auf is None:
            print(f"    stopped start at {t9 - zeiten[0]:7.2f} s: Escape {(te - t9) * 1000:.0f} ms behind F9, K8055 not "
                  f"opened; questions {gf}, K8055 reads {l}, recorder lines {z}")
            continue
        print(f"    stopped start at {t9 - zeiten[0]:7.2f} s: K8055 open {t_auf - t9:.2f} s after F9, Escape "
              f"{te - t_auf:.2f} s into it" + ("" if frueh else " (the open takes 1.5 s)") + ", closed "
              + ("never" if zu is None else f"{zu - te:.2f} s after Escape")
              + f"; questions {gf}, K8055 reads {l}, recorder lines {z}")
    dateien = sorted((d.name, d.stat().st_size) for d in (ordner / "bin" / "Data").iterdir()
                     if d.name.upper().startswith("RIG"))
    print(f"    recorder files {len(dateien)}, empty: " + (" ".join(d for d, gr in dateien if gr == 0) or "none"))
    print(f"    serial ports the program held at the end: {offen_vorher}")
    for z in beispiele(g):
        print(z)
    log = [z for z in Path(ordner / "tessel40.log").read_text(errors="replace").splitlines()
           if z.strip() and "XDG_RUNTIME_DIR" not in z]
    print(f"  program log ({len(log)} lines):")
    for z in log[:40]:
        print("    " + z)
    (ordner / "zeilen.txt").write_text("".join(f"{t:.3f} {d} {a} {x}\n" for t, d, x, a, _ in g))
    with open(ordner / "ablauf.txt", "w") as h:
        for a, t9, te in laeufe:
            h.write(f"run {a}: F9 {t9:.3f} Escape {te:.3f}\n")
        for t9, t_auf, te in gestoppt:
            h.write(f"stopped start: F9 {t9:.3f} K8055 open {t_auf if t_auf is None else round(t_auf, 3)} Escape {te:.3f}\n")
        for f in fks:
            for t, k in f.gefragt:
                h.write(f"{t:.3f} {f.name} asked {k}\n")
            for t, k in f.beantwortet:
                h.write(f"{t:.3f} {f.name} answered {k}\n")
    with open(ordner / "bytes.txt", "w") as h:
        zeilen = [(t, f.name, "<-", d) for f in fks for t, d in f.roh_gelesen] + \
                 [(t, f.name, "->", d) for f in fks for t, d in f.roh_gesendet]
        for t, n, r, d in sorted(zeilen, key=lambda z: z[0]):
            h.write(f"{t:.3f} {n} {r} {d.hex(' ')}\n")
    return urteil


def spanne(werte):
    return f"{min(werte):.2f}-{max(werte):.2f} s (n={len(werte)})" if werte else "-"


def offene_ports(pid, namen):
    """The fakes' pseudo-terminals the program has open (`namen`: device by path)."""
    out = []
    try:
        for fd in Path(f"/proc/{pid}/fd").iterdir():
            with contextlib.suppress(OSError):
                z = os.readlink(fd)
                if z in namen:
                    out.append(namen[z])
    except OSError:
        return "?"
    return " ".join(sorted(out)) or "none"


def main():
    if len(sys.argv) != 3:
        print(__doc__)
        return 2
    build, fall = Path(sys.argv[1]).resolve(), sys.argv[2]
    if not (build / "bin" / "tessel40").exists():
        print(f"{build}/bin/tessel40 not found")
        return 2

    def beide(name, fall):
        """The case in fast and in slow run mode."""
        return [(f"{name}-fast", lambda o: fall(build, o, True)), (f"{name}-slow", lambda o: fall(build, o, False))]

    laeufe = {
        "late-restart": beide("late-restart", fall_late_restart),
        "late-restart-fast": beide("late-restart", fall_late_restart)[:1],
        "late-restart-slow": beide("late-restart", fall_late_restart)[1:],
        "stray": [("stray", lambda o: fall_stray(build, o))],
        "output": [("output", lambda o: fall_output(build, o))],
        # motors changing every 0.5 s (faster than the interface's tolerated lateness) and 1.5 s
        "output-ft": [("output-ft-fast-motors", lambda o: fall_output_ft(build, o, 10)),
                      ("output-ft-slow-motors", lambda o: fall_output_ft(build, o, 30))],
        "turn-dlp": beide("turn-dlp", fall_wende_dlp),
        "turn-six": beide("turn-six", fall_wende_sechs),
        "stopped-start": beide("stopped-start", fall_gestoppter_start),
        "stopped-start-fast": beide("stopped-start", fall_gestoppter_start)[:1],
        "stopped-start-slow": beide("stopped-start", fall_gestoppter_start)[1:],
        "stray-slow": beide("stray-slow", fall_streu_langsam),
        "stray-usb": beide("stray-usb", fall_streu_usb),
        "stray-late-dlp": beide("stray-late-dlp", fall_streu_spaet_dlp),
        "stray-late-six": beide("stray-late-six", fall_streu_spaet_sechs),
        "stray-from-10s": beide("stray-from-10s", fall_streu10),
    }
    if fall not in laeufe:
        print("cases: " + ", ".join(laeufe))
        return 2
    ok = True
    for name, lauf in laeufe[fall]:
        ordner = Path(tempfile.mkdtemp(prefix=f"tessel-rig-{name}-"))
        ok &= lauf(ordner) == "PASS"
        if (ordner / "bin" / "Data").exists():
            shutil.copytree(ordner / "bin" / "Data", ordner / "Data")
        shutil.rmtree(ordner / "bin", ignore_errors=True)
        print(f"  {name}: screenshot, program output and lines in {ordner}")
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
