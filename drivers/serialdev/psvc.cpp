/*
 * Drives a power supply with three-byte frames, a command and a 16-bit value, sending the settings
 * from SetPort and showing the readings on GetPort. Austausch reads what came in and then lets
 * rundeSchritt send at most one frame, with a pause after it, so a round of model request, key
 * lock, queries and settings spreads over many steps. fErwartet ties an answer to the last
 * request, and auswerten scales it by the model in DevID. ERRCount and fStille count down once per
 * round and are refilled by a valid answer.
 */
#include "drivers/serialdev/psvc.h"

#include "base/propdialog.h"
#include "base/typedstream.h"

#include <cmath>

namespace {

enum : uint8_t {
    pspSpannung = 0xAA,
    pspAusgang = 0xAB,
    pspStrom = 0xAC,
    pspSpannungMax = 0xAD,
    pspLiesU = 0xAE,
    pspLiesI = 0xAF,
    pspTasten = 0xB0,
    pspTemperatur = 0xB1,
    pspModell = 0xB2,
};

// These index PinListe, so their order must stay that of the pins the constructor creates on
// SetPort, and the order of those below that of GetPort.
enum { pinUO, pinUM, pinIM, pinOE, pinLCK };
enum { pinU, pinI, pinTP, pinDEV, pinERR };

constexpr TPSPModell pspModelle[4] = {
    {500, 100, 100, 10, 100, 1000}, // unknown
    {40, 5, 100, 10, 100, 1000},
    {20, 10, 200, 20, 50, 500},
    {80, 2.5L, 100, 10, 100, 1000},
};

} // namespace

// An identity outside 1 to 3 falls back to row 0, so a devID of 7 is treated as an unknown model
// and the lookup stays inside the table.
const TPSPModell& PSPModell(uint8_t devID) { return pspModelle[devID >= 1 && devID <= 3 ? devID : 0]; }

// High byte first: command 0xB0 with the value 0x100 becomes B0 01 00.
std::array<uint8_t, 3> PSPRahmen(uint8_t befehl, uint16_t wert) { return {befehl, uint8_t(wert >> 8), uint8_t(wert)}; }

TPSVC::TPSVC()
{
    Name = QStringLiteral("PSP");
    SetPort = neuerPort(std::make_unique<TSerialPort>());
    GetPort = neuerPort(std::make_unique<TSerialPort>());
    SetPort->Name = QStringLiteral("WRITE");
    GetPort->Name = QStringLiteral("READ");
    // The set and measured voltages and currents; output enable, key lock, protection, error and
    // identity are the supply's settings and state.
    SetPort->KanalFolge = {{3, TKanalArt::Analog}};
    GetPort->KanalFolge = {{2, TKanalArt::Analog}};
    SetPort->KanalArt = GetPort->KanalArt = TKanalArt::Kein;
    SetPort->neuerPin(QStringLiteral("U out"), QStringLiteral("UO"), 0, 5, false);
    SetPort->neuerPin(QStringLiteral("U max"), QStringLiteral("UM"), 0, 5, false);
    SetPort->neuerPin(QStringLiteral("I  max"), QStringLiteral("IM"), 0, 5, false);
    SetPort->neuerDigitalPin(QStringLiteral("OUTPUT ENABLE"), QStringLiteral("OE"), pdOutput);
    SetPort->neuerDigitalPin(QStringLiteral("KEYLOCK"), QStringLiteral("LCK"), pdOutput);
    GetPort->neuerPin(QStringLiteral("U"), QStringLiteral("U"), 0, 5, false);
    GetPort->neuerPin(QStringLiteral("I"), QStringLiteral("I"), 0, 5, false);
    GetPort->neuerDigitalPin(QStringLiteral("TEMP PROTECTION"), QStringLiteral("TP"), pdInput);
    GetPort->neuerPin(QStringLiteral("DEVICE ID"), QStringLiteral("DEV"), 0, 5, false);
    GetPort->neuerDigitalPin(QStringLiteral("ERROR"), QStringLiteral("ERR"), pdInput);
    SetPort->setIstEingang(false);
    GetPort->setIstEingang(true);
    getPinListe();
    SetBasisAdresse();
}

void TPSVC::setComParams() { Leitung8N1(TBaudRate::br2400); }

// ERRCount at zero holds the rounds to the model request until a valid answer comes. fStille
// starts full, so silence raises the error only when StilleRunden rounds have begun without a
// valid answer. StartFlag makes the output state go out even if it is unchanged.
void TPSVC::SimStart()
{
    ERRCount = 0;
    fStille = StilleRunden;
    fFehler = false;
    StartFlag = true;
    TSerialBoard::SimStart();
}

