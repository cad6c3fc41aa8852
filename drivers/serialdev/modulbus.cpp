#include "drivers/serialdev/modulbus.h"

#include "base/propdialog.h"
#include "base/translate.h"
#include "base/typedstream.h"

#include <algorithm>
#include <cmath>

namespace {

using A = TModulBusAusgabeArt;

constexpr TModulBusAusgabeArt modulBusAusgabeArten[] = {
    {"TWR64", "WR64", "WR64-", "WR64", "DOUT", "D", 0, TStopBits::sb1, true, true, false,
     {A::Geraet, A::Gruppe, A::Daten, 0, 0}, 3, TKanalArt::Digital},
    {"TRelInt", "RelInt", "RelInt-", "Rel. Interface", "REL", "REL", 1, TStopBits::sb2, false, false, false,
     {0x1B, A::Geraet, 0x40, A::Daten, 0x00}, 5, TKanalArt::Relais},
};

void modulBusLeitung(TCate& c, TBaudRate baud, TStopBits stop)
{
    c.SetBaudRate(baud);
    c.SetDatabits(TDataBits::db8);
    c.Multimeter = false;
    c.SetParity(TParity::None);
    c.SetStopbits(stop);
}

// Addresses of a record: out of range is clamped.
int32_t modulBusAdresse(TReader& r, int32_t bis) { return std::clamp(r.ReadInteger(), int32_t(1), bis); }

} // namespace

// ---------------------------------------------------------------------------------------------

uint8_t AD210PwmByte(long double wert)
{
    if (!(wert > 0)) // not a number too
        return 0;
    if (wert >= 255)
        return 255;
    return uint8_t(std::nearbyint(wert)); // the default rounding: to nearest, ties to even
}

std::optional<long double> AD210Wert(uint8_t hoch, uint8_t tief)
{
    const int w = hoch * 256 + tief;
    if (w > 1023)
        return std::nullopt;
    return w * 0.03L;
}

TAD210::TAD210()
{
    Name = QStringLiteral("AD210");
    // An answer carries no channel: a channel is asked again until answered (Nachfrage).
    Nachfrage.FristMs = AntwortFristMs;
    Nachfrage.SpaetMs = SpaetMs;
    fADC = neuerPort(std::make_unique<TSerialPort>());
    fADC->Name = QStringLiteral("ADC");
    fADC->KanalArt = TKanalArt::Analog;
    for (int k = 1; k <= 2; ++k) {
        TPin* p = fADC->neuerPin(QStringLiteral("ADC %1").arg(k), QStringLiteral("A%1").arg(k), 0, 30.69L, false);
        p->ADHighValue = 1023;
    }
    fADC->setIstEingang(true);
    fDOut = neuerPort(std::make_unique<TSerialPort>());
    fDOut->Name = QStringLiteral("DOUT");
    fDOut->KanalArt = TKanalArt::Analog; // a PWM output
    fDOut->neuerPin(QStringLiteral("PWM [0..255]"), QStringLiteral("D1"), 0, 255, false);
    fDOut->setIstEingang(false);
    getPinListe();
    SetBasisAdresse();
}

void TAD210::setComParams() { modulBusLeitung(*getCate(), TBaudRate::br38400, TStopBits::sb1); }

void TAD210::getKonfigData()
{
    TSerialInterface::getKonfigData();
    auto* dlg = dynamic_cast<TPropDialog*>(KonfigDlg.get());
    if (!dlg)
        return;
    dlg->PropScrollBox().AddCaptionProp(Translate(QStringLiteral("Optionen")));
    dlg->PropScrollBox().AddSpinProp(QStringLiteral("Request Delay [ms] "), &RequestDelay, 0, MaxRequestDelay, 120);
}

void TAD210::setKonfigData()
{
    TSerialInterface::setKonfigData();
    RequestDelay = std::clamp(RequestDelay, int32_t(0), MaxRequestDelay);
}

void TAD210::writeToStream(TWriter& w)
{
    TSerialInterface::writeToStream(w);
    w.WriteInteger(RequestDelay);
}

