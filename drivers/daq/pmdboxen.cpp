/*
 * Assembles each box from port objects and runs its simulation step. A constructor adds the ports
 * in the order of the box's enum, because later code fetches them from PortListe by that index and
 * casts them unchecked; it then hands out the board number and builds the pin list. A step goes
 * through Schritt, which runs the ports in the order of a table kept here. The port steps written
 * here do nothing without the library, take a value only from a call that succeeded, and pause
 * after each channel.
 */
#include "drivers/daq/pmdboxen.h"

#include "base/propdialog.h"
#include "base/translate.h"
#include "base/typedstream.h"
#include "drivers/daq/cbw32.h"

#include <iterator>

namespace {

// The constructors pick their row by position: 0, 1 and 2. The box keeps a reference to its row,
// so the rows must outlive every box.
const TPmd1208Art pmdBox1208Arten[] = {
    {"PMD-1208LS", "1208LS-", "TPMD1208LS_AOutPort", cbw::Uni5Volts},
    {"PMD-1208FS", "1208FS-", "TPMD1208FS_AOutPort", 114},
    {"PMD-1408FS", "1408FS-", "TPMD1208FS_AOutPort", 114},
};

// Control steps before Counter, so a clear on /RES is done before the count is read in the same
// pass. The analog inputs come last, after the outputs have been written.
constexpr int pmdBox1208Reihenfolge[] = {TPMD1208LS::Control, TPMD1208LS::PortA,   TPMD1208LS::PortB,
                                         TPMD1208LS::AOut,    TPMD1208LS::Counter, TPMD1208LS::AIn};
constexpr int pmdBox1608Reihenfolge[] = {TPMD1608::Control, TPMD1608::DIO, TPMD1608::Counter, TPMD1608::AIn};
constexpr int pmdBox1024Reihenfolge[] = {TPMD1024::Control, TPMD1024::PortA, TPMD1024::PortB, TPMD1024::PortC,
                                         TPMD1024::Counter};

const TCbwBitArt pmdBox1608Linien{"TPMD1608_DPort", "DIO ", "DIO", true, true};

} // namespace

// --- PMD-1208 ------------------------------------------------------------------------------

void TPMD1208LS_AInPort::MachEsJetzt()
{
    if (!Cbw32Loaded())
        return;
    auto aIn = CbwEntry<cbw::AIn>(cbwAIn);
    auto toEng = CbwEntry<cbw::ToEngUnits>(cbwToEngUnits);
    for (size_t i = 0; i < PinListe.size(); ++i) {
        TPin& p = *PinListe[i];
        const int32_t code = BereichsCode(p);
        uint16_t raw = 0;
        float volt = 0;
        // The raw value only has meaning in the range it was read with, so both calls get the same
        // code. A failed read skips the conversion, and the pin keeps its last value.
        if (ok(aIn(BasisAdresse, int32_t(i), code, &raw), "cbAIn") &&
            ok(toEng(BasisAdresse, code, raw, &volt), "cbToEngUnits"))
            p.SetStatus(volt);
        pause();
    }
}

TPMD1208LS_AOutPort::TPMD1208LS_AOutPort(TCbwBox& t, const TPmd1208Art& art)
    : TPMD1008_AOutPort(t, art.aOutKlasse), fCode(art.aOutCode)
{
}

void TPMD1208LS_AOutPort::MachEsJetzt()
{
    if (!Cbw32Loaded())
        return;
    auto fromEng = CbwEntry<cbw::FromEngUnits>(cbwFromEngUnits);
    auto aOut = CbwEntry<cbw::AOut>(cbwAOut);
    for (size_t i = 0; i < PinListe.size(); ++i) {
        uint16_t raw = 0;
        // After a failed conversion raw may still be 0, which would be put out as a real value;
        // the write is skipped and the output stays as it was.
        if (ok(fromEng(BasisAdresse, fCode, float(PinListe[i]->GetStatus()), &raw), "cbFromEngUnits"))
            ok(aOut(BasisAdresse, int32_t(i), fCode, raw), "cbAOut");
        pause();
    }
}