void TPSVC::MachEsJetzt()
{
    TSerialBoard::MachEsJetzt();
    // No port, or one that is closed: the circuit sees it at once.
    if (SimGestartet && !fFehler && !getCate()->isOpen()) {
        ERRCount = 0;
        fehler(true);
    }
}

// Raising the error also zeroes the readings, so the circuit does not go on with stale ones.
// Lowering it leaves them alone, because auswerten has just set one. DevID itself is kept, so the
// limits still follow the last known model.
void TPSVC::fehler(bool hoch)
{
    fFehler = hoch;
    auto& pins = GetPort->PinListe;
    pins[pinERR]->setBoolStatus(hoch);
    if (!hoch)
        return;
    for (int i : {pinU, pinI, pinTP, pinDEV})
        pins[size_t(i)]->SetStatus(0);
}

void TPSVC::PortGeoeffnet(TCate& c, uint64_t jetzt)
{
    c.FlushInQue();
    fRahmenN = 0;
    fErwartet = 0;
    fSchritt = 0;
    fPause.Nach(jetzt, 20); // the supply settles before the first frame
}

void TPSVC::Austausch(TCate& c, uint64_t jetzt)
{
    // Reading comes before the pause check, so answers are taken in while sending still has to
    // wait.
    lesen(c);
    if (fPause.Laeuft(jetzt))
        return;
    if (rundeSchritt(c))
        fPause.Nach(jetzt, PauseMs);
    else
        fSchritt = 0;
}

void TPSVC::lesen(TCate& c)
{
    // Asking the queue is a system call: only after new data (a frame's rest completes it).
    if (!fWache.Neu(c))
        return;
    bool muell = false;
    while (c.InQueLen() > 0) {
        uint8_t b;
        if (c.Read(&b, 1) != 1)
            break;
        // An answer starts with the command it answers; anything else before it is no answer.
        if (fRahmenN == 0 && (fErwartet == 0 || b != fErwartet)) {
            muell = true;
            continue;
        }
        fRahmen[size_t(fRahmenN++)] = b;
        if (fRahmenN < 3)
            continue;
        fRahmenN = 0;
        fErwartet = 0; // one answer per request: what follows it belongs to none
        if (auswerten())
            AntwortErhalten();
        else
            AntwortVerworfen();
    }
    if (muell)
        AntwortVerworfen();
}

// Checks and shows one complete answer; false leaves the pins and counters as they were. The value
// comes high byte first: 0x04 0xB0 is 1200, which a UFaktor of 100 turns into 12 V. A valid answer
// of whatever kind refills both counters and clears the error.
bool TPSVC::auswerten()
{
    const uint8_t* r = fRahmen.data();
    const uint16_t wert = uint16_t(r[1] << 8 | r[2]);
    auto& pins = GetPort->PinListe;
    const TPSPModell& m = PSPModell(DevID);
    // A reading beyond what the model can give is a damaged frame, not a reading.
    constexpr long double spielraum = 1.05L;
    switch (r[0]) {
    case pspLiesU: {
        const long double u = wert / m.UFaktor;
        if (u > m.MaxVolt * spielraum)
            return false;
        pins[pinU]->SetStatus(u);
        break;
    }
    case pspLiesI: {
        const long double i = wert / m.IDivisor;
        if (i > m.MaxAmpere * spielraum)
            return false;
        pins[pinI]->SetStatus(i);
        break;
    }
    case pspTemperatur:
        if (r[1] > 1)
            return false;
        pins[pinTP]->setBoolStatus(r[1] == 1);
        break;
    case pspModell:
        if (r[1] >= 1 && r[1] <= 3)
            DevID = r[1];
        pins[pinDEV]->SetStatus(DevID);
        break;
    default:
        return false;
    }
    ERRCount = StilleRunden;
    fStille = StilleRunden;
    if (fFehler)
        fehler(false);
    return true;
}

