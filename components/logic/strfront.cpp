/*
 * Connects two text components to their front-panel elements, one in each direction. For input,
 * Reset hooks a callback into the element, and a confirmed text then goes through OnSetWert to
 * output 0. For display, Simuliere compares input 0 with what the element shows and passes on a
 * difference. Both keep a typed pointer that SetFrontplattenPointer sets and that is null without
 * a suitable element, so each use tests it first.
 */
#include "components/logic/strfront.h"

#include "base/translate.h"
#include "base/typedstream.h"
#include "components/logic/logikbauteil.h"
#include "components/logic/logikbits.h"
#include "core/frontelement.h"
#include "core/textelement.h"

#include <QPainter>

namespace {

void strfrontText(QPainter& aCanvas, const TIOBauteil& B, int Hoehe, int dx, int dy, const QString& s)
{
    // The offsets are subtracted from the symbol's centre: a positive dx moves the text left, a
    // positive dy moves it up.
    SymbolText(aCanvas, B, Hoehe, LogikMitteX(B) - dx, LogikMitteY(B) - dy, s);
}

} // namespace

// --- text input ---

TBTStrEdit::TBTStrEdit()
{
    SetKlassenName(QStringLiteral("TBTStrEdit"));
    SetEingangsAnz(0);
    SetAusgangsAnz(1);
    ErsetzeAusgangsnamen();
    FrontplattenTyp = QStringLiteral("TFP_Str_Edit");
    Praefix = QStringLiteral("$EDT");
    HasteDialog = false;
    HelpContext = 18180;
}

// The binding takes the element away (SetFrontplattenPointer(nullptr)) before either goes; the
// element may already be gone here, so it is not touched.
TBTStrEdit::~TBTStrEdit() = default;

QString TBTStrEdit::BiboName() const { return SprachText("$Eingabe", "$Edit", "$Entrée"); }

void TBTStrEdit::ErsetzeAusgangsnamen()
{
    for (TBauteilPin* p : A_Pin)
        p->Text = QStringLiteral("$");
}

void TBTStrEdit::Paint(QPainter& aCanvas)
{
    TGrundBT::Paint(aCanvas);
    strfrontText(aCanvas, *this, 35, 35, 24, QStringLiteral("$EDT"));
}

void TBTStrEdit::ReadFromStream(TReader& r, uint8_t Version)
{
    TBTFront::ReadFromStream(r, Version);
    LogikPruefePins(*this, "TBTStrEdit", 0, 1);
}

void TBTStrEdit::SetFrontplattenPointer(TFrontElement* P)
{
    // The callback holds this component's address, so it is taken off the old element before the
    // pointer changes. The new element gets its callback in Reset, not here.
    if (fElement)
        fElement->SetOnSetWert({});
    TBTFront::SetFrontplattenPointer(P);
    // The cast gives null for a null pointer and for an element of another type; the component
    // then runs without one.
    fElement = dynamic_cast<TTextEingabeElement*>(P);
}

void TBTStrEdit::Reset()
{
    if (!fElement)
        return;
    // The callback is set before the click, so a confirmation raised by the click already finds
    // its receiver.
    fElement->SetOnSetWert([this] { OnSetWert(); });
    fElement->ButtonClick();
}

void TBTStrEdit::OnSetWert()
{
    if (fElement)
        SetString(0, fElement->Wert());
}

// --- text display ---

TBTStrDisplay::TBTStrDisplay()
{
    SetKlassenName(QStringLiteral("TBTStrDisplay"));
    SetEingangsAnz(1);
    SetAusgangsAnz(0);
    ErsetzeEingangsnamen();
    FrontplattenTyp = QStringLiteral("TTDisplay");
    Praefix = QStringLiteral("$DSP");
    HasteDialog = false;
    HelpContext = 18042;
}

QString TBTStrDisplay::BiboName() const { return SprachText("$Display", "$Display", "$Afficheur"); }

void TBTStrDisplay::ErsetzeEingangsnamen()
{
    for (TBauteilPin* p : E_Pin)
        p->Text = QStringLiteral("$");
}

void TBTStrDisplay::Paint(QPainter& aCanvas)
{
    TGrundBT::Paint(aCanvas);
    const int cx = LogikMitteX(*this);
    const int cy = LogikMitteY(*this);
    aCanvas.save();
    const QColor farbe = istMarkiert() ? QColor(Qt::red) : FunctionColor;
    aCanvas.setPen(QPen(farbe, 2));
    aCanvas.setBrush(istMarkiert() ? QColor(Qt::red) : QColor(Qt::gray));
    aCanvas.drawRect(QRect(QPoint(cx - 35, cy - 32), QPoint(cx + 35, cy + 6)));
    QFont f = SchriftMitHoehe(QStringLiteral("Arial"), 25);
    f.setBold(true);
    aCanvas.setFont(f);
    aCanvas.setPen(QColor(0xC0, 0xC0, 0xC0));
    aCanvas.setBackgroundMode(Qt::TransparentMode);
    // drawText places the baseline, so the font's ascent is added to put the top of the letters at
    // cy - 26.
    aCanvas.drawText(QPoint(cx - 23, cy - 26 + aCanvas.fontMetrics().ascent()), QStringLiteral("$STR"));
    aCanvas.restore();
}

void TBTStrDisplay::ReadFromStream(TReader& r, uint8_t Version)
{
    TBTFront::ReadFromStream(r, Version);
    LogikPruefePins(*this, "TBTStrDisplay", 1, 0);
}

void TBTStrDisplay::SetFrontplattenPointer(TFrontElement* P)
{
    TBTFront::SetFrontplattenPointer(P);
    fElement = dynamic_cast<TTextAnzeigeElement*>(P);
}

void TBTStrDisplay::Reset()
{
    // The placeholder stays until Simuliere finds an input that differs from it; an empty input
    // replaces it too.
    if (fElement)
        fElement->setUserText(QStringLiteral("$String"));
}

void TBTStrDisplay::Simuliere()
{
    if (!fElement)
        return;
    // Every call redraws the whole element: only a changed text goes to it.
    const TBauteilPin* q = E_Pin[0]->ConnectedTo;
    // A connected pin that already holds text is read directly; any other input, connected or not,
    // goes through GetString.
    if (q && q->Text.istText()) {
        if (q->StringValue() != fElement->UserText())
            fElement->setUserText(q->StringValue());
        return;
    }
    const QString t = GetString(0);
    if (t != fElement->UserText())
        fElement->setUserText(t);
}
