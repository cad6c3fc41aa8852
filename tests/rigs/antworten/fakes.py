"""Device fakes on pseudo-terminals, written from the devices' command tables.

Every fake answers with values that name their channel: channel k of a device gives only values
of its own small set, so a value that lands on the wrong pin, a stray byte read as an answer or
an answer read for another question shows in the recorder's lines. A fake can answer late
(jittered, in the order asked, as a slow device would) and can trail every answer with two
stray bytes in a write of their own.
"""

import heapq
import os
import random
import selectors
import threading
import time
import tty


def jetzt():
    return time.monotonic()


class Fake:
    """One device on the master side of a pty; the program opens the slave by its path."""

    name = "?"

    def __init__(self, verspaetung=None, streu=None, streu_ab=0.0, streu_alle=0.0):
        self.master, self.slave = os.openpty()
        tty.setraw(self.slave)          # no echo, no line discipline between program and fake
        self.pfad = os.ttyname(self.slave)
        os.set_blocking(self.master, False)
        # verspaetung(): seconds until the answer goes out (None: at once)
        self.verspaetung = verspaetung
        self.streu = streu              # stray bytes 40 ms behind every answer, or None
        self.streu_ab = streu_ab        # ... from this moment (time.monotonic) on
        self.streu_alle = streu_alle    # ... behind one answer every so many seconds (0: every one)
        self.frei_ab = 0.0              # answers keep the order of their questions
        self.geplant = []               # heap of (time, seq, bytes)
        self.seq = 0
        self.fragen = 0
        self.antworten = 0
        self.ereignisse = []            # (time, text) of what the rig reports
        self.gefragt = []               # (time, question) of every question that wants an answer
        self.beantwortet = []           # (time, question) of every answer as it went out
        self.frage = None               # the question being answered (antworte)
        self.roh_gelesen = []           # (time, bytes) of every read from the program
        self.roh_gesendet = []          # (time, bytes) of every write to it
        self.lock = threading.Lock()

    def fragt(self, frage):
        """Notes a question that wants an answer (its kind, e.g. the channel): the next answer is
        its answer."""
        self.fragen += 1
        self.frage = frage
        self.gefragt.append((jetzt(), frage))

    def antworte(self, daten):
        verzug = self.verspaetung() if self.verspaetung is not None else 0.0
        t = max(jetzt() + verzug, self.frei_ab)
        self.frei_ab = t
        self._plane(t, daten, self.frage)
        self.frage = None
        if self.streu is not None and t >= self.streu_ab:
            self._plane(t + 0.040, self.streu)
            if self.streu_alle:
                self.streu_ab = t + self.streu_alle
        self.antworten += 1

    def _plane(self, t, daten, frage=None):
        with self.lock:
            heapq.heappush(self.geplant, (t, self.seq, daten, frage))
            self.seq += 1

    def faellig(self):
        with self.lock:
            return self.geplant[0][0] if self.geplant else None

    def senden(self):
        t = jetzt()
        while True:
            with self.lock:
                if not self.geplant or self.geplant[0][0] > t:
                    return
                _, _, daten, frage = heapq.heappop(self.geplant)
            try:
                os.write(self.master, daten)
            except OSError:
                continue
            self.roh_gesendet.append((jetzt(), daten))
            if frage is not None:
                self.beantwortet.append((jetzt(), frage))

    def lesen(self):
        try:
            daten = os.read(self.master, 4096)
        except (BlockingIOError, OSError):
            return
        t = jetzt()
        self.roh_gelesen.append((t, daten))
        for b in daten:
            self.byte(b, t)


