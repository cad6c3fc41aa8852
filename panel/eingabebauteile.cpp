/*
 * Two circuit parts without inputs that carry what a user picks or types on the front panel into
 * the simulation. SetFrontplattenPointer ties a part to its panel element, and Reset prepares it
 * for a run. From then on the two differ: the selection list is polled, with Simuliere comparing
 * the element's index with the last one written, while the numeric field calls back through
 * fOnSetWert and its output is set at that moment. The number of list entries also decides how
 * many digital outputs the selection part has. Every access copes with a missing element, and both
 * destructors clear the callback they left in it.
 */
#include "panel/eingabebauteile.h"

#include "base/propdialog.h"
#include "base/proprows.h"
#include "base/translate.h"
#include "base/typedstream.h"
#include "core/bauteilhilfen.h"
#include "core/klassenregister.h"
#include "panel/design.h"
#include "panel/elementklassen.h"
#include "panel/elements/auswahlliste.h"
#include "panel/elements/eingabefeld.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPainter>
#include <QStringList>
#include <limits>

namespace {

const TBauteilZeile eingabeKlassen[] = {
    {"TBTAuswahlliste", &NeuesBauteil<TBTAuswahlliste>, "bedien_d.bib"},
    {"TBTNumEingabe", &NeuesBauteil<TBTNumEingabe>, "bedien_a.bib"},
};

// The first two names are those the part constructors store in FrontplattenTyp, so a change has to
// be made in both places.
const TElementZeile eingabeElemente[] = {
    {"TAuswahlliste", &TKlassenRegister<TFP_Element, TDesign*>::Neu<TAuswahlliste>},
    {"TNumEingabe", &TKlassenRegister<TFP_Element, TDesign*>::Neu<TNumEingabe>},
    {"TFP_Str_Edit", &TKlassenRegister<TFP_Element, TDesign*>::Neu<TFP_Str_Edit>},
};

// No index is this: the first pass of a run always writes.
constexpr int32_t eingabeKeinStand = std::numeric_limits<int32_t>::min();

QRect eingabeFeld(const TIOBauteil& B, int Breite, int Hoehe)
{
    // Centres the symbol in the housing: with edges 10 and 110 the centre is 60, and a width of 52
    // starts at 34.
    const int cx = (B.Gehaeuse.Left + B.Gehaeuse.Right) / 2;
    const int cy = (B.Gehaeuse.Top + B.Gehaeuse.Bottom) / 2;
    return QRect(cx - Breite / 2, cy - Hoehe / 2, Breite, Hoehe);
}

} // namespace

void RegisterEingabeBauteile()
{
    RegisterBauteile(eingabeKlassen);
    ElementKlassen().Register(eingabeElemente);
}

TAuswahlliste* TBTAuswahlliste::Liste() const { return fListe.data(); }
TNumEingabe* TBTNumEingabe::Feld() const { return fFeld.data(); }

// --- selection list ---

TBTAuswahlliste::TBTAuswahlliste()
{
    SetKlassenName(QStringLiteral("TBTAuswahlliste"));
    SetEingangsAnz(0);
    SetAusgangsAnz(5);
    FrontplattenTyp = QStringLiteral("TAuswahlliste");
    Praefix = QStringLiteral("LI");
    HelpContext = 18125;
    HasteDialog = true;
}

TBTAuswahlliste::~TBTAuswahlliste()
{
    // The callback holds this part's address, so an element that outlives the part must not keep
    // it.
    if (TAuswahlliste* l = fListe.data())
        l->OnItemCountChange = nullptr;
}

QString TBTAuswahlliste::BiboName() const
{
    return SprachText("Auswahlliste\rhexadezimal", "HEX selection", "Sélection HEX");
}

void TBTAuswahlliste::ErsetzeAusgangsnamen()
{
    // Outputs are kept bottom first: "$" lowest, "Z" or "D0" on top.
    const auto n = int32_t(A_Pin.size());
    if (n == 0)
        return;
    A_Pin[0]->Text = QStringLiteral("$");
    if (n == 2) {
        A_Pin[1]->Text = QStringLiteral("Z");
        return;
    }
    // D0 goes to the last pin and higher bits move down towards "$": with five pins, D0 is pin 4
    // and D3 is pin 1. Simuliere uses the same mapping, so both must change together.
    for (int32_t k = 0; k < n - 1; ++k)
        A_Pin[size_t(n - 1 - k)]->Text = QStringLiteral("D") + QString::number(k);
}

