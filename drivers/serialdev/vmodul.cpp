/*
 * Drives a family of relay, digital input and A/D boards by shifting bits over the lines of a COM
 * port; the table VModulArten tells the boards apart. TVModul owns the port object, and its ports
 * reach it through Offen(), which is null while nothing is open. After each opening freigeben()
 * sends the reset sequence before the first exchange. TVModul::MachEsJetzt then lets each port do
 * a step; an ECommError from one ends in Ausfall(), which closes the port, and later steps try to
 * open it again.
 */
#include "drivers/serialdev/vmodul.h"

#include "base/propdialog.h"
#include "base/translate.h"
#include "base/typedstream.h"
#include "drivers/serial/cate.h"
#include "drivers/serial/serialinterface.h"
#include "drivers/serial/wandlerleitungen.h"
#include "platform/clock.h"
#include "platform/inifile.h"

#include <QDebug>

#include <utility>

// The two flags after the class name are AD and Usb; they choose the ports, the line timing and
// the way of clocking. A/D boards have no output class, which fits the TVModul constructor: it
// makes an output port only when AD is false. The channel count is used by the A/D port alone; the
// digital ports have 16 pins each.
const TVModulArt VModulArten[6] = {
    {"TVModul", false, false, "VModul-I/O", "VModul", "Kolter\rVModul-I/O", "Kolter VModul-I/O (RS232)",
     "TVModulOutPort", {"Relais", "Relays", "Relais"}, {"Relais ", "Relay ", "Relais "}, "R",
     "TVModulInPort", {"Optoeingänge", "Opto inputs", "Entrées Opto"}, 0, TKanalArt::Relais},
    {"TVModulUSB", false, true, "VModul-I/O-USB", "VM", "Kolter\rVModul-I/O-USB", "Kolter VModul-I/O-USB",
     "TVModulUSBOutPort", {"Relais des VModul-I/O", "VModul relays", "Relais VModul"}, {"Relais ", "Relay ", "Relais "}, "R",
     "TVModulUSBInPort", {"Opto-Eingänge des VModul-I/O", "VModul inputs", "Entrées VModul"}, 0, TKanalArt::Relais},
    {"TxcomUSB", false, true, "Kolter USB-PROTO", "Proto", "Kolter\rUSB-PROTO", "Kolter USB-Proto",
     "TxcomUSBOutPort", {"TTL-Ausgänge", "TTL outputs", "Sorties TTL"}, {"Ausgang ", "Output ", "Sortie "}, "O",
     "TVModulUSBInPort", {"TTL-Eingänge", "TTL inputs", "Entrées TTL"}, 0, TKanalArt::Digital},
    {"TVModulAD", true, false, "Kolter VModul A/D", "VM-AD", "Kolter\rVModul-A/D", "Kolter VModul A/D (RS232)",
     nullptr, {}, {}, nullptr,
     "TVModulADAInPort", {"Analogeingänge", "Analogue inputs", "Entrées analogiques"}, 16, TKanalArt::NachPin},
    {"TVModulADUSB", true, true, "VModul A/D-USB", "VM-AD", "Kolter\rVModul-A/D-USB", "Kolter VModul A/D-USB",
     nullptr, {}, {}, nullptr,
     "TVModulADUSBAInPort", {"Analogeingänge", "Analogue inputs", "Entrées analogiques"}, 16, TKanalArt::NachPin},
    {"TMini_AD", true, true, "VModul A/D-USB -mini-", "VAD", "Kolter mini\rVModul-A/D-USB", "A/D",
     nullptr, {}, {}, nullptr,
     "TMini_ADAInPort", {"Analogeingang", "Analogue input", "Entrée analogique"}, 1, TKanalArt::NachPin},
};

namespace {

// Waits between line changes: 10 us; after a clock byte also its time on the wire at 256000
// baud (9 bits, 35 us), so the next change never overtakes it.
const TLeitungsTakt TaktRS232{.NachAenderung = -0.01};
const TLeitungsTakt TaktUSB{.NachAenderung = -0.04, .BreakOhneLeeren = true};

struct TBereichZeile {
    const char* Text;
    long double Tief, Hoch;
};
// Indexed by TADSpannung and shown in this order in the dialog, so the rows must stay in the order
// of that enum.
const TBereichZeile Bereiche[ADSpannungAnzahl] = {
    {"+/- 10,0 V", -10, 10}, {"0...10,0 V", 0, 10}, {"+/-  5,0 V", -5, 5},
    {"0 .. 5,0 V", 0, 5},    {"0 .. 2,5 V", 0, 2.5L}, {"0 .. 25 mA (Shunt)", 0, 25},
};

} // namespace

