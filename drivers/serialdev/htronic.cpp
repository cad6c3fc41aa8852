/*
 * Talks to the H-Tronic analog modules one step at a time: each call of Austausch either sends one
 * request or looks for the answer to the last one. A full answer is split into channel values by
 * HTronicKanaele and set on the pins of the analog port; a missing one ends the request when its
 * time runs out. PortGeoeffnet puts this small state machine back to its start. The Bluetooth
 * class also chooses what to ask next, and takes its names, its output port and its watchdog from
 * a table row.
 */
#include "drivers/serialdev/htronic.h"

#include "base/propdialog.h"
#include "base/translate.h"
#include "base/typedstream.h"

namespace {

const THTronicBTArt btArten[] = {
    {"THTronic_BT_Modul", "H-TRONIC Bluetooth", "HTBT", "Bluetooth", true, false},
    {"THTronic_HB627", "H-TRONIC HB627", "HB627", "H-TRONIC HB627", false, false},
    {"THTronic_HB628", "H-TRONIC HB628", "HB628", "H-TRONIC HB628", true, true},
};

// `worte` is the highest raw count and must fit the mask used on the answer: 1023 goes with 0x03,
// 4095 with 0x0F.
TSerialPort* analogPort(TIOInterface& t, const char* kurz, long double hoch, uint16_t worte)
{
    auto* p = t.neuerPort(std::make_unique<TSerialPort>());
    p->Name = SprachText("Analogeingänge", "Analogue inputs", "Entrées analogiques");
    const QString kanal = SprachText("Kanal ", "Channel ", "Canal ");
    for (int i = 0; i < 8; ++i) {
        TPin* pin = p->neuerPin(kanal + QString::number(i), QString::fromLatin1(kurz) + QString::number(i), 0, hoch, false);
        pin->ADHighValue = worte;
    }
    p->KanalArt = TKanalArt::Analog;
    p->setIstEingang(true);
    return p;
}

void zeileSetzen(TCate& c, TBaudRate baud)
{
    c.SetBaudRate(baud);
    c.SetDatabits(TDataBits::db8);
    c.SetParity(TParity::None);
    c.SetStopbits(TStopBits::sb1);
}

} // namespace

// Reads bytes 0 to 15, so the caller needs at least 16. The mask strips the upper bits of each
// high byte: 0xA5 0x10 gives 5 × 256 + 16 = 1296 with 0x0F, but 1 × 256 + 16 = 272 with 0x03.
std::array<uint16_t, 8> HTronicKanaele(const uint8_t* antwort, uint8_t maske)
{
    std::array<uint16_t, 8> k{};
    for (size_t i = 0; i < 8; ++i)
        k[i] = uint16_t((antwort[2 * i] & maske) * 256 + antwort[2 * i + 1]);
    return k;
}

// ---- USB module ------------------------------------------------------------------------------

THTronic_USB_Modul::THTronic_USB_Modul() : fDaten(TRahmenForm{AntwortLaenge, AntwortLaenge})
{
    Veraltet = true;
    Name = QStringLiteral("H-TRONIC USB");
    fAnalog = analogPort(*this, "IN", 2.047L, 1023);
    Antworten.FristMs = AntwortFristMs;
    Ruhe.RuheMs = AntwortFristMs; // an answer carries nothing of its request
    getPinListe();
    SetBasisAdresse();
}

void THTronic_USB_Modul::setComParams() { zeileSetzen(*getCate(), TBaudRate::br115200); }

void THTronic_USB_Modul::PortGeoeffnet(TCate&, uint64_t)
{
    // With the old request dropped, the next exchange sends a new one instead of waiting for an
    // answer to the old.
    fRequested = false;
    fDaten.Leeren();
}

void THTronic_USB_Modul::Austausch(TCate& c, uint64_t jetzt)
{
    if (!fRequested) {
        // Whatever waits now came unasked (the tail of a long answer): it must not start this one.
        UngefragtVerwerfen(c);
        fDaten.Leeren();
        static constexpr uint8_t frage[2] = {'s', '9'};
        c.Write(frage, 2);
        fRequested = true;
        fFrist.Start(jetzt);
        return;
    }
    // Only the answer's own bytes are read: what follows it stays queued and is judged below.
    if (fDaten.LiesBisEnde(c, AntwortLaenge)) {
        // Cleared before the check for extra bytes, so a refused answer ends the request just as a
        // good one does.
        fRequested = false;
        // An answer has no frame of its own: bytes behind it make it none (glued or garbled).
        if (RestVerwerfen(c)) {
            AntwortVerworfen();
            return;
        }
        const auto k = HTronicKanaele(fDaten.Daten(), 0x03);
        for (size_t i = 0; i < k.size(); ++i)
            fAnalog->PinListe[i]->setWandlerWert(k[i]);
        AntwortErhalten();
    } else if (fFrist.Abgelaufen(jetzt)) {
        // A short answer is given up: the next step asks again once the line is quiet.
        if (fDaten.Anzahl() > 0)
            AntwortVerworfen();
        fRequested = false;
        // A partial answer reports both calls, total silence only this one.
        AntwortAusgeblieben();
    }
}

// ---- Bluetooth modules -----------------------------------------------------------------------

std::span<const THTronicBTArt> HTronicBTArten() { return btArten; }

