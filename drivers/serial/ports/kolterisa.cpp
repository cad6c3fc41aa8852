/*
 * Moves values between pins and the registers of four Kolter ISA cards. The two converter cards
 * share one phase machine that calls their own status, select, start and read routines; the DAC
 * and opto cards do a whole transfer in one step. A failed access ends the step, and the helpers
 * of kartenio.h mark the port. Settings go from the fields bound to the dialog through
 * setKonfigData into ranges and direction, after which the pin list is collected again. A base
 * below 255 counts as no card for the steps.
 */
#include "drivers/serial/ports/kolterisa.h"

#include "base/typedstream.h"
#include "drivers/serial/ports/kartenio.h"

namespace {


const T8255PortArt ad12PortA = {"TAD12DigitalPort", 'A', 0, 8, 0, ""};

// The Opto3's connector pins in pin order.
constexpr int opto3Aus[16] = {11, 30, 12, 31, 13, 32, 14, 33, 34, 16, 35, 17, 36, 18, 37, 19};
constexpr int opto3Ein[16] = {2, 21, 3, 22, 4, 23, 5, 24, 25, 7, 26, 8, 27, 9, 28, 10};

void opto3Pins(TIOPort& port, const int (&pins)[16], const char* kurz, bool eingang)
{
    port.loeschePinListe();
    for (int i = 0; i < 16; ++i)
        port.neuerPin(QStringLiteral("Pin %1").arg(pins[i]), QString::fromLatin1(kurz) + QString::number(i), 0, 5.0L, false);
    port.setIstEingang(eingang);
}

} // namespace

// The two flags tell the phases apart. Both clear selects a channel, selected but not started
// starts the conversion, both set waits for Bereit to report ready and then reads. While the card
// is still busy in that last state no branch applies, and the call ends after the status read. If
// the status read fails, channel and flags stay as they are.
void TKolterWandlerPort::MachEsJetzt()
{
    bool bereit = false;
    if (BasisAdresse < 255 || !Bereit(bereit))
        return;
    if (bereit && KanalistGesetzt && WandlerIstGestartet) {
        // Cleared before the read, so a failed read drops this channel's value and a further step
        // would move on to the next channel.
        KanalistGesetzt = WandlerIstGestartet = false;
        uint16_t wort = 0;
        if (Lesen(wort))
            PinListe[aktKanal]->setWandlerWert(wort);
    } else if (!KanalistGesetzt) {
        // The mask wraps 15 + 1 = 16 to 0. From the initial 0 the first channel selected is 1, and
        // channel 0 ends the round.
        aktKanal = uint8_t((aktKanal + 1) & 15);
        KanalistGesetzt = Waehlen();
    } else if (!WandlerIstGestartet) {
        // Set whether or not the start succeeds; a failure is already marked on the port by the
        // access helper.
        WandlerIstGestartet = true;
        (void)Starten();
    }
}

// --- AD12LC ---

TAD12AInPort::TAD12AInPort()
{
    for (int i = 0; i < 16; ++i)
        KartenPin(*this, KartenAnalog, "A", i, 0, 5.0L, 4095, false);
    setPolarity(true);
}

// Gives all pins the same limits over the 12-bit word. No register is written here: the choice
// changes just how a word is turned into volts.
void TAD12AInPort::setPolarity(bool unipolar)
{
    funipolar = unipolar;
    for (auto& pin : PinListe) {
        pin->ADLowValue = 0;
        pin->ADHighValue = 4095;
        pin->LowValue = unipolar ? 0 : -2.5L;
        pin->HighValue = unipolar ? 5.0L : 2.5L;
    }
}

// Bit 7 of the status at base+2 is set while the card is busy, so 0x80 means wait and 0x00 means
// ready.
bool TAD12AInPort::Bereit(bool& bereit)
{
    uint8_t status = 0;
    if (!KarteLesen(*this, BasisAdresse + 2, status))
        return false;
    bereit = !(status & 0x80);
    return true;
}

bool TAD12AInPort::Waehlen() { return KarteSchreiben(*this, BasisAdresse + 1, aktKanal); }

bool TAD12AInPort::Starten()
{
    uint8_t start = 0; // the read starts the conversion
    return KarteLesen(*this, BasisAdresse + 4, start);
}

// The high byte carries bits 11..4, the upper half of the low byte bits 3..0. With hi = 0xAB and
// lo = 0xC5 the word is 16 * 171 + 12 = 2748 (0xABC); the division drops the lowest four bits. The
// result is written after both reads have succeeded.
bool TAD12AInPort::Lesen(uint16_t& wort)
{
    uint8_t hi = 0, lo = 0;
    if (!KarteLesen(*this, BasisAdresse + 6, hi) || !KarteLesen(*this, BasisAdresse + 7, lo))
        return false;
    wort = uint16_t(16 * hi + lo / 16);
    return true;
}