class DlpIo8(Fake):
    """DLP-IO8: one character a command; analog answers high byte first."""

    name = "DLP-IO8"
    ANALOG = "ZXCVBNM,"
    DIGITAL = "ASDFGHJK"
    TEMP = "90-=OP[]"
    HOCH = "12345678"
    TIEF = "QWERTYUI"

    def __init__(self, **kw):
        super().__init__(**kw)
        self.n = [0] * 8
        self.ausgaben = []              # (time, channel, level) of every output command

    @staticmethod
    def roh(k, n):
        """Converter value of channel k (1..8) at its n-th answer: 110 k .. 110 k + 9."""
        return 110 * k + n % 10

    @classmethod
    def werte(cls, k):
        return {cls.roh(k, n) * 5 / 1023 for n in range(10)}

    def byte(self, b, t):
        c = chr(b)
        if c in self.ANALOG:
            k = self.ANALOG.index(c) + 1
            self.fragt(f"CH{k}")
            r = self.roh(k, self.n[k - 1])
            self.n[k - 1] += 1
            self.antworte(bytes([r >> 8, r & 0xFF]))
        elif c in self.DIGITAL:
            self.fragt("D" + c)
            self.antworte(b"\x01")
        elif c in self.TEMP:
            self.fragt("T" + c)
            self.antworte(b"\x32\x00")
        elif c in self.HOCH:
            self.ausgaben.append((t, self.HOCH.index(c) + 1, 1))
        elif c in self.TIEF:
            self.ausgaben.append((t, self.TIEF.index(c) + 1, 0))
        # "\" (binary replies) needs no answer


class Ad210(Fake):
    """AD210: "@" and a PWM byte, no answer; ":" and ";" answer two bytes, high byte first."""

    name = "AD210"

    def __init__(self, **kw):
        super().__init__(**kw)
        self.pwm_folgt = False
        self.n = [0, 0]

    @staticmethod
    def roh(k, n):
        return 100 * (2 * k - 1) + n % 10      # channel 1: 100..109, channel 2: 300..309

    @classmethod
    def werte(cls, k):
        return {cls.roh(k, n) * 0.03 for n in range(10)}

    def byte(self, b, t):
        if self.pwm_folgt:
            self.pwm_folgt = False
            return
        if b == 0x40:
            self.pwm_folgt = True
        elif b in (0x3A, 0x3B):
            k = 1 if b == 0x3A else 2
            self.fragt(f"A{k}")
            r = self.roh(k, self.n[k - 1])
            self.n[k - 1] += 1
            self.antworte(bytes([r >> 8, r & 0xFF]))


class CompuLab(Fake):
    """CompuLAB: 0x48 and an output byte, no answer; 0x40, 0x3C, 0x3A answer one byte."""

    name = "CompuLAB"
    DI = 0xA5

    def __init__(self, **kw):
        super().__init__(**kw)
        self.daten_folgt = False
        self.n = [0, 0]

    @staticmethod
    def roh(k, n):
        return (0x40 if k == 1 else 0xC0) + n % 8     # A: 64..71, B: 192..199

    @classmethod
    def werte(cls, k):
        return {cls.roh(k, n) * 5 / 255 for n in range(8)}

    def byte(self, b, t):
        if self.daten_folgt:
            self.daten_folgt = False
            return
        if b == 0x48:
            self.daten_folgt = True
        elif b == 0x40:
            self.fragt("DI")
            self.antworte(bytes([self.DI]))
        elif b in (0x3C, 0x3A):
            k = 1 if b == 0x3C else 2
            self.fragt("AIA" if k == 1 else "AIB")
            r = self.roh(k, self.n[k - 1])
            self.n[k - 1] += 1
            self.antworte(bytes([r]))


class Sios(Fake):
    """SIOS: 0x10, 0x40, 0x41 and a data byte, no answer; 0x20 and 0x30..0x33 answer one byte."""

    name = "SIOS"
    DI = 0x5A

    def __init__(self, **kw):
        super().__init__(**kw)
        self.daten_folgt = False
        self.n = [0, 0, 0, 0]

    @staticmethod
    def roh(k, n):
        return 0x10 + 0x40 * (k - 1) + n % 8     # A: 16..23, B: 80..87, C: 144..151, D: 208..215

    @classmethod
    def werte(cls, k):
        hoch = 5.0 if k <= 2 else 2.5
        return {cls.roh(k, n) * hoch / 255 for n in range(8)}

    def byte(self, b, t):
        if self.daten_folgt:
            self.daten_folgt = False
            return
        if b in (0x10, 0x40, 0x41):
            self.daten_folgt = True
        elif b == 0x20:
            self.fragt("DI")
            self.antworte(bytes([self.DI]))
        elif 0x30 <= b <= 0x33:
            k = b - 0x30 + 1
            self.fragt("AI" + "ABCD"[k - 1])
            r = self.roh(k, self.n[k - 1])
            self.n[k - 1] += 1
            self.antworte(bytes([r]))


