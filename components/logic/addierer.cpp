/*
 * Computes binary sums and magnitude comparisons of two words read from parallel input pins, with
 * one table entry for each width. Each class writes its logic once, as a template over a pin
 * access object. Simuliere runs it on the component's pins, and KernLauf runs the same code
 * through the access pointers that PassKern offered for the pass kernel. The results depend on the
 * present inputs alone, so no state is carried between passes. The pin counts follow from the bit
 * width, and the names, the checks after loading and the kernel rely on the same layout.
 */
#include "components/logic/addierer.h"

#include "components/logic/logikregister.h"

#include "components/logic/logikbits.h"

#include <QPainter>

namespace {

// The bit width drives the pin layout: 2 bits give the five inputs A0, A1, B0, B1 and C0 and three
// outputs. The groups of three strings are German, English and French.
const TAddiererArt addiererADD2{"TBTADD2", 2, {"2ADD", "2ADD", "2ADD"},
                                {"Addierer (2)", "Full Adder", "Additionneur"},
                                {"2-bit-Volladdierer", "Full adder (2 bit)", "Additionneur\rcomplet 2 bits"}};
const TAddiererArt addiererADD4{"TBTADD4", 4, {"4ADD", "4ADD", "4ADD"},
                                {"Addierer (4)", "Full adder (4)", "Additionneur (4)"},
                                {"4-bit-Volladdierer", "Full adder (4 bit)", "Additionneur\rcomplet 4 bits"}};
const TAddiererArt addiererADD8{"TBTADD8", 8, {"8ADD", "8ADD", "8ADD"},
                                {"Addierer (8)", "Full Adder (8)", "Additionneur (8)"},
                                {"8-bit-Volladdierer", "Full adder (8 bit)", "Additionneur\rcomplet 8 bits"}};
const TAddiererArt addiererVGL4{"TBTVGL4", 4, {"VGL", "CMP", "CMP"},
                                {"Vergleicher (4)", "Comparator (4)", "Comparateur (4)"},
                                {"4-bit Vergleicher", "Comparator (4 bit)", "Comparateur\r4 bits"}};
const TAddiererArt addiererVGL8{"TBTVGL8", 8, {"VGL", "CMP", "CMP"},
                                {"Vergleicher (8)", "Comparator (8)", "Comparateur (8)"},
                                {"8-bit Vergleicher", "Comparator (8 bit)", "Comparateur\r8 bits"}};

void addiererEinrichten(TIOBauteil& B, const TAddiererArt& Art, int32_t Eingaenge, int32_t Ausgaenge, int32_t Hilfe)
{
    B.SetEingangsAnz(Eingaenge);
    B.SetAusgangsAnz(Ausgaenge);
    B.FrontplattenTyp.clear();
    // The prefix is picked when the component is created and then stored, while the library name
    // is worked out at each call.
    B.Praefix = SprachText(Art.Praefix[0], Art.Praefix[1], Art.Praefix[2]);
    B.HasteDialog = false;
    B.WillsteTakt = false;
    B.HelpContext = Hilfe;
}

// "A0".."An-1", "B0".."Bn-1", then the given tail.
void addiererEingangsNamen(TIOBauteil& B, int32_t Bits, std::initializer_list<const char*> Rest)
{
    for (size_t i = 0; i < B.E_Pin.size(); ++i) {
        const auto k = static_cast<int32_t>(i);
        // With 4 bits, pin 5 lies in the second half and becomes "B1", and pin 8 takes the first
        // name of the tail. Pins beyond the tail keep their text.
        if (k < 2 * Bits)
            B.E_Pin[i]->Text = QStringLiteral("%1%2").arg(k < Bits ? QLatin1Char('A') : QLatin1Char('B')).arg(k % Bits);
        else if (size_t(k - 2 * Bits) < Rest.size())
            B.E_Pin[i]->Text = QString::fromLatin1(Rest.begin()[k - 2 * Bits]);
    }
}

// The constructor that takes a class name searches this list, and the library rows are made from
// it, so a new width has to be entered here as well.
const TAddiererArt* const addiererArten[] = {&addiererADD2, &addiererADD4, &addiererADD8};

const TAddiererArt* const vergleicherArten[] = {&addiererVGL4, &addiererVGL8};

} // namespace

