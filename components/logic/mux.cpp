/*
 * Routes logic levels by a select word and switches lines onto a shared bus. The multiplexers and
 * the demultiplexers are one class each, whose pin counts, names and captions follow from a table
 * entry, passed in or found by class name. Their pass is the template Lauf, reached in two ways:
 * Simuliere runs it over the component's pins, KernLauf over the kernel block that PassKern
 * offers. The bus driver has no table; its width is read back from its input count, so pin counts
 * and labels must change together.
 */
#include "components/logic/mux.h"

#include "components/logic/logikregister.h"

#include "components/logic/logikbits.h"
#include "base/proprows.h"
#include "base/translate.h"
#include "base/typedstream.h"

#include <QPainter>

namespace {

// Auswahlbits fixes the layout: 3 gives 1 + 3 + 8 = 12 inputs. It must stay within 1 to 4, because
// the kernel blocks in the classes are sized for 4 select inputs. The entries need static
// lifetime, since a component keeps a reference to its own.
const TMuxArt muxMUX2{"TBTMUX2", "2MUX", 1, "Mux (2)", {"2-Kanal\rMultiplexer", "2-Channel\rMultiplexer", "Multiplexeur\r2 canaux"}};
const TMuxArt muxMUX4{"TBTMUX4", "4MUX", 2, "Mux (4)", {"4-Kanal\rMultiplexer", "4-Channel\rMultiplexer", "Multiplexeur\r4 canaux"}};
const TMuxArt muxMUX8{"TBTMUX8", "8MUX", 3, "Mux (8)", {"8-Kanal\rMultiplexer", "8-Channel\rMultiplexer", "Multplixeur\r8 canaux"}};
const TMuxArt muxMUX16{"TBTMUX16", "16MUX", 4, "Mux (16)",
                       {"16-Kanal\rMultiplexer", "16-Channel\rMultiplexer", "Multiplexeur\r16 canaux"}};
// For the demultiplexers the same field gives the outputs: 3 means 1 + 3 = 4 inputs and 1 << 3 = 8
// outputs.
const TMuxArt muxDMUX2{"TBTDMUX2", "2DMX", 1, "DMux",
                       {"2-Kanal\rDemultiplexer", "2-Channel\rDemultiplexer", "Démultiplexeur\r2 canaux"}};
const TMuxArt muxDMUX4{"TBTDMUX4", "4DMX", 2, "DMux (4)",
                       {"4-Kanal\rDemultiplexer", "4-Channel\rDemultiplexer", "Démultiplexeur\r4 canaux"}};
const TMuxArt muxDMUX8{"TBTDMUX8", "8DMX", 3, "DMux (8)",
                       {"8-Kanal\rDemultiplexer", "8-Channel\rDemultiplexer", "Démultiplexeur\r8 canaux"}};
const TMuxArt muxDMUX16{"TBTDMUX16", "16DMX", 4, "DMux (16)",
                        {"16-Kanal\rDemultiplexer", "16-Channel\rDemultiplexer", "Démultiplexeur\r16 canaux"}};

// Select inputs follow EN; a damaged record's extra pins get the data labels.
void muxAuswahlNamen(TIOBauteil& B, int32_t Auswahlbits)
{
    for (size_t i = 0; i < B.E_Pin.size(); ++i) {
        // With two select bits pin 0 is EN, pins 1 and 2 are S0 and S1, and pin 3 becomes D0 (3 -
        // 1 - 2).
        const auto k = static_cast<int32_t>(i);
        if (k == 0)
            B.E_Pin[i]->Text = QStringLiteral("EN");
        else if (k <= Auswahlbits)
            B.E_Pin[i]->Text = QStringLiteral("S%1").arg(k - 1);
        else
            B.E_Pin[i]->Text = QStringLiteral("D%1").arg(k - 1 - Auswahlbits);
    }
}

// The lookup by class name and the palette rows both take this array, so a new variant has to be
// entered here as well.
const TMuxArt* const muxArten[] = {&muxMUX2, &muxMUX4, &muxMUX8, &muxMUX16};

const TMuxArt* const demuxArten[] = {&muxDMUX2, &muxDMUX4, &muxDMUX8, &muxDMUX16};

} // namespace

