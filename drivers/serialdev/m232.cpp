/*
 * Exchanges short text frames with a module of eight digital lines and six analog inputs, with one
 * request open at a time. Once the mode frame sent at opening is done with, Austausch goes round
 * fAktPort: 0 writes the outputs, 1 reads the inputs, 2 reads one analog channel. A request goes
 * out through frage, and a later pass collects the answer up to its ACK and hands it to auswerten.
 * bisteEingang divides the lines between the two digital ports, whose pins stand in line order;
 * M232AusgabeByte and auswerten both depend on that order.
 */
#include "drivers/serialdev/m232.h"

#include "base/propdialog.h"
#include "base/translate.h"
#include "base/typedstream.h"

// Starts with all ones and clears the bit of an output at 2.5 V or below. Input lines, and outputs
// without a pin, therefore stay 1.
uint8_t M232AusgabeByte(const std::array<bool, 8>& bisteEingang, const TIOPort& aus)
{
    uint8_t b = 0xFF;
    size_t pin = 0;
    for (int linie = 0; linie < 8; ++linie) {
        if (bisteEingang[size_t(linie)])
            continue;
        if (pin < aus.PinListe.size() && aus.PinListe[pin]->GetStatus() <= 2.5L)
            b = uint8_t(b & ~(1u << linie));
        ++pin;
    }
    return b;
}

std::optional<uint16_t> M232Hex(const uint8_t* daten, int anzahl, int stellen)
{
    // Characters beyond stellen are not looked at, so a caller that needs an exact length has to
    // check it, as auswerten does.
    if (anzahl < stellen)
        return std::nullopt;
    uint16_t w = 0;
    for (int i = 0; i < stellen; ++i) {
        const int z = daten[i] >= '0' && daten[i] <= '9' ? daten[i] - '0'
                    : daten[i] >= 'A' && daten[i] <= 'F' ? daten[i] - 'A' + 10
                    : daten[i] >= 'a' && daten[i] <= 'f' ? daten[i] - 'a' + 10
                                                         : -1;
        if (z < 0)
            return std::nullopt;
        // "3FF" runs through 3 and 63 to 1023. Four digits are the most that fit the 16 bits.
        w = uint16_t(w * 16 + z);
    }
    return w;
}

// Both digital ports allow 0 to 8 pins, because all the lines may have the same direction.
void TM232DOutPort::PinAnzahlBereich(int& minAnzahl, int& maxAnzahl) const
{
    minAnzahl = 0;
    maxAnzahl = 8;
}

void TM232DInPort::PinAnzahlBereich(int& minAnzahl, int& maxAnzahl) const
{
    minAnzahl = 0;
    maxAnzahl = 8;
}

TM232::TM232()
{
    Veraltet = true;
    Name = QStringLiteral("M232-Interface");
    Ruhe.RuheMs = fFrist.FristMs;
    fAus = neuerPort(std::make_unique<TM232DOutPort>());
    fEin = neuerPort(std::make_unique<TM232DInPort>());
    fAnalog = neuerPort(std::make_unique<TM232AInPort>());
    fAnalog->KanalArt = TKanalArt::Analog;
    fAus->Name = SprachText("Digitalausgänge", "Digital outputs", "Sorties digitales");
    fEin->Name = SprachText("Digitaleingänge", "Digital inputs", "Entrées digitales");
    fAnalog->Name = SprachText("Analogeingänge", "Analogue inputs", "Entrées analogiques");
    const QString analog = SprachText("Analog ", "Analogue ", "Analogique ");
    for (int i = 0; i < 6; ++i) {
        TPin* p = fAnalog->neuerPin(analog + QStringLiteral("%1-Pin %2").arg(i).arg(i + 1), QStringLiteral("AN%1").arg(i), 0,
                                    5.0L, true);
        p->ADLowValue = 0;
        p->ADHighValue = 1024; // 1024, not 1023: stored pins rely on it
    }
    fAnalog->setIstEingang(true);
    // Needs both digital ports, which it clears and fills.
    digitalPinsBauen();
    BasisAdresse = 0;
    SetBasisAdresse();
}

