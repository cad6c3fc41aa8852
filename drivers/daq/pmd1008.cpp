/*
 * Drives Measurement Computing data acquisition boxes through the Universal Library, with one port
 * object for each function of a box. TCbwBox is the common frame: it holds the board number, fills
 * the configuration dialog, records failed calls and guards the step; TPMD1008 adds ten ports and
 * the order they run in. A step enters at TPMD1008::MachEsJetzt, and Schritt hands the ports to
 * PortSchritt in the order of an index table. The ports pass the status of their library calls to
 * ok(), which reports failures back to the box. Several output ports send only changes and reset
 * their memory in SimStart, so a new run sends everything once. SetConfig has to follow a change
 * of board, port direction or input mode, because it rebuilds the analog pins and sends the
 * directions.
 */
#include "drivers/daq/pmd1008.h"

#include "base/propdialog.h"
#include "base/translate.h"
#include "base/typedstream.h"
#include "drivers/daq/cbw32.h"
#include "drivers/serial/driverhelpers.h"
#include "platform/clock.h"
#include "platform/inifile.h"

#include <QCoreApplication>
#include <algorithm>
#include <iterator>

namespace {

// One step of any Measurement Computing box at a time: a pause lets a nested pass reach the
// boxes again.
bool cbwBoxBelegt = false;

// Volts. The comparison in pmdHoch is strict, so a line at exactly 2.5 V counts as low there.
constexpr long double pmdSchwelle = 2.5L;
// Highest raw code of an analog input; codes 0 to 4095 span the pin's voltage range.
constexpr uint16_t pmdAdMax = 4095;
// Highest raw code of an analog output: 0 stands for 0 V and 1023 for 5 V.
constexpr uint16_t pmdDaMax = 1023;

bool pmdHoch(const TPin& p) { return p.GetStatus() > pmdSchwelle; }

// A digital line: 0 to 5 V, high above 2.5 V.
TPin* pmdLinie(TIOPort& port, const QString& name, const QString& kurz, TPinDirection richtung)
{
    TPin* p = port.neuerPin(name, kurz, 0, 5.0L, false);
    p->Direction = richtung;
    return p;
}

} // namespace

// --- ports ---------------------------------------------------------------------------------

bool TPMD1008Port::ok(int32_t status, const char* eintrag)
{
    // The status of a library call is judged here, and the caller stores a value or marks it as
    // sent only on true. A failure is counted by the box, which also decides whether the user
    // hears of it.
    if (status == cbw::NoErrors) {
        TIOInterface::AufrufGelungen();
        return true;
    }
    fTreiber.Bibliotheksfehler(status, eintrag);
    return false;
}

// Clears the counter on the falling edge only. rstAlt holds the level already dealt with: a high
// line just rearms it, and a low line clears once and then stays quiet until it has been high
// again. For the levels high, low, low, high, low the counter is cleared at the second and the
// fifth.
void TPMD1008Port::ZaehlerReset(bool low, bool& rstAlt)
{
    if (low == rstAlt)
        return;
    if (!low) {
        rstAlt = false;
        return;
    }
    if (ok(CbwEntry<cbw::CLoad32>(cbwCLoad32)(BasisAdresse, 1, 0), "cbCLoad32"))
        rstAlt = true; // a clear that failed is tried again in the next step
    pause();
}

void TPMD1008Port::ZaehlerLesen(TPin& pin)
{
    uint32_t zaehler = 0;
    // Taken before the call, so the time belongs to the start of the reading and not to its end.
    // Count and time are stored together; a failed read leaves both as they were.
    const int64_t zeit = platform::perfCounter();
    if (ok(CbwEntry<cbw::CIn32>(cbwCIn32)(BasisAdresse, 1, &zaehler), "cbCIn32")) {
        pin.SetStatus(zaehler);
        pin.TimeCount = zeit;
    }
    pause();
}

TPMD1008_AInPort::TPMD1008_AInPort(TCbwBox& t, const char* klasse) : TPMD1008Port(t, klasse)
{
    Name = SprachText("Analog IN", "Analogue IN", "Analogique IN");
    KanalArt = TKanalArt::Analog;
    setIstEingang(true);
    SetDiffInputs(false);
}

// Differential inputs use two terminals per channel, so eight single-ended pins become four. A
// matching pin count returns early and keeps the pins with their ranges. Otherwise the pins are
// made anew, pointers to the old ones must not be used any more, and the caller has to refresh the
// box's pin list.
void TPMD1008_AInPort::SetDiffInputs(bool diff)
{
    const size_t anzahl = diff ? 4 : 8;
    if (PinListe.size() == anzahl)
        return;
    loeschePinListe();
    const QString name = SprachText("Analog IN", "Analogue IN", "Analogique IN");
    for (size_t i = 0; i < anzahl; ++i) {
        TPin* p = neuerPin(name + QString::number(i), QStringLiteral("CH%1").arg(i), -10.0L, 10.0L, diff);
        p->Direction = pdInput;
        p->ADLowValue = 0;
        p->ADHighValue = pmdAdMax;
        p->InputMode = diff ? imDifferential : imSingleEnded;
        // Index into the range tables of TPMD1008. Entry 1 is "+/- 10.0 V", which agrees with the
        // limits given to neuerPin above.
        p->Options[1] = 1;
    }
}

