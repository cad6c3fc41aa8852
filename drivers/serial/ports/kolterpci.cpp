/*
 * Runs Kolter PCI cards: an analog and a digital card whose model row decides which ports exist, a
 * counter card and a DAC card. On the first two, a model change from the open dialog, from
 * setKonfigData or from a record goes through ErzeugeModell, which discards the ports and builds
 * new ones, so a range has to be applied after it. The port steps turn pins into register writes
 * and register reads into pins. Model and range numbers are table rows and are stored in the
 * records, so the rows must keep their order.
 */
#include "drivers/serial/ports/kolterpci.h"

#include "base/translate.h"

#include "drivers/serial/ports/kartenio.h"

namespace {


// --- analog card ---

struct TAnalogModellArt {
    const char* Caption;
    bool Eingaenge, Ausgaenge, Digital;
    int OutputAnz;
    // Pause after a channel select, handed to mySleep; without effect in a row that has no
    // converter inputs.
    double MuxDelay;
};

// The row is the number of TKolterAnalogModell. The output count is four analog pins plus one
// digital: 5 with the DAC, 1 for PCI-AD, 0 for PCI-ADGVT.
const TAnalogModellArt analogModelle[4] = {
    {"PCI-AD", true, false, true, 1, 0.05},
    {"PCI-AD/DA", true, true, true, 5, 0.05},
    {"PCI-DA", false, true, true, 5, 0.05},
    {"PCI-ADGVT", true, false, false, 0, 0.3},
};

struct TBereich {
    const char* Caption;
    long double Low, High;
};

// The row is the number of TADSpannung. The last row is in milliamperes, so its pins run from 0 to
// 25 as a current, not in volts.
const TBereich adBereiche[6] = {
    {"+/- 10,0 V", -10, 10}, {"0...10,0 V", 0, 10}, {"+/-  5,0 V", -5, 5},
    {"0 .. 5,0 V", 0, 5},    {"0 .. 2,5 V", 0, 2.5L}, {"0 .. 25 mA (Shunt)", 0, 25},
};

bool istPCIDA(TKolterAnalogModell m) { return m == TKolterAnalogModell::PCIDA; }

// A drop-down's choice as an index of a table of `anzahl` rows; -1 when none is chosen.
int gewaehlt(const TComboProp* c, int anzahl)
{
    if (!c)
        return -1;
    // No row chosen or an index past the table comes out as -1, which the callers take as keep
    // what is set.
    const int i = c->ItemIndex();
    return i >= 0 && i < anzahl ? i : -1;
}

// --- digital card ---

const TKolterDigitalPortArt digitalPortArten[6] = {
    {"TRel8Port", {"8 Relaisausgänge", "8 Relay outputs", "8 sorties relais"}, {"Relais ", "Relay ", "Relais "}, "Re", 1, 8, false, false, 0x00FF, TKanalArt::Relais},
    {"TRel16Port", {"16 Relaisausgänge", "16 Relay outputs", "16 sorties relais"}, {"Relais ", "Relay ", "Relais "}, "R", 1, 16, false, false, 0xFFFF, TKanalArt::Relais},
    {"TTTL16OutPort", {"16 TTL-Ausgänge", "16 TTL outputs", "16 sorties TTL"}, {"DATA-OUT ", "DATA-OUT ", "DATA-OUT "}, "DO", 0, 16, false, false, 0xFFFF, TKanalArt::Digital},
    {"TOpto16OutPort", {"16 Optoausgänge", "16 Digital outputs", "16 sorties digitales"}, {"Optokanal ", "Output ", "Sortie "}, "OA", 0, 16, false, false, 0xFFFF, TKanalArt::Digital},
    {"TOpto16InPort", {"16 Optoeingänge", "16 Digital inputs", "16 entrées digitales"}, {"Optokanal ", "Input ", "Entrée "}, "OI", 0, 16, true, true, 0, TKanalArt::Digital},
    {"TTTL16InPort", {"16 TTL-Eingänge", "16 TTL inputs", "16 entrées TTL"}, {"DATA-IN ", "DATA-IN ", "DATA-IN "}, "DI", 0, 16, true, false, 0, TKanalArt::Digital},
};

// Row numbers of digitalPortArten, in its order; KeinPort marks an empty slot in a model's Ports.
enum : int { Rel8Port, Rel16Port, TTL16OutPort, Opto16OutPort, Opto16InPort, TTL16InPort, KeinPort = -1 };

struct TDigitalModellArt {
    const char* Caption;
    int Ports[2];
    int OutputAnz;
};

// The output count covers the output port alone: 16 REL / 16 OPTO-IN has 32 pins but counts 16.
const TDigitalModellArt digitalModelle[5] = {
    {"8 REL", {Rel8Port, KeinPort}, 8},
    {"16 REL", {Rel16Port, KeinPort}, 16},
    {"16 REL / 16 OPTO-IN", {Rel16Port, Opto16InPort}, 16},
    {"16 IN  / 16 OUT (TTL)", {TTL16InPort, TTL16OutPort}, 16},
    {"16 IN  / 16 OUT (OPTO)", {Opto16InPort, Opto16OutPort}, 16},
};

// Captions of a table's rows.
template <class Zeile, size_t N>
QStringList captions(const Zeile (&tabelle)[N])
{
    QStringList l;
    for (const Zeile& z : tabelle)
        l << SprachZahlText(QString::fromUtf8(z.Caption));
    return l;
}

} // namespace