int32_t BusBreite(TBusType t)
{
    // Relies on the enum running from 0 in steps of one: Bus2 is 0 and gives 2, Bus16 is 3 and
    // gives 2 << 3 = 16.
    return 2 << int32_t(t);
}

// --- multiplexers ---

TBTMultiplexer::TBTMultiplexer(const TMuxArt& Art) : fArt(Art), fAuswahlbits(Art.Auswahlbits)
{
    SetKlassenName(QString::fromLatin1(Art.Klasse));
    SetEingangsAnz(1 + fAuswahlbits + (1 << fAuswahlbits));
    SetAusgangsAnz(2);
    FrontplattenTyp.clear();
    Praefix = QString::fromLatin1(Art.Praefix);
    HasteDialog = false;
    WillsteTakt = false;
    HelpContext = 27000;
}

QString TBTMultiplexer::BiboName() const
{
    return SprachText(fArt.Bibo[0], fArt.Bibo[1], fArt.Bibo[2]);
}

void TBTMultiplexer::ErsetzeEingangsnamen()
{
    muxAuswahlNamen(*this, fAuswahlbits);
}

void TBTMultiplexer::ErsetzeAusgangsnamen()
{
    const auto n = static_cast<int32_t>(A_Pin.size());
    // The last output is Q, matching Lauf, which writes Q to output 1 and its inverse to output 0.
    for (int32_t i = 0; i < n; ++i)
        A_Pin[size_t(i)]->Text = i == n - 1 ? QStringLiteral("Q") : QStringLiteral("/Q");
}

void TBTMultiplexer::Paint(QPainter& aCanvas)
{
    TGrundBT::Paint(aCanvas);
    // Decoded as Latin-1, one character per byte, so the captions in the table have to stay plain
    // ASCII.
    ZeichneBeschriftung(aCanvas, QString::fromLatin1(fArt.Titel), Qt::black);
}

void TBTMultiplexer::ReadFromStream(TReader& r, uint8_t Version)
{
    TGrundBT::ReadFromStream(r, Version);
    // Lauf computes its pin indexes from fAuswahlbits, not from the pins present, so the loaded
    // counts are held against the variant once the base reader has run.
    LogikPruefePins(*this, fArt.Klasse, 1 + fAuswahlbits + (1 << fAuswahlbits), 2);
}

// The data pins start behind the select pins: with two select bits and a select word of 2, Q takes
// pin 1 + 2 + 2 = 5, labelled D2. With EN low neither select nor data pins are read.
template <class Z>
void TBTMultiplexer::Lauf(Z Pins)
{
    bool q = false;
    if (Pins.E(0)) {
        const uint32_t sel = ZugriffWort(Pins, 1, fAuswahlbits);
        q = Pins.E(1 + fAuswahlbits + int32_t(sel));
    }
    Pins.A(1, q);  // Q, drawn on top
    Pins.A(0, !q); // /Q
}

void TBTMultiplexer::Simuliere()
{
    Lauf(TPinZugriff{*this});
}

void TBTMultiplexer::KernLauf(void* Daten)
{
    auto& b = *static_cast<TBTMultiplexer*>(Daten);
    b.Lauf(TKernZugriff{b.fKernE, b.fKernA});
}

bool TBTMultiplexer::PassKern(TPassKernBau& Bau)
{
    // The kernel block has arrays of fixed size and Lauf uses fixed indexes, so a component whose
    // pins differ from the variant's layout offers no kernel.
    if (E_Pin.size() != size_t(1 + fAuswahlbits + (1 << fAuswahlbits)) || A_Pin.size() != 2)
        return false;
    return Bau.Anbieten<&KernLauf>(*this, fKernE, fKernA);
}

void TBTMultiplexer::Reset()
{
    // The same levels that a pass with EN low puts out.
    SetBoolean(1, false);
    SetBoolean(0, true);
}

// --- demultiplexers ---