// The chosen range counts only for differential pins. Single-ended pins, and an index outside the
// table, get the code of +/-10 V.
int32_t TPMD1008_AInPort::BereichsCode(const TPin& p)
{
    if (p.InputMode == imDifferential && p.Options[1] >= 0 && size_t(p.Options[1]) < TPMD1008::BereichsCodes.size())
        return TPMD1008::BereichsCodes[size_t(p.Options[1])];
    return 1; // +/-10 V
}

void TPMD1008_AInPort::MachEsJetzt()
{
    if (!Cbw32Loaded())
        return;
    auto aIn = CbwEntry<cbw::AIn>(cbwAIn);
    for (size_t i = 0; i < PinListe.size(); ++i) {
        TPin& p = *PinListe[i];
        uint16_t raw = 0;
        // On an error raw is not used, and the pin keeps its last good value.
        if (ok(aIn(BasisAdresse, int32_t(i), BereichsCode(p), &raw), "cbAIn"))
            p.setWandlerWert(raw);
        pause();
    }
}

TPMD1008_AOutPort::TPMD1008_AOutPort(TCbwBox& t, const char* klasse) : TPMD1008Port(t, klasse)
{
    Name = SprachText("Analog OUT", "Analogue OUT", "Analogique OUT");
    KanalArt = TKanalArt::Analog;
    for (int i = 0; i < 2; ++i) {
        TPin* p = pmdLinie(*this, Name + QString::number(i), QStringLiteral("DA%1").arg(i), pdOutput);
        p->ADLowValue = 0;
        p->ADHighValue = pmdDaMax;
    }
}

// Writes both channels in each step, changed or not, so a failed write needs no bookkeeping: the
// next step sends the value again.
void TPMD1008_AOutPort::MachEsJetzt()
{
    if (!Cbw32Loaded())
        return;
    auto aOut = CbwEntry<cbw::AOut>(cbwAOut);
    for (size_t i = 0; i < PinListe.size(); ++i) {
        ok(aOut(BasisAdresse, int32_t(i), cbw::Uni5Volts, PinListe[i]->getWandlerWert()), "cbAOut");
        pause();
    }
}

TPMD1008_IO_IN0bis3::TPMD1008_IO_IN0bis3(TCbwBox& t) : TPMD1008Port(t, "TPMD1008_IO_IN0bis3")
{
    Name = QStringLiteral("Digital IN DI0..DI3");
    KanalArt = TKanalArt::Digital;
    for (int i = 0; i < 4; ++i)
        pmdLinie(*this, QStringLiteral("Digital IN%1").arg(i), QStringLiteral("DI%1").arg(i), pdInput);
    fIstEingang = true;
}

void TPMD1008_IO_IN0bis3::MachEsJetzt()
{
    if (!Cbw32Loaded())
        return;
    auto bitIn = CbwEntry<cbw::DBitIn>(cbwDBitIn);
    // One time for all four lines, taken before the first read, although the lines are read one
    // after another with a pause between them.
    const int64_t zeit = platform::perfCounter();
    for (size_t i = 0; i < PinListe.size(); ++i) {
        uint16_t bit = 0;
        if (ok(bitIn(BasisAdresse, cbw::AuxPort, int32_t(i), &bit), "cbDBitIn")) {
            PinListe[i]->setBoolStatus(bit == 1);
            PinListe[i]->TimeCount = zeit;
        }
        pause();
    }
}

TPMD1008_IO_OUT0bis3::TPMD1008_IO_OUT0bis3(TCbwBox& t) : TPMD1008Port(t, "TPMD1008_IO_OUT0bis3")
{
    Name = QStringLiteral("Digital OUT DO0..DO3");
    KanalArt = TKanalArt::Kein; // writes the lines that DI0..DI3 read
    for (int i = 0; i < 4; ++i)
        pmdLinie(*this, QStringLiteral("Digital OUT%1").arg(i), QStringLiteral("DO%1").arg(i), pdOutput);
}

void TPMD1008_IO_OUT0bis3::MachEsJetzt()
{
    if (!Cbw32Loaded())
        return;
    auto bitOut = CbwEntry<cbw::DBitOut>(cbwDBitOut);
    for (size_t i = 0; i < PinListe.size(); ++i) {
        ok(bitOut(BasisAdresse, cbw::AuxPort, int32_t(i), pmdHoch(*PinListe[i]) ? 1 : 0), "cbDBitOut");
        pause();
    }
}

