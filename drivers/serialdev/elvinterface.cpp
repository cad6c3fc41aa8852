#include "drivers/serialdev/elvinterface.h"

#include "base/translate.h"

namespace {

constexpr uint8_t elvEscape = 0x10;
constexpr uint8_t elvMaskiert[3] = {0x01, 0x04, 0x10};

// PC-IO 16: outputs and inputs A0 .. A7 on connector pins 2 .. 9, B0 .. B7 on 15 .. 22.
void pcioPins(TSerialPort& aus, TSerialPort& ein)
{
    const QString ausgang = Translate(QStringLiteral("Ausgang"));
    const QString eingang = Translate(QStringLiteral("Eingang"));
    for (const auto& [gruppe, erstesPin] : {std::pair{'A', 2}, std::pair{'B', 15}}) {
        for (int i = 0; i < 8; ++i) {
            const QString mitte = QStringLiteral(" %1%2 - Pin %3").arg(QLatin1Char(gruppe)).arg(i).arg(i + erstesPin);
            aus.neuerPin(ausgang + mitte, QStringLiteral("O%1%2").arg(QLatin1Char(gruppe)).arg(i), 0, 5.0L, false);
            ein.neuerPin(eingang + mitte, QStringLiteral("I%1%2").arg(QLatin1Char(gruppe)).arg(i), 0, 5.0L, false);
        }
    }
    aus.Name = SprachText("Digitalausgänge", "Digital outputs", "Sorties digitales");
    ein.Name = SprachText("Digitaleingänge", "Digital inputs", "Entrées digitales");
}

// CSI 7002: relays 1 .. 8, inputs 1 .. 8.
void csiPins(TSerialPort& aus, TSerialPort& ein)
{
    const QString relais = Translate(QStringLiteral("Relais"));
    const QString eingang = Translate(QStringLiteral("Eingang"));
    for (int i = 1; i <= 8; ++i) {
        aus.neuerPin(relais + QStringLiteral(" %1").arg(i), QStringLiteral("R%1").arg(i), 0, 5.0L, false);
        ein.neuerPin(eingang + QStringLiteral(" %1").arg(i), QStringLiteral("IN%1").arg(i), 0, 5.0L, false);
    }
    aus.Name = relais + QStringLiteral(" 1-8");
    ein.Name = eingang + QStringLiteral(" 1-8");
}

constexpr TELVArt elvArten[] = {
    {"TELVInterface", "ELV PC-IO Interface", "PC-IO-", "ELV PC-IO 16", 16, 'C', 'F', 'S', {0x81, 0x84, 0x90}, pcioPins, TKanalArt::Digital},
    {"TCSI7002", "ELV-CSI 7002", "CSI", "ELV-CSI-7002", 8, 'A', 'D', 0, {0x11, 0x14, 0x20}, csiPins, TKanalArt::Relais},
};

void elvAnhaengen(const TELVArt& art, TELVRahmen& r, uint8_t b)
{
    for (int i = 0; i < 3; ++i) {
        if (b == elvMaskiert[i]) {
            r.Bytes[size_t(r.Anzahl++)] = elvEscape;
            r.Bytes[size_t(r.Anzahl++)] = art.Zweitbyte[size_t(i)];
            return;
        }
    }
    r.Bytes[size_t(r.Anzahl++)] = b;
}

} // namespace

std::span<const TELVArt> ELVArten() { return elvArten; }

const TELVArt* ELVArt(const QString& klasse)
{
    for (const TELVArt& a : elvArten)
        if (klasse.compare(QLatin1String(a.Klasse), Qt::CaseInsensitive) == 0)
            return &a;
    return nullptr;
}

TELVRahmen ELVRahmen(const TELVArt& art, uint8_t befehl, std::span<const uint8_t> daten)
{
    TELVRahmen r;
    r.Bytes[size_t(r.Anzahl++)] = ELV_SOH;
    r.Bytes[size_t(r.Anzahl++)] = befehl;
    uint8_t pruef = ELV_SOH ^ befehl;
    for (size_t i = 0; i < daten.size() && i < 2; ++i) {
        pruef ^= daten[i];
        elvAnhaengen(art, r, daten[i]);
    }
    elvAnhaengen(art, r, pruef);
    r.Bytes[size_t(r.Anzahl++)] = ELV_EOT;
    return r;
}

std::optional<uint16_t> ELVEingaenge(const TELVArt& art, const uint8_t* daten, int anzahl)
{
    if (anzahl < 1 || daten[0] != ELV_SOH)
        return std::nullopt;
    int pos = 1;
    // One escaped byte at pos; nothing when the frame ends before it.
    const auto feld = [&]() -> std::optional<uint8_t> {
        if (pos >= anzahl || daten[pos] == ELV_EOT)
            return std::nullopt;
        uint8_t v = daten[pos++];
        if (v == elvEscape) {
            if (pos >= anzahl || daten[pos] == ELV_EOT)
                return std::nullopt;
            // A second byte outside the table leaves the escape byte itself.
            for (int i = 0; i < 3; ++i)
                if (daten[pos] == art.Zweitbyte[size_t(i)])
                    v = elvMaskiert[i];
            ++pos;
        }
        return v;
    };
    uint16_t wort = 0;
    uint8_t pruef = ELV_SOH;
    for (int f = 0; f < art.Bits / 8; ++f) {
        const auto v = feld();
        if (!v)
            return std::nullopt;
        pruef ^= *v;
        wort |= uint16_t(*v << (8 * f));
    }
    // The check byte, and the EOT right behind it: a byte lost or added anywhere fails one.
    const auto check = feld();
    if (!check || *check != pruef || pos + 1 != anzahl || daten[pos] != ELV_EOT)
        return std::nullopt;
    return wort;
}