void TAD210::readFromStream(TReader& r)
{
    TSerialInterface::readFromStream(r);
    RequestDelay = std::clamp(r.ReadInteger(), int32_t(0), MaxRequestDelay);
}

void TAD210::SimStart()
{
    TSerialBoard::SimStart();
    AusgaengeBeobachten(*fDOut);
}

uint8_t TAD210::pwm() const { return AD210PwmByte(fDOut->PinListe[0]->GetStatus()); }

void TAD210::sendePwm(TCate& c, uint8_t b)
{
    const uint8_t at = '@';
    c.Write(&at, 1);
    c.Write(&b, 1);
    fPwm.Gesendet(b);
}

void TAD210::PortGeoeffnet(TCate&, uint64_t jetzt)
{
    fOffenSeit = jetzt;
    // A port kept over a stop holds what the module sent, a held channel's reply perhaps: the
    // module needs no settling, and nothing is flushed.
    fAnlauf = !fPortBehalten;
    Request = '@';
    fTakt.Neustart();
    // A channel whose replies may still come stays the module's question: asked again first, or
    // waited for.
    if (Nachfrage.Gehalten()) {
        Request = char(Nachfrage.Frage());
        fTakt.Ausstehend = true;
    }
    fPwm.Vergessen();
}

void TAD210::Austausch(TCate& c, uint64_t jetzt)
{
    if (fAnlauf) {
        // The module settles after the port opened; what it sent meanwhile is no answer. A
        // question held on the line (another driver of it asked meanwhile) may have its reply
        // there: that stays, to be judged.
        if (jetzt < fOffenSeit)
            fOffenSeit = jetzt;
        if (jetzt - fOffenSeit < AnlaufMs)
            return;
        try {
            if (!LeitungWartet())
                c.FlushInQue();
            c.FlushOutQue();
        } catch (const ECommError&) {
            // A port that cannot purge fails its next write, which recovers it.
        }
        fAnlauf = false;
    }
    using S = TNachfrage::TStand;
    fTakt.RequestDelay = uint32_t(RequestDelay);
    const S stand = FrageStand(jetzt, fDaten);
    // The channel's question is over once answered and its twins came or their time is up.
    const auto vorbei = [this] {
        if (Nachfrage.Gehalten() || !fTakt.Ausstehend)
            return;
        fTakt.Beantwortet();
        Request = Request == ':' ? ';' : '@';
    };
    vorbei();
    if (stand == S::Wartet || stand == S::Zwillinge) {
        // An answer carries no channel: while the question is held, every answer is its own.
        const auto lesen = [&] {
            const auto wert = AD210Wert(fDaten.Daten()[0], fDaten.Daten()[1]);
            if (wert)
                fADC->PinListe[Request == ':' ? 0 : 1]->SetStatus(*wert);
            return wert.has_value();
        };
        const TAntwortUrteil urteil = fDaten.Sammle(c) ? AntwortUrteilen(c, 2, lesen) : TAntwortUrteil::Halten;
        if (urteil != TAntwortUrteil::Halten) {
            fDaten.Erwarte(2);
            vorbei();
        } else if (AusgabeGemeldet) {
            // The answer is awaited: a changed PWM value goes out now all the same, no sooner than
            // RequestDelay after the last request.
            const uint8_t b = pwm();
            if (!fPwm.Anders(b)) {
                AusgabeGemeldet = false;
            } else {
                if (jetzt < fTakt.RequestTime)
                    fTakt.RequestTime = jetzt;
                if (jetzt - fTakt.RequestTime >= fTakt.RequestDelay) {
                    sendePwm(c, b);
                    fTakt.RequestTime = jetzt;
                }
            }
        }
        return;
    }
    const uint8_t frage = uint8_t(Request);
    if (stand == S::Nochmal) {
        // Given up: the same channel is asked again before anything else.
        if (Fragen(c, &frage, 1, Request, jetzt)) {
            fDaten.Erwarte(2);
            fTakt.RequestTime = jetzt;
        }
        return;
    }
    if (!fTakt.Faellig(jetzt))
        return;
    if (Request == '@') {
        fTakt.Beantwortet(); // no answer to it
        sendePwm(c, pwm());
        Request = ':';
        return;
    }
    if (!Fragen(c, &frage, 1, Request, jetzt)) {
        fTakt.Ausstehend = false;
        return;
    }
    fDaten.Erwarte(2);
}