void TAD12AInPort::writeToStream(TWriter& w)
{
    TAInPort::writeToStream(w);
    w.WriteBoolean(funipolar);
}

void TAD12AInPort::readFromStream(TReader& r)
{
    TAInPort::readFromStream(r);
    funipolar = r.ReadBoolean(); // the pin records bring the ranges
}

TAD12DigitalPort::TAD12DigitalPort()
    : T8255Port(ad12PortA)
{
    Benennen();
}

void TAD12DigitalPort::Benennen()
{
    Name = QStringLiteral("IO-Port");
    for (size_t i = 0; i < PinListe.size(); ++i)
        PinListe[i]->KurzName = QStringLiteral("P%1").arg(i + 1);
}

// The names are set after the base class has switched the direction, so these are the ones that
// stand.
void TAD12DigitalPort::SetzeAufEingang()
{
    T8255Port::SetzeAufEingang();
    Benennen();
}

void TAD12DigitalPort::SetzeAufAusgang()
{
    T8255Port::SetzeAufAusgang();
    Benennen();
}

TAD12LC::TAD12LC()
{
    Name = QStringLiteral("Kolter AD12LC");
    fAnalog = neuerPort(std::make_unique<TAD12AInPort>());
    fDigital = neuerPort(std::make_unique<TAD12DigitalPort>());
    OutputAnz = 0;
    BasisAdresse = 0;
    SetBasisAdresse();
    getPinListe();
}

// Puts the converter back to its select phase and sends the control word to base+3, which sets the
// direction of port A. Without a running simulation, at base 0 or after a failed access nothing
// happens, the base class reset included. aktKanal is kept, so the round goes on with the
// following channel.
void TAD12LC::reset()
{
    if (!SimGestartet || BasisAdresse == 0 || PortIOGestoert)
        return;
    fAnalog->KanalistGesetzt = fAnalog->WandlerIstGestartet = false;
    if (!KarteSchreiben(*this, BasisAdresse + 3, SteuerReg))
        return;
    TKolterPortInterface::reset();
}

void TAD12LC::SimStart()
{
    TKolterPortInterface::SimStart();
    reset();
}

void TAD12LC::getKonfigData()
{
    TPropDialog* dlg = KonfigDialog();
    if (ModeStrings.isEmpty()) {
        ModeStrings << Translate(QStringLiteral("Unipolar")) << Translate(QStringLiteral("Bipolar"));
        DirStrings << Translate(QStringLiteral("Eingang")) << Translate(QStringLiteral("Ausgang"));
    }
    if (!dlg)
        return;
    BasisAdressZeile(*dlg, BasisStr);
    TPropSheet& s = dlg->PropScrollBox();
    ModeInt = fAnalog->funipolar ? 0 : 1;
    s.AddComboProp(Translate(QStringLiteral("Analog")), &ModeInt, ModeStrings, 100);
    // Bit 4 of the control word means input: 0x98 gives row 0, 0x88 row 1.
    DirInt = (SteuerReg & 0x10) ? 0 : 1;
    s.AddComboProp(Translate(QStringLiteral("Digital")), &DirInt, DirStrings, 100);
}

void TAD12LC::setKonfigData()
{
    // Starts from the output value each time, so adding 0x10 for input gives 0x98 and repeated
    // calls do not add up.
    SteuerReg = 0x88;
    BasisAdresse = HexTextToInt(BasisStr);
    fAnalog->setPolarity(ModeInt == 0);
    if (DirInt == 0) {
        SteuerReg += 0x10;
        fDigital->SetzeAufEingang();
    } else {
        fDigital->SetzeAufAusgang();
    }
    getPinListe();
    SetBasisAdresse();
    TKolterPortInterface::setKonfigData();
    reset();
}

void TAD12LC::writeToStream(TWriter& w)
{
    TKolterPortInterface::writeToStream(w);
    w.WriteInteger(SteuerReg);
}

void TAD12LC::readFromStream(TReader& r)
{
    TKolterPortInterface::readFromStream(r);
    SteuerReg = uint8_t(r.ReadInteger());
    // The port record brings the direction; name and short names follow it.
    if (fDigital->istEingang())
        fDigital->SetzeAufEingang();
    else
        fDigital->SetzeAufAusgang();
    getPinListe();
}

// --- ADGVT ---

