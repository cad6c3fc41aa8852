/*
 * Drives an 8255 parallel port chip as four port objects: A, B and the two halves of C, each
 * switchable between input and output. The interface keeps the control word SteuerReg, derives it
 * from the directions chosen in the dialog and writes it to the chip on reset. Each port then
 * exchanges its pin levels with the chip in MachEsJetzt, using the address that SetBasisAdresse
 * gave it. Port tables, direction variables and combo boxes share one index order: A, B, CL, CH.
 */
#include "drivers/serial/ports/chip8255.h"

#include "base/propdialog.h"
#include "base/translate.h"
#include "base/typedstream.h"
#include "drivers/serial/portio.h"

namespace {

// Both halves of C carry offset 3, the control register, because their outputs are switched there;
// their inputs are read one address lower.
const T8255PortArt portArten[4] = {
    {"T8255PortA", 'A', 0, 8, 0, ""},
    {"T8255PortB", 'B', 0, 8, 1, ""},
    {"T8255PortCL", 'C', 0, 4, 3, " (Bit 0..3)"},
    {"T8255PortCH", 'C', 4, 4, 3, " (Bit 4..7)"},
};

// The control word's input bit of each port, in the order of portArten.
constexpr uint8_t eingangsBits[4] = {0x10, 0x02, 0x01, 0x08};

} // namespace

T8255Port::T8255Port(const T8255PortArt& art)
    : fArt(art)
{
    KanalArt = TKanalArt::Digital;
    for (int i = 0; i < art.Bits; ++i)
        neuerPin(QStringLiteral("Port %1 - Bit %2").arg(QLatin1Char(art.Buchstabe)).arg(art.ErstesBit + i),
                 QString(), 0, 5.0L, false);
    // Has to follow the pin creation, since Richtung also fills the short names of the existing
    // pins.
    Richtung(false);
}

void T8255Port::Richtung(bool eingang)
{
    const QString port = QStringLiteral("8255 Port %1 ").arg(QLatin1Char(fArt.Buchstabe));
    Name = port + (eingang ? SprachText("als Eingang", "as input", "comme entrée")
                           : SprachText("als Ausgang", "as output", "comme sortie")) +
           QString::fromLatin1(fArt.Zusatz);
    for (size_t i = 0; i < PinListe.size(); ++i)
        PinListe[i]->KurzName = QStringLiteral("%1%2").arg(QLatin1Char(fArt.Buchstabe)).arg(fArt.ErstesBit + int(i));
    setIstEingang(eingang);
}

void T8255Port::MachEsJetzt()
{
    // Ports with such low addresses are left alone. An unset base of 0 gives port addresses 0, 1
    // and 3, so nothing is read or written.
    if (BasisAdresse < 255)
        return;
    const uint16_t adresse = uint16_t(BasisAdresse);
    if (fArt.Buchstabe != 'C') {
        if (istEingang()) {
            const auto v = ReadPortByte(adresse);
            if (!v)
                return PortIOAusfall(adresse);
            SetPortWord(*v);
        } else if (!WritePortByte(adresse, uint8_t(PinsHoch(*this) & 0xFF))) {
            PortIOAusfall(adresse);
        }
        return;
    }
    if (istEingang()) {
        // The data register of C is at base + 2, one below the stored address. Each half picks its
        // own bits: a value of 0x50 sets the first and third pin of CH, C4 and C6, to 5 V.
        const auto c = ReadPortByte(uint16_t(adresse - 1));
        if (!c)
            return PortIOAusfall(uint16_t(adresse - 1));
        for (size_t i = 0; i < PinListe.size(); ++i)
            PinListe[i]->SetStatus((*c >> (fArt.ErstesBit + int(i))) & 1 ? 5.0L : 0.0L);
        return;
    }
    // Uses the chip's bit set/reset command, which changes one line of C and leaves the other half
    // alone. The byte is 2 * bit + level: C5 high gives 11, C5 low gives 10. The largest value is
    // 15, so bit 7 stays clear and the chip does not take it as a mode word.
    for (size_t i = 0; i < PinListe.size(); ++i) {
        const int hoch = PinListe[i]->GetStatus() > 2.5L ? 1 : 0;
        if (!WritePortByte(adresse, uint8_t(2 * (fArt.ErstesBit + int(i)) + hoch)))
            return PortIOAusfall(adresse);
    }
}

T8255Interface::T8255Interface()
{
    Name = QStringLiteral("8255-Chip");
    for (int i = 0; i < 4; ++i)
        fPorts[i] = neuerPort(std::make_unique<T8255Port>(portArten[i]));
    fPorts[1]->SetzeAufEingang();
    fPorts[3]->SetzeAufEingang();
    // Matches the directions set above: 8 pins of A plus 4 of CL are outputs.
    OutputAnz = 12;
    BasisAdresse = 0;
    SetBasisAdresse();
    getPinListe();
    SetHelpContext(18760);
}

