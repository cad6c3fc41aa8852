/*
 * Controls a counter over a serial line with two-character commands and takes its readings. The
 * control port walks through a round of steps, sends at most one command per pass and ends the
 * round by asking for the display. The data port, prepared before the request goes out, collects
 * the reply up to its CR, checks it and sets the pins. The device tells the serial frame whether a
 * reply was accepted, cut short or stayed away. Erwartet links the ports: while it is set, no
 * second request is sent.
 */
#include "drivers/serialdev/bk1856d.h"

#include "base/translate.h"
#include "base/format.h"
#include "base/typedstream.h"
#include "platform/clock.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace {

constexpr uint32_t kBkPauseMs = 100; // after each command
// The values are indices into PinListe, so they have to follow the order of the neuerPin calls in
// the constructor.
enum ControlPin { pinGate, pinMode, pinHold, pinRemote };

// Blanks, an optional sign, digits with at most one point, an optional exponent.
bool bkIstZahl(const QByteArray& s)
{
    const QByteArray t = s.trimmed();
    int ziffern = 0;
    for (char c : t) {
        if (c >= '0' && c <= '9')
            ++ziffern;
        else if (!(c == '.' || c == '+' || c == '-' || c == 'E' || c == 'e' || c == ' '))
            return false;
    }
    return ziffern > 0;
}

} // namespace

bool BK1856DWert(const QByteArray& Anzeige, const QByteArray& Einheit, long double& Wert)
{
    if (!bkIstZahl(Anzeige))
        return false;
    Wert = TextToNumber(QString::fromLatin1(Anzeige));
    // Every prefix found applies, in this order.
    if (Einheit.toUpper().contains('K'))
        Wert *= 1000;
    static constexpr struct {
        char Zeichen;
        long double Faktor;
    } praefixe[] = {{'M', 1e6L}, {'G', 1e9L}, {'m', 1e-3L}, {'u', 1e-6L}, {'n', 1e-9L}, {'p', 1e-12L}};
    // Case matters here, unlike for K above: with 1.5 on the display "MHz" gives 1500000 and "ms"
    // gives 0.0015.
    for (const auto& p : praefixe)
        if (Einheit.contains(p.Zeichen))
            Wert *= p.Faktor;
    return true;
}

TBKControlPort::TBKControlPort()
{
    Name = QStringLiteral("CONTROL");
    KanalArt = TKanalArt::Kein;
    neuerPin(QStringLiteral("GATE"), QStringLiteral("GT"), 0, 3.0L, false);
    neuerPin(QStringLiteral("MODE"), QStringLiteral("MOD"), 0, 2.0L, false);
    neuerPin(QStringLiteral("/HOLD"), QStringLiteral("/HLD"), 0, 5.0L, false);
    neuerPin(QStringLiteral("REMOTE"), QStringLiteral("RM"), 0, 5.0L, false);
    setIstEingang(false);
}

void TBKControlPort::SimStart()
{
    TSerialPort::SimStart();
    fSchritt = Remote;
    fWartenBis = 0;
}

void TBKControlPort::senden(const char* befehl, uint64_t jetzt)
{
    const char b[3] = {befehl[0], befehl[1], '\r'};
    Cate->Write(b, 3);
    fWartenBis = jetzt + kBkPauseMs;
}

bool TBKControlPort::zahlSenden(int pin, int hoechstens, int32_t& alt, uint64_t jetzt)
{
    const double v = double(OutputState(pin));
    // The clamp comes before the rounding so that the result fits: 2.6 gives 3, and 9 with a limit
    // of 3 gives 3. NaN and infinity become 0.
    const int32_t n = std::isfinite(v) ? int32_t(std::lround(std::clamp(v, 0.0, double(hoechstens)))) : 0;
    // fGeaendert makes mode and gate go out again after remote was switched on, even when their
    // numbers are unchanged.
    if (!fGeaendert && n == alt)
        return false;
    setOutput(pin, n);
    static constexpr const char* modi[5] = {"F0", "F2", "F3", "F4", "F5"};
    char gate[3] = {'G', char('0' + n), 0};
    // n indexes modi, so the limit passed for the mode may not exceed 4; the gate number has to
    // stay one digit.
    senden(pin == pinMode ? modi[n] : gate, jetzt);
    alt = n;
    return true;
}