TELVInterface::TELVInterface(const TELVArt& art) : fArt(art)
{
    Veraltet = true;
    Name = QString::fromLatin1(art.Name);
    Ruhe.RuheMs = AntwortFristMs;
    fAus = neuerPort(std::make_unique<TSerialPort>());
    fEin = neuerPort(std::make_unique<TSerialPort>());
    art.PinsBauen(*fAus, *fEin);
    fAus->KanalArt = art.Ausgaenge;
    fEin->KanalArt = TKanalArt::Digital;
    fAus->setIstEingang(false);
    fEin->setIstEingang(true);
    getPinListe();
    SetBasisAdresse();
}

void TELVInterface::setComParams()
{
    TCate* c = getCate();
    c->SetBaudRate(TBaudRate::br38400);
    c->SetDatabits(TDataBits::db8);
    c->Multimeter = false;
    c->SetParity(TParity::Odd);
    c->SetStopbits(TStopBits::sb2);
}

void TELVInterface::SimStart()
{
    TSerialBoard::SimStart();
    AusgaengeBeobachten(*fAus);
}

uint16_t TELVInterface::ausgabeWort() const
{
    return uint16_t(fAus->getPortDWord() & ((1u << fArt.Bits) - 1));
}

void TELVInterface::sende(TCate& c, const TELVRahmen& r, bool leeren)
{
    // Whatever waits now came unasked: it must not pass for the answer.
    if (leeren)
        UngefragtVerwerfen(c);
    c.Write(r.Bytes.data(), r.Anzahl);
}

void TELVInterface::PortGeoeffnet(TCate& c, uint64_t jetzt)
{
    fAktPort = 0;
    fAntwortAus = false;
    fQuittungAus = false;
    fGesendet.Vergessen();
    if (fArt.Init) {
        sende(c, ELVRahmen(fArt, fArt.Init), true);
        fQuittungAus = true;
        fQuittung.Erwarte(0, ELV_EOT);
        fFrist.Start(jetzt);
    }
}

void TELVInterface::ausgabe(TCate& c, uint64_t jetzt)
{
    if (fQuittungAus) {
        // Anything before the EOT is no concern of ours.
        while (fQuittung.Sammle(c)) {
            if (fQuittung.Daten()[fQuittung.Anzahl() - 1] == ELV_EOT) {
                fQuittungAus = false;
                AntwortErhalten();
                return;
            }
            fQuittungAus = false; // a buffer full without the EOT: given up
            AntwortVerworfen();
            return;
        }
        if (fFrist.Abgelaufen(jetzt)) {
            fQuittungAus = false;
            AntwortAusgeblieben();
        }
        return;
    }
    if (!AusgabeGemeldet)
        return;
    const uint16_t w = ausgabeWort();
    if (!fGesendet.Anders(w)) {
        AusgabeGemeldet = false;
        return;
    }
    const uint8_t daten[2] = {uint8_t(w), uint8_t(w >> 8)};
    // A read that is out keeps its bytes.
    sende(c, ELVRahmen(fArt, fArt.Setzen, std::span(daten, size_t(fArt.Bits / 8))), !fAntwortAus);
    fGesendet.Gesendet(w);
    if (KeineAntwort())
        return; // a silent interface gets its outputs without waiting for each acknowledgement
    fQuittungAus = true;
    fQuittung.Erwarte(0, ELV_EOT);
    fFrist.Start(jetzt);
}

void TELVInterface::eingabe(TCate& c, uint64_t jetzt)
{
    if (!fAntwortAus) {
        sende(c, ELVRahmen(fArt, fArt.Lesen), true);
        fAntwortAus = true;
        fDaten.Erwarte(0, ELV_EOT);
        fFrist.Start(jetzt);
        return;
    }
    if (fDaten.Sammle(c)) {
        fAntwortAus = false;
        if (const auto wort = ELVEingaenge(fArt, fDaten.Daten(), fDaten.Anzahl())) {
            fEin->SetPortWord(*wort);
            AntwortErhalten();
            NachlaufVerwerfen(c);
        } else {
            AntwortVerworfen();
        }
        return;
    }
    if (fFrist.Abgelaufen(jetzt)) {
        fAntwortAus = false; // asked again at its next turn
        if (fDaten.Anzahl() > 0)
            AntwortVerworfen(); // a frame without its EOT is none
        AntwortAusgeblieben();
    }
}

void TELVInterface::Austausch(TCate& c, uint64_t jetzt)
{
    // A silent interface: changed outputs do not wait for the read that is out.
    if (fAktPort == 1 && KeineAntwort())
        ausgabe(c, jetzt);
    if (fAktPort == 0) {
        ausgabe(c, jetzt);
        // An acknowledgement just given up holds the read until the line has been quiet: a late
        // EOT must not end it.
        if (fQuittungAus || Ruhe.Aktiv())
            return;
        fAktPort = 1;
    }
    eingabe(c, jetzt);
    if (!fAntwortAus)
        fAktPort = 0;
}