// --- analog card: ports ---

namespace PCIAnalog {

TADInPort::TADInPort()
{
    for (int i = 0; i < 16; ++i)
        KartenPin(*this, KartenAnalog, "A", i, -10, 10, 65535, false);
    SetADSpannung(int(TADSpannung::VoltPM10));
}

void TADInPort::SetADSpannung(int bereich)
{
    if (bereich < 0 || bereich > 5)
        return;
    for (auto& pin : PinListe) {
        pin->ADLowValue = 0;
        pin->ADHighValue = 65535;
        pin->LowValue = adBereiche[bereich].Low;
        pin->HighValue = adBereiche[bereich].High;
    }
}

// Here bit 0 set means ready, the reverse of the ISA ADGVT card.
bool TADInPort::Bereit(bool& bereit)
{
    uint8_t status = 0;
    if (!KarteLesen(*this, BasisAdresse + 1, status))
        return false;
    bereit = status & 0x01;
    return true;
}

bool TADInPort::Waehlen()
{
    if (!KarteSchreiben(*this, BasisAdresse + 4, aktKanal))
        return false;
    // Lets the input settle on the new channel before a later step starts the conversion. It holds
    // this step for the time in the model's row, 0.3 for PCI-ADGVT and 0.05 for the other models
    // with inputs.
    mySleep(MuxDelay);
    return true;
}

// A pulse on bit 0: the 1 is followed by the 0, and a failed first write skips the second.
bool TADInPort::Starten() { return KarteSchreiben(*this, BasisAdresse, 1) && KarteSchreiben(*this, BasisAdresse, 0); }

// The value written to the base picks the byte that the next read returns, 1 the high and 3 the
// low, so a write and its read belong together. High 0x12 and low 0x34 give 256 * 18 + 52 = 4660
// (0x1234).
bool TADInPort::Lesen(uint16_t& wort)
{
    uint8_t hi = 0, lo = 0;
    if (!KarteSchreiben(*this, BasisAdresse, 1) || !KarteLesen(*this, BasisAdresse, hi) ||
        !KarteSchreiben(*this, BasisAdresse, 3) || !KarteLesen(*this, BasisAdresse, lo))
        return false;
    wort = uint16_t(256 * hi + lo);
    return true;
}

TDAOutPort::TDAOutPort()
{
    static const char* const namen[4] = {"DAC A out", "DAC B out", "DAC C out", "DAC D out"};
    for (int i = 0; i < 4; ++i) {
        TPin* p = neuerPin(QString::fromLatin1(namen[i]), QStringLiteral("DA") + QChar(u'A' + i), -10, 10, false);
        p->ADHighValue = 4095;
        p->Direction = pdOutput;
    }
}

// A word goes out as two bytes, with 8 addresses from channel to channel: DAC B uses base+40 for
// the low and base+44 for the high byte. All eight writes come before the latching read; if one
// fails, the read is skipped and a half-written set is not latched.
void TDAOutPort::MachEsJetzt()
{
    if (BasisAdresse < 255)
        return;
    for (int i = 0; i < 4; ++i) {
        const uint16_t w = PinListe[size_t(i)]->getWandlerWert();
        if (!KarteSchreiben(*this, BasisAdresse + 32 + 8 * i, uint8_t(w & 0xFF)) ||
            !KarteSchreiben(*this, BasisAdresse + 36 + 8 * i, uint8_t(w >> 8)))
            return;
    }
    uint8_t uebernahme = 0; // the read latches the four outputs
    (void)KarteLesen(*this, BasisAdresse + 29, uebernahme);
}

TDigitalOutPort::TDigitalOutPort()
{
    Name = SprachText("Digitalausgang", "Digital output", "Sortie digitale");
    loeschePinListe();
    neuerPin(QStringLiteral("Digital Out"), QStringLiteral("DO"), 0, 5.0L, false);
    setIstEingang(false);
}

void TDigitalOutPort::MachEsJetzt()
{
    if (BasisAdresse >= 255)
        (void)KarteSchreiben(*this, BasisAdresse + 16, PinListe[0]->GetStatus() > 2.5L ? 1 : 0);
}

TDigitalInPort::TDigitalInPort()
{
    Name = SprachText("Digitaleingang", "Digital input", "Entrée digitale");
    loeschePinListe();
    neuerPin(QStringLiteral("Digital In"), QStringLiteral("DI"), 0, 5.0L, false);
    setIstEingang(true);
}

// The input is bit 1 of the byte at base+17: 0x02 is high, 0x01 is low. A failed read leaves the
// pin at its last value.
void TDigitalInPort::MachEsJetzt()
{
    uint8_t b = 0;
    if (BasisAdresse >= 255 && KarteLesen(*this, BasisAdresse + 17, b))
        PinListe[0]->setBoolStatus(b & 0x02);
}

} // namespace PCIAnalog