TPMD1008_DIR0bis3::TPMD1008_DIR0bis3(TCbwBox& t) : TPMD1008Port(t, "TPMD1008_DIR0bis3")
{
    Name = SprachText("Richtung DR0..DR3 (Low=Ausgang)", "Direction DR0..DR3 (Low=Output)",
                      "Direction DR0..DR3 (Bas=Sortie)");
    KanalArt = TKanalArt::Kein;
    const QString name = SprachText("Richtung DR", "Direction DR", "Direction DR");
    for (int i = 0; i < 4; ++i)
        pmdLinie(*this, name + QString::number(i), QStringLiteral("DR%1").arg(i), pdOutput);
}

void TPMD1008_DIR0bis3::SimStart()
{
    TPMD1008Port::SimStart();
    // The directions the box holds at the start are not known here, so the first step sends all
    // four, even where they equal the remembered ones.
    fAlleSenden = true;
}

void TPMD1008_DIR0bis3::MachEsJetzt()
{
    if (!Cbw32Loaded())
        return;
    // Bit i is set when line i is an input. DR0 and DR2 high give 1 + 4 = 5. The mask is a quick
    // test for "nothing changed"; DirAlt then tells which lines did.
    int32_t maske = 0;
    for (size_t i = 0; i < 4 && i < PinListe.size(); ++i)
        if (pmdHoch(*PinListe[i]))
            maske |= 1 << i;
    if (maske == xDirAlt && !fAlleSenden)
        return;
    // Set before the lines are sent, so that a failure in the loop can overwrite it with -1. No
    // mask from 0 to 15 equals -1, which takes the next step past the early return.
    xDirAlt = maske;
    auto configBit = CbwEntry<cbw::DConfigBit>(cbwDConfigBit);
    bool alleGesendet = true;
    for (size_t i = 0; i < 4 && i < PinListe.size(); ++i) {
        const bool eingang = pmdHoch(*PinListe[i]);
        if (!fAlleSenden && eingang == DirAlt[i])
            continue;
        if (ok(configBit(BasisAdresse, cbw::AuxPort, int32_t(i), eingang ? cbw::DigitalIn : cbw::DigitalOut),
               "cbDConfigBit")) {
            // Only an accepted direction is remembered. A refused line still differs from DirAlt
            // and is sent again, while the accepted ones are skipped.
            DirAlt[i] = eingang;
        } else {
            alleGesendet = false;
            xDirAlt = -1; // try again in the next step
        }
        pause();
    }
    // The full send stays due until one pass has gone through without an error.
    if (alleGesendet)
        fAlleSenden = false;
}

// typen lists the library ports behind these eight lines. A port that needs only one sets the
// second to -1, which SetConfig skips.
TPMD1008_DigPort::TPMD1008_DigPort(TCbwBox& t, const char* klasse, QChar buchstabe, std::array<int32_t, 2> typen)
    : TPMD1008Port(t, klasse), KonfigTypen(typen), fTypen(typen)
{
    Name = QStringLiteral("Digital Port ") + buchstabe;
    KanalArt = TKanalArt::Digital;
    for (int i = 0; i < 8; ++i)
        pmdLinie(*this, QStringLiteral("Digital ") + buchstabe + QString::number(i), buchstabe + QString::number(i),
                 pdInput);
    fIstEingang = true;
}

// Changes only the object. The box learns the direction when SetConfig runs.
void TPMD1008_DigPort::SetzeRichtung(bool ausgang) { setIstEingang(!ausgang); }

// Sends the direction to each library port in KonfigTypen and returns true only if all of them
// took it. Without the library nothing is sent and the pending flag stays as it was.
bool TPMD1008_DigPort::SetConfig()
{
    auto configPort = CbwEntry<cbw::DConfigPort>(cbwDConfigPort);
    if (!configPort)
        return false;
    // Raised before the first call, so the early return on an error leaves the configuration
    // pending and KonfigOffen repeats it in a later step.
    fKonfigOffen = true;
    const int32_t richtung = istEingang() ? cbw::DigitalIn : cbw::DigitalOut;
    for (int32_t typ : KonfigTypen)
        if (typ >= 0 && !ok(configPort(BasisAdresse, typ, richtung), "cbDConfigPort"))
            return false;
    fKonfigOffen = false;
    return true;
}

// Despite its name this also acts: a pending configuration is sent again here, and true comes back
// only if that fails too. The caller must then skip its step, since the box may still have the
// other direction.
bool TPMD1008_DigPort::KonfigOffen() { return fKonfigOffen && !SetConfig(); }

TPMD1008_PortA::TPMD1008_PortA(TCbwBox& t, const char* klasse) : TPMD1008_PortA(t, klasse, u'A', cbw::PortA) {}

TPMD1008_PortA::TPMD1008_PortA(TCbwBox& t, const char* klasse, QChar buchstabe, int32_t typ)
    : TPMD1008_DigPort(t, klasse, buchstabe, {typ, -1})
{
}