TBTDemultiplexer::TBTDemultiplexer(const TMuxArt& Art) : fArt(Art), fAuswahlbits(Art.Auswahlbits)
{
    SetKlassenName(QString::fromLatin1(Art.Klasse));
    SetEingangsAnz(1 + fAuswahlbits);
    SetAusgangsAnz(1 << fAuswahlbits);
    FrontplattenTyp.clear();
    Praefix = QString::fromLatin1(Art.Praefix);
    HasteDialog = false;
    WillsteTakt = false;
    HelpContext = 27000;
}

QString TBTDemultiplexer::BiboName() const
{
    return SprachText(fArt.Bibo[0], fArt.Bibo[1], fArt.Bibo[2]);
}

void TBTDemultiplexer::ErsetzeEingangsnamen()
{
    muxAuswahlNamen(*this, fAuswahlbits);
}

void TBTDemultiplexer::ErsetzeAusgangsnamen()
{
    const auto n = static_cast<int32_t>(A_Pin.size());
    for (int32_t i = 0; i < n; ++i)
        A_Pin[size_t(i)]->Text = QStringLiteral("Q%1").arg(n - 1 - i);
}

void TBTDemultiplexer::Paint(QPainter& aCanvas)
{
    TGrundBT::Paint(aCanvas);
    ZeichneBeschriftung(aCanvas, QString::fromLatin1(fArt.Titel), Qt::black);
}

void TBTDemultiplexer::ReadFromStream(TReader& r, uint8_t Version)
{
    TGrundBT::ReadFromStream(r, Version);
    LogikPruefePins(*this, fArt.Klasse, 1 + fAuswahlbits, 1 << fAuswahlbits);
}

// Writes the outputs only when the selection differs from SAlt, so SAlt must describe what the
// outputs show. EN low counts as selection -1, which matches no index and turns every output low.
// With four outputs (Oben is 3) and selection 1, output 3 - 1 = 2 goes high, the pin labelled Q1.
template <class Z>
void TBTDemultiplexer::Lauf(Z Pins, int32_t Oben)
{
    const int32_t s = Pins.E(0) ? int32_t(ZugriffWort(Pins, 1, fAuswahlbits)) : -1;
    if (s == SAlt)
        return;
    const int32_t oben = Oben;
    for (int32_t i = 0; i <= oben; ++i)
        Pins.A(oben - i, s == i);
    SAlt = s;
}

void TBTDemultiplexer::Simuliere()
{
    Lauf(TPinZugriff{*this}, AusgangsAnz() - 1);
}

void TBTDemultiplexer::KernLauf(void* Daten)
{
    auto& b = *static_cast<TBTDemultiplexer*>(Daten);
    b.Lauf(TKernZugriff{b.fKernE, b.fKernA}, (1 << b.fAuswahlbits) - 1);
}

bool TBTDemultiplexer::PassKern(TPassKernBau& Bau)
{
    // Simuliere takes the top output from AusgangsAnz, KernLauf from fAuswahlbits; the last test
    // ensures that both arrive at the same index.
    if (E_Pin.size() != size_t(1 + fAuswahlbits) || A_Pin.size() != size_t(1 << fAuswahlbits) ||
        AusgangsAnz() != int32_t(A_Pin.size()))
        return false;
    return Bau.Anbieten<&KernLauf>(*this, fKernE, fKernA);
}

void TBTDemultiplexer::Reset()
{
    LogikAlleAusgaenge(*this, false);
    // Belongs with the low outputs: a first pass with EN low finds nothing to change, one with EN
    // high writes the whole row.
    SAlt = -1;
}


// --- bus driver ---

TBTBustreiber::TBTBustreiber()
{
    SetKlassenName(QStringLiteral("TBTBustreiber"));
    setBusType(Bus8);
    FrontplattenTyp.clear();
    Praefix = QStringLiteral("DBus");
    HasteDialog = true;
    WillsteTakt = false;
    HelpContext = 18360;
}

QString TBTBustreiber::BiboName() const
{
    return SprachText("Bustreiber\rdigital", "Digital bus\rdriver", "Driver\rbus digital");
}

TBusType TBTBustreiber::getBusType() const
{
    switch (EingangsAnz()) {
    case 3: return Bus2;
    case 5: return Bus4;
    case 17: return Bus16;
    // A record with 7 inputs therefore counts as Bus8 and is held against 9 inputs and 8 outputs
    // when it is read.
    default: return Bus8;
    }
}