void TBTAuswahlliste::ReadFromStream(TReader& r, uint8_t Version)
{
    TBTFront::ReadFromStream(r, Version);
    // Checked after the base class has read the record, because the pin counts come from there.
    // Simuliere needs the text output and at least one index output.
    if (EingangsAnz() != 0 || AusgangsAnz() < 2)
        throw EReadError(QStringLiteral("TBTAuswahlliste: %1 Eingänge, %2 Ausgänge").arg(EingangsAnz()).arg(AusgangsAnz()));
}

void TBTAuswahlliste::SetFrontplattenPointer(TFrontElement* P)
{
    // The old element is released before the new one is tied in, otherwise its entry changes would
    // go on resizing this part. An element of another class leaves fListe null.
    if (TAuswahlliste* alt = fListe.data())
        alt->OnItemCountChange = nullptr;
    TBTFront::SetFrontplattenPointer(P);
    fListe = dynamic_cast<TAuswahlliste*>(P);
    if (TAuswahlliste* l = fListe.data())
        l->OnItemCountChange = [this](TAuswahlliste*) { ComboItemCountChange(); };
}

void TBTAuswahlliste::ComboItemCountChange()
{
    if (Analog())
        return;
    const TAuswahlliste* l = fListe.data();
    const int32_t eintraege = l ? l->Combobox->count() : 0;
    // Starts at two data outputs, so a digital part has at least three pins and two remain the
    // mark of the analogue form. Four entries fit in two bits; five need three, giving four pins
    // with the text output. Growth stops at MaxAusgaenge - 1 data outputs.
    int32_t daten = 2;
    while (daten < MaxAusgaenge - 1 && eintraege > (int32_t(1) << daten))
        ++daten;
    SetAusgangsAnz(daten + 1);
}

void TBTAuswahlliste::Reset()
{
    // Done before the null check, so the old index is forgotten even while no list is attached.
    StandAlt = eingabeKeinStand;
    TAuswahlliste* l = fListe.data();
    if (!l)
        return;
    // The opened list shows every entry without scrolling.
    l->Combobox->setMaxVisibleItems(std::max(1, l->Combobox->count()));
    SetString(0, l->Combobox->currentText());
}

void TBTAuswahlliste::Simuliere()
{
    TAuswahlliste* l = fListe.data();
    if (!l)
        return;
    const int32_t i = l->Stand;
    // Pins are written only when the index changes; a changed text under the same index does not
    // reach output 0 until the next Reset.
    if (i == StandAlt)
        return;
    SetString(0, l->Combobox->currentText());
    const auto n = int32_t(A_Pin.size());
    // The analogue output takes the index as a number. In digital form with five pins, index 5
    // (binary 0101) sets D0 and D2, which are pins 4 and 2. From bit 31 on the sign is used, since
    // a shift by the full width of int32_t would be undefined.
    if (n == 2) {
        SetExtended(1, i);
    } else {
        // Bit k of the index on "Dk"; nothing selected (-1) sets every bit.
        for (int32_t k = 0; k < n - 1; ++k)
            SetBoolean(n - 1 - k, k < 31 ? ((i >> k) & 1) != 0 : i < 0);
    }
    StandAlt = i;
}

int32_t TBTAuswahlliste::ShowDlg()
{
    Default_Dlg->Caption = BiboName();
    Default_Dlg->HelpContext = HelpContext;
    // The dialog row gets the address of this variable, so it must live until ShowModal returns.
    // The outputs change only on result 1.
    int32_t wahl = Analog() ? 1 : 0;
    Default_Dlg->PropScrollBox().AddComboProp(
        SprachText("Ausgang", "Output", "Sortie"), &wahl,
        QStringList{SprachText("Digital", "Digital", "Digitale"), SprachText("Analog", "Analogue", "Analogique")}, 120);
    const int32_t ergebnis = Default_Dlg->ShowModal();
    if (ergebnis == 1) {
        if (wahl == 1) {
            SetAusgangsAnz(2);
        } else {
            // Leaves the two-pin analogue form first; ComboItemCountChange would otherwise return
            // at its Analog() test and not fit the pins to the entries.
            SetAusgangsAnz(3);
            ComboItemCountChange();
        }
    }
    return ergebnis;
}

