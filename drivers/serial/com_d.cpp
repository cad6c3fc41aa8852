/*
 * Three parts share one device: TCOM_D opens and owns it, and its output and input port each hold
 * a plain pointer to it. SimStart opens the device and SimStop releases it, and after either
 * change handleVerteilen has to pass the new pointer on. During a run MachEsJetzt asks both ports
 * in turn to write or read their lines, and a port without a device does nothing. The stored
 * number arrives from the dialog, a record or an ini file, each with its own range check, and 0
 * means no port.
 */
#include "drivers/serial/com_d.h"

#include "base/propdialog.h"
#include "base/translate.h"
#include "drivers/serial/comports.h"
#include "platform/inifile.h"
#include "platform/serialport.h"

namespace {

TPin* comDPin(TIOPort& port, const char* name, const char* kurz, TPinDirection richtung)
{
    TPin* pin = port.neuerPin(QString::fromLatin1(name), QString::fromLatin1(kurz), 0, 5.0L, false);
    pin->Direction = richtung;
    return pin;
}

} // namespace

// The order of creation is the wiring: MachEsJetzt takes pin 0 as DTR, pin 1 as RTS and pin 2 as
// the transmit line.
TCOM_DOutPort::TCOM_DOutPort()
{
    Name = SprachText("COM-Ausgänge", "COM outputs", "Sorties COM");
    loeschePinListe();
    comDPin(*this, "Data terminal ready", "DTR", pdOutput);
    comDPin(*this, "Ready to send", "RTS", pdOutput);
    comDPin(*this, "Transmit data", "TXD", pdOutput);
}

void TCOM_DOutPort::PinAnzahlBereich(int& minAnzahl, int& maxAnzahl) const
{
    minAnzahl = 2;
    maxAnzahl = 3;
}

void TCOM_DOutPort::MachEsJetzt()
{
    // A pin counts as on above 2.5, half of its 0 to 5 range. The index check covers lists of only
    // two pins, where the transmit line then reads as off and the break is released.
    if (BasisAdresse == 0 || !hcomm)
        return;
    // Every step without looking for a change; a device without lines just refuses.
    const auto an = [this](size_t i) { return i < PinListe.size() && PinListe[i]->GetStatus() > 2.5L; };
    // Exactly one of the two masks holds the bit, the first to raise the line and the second to
    // lower it, so the other line is left as it is.
    const auto linie = [this](uint32_t bit, bool ein) { hcomm->setModemLines(ein ? bit : 0u, ein ? 0u : bit); };
    linie(platform::LineDtr, an(0));
    linie(platform::LineRts, an(1));
    hcomm->setBreak(an(2));
}

TCOM_DInPort::TCOM_DInPort()
{
    Name = SprachText("COM-Eingänge", "COM inputs", "Entrées COM");
    loeschePinListe();
    comDPin(*this, "Clear to send", "CTS", pdInput);
    comDPin(*this, "Data set ready", "DSR", pdInput);
    comDPin(*this, "Ring indicator", "RI", pdInput);
    comDPin(*this, "Data carrier detect", "DCD", pdInput);
}

void TCOM_DInPort::MachEsJetzt()
{
    if (BasisAdresse == 0 || !hcomm)
        return;
    uint32_t linien = 0;
    if (hcomm->modemLines(linien) != 0)
        return; // nothing read, nothing shown
    // Same order as the pins made in the constructor; changing one without the other would show a
    // line on the wrong pin.
    const uint32_t bits[] = {platform::LineCts, platform::LineDsr, platform::LineRing, platform::LineDcd};
    for (size_t i = 0; i < 4 && i < PinListe.size(); ++i)
        PinListe[i]->setBoolStatus(linien & bits[i]);
}

// ---------------------------------------------------------------------------------------------

TCOM_D::TCOM_D()
{
    Name = QStringLiteral("COM-Port");
    aus_ = neuerPort(std::make_unique<TCOM_DOutPort>());
    ein_ = neuerPort(std::make_unique<TCOM_DInPort>());
    getPinListe();
    BasisAdresse = 0;
    SetBasisAdresse();
    Veraltet = true;
    SetHelpContext(18755);
}

TCOM_D::~TCOM_D() = default;

QString TCOM_D::BiboName() { return SprachText("COM-Port\r(direkt)", "COM-Port\r(direct)", "Port COM\r(direct)"); }