// --- analog card ---

TPCIAnalogkarte::TPCIAnalogkarte()
{
    Name = SprachText("Analoge Kolter PCI-Karte", "Analogue Kolter PCI card", "Carte analogique PCI Kolter");
    ErzeugeModell(int(Modell));
    BasisAdresse = 0;
    SetBasisAdresse();
    getPinListe();
}

QString TPCIAnalogkarte::BiboName()
{
    return SprachText("Kolter\rPCI-Analogkarte", "Kolter\rPCI-AD/DA card", "Carte PCI-AN/NA\rKolter");
}

QString TPCIAnalogkarte::Beschriftung() { return SprachText("Kolter PCI-Analog", "Kolter PCI-AD/DA", "Kolter PCI-AN/NA"); }

// Rebuilds the port list for model row M; pin settings made on the old ports are lost. A number
// outside 0..3 leaves the card with no ports and no outputs. The new input port has the range of
// its constructor, so callers apply ADSpannung afterwards.
void TPCIAnalogkarte::ErzeugeModell(int M)
{
    loeschePortListe();
    // Pointed into the list just emptied; it stays null for a model without converter inputs.
    fEin = nullptr;
    if (M < 0 || M > 3) {
        OutputAnz = 0;
        return;
    }
    const TAnalogModellArt& art = analogModelle[M];
    if (art.Eingaenge) {
        fEin = neuerPort(std::make_unique<PCIAnalog::TADInPort>());
        fEin->MuxDelay = art.MuxDelay;
    }
    if (art.Ausgaenge)
        neuerPort(std::make_unique<PCIAnalog::TDAOutPort>());
    if (art.Digital) {
        neuerPort(std::make_unique<PCIAnalog::TDigitalOutPort>());
        neuerPort(std::make_unique<PCIAnalog::TDigitalInPort>());
    }
    OutputAnz = art.OutputAnz;
    SetBasisAdresse();
}