// ---------------------------------------------------------------------------------------------

TVModulOutPort::TVModulOutPort(const TVModulArt& art, TVModul& treiber)
    : TVModulPort(art.AusKlasse, treiber)
{
    Name = SprachText(art.AusName[0], art.AusName[1], art.AusName[2]);
    KanalArt = art.AusKanal;
    const QString pin = SprachText(art.AusPin[0], art.AusPin[1], art.AusPin[2]);
    for (int i = 1; i <= 16; ++i)
        neuerPin(pin + QString::number(i), QString::fromLatin1(art.AusKurz) + QString::number(i), 0, 5.0L, false);
    setIstEingang(false);
}

void TVModulOutPort::SimStart()
{
    TIOPort::SimStart();
    // -1 equals no 16-bit pattern, so the first step after a start writes the outputs even when
    // they are all 0.
    PortStatusAlt = -1;
}

// Shifts all 16 outputs out together, and only when the pattern differs from the last one sent, so
// an unchanged board costs no time on the line.
void TVModulOutPort::MachEsJetzt()
{
    TCate* c = fTreiber.Offen();
    if (!c)
        return;
    const uint16_t w = getPortWord();
    if (int32_t(w) == PortStatusAlt)
        return;
    TComLeitungen l(*c, fTreiber.Takt());
    SchiebeAus(l, fTreiber.Schiebetakt(), w, 16);
    PortStatusAlt = w;
}

TVModulInPort::TVModulInPort(const TVModulArt& art, TVModul& treiber)
    : TVModulPort(art.EinKlasse, treiber)
{
    Name = SprachText(art.EinName[0], art.EinName[1], art.EinName[2]);
    KanalArt = TKanalArt::Digital;
    const QString pin = SprachText("Eingang ", "Input ", "Entrée ");
    for (int i = 1; i <= 16; ++i)
        neuerPin(pin + QString::number(i), QStringLiteral("I") + QString::number(i), 0, 5.0L, false);
    setIstEingang(true);
}

void TVModulInPort::SimStart()
{
    TIOPort::SimStart();
    t = 0;
}

// Reads all 16 inputs in one transfer, with a pause between transfers: at least 16 ms on the USB
// boards, at least 11 ms on the RS232 board.
void TVModulInPort::MachEsJetzt()
{
    TCate* c = fTreiber.Offen();
    if (!c)
        return;
    const bool usb = fTreiber.Art().Usb;
    const uint64_t jetzt = platform::passTickCount64();
    // After the clock went back, the unsigned difference would wrap to a huge number and skip the
    // pause.
    if (jetzt < t)
        t = jetzt;
    if (usb ? jetzt - t < 16 : jetzt - t <= 10)
        return;
    TComLeitungen l(*c, fTreiber.Takt());
    l.Setze(TLinie::Rts, false);
    SchiebeLaden(l);
    if (usb)
        l.Setze(TLinie::Rts, false); // once more: the USB board's load sequence
    const uint16_t w = SchiebeEin(l, fTreiber.Schiebetakt(), 16);
    // A failed transfer leaves the pins as they were, and t too, so the next step reads again
    // without a new pause.
    if (!l.Ok())
        return;
    // The lowest bit is the first input: 0x0005 switches on inputs 1 and 3.
    for (size_t i = 0; i < PinListe.size() && i < 16; ++i)
        PinListe[i]->setBoolStatus((w >> i) & 1);
    // Taken anew, so the pause counts from the end of the transfer and not from its start.
    t = platform::passTickCount64();
}

TVModulADAInPort::TVModulADAInPort(const TVModulArt& art, TVModul& treiber)
    : TVModulPort(art.EinKlasse, treiber)
{
    Name = SprachText(art.EinName[0], art.EinName[1], art.EinName[2]);
    KanalArt = TKanalArt::Analog;
    // A single channel is named like the port and has no number; several are numbered from 0.
    if (art.Kanaele == 1) {
        neuerPin(Name, QStringLiteral("A"), -10, 10, false);
    } else {
        const QString pin = SprachText("Analog ", "Analogue ", "Analogique ");
        for (int i = 0; i < art.Kanaele; ++i)
            neuerPin(pin + QString::number(i), QStringLiteral("A") + QString::number(i), -10, 10, false);
    }
    setIstEingang(true);
    SetADSpannung(VoltPM10);
}