// Keeps a reference to the row, not a copy, so `art` must outlive the module; the rows of btArten
// do, being static. DigitalPort stays null when the row has no outputs, and Austausch tests for
// that.
THTronic_BT_Modul::THTronic_BT_Modul(const THTronicBTArt& art)
    : fArt(art), fDaten(TRahmenForm{AnalogLaenge, AnalogLaenge})
{
    Veraltet = true;
    Name = QString::fromLatin1(art.Name);
    AnalogPort = analogPort(*this, "AIN", 4.095L, 4095);
    if (art.Ausgaenge) {
        DigitalPort = neuerPort(std::make_unique<TSerialPort>());
        DigitalPort->Name = SprachText("Digitalausgänge", "Digital outputs", "Sorties digitales");
        const QString kanal = Translate(QStringLiteral("Kanal")) + QLatin1Char(' ');
        for (int i = 0; i < 8; ++i)
            DigitalPort->neuerPin(kanal + QString::number(i), QStringLiteral("DO") + QString::number(i), 0, 5.0L, false);
        DigitalPort->KanalArt = TKanalArt::Digital;
        DigitalPort->setIstEingang(false);
    }
    Antworten.FristMs = AntwortFristMs;
    Ruhe.RuheMs = AntwortFristMs; // only its length tells an answer from another request's
    getPinListe();
    SetBasisAdresse();
}

void THTronic_BT_Modul::setComParams()
{
    TCate* c = getCate();
    c->Multimeter = false;
    c->BisteGDM = false;
    zeileSetzen(*c, TBaudRate::br9600);
}

void THTronic_BT_Modul::getKonfigData()
{
    TSerialInterface::getKonfigData();
    auto* dlg = dynamic_cast<TPropDialog*>(KonfigDlg.get());
    if (dlg && fArt.Watchdog)
        dlg->PropScrollBox().AddCheckProp(QStringLiteral("Watchdog [3s]"), &WillsteWatchdog);
}

// The Boolean is in the record only if the row has a watchdog. readFromStream must test the same
// flag at the same place, or whatever follows would be read out of step.
void THTronic_BT_Modul::writeToStream(TWriter& w)
{
    TSerialInterface::writeToStream(w);
    if (fArt.Watchdog)
        w.WriteBoolean(WillsteWatchdog);
}

void THTronic_BT_Modul::readFromStream(TReader& r)
{
    TSerialInterface::readFromStream(r);
    if (fArt.Watchdog)
        WillsteWatchdog = r.ReadBoolean();
}

// Also called by Austausch as the restart after a silence, so whatever must be sent afresh is
// reset here.
void THTronic_BT_Modul::PortGeoeffnet(TCate&, uint64_t)
{
    fAnfrage = Anfrage::Keine;
    fDaten.Leeren();
    fGesendet.Vergessen(); // the module may have been powered anew: its outputs go out at once
    fWatchdogFaellig = fArt.Watchdog;
}

// Old input is dropped before the write; the other way round, a quick answer could be thrown away
// with it. `laenge` is the answer length for this request, and the time limit counts from here.
void THTronic_BT_Modul::sende(TCate& c, const uint8_t* bytes, int n, Anfrage a, int laenge, uint64_t jetzt)
{
    UngefragtVerwerfen(c);
    fDaten.Erwarte(laenge);
    c.Write(bytes, n);
    fAnfrage = a;
    fFrist.Start(jetzt);
}

// While a request is out, a step deals only with its answer. Otherwise it sends one frame, in the
// order watchdog setting, changed outputs, analog request, so the inputs are asked for whenever
// nothing else is due.
void THTronic_BT_Modul::Austausch(TCate& c, uint64_t jetzt)
{
    if (fAnfrage != Anfrage::Keine) {
        if (fDaten.LiesBisEnde(c, fAnfrage == Anfrage::Analog ? AnalogLaenge : QuittungLaenge)) {
            const Anfrage a = fAnfrage;
            fAnfrage = Anfrage::Keine;
            // Bytes behind the answer make it none: it has no frame of its own.
            if (RestVerwerfen(c)) {
                AntwortVerworfen();
                return;
            }
            if (a == Anfrage::Analog) {
                const auto k = HTronicKanaele(fDaten.Daten(), 0x0F);
                for (size_t i = 0; i < k.size(); ++i)
                    AnalogPort->PinListe[i]->setWandlerWert(k[i]);
            }
            // The six bytes that acknowledge an output or watchdog frame say nothing more.
            AntwortErhalten();
        } else if (fFrist.Abgelaufen(jetzt)) {
            if (fDaten.Anzahl() > 0)
                AntwortVerworfen();
            AntwortAusgeblieben();
            ++Neustarts;
            PortGeoeffnet(c, jetzt);
        }
        return;
    }
    if (fWatchdogFaellig) {
        fWatchdogFaellig = false;
        // The frame goes out for the off setting as well: "c101" when WillsteWatchdog is set,
        // "c100" when it is not.
        const uint8_t w[4] = {'c', '1', '0', uint8_t(WillsteWatchdog ? '1' : '0')};
        sende(c, w, 4, Anfrage::Watchdog, QuittungLaenge, jetzt);
        return;
    }
    if (DigitalPort) {
        const uint8_t b = uint8_t(DigitalPort->getPortWord());
        if (fGesendet.Anders(b)) {
            // The output byte travels with its complement: 0x05 is followed by 0xFA. The cast is
            // needed because ~ works on int and gives a negative number.
            const uint8_t f[5] = {'c', '1', '9', b, uint8_t(~b)};
            sende(c, f, 5, Anfrage::Ausgabe, QuittungLaenge, jetzt);
            // Noted at sending, not at the acknowledgement; if that stays out, the restart forgets
            // the value and the outputs are sent again.
            fGesendet.Gesendet(b);
            return;
        }
    }
    static constexpr uint8_t frage[3] = {'c', '0', '9'};
    sende(c, frage, 3, Anfrage::Analog, AnalogLaenge, jetzt);
}