// Has to follow every change of hComm, since the ports would otherwise keep a pointer to a device
// that is already destroyed.
void TCOM_D::handleVerteilen()
{
    aus_->hcomm = hComm.get();
    ein_->hcomm = hComm.get();
}

void TCOM_D::SimStart()
{
    // The old device is released before the new one is opened, and the inputs start at 0. Without
    // a number or a path the run goes on with no device, and both ports stay idle.
    TIOInterface::SimStart();
    hComm.reset();
    handleVerteilen();
    for (auto& pin : ein_->PinListe)
        pin->SetStatus(0);
    if (BasisAdresse <= 0)
        return;
    const QString pfad = ComPorts().Pfad(BasisAdresse);
    if (pfad.isEmpty())
        return;
    int fehler = 0;
    hComm = platform::serialDeviceFactory().open(pfad, fehler);
    handleVerteilen();
}

void TCOM_D::SimStop()
{
    TIOInterface::SimStop();
    hComm.reset();
    handleVerteilen();
}

void TCOM_D::reset()
{
    // Remembered first, because the calls below start and stop the run themselves. A running
    // interface is restarted and so opens the device of the current number; a stopped one is
    // started briefly and stopped again.
    const bool lief = SimGestartet;
    if (lief)
        SimStop();
    SimStart();
    TIOInterface::reset();
    if (!lief)
        SimStop();
}

void TCOM_D::MachEsJetzt()
{
    // All ports are checked before the first one is served, so one sleeping port holds back the
    // whole step.
    for (auto& p : PortListe)
        if (p->isSleeping)
            return;
    for (auto& p : PortListe)
        p->MachEsJetzt();
}

void TCOM_D::getKonfigData()
{
    TIOInterface::getKonfigData();
    // Filled once. The position in the list is the COM number: entry 0 is no port and entry 12
    // reads COM 12, so BasisInt needs no conversion.
    if (ComStrings.isEmpty()) {
        ComStrings << Translate(QStringLiteral("Kein"));
        for (int i = 1; i <= 99; ++i)
            ComStrings << QStringLiteral("COM %1").arg(i);
    }
    auto* dlg = dynamic_cast<TPropDialog*>(KonfigDlg.get());
    if (!dlg)
        return;
    dlg->PinPortListe = &PortListe;
    dlg->PropScrollBox().AddComboProp(QStringLiteral("COM"), &BasisInt, ComStrings, 130);
}

void TCOM_D::setKonfigData()
{
    BasisAdresse = BasisInt;
    TIOInterface::setKonfigData();
    SetBasisAdresse();
    reset();
}

// The four port addresses are matched first, as they lie above the range of numbers. For example,
// 0x2F8 gives 2, 19 stays 19, and 20 or a negative value gives 0.
int32_t TCOM_D::ComNummerAusRecord(int32_t wert)
{
    switch (wert) {
    case 0x2E8: return 4;
    case 0x2F8: return 2;
    case 0x3E8: return 3;
    case 0x3F8: return 1;
    default: return wert < 0 || wert > 19 ? 0 : wert;
    }
}

void TCOM_D::readFromStream(TReader& r)
{
    TIOInterface::readFromStream(r);
    BasisAdresse = ComNummerAusRecord(BasisAdresse);
    // A record with two output pins gets its third here, at index 2 where MachEsJetzt looks for
    // it, and before getPinListe runs.
    if (aus_->PinListe.size() < 3) {
        TPin* txd = comDPin(*aus_, "TXD", "TXD", pdOutput);
        txd->PortIndex = 0;
        txd->PinIndex = 2;
        txd->ADLowValue = 0;
        txd->ADHighValue = 5;
    }
    SetBasisAdresse();
    getPinListe();
}

void TCOM_D::writeToIni(platform::IniFile& f, const QString& s)
{
    f.writeString(s, QStringLiteral("Name"), Name);
    f.writeInteger(s, QStringLiteral("COM"), BasisAdresse);
}

void TCOM_D::readFromIni(platform::IniFile& f, const QString& s)
{
    const int32_t com = f.readInteger(s, QStringLiteral("COM"), 0);
    // The ini file holds the number itself, so no address is translated here, and the limit is
    // that of the port table instead of the 19 used for records.
    BasisAdresse = com < 0 || com > TComPortTabelle::MaxCom ? 0 : com;
    SetBasisAdresse();
}