T8255Interface::~T8255Interface() = default;

QString T8255Interface::BiboName() { return SprachText("8255-Port", "8255 port", "Port 8255"); }

void T8255Interface::SetBasisAdresse()
{
    // Must run after each change of BasisAdresse, because the ports work with their own copy. Base
    // 0x300 gives A 0x300, B 0x301 and both halves of C 0x303.
    for (T8255Port* p : fPorts)
        p->BasisAdresse = BasisAdresse + p->Art().Versatz;
}

void T8255Interface::reset()
{
    // The control word goes out before the base class reset, because a mode word clears the chip's
    // output latches. The upper limit keeps the cast to 16 bits from wrapping.
    if (BasisAdresse != 0 && !PortIOGestoert && BasisAdresse + 3 <= 0xFFFF &&
        !WritePortByte(uint16_t(BasisAdresse + 3), SteuerReg))
        PortIOAusfall(uint16_t(BasisAdresse + 3));
    TTVicInterface::reset();
}

void T8255Interface::SimStart()
{
    TTVicInterface::SimStart();
    reset();
}

void T8255Interface::getKonfigData()
{
    TPropDialog* dlg = KonfigDialog();
    if (DirStrings.isEmpty())
        DirStrings << Translate(QStringLiteral("Eingang")) << Translate(QStringLiteral("Ausgang"));
    if (!dlg)
        return;
    TPropSheet& sheet = dlg->PropScrollBox();
    sheet.AddEditProp(Translate(QStringLiteral("Basisadresse")) + QStringLiteral(" [hex]"), &BasisStr, 4, 50);
    // Cleared before the early return, so PortChange cannot reach combo boxes of an earlier
    // dialog.
    PortACombo = PortBCombo = PortCLCombo = PortCHCombo = nullptr;
    if (Simulieren || BisteCompiler)
        return;
    sheet.AddCaptionProp(Translate(QStringLiteral("Richtung")));
    // Index 0 in DirStrings is input and 1 is output, so a set bit in SteuerReg becomes 0.
    int32_t* vars[4] = {&DirAInt, &DirBInt, &DirCLInt, &DirCHInt};
    TComboProp** combos[4] = {&PortACombo, &PortBCombo, &PortCLCombo, &PortCHCombo};
    static const char* const namen[4] = {"Port A", "Port B", "Port CL", "Port CH"};
    for (int i = 0; i < 4; ++i) {
        *vars[i] = (SteuerReg & eingangsBits[i]) ? 0 : 1;
        *combos[i] = sheet.AddComboProp(QString::fromLatin1(namen[i]), vars[i], DirStrings, 100);
        (*combos[i])->OnChange = [this](TProp&) { PortChange(); };
    }
    PortChange();
}

void T8255Interface::PortChange()
{
    if (Simulieren || BisteCompiler)
        return;
    TComboProp* combos[4] = {PortACombo, PortBCombo, PortCLCombo, PortCHCombo};
    // Changes only the port objects, so that the pin list follows the selection at once; SteuerReg
    // is rebuilt in setKonfigData.
    for (int i = 0; i < 4; ++i) {
        if (!combos[i])
            continue;
        if (combos[i]->ItemIndex() == 0)
            fPorts[i]->SetzeAufEingang();
        else
            fPorts[i]->SetzeAufAusgang();
    }
    getPinListe();
}

void T8255Interface::setKonfigData()
{
    TIOInterface::setKonfigData();
    const int32_t dirs[4] = {DirAInt, DirBInt, DirCLInt, DirCHInt};
    // Bit 7 marks a mode word and the remaining zeros select mode 0 with all ports as outputs.
    // Inputs add their bits: B and CH as inputs give 0x80 + 0x02 + 0x08 = 0x8A.
    SteuerReg = 0x80;
    for (int i = 0; i < 4; ++i)
        if (dirs[i] == 0)
            SteuerReg |= eingangsBits[i];
    BasisAdresse = HexTextToInt(BasisStr);
    for (int i = 0; i < 4; ++i) {
        if (dirs[i] == 0)
            fPorts[i]->SetzeAufEingang();
        else
            fPorts[i]->SetzeAufAusgang();
    }
    SetBasisAdresse();
    getPinListe();
}

void T8255Interface::writeToStream(TWriter& w)
{
    TIOInterface::writeToStream(w);
    // The control word follows the base class data; readFromStream has to keep the same order.
    w.WriteInteger(SteuerReg);
}

void T8255Interface::readFromStream(TReader& r)
{
    TIOInterface::readFromStream(r);
    SteuerReg = uint8_t(r.ReadInteger());
    // The stored pins bring their directions; names and short names follow them.
    for (T8255Port* p : fPorts) {
        if (p->istEingang())
            p->SetzeAufEingang();
        else
            p->SetzeAufAusgang();
    }
    getPinListe();
}