void TPCIAnalogkarte::getKonfigData()
{
    TPropDialog* dlg = KonfigDialog();
    ModellCombo = VoltCombo = nullptr;
    if (ModellStrings.isEmpty()) {
        ModellStrings = captions(analogModelle);
        VoltStrings = captions(adBereiche);
    }
    if (!dlg)
        return;
    TPropSheet& s = dlg->PropScrollBox();
    ModellInt = int32_t(Modell);
    // The model box exists only outside a simulation and when BisteCompiler is false. Without it
    // ModellInt keeps the current number, so setKonfigData does not rebuild.
    if (!Simulieren && !BisteCompiler) {
        ModellCombo = s.AddComboProp(Translate(QStringLiteral("Typ")), &ModellInt, ModellStrings, 130);
        ModellCombo->OnChange = [this](TProp&) { ModellChange(); };
    }
    BasisAdressZeile(*dlg, BasisStr);
    VoltInt = int32_t(ADSpannung);
    VoltCombo = s.AddComboProp(Translate(QStringLiteral("Bereich")) + QStringLiteral(" [Jumper]"), &VoltInt, VoltStrings, 130);
    VoltCombo->OnChange = [this](TProp&) { SpannungChange(); };
    // Called once by hand so that the range box starts on the right row and is disabled for a
    // PCI-DA.
    ModellChange();
    SpannungChange();
}

int TPCIAnalogkarte::DoKonfigDlg()
{
    const int r = TKolterPortInterface::DoKonfigDlg();
    ModellCombo = VoltCombo = nullptr; // the rows are gone with the dialog
    return r;
}

// Follows the model box while the dialog is open. Ports are rebuilt just when the number differs,
// so choosing the current model again keeps its pins.
void TPCIAnalogkarte::ModellChange()
{
    if (!Simulieren && !BisteCompiler) {
        const int m = gewaehlt(ModellCombo, 4);
        if (m >= 0 && m != int(Modell)) {
            Modell = TKolterAnalogModell(m);
            ErzeugeModell(m);
        }
    }
    if (!istPCIDA(Modell) && fEin)
        fEin->SetADSpannung(int(ADSpannung));
    if (VoltCombo) {
        if (VoltCombo->ItemIndex() != int(ADSpannung))
            VoltCombo->SetItemIndex(int(ADSpannung));
        VoltCombo->SetEnabled(!istPCIDA(Modell));
    }
    getPinListe();
}

// Takes the chosen range into the card and its input port. With no row chosen ADSpannung stays and
// is applied again. A PCI-DA ignores the box, so its stored range survives until another model is
// chosen.
void TPCIAnalogkarte::SpannungChange()
{
    if (istPCIDA(Modell))
        return;
    const int b = gewaehlt(VoltCombo, 6);
    if (b >= 0)
        ADSpannung = TADSpannung(b);
    if (fEin)
        fEin->SetADSpannung(int(ADSpannung));
    getPinListe();
}

void TPCIAnalogkarte::setKonfigData()
{
    BasisAdresse = HexTextToInt(BasisStr);
    // The ports follow the model chosen; kept as they are (with the pin editor's changes) when
    // the dialog already built them.
    if (ModellInt >= 0 && ModellInt <= 3 && ModellInt != int(Modell)) {
        Modell = TKolterAnalogModell(ModellInt);
        ErzeugeModell(ModellInt);
    }
    if (!istPCIDA(Modell) && VoltInt >= 0 && VoltInt <= 5) {
        ADSpannung = TADSpannung(VoltInt);
        if (fEin)
            fEin->SetADSpannung(VoltInt);
    }
    getPinListe();
    SetBasisAdresse();
    TKolterPortInterface::setKonfigData();
}

// The model goes ahead of the base record, because reading has to build the matching ports before
// the base class fills them.
void TPCIAnalogkarte::writeToStream(TWriter& w)
{
    w.WriteInteger(int32_t(Modell));
    w.WriteInteger(int32_t(ADSpannung));
    TKolterPortInterface::writeToStream(w);
}