// Port B behaves like port A and differs only in its letter and its library port, so it inherits
// the step unchanged.
TPMD1008_PortB::TPMD1008_PortB(TCbwBox& t, const char* klasse) : TPMD1008_PortA(t, klasse, u'B', cbw::PortB) {}

void TPMD1008_PortA::SimStart()
{
    TPMD1008_DigPort::SimStart();
    // No masked 8-bit value equals 0xFFFF, so the first output step always writes.
    WertAlt = 0xFFFF;
}

void TPMD1008_PortA::MachEsJetzt()
{
    if (!Cbw32Loaded() || KonfigOffen())
        return;
    const int32_t typ = fTypen[0];
    if (istEingang()) {
        uint16_t wert = 0;
        if (ok(CbwEntry<cbw::DIn>(cbwDIn)(BasisAdresse, typ, &wert), "cbDIn"))
            SetPortWord(wert);
        pause();
        return;
    }
    // The port has eight lines. The mask also keeps the value apart from the 0xFFFF that marks
    // "nothing written yet".
    const uint16_t wert = getPortWord() & 0xFF;
    if (wert == WertAlt)
        return;
    if (ok(CbwEntry<cbw::DOut>(cbwDOut)(BasisAdresse, typ, wert), "cbDOut"))
        WertAlt = wert; // a failed write is tried again in the next step
    pause();
}

// The library treats port C as two halves of four bits, an upper and a lower one, and both get the
// same direction.
TPMD1008_PortC::TPMD1008_PortC(TCbwBox& t, const char* klasse)
    : TPMD1008_DigPort(t, klasse, u'C', {cbw::PortCH, cbw::PortCL})
{
}

void TPMD1008_PortC::SimStart()
{
    TPMD1008_DigPort::SimStart();
    // Out of reach for a 4-bit half, so both halves are written in the first output step.
    HAlt = 0xFFFF;
    LAlt = 0xFFFF;
}

void TPMD1008_PortC::MachEsJetzt()
{
    if (!Cbw32Loaded() || KonfigOffen())
        return;
    if (istEingang()) {
        auto dIn = CbwEntry<cbw::DIn>(cbwDIn);
        uint16_t hoch = 0;
        uint16_t tief = 0;
        const bool hOk = ok(dIn(BasisAdresse, cbw::PortCH, &hoch), "cbDIn");
        pause();
        const bool lOk = ok(dIn(BasisAdresse, cbw::PortCL, &tief), "cbDIn");
        pause();
        // Both halves have to be read before the word changes; otherwise it would mix a new half
        // with an old one. An upper half of 0xA and a lower half of 0x5 give 0xA5.
        if (hOk && lOk)
            SetPortWord(uint16_t(((hoch << 4) & 0xF0) | (tief & 0x0F)));
        return;
    }
    auto dOut = CbwEntry<cbw::DOut>(cbwDOut);
    const uint16_t wert = getPortWord();
    // The halves are compared and written separately, so a change in one leaves the other alone.
    // 0x3C splits into 0x3 above and 0xC below; going on to 0x3D writes only the lower half.
    const uint16_t hoch = (wert >> 4) & 0x0F;
    const uint16_t tief = wert & 0x0F;
    if (hoch != HAlt) {
        if (ok(dOut(BasisAdresse, cbw::PortCH, hoch), "cbDOut"))
            HAlt = hoch;
        pause();
    }
    if (tief != LAlt) {
        if (ok(dOut(BasisAdresse, cbw::PortCL, tief), "cbDOut"))
            LAlt = tief;
        pause();
    }
}

TPMD1008_Control::TPMD1008_Control(TCbwBox& t, const char* klasse) : TPMD1008Port(t, klasse)
{
    Name = SprachText("Steuerung", "Control", "Commande");
    KanalArt = TKanalArt::Kein;
    pmdLinie(*this, QStringLiteral("Reset counter"), QStringLiteral("/RES"), pdOutput);
}

void TPMD1008_Control::SimStart()
{
    TPMD1008Port::SimStart();
    // A line that is low at the start counts as already handled, so starting does not clear the
    // counter. It must go high first and then low.
    RSTAlt = true;
}

void TPMD1008_Control::MachEsJetzt()
{
    if (Cbw32Loaded() && !PinListe.empty())
        ZaehlerReset(PinListe[0]->GetStatus() < pmdSchwelle, RSTAlt);
}

TPMD1008_Counter::TPMD1008_Counter(TCbwBox& t, const char* klasse) : TPMD1008Port(t, klasse)
{
    Name = SprachText("Zähler", "Counter", "Compteur");
    KanalArt = TKanalArt::Zaehler;
    neuerPin(SprachText("Zählerstand", "Count", "Compteur"), QStringLiteral("CNT"), 0, 0, false)->Direction = pdInput;
    fIstEingang = true;
}

void TPMD1008_Counter::MachEsJetzt()
{
    if (Cbw32Loaded() && !PinListe.empty())
        ZaehlerLesen(*PinListe[0]);
}