void TBTAuswahlliste::Paint(QPainter& aCanvas)
{
    TGrundBT::Paint(aCanvas);
    const QRect feld = eingabeFeld(*this, 52, 62);
    aCanvas.save();
    aCanvas.setPen(QPen(SymbolFarbe(*this), 1));
    aCanvas.setBrush(istMarkiert() ? QColor(Qt::red) : QColor(0xC0, 0xC0, 0xC0));
    aCanvas.drawRect(feld);
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(20);
    f.setBold(true);
    aCanvas.setFont(f);
    aCanvas.setPen(QColor(0x80, 0x80, 0x80));
    // Raising the top edge value by half the height puts the text in the lower half of the box.
    aCanvas.drawText(feld.adjusted(0, feld.height() / 2, 0, 0), Qt::AlignCenter, QStringLiteral("HEX"));
    aCanvas.restore();
}

// --- numeric input ---

namespace {
// Shared by the constructor and AltePraefixe, so the prefix in use is also among those reported
// for all languages.
const char* const eingabeNumPraefixe[] = {"NE", "NI", "EN"};
} // namespace

TBTNumEingabe::TBTNumEingabe()
{
    SetKlassenName(QStringLiteral("TBTNumEingabe"));
    SetEingangsAnz(0);
    SetAusgangsAnz(1);
    FrontplattenTyp = QStringLiteral("TNumEingabe");
    Praefix = SprachText(eingabeNumPraefixe[0], eingabeNumPraefixe[1], eingabeNumPraefixe[2]);
    HelpContext = 18160;
}

QStringList TBTNumEingabe::AltePraefixe() const
{
    return PraefixeAllerSprachen(eingabeNumPraefixe[0], eingabeNumPraefixe[1], eingabeNumPraefixe[2]);
}

TBTNumEingabe::~TBTNumEingabe()
{
    if (TNumEingabe* e = fFeld.data())
        e->fOnSetWert = nullptr;
}

QString TBTNumEingabe::BiboName() const
{
    return SprachText("Numerisches\rEingabefeld", "Numeric\rinput", "Entrée\rnumérique");
}

void TBTNumEingabe::ErsetzeAusgangsnamen()
{
    for (TBauteilPin* p : A_Pin)
        p->Text = QStringLiteral("A");
}

void TBTNumEingabe::ReadFromStream(TReader& r, uint8_t Version)
{
    TBTFront::ReadFromStream(r, Version);
    PinAnzahlPruefen(*this, 0, 1);
}

void TBTNumEingabe::SetFrontplattenPointer(TFrontElement* P)
{
    if (TNumEingabe* alt = fFeld.data())
        alt->fOnSetWert = nullptr;
    TBTFront::SetFrontplattenPointer(P);
    fFeld = dynamic_cast<TNumEingabe*>(P);
}

void TBTNumEingabe::Reset()
{
    TNumEingabe* e = fFeld.data();
    if (!e)
        return;
    // The callback is installed here and not when the element is attached, so a newly attached
    // field does not drive the output until Reset. It precedes ButtonClick so that a value
    // reported during the click is already received.
    e->fOnSetWert = [this] { OnSetWert(); };
    e->ButtonClick();
}

void TBTNumEingabe::OnSetWert()
{
    // Without a field the output keeps its last value.
    if (const TNumEingabe* e = fFeld.data())
        SetExtended(0, e->Wert);
}

void TBTNumEingabe::ZeichnePinStatus(QPainter& aCanvas)
{
    if (const TNumEingabe* e = fFeld.data()) {
        // Repaints the symbol only when the text differs. sAlt is updated before Paint because
        // Paint draws from it, not from the edit field.
        if (e->Edit->text() != sAlt) {
            sAlt = e->Edit->text();
            Paint(aCanvas);
        }
    }
    TGrundBT::ZeichnePinStatus(aCanvas);
}

void TBTNumEingabe::Paint(QPainter& aCanvas)
{
    TGrundBT::Paint(aCanvas);
    const QRect feld = eingabeFeld(*this, 72, 32);
    aCanvas.save();
    aCanvas.setPen(QPen(SymbolFarbe(*this), 1));
    aCanvas.setBrush(Qt::black);
    aCanvas.drawRect(feld);
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(26);
    aCanvas.setFont(f);
    // The entered text appears only while status is drawn and a field is attached, cut to five
    // characters ("123456" shows as "12345"); otherwise a grey sample number stands there.
    const bool zeigen = StatusZeichnen && fFeld;
    aCanvas.setPen(zeigen ? QColor(0, 0xFF, 0) : QColor(0xC0, 0xC0, 0xC0));
    aCanvas.drawText(feld, Qt::AlignCenter, zeigen ? sAlt.left(5) : QStringLiteral("1.234"));
    aCanvas.restore();
}