// Sets the same scale on every pin: the raw value 0 belongs to the lower end of the range, 65535
// to the upper. At +/- 10 V these are -10 and 10, at 0 .. 5 V they are 0 and 5.
void TVModulADAInPort::SetADSpannung(TADSpannung bereich)
{
    const TBereichZeile& b = Bereiche[bereich];
    for (auto& pin : PinListe) {
        pin->ADLowValue = 0;
        pin->ADHighValue = 65535;
        pin->LowValue = b.Tief;
        pin->HighValue = b.Hoch;
    }
}

void TVModulADAInPort::SimStart()
{
    TIOPort::SimStart();
    erwartetWerte = false;
    aktKanal = 0;
    tDelay = 0;
}

// Works in two alternating phases, one per step: select a channel, then fetch its value. At least
// 9 ms lie between the phases, so a round over 16 channels takes 32 of them, at least 288 ms.
// aktKanal and erwartetWerte carry the state from step to step.
void TVModulADAInPort::MachEsJetzt()
{
    TCate* c = fTreiber.Offen();
    if (!c)
        return;
    const uint64_t jetzt = platform::passTickCount64();
    if (jetzt < tDelay) // the clock went back: the wait starts again from now
        tDelay = jetzt;
    if (jetzt - tDelay <= 8)
        return;
    TComLeitungen l(*c, fTreiber.Takt());
    const TSchiebeTakt takt = fTreiber.Schiebetakt();
    if (!erwartetWerte) {
        // The board counts channels from 1, aktKanal from 0. If the transfer fails, erwartetWerte
        // stays false and the same channel is selected again after the pause.
        SchiebeAus(l, takt, uint16_t(aktKanal + 1), 8); // channels 1 .. 16
        if (l.Ok())
            erwartetWerte = true;
    } else {
        SchiebeLaden(l);
        uint16_t w = SchiebeEin(l, takt, 16);
        // Leaves before the channel moves on, so the next step fetches the same channel's value
        // again.
        if (!l.Ok())
            return;
        // For example 0xFFFF on the line becomes 0x0000.
        if (fTreiber.Art().Usb)
            w = uint16_t(~w); // the USB board's data line is inverted
        if (aktKanal < PinListe.size())
            PinListe[aktKanal]->setWandlerWert(w);
        // Back to 0 after the last pin; with one channel it stays at 0.
        aktKanal = aktKanal + 1u >= PinListe.size() ? 0 : uint8_t(aktKanal + 1);
        erwartetWerte = false;
    }
    tDelay = platform::passTickCount64();
}

// ---------------------------------------------------------------------------------------------

TVModul::TVModul(const TVModulArt& art)
    : fArt(art)
{
    Veraltet = true;
    Name = QString::fromUtf8(art.Name);
    // An A/D board has exactly one port, a TVModulADAInPort. setKonfigData and readFromStream cast
    // PortListe[0] to that type and depend on it.
    if (art.AD) {
        neuerPort(std::make_unique<TVModulADAInPort>(art, *this));
        OutputAnz = 0;
    } else {
        neuerPort(std::make_unique<TVModulOutPort>(art, *this));
        neuerPort(std::make_unique<TVModulInPort>(art, *this));
        OutputAnz = 16;
    }
    getPinListe();
    BasisAdresse = 0;
    SetBasisAdresse();
}

TVModul::~TVModul() { schliessen(); }

const TLeitungsTakt& TVModul::Takt() const { return fArt.Usb ? TaktUSB : TaktRS232; }

// The way a clock pulse is made: BreakPuls on RS232 boards, Null on USB A/D boards, BreakAusNull
// on the other USB boards. Output and input port of a board share it.
TSchiebeTakt TVModul::Schiebetakt() const
{
    if (!fArt.Usb)
        return TSchiebeTakt::BreakPuls;
    return fArt.AD ? TSchiebeTakt::Null : TSchiebeTakt::BreakAusNull;
}