// One class serves boxes whose eight lines each have their own direction. The art record supplies
// the names and decides whether unchanged outputs are written again and whether there is a pause
// after each line or one per step.
TCbwBitPort::TCbwBitPort(TCbwBox& t, const TCbwBitArt& art)
    : TPMD1008Port(t, art.klasse), fJedenSchritt(art.jedenSchritt), fPauseJeLinie(art.pauseJeLinie)
{
    KanalArt = TKanalArt::Digital;
    for (int i = 0; i < 8; ++i) {
        TPin* p = pmdLinie(*this, QString::fromUtf8(art.pinName) + QString::number(i),
                           QString::fromUtf8(art.kurzName) + QString::number(i), pdInput);
        p->Einstellbar = true;
        p->PinType = ptDigital;
    }
    fIstEingang = true;
}

void TCbwBitPort::SimStart()
{
    TPMD1008Port::SimStart();
    // Neither 0 nor 1, so each output line is written once after the start.
    fAlt.fill(-1);
}

// Sends the direction of all eight lines and stops at the first refusal. fKonfigOffen then stays
// set, and MachEsJetzt begins again with the first line.
void TCbwBitPort::SetConfig()
{
    auto configBit = CbwEntry<cbw::DConfigBit>(cbwDConfigBit);
    if (!configBit)
        return;
    fKonfigOffen = false;
    for (size_t i = 0; i < PinListe.size(); ++i) {
        const bool aus = PinListe[i]->Direction == pdOutput;
        if (!ok(configBit(BasisAdresse, cbw::AuxPort, int32_t(i), aus ? cbw::DigitalOut : cbw::DigitalIn),
                "cbDConfigBit")) {
            fKonfigOffen = true;
            return;
        }
    }
}

void TCbwBitPort::MachEsJetzt()
{
    if (!Cbw32Loaded())
        return;
    // No line is read or written while a direction is pending, because a line could still be set
    // the other way in the box.
    if (fKonfigOffen) {
        SetConfig();
        if (fKonfigOffen)
            return;
    }
    auto bitIn = CbwEntry<cbw::DBitIn>(cbwDBitIn);
    auto bitOut = CbwEntry<cbw::DBitOut>(cbwDBitOut);
    for (size_t i = 0; i < PinListe.size(); ++i) {
        TPin& p = *PinListe[i];
        if (p.Direction == pdInput) {
            uint16_t bit = 0;
            if (ok(bitIn(BasisAdresse, cbw::AuxPort, int32_t(i), &bit), "cbDBitIn"))
                p.setBoolStatus(bit != 0);
        } else {
            const int8_t v = p.getBoolStatus() ? 1 : 0;
            if (fJedenSchritt || v != fAlt[i]) {
                // A write that failed is tried again in the next step.
                fAlt[i] = ok(bitOut(BasisAdresse, cbw::AuxPort, int32_t(i), v), "cbDBitOut") ? v : int8_t(-1);
                p.AltBoolStatus = v != 0;
            }
        }
        if (fPauseJeLinie)
            pause();
    }
    if (!fPauseJeLinie)
        pause();
}

// --- the frame of every box ---------------------------------------------------------------

TCbwBox::TCbwBox()
{
    LoadCbw32Library(); // quietly: the dialog and the start report a missing library
    Veraltet = true;
}

// The error is recorded in any case, but a message appears only while the simulation runs and
// AusfallNeu agrees. Errors during configuration are therefore only counted.
void TCbwBox::Bibliotheksfehler(int32_t status, const char* eintrag)
{
    TIOInterface::AufrufFehlgeschlagen();
    LibFehler = true;
    ++LibFehlerAnzahl;
    LibFehlerCode = status;
    if (!SimGestartet || !AusfallNeu())
        return;
    // The arguments go to the lowest place marker first: %1 is the library function, %2 the board
    // and %3 the error code. Their order in the sentence may differ between the languages.
    Ausfall(QStringLiteral("#%1").arg(BasisAdresse), SprachText("Die Universal Library meldet bei %1 für Board #%2 den Fehler %3. Die Eingänge behalten "
                               "ihre Werte.",
                               "The Universal Library reports error %3 in %1 for board #%2. The inputs keep their "
                               "values.",
                               "La Universal Library signale l'erreur %3 dans %1 pour la carte #%2. Les entrées "
                               "gardent leurs valeurs.")
                        .arg(QString::fromLatin1(eintrag))
                        .arg(BasisAdresse)
                        .arg(status));
}

// Goes by the direction of each pin and not by its port, because single lines can be switched. The
// result is out of date after a change of direction until it is counted again.
int TCbwBox::getOutputAnz() const
{
    int n = 0;
    for (auto& port : PortListe)
        for (auto& pin : port->PinListe)
            if (pin->Direction == pdOutput)
                ++n;
    return n;
}