// ---------------------------------------------------------------------------------------------

std::span<const TModulBusAusgabeArt> ModulBusAusgabeArten() { return modulBusAusgabeArten; }

const TModulBusAusgabeArt* ModulBusAusgabeArt(const QString& klasse)
{
    for (const TModulBusAusgabeArt& a : modulBusAusgabeArten)
        if (klasse.compare(QLatin1String(a.Klasse), Qt::CaseInsensitive) == 0)
            return &a;
    return nullptr;
}

TModulBusRahmen ModulBusRahmen(const TModulBusAusgabeArt& art, uint8_t geraet, uint8_t gruppe, uint8_t daten)
{
    TModulBusRahmen r;
    for (int i = 0; i < art.Laenge; ++i) {
        const int16_t v = art.Vorlage[size_t(i)];
        r.Bytes[size_t(i)] = v == A::Geraet ? geraet : v == A::Gruppe ? gruppe : v == A::Daten ? daten : uint8_t(v);
    }
    r.Anzahl = art.Laenge;
    return r;
}

TModulBusAusgabe::TModulBusAusgabe(const TModulBusAusgabeArt& art) : fArt(art)
{
    Veraltet = art.Veraltet;
    Name = QString::fromLatin1(art.Name);
    fDOut = neuerPort(std::make_unique<TSerialPort>());
    fDOut->Name = QString::fromLatin1(art.PortName);
    fDOut->KanalArt = art.Kanal;
    for (int i = 0; i < 8; ++i) {
        const QString n = QString::fromLatin1(art.PinName) + QString::number(art.ErsterPin + i);
        fDOut->neuerPin(n, n, 0, 5, false);
    }
    fDOut->setIstEingang(false);
    getPinListe();
    SetBasisAdresse();
}

void TModulBusAusgabe::setComParams() { modulBusLeitung(*getCate(), TBaudRate::br9600, fArt.Stopbits); }

void TModulBusAusgabe::getKonfigData()
{
    TSerialInterface::getKonfigData();
    auto* dlg = dynamic_cast<TPropDialog*>(KonfigDlg.get());
    if (!dlg)
        return;
    dlg->PropScrollBox().AddCaptionProp(Translate(QStringLiteral("Adresse")));
    dlg->PropScrollBox().AddSpinProp(Translate(QStringLiteral("Gerät")), &DeviceAdr, 1, 255, 120);
    if (fArt.MitGruppe)
        dlg->PropScrollBox().AddSpinProp(Translate(QStringLiteral("Gruppe")), &GroupAdr, 1, 8, 120);
}

void TModulBusAusgabe::writeToStream(TWriter& w)
{
    TSerialInterface::writeToStream(w);
    w.WriteInteger(DeviceAdr);
    if (fArt.MitGruppe)
        w.WriteInteger(GroupAdr);
}

void TModulBusAusgabe::readFromStream(TReader& r)
{
    TSerialInterface::readFromStream(r);
    DeviceAdr = modulBusAdresse(r, 255);
    if (fArt.MitGruppe)
        GroupAdr = modulBusAdresse(r, 8);
}

void TModulBusAusgabe::SimStart()
{
    TSerialBoard::SimStart();
    AusgaengeBeobachten(*fDOut);
}

void TModulBusAusgabe::PortGeoeffnet(TCate& c, uint64_t)
{
    if (fArt.LeerenBeimStart) {
        c.FlushInQue();
        c.FlushOutQue();
    }
    fGesendet.Vergessen();
}

void TModulBusAusgabe::Austausch(TCate& c, uint64_t)
{
    if (!AusgabeGemeldet)
        return;
    AusgabeGemeldet = false;
    const uint8_t b = uint8_t(fDOut->getPortDWord());
    if (!fGesendet.Anders(b))
        return;
    const TModulBusRahmen r = ModulBusRahmen(fArt, uint8_t(DeviceAdr), uint8_t(GroupAdr), b);
    c.Write(r.Bytes.data(), r.Anzahl);
    fGesendet.Gesendet(b);
}