// --- adders ---

TBTAddierer::TBTAddierer(const TAddiererArt& Art) : fArt(Art), fBits(Art.Bits)
{
    SetKlassenName(QString::fromLatin1(Art.Klasse));
    addiererEinrichten(*this, Art, 2 * fBits + 1, fBits + 1, 18375);
}

QString TBTAddierer::BiboName() const
{
    return SprachText(fArt.Bibo[0], fArt.Bibo[1], fArt.Bibo[2]);
}

void TBTAddierer::ErsetzeEingangsnamen()
{
    addiererEingangsNamen(*this, fBits, {"C0"});
}

void TBTAddierer::ErsetzeAusgangsnamen()
{
    const auto n = static_cast<int32_t>(A_Pin.size());
    // The outputs are named from the top bit down: with 4 bits, pin 0 is the carry "C4", pin 1 is
    // "S3" and pin 4 is "S0". Lauf has to write its bits in the same order.
    for (int32_t i = 0; i < n; ++i)
        A_Pin[size_t(i)]->Text = i == 0 ? QStringLiteral("C%1").arg(n - 1) : QStringLiteral("S%1").arg(n - 1 - i);
}

void TBTAddierer::Paint(QPainter& aCanvas)
{
    TGrundBT::Paint(aCanvas);
    ZeichneBeschriftung(aCanvas, SprachText(fArt.Titel[0], fArt.Titel[1], fArt.Titel[2]), Qt::black);
}

void TBTAddierer::ReadFromStream(TReader& r, uint8_t Version)
{
    TGrundBT::ReadFromStream(r, Version);
    // The inputs are both words plus the carry in, the outputs the sum bits plus the carry out.
    // Lauf addresses pins by these fixed positions.
    LogikPruefePins(*this, fArt.Klasse, 2 * fBits + 1, fBits + 1);
}

template <class Z>
void TBTAddierer::Lauf(Z Pins, int32_t Oben)
{
    // Oben is the index of the S0 pin, the last output. The sum cannot overflow: 8 bits give at
    // most 255 + 255 + 1 = 511, which fits the nine outputs. With 4 bits, 9 + 8 + 1 = 18 sets the
    // carry and S1, that is 16 + 2.
    const uint32_t a = ZugriffWort(Pins, 0, fBits);
    const uint32_t b = ZugriffWort(Pins, fBits, fBits);
    const uint32_t s = a + b + uint32_t(Pins.E(2 * fBits));
    // S0..Sn-1 and the carry as bit n, top to bottom.
    ZugriffSetzeWort(Pins, Oben, s, fBits + 1);
}

void TBTAddierer::Simuliere()
{
    Lauf(TPinZugriff{*this}, AusgangsAnz() - 1);
}

void TBTAddierer::KernLauf(void* Daten)
{
    // The type is lost in the void pointer, so Daten must point to the TBTAddierer itself.
    auto& b = *static_cast<TBTAddierer*>(Daten);
    // fBits equals the AusgangsAnz() - 1 that Simuliere passes, because PassKern accepts only
    // fBits + 1 outputs.
    b.Lauf(TKernZugriff{b.fKernE, b.fKernA}, b.fBits);
}

bool TBTAddierer::PassKern(TPassKernBau& Bau)
{
    // The kernel run uses fixed pin indices up to 2 * fBits. A component with other pin counts is
    // therefore not offered and is left to Simuliere.
    if (E_Pin.size() != size_t(2 * fBits + 1) || A_Pin.size() != size_t(fBits + 1) || AusgangsAnz() != int32_t(A_Pin.size()))
        return false;
    return Bau.Anbieten<&KernLauf>(*this, fKernE, fKernA);
}

void TBTAddierer::Reset()
{
    // All outputs go low, the carry included, until the next step computes them from the inputs.
    LogikAlleAusgaenge(*this, false);
}

// --- comparators ---

TBTVergleicher::TBTVergleicher(const TAddiererArt& Art) : fArt(Art), fBits(Art.Bits)
{
    SetKlassenName(QString::fromLatin1(Art.Klasse));
    addiererEinrichten(*this, Art, 2 * fBits + 3, 3, 18380);
}

QString TBTVergleicher::BiboName() const
{
    return SprachText(fArt.Bibo[0], fArt.Bibo[1], fArt.Bibo[2]);
}