// A model outside 0..3 throws before the ports are touched, a bad range after they have been
// rebuilt. The base record is read last, so what it holds for the pins overrides the range set
// here.
void TPCIAnalogkarte::readFromStream(TReader& r)
{
    Modell = TKolterAnalogModell(KartenIndexLesen(r, 3, "PCI-Analogkarte Modell"));
    ErzeugeModell(int(Modell));
    ADSpannung = TADSpannung(KartenIndexLesen(r, 5, "PCI-Analogkarte Bereich"));
    if (!istPCIDA(Modell) && fEin)
        fEin->SetADSpannung(int(ADSpannung));
    TKolterPortInterface::readFromStream(r);
}

// --- digital card ---

TKolterDigitalPort::TKolterDigitalPort(const TKolterDigitalPortArt& art)
    : fArt(art)
{
    Name = SprachText(art.Name[0], art.Name[1], art.Name[2]);
    KanalArt = art.Kanal;
    // Numbering follows the row: relays count from 1 (Re1 to Re8), the other channels from 0 (DI0
    // to DI15). The bit in the card word is the list index in either case.
    for (int i = 0; i < art.Anzahl; ++i)
        neuerPin(SprachText(art.PinName[0], art.PinName[1], art.PinName[2]) + QString::number(art.ErsteNummer + i),
                 QString::fromLatin1(art.Kurz) + QString::number(art.ErsteNummer + i), 0, 5.0L, false);
    setIstEingang(art.Eingang);
}

// Outputs go out as one masked word at the base; the 8-relay row keeps bits 0..7 and sends the
// upper byte as 0. Inputs come in as two bytes at base+4 and base+5, and both must arrive before a
// pin changes.
void TKolterDigitalPort::MachEsJetzt()
{
    if (BasisAdresse < 255)
        return;
    if (!fArt.Eingang) {
        (void)KarteSchreibenWort(*this, BasisAdresse, uint16_t(KartenPinsHoch(*this, 0) & fArt.Maske));
        return;
    }
    uint8_t lo = 0, hi = 0;
    if (!KarteLesen(*this, BasisAdresse + 4, lo) || !KarteLesen(*this, BasisAdresse + 5, hi))
        return;
    // lo = 0x01 and hi = 0x80 give 0x8001; an inverted row turns this into 0x7FFE, so there a
    // clear bit reads as high.
    const uint16_t w = uint16_t(hi << 8 | lo);
    SetPortWord(fArt.Invertiert ? uint16_t(~w) : w);
}

TPCIDigitalkarte::TPCIDigitalkarte()
{
    Name = SprachText("Digitale Kolter PCI-Karte", "Digital Kolter PCI card", "Carte digitale PCI Kolter");
    ErzeugeModell(int(Modell));
    BasisAdresse = 0;
    SetBasisAdresse();
    getPinListe();
}

QString TPCIDigitalkarte::BiboName()
{
    return SprachText("Kolter\rPCI-Digitalkarte", "Kolter\rPCI-digital card", "Carte digitale PCI\rKolter");
}

// Drops the ports and builds those of model row M, one per used slot: row 2 gets the 16 relays
// first, then the 16 opto inputs. Outside 0..4 no ports remain.
void TPCIDigitalkarte::ErzeugeModell(int M)
{
    loeschePortListe();
    if (M < 0 || M > 4) {
        OutputAnz = 0;
        return;
    }
    for (int p : digitalModelle[M].Ports)
        if (p != KeinPort)
            neuerPort(std::make_unique<TKolterDigitalPort>(digitalPortArten[p]));
    OutputAnz = digitalModelle[M].OutputAnz;
    SetBasisAdresse();
}