bool TCbwBox::CheckDLL()
{
    if (LoadCbw32Library())
        return true;
    ShowDriverRequiredMessage(Name, Cbw32Bibliothek());
    return false;
}

// The error counters are cleared before SetConfig, so that errors from sending the directions
// belong to the new run. A missing library is reported at the end and does not stop the start.
void TCbwBox::SimStart()
{
    LibFehler = false;
    LibFehlerAnzahl = 0;
    LibFehlerCode = 0;
    SetBasisAdresse();
    SetConfig();
    TIOInterface::SimStart();
    CheckDLL();
}

// Without the library the dialog is not opened; the user sees the message from CheckDLL and the
// caller gets 2.
int TCbwBox::DoKonfigDlg() { return CheckDLL() ? TIOInterface::DoKonfigDlg() : 2; }

// The rows are bound to members such as BasisInt and DirAInt, not to the working values. Those
// change only in setKonfigData.
void TCbwBox::getKonfigData()
{
    TIOInterface::getKonfigData();
    auto* dlg = dynamic_cast<TPropDialog*>(KonfigDlg.get());
    if (!dlg)
        return;
    dlg->PinPortListe = &PortListe;
    if (fPinDialog)
        dlg->OnPinConfigClick = [this](TPin* pin) { ConfigClick(pin); };
    TPropSheet& s = dlg->PropScrollBox();
    BoardZeile(s);
    EigeneZeilen(s);
    BibliothekZeile.Hinzufuegen(s, Cbw32Bibliothek());
}

// The board number and the port directions have to be taken over before SetConfig, which sends the
// directions to the board then selected.
void TCbwBox::setKonfigData()
{
    TIOInterface::setKonfigData();
    BoardUebernehmen();
    EigeneZeilenUebernehmen();
    SetConfig();
}

void TCbwBox::BoardZeile(TPropSheet& s)
{
    s.AddComboProp(Translate(QStringLiteral("Gerät")) + QStringLiteral(" (InstaCal Bd#)"), &BasisInt,
                   Cbw32BoardNames(), 285);
}

// The position in DirStrings is the stored value: 0 is input, 1 is output. There is room for three
// ports; a larger anzahl is cut to three here and in PortRichtungenUebernehmen.
void TCbwBox::PortZeilen(TPropSheet& s, int erster, int anzahl)
{
    if (DirStrings.isEmpty())
        DirStrings << Translate(QStringLiteral("Eingang")) << Translate(QStringLiteral("Ausgang"));
    int32_t* dirs[3] = {&DirAInt, &DirBInt, &DirCInt};
    for (int i = 0; i < anzahl && i < 3; ++i) {
        *dirs[i] = PortListe[size_t(erster + i)]->istEingang() ? 0 : 1;
        s.AddComboProp(QStringLiteral("Port ") + QChar(u'A' + i), dirs[i], DirStrings, 120);
    }
}

void TCbwBox::PortRichtungenUebernehmen(int erster, int anzahl)
{
    const int32_t dirs[3] = {DirAInt, DirBInt, DirCInt};
    // The cast is unchecked: the ports from erster onwards have to be TPMD1008_DigPort objects.
    // The values are those that PortZeilen prepared for the dialog.
    for (int i = 0; i < anzahl && i < 3; ++i)
        static_cast<TPMD1008_DigPort*>(PortListe[size_t(erster + i)].get())->SetzeRichtung(dirs[i] != 0);
}

TPropDialog& TCbwBox::PinDialog(const TPin& pin)
{
    TPropDialog& dlg = *Default_Dlg;
    dlg.HelpContext = 0;
    dlg.Caption = pin.Name;
    dlg.PinBtnVisible = false;
    return dlg;
}

// The row can point at a local variable because ShowModal returns only after the dialog is closed.
// The pin changes only on result 1, and nothing is sent to the box from here.
void TCbwBox::RichtungsDialog(TPin& pin, int32_t breite)
{
    TPropDialog& dlg = PinDialog(pin);
    int32_t richtung = pin.Direction == pdOutput ? 1 : 0;
    const QStringList items{Translate(QStringLiteral("Eingang")), Translate(QStringLiteral("Ausgang"))};
    dlg.PropScrollBox().AddComboProp(Translate(QStringLiteral("Richtung")), &richtung, items, breite);
    if (dlg.ShowModal() == 1)
        pin.Direction = richtung != 0 ? pdOutput : pdInput;
}

// items and grenzen have to be in the same order, since one index picks from both. The ranges are
// symmetrical, so a limit of 5 gives -5 V to 5 V. An index without a limit changes nothing.
void TCbwBox::BereichsDialog(TPin& pin, const QStringList& items, std::span<const long double> grenzen)
{
    TPropDialog& dlg = PinDialog(pin);
    int32_t bereich = pin.Options[1];
    dlg.PropScrollBox().AddComboProp(Translate(QStringLiteral("Bereich")), &bereich, items, 100);
    if (dlg.ShowModal() == 1 && bereich >= 0 && size_t(bereich) < grenzen.size()) {
        pin.Options[1] = bereich;
        pin.HighValue = grenzen[size_t(bereich)];
        pin.LowValue = -pin.HighValue;
    }
}

