/*
 * Turns the level of a few input pins into outputs through three components: a range test, a
 * one-of-ten selection and a segment pattern. Simuliere and the kernel offered by PassKern both
 * run the same Lauf template, one over the live pins and one over the block fKernE and fKernA, so
 * the logic exists once. The BCD and segment decoders store their outputs in reverse, so the
 * naming methods and Lauf must use the same mirrored index. The address and BCD passes write their
 * outputs each time, while the segment decoder remembers its last code and skips the writes when
 * nothing changed.
 */
#include "components/logic/dekoder.h"

#include "components/logic/logikbits.h"
#include "hardware/bytelist.h"
#include "base/proprows.h"
#include "base/publics.h"
#include "base/translate.h"
#include "base/typedstream.h"

#include <QPainter>

namespace {

QString dekoderHex4(uint32_t v)
{
    // Four is a minimum width: 0x1F becomes "001F", but 0x12345 keeps all five digits.
    return QStringLiteral("%1").arg(v, 4, 16, QLatin1Char('0')).toUpper();
}

void dekoderSchreibeWort(TWriter& w, uint32_t v)
{
    // Splitting by shifts fixes the byte order whatever the host uses: 0x1234 is written as 34 12
    // 00 00.
    const unsigned char b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
    w.Write(b, 4);
}

uint32_t dekoderLeseWort(TReader& r)
{
    unsigned char b[4];
    r.Read(b, 4);
    // Each byte is widened before its shift; as a plain int, a top byte of 0x80 or more would be
    // shifted into the sign bit.
    return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}

// Segments a..g in bits 0..6.
constexpr uint8_t dekoderSegmente[16] = {
    0b0111111, 0b0000110, 0b1011011, 0b1001111, 0b1100110, 0b1101101, 0b1111101, 0b0000111,
    0b1111111, 0b1101111, 0, 0, 0, 0, 0, 0,
};

} // namespace

// --- address decoder ---

TBTAdressdekoder::TBTAdressdekoder()
{
    SetKlassenName(QStringLiteral("TBTAdressdekoder"));
    setBusType(Bus8);
    FrontplattenTyp.clear();
    Praefix = QStringLiteral("ADEC");
    HasteDialog = true;
    WillsteTakt = false;
    HelpContext = 18365;
}

QString TBTAdressdekoder::BiboName() const
{
    return SprachText("Adressdekoder", "Address decoder", "Décodeur\rd´adresses");
}

// The width is not stored anywhere but derived from the number of inputs. An odd count such as 5
// is reported as Bus8, so the check in ReadFromStream then compares 5 with the width of Bus8.
TBusType TBTAdressdekoder::getBusType() const
{
    switch (EingangsAnz()) {
    case 2: return Bus2;
    case 4: return Bus4;
    case 16: return Bus16;
    default: return Bus8;
    }
}

void TBTAdressdekoder::setBusType(TBusType t)
{
    // The pin counts come first because the two naming methods only label pins that already exist.
    SetEingangsAnz(BusBreite(t));
    SetAusgangsAnz(1);
    ErsetzeEingangsnamen();
    ErsetzeAusgangsnamen();
}

void TBTAdressdekoder::ErsetzeEingangsnamen()
{
    for (size_t i = 0; i < E_Pin.size(); ++i)
        E_Pin[i]->Text = QStringLiteral("A%1").arg(i);
}

void TBTAdressdekoder::ErsetzeAusgangsnamen()
{
    for (TBauteilPin* p : A_Pin)
        p->Text = QStringLiteral("CS");
}

void TBTAdressdekoder::Paint(QPainter& aCanvas)
{
    TGrundBT::Paint(aCanvas);
    ZeichneBeschriftung(aCanvas, QStringLiteral("ADEC"), Qt::black);
}

void TBTAdressdekoder::WriteToStream(TWriter& w)
{
    TGrundBT::WriteToStream(w);
    dekoderSchreibeWort(w, LoAddress);
    dekoderSchreibeWort(w, HiAddress);
}

void TBTAdressdekoder::ReadFromStream(TReader& r, uint8_t Version)
{
    TGrundBT::ReadFromStream(r, Version);
    // The pass reads as many address inputs as there are: only the four widths are sound.
    LogikPruefePins(*this, "TBTAdressdekoder", BusBreite(getBusType()), 1);
    // Must mirror the order of WriteToStream: nothing in the record tells the lower bound from the
    // upper one.
    LoAddress = dekoderLeseWort(r);
    HiAddress = dekoderLeseWort(r);
}