TADGVTAInPort::TADGVTAInPort()
{
    Name = SprachText("ADGVT Analogeingänge", "ADGVT analogue inputs", "Entrées analogiques ADGVT");
    for (int i = 1; i <= 16; ++i)
        KartenPin(*this, KartenKanal, "K", i, -10.0L, 10.0L, 65535, false);
    setSpannungsbereich(int(TADGVTSpannung::Volt10));
}

// An index outside 0..2 changes nothing. Index 0 uses 10/3, about 3.333 volts, which the dialog
// shows as 3.3.
void TADGVTAInPort::setSpannungsbereich(int a)
{
    if (a < 0 || a > 2)
        return;
    fSpannungsBereich = TADGVTSpannung(a);
    const long double r = a == 0 ? (long double)(10.0 / 3.0) : a == 1 ? 5.0L : 10.0L;
    for (auto& pin : PinListe) {
        pin->LowValue = -r;
        pin->HighValue = r;
        pin->ADLowValue = 0;
        pin->ADHighValue = 65535;
    }
}

bool TADGVTAInPort::Sechsmal(int32_t adresse, uint8_t wert)
{
    for (int i = 0; i < 6; ++i)
        if (!KarteSchreiben(*this, adresse, wert))
            return false;
    return true;
}

// Bit 0 is set while the card is busy. The same address takes the channel number on a write.
bool TADGVTAInPort::Bereit(bool& bereit)
{
    uint8_t status = 0;
    if (!KarteLesen(*this, BasisAdresse, status))
        return false;
    bereit = !(status & 0x01);
    return true;
}

bool TADGVTAInPort::Waehlen() { return Sechsmal(BasisAdresse, aktKanal); }

// Pulses bit 1 while bit 0 is low: 0, 2, 0, each sent six times, makes 18 writes.
bool TADGVTAInPort::Starten() { return Takt(0) && Takt(2) && Takt(0); }

bool TADGVTAInPort::Lesen(uint16_t& wort)
{
    // A pulse of bit 1 with bit 0 high goes ahead of the first data bit; nothing is read during
    // it.
    if (!Takt(1) || !Takt(3) || !Takt(1))
        return false;
    wort = 0;
    for (int i = 0; i < 16; ++i) {
        uint8_t b = 0;
        if (!Takt(3) || !KarteLesen(*this, BasisAdresse, b) || !Takt(1))
            return false;
        // Shifts the word left and appends the new bit, which counts as 1 just when the whole byte
        // reads 0xFF. The bits 1, 0, 1 build up 1, 2, 5.
        wort = uint16_t(2 * wort + (b == 0xFF ? 1 : 0));
    }
    return true;
}

void TADGVTAInPort::writeToStream(TWriter& w)
{
    TAInPort::writeToStream(w);
    w.WriteInteger(int32_t(fSpannungsBereich));
}

void TADGVTAInPort::readFromStream(TReader& r)
{
    TAInPort::readFromStream(r);
    // Kept, not applied: the pin records bring the ranges.
    fSpannungsBereich = TADGVTSpannung(KartenIndexLesen(r, 2, "ADGVT Bereich"));
}

TADGVT::TADGVT()
{
    Name = QStringLiteral("Kolter ADGVT");
    fAnalog = neuerPort(std::make_unique<TADGVTAInPort>());
    OutputAnz = 0;
    BasisAdresse = 0x300;
    SetBasisAdresse();
    getPinListe();
}

int TADGVT::enable_NT_Ports() { return BasisAdresse < 255 ? 0 : TKolterPortInterface::enable_NT_Ports(); }

void TADGVT::reset()
{
    fAnalog->KanalistGesetzt = fAnalog->WandlerIstGestartet = false;
    TKolterPortInterface::reset();
}

void TADGVT::SimStart()
{
    TKolterPortInterface::SimStart();
    if (BasisAdresse > 254)
        reset();
}

void TADGVT::getKonfigData()
{
    TPropDialog* dlg = KonfigDialog();
    if (VoltStrings.isEmpty())
        VoltStrings << QStringLiteral("+/- 3.3 Volt") << QStringLiteral("+/- 5 Volt") << QStringLiteral("+/- 10 Volt");
    if (!dlg)
        return;
    BasisAdressZeile(*dlg, BasisStr);
    // The rows of VoltStrings have the order of TADGVTSpannung, so the index converts directly in
    // both directions.
    VoltInt = int32_t(fAnalog->fSpannungsBereich);
    dlg->PropScrollBox().AddComboProp(Translate(QStringLiteral("Bereich")), &VoltInt, VoltStrings, 160);
}

void TADGVT::setKonfigData()
{
    BasisAdresse = HexTextToInt(BasisStr);
    fAnalog->setSpannungsbereich(VoltInt);
    TKolterPortInterface::setKonfigData();
    SetBasisAdresse();
    getPinListe();
}

