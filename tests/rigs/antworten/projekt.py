"""Writes the rig's projects: hardware components wired to a data recorder and clocks.

The file is written value by value in the typed value stream the program reads (one tag byte in
front of each value); positions are chosen so that every wire is a chain of three straight
segments whose ends meet only the two pins they join.
"""

import struct
from pathlib import Path


class Strom:
    """The typed value stream: integers in their smallest form, 80-bit floats, texts."""

    def __init__(self):
        self.b = bytearray()

    def roh(self, daten):
        self.b += daten

    def int(self, v):
        if -128 <= v <= 127:
            self.b += b"\x02" + struct.pack("<b", v)
        elif -32768 <= v <= 32767:
            self.b += b"\x03" + struct.pack("<h", v)
        else:
            self.b += b"\x04" + struct.pack("<i", v)

    def bool(self, v):
        self.b += b"\x09" if v else b"\x08"

    def float(self, x):
        self.b += b"\x05" + extended(x)

    def text(self, s):
        u = s.encode("utf-8")
        if len(u) < 2 * len(s):
            if any(c >= 0x80 for c in u):
                self.b += b"\x14" + struct.pack("<i", len(u)) + u
            elif len(u) > 255:
                self.b += b"\x0c" + struct.pack("<i", len(u)) + u
            else:
                self.b += b"\x06" + bytes([len(u)]) + u
        else:
            w = s.encode("utf-16-le")
            self.b += b"\x12" + struct.pack("<i", len(w) // 2) + w


def extended(x):
    """x as an 80-bit extended float: 64-bit mantissa with explicit leading bit, sign and exponent."""
    if x == 0:
        return bytes(10)
    vorzeichen = 0x8000 if x < 0 else 0
    x = abs(x)
    e = 0
    while x >= 2.0:
        x /= 2.0
        e += 1
    while x < 1.0:
        x *= 2.0
        e -= 1
    mantisse = int(round(x * (1 << 63)))
    if mantisse >= 1 << 64:
        mantisse >>= 1
        e += 1
    return struct.pack("<QH", mantisse, vorzeichen | (e + 16383))


# --- pins, ports, drivers ---

def pin(name, kurz, lo, hi, einstellbar, adhi, richtung=0, typ=0, portindex=0, pinindex=0):
    return dict(name=name, kurz=kurz, lo=lo, hi=hi, einst=einstellbar, adhi=adhi,
                richtung=richtung, typ=typ, port=portindex, index=pinindex)


def schreibe_pin(s, p):
    s.text(p["name"] + "^1")
    s.text(p["kurz"])
    s.int(p["port"])
    s.int(p["index"])
    s.float(p["lo"])
    s.float(p["hi"])
    s.bool(p["einst"])
    s.float(0.0)
    s.int(0)
    s.int(p["adhi"])
    s.float(1.0)
    s.float(0.0)
    s.int(p["richtung"])
    s.int(0)
    s.int(0)
    s.int(p["typ"])
    for _ in range(11):
        s.int(0)


def schreibe_port(s, name, basis, eingang, pins):
    s.text(name + "^1")
    s.int(basis)
    s.bool(eingang)
    s.int(len(pins))
    for p in pins:
        schreibe_pin(s, p)


class Treiber:
    """One driver as the hardware component stores it: class, ports, what follows the ports."""

    def __init__(self, klasse, name, ports, nachsatz, aus_anz, ein_anz):
        self.klasse, self.name, self.ports = klasse, name, ports
        self.nachsatz = nachsatz        # writes the fields after the port records
        self.aus_anz, self.ein_anz = aus_anz, ein_anz   # driver outputs, driver inputs

    def schreiben(self, s, com):
        # The driver's own port record holds copies of its pins; reading replaces them by the
        # ports' pins, so it is written empty.
        schreibe_port(s, self.name, com, False, [])
        for i, (pname, eingang, pins) in enumerate(self.ports):
            for k, p in enumerate(pins):
                p["port"], p["index"] = i, k
            schreibe_port(s, pname, 0, eingang, pins)
        self.nachsatz(s, com)


def dlp_io8(ausgang=None):
    """DLP-IO8, every channel an analog input; channel `ausgang` (1..8) a digital output."""
    pins = []
    for k in range(1, 9):
        if k == ausgang:
            pins.append(pin(f"Kanal {k}", f"CH{k}", 0.0, 5.0, True, 255, richtung=1, typ=1))
        else:
            pins.append(pin(f"Kanal {k}", f"CH{k}", 0.0, 5.0, True, 255))
    aus = 1 if ausgang else 0
    return Treiber("TDLP_IO8", "DLP-IO8", [("Kanäle", True, pins)],
                   lambda s, com: s.int(com), aus, 8 - aus)


def ad210():
    adc = [pin(f"ADC {k}", f"A{k}", 0.0, 30.69, False, 1023) for k in (1, 2)]
    pwm = [pin("PWM [0..255]", "D1", 0.0, 255.0, False, 255, richtung=1)]

    def nachsatz(s, com):
        s.roh(bytes([com]))
        s.int(0)            # RequestDelay
    return Treiber("TAD210", "AD210", [("ADC", True, adc), ("DOUT", False, pwm)], nachsatz, 1, 2)


def compulab():
    do = [pin(f"Bit {i}", f"DO{i}", 0.0, 5.0, False, 255, richtung=1, typ=1) for i in range(8)]
    di = [pin(f"Bit {i}", f"DI{i}", 0.0, 5.0, False, 255, typ=1) for i in range(8)]
    ai = [pin("Analog A", "AIA", 0.0, 5.0, True, 255), pin("Analog B", "AIB", 0.0, 5.0, True, 255)]
    return Treiber("TCompuLab", "CompuLAB-Interface",
                   [("Digitalausgänge", False, do), ("Digitaleingänge", True, di),
                    ("Analogeingänge", True, ai)],
                   lambda s, com: s.roh(bytes([com])), 8, 10)


def sios():
    do = [pin(f"Bit {i}", f"DO{i}", 0.0, 5.0, False, 255, richtung=1, typ=1) for i in range(8)]
    ao = [pin("Analog Ausgang A", "AOA", 0.0, 5.0, True, 255, richtung=1),
          pin("Analog Ausgang B", "AOB", 0.0, 5.0, True, 255, richtung=1)]
    di = [pin(f"Bit {i}", f"DI{i}", 0.0, 5.0, False, 255, typ=1) for i in range(8)]
    ai = [pin(f"Analogeingang {k}", f"AI{k}", 0.0, hi, True, 255) for k, hi in zip("ABCD", (5.0, 5.0, 2.5, 2.5))]
    return Treiber("TSios", "SIOS-Interface",
                   [("Digitalausgänge", False, do), ("Analogausgänge", False, ao), ("Digitaleingänge", True, di),
                    ("Analogeingänge", True, ai)],
                   lambda s, com: s.roh(bytes([com])), 10, 12)


def motech():
    """Motech LPS-305: the control register's 11 settings, the status register's 13 readings."""
    steuer = ["V1+", "V2-", "OE", "I1+", "I2-", "TR1", "TR2", "VD3", "VD5", "BPE", "LOW"]
    status = ["V1+", "V2-", "CC1", "CC2", "TR1", "TR2", "VDE", "VD3", "OE", "DOL", "FAN", "BPE", "CCC"]
    aus = [pin(k, k, 0.0, 30.0 if i < 2 else (2.5 if i in (3, 4) else 5.0), False, 255, richtung=1)
           for i, k in enumerate(steuer)]
    ein = [pin(k, k, 0.0, 30.0 if i < 2 else 5.0, False, 255) for i, k in enumerate(status)]
    return Treiber("TMotech_LPS305", "MOTECH LPS-300 Serie", [("Steuerregister", False, aus), ("Statusregister", True, ein)],
                   lambda s, com: s.roh(bytes([com])), 11, 13)


def fischertechnik():
    """fischertechnik Intelligent Interface: four motors (two pins each), E1..E8, EX and EY."""
    mot = []
    for m in range(1, 5):
        mot.append(pin(f"Motor {m} links", f"M{m}L", 0.0, 5.0, False, 255, richtung=1))
        mot.append(pin(f"Motor {m} rechts", f"M{m}R", 0.0, 5.0, False, 255, richtung=1))
    ein = [pin(f"Digitaleingang E{k}", f"E{k}", 0.0, 5.0, False, 255) for k in range(1, 9)]
    ana = [pin(f"Analog {k} [%]", k, 0.0, 100.0, True, 1024) for k in ("EX", "EY")]
    return Treiber("TFT_Intelligent", "ft-Intelligent Interface",
                   [("Motorausgänge", False, mot), ("Digital-Eingänge", True, ein), ("Analog-Eingänge", True, ana)],
                   lambda s, com: s.roh(bytes([com])), 8, 10)


def k8055():
    """Velleman K8055 (card 0 by its number in place of a COM number): a USB board reached through
    its maker's library; in the rig its stand-in, whose open can be made slow."""
    ports = [("Analogeingänge", True, "AI", "Analogeingang ", 2, 5.0, True, 255),
             ("Digitaleingänge", True, "DI", "Digitaleingang ", 5, 5.0, False, 0),
             ("Analogausgänge", False, "AO", "Analogausgang ", 2, 5.0, True, 255),
             ("Digitalausgänge", False, "DO", "Digitalausgang ", 8, 5.0, False, 0),
             ("Zähler", True, "C", "Zähler ", 2, 65535.0, True, 0),
             ("Zähler Reset", False, "/RC", "Reset Zähler", 2, 5.0, False, 0)]
    liste = []
    for name, eingang, kurz, pname, n, hi, einst, adhi in ports:
        liste.append((name, eingang, [pin(f"{pname}{k}", f"{kurz}{k}", 0.0, hi, einst, adhi,
                                          richtung=0 if eingang else 1) for k in range(1, n + 1)]))
    return Treiber("TK8055", "Velleman K8055", liste, lambda s, com: None, 12, 9)


# --- components on the sheet ---

def breite(m):
    return 100 if m < 5 else (140 if m <= 8 else 160)


def runde_gerade(x):
    return round(x)     # Python rounds halves to even, as the sheet does


class Bauteil:
    def __init__(self, klasse, name, x, y, ein, aus):
        self.klasse, self.name, self.x, self.y, self.ein, self.aus = klasse, name, x, y, ein, aus

    def _ys(self, c):
        m = max(self.ein, self.aus, 1)
        off = runde_gerade((2 * m + 2) / (c + 1)) * 20
        return [self.y + off + 40 * j for j in range(c)]

    def eingang(self, i):
        """Connection point of input i (inputs on the left, index 0 at the top)."""
        return (self.x - 40, self._ys(self.ein)[i])

    def ausgang_von_oben(self, j):
        """Connection point of the output j-th from the top."""
        m = max(self.ein, self.aus, 1)
        return (self.x + breite(m) + 40, self._ys(self.aus)[j])

    def kopf(self, s):
        s.text(self.klasse)
        s.int(0)
        s.int(self.x)
        s.int(self.y)
        s.int(self.ein)
        s.int(self.aus)
        s.bool(False)
        for _ in range(self.ein + self.aus):
            s.bool(False)
        s.bool(False)
        s.text(self.name)

    def schreiben(self, s):
        self.kopf(s)
        self.eigenes(s)
        s.bool(False)       # no front-panel element


class Hardware(Bauteil):
    def __init__(self, treiber, com, x, y):
        super().__init__("TBTHardware", treiber.name, x, y, treiber.aus_anz, treiber.ein_anz)
        self.treiber, self.com = treiber, com

    def eigenes(self, s):
        s.text(self.treiber.klasse)
        self.treiber.schreiben(s, self.com)

    def treibereingang(self, i):
        """Connection point of driver input i: the topmost output is driver input 0."""
        return self.ausgang_von_oben(i)


class Rekorder(Bauteil):
    def __init__(self, kanaele, praefix, x, y):
        super().__init__("TBTMesswertRecorder", "REC", x, y, kanaele + 2, 0)
        self.kanaele, self.praefix = kanaele, praefix

    def eigenes(self, s):
        s.int(self.kanaele)
        s.text(self.praefix)
        s.bool(False)       # date
        s.bool(False)       # time: the rig stamps lines itself
        s.bool(False)       # a new numbered file per start: no run empties what an earlier wrote
        for _ in range(self.kanaele):
            s.int(1)
            s.int(4)
            s.int(2)
            for opt in range(7):    # unformatted: the pin's number in full
                s.bool(opt == 6)
            s.bool(False)
            s.text("")
            s.text("")

    def add(self):
        return self.eingang(self.kanaele)


class HiTakt(Bauteil):
    def __init__(self, hz, x, y):
        super().__init__("TBTHiTakt", "Takt", x, y, 0, 1)
        self.hz = hz

    def eigenes(self, s):
        s.int(self.hz)


class Takt(Bauteil):
    """Slow clock: each level lasts `faktor` ticks of 50 ms."""

    def __init__(self, faktor, x, y):
        super().__init__("TBTTaktgeber", "Uhr", x, y, 0, 1)
        self.faktor = faktor

    def eigenes(self, s):
        s.int(self.faktor)


class Schaltung:
    def __init__(self):
        self.bauteile, self.draehte = [], []
        self.naechstes_x = 100000       # every wire's vertical piece stands alone

    def setze(self, b):
        self.bauteile.append(b)
        return b

    def draht(self, von, nach, x=None):
        if x is None:
            x = von[0] + 40 + len(self.draehte) * 20
        self.draehte.append((von, nach, x))

    def pruefen(self):
        """No wire end may lie on another wire unless both join the same two pins."""
        ends = {}
        for von, nach, x in self.draehte:
            for p in (von, (x, von[1]), (x, nach[1]), nach):
                ends.setdefault(p, set()).add((von, nach))
        for von, nach, x in self.draehte:
            teile = [(von, (x, von[1])), ((x, von[1]), (x, nach[1])), ((x, nach[1]), nach)]
            for a, b in teile:
                for p, wer in ends.items():
                    if (von, nach) in wer:
                        continue
                    if (a[0] == b[0] == p[0] and min(a[1], b[1]) < p[1] < max(a[1], b[1])) or \
                       (a[1] == b[1] == p[1] and min(a[0], b[0]) < p[0] < max(a[0], b[0])):
                        if von not in {w[0] for w in wer}:
                            raise ValueError(f"wire end {p} touches the wire {von}->{nach}")

    def bytes(self, schwanz):
        self.pruefen()
        s = Strom()
        s.roh(bytes([2, 0, 0, 47, 0]))
        segs = []
        for von, nach, x in self.draehte:
            pts = [von, (x, von[1]), (x, nach[1]), nach]
            for a, b in zip(pts, pts[1:]):
                if a != b:
                    segs.append((min(a, b), max(a, b)))
        s.int(len(self.bauteile) + len(segs))
        for b in self.bauteile:
            b.schreiben(s)
        for a, b in segs:
            s.text("TSegment")
            s.int(0)
            s.int(a[0]); s.int(a[1]); s.int(b[0]); s.int(b[1])
            s.bool(False); s.bool(False)
        # print block of a new sheet
        for _ in range(4):
            s.int(0)
        s.int(120)
        s.float(0.5)
        s.text("")
        s.bool(True); s.bool(True); s.bool(False)
        s.int(-1); s.int(0); s.int(0)
        s.roh(schwanz)
        return bytes(s.b)


def panel_schwanz(beispiel):
    """The empty panel and the panel window's record, as the shipped example holds them."""
    d = Path(beispiel).read_bytes()
    muster = bytes.fromhex("0278050000000000000080fe3f")
    i = d.rfind(muster)
    if i < 0:
        raise ValueError(f"{beispiel}: no print block found")
    i += len(muster)
    # headline, three flags, printer, orientation, comment count
    s = Strom()
    s.text(""); s.bool(True); s.bool(True); s.bool(False); s.int(-1); s.int(0); s.int(0)
    if d[i:i + len(s.b)] != bytes(s.b):
        raise ValueError(f"{beispiel}: print block not as expected")
    return d[i + len(s.b):]