void TM232::digitalPinsBauen()
{
    fAus->loeschePinListe();
    fEin->loeschePinListe();
    for (int i = 0; i < 8; ++i)
        (bisteEingang[size_t(i)] ? static_cast<TIOPort*>(fEin) : fAus)
            ->neuerPin(QStringLiteral("Digital I/O %1").arg(i), QStringLiteral("I0%1").arg(i), 0, 5.0L, false);
    fAus->setIstEingang(false);
    fEin->setIstEingang(true);
    getPinListe();
}

void TM232::SetRichtungen(const std::array<bool, 8>& eingang)
{
    bisteEingang = eingang;
    digitalPinsBauen();
}

void TM232::setComParams() { Leitung8N1(TBaudRate::br2400); }

void TM232::getKonfigData()
{
    TSerialBoard::getKonfigData();
    auto* dlg = dynamic_cast<TPropDialog*>(KonfigDlg.get());
    if (!dlg || Simulieren || BisteCompiler)
        return;
    auto& rows = dlg->PropScrollBox();
    const QString digital = Translate(QStringLiteral("Digital"));
    rows.AddCaptionProp(QStringLiteral("I/O (") + digital + u')');
    const QStringList richtungen{Translate(QStringLiteral("Eingang")), Translate(QStringLiteral("Ausgang"))};
    for (int i = 0; i < 8; ++i) {
        // The value is the index into richtungen: 0 is input, 1 is output.
        DirInt[size_t(i)] = bisteEingang[size_t(i)] ? 0 : 1;
        TComboProp* combo = rows.AddComboProp(digital + QStringLiteral(" %1").arg(i), &DirInt[size_t(i)], richtungen, 130);
        // The pins follow at once, so the pin dialog shows them; Cancel restores the kept
        // record, which holds the directions with the pins.
        combo->OnChange = [this, i](TProp& p) {
            const int wahl = static_cast<TComboProp&>(p).ItemIndex();
            // No selection or an unchanged direction must not rebuild the pins, since that would
            // replace the existing ones.
            if (wahl < 0 || (wahl == 0) == bisteEingang[size_t(i)])
                return;
            bisteEingang[size_t(i)] = wahl == 0;
            digitalPinsBauen();
        };
    }
}

void TM232::setKonfigData()
{
    TSerialBoard::setKonfigData();
    // getKonfigData fills no DirInt in these states, so reading it here would apply outdated
    // directions.
    if (Simulieren || BisteCompiler)
        return;
    std::array<bool, 8> neu;
    for (size_t i = 0; i < 8; ++i)
        neu[i] = DirInt[i] == 0;
    // Usually equal by now, because OnChange has already applied the choice; the existing pins are
    // then kept.
    if (neu != bisteEingang)
        SetRichtungen(neu);
    getPinListe();
}

void TM232::writeToStream(TWriter& w)
{
    TSerialBoard::writeToStream(w);
    // Eight booleans in line order behind the base record; readFromStream expects just this
    // layout.
    for (bool b : bisteEingang)
        w.WriteBoolean(b);
}

void TM232::readFromStream(TReader& r)
{
    TSerialBoard::readFromStream(r);
    for (bool& b : bisteEingang)
        b = r.ReadBoolean();
    // Three inputs, for example, require 3 pins on fEin and 5 on fAus.
    size_t eingaenge = 0;
    for (bool b : bisteEingang)
        eingaenge += b ? 1 : 0;
    // Pins that do not fit the directions (a damaged record) are built anew from them.
    if (fEin->PinListe.size() != eingaenge || fAus->PinListe.size() != 8 - eingaenge)
        digitalPinsBauen();
    getPinListe();
}

void TM232::reset()
{
    fAktPort = 0;
    fEin->ErwartetWerte = false;
    fAnalog->ErwartetWerte = false;
}

void TM232::frage(TCate& c, uint64_t jetzt, const uint8_t* bytes, int anzahl)
{
    // Whatever waits now came unasked (or late): it must not pass for the answer.
    UngefragtVerwerfen(c);
    c.Write(bytes, anzahl);
    fAntwort.Erwarte(0, M232_ACK);
    // The deadline runs from the request, not from the last byte received.
    fFrist.Start(jetzt);
}