// --- DAC4 ---

TDAC4AOutPort::TDAC4AOutPort()
{
    Name = SprachText("DAC4 Analogausgänge", "DAC4 Analogue outputs", "Sorties analogiques DAC4");
    for (int i = 1; i <= 4; ++i)
        KartenPin(*this, KartenKanal, "K", i, -10.0L, 10.0L, 4095, false);
}

// The words go to base+0, +2, +4 and +6, followed by a read of the base whose value is not used. A
// failed write ends the step, so the later channels and the read are left out.
void TDAC4AOutPort::MachEsJetzt()
{
    if (BasisAdresse < 255)
        return;
    for (int i = 0; i < 4; ++i)
        if (!KarteSchreibenWort(*this, BasisAdresse + 2 * i, PinListe[size_t(i)]->getWandlerWert()))
            return;
    uint8_t quittung = 0;
    (void)KarteLesen(*this, BasisAdresse, quittung);
}

TDAC4::TDAC4()
{
    Name = QStringLiteral("Kolter DAC4");
    neuerPort(std::make_unique<TDAC4AOutPort>());
    OutputAnz = 4;
    BasisAdresse = 0x300;
    SetBasisAdresse();
    getPinListe();
}

void TDAC4::getKonfigData()
{
    TPropDialog* dlg = KonfigDialog();
    if (!dlg)
        return;
    dlg->Caption = QStringLiteral("Kolter DAC-4");
    const QString text = SprachText("4 Analogausgänge\rAusgangsspannung: -10V..+10V\rAuflösung: 12 Bit\rBasisadresse:   $300 (fest)",
                                    "4 Anlogue outputs\rOutput range: -10V..+10V\rResolution: 12 Bit\rPort address:   $300 (fixed)",
                                    "4 sorties analogiques\rPlage sortie: -10V..+10V\rRésolution: 12 Bits\rAdresse port:   $300 (fixed)");
    for (const QString& zeile : text.split(u'\r'))
        dlg->PropScrollBox().AddCaptionProp(zeile);
}

int TDAC4::DoKonfigDlg()
{
    if (KonfigDlg)
        KonfigDlg->ShowModal();
    return 1; // nothing to cancel: the address is fixed
}

void TDAC4::setKonfigData()
{
    SetBasisAdresse();
    TKolterPortInterface::setKonfigData();
}

void TDAC4::SimStart()
{
    TKolterPortInterface::SimStart();
    reset();
}

// --- Opto3 ---

TOpto3DOutPort::TOpto3DOutPort() { opto3Pins(*this, opto3Aus, "OA", false); }

// The 0 at base+4 has to succeed before the output word is sent. Pin i above 2.5 sets bit i.
void TOpto3DOutPort::MachEsJetzt()
{
    if (BasisAdresse < 255)
        return;
    if (KarteSchreiben(*this, BasisAdresse + 4, 0))
        (void)KarteSchreibenWort(*this, BasisAdresse + 2, KartenPinsHoch(*this, 0));
}

TOpto3DInPort::TOpto3DInPort() { opto3Pins(*this, opto3Ein, "OI", true); }

// Both bytes are read before a pin changes, so a failure in between leaves all 16 inputs as they
// were.
void TOpto3DInPort::MachEsJetzt()
{
    uint8_t lo = 0, hi = 0;
    if (BasisAdresse < 255 || !KarteSchreiben(*this, BasisAdresse + 4, 0) || !KarteLesen(*this, BasisAdresse, lo) ||
        !KarteLesen(*this, BasisAdresse + 1, hi))
        return;
    // With lo = 0xFE and hi = 0xFF the word 0xFFFE inverts to 0x0001, so pin 0 alone is high.
    SetPortWord(uint16_t(~(hi << 8 | lo))); // a clear bit on the card is 5.0
}

TOpto3::TOpto3()
{
    Name = SprachText("Kolter Opto-3 Karte", "Kolter Opto-3 card", "Carte Kolter Opto-3");
    neuerPort(std::make_unique<TOpto3DOutPort>());
    neuerPort(std::make_unique<TOpto3DInPort>());
    OutputAnz = 16;
    BasisAdresse = 0;
    SetBasisAdresse();
    getPinListe();
}

void TOpto3::getKonfigData()
{
    if (TPropDialog* dlg = KonfigDialog())
        BasisAdressZeile(*dlg, BasisStr);
}

void TOpto3::setKonfigData()
{
    BasisAdresse = HexTextToInt(BasisStr);
    SetBasisAdresse();
    TKolterPortInterface::setKonfigData();
}