class Motech(Fake):
    """Motech LPS-305: text commands ended by CR; settings answered "OK", the queries VOUT1,
    VOUT2 and STATUS with their numbers, each line ended by CR LF."""

    name = "Motech"
    STATUS = 0x48                       # CC2 off, mode 2 (TR1 on), VD3 on

    def __init__(self, **kw):
        super().__init__(**kw)
        self.zeile = b""
        self.n = [0, 0]

    @staticmethod
    def text(k, n):
        return f"{12.3 + n % 10 / 100:.2f}" if k == 1 else f"{5.6 + n % 10 / 100:.2f}"

    @classmethod
    def werte(cls, k):
        return {float(cls.text(k, n)) for n in range(10)}

    def byte(self, b, t):
        if b != 0x0D:
            self.zeile += bytes([b])
            return
        befehl, self.zeile = self.zeile.decode("latin-1"), b""
        if befehl in ("VOUT1", "VOUT2"):
            k = 1 if befehl == "VOUT1" else 2
            self.fragt(befehl)
            a = self.text(k, self.n[k - 1])
            self.n[k - 1] += 1
            self.antworte(a.encode() + b"\r\n")
        elif befehl == "STATUS":
            self.fragt("STATUS")
            self.antworte(f"{self.STATUS}".encode() + b"\r\n")
        else:
            self.antworte(b"OK\r\n")


class Fischertechnik(Fake):
    """fischertechnik Intelligent Interface: a code (197 EX, 201 EY) and the motor byte; the answer
    is the inputs E1..E8 and the analog value, high byte first."""

    name = "fischertechnik"
    EIN = 0xA5

    def __init__(self, verlust=0, **kw):
        super().__init__(**kw)
        self.code = None
        self.n = [0, 0]
        self.verlust = verlust          # every `verlust`-th answer never goes out (0: none lost)
        self.motoren = []               # (time, motor byte) of every frame

    @staticmethod
    def roh(k, n):
        return (100 if k == 1 else 700) + n % 10      # EX 100..109, EY 700..709

    @classmethod
    def werte(cls, k):
        return {cls.roh(k, n) * 100 / 1024 for n in range(10)}

    def byte(self, b, t):
        if self.code is None:
            if b in (197, 198, 201, 202):
                self.code = b
            return
        code, self.code = self.code, None       # the motor byte ends the frame
        self.motoren.append((t, b))
        k = 1 if code in (197, 198) else 2
        self.fragt("EX" if k == 1 else "EY")
        r = self.roh(k, self.n[k - 1])
        self.n[k - 1] += 1
        if self.verlust and self.fragen % self.verlust == 0:
            self.frage = None
            return
        self.antworte(bytes([self.EIN, r >> 8, r & 0xFF]))


def zwischen(von, bis):
    """Every answer `von`-`bis` seconds after its question."""
    return lambda: random.uniform(von, bis)


def wendend(t0, frist, an=5.0, spaet=5.0):
    """Answers at once for `an` seconds from t0, then 1-2 stale times (`frist` s) late, jittered,
    for `spaet` seconds, again and again."""
    def verzug():
        if (jetzt() - t0) % (an + spaet) < an:
            return 0.0
        return random.uniform(frist, 2 * frist)
    return verzug


class Schleife(threading.Thread):
    """Serves every fake of a case: reads questions, sends what is due."""

    def __init__(self, fakes):
        super().__init__(daemon=True)
        self.fakes = fakes
        self.sel = selectors.DefaultSelector()
        for f in fakes:
            self.sel.register(f.master, selectors.EVENT_READ, f)
        self.ende = threading.Event()

    def run(self):
        while not self.ende.is_set():
            due = [t for t in (f.faellig() for f in self.fakes) if t is not None]
            warte = 0.005 if not due else max(0.0, min(min(due) - jetzt(), 0.005))
            for key, _ in self.sel.select(warte):
                key.data.lesen()
            for f in self.fakes:
                f.senden()

    def stop(self):
        self.ende.set()
        self.join(2)


def spaet(von, bis):
    """Answers `von` to `bis` seconds late, jittered."""
    return lambda: random.uniform(von, bis)