void TPCIDigitalkarte::getKonfigData()
{
    TPropDialog* dlg = KonfigDialog();
    ModellCombo = nullptr;
    if (ModellStrings.isEmpty())
        ModellStrings = captions(digitalModelle);
    if (!dlg)
        return;
    ModellInt = int32_t(Modell);
    if (!Simulieren && !BisteCompiler) {
        ModellCombo = dlg->PropScrollBox().AddComboProp(Translate(QStringLiteral("Typ")), &ModellInt, ModellStrings, 160);
        ModellCombo->OnChange = [this](TProp&) { ModellChange(); };
    }
    BasisAdressZeile(*dlg, BasisStr);
}

int TPCIDigitalkarte::DoKonfigDlg()
{
    const int r = TKolterPortInterface::DoKonfigDlg();
    ModellCombo = nullptr;
    return r;
}

void TPCIDigitalkarte::ModellChange()
{
    if (Simulieren || BisteCompiler)
        return;
    const int m = gewaehlt(ModellCombo, 5);
    if (m >= 0 && m != int(Modell)) {
        Modell = TKolterDigitalModell(m);
        ErzeugeModell(m);
    }
    getPinListe();
}

void TPCIDigitalkarte::setKonfigData()
{
    BasisAdresse = HexTextToInt(BasisStr);
    // When ModellChange has already built the chosen model the numbers agree, and the ports keep
    // their pin settings.
    if (ModellInt >= 0 && ModellInt <= 4 && ModellInt != int(Modell)) {
        Modell = TKolterDigitalModell(ModellInt);
        ErzeugeModell(ModellInt);
    }
    getPinListe();
    SetBasisAdresse();
    TKolterPortInterface::setKonfigData();
}

void TPCIDigitalkarte::writeToStream(TWriter& w)
{
    w.WriteInteger(int32_t(Modell));
    TKolterPortInterface::writeToStream(w);
}

void TPCIDigitalkarte::readFromStream(TReader& r)
{
    Modell = TKolterDigitalModell(KartenIndexLesen(r, 4, "PCI-Digitalkarte Modell"));
    ErzeugeModell(int(Modell));
    TKolterPortInterface::readFromStream(r);
}

// --- counter card ---

TCounter1CounterPort::TCounter1CounterPort()
{
    Name = SprachText("Zählereingänge", "Counter inputs", "Entrées compteur");
    KanalArt = TKanalArt::Zaehler;
    loeschePinListe();
    static const char* const zaehler[3] = {"Zähler ", "Counter ", "Compteur "};
    for (int i = 1; i <= 3; ++i)
        KartenPin(*this, zaehler, "Z", i, 0, 5.0L, 255, false);
}

// A counter's registers lie 32 addresses after those of the one before, the third at base+64. The
// read at the first address comes before the data bytes, and its value is dropped. A failed read
// ends the step: counters already done keep their new values, the rest their old ones.
void TCounter1CounterPort::MachEsJetzt()
{
    if (BasisAdresse < 255)
        return;
    for (int i = 0; i < 3; ++i) {
        const int32_t z = BasisAdresse + 32 * i;
        uint8_t latch = 0, lo = 0, mid = 0, hi = 0, vorzeichen = 0;
        if (!KarteLesen(*this, z, latch) || !KarteLesen(*this, z + 4, lo) || !KarteLesen(*this, z + 8, mid) ||
            !KarteLesen(*this, z + 12, hi) || !KarteLesen(*this, z + 16, vorzeichen))
            return;
        // lo = 1, mid = 2 and hi = 3 give 1 + 512 + 196608 = 197121; the largest count is
        // 16777215. A non-zero sign byte makes it negative.
        const long double n = lo + 256.0L * mid + 65536.0L * hi;
        PinListe[size_t(i)]->SetStatus(vorzeichen ? -n : n);
    }
}

TCounter1DigitalPort::TCounter1DigitalPort()
{
    loeschePinListe();
    static const char* const out[3] = {"Out ", "Out ", "Out "};
    for (int i = 1; i <= 3; ++i)
        KartenPin(*this, out, "DIO", i, 0, 5.0L, 255, false);
}

