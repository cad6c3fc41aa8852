/*
 * Sends voltage, current limit and keyboard enable as short text commands, each when its pin
 * differs from the value last sent. Austausch sends at most one command per call and then starts a
 * pause, so several changes go out over several calls. PortGeoeffnet makes the remembered values
 * unknown, which brings all three commands out again after an opening. SimStop sends a last
 * command before the base class stops.
 */
#include "drivers/serialdev/digi35.h"

#include "base/translate.h"

#include <climits>
#include <cmath>

namespace {

// Lies far outside both pin ranges, so the first comparison after opening finds a difference.
constexpr long double cpuUnbekannt = 2147483647.0L;

// The negated comparison also turns a value that is not a number into 0.
long double cpuBegrenzt(long double v, long double hi) { return !(v >= 0) ? 0 : v > hi ? hi : v; }

} // namespace

// Gives tenths with at least three digits: 5 becomes "050", 12.34 becomes "123". Callers limit the
// value first, since a negative one would get its zeros before the sign.
QByteArray CPUFormat(long double v)
{
    const long double n = std::nearbyint(v * 10); // the default rounding: half to even
    QByteArray s = QByteArray::number(qlonglong(n));
    while (s.size() < 3)
        s.prepend('0');
    return s;
}

TVoltcraft_Digi35CPU::TVoltcraft_Digi35CPU()
{
    Veraltet = true;
    Name = QStringLiteral("Voltcraft DIGI 35 CPU");
    StatusPort = neuerPort(std::make_unique<TSerialPort>());
    StatusPort->Name = SprachText("Steuerport", "Control port", "Contrôle port");
    StatusPort->KanalFolge = {{2, TKanalArt::Analog}}; // voltage and current; the keyboard lock is none
    StatusPort->KanalArt = TKanalArt::Kein;
    StatusPort->neuerPin(SprachText("Ausgangsspannung", "Output voltage", "Tension sortie"), QStringLiteral("U"), 0, 35, false);
    StatusPort->neuerPin(SprachText("Strombegrenzung", "Current control", "Contrôle ampérage"), QStringLiteral("I"), 0, 2.5L, false);
    StatusPort->neuerPin(SprachText("Tastaturentriegelung", "Keyboard enable", "Clavier actif"), QStringLiteral("EN"), 0, 5, false);
    StatusPort->setIstEingang(false);
    getPinListe();
    SetBasisAdresse();
}

void TVoltcraft_Digi35CPU::setComParams()
{
    TCate* c = getCate();
    c->SetBaudRate(TBaudRate::br9600);
    c->SetDatabits(TDataBits::db8);
    c->Multimeter = false;
    c->BisteGDM = false;
    c->SetFlowControl(fcNone);
    c->SetParity(TParity::None);
    c->SetStopbits(TStopBits::sb1);
}

void TVoltcraft_Digi35CPU::SimStart()
{
    TSerialBoard::SimStart();
    AusgaengeBeobachten(*StatusPort);
}

void TVoltcraft_Digi35CPU::PortGeoeffnet(TCate& c, uint64_t)
{
    c.SetRTSState(false);
    c.SetDTRState(false);
    fVOUT = fIOUT = cpuUnbekannt;
    fEN = INT32_MAX;
    fPause.Ende();
}

void TVoltcraft_Digi35CPU::Austausch(TCate& c, uint64_t jetzt)
{
    // During the pause AusgabeGemeldet stays set, so a change made meanwhile is still sent
    // afterwards.
    if (!AusgabeGemeldet || fPause.Laeuft(jetzt))
        return;
    auto& pins = StatusPort->PinListe;
    auto senden = [&](const QByteArray& befehl) {
        c.Write(befehl.constData(), int32_t(befehl.size()));
        fPause.Nach(jetzt, PauseMs);
    };
    // The last value is kept unlimited, so a value out of range is sent once, not in every pass.
    const long double u = pins[0]->GetStatus();
    if (!GleicherWert(u, fVOUT)) {
        fVOUT = u;
        senden("V" + CPUFormat(cpuBegrenzt(u, 35)) + "\r\n");
        return;
    }
    const long double i = pins[1]->GetStatus();
    if (!GleicherWert(i, fIOUT)) {
        fIOUT = i;
        // The extra factor 10 makes the digits hundredths: 1.25 goes out as "C125", the limit 2.5
        // as "C250".
        senden("C" + CPUFormat(cpuBegrenzt(i, 2.5L) * 10) + "\r\n");
        return;
    }
    const int32_t e = pins[2]->GetStatus() > 2.5L ? 1 : 0;
    if (e != fEN) {
        fEN = e;
        senden(e ? "E\r" : "L\r");
        return;
    }
    // Reached only when all three values match what was sent; clearing the flag earlier would drop
    // the commands still due.
    AusgabeGemeldet = false;
}

void TVoltcraft_Digi35CPU::SimStop()
{
    if (SimGestartet && ComIndex() > 0) {
        bool gesendet = false;
        if (TCate* c = StoppPort(*this)) {
            try {
                // Counts as sent only when both bytes were taken. An exception is caught here, so
                // the warning and the base class's stop still follow.
                gesendet = c->Write("E\r", 2) == 2;
                // The run's end flushes the port's queues: the command leaves first.
                StoppPause(int(PauseMs));
                StoppAbwarten(*c);
            } catch (const ECommError&) {
            }
        }
        if (!gesendet)
            StoppWarnung(*this);
    }
    TSerialBoard::SimStop();
}