int32_t TBTAdressdekoder::ShowDlg()
{
    TLogikDialog dlg(*this, TLogikDialog::TitelName);
    TPropSheet& sheet = dlg.Sheet();
    int32_t typ = getBusType();
    // A new width changes the number of pins, so it is offered only while neither flag is set. The
    // range stays editable even then, because Lauf reads the bounds afresh on every pass.
    const bool mitBreite = !SimLaeuft && !CompiledFlag;
    // The choice comes back in typ and is cast to TBusType below, so the order of the entries must
    // stay matched to that enum.
    if (mitBreite)
        sheet.AddComboProp(Translate(QStringLiteral("Eingänge")), &typ,
                           {QStringLiteral("2"), QStringLiteral("4"), QStringLiteral("8"), QStringLiteral("16")}, 64);
    // The dialog edits these text copies; the bounds themselves stay untouched unless it ends with
    // OK.
    QString von = dekoderHex4(LoAddress);
    QString bis = dekoderHex4(HiAddress);
    sheet.AddRangeProp(Translate(QStringLiteral("Adressbereich")) + QStringLiteral(" [hex]"), &von, &bis, 4);
    dlg.Optionen();
    const int32_t ergebnis = dlg.Zeigen();
    // Only on OK: a range above FFFF from a file would otherwise be cut to its last four digits.
    if (ergebnis == 1) {
        if (mitBreite && typ >= Bus2 && typ <= Bus16)
            setBusType(TBusType(typ));
        LoAddress = HexTextToWord(von);
        HiAddress = HexTextToWord(bis);
    }
    return ergebnis;
}

QString TBTAdressdekoder::HintText() const
{
    return TGrundBT::HintText() + QStringLiteral("\rh") + dekoderHex4(LoAddress) + QStringLiteral(" - h") +
           dekoderHex4(HiAddress);
}

// Both bounds belong to the range: with 0010 to 001F, address 1F drives CS high and 20 drives it
// low. If LoAddress is above HiAddress no address matches and CS stays low. The initial bounds of
// 0 and 0 select address 0 alone.
template <class Z>
void TBTAdressdekoder::Lauf(Z Pins)
{
    const uint32_t a = ZugriffWort(Pins, 0, EingangsAnz());
    Pins.A(0, LoAddress <= a && a <= HiAddress);
}

void TBTAdressdekoder::Simuliere()
{
    Lauf(TPinZugriff{*this});
}

void TBTAdressdekoder::KernLauf(void* Daten)
{
    auto& b = *static_cast<TBTAdressdekoder*>(Daten);
    b.Lauf(TKernZugriff{b.fKernE, b.fKernA});
}

bool TBTAdressdekoder::PassKern(TPassKernBau& Bau)
{
    // Lauf reads EingangsAnz() inputs, so that number has to agree with the pins really present
    // before a kernel is offered.
    if (EingangsAnz() != int32_t(E_Pin.size()) || A_Pin.empty())
        return false;
    return Bau.Anbieten<&KernLauf>(*this, fKernE, fKernA);
}

// --- BCD decoder ---

TBTBCDDekoder::TBTBCDDekoder()
{
    SetKlassenName(QStringLiteral("TBTBCDDekoder"));
    SetEingangsAnz(4);
    SetAusgangsAnz(10);
    FrontplattenTyp.clear();
    Praefix = QStringLiteral("BCD");
    HasteDialog = false;
    WillsteTakt = false;
    HelpContext = 18350;
}

QString TBTBCDDekoder::BiboName() const
{
    return SprachText("BCD-Dekoder", "BCD Decoder", "Décodeur BCD");
}

void TBTBCDDekoder::ErsetzeEingangsnamen()
{
    for (size_t i = 0; i < E_Pin.size(); ++i)
        E_Pin[i]->Text = QStringLiteral("B%1").arg(i);
}

// The names run backwards: with ten outputs, index 0 is D9 and index 9 is D0. Lauf relies on the
// same mirroring.
void TBTBCDDekoder::ErsetzeAusgangsnamen()
{
    const auto n = static_cast<int32_t>(A_Pin.size());
    for (int32_t i = 0; i < n; ++i)
        A_Pin[size_t(i)]->Text = QStringLiteral("D%1").arg(n - 1 - i);
}

void TBTBCDDekoder::Paint(QPainter& aCanvas)
{
    TGrundBT::Paint(aCanvas);
    ZeichneBeschriftung(aCanvas, BiboName(), Qt::black);
}

void TBTBCDDekoder::ReadFromStream(TReader& r, uint8_t Version)
{
    TGrundBT::ReadFromStream(r, Version);
    LogikPruefePins(*this, "TBTBCDDekoder", 4, 10);
}