// Pins 1 and 3 high send 0x05; the mask keeps the upper five bits 0.
void TCounter1DigitalPort::MachEsJetzt()
{
    if (BasisAdresse >= 255)
        (void)KarteSchreiben(*this, BasisAdresse + 252, uint8_t(KartenPinsHoch(*this, 0) & 0x07));
}

TCounter1::TCounter1()
{
    Name = QStringLiteral("Kolter PCI-COUNTER");
    neuerPort(std::make_unique<TCounter1CounterPort>());
    neuerPort(std::make_unique<TCounter1DigitalPort>());
    OutputAnz = 3;
    BasisAdresse = 0xC000;
    SetBasisAdresse();
    getPinListe();
}

void TCounter1::reset()
{
    // Only where the run reaches the card: the registers of an inactive driver stay untouched.
    if (SimGestartet && !PortIOGestoert && BasisAdresse >= 255) {
        // Clock choices 0..2 go out as 1..3, ahead of the counters. If this write fails, the
        // counters are not written and the base class reset is skipped.
        if (!KarteSchreiben(*this, BasisAdresse + 248, uint8_t(OSC + 1)))
            return;
        for (int i = 0; i < 3; ++i)
            if (!KarteSchreiben(*this, BasisAdresse + 32 * i, 0))
                return;
    }
    TKolterPortInterface::reset();
}

void TCounter1::SimStart()
{
    TKolterPortInterface::SimStart();
    reset();
}

void TCounter1::getKonfigData()
{
    TPropDialog* dlg = KonfigDialog();
    if (oscStrings.isEmpty())
        oscStrings << QStringLiteral("Ext. via [21]") << QStringLiteral("4 MHz (Option)") << QStringLiteral("20MHz");
    if (!dlg)
        return;
    BasisAdressZeile(*dlg, BasisStr);
    OSCInt = OSC;
    dlg->PropScrollBox().AddComboProp(Translate(QStringLiteral("Oszillator")), &OSCInt, oscStrings, 100);
}

void TCounter1::setKonfigData()
{
    BasisAdresse = HexTextToInt(BasisStr);
    if (OSCInt >= 0 && OSCInt <= 2)
        OSC = uint8_t(OSCInt);
    SetBasisAdresse();
    TKolterPortInterface::setKonfigData();
}

void TCounter1::writeToStream(TWriter& w)
{
    TKolterPortInterface::writeToStream(w);
    w.WriteInteger(OSC);
}

// The clock follows the base record, as written; a number outside 0..2 refuses the record.
void TCounter1::readFromStream(TReader& r)
{
    TKolterPortInterface::readFromStream(r);
    OSC = uint8_t(KartenIndexLesen(r, 2, "PCI-COUNTER Oszillator"));
}

// --- PCI-DAC 416/412 ---