void TBTVergleicher::ErsetzeEingangsnamen()
{
    addiererEingangsNamen(*this, fBits, {"A<B", "A>B", "A=B"});
}

void TBTVergleicher::ErsetzeAusgangsnamen()
{
    // The order has to agree with A_Gleich, A_Groesser and A_Kleiner, the indices Lauf writes to.
    const char* const namen[] = {"A=B", "A>B", "A<B"};
    for (size_t i = 0; i < A_Pin.size() && i < 3; ++i)
        A_Pin[i]->Text = QString::fromLatin1(namen[i]);
}

void TBTVergleicher::Paint(QPainter& aCanvas)
{
    TGrundBT::Paint(aCanvas);
    ZeichneBeschriftung(aCanvas, SprachText(fArt.Titel[0], fArt.Titel[1], fArt.Titel[2]), Qt::black);
}

void TBTVergleicher::ReadFromStream(TReader& r, uint8_t Version)
{
    TGrundBT::ReadFromStream(r, Version);
    LogikPruefePins(*this, fArt.Klasse, 2 * fBits + 3, 3);
}

template <class Z>
void TBTVergleicher::Lauf(Z Pins)
{
    const uint32_t a = ZugriffWort(Pins, 0, fBits);
    const uint32_t b = ZugriffWort(Pins, fBits, fBits);
    bool kleiner = a < b;
    bool groesser = a > b;
    bool gleich = false;
    // The cascade inputs count only when both words are equal, so a stage for the higher bits can
    // take over the result of the lower ones. For 0x53 and 0x57 in two 4-bit stages, the low stage
    // finds 3 < 7, the high stage finds 5 = 5 and passes "A<B" on.
    if (a == b) {
        const int32_t k = 2 * fBits;
        const bool kk = Pins.E(k);     // cascade "A<B"
        const bool kg = Pins.E(k + 1); // cascade "A>B"
        const bool kgl = Pins.E(k + 2); // cascade "A=B"
        // Exactly one result is true for every input pattern. "A=B" wins over the other two, "A>B"
        // wins over "A<B", and with all three low the words count as equal, so a single stage
        // works with its cascade inputs at low.
        gleich = kgl || (!kk && !kg);
        kleiner = kk && !kgl && !kg;
        groesser = kg && !kgl;
    }
    Pins.A(A_Kleiner, kleiner);
    Pins.A(A_Groesser, groesser);
    Pins.A(A_Gleich, gleich);
}

void TBTVergleicher::Simuliere()
{
    Lauf(TPinZugriff{*this});
}

void TBTVergleicher::KernLauf(void* Daten)
{
    auto& b = *static_cast<TBTVergleicher*>(Daten);
    b.Lauf(TKernZugriff{b.fKernE, b.fKernA});
}

bool TBTVergleicher::PassKern(TPassKernBau& Bau)
{
    // The three cascade inputs follow the two words, which makes 11 inputs for 4 bits and 19 for
    // 8. Lauf reads up to index 2 * fBits + 2, so other counts are refused.
    if (E_Pin.size() != size_t(2 * fBits + 3) || A_Pin.size() != size_t(3) || AusgangsAnz() != int32_t(A_Pin.size()))
        return false;
    return Bau.Anbieten<&KernLauf>(*this, fKernE, fKernA);
}

void TBTVergleicher::Reset()
{
    // "A=B" goes low too, although equal inputs would set it. The next step restores the rule that
    // one output is high.
    LogikAlleAusgaenge(*this, false);
}


TBTAddierer::TBTAddierer(std::string_view Klasse) : TBTAddierer(VarianteVon(addiererArten, Klasse)) {}

std::vector<TBauteilZeile> AddiererZeilen() { return VariantenZeilen<TBTAddierer, addiererArten>("arithm.bib"); }

// Finds the table entry by class name and passes it to the main constructor, which does all the
// setting up.
TBTVergleicher::TBTVergleicher(std::string_view Klasse) : TBTVergleicher(VarianteVon(vergleicherArten, Klasse)) {}

std::vector<TBauteilZeile> VergleicherZeilen()
{
    return VariantenZeilen<TBTVergleicher, vergleicherArten>("arithm.bib");
}