void TM232::PortGeoeffnet(TCate& c, uint64_t jetzt)
{
    // reset() does not touch this flag, so a request left open before the port was reopened is
    // cleared here.
    fAus->ErwartetWerte = false;
    fAnalog->aktKanal = 0;
    reset();
    static constexpr uint8_t modus[] = {M232_SOH, 'M', '0', M232_CR};
    frage(c, jetzt, modus, int(sizeof modus));
    fModusAus = true;
}

void TM232::weiter() { fAktPort = fAktPort >= 2 ? 0 : fAktPort + 1; }

bool TM232::auswerten()
{
    const uint8_t* d = fAntwort.Daten();
    const int n = fAntwort.Anzahl() - 1; // without the ACK
    if (fAktPort == 0)
        return n == 0; // bytes before the ACK of an output frame: not the module's answer
    if (fAktPort == 1) {
        const auto b = M232Hex(d, n, 2);
        if (!b || n != 2)
            return false;
        size_t pin = 0;
        for (int linie = 0; linie < 8; ++linie)
            if (bisteEingang[size_t(linie)] && pin < fEin->PinListe.size())
                fEin->PinListe[pin++]->setBoolStatus((*b >> linie) & 1);
    } else if (fAktPort == 2) {
        const auto w = M232Hex(d, n, 3);
        const uint8_t kanal = fAnalog->aktKanal;
        // Moves on before the answer is checked, so a bad one does not hold the round at this
        // channel; kanal still names the one that was asked. Each round reads one channel, so all
        // six take six rounds.
        fAnalog->aktKanal = kanal >= 5 ? 0 : uint8_t(kanal + 1);
        // Three hex digits could carry up to 4095, beyond the converter's range.
        if (!w || n != 3 || *w > 1023)
            return false;
        fAnalog->PinListe[kanal]->setWandlerWert(*w);
    }
    return true;
}

void TM232::Austausch(TCate& c, uint64_t jetzt)
{
    if (fModusAus) {
        // Neither the ACK nor the deadline yet: wait for a later pass. Otherwise the first output
        // frame goes out in this same pass.
        if (!fAntwort.Sammle(c) && !fFrist.Abgelaufen(jetzt))
            return;
        fModusAus = false; // its answer is not needed, only its end
    }
    bool* erwartet = fAktPort == 0 ? &fAus->ErwartetWerte : fAktPort == 1 ? &fEin->ErwartetWerte : &fAnalog->ErwartetWerte;
    if (!*erwartet) {
        // The output byte is sent in every round, changed or not. For 0xFD the frame carries the
        // characters 'F' and 'D'.
        if (fAktPort == 0) {
            static constexpr char hex[] = "0123456789ABCDEF";
            const uint8_t b = M232AusgabeByte(bisteEingang, *fAus);
            const uint8_t rahmen[] = {M232_SOH, 'W', uint8_t(hex[b >> 4]), uint8_t(hex[b & 15]), M232_CR};
            frage(c, jetzt, rahmen, int(sizeof rahmen));
        } else if (fAktPort == 1) {
            static constexpr uint8_t lesen[] = {M232_SOH, 't', M232_CR};
            frage(c, jetzt, lesen, int(sizeof lesen));
        } else {
            // One character is enough, as aktKanal stays within 0 to 5.
            const uint8_t analog[] = {M232_SOH, 'a', uint8_t('0' + fAnalog->aktKanal), M232_CR};
            frage(c, jetzt, analog, int(sizeof analog));
        }
        *erwartet = true;
        return;
    }
    if (fAntwort.Sammle(c)) {
        *erwartet = false;
        // An overlong answer is refused before it is decoded, so it changes no pin and leaves
        // aktKanal where it was.
        if (!fAntwort.Ueberlang() && auswerten()) {
            AntwortErhalten();
            NachlaufVerwerfen(c);
        } else
            AntwortVerworfen();
        // Goes on after a refused answer as well, so one faulty port does not block the others.
        weiter();
        return;
    }
    if (fFrist.Abgelaufen(jetzt)) {
        // The module fell silent: the next port asks; a dead module is asked again and again.
        if (fAntwort.Anzahl() > 0)
            AntwortVerworfen(); // a piece of an answer is none
        // aktKanal is not advanced on silence, so the same analog channel is asked again in the
        // next round.
        AntwortAusgeblieben();
        *erwartet = false;
        weiter();
    }
}