void TBKControlPort::MachEsJetzt()
{
    if (!Cate || Cate->Port() == NoPort)
        return;
    const uint64_t jetzt = platform::passTickCount64();
    if (jetzt < fWartenBis) {
        // A rest longer than the pause itself cannot be real: with fWartenBis at 5100 and the
        // clock now at 1000 it would be 4100 ms.
        if (fWartenBis - jetzt <= kBkPauseMs)
            return;
        fWartenBis = jetzt; // the clock went back
    }
    // The steps of one round in order; a step with nothing to send passes to the next at once.
    for (;;) {
        // Each case sets the next step before it sends, so the following pass goes on behind it.
        // The loop ends because Display returns on every path.
        switch (fSchritt) {
        case Remote: {
            fSchritt = Mode;
            const bool an = PinListe[pinRemote]->GetStatus() > 2.5L;
            if (an != fRemote) {
                fRemote = an;
                fGeaendert = true;
                senden(an ? "R1" : "R0", jetzt);
                return;
            }
            break;
        }
        case Mode:
            fSchritt = Gate;
            if (fRemote && zahlSenden(pinMode, 4, fMode, jetzt))
                return;
            break;
        case Gate:
            fSchritt = Hold;
            if (fRemote && zahlSenden(pinGate, 3, fGate, jetzt))
                return;
            break;
        case Hold: {
            fSchritt = Display;
            const bool hoch = PinListe[pinHold]->GetStatus() > 2.5L;
            if (fRemote && hoch != fHold) {
                fHold = hoch;
                senden(hoch ? "H0" : "H1", jetzt);
                return;
            }
            break;
        }
        case Display:
            fSchritt = Remote;
            fGeaendert = false;
            // Returns without a new pause, so the next pass starts another round and changed
            // settings still go out during the wait.
            if (Daten && Daten->Erwartet)
                return; // its reply is awaited
            if (Daten && !Daten->Gefragt(*Cate, jetzt))
                return;
            senden("D0", jetzt);
            return;
        }
    }
}

TBKDataPort::TBKDataPort()
{
    Name = QStringLiteral("DATA");
    KanalFolge = {{1, TKanalArt::Analog}}; // the reading; its text and unit are none
    KanalArt = TKanalArt::Kein;
    neuerPin(QStringLiteral("VALUE"), QStringLiteral("V"), 0, 5.0L, false);
    neuerPin(QStringLiteral("$DATA"), QStringLiteral("$D"), 0, 5.0L, false);
    neuerPin(QStringLiteral("$UNIT"), QStringLiteral("$U"), 0, 5.0L, false);
    setIstEingang(true);
}

void TBKDataPort::SimStart()
{
    TSerialPort::SimStart();
    fAntwort.Erwarte(0, '\r');
    Erwartet = false;
    Angenommen = false;
}

// Has to run before "D0" is written, as it empties the input and could otherwise throw the reply
// away. Bytes already collected belong to no request: they are dropped, and false puts the new
// request off to a later round.
bool TBKDataPort::Gefragt(TCate& c, uint64_t jetzt)
{
    if (fAntwort.Anzahl() > 0) {
        fAntwort.Erwarte(0, '\r');
        c.FlushInQue();
        if (Geraet)
            Geraet->AntwortVerworfen();
        return false;
    }
    if (Geraet)
        Geraet->UngefragtVerwerfen(c);
    else
        c.FlushInQue();
    Erwartet = true;
    fGefragt = jetzt;
    return true;
}