TCate* TVModul::Offen() const { return fComm && fComm->isOpen() ? fComm.get() : nullptr; }

// Opens the port chosen by BasisAdresse on a new TCate and returns whether it is open. On failure
// fComm is empty again and NichtOffen holds the reason; with number 0, no port chosen, it stays
// empty and nothing is logged.
bool TVModul::oeffnen()
{
    schliessen();
    // The old reason is kept for comparison, so a repeated failure with the same text is not
    // logged again.
    const QString vorher = std::exchange(NichtOffen, QString());
    if (BasisAdresse == 0)
        return false;
    if (BasisAdresse < 0 || BasisAdresse >= TCateTabelle::Anzahl) {
        NichtOffen = ComOhneGeraet(BasisAdresse);
        if (NichtOffen != vorher)
            qWarning().noquote() << NichtOffenLogZeile(Name, NichtOffen);
        return false;
    }
    fComm = std::make_unique<TCate>();
    // The RS232 boards never send a byte: their line settings play no part and the lines stay
    // as they are until the reset sequence. The USB boards clock with written bytes, which no
    // handshake may hold back (the port object then also raises DTR and drops RTS at the opening,
    // just before the reset sequence).
    fComm->Multimeter = fArt.Usb;
    fComm->BisteGDM = false;
    if (fArt.Usb) {
        fComm->SetBaudRate(TBaudRate::br256000);
        fComm->SetDatabits(TDataBits::db7);
        fComm->SetParity(TParity::None);
        fComm->SetStopbits(TStopBits::sb1);
    }
    // All settings are made before SetPort, which opens the port. A failure can show in two ways,
    // as an exception or as a port that is simply not open; both end in NichtOffen.
    try {
        fComm->SetPort(TPort(BasisAdresse));
        if (!fComm->isOpen())
            NichtOffen = fComm->OeffnenFehler();
    } catch (const ECommError& e) {
        NichtOffen = e.Message();
    }
    if (fComm->isOpen())
        return true;
    // getResources and the log need some text even when the port object gave no reason.
    if (NichtOffen.isEmpty())
        NichtOffen = QStringLiteral("COM %1").arg(BasisAdresse);
    if (NichtOffen != vorher) // attempts every 2000 ms: the log has each reason once
        qWarning().noquote() << NichtOffenLogZeile(Name, NichtOffen);
    fComm.reset();
    return false;
}

// Does nothing without a port object, so it may be called twice. An error while closing is
// swallowed: the object is dropped either way, and the destructor, which calls this too, must not
// throw.
void TVModul::schliessen()
{
    if (!fComm)
        return;
    try {
        fComm->Close();
    } catch (const ECommError&) {
    }
    fComm.reset();
}

// Closes a port that failed while in use and keeps the reason for getResources. The time of the
// last attempt stays as it was, so a port that had been open longer than 2000 ms is tried again at
// the next step.
void TVModul::Ausfall(const QString& grund)
{
    if (!fComm)
        return;
    NichtOffen = grund;
    qWarning().noquote() << Name + QStringLiteral(": port failed: ") + grund;
    schliessen();
}

void TVModul::SimStart()
{
    TIOInterface::SimStart();
    // Noted before the attempt, so a failed one here is followed by the full wait in MachEsJetzt.
    fVersuch = platform::tickCount64();
    if (oeffnen())
        freigeben();
}

// Needs an open port, since it dereferences Offen(); both callers run it only after oeffnen()
// returned true. A failure here closes the port, and MachEsJetzt tries later.
void TVModul::freigeben()
{
    // The USB A/D board takes the reset sequence twice.
    const int folgen = fArt.AD && fArt.Usb ? 2 : 1;
    try {
        TComLeitungen l(*Offen(), Takt());
        for (int i = 0; i < folgen; ++i)
            SchiebeFreigeben(l);
    } catch (const ECommError& e) {
        Ausfall(e.Message());
    }
}

void TVModul::SimStop()
{
    TIOInterface::SimStop();
    schliessen();
}