void TCbwBox::BoardUebernehmen()
{
    BibliothekZeile.Uebernehmen(Cbw32Bibliothek(), Name, Simulieren);
    // A choice outside the board numbers, such as no selection, keeps the present board.
    if (BasisInt >= 0 && BasisInt < cbw::BoardAnzahl)
        BasisAdresse = BasisInt;
}

// Does nothing if another step is under way, in this box or another one, or if one of the ports is
// asleep. Without the first test a pass started from a pause could call the library in the middle
// of a port's work.
void TCbwBox::Schritt(const int* reihenfolge, size_t anzahl)
{
    if (cbwBoxBelegt)
        return;
    for (auto& port : PortListe)
        if (port->isSleeping)
            return;
    // Releases the flag on every way out of the function, an exception included. A flag left set
    // would stop all the boxes for good.
    struct Belegt {
        Belegt() { cbwBoxBelegt = true; }
        ~Belegt() { cbwBoxBelegt = false; }
    } belegt;
    for (size_t i = 0; i < anzahl; ++i)
        PortSchritt(*PortListe[size_t(reihenfolge[i])]);
}

void TCbwBox::readFromStream(TReader& r)
{
    TIOInterface::readFromStream(r);
    SetBasisAdresse();
    // The pins read from the stream may have other directions than the constructor gave them, so
    // the outputs are counted again.
    OutputAnz = getOutputAnz();
    getPinListe();
}

void TCbwBox::writeToIni(platform::IniFile& f, const QString& s)
{
    f.writeString(s, QStringLiteral("Name"), Name);
    f.writeString(s, QStringLiteral("Device"), HexWord4(BasisAdresse));
}

void TCbwBox::readFromIni(platform::IniFile& f, const QString& s)
{
    // Hexadecimal, its low 16 bits; a text that is no number gives board 0.
    bool ok = false;
    const qulonglong wert =
        f.readString(s, QStringLiteral("Device"), QStringLiteral("0000")).trimmed().toULongLong(&ok, 16);
    // The text is read as hexadecimal even without a prefix: "12" gives board 18.
    BasisAdresse = ok ? int32_t(wert & 0xFFFF) : 0;
    SetBasisAdresse();
}

// --- PMD-1008 ------------------------------------------------------------------------------

namespace {
// Control comes before Counter, so a cleared counter is seen in the same step. Dir comes before
// DOut, so a line is switched to output before its level is written. DIn comes last and reads the
// lines after both.
constexpr int pmd1008Reihenfolge[] = {TPMD1008::Control, TPMD1008::Dir,   TPMD1008::PortA,   TPMD1008::PortB,
                                      TPMD1008::PortC,   TPMD1008::DOut,  TPMD1008::AOut,    TPMD1008::Counter,
                                      TPMD1008::AIn,     TPMD1008::DIn};
} // namespace

// The position in this list is what a pin stores in Options[1], and it also picks from
// BereichsCodes and BereichsGrenzen. A change of order here needs the same change there.
const QStringList& TPMD1008::VoltStrings()
{
    static const QStringList items = {
        QStringLiteral("+/- 20.0 V"), QStringLiteral("+/- 10.0 V"), QStringLiteral("+/- 5.00 V"),
        QStringLiteral("+/- 4.00 V"), QStringLiteral("+/- 2.50 V"), QStringLiteral("+/- 2.00 V"),
        QStringLiteral("+/- 1.25 V"), QStringLiteral("+/- 1.00 V"),
    };
    return items;
}

// Takes the layout only and creates no ports; that is left to the constructor that delegates here.
// The step order is kept as a pointer, so the table has to outlive the box.
TPMD1008::TPMD1008(const TAufbau& aufbau) : fAufbau(aufbau), fDigAnzahl(aufbau.digAnzahl) {}

TPMD1008::TPMD1008() : TPMD1008(TAufbau{AIn, PortA, 3, pmd1008Reihenfolge, std::size(pmd1008Reihenfolge)})
{
    Name = QStringLiteral("PMD-1008");
    SetHelpContext(18832);
    fPinDialog = true;
    // The ports are found by their position in PortListe and then cast without a check. The order
    // of these calls therefore has to match the port indices used in TAufbau and in the step
    // table.
    neuerPort(std::make_unique<TPMD1008_AInPort>(*this));
    neuerPort(std::make_unique<TPMD1008_AOutPort>(*this));
    neuerPort(std::make_unique<TPMD1008_IO_IN0bis3>(*this));
    neuerPort(std::make_unique<TPMD1008_IO_OUT0bis3>(*this));
    neuerPort(std::make_unique<TPMD1008_DIR0bis3>(*this));
    neuerPort(std::make_unique<TPMD1008_PortA>(*this));
    neuerPort(std::make_unique<TPMD1008_PortB>(*this));
    neuerPort(std::make_unique<TPMD1008_PortC>(*this));
    neuerPort(std::make_unique<TPMD1008_Control>(*this));
    neuerPort(std::make_unique<TPMD1008_Counter>(*this));
    SetBasisAdresse();
    OutputAnz = getOutputAnz();
    getPinListe();
}