bool TBKDataPort::Aufgegeben(uint64_t jetzt, bool& angefangen)
{
    if (!Erwartet)
        return false;
    // If the clock went back, the unsigned difference below would be huge and end the wait at
    // once; the wait starts anew instead.
    if (jetzt < fGefragt)
        fGefragt = jetzt;
    if (jetzt - fGefragt < FristMs)
        return false;
    Erwartet = false;
    angefangen = fAntwort.Anzahl() > 0;
    fAntwort.Erwarte(0, '\r');
    return true;
}

void TBKDataPort::MachEsJetzt()
{
    if (!Cate || Cate->Port() == NoPort || !fAntwort.Sammle(*Cate))
        return;
    // The text is copied without its CR, and the overlong mark is read, before Erwarte resets the
    // collector.
    const QByteArray antwort(reinterpret_cast<const char*>(fAntwort.Daten()), fAntwort.Anzahl() - 1);
    const bool ueberlang = fAntwort.Ueberlang();
    fAntwort.Erwarte(0, '\r');
    if (!Erwartet)
        throw std::runtime_error("BK 1856D: a line nobody asked for"); // counted by the driver
    // Cleared before the checks, so a refused reply still lets the next round ask again.
    Erwartet = false;
    // Exactly the reading and its unit: a reply that lost its CR is glued to the next one.
    const QByteArray anzeige = antwort.left(10);
    const QByteArray einheit = antwort.mid(10, 4);
    long double wert = 0;
    // Two replies glued together have 28 characters and fail the length test.
    if (ueberlang || antwort.size() != 14 || !BK1856DWert(anzeige, einheit, wert))
        throw std::runtime_error("BK 1856D: reply is no reading"); // counted by the driver
    Angenommen = true;
    if (Geraet)
        Geraet->NachlaufVerwerfen(*Cate); // bytes behind the reply are none of it
    PinListe[0]->SetStatus(wert);
    PinListe[1]->StringStatus = QString::fromLatin1(anzeige);
    PinListe[2]->StringStatus = QString::fromLatin1(einheit);
    PinListe[1]->aenderungMelden();
    PinListe[2]->aenderungMelden();
}

TBK1856D::TBK1856D()
{
    EnableExceptionHandler = true;
    Name = QStringLiteral("BK 1856D");
    Ruhe.RuheMs = TBKDataPort::FristMs;
    ControlPort = neuerPort(std::make_unique<TBKControlPort>());
    DataPort = neuerPort(std::make_unique<TBKDataPort>());
    ControlPort->Daten = DataPort;
    DataPort->Geraet = this;
    getPinListe();
    SetBasisAdresse();
}

void TBK1856D::setComParams()
{
    TCate* c = getCate();
    c->SetBaudRate(TBaudRate::br9600);
    c->SetDatabits(TDataBits::db8);
    c->Multimeter = true;
    c->BisteGDM = false;
    c->SetParity(TParity::None);
    c->SetStopbits(TStopBits::sb1);
}

void TBK1856D::writeToStream(TWriter& w)
{
    TIOInterface::writeToStream(w);
    w.WriteInteger(int32_t(fComIndex));
}

void TBK1856D::readFromStream(TReader& r)
{
    TIOInterface::readFromStream(r);
    // Has to mirror writeToStream: the base data first, then the COM index.
    setComIndex(r.ReadInteger());
    SetBasisAdresse();
}

void TBK1856D::MachEsJetzt()
{
    TSerialInterface::MachEsJetzt();
    if (!SimGestartet)
        return;
    // The counter's state is the frame's: an accepted reply ends an outage, a "D0" given up
    // begins it (refused replies are counted by the frame's guard).
    bool angefangen = false;
    // An accepted reply is looked at first, and a request is given up only while the port is open,
    // since Aufgegeben is not called otherwise.
    if (DataPort->Angenommen) {
        DataPort->Angenommen = false;
        AntwortErhalten();
    } else if (getCate()->isOpen() && DataPort->Aufgegeben(platform::passTickCount64(), angefangen)) {
        if (angefangen)
            AntwortVerworfen(); // a reply cut short
        else
            AntwortAusgeblieben();
    }
}