TPMD1208LS::TPMD1208LS() : TPMD1208LS(pmdBox1208Arten[0]) {}

// The base gets the port positions of this box, since they differ from its own: PortA is 2 here
// but 5 in TPMD1008.
TPMD1208LS::TPMD1208LS(const TPmd1208Art& art)
    : TPMD1008(TAufbau{AIn, PortA, 2, pmdBox1208Reihenfolge, std::size(pmdBox1208Reihenfolge)}), fArt(art)
{
    Name = QString::fromLatin1(art.name);
    fPinDialog = true;
    neuerPort(std::make_unique<TPMD1208LS_AInPort>(*this));
    neuerPort(std::make_unique<TPMD1208LS_AOutPort>(*this, art));
    neuerPort(std::make_unique<TPMD1008_PortA>(*this, "TPMD1208LS_PortA"));
    neuerPort(std::make_unique<TPMD1008_PortB>(*this, "TPMD1208LS_PortB"));
    neuerPort(std::make_unique<TPMD1008_Control>(*this, "TPMD1208LS_Control"));
    neuerPort(std::make_unique<TPMD1008_Counter>(*this, "TPMD1208LS_Counter"));
    // Comes after the last neuerPort, because the board number and the pin list have to cover all
    // ports.
    SetBasisAdresse();
    OutputAnz = getOutputAnz();
    getPinListe();
}

TPMD1208FS::TPMD1208FS() : TPMD1208LS(pmdBox1208Arten[1]) {}

TPMD1408FS::TPMD1408FS() : TPMD1208FS(pmdBox1208Arten[2]) {}

// --- PMD-1608FS ----------------------------------------------------------------------------

TPMD1608_AInPort::TPMD1608_AInPort(TCbwBox& t) : TPMD1008Port(t, "TPMD1608_AInPort")
{
    Name = SprachText("Analog IN", "Analogue IN", "Analogique IN");
    KanalArt = TKanalArt::Analog;
    for (int i = 0; i < 8; ++i) {
        TPin* p = neuerPin(Name + QString::number(i), QStringLiteral("CH%1").arg(i), -10.0L, 10.0L, true);
        p->Direction = pdInput;
        p->ADLowValue = 0;
        p->ADHighValue = 65535;
        p->PinType = ptAnalogue;
        // Range index 0 selects code 1 and the limit 10 V, which matches the span of -10 to 10 V
        // given to the pin above.
        p->Options[1] = 0;
    }
    fIstEingang = true;
}

void TPMD1608_AInPort::KanaeleSetzen()
{
    // The flag follows the result: success clears it, a refusal leaves it set for the next step.
    // The entry is called without a null check, so callers test Cbw32Loaded first.
    fKanaeleOffen = !ok(CbwEntry<cbw::SetConfig>(cbwSetConfig)(2, BasisAdresse, 0, 7, 8), "cbSetConfig");
}

void TPMD1608_AInPort::MachEsJetzt()
{
    if (!Cbw32Loaded())
        return;
    // While the box refuses the channel setting no input is read, and the pins keep their values.
    if (fKanaeleOffen) {
        KanaeleSetzen();
        if (fKanaeleOffen)
            return;
    }
    auto aIn = CbwEntry<cbw::AIn>(cbwAIn);
    for (size_t i = 0; i < PinListe.size(); ++i) {
        TPin& p = *PinListe[i];
        const int32_t bereich = p.Options[1];
        // An index outside 0 to 3 falls back to the first code; index 2 gives code 14, index 4 or
        // -1 gives code 1.
        const int32_t code = bereich >= 0 && size_t(bereich) < BereichsCodes.size() ? BereichsCodes[size_t(bereich)]
                                                                                     : BereichsCodes[0];
        uint16_t raw = 0;
        // The pin gets the raw converter value, not volts as on the 1208 boxes.
        if (ok(aIn(BasisAdresse, int32_t(i), code, &raw), "cbAIn"))
            p.setWandlerWert(raw);
        pause();
    }
}