void TBTBustreiber::setBusType(TBusType t)
{
    const int32_t n = BusBreite(t);
    SetEingangsAnz(n + 1);
    SetAusgangsAnz(n);
    // EN is the last input and moves with the width: input 8 is EN on 8 lines but D8 on 16, so the
    // labels are renewed after the counts.
    ErsetzeEingangsnamen();
    ErsetzeAusgangsnamen();
}

void TBTBustreiber::ErsetzeEingangsnamen()
{
    const auto n = static_cast<int32_t>(E_Pin.size());
    for (int32_t i = 0; i < n; ++i)
        E_Pin[size_t(i)]->Text = i == n - 1 ? QStringLiteral("EN") : QStringLiteral("D%1").arg(i);
}

void TBTBustreiber::ErsetzeAusgangsnamen()
{
    const auto n = static_cast<int32_t>(A_Pin.size());
    // Labels run against the index: of 8 outputs, output 7 is D0 and output 0 is D7.
    for (int32_t i = 0; i < n; ++i)
        A_Pin[size_t(i)]->Text = QStringLiteral("D%1").arg(n - 1 - i);
}

void TBTBustreiber::Paint(QPainter& aCanvas)
{
    TGrundBT::Paint(aCanvas);
    ZeichneBeschriftung(aCanvas, QStringLiteral("DBus"), Qt::black);
}

void TBTBustreiber::ReadFromStream(TReader& r, uint8_t Version)
{
    TGrundBT::ReadFromStream(r, Version);
    // The pass reads EN behind the last data input: only the four layouts are sound.
    const int32_t n = BusBreite(getBusType());
    LogikPruefePins(*this, "TBTBustreiber", n + 1, n);
}

int32_t TBTBustreiber::ShowDlg()
{
    TLogikDialog dlg(*this, TLogikDialog::TitelBiboName);
    // An integer copy for the combo box, whose entries stand in enum order, so index 3 is Bus16.
    int32_t typ = getBusType();
    dlg.Sheet().AddComboProp(Translate(QStringLiteral("Kanäle")), &typ,
                             {QStringLiteral("2"), QStringLiteral("4"), QStringLiteral("8"), QStringLiteral("16")}, 64);
    const int32_t ergebnis = dlg.Zeigen();
    // Keeps a value outside 0 to 3 away from BusBreite, which shifts by it.
    if (typ >= Bus2 && typ <= Bus16)
        setBusType(TBusType(typ));
    return ergebnis;
}

// Shared by Reset and the pass with EN low, so both leave the same level on the net.
void TBTBustreiber::Loslassen()
{
    // +0.0 on the net: an inverted output is negated on the way out, so it gets -0.0.
    for (int32_t i = 0; i < AusgangsAnz(); ++i)
        SetExtended(i, A_Pin[size_t(i)]->Invertiert ? -0.0L : 0.0L);
}

void TBTBustreiber::Simuliere()
{
    // Also the input index of EN, as there is one input more than outputs; setBusType sets the
    // counts that way and ReadFromStream checks them.
    const int32_t n = AusgangsAnz();
    if (!GetBoolean(n)) {
        Loslassen();
        return;
    }
    // Input and output of one line share a label, not an index: with 8 lines D2 goes from input 2
    // to output 5.
    for (int32_t j = 0; j < n; ++j)
        SetBoolean(n - 1 - j, GetBoolean(j));
}

void TBTBustreiber::Reset()
{
    Loslassen();
}

TBTMultiplexer::TBTMultiplexer(std::string_view Klasse) : TBTMultiplexer(VarianteVon(muxArten, Klasse)) {}

std::vector<TBauteilZeile> MultiplexerZeilen() { return VariantenZeilen<TBTMultiplexer, muxArten>("mux.bib"); }

TBTDemultiplexer::TBTDemultiplexer(std::string_view Klasse) : TBTDemultiplexer(VarianteVon(demuxArten, Klasse)) {}

std::vector<TBauteilZeile> DemultiplexerZeilen() { return VariantenZeilen<TBTDemultiplexer, demuxArten>("mux.bib"); }