void TVModul::MachEsJetzt()
{
    if (!Offen()) {
        // No port: the pins keep their values. A number that did not open, or failed, is tried
        // again every 2000 ms; once open the board starts afresh, its outputs unknown.
        const uint64_t jetzt = platform::tickCount64();
        if (!SimGestartet || BasisAdresse == 0 || jetzt - fVersuch < 2000)
            return;
        fVersuch = jetzt;
        if (!oeffnen())
            return;
        // Makes the ports forget what they last sent or were waiting for, so the outputs are
        // written again and the A/D port begins with channel 0.
        for (auto& port : PortListe)
            port->SimStart();
        freigeben();
        return;
    }
    try {
        for (auto& port : PortListe)
            port->MachEsJetzt();
    } catch (const ECommError& e) {
        // By now the failed port's TComLeitungen, which refers to the TCate, is gone, so Ausfall
        // may destroy that object.
        Ausfall(e.Message());
    }
}

// Restarts the board by closing and opening its port, which also takes up a changed COM number. If
// no run was going on, the port is open just for the reset and closed again after it.
void TVModul::reset()
{
    const bool lief = SimGestartet;
    if (lief)
        SimStop();
    SimStart();
    TIOInterface::reset();
    if (!lief)
        SimStop();
}

void TVModul::getKonfigData()
{
    TIOInterface::getKonfigData();
    TSerialInterface::GetComStrings();
    auto* dlg = dynamic_cast<TPropDialog*>(KonfigDlg.get());
    if (!dlg)
        return;
    dlg->Caption = BiboName();
    dlg->PinPortListe = &PortListe;
    dlg->PropScrollBox().AddComboProp(QStringLiteral("COM"), &BasisInt, ComListe, 130);
    if (!fArt.AD)
        return;
    static QStringList texte;
    if (texte.isEmpty())
        for (const TBereichZeile& b : Bereiche)
            texte << SprachZahlText(QString::fromUtf8(b.Text));
    // The combo box edits a copy; ADSpannung changes only in setKonfigData.
    VoltInt = ADSpannung;
    dlg->PropScrollBox().AddComboProp(Translate(QStringLiteral("Bereich")) + QStringLiteral(" [Jumper]"), &VoltInt, texte, 130);
}

void TVModul::setKonfigData()
{
    BasisAdresse = BasisInt;
    if (fArt.AD) {
        // A choice outside the list leaves the former range in force.
        if (VoltInt >= 0 && VoltInt < ADSpannungAnzahl)
            ADSpannung = TADSpannung(VoltInt);
        static_cast<TVModulADAInPort&>(*PortListe[0]).SetADSpannung(ADSpannung);
    }
    TIOInterface::setKonfigData();
    SetBasisAdresse();
    if (!fArt.AD)
        reset();
}

void TVModul::getResources()
{
    Resources.clear();
    Resources << ComRessourcenZeile(Name, BasisAdresse, NichtOffen);
}

void TVModul::writeToStream(TWriter& w)
{
    // The range goes ahead of the base record, and only for A/D boards; readFromStream has to
    // follow the same order.
    if (fArt.AD)
        w.WriteInteger(int32_t(ADSpannung));
    TIOInterface::writeToStream(w);
}

void TVModul::readFromStream(TReader& r)
{
    if (!fArt.AD) {
        TIOInterface::readFromStream(r);
        return;
    }
    // Checked before the cast, because the value later indexes Bereiche: only 0 to
    // ADSpannungAnzahl - 1 passes, and a bad one ends the reading before anything of this driver
    // is changed.
    const int32_t bereich = r.ReadInteger();
    if (bereich < 0 || bereich >= ADSpannungAnzahl)
        throw EReadError(QStringLiteral("%1: Bereich %2 ungültig").arg(ClassName()).arg(bereich));
    TIOInterface::readFromStream(r);
    ADSpannung = TADSpannung(bereich);
    // Set after the base record, so the stored range has the last word on the pins' limits.
    static_cast<TVModulADAInPort&>(*PortListe[0]).SetADSpannung(ADSpannung);
}

void TVModul::writeToIni(platform::IniFile& f, const QString& s)
{
    f.writeString(s, QStringLiteral("Name"), Name);
    f.writeInteger(s, QStringLiteral("COM"), BasisAdresse);
}

void TVModul::readFromIni(platform::IniFile& f, const QString& s)
{
    // A missing entry gives 0, which oeffnen() takes as no port chosen.
    BasisAdresse = f.readInteger(s, QStringLiteral("COM"), 0);
    SetBasisAdresse();
}