// ---------------------------------------------------------------------------------------------

TRD30Meldung RD30Meldung(uint8_t b)
{
    TRD30Meldung m;
    const int eingang = b & 0x1F;
    if (eingang == 0 || eingang == 31)
        return m;
    m.Eingang = eingang;
    m.Pegel = (b & 0x80) ? 1 : (b & 0x40) ? 0 : -1;
    return m;
}

TRD30::TRD30()
{
    Veraltet = true;
    Name = QStringLiteral("RD30");
    Nachfrage.FristMs = ZustandFristMs;
    Nachfrage.SpaetMs = SpaetMs;
    DPort = neuerPort(std::make_unique<TSerialPort>());
    DPort->Name = QStringLiteral("DIN");
    DPort->KanalArt = TKanalArt::Digital;
    for (int i = 1; i <= 30; ++i) {
        const QString n = QStringLiteral("D%1").arg(i);
        DPort->neuerPin(n, n, 0, 5, false);
    }
    DPort->setIstEingang(true);
    getPinListe();
    SetBasisAdresse();
}

void TRD30::setComParams() { modulBusLeitung(*getCate(), TBaudRate::br9600, TStopBits::sb1); }

void TRD30::PortGeoeffnet(TCate& c, uint64_t jetzt)
{
    if (!LeitungWartet()) {
        c.FlushInQue(); // what waits may be a held question's reply: judged, not flushed
        c.FlushOutQue();
    }
    fPhase = Phase::Vorlauf;
    fSeit = jetzt;
    fZustandDa = false;
}

void TRD30::Austausch(TCate& c, uint64_t jetzt)
{
    using S = TNachfrage::TStand;
    static constexpr uint8_t frage[4] = {0x20, 0x21, 0x22, 0x23};
    if (jetzt < fSeit)
        fSeit = jetzt;
    switch (fPhase) {
    case Phase::Vorlauf:
        if (jetzt - fSeit < VorlaufMs)
            return;
        fPhase = Phase::Zustand;
        [[fallthrough]];
    case Phase::Zustand: {
        // The state's four bytes look like reports: until the state came and every ask of it was
        // answered or its time is up, nothing is taken for a report.
        const S stand = FrageStand(jetzt, fZustand);
        if (stand == S::Wartet || stand == S::Zwillinge) {
            const TAntwortUrteil urteil = fZustand.Sammle(c) ? AntwortPruefen(c, 4) : TAntwortUrteil::Halten;
            if (urteil == TAntwortUrteil::Nehmen) {
                const uint8_t* b = fZustand.Daten();
                DPort->SetPortDWord(uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 |
                                    uint32_t(b[3] & 0x3F) << 24);
                fZustandDa = true;
                AntwortErhalten();
            }
            if (urteil != TAntwortUrteil::Halten)
                fZustand.Erwarte(4);
            if (Nachfrage.Gehalten())
                return;
        }
        if (!fZustandDa) {
            // Not come, or its answer given up: asked again (a late one still answers it).
            if (Fragen(c, frage, 4, 0, jetzt))
                fZustand.Erwarte(4);
            return;
        }
        if (Nachfrage.Gehalten())
            return;
        fPhase = Phase::Meldungen;
        fMeldung.Erwarte(1);
        c.FlushInQue(); // a piece of a twin whose time is up is no report
        [[fallthrough]];
    }
    case Phase::Meldungen:
        while (fMeldung.Sammle(c)) {
            const uint8_t b = fMeldung.Daten()[0];
            fMeldung.Erwarte(1);
            const TRD30Meldung m = RD30Meldung(b);
            if (m.Eingang == 0) {
                AntwortVerworfen();
                continue;
            }
            AntwortErhalten();
            if (m.Pegel >= 0)
                DPort->PinListe[size_t(m.Eingang - 1)]->setBoolStatus(m.Pegel == 1);
        }
        return;
    }
}