const QStringList& TPMD1608::VoltStrings()
{
    // The position in this list is the range index, so it must stay in step with BereichsCodes and
    // BereichsGrenzen: "+/- 2 V" is index 2, with code 14 and limit 2.0.
    static const QStringList items = {QStringLiteral("+/- 10 V"), QStringLiteral("+/- 5 V"), QStringLiteral("+/- 2 V"),
                                      QStringLiteral("+/- 1 V")};
    return items;
}

TPMD1608::TPMD1608()
{
    Name = QStringLiteral("PMD-1608FS");
    fPinDialog = true;
    neuerPort(std::make_unique<TPMD1608_AInPort>(*this));
    neuerPort(std::make_unique<TPMD1008_Control>(*this, "TPMD1608_Control"))->PinListe[0]->PinType = ptDigital;
    neuerPort(std::make_unique<TPMD1008_Counter>(*this, "TPMD1608_Counter"));
    neuerPort(std::make_unique<TCbwBitPort>(*this, pmdBox1608Linien))->Name = QStringLiteral("Digital I/O");
    SetBasisAdresse();
    OutputAnz = getOutputAnz();
    getPinListe();
}

void TPMD1608::SetConfig()
{
    // Must come first: the calls below address the box by the board number held in the ports.
    SetBasisAdresse();
    if (Cbw32Loaded()) {
        static_cast<TPMD1608_AInPort*>(PortListe[AIn].get())->KanaeleSetzen();
        static_cast<TCbwBitPort*>(PortListe[DIO].get())->SetConfig();
    }
    // Done without the library too, since a changed direction can change the number of outputs.
    OutputAnz = getOutputAnz();
    getPinListe();
}

void TPMD1608::MachEsJetzt() { Schritt(pmdBox1608Reihenfolge); }

void TPMD1608::ConfigClick(TPin* pin)
{
    if (!pin)
        return;
    // The pin type alone decides the dialog: digital pins get the direction, all others the range.
    if (pin->PinType == ptDigital) {
        RichtungsDialog(*pin, 150);
        return;
    }
    BereichsDialog(*pin, VoltStrings(), TPMD1608_AInPort::BereichsGrenzen);
}

// --- PMD-1024 ------------------------------------------------------------------------------

TPMD1024::TPMD1024()
{
    Name = QStringLiteral("PMD-1024");
    neuerPort(std::make_unique<TPMD1008_PortA>(*this, "TPMD1024_PortA"));
    neuerPort(std::make_unique<TPMD1008_PortB>(*this, "TPMD1024_PortB"));
    // The low nibble's direction first, then the high one's.
    neuerPort(std::make_unique<TPMD1008_PortC>(*this, "TPMD1024_PortC"))->KonfigTypen = {cbw::PortCL, cbw::PortCH};
    neuerPort(std::make_unique<TPMD1008_Control>(*this, "TPMD1024_Control"));
    neuerPort(std::make_unique<TPMD1008_Counter>(*this, "TPMD1024_Counter"));
    SetBasisAdresse();
    OutputAnz = getOutputAnz();
    getPinListe();
}

void TPMD1024::SetConfig()
{
    SetBasisAdresse();
    // The results can be dropped, because a port that was refused sends its direction again in its
    // next step. One refusal does not keep the other ports from being set.
    if (Cbw32Loaded())
        for (int p : {PortA, PortB, PortC})
            static_cast<TPMD1008_DigPort*>(PortListe[size_t(p)].get())->SetConfig();
    OutputAnz = getOutputAnz();
    getPinListe();
}

void TPMD1024::MachEsJetzt() { Schritt(pmdBox1024Reihenfolge); }

void TPMD1024::EigeneZeilen(TPropSheet& s)
{
    s.AddCaptionProp(Translate(QStringLiteral("Digital")));
    // Covers indices 0 to 2, so ports A, B and C must stay adjacent in the enum;
    // EigeneZeilenUebernehmen has to use the same range.
    PortZeilen(s, PortA, 3);
}

void TPMD1024::EigeneZeilenUebernehmen() { PortRichtungenUebernehmen(PortA, 3); }