namespace PCIDAC {

TDAOutPort::TDAOutPort()
{
    static const char* const dac[3] = {"DAC ", "DAC ", "DAC "};
    for (int i = 1; i <= 4; ++i) {
        TPin* p = KartenPin(*this, dac, "DA", i, -2.5L, 2.5L, 65535, true);
        p->Name += QStringLiteral(" out");
    }
    SetDASpannung(int(TDASpannung::Volt2Komma5));
}

// Works out the limits from span and Unipolar together, so Unipolar has to be set before the call.
// Span 1 gives 0..5 unipolar and -5..5 bipolar; a span outside 0..2 changes nothing.
void TDAOutPort::SetDASpannung(int span)
{
    if (span < 0 || span > 2)
        return;
    DASpannung = TDASpannung(span);
    const long double hoch = span == 0 ? 2.5L : span == 1 ? 5.0L : 10.0L;
    for (auto& pin : PinListe) {
        pin->HighValue = hoch;
        pin->LowValue = Unipolar ? 0 : -hoch;
        pin->ADLowValue = 0;
        pin->ADHighValue = 65535;
    }
}

// The four words go to base+0, +4, +8 and +12, then a 0 to base+56. That last write is left out
// when a word fails.
void TDAOutPort::MachEsJetzt()
{
    if (BasisAdresse < 255)
        return;
    for (int i = 0; i < 4; ++i)
        if (!KarteSchreibenWort(*this, BasisAdresse + 4 * i, PinListe[size_t(i)]->getWandlerWert()))
            return;
    (void)KarteSchreiben(*this, BasisAdresse + 56, 0);
}

void TDAOutPort::writeToStream(TWriter& w)
{
    TAOutPort::writeToStream(w);
    w.WriteInteger(int32_t(DASpannung));
    w.WriteBoolean(Unipolar);
}

void TDAOutPort::readFromStream(TReader& r)
{
    TAOutPort::readFromStream(r);
    // Kept, not applied: the pin records bring the ranges.
    DASpannung = TDASpannung(KartenIndexLesen(r, 2, "PCI-DAC Bereich"));
    Unipolar = r.ReadBoolean();
}

TDigitalOutPort::TDigitalOutPort()
{
    loeschePinListe();
    for (int i = 0; i < 2; ++i)
        neuerPin(QStringLiteral("Digital %1 out").arg(i), QStringLiteral("D%1").arg(i), 0, 5.0L, false);
    setIstEingang(false);
}

// D0 is bit 0 and D1 bit 1, so D1 alone high sends 0x02.
void TDigitalOutPort::MachEsJetzt()
{
    if (BasisAdresse >= 255)
        (void)KarteSchreiben(*this, BasisAdresse + 60, uint8_t(KartenPinsHoch(*this, 0) & 0x03));
}

} // namespace PCIDAC

TDAC416::TDAC416()
{
    Name = QStringLiteral("Kolter PCI-DAC 416/412");
    fAnalog = neuerPort(std::make_unique<PCIDAC::TDAOutPort>());
    neuerPort(std::make_unique<PCIDAC::TDigitalOutPort>());
    OutputAnz = 6;
    BasisAdresse = 0;
    SetBasisAdresse();
    getPinListe();
}

void TDAC416::getKonfigData()
{
    TPropDialog* dlg = KonfigDialog();
    VoltCombo = ModusCombo = nullptr;
    if (DAStrings.isEmpty()) {
        DAStrings << QStringLiteral("2,5 Volt") << QStringLiteral("5 Volt") << QStringLiteral("10 Volt");
        PolStrings << Translate(QStringLiteral("Unipolar")) << Translate(QStringLiteral("Bipolar"));
    }
    if (!dlg)
        return;
    BasisAdressZeile(*dlg, BasisStr);
    TPropSheet& s = dlg->PropScrollBox();
    DAInt = int32_t(fAnalog->DASpannung);
    VoltCombo = s.AddComboProp(Translate(QStringLiteral("Bereich")), &DAInt, DAStrings, 100);
    PolInt = fAnalog->Unipolar ? 0 : 1;
    ModusCombo = s.AddComboProp(Translate(QStringLiteral("Modus")), &PolInt, PolStrings, 100);
    // One handler serves both boxes, because the limits depend on range and polarity together.
    VoltCombo->OnChange = ModusCombo->OnChange = [this](TProp&) { SpannungChange(); };
}

int TDAC416::DoKonfigDlg()
{
    const int r = TKolterPortInterface::DoKonfigDlg();
    VoltCombo = ModusCombo = nullptr;
    return r;
}

// A box without a choice keeps its present setting. Polarity is stored first and SetDASpannung
// then turns it into pin limits, also with an unchanged range, since the polarity may be new.
void TDAC416::SpannungChange()
{
    const int span = gewaehlt(VoltCombo, 3);
    const int modus = gewaehlt(ModusCombo, 2);
    if (modus >= 0)
        fAnalog->Unipolar = modus == 0;
    fAnalog->SetDASpannung(span >= 0 ? span : int(fAnalog->DASpannung));
    getPinListe();
}

void TDAC416::setKonfigData()
{
    BasisAdresse = HexTextToInt(BasisStr);
    fAnalog->Unipolar = PolInt == 0;
    fAnalog->SetDASpannung(DAInt);
    getPinListe();
    SetBasisAdresse();
    TKolterPortInterface::setKonfigData();
}