bool TPSVC::rundeSchritt(TCate& c)
{
    auto senden = [&](uint8_t befehl, uint16_t wert = 0) {
        // An answer still incomplete when the next frame goes out was cut short: its rest never
        // comes, and the next answer's bytes must not complete it.
        if (fRahmenN > 0) {
            fRahmenN = 0;
            AntwortVerworfen();
        }
        const bool lesend = befehl == pspLiesU || befehl == pspLiesI || befehl == pspTemperatur || befehl == pspModell;
        // A setting expects no answer, so bytes arriving before the next query are discarded by
        // lesen.
        fErwartet = lesend ? befehl : 0;
        const auto r = PSPRahmen(befehl, wert);
        c.Write(r.data(), 3);
        ++fSchritt;
        return true;
    };
    auto& pins = SetPort->PinListe;
    const TPSPModell& m = PSPModell(DevID);
    // The value limited in the pin itself (it stays there until the circuit writes it again).
    auto begrenzt = [&](int pin, long double hi, long double faktor) {
        long double v = pins[size_t(pin)]->GetStatus();
        // Written as !(v >= 0) so that NaN becomes 0 just as negative values do. With hi at 20 and
        // faktor at 100, a pin at 35 is set to 20 and 2000 is sent.
        const long double b = !(v >= 0) ? 0 : v > hi ? hi : v;
        if (b != v)
            pins[size_t(pin)]->SetStatus(b);
        return uint16_t(std::nearbyint(b * faktor));
    };
    switch (fSchritt) {
    case 0:
        if (ERRCount > 0)
            --ERRCount;
        // Only the step from 1 to 0 reports, so a lasting silence is raised once and not again
        // until a valid answer refills fStille.
        if (fStille > 0 && --fStille == 0) {
            fehler(true);
            AntwortAusgeblieben();
        }
        senden(pspModell);
        // Until the supply answers, the round is the model request alone.
        if (ERRCount == 0)
            fSchritt = 99;
        return true;
    case 1:
        return senden(pspTasten, pins[pinLCK]->getBoolStatus() && SimGestartet ? 0x100 : 0);
    case 2:
        return senden(pspLiesU);
    case 3:
        return senden(pspLiesI);
    case 4:
        return senden(pspTemperatur);
    case 5:
        return senden(pspSpannungMax, begrenzt(pinUM, m.MaxVolt, m.UMaxFaktor));
    case 6:
        return senden(pspStrom, begrenzt(pinIM, m.MaxAmpere, m.IFaktor));
    case 7:
        return senden(pspSpannung, begrenzt(pinUO, m.MaxVolt, m.UFaktor));
    case 8: {
        // An open pin reads high; an output nobody switched on stays off.
        TPin& oe = *pins[pinOE];
        const bool an = oe.angeschlossen && oe.getBoolStatus();
        if (an == oe.AltBoolStatus && !StartFlag)
            return false;
        oe.AltBoolStatus = an;
        StartFlag = false;
        return senden(pspAusgang, an ? 0x100 : 0);
    }
    default:
        return false;
    }
}

// The stop frames go out here with real waits, each twice, the output before the key lock.
// gesendet stays true only if every write took all three bytes; otherwise the user is warned.
// Without AutoOff the output is left as it is and only the key lock is released.
void TPSVC::SimStop()
{
    if (SimGestartet && ComIndex() > 0) {
        bool gesendet = false;
        if (TCate* c = StoppPort(*this)) {
            try {
                gesendet = true;
                auto senden = [&](uint8_t befehl) {
                    const auto r = PSPRahmen(befehl);
                    gesendet = c->Write(r.data(), 3) == 3 && gesendet;
                    StoppPause(int(PauseMs));
                };
                if (AutoOff) {
                    senden(pspAusgang);
                    senden(pspAusgang);
                }
                senden(pspTasten);
                senden(pspTasten);
                StoppAbwarten(*c);
            } catch (const ECommError&) {
                gesendet = false;
            }
        }
        if (!gesendet)
            StoppWarnung(*this);
    }
    StartFlag = true;
    TSerialBoard::SimStop();
}

void TPSVC::getKonfigData()
{
    TSerialBoard::getKonfigData();
    if (auto* dlg = dynamic_cast<TPropDialog*>(KonfigDlg.get()))
        dlg->PropScrollBox().AddCheckProp(QStringLiteral("Auto OFF"), &AutoOff);
}

// The port index comes first and then AutoOff; readFromStream takes them in the same order, so a
// change here needs the same change there.
void TPSVC::writeToStream(TWriter& w)
{
    TIOInterface::writeToStream(w);
    w.WriteInteger(int32_t(fComIndex));
    w.WriteBoolean(AutoOff);
}

void TPSVC::readFromStream(TReader& r)
{
    TIOInterface::readFromStream(r);
    setComIndex(r.ReadInteger());
    AutoOff = r.ReadBoolean();
    SetBasisAdresse();
    getPinListe();
}