// Value 3 raises output 9 - 3 = 6, which is the pin named D3. All ten outputs are written on each
// pass, so the previous one falls without extra state, and for 10 to 15 every comparison fails and
// all are low.
template <class Z>
void TBTBCDDekoder::Lauf(Z Pins)
{
    const uint32_t v = ZugriffWort(Pins, 0, 4);
    for (uint32_t i = 0; i < 10; ++i)
        Pins.A(int32_t(9 - i), v == i);
}

void TBTBCDDekoder::Simuliere()
{
    Lauf(TPinZugriff{*this});
}

void TBTBCDDekoder::KernLauf(void* Daten)
{
    auto& b = *static_cast<TBTBCDDekoder*>(Daten);
    b.Lauf(TKernZugriff{b.fKernE, b.fKernA});
}

bool TBTBCDDekoder::PassKern(TPassKernBau& Bau)
{
    // Lauf uses fixed indices, inputs 0 to 3 and outputs 0 to 9, so fewer pins than that rule out
    // the kernel.
    if (E_Pin.size() < 4 || A_Pin.size() < 10)
        return false;
    return Bau.Anbieten<&KernLauf>(*this, fKernE, fKernA);
}

// The levels set here last only until the next pass, which rewrites all ten outputs.
void TBTBCDDekoder::Reset()
{
    LogikAlleAusgaenge(*this, true);
}

// --- 7-segment decoder ---

TBTSeg7Decoder::TBTSeg7Decoder()
{
    SetKlassenName(QStringLiteral("TBTSeg7Decoder"));
    SetEingangsAnz(4);
    SetAusgangsAnz(7);
    FrontplattenTyp.clear();
    Praefix = QStringLiteral("7SDEC");
    HasteDialog = false;
    WillsteTakt = false;
    HelpContext = 18355;
}

QString TBTSeg7Decoder::BiboName() const
{
    return SprachText("7-Segment-\rDekoder", "7-Segment\rDecoder", "Décodeur\r7 segments");
}

uint8_t TBTSeg7Decoder::Segmente(uint32_t Code)
{
    // The test keeps codes above 15 from indexing past the table; they give a blank digit like 10
    // to 15.
    return Code < 16 ? dekoderSegmente[Code] : 0;
}

void TBTSeg7Decoder::ErsetzeEingangsnamen()
{
    for (size_t i = 0; i < E_Pin.size(); ++i)
        E_Pin[i]->Text = QStringLiteral("S%1").arg(i);
}

// Index 0 is named "g" and index 6 "a", the reverse of the bit order in the segment table.
void TBTSeg7Decoder::ErsetzeAusgangsnamen()
{
    const auto n = static_cast<int32_t>(A_Pin.size());
    for (int32_t i = 0; i < n; ++i)
        A_Pin[size_t(i)]->Text = QString(QChar(u'a' + (n - 1 - i)));
}

void TBTSeg7Decoder::Paint(QPainter& aCanvas)
{
    TGrundBT::Paint(aCanvas);
    ZeichneBeschriftung(aCanvas, SprachText("Seg7-Dekoder", "Seg7-Decoder", "Décodeur 7 seg."), Qt::black);
}

void TBTSeg7Decoder::ReadFromStream(TReader& r, uint8_t Version)
{
    TGrundBT::ReadFromStream(r, Version);
    LogikPruefePins(*this, "TBTSeg7Decoder", 4, 7);
}

// Code 1 has the pattern 0b0000110, so bits 1 and 2 raise outputs 5 and 4, the pins named b and c.
template <class Z>
void TBTSeg7Decoder::Lauf(Z Pins)
{
    const uint32_t v = ZugriffWort(Pins, 0, 4);
    // An unchanged code leaves the outputs as they are. The initial -1 equals none of the codes 0
    // to 15, so the first pass always writes.
    if (int32_t(v) == SegmentAlt)
        return;
    const uint8_t seg = Segmente(v);
    for (int32_t s = 0; s < 7; ++s)
        Pins.A(6 - s, (seg >> s) & 1u);
    SegmentAlt = int32_t(v);
}

void TBTSeg7Decoder::Simuliere()
{
    Lauf(TPinZugriff{*this});
}

void TBTSeg7Decoder::KernLauf(void* Daten)
{
    auto& b = *static_cast<TBTSeg7Decoder*>(Daten);
    b.Lauf(TKernZugriff{b.fKernE, b.fKernA});
}

bool TBTSeg7Decoder::PassKern(TPassKernBau& Bau)
{
    if (E_Pin.size() < 4 || A_Pin.size() < 7)
        return false;
    return Bau.Anbieten<&KernLauf>(*this, fKernE, fKernA);
}

void TBTSeg7Decoder::Reset()
{
    LogikAlleAusgaenge(*this, true);
    // Forgetting the code is what makes the next pass write again. Otherwise a code equal to the
    // one before the reset would be skipped and the outputs would keep the levels set above.
    SegmentAlt = -1;
}