QString TPMD1008::Praefix() { return SprachIndex == 0 ? QStringLiteral("PMD") : QStringLiteral("mLb"); }

TPMD1008_DigPort* TPMD1008::DigPort(int index) const
{
    return static_cast<TPMD1008_DigPort*>(PortListe[size_t(fAufbau.digErster + index)].get());
}

void TPMD1008::SetDiffInputs(bool diff)
{
    fDiffInputs = diff;
    SetConfig();
}

// The analog pins are rebuilt first, and the output count and pin list are renewed last, so that
// they describe the new pins. Without the library the object is still brought up to date; only the
// sending is left out.
void TPMD1008::SetConfig()
{
    static_cast<TPMD1008_AInPort*>(PortListe[size_t(fAufbau.aIn)].get())->SetDiffInputs(fDiffInputs);
    SetBasisAdresse();
    // The box keeps its ports as inputs until it is told otherwise; a port that was refused
    // sends its direction again before its next step.
    if (Cbw32Loaded())
        for (int i = 0; i < fDigAnzahl; ++i)
            DigPort(i)->SetConfig();
    OutputAnz = getOutputAnz();
    getPinListe();
}

void TPMD1008::MachEsJetzt() { Schritt(fAufbau.reihenfolge, fAufbau.schritte); }

int TPMD1008::DoKonfigDlg()
{
    const int r = TCbwBox::DoKonfigDlg();
    ModeCombo = nullptr; // its row is gone with the dialog
    return r;
}

void TPMD1008::getKonfigData()
{
    ModeCombo = nullptr;
    TCbwBox::getKonfigData();
}

void TPMD1008::EigeneZeilen(TPropSheet& s)
{
    if (ModeStrings.isEmpty())
        ModeStrings << QStringLiteral("Single-ended") << QStringLiteral("Differential");
    s.AddCaptionProp(Translate(QStringLiteral("Digital")));
    PortZeilen(s, fAufbau.digErster, fDigAnzahl);
    s.AddCaptionProp(Translate(QStringLiteral("Analog")));
    ModeInt = fDiffInputs ? 1 : 0;
    // Kept so that DiffInputsClick can ask for the current selection. The pointer is valid only as
    // long as the dialog's rows exist, which is why it is cleared in several places.
    ModeCombo = s.AddComboProp(Translate(QStringLiteral("Modus")), &ModeInt, ModeStrings, 120);
    ModeCombo->OnChange = [this](TProp&) { DiffInputsClick(); };
}

void TPMD1008::DiffInputsClick()
{
    if (!ModeCombo)
        return;
    // Takes effect while the dialog is still open, because the number of analog pins shown there
    // depends on the mode. Entry 0 and no selection both mean single-ended.
    SetDiffInputs(ModeCombo->ItemIndex() > 0);
    getPinListe();
    if (auto* dlg = dynamic_cast<TPropDialog*>(KonfigDlg.get()))
        dlg->PinPortListe = &PortListe;
}

void TPMD1008::EigeneZeilenUebernehmen()
{
    ModeCombo = nullptr;
    PortRichtungenUebernehmen(fAufbau.digErster, fDigAnzahl);
    // Only the flag is set here. The SetConfig call that follows in setKonfigData rebuilds the
    // pins if the mode has changed.
    fDiffInputs = ModeInt != 0;
}

void TPMD1008::ConfigClick(TPin* pin)
{
    // Only the analog inputs have ranges: a digital line or the counter keeps its levels.
    const auto& analog = PortListe[size_t(fAufbau.aIn)]->PinListe;
    if (pin && std::any_of(analog.begin(), analog.end(), [pin](const auto& p) { return p.get() == pin; }))
        BereichsDialog(*pin, VoltStrings(), BereichsGrenzen);
}

void TPMD1008::writeToStream(TWriter& w)
{
    // The mode goes ahead of the base record because readFromStream needs it first. Both methods
    // have to keep the same order.
    w.WriteBoolean(fDiffInputs);
    TIOInterface::writeToStream(w);
}

void TPMD1008::readFromStream(TReader& r)
{
    // The analog port takes its pin count first, so its record finds the pins it was written with.
    fDiffInputs = r.ReadBoolean();
    static_cast<TPMD1008_AInPort*>(PortListe[size_t(fAufbau.aIn)].get())->SetDiffInputs(fDiffInputs);
    getPinListe();
    TCbwBox::readFromStream(r);
}
