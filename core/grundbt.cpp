/*
 * Draws a component in layers: pin stubs and labels, level lines, the box, its prefix and number,
 * then inversion circles and status triangles on the box edge. Paint fixes that order and calls
 * virtual methods for most steps, so a derived class can replace one of them. PinLinks decides for
 * all pin drawing which edge a side uses, and EingangsPegel supplies the input levels for both
 * level displays. The helpers leave their pen and brush set, so each step chooses its own.
 */
#include "core/grundbt.h"

#include "core/frontelement.h"
#include "core/gradient.h"
#include "base/publics.h"

#include "core/leinwand.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPolygon>

namespace {

} // namespace

TGrundBT::TGrundBT() = default;

void TGrundBT::Paint(QPainter& aCanvas)
{
    QFont f = SchriftMitHoehe(QStringLiteral("Arial"), 26);
    f.setItalic(true);
    aCanvas.setFont(f);
    aCanvas.setPen(leinwand::Stift(fMarkiert ? leinwand::Rot : leinwand::Schwarz, 3));
    for (const TBauteilPin* p : E_Pin)
        ZeichneAnschluss(aCanvas, *p, true);
    for (const TBauteilPin* p : A_Pin)
        ZeichneAnschluss(aCanvas, *p, false);
    f.setItalic(false);
    aCanvas.setFont(f);

    // Drawn before the box, so the fill covers any part of a level line that reaches inside it.
    if (Simulation)
        ZeichneZustand(aCanvas);

    GradientFillRect(aCanvas, Gehaeuse, VerlaufsFarbe1, VerlaufsFarbe2, true, FarbigZeichnen);
    aCanvas.setPen(leinwand::Stift(PrintFlag ? leinwand::Schwarz : fMarkiert ? leinwand::Rot : leinwand::Grau, 3));
    // ZeichneAnschluss leaves a black brush when printing; without this reset drawRect would fill
    // the box and hide the gradient.
    aCanvas.setBrush(Qt::NoBrush);
    // The outline leaves out the right and bottom edge lines, as the box's rectangle does.
    aCanvas.drawRect(QRect(Gehaeuse.Left, Gehaeuse.Top, Gehaeuse.Width() - 1, Gehaeuse.Height() - 1));

    if (!Praefix.isEmpty() && leinwand::TextLesbar(aCanvas)) {
        // Prefix and number together are cut to 20 characters.
        const QString t = (Praefix + QString::number(PRIndex())).left(20);
        f.setItalic(true);
        aCanvas.setFont(f);
        aCanvas.setPen(PrintFlag ? leinwand::Schwarz : leinwand::Grau); // grey even when selected
        const int tw = aCanvas.fontMetrics().horizontalAdvance(t);
        // Centred by the measured width: a box from 100 to 200 and a text 40 wide give x = 100 +
        // (100 - 40) / 2 = 130.
        leinwand::TextOben(aCanvas, Gehaeuse.Left + (Gehaeuse.Width() - tw) / 2, Gehaeuse.Bottom - 30, t);
        f.setItalic(false);
        aCanvas.setFont(f);
    }

    // The circles are centred on the box edge, so their inner half would vanish if the box were
    // filled after them.
    for (size_t i = 0; i < E_Pin.size(); ++i)
        ZeichneInvertierung(aCanvas, static_cast<int32_t>(i), true);
    for (size_t i = 0; i < A_Pin.size(); ++i)
        ZeichneInvertierung(aCanvas, static_cast<int32_t>(i), false);

    if (StatusZeichnen)
        ZeichnePinStatus(aCanvas);
}

// The later colour choices override the earlier ones: an unconnected stub is silver even when the
// component is selected, while its label turns red, and printing makes both black. P.Pos is the
// outer end, and the line runs from there towards the box.
void TGrundBT::ZeichneAnschluss(QPainter& aCanvas, const TBauteilPin& P, bool BisteEingang)
{
    QColor stift = fMarkiert ? leinwand::Rot : leinwand::Schwarz;
    QColor schrift = P.Belegt ? leinwand::Kastanie : leinwand::Silber;
    if (fMarkiert)
        schrift = leinwand::Rot;
    if (!P.Belegt)
        stift = leinwand::Silber;
    if (PrintFlag) {
        stift = leinwand::Schwarz;
        schrift = leinwand::Schwarz;
        aCanvas.setBrush(leinwand::Schwarz);
    }
    const bool links = PinLinks(BisteEingang);
    aCanvas.setPen(leinwand::Stift(stift, 3));
    aCanvas.drawLine(P.Pos, QPoint(P.Pos.x() + (links ? P.Laenge : -P.Laenge), P.Pos.y()));

    // Measuring costs more than the line; a name nobody could read is not even measured.
    const QString& text = P.Text.str();
    if (text.isEmpty() || !leinwand::TextLesbar(aCanvas))
        return;
    aCanvas.setPen(schrift);
    // The label lies outside the box with a gap of 6. With the left edge at 100 and a text 40 wide
    // it starts at 54 and ends at 94. The width includes a leading "/" or "|", which MyTextOut
    // makes up for.
    const int x = links ? Gehaeuse.Left - aCanvas.fontMetrics().horizontalAdvance(text) - 6 : Gehaeuse.Right + 6;
    MyTextOut(aCanvas, x, P.Pos.y() - 26, text);
}

// X also tells the side: a value left of the box means a label that must end at the box, otherwise
// it starts there. After a marker at most nine characters are drawn; text without one is not cut.
void TGrundBT::MyTextOut(QPainter& aCanvas, int X, int Y, const QString& s)
{
    const QFontMetrics fm = aCanvas.fontMetrics();
    const QColor farbe = aCanvas.pen().color();
    if (s.startsWith(QLatin1Char('/'))) {
        const QString rest = s.mid(1, 9);
        // The caller measured the text with its slash; moving right by the slash's width keeps the
        // end of the label at the same gap.
        if (X < Gehaeuse.Left)
            X += fm.horizontalAdvance(QLatin1Char('/'));
        leinwand::TextOben(aCanvas, X, Y, rest);
        const QPen alt = aCanvas.pen();
        aCanvas.setPen(QPen(farbe, 2));
        aCanvas.drawLine(X + 3, Y - 1, X + fm.horizontalAdvance(rest) - 1, Y - 1);
        aCanvas.setPen(alt);
    } else if (s.startsWith(QLatin1Char('|'))) {
        const QString rest = s.mid(1, 9);
        const int th = fm.height();
        int ax;
        if (X < Gehaeuse.Left) {
            // Left of the box the arrow follows the text, so the text moves 12 back to make room
            // for it. On the right the arrow comes first: X = 206 puts the shaft at 213 and the
            // text at 218.
            X += fm.horizontalAdvance(QLatin1Char('/')) - 12;
            ax = X + fm.horizontalAdvance(rest) + 5;
        } else {
            ax = X + 4;
            X += 12;
        }
        leinwand::TextOben(aCanvas, X, Y, rest);
        const QPen altStift = aCanvas.pen();
        const QBrush altPinsel = aCanvas.brush();
        aCanvas.setPen(QPen(farbe, 2));
        aCanvas.drawLine(ax + 3, Y + 7, ax + 3, Y + 7 + th - 16);
        // Height of the arrowhead: with th = 30 the shaft runs from Y + 7 to Y + 21 and the tip
        // lies at Y + 23.
        const int e = Y + th - 16;
        aCanvas.setBrush(farbe);
        aCanvas.drawPolygon(QPolygon({QPoint(ax - 1, e + 5), QPoint(ax + 3, e + 9), QPoint(ax + 7, e + 5)}));
        aCanvas.setPen(altStift);
        aCanvas.setBrush(altPinsel);
    } else {
        leinwand::TextOben(aCanvas, X, Y, s);
    }
}

void TGrundBT::ZeichneInvertierung(QPainter& aCanvas, int32_t PinIndex, bool BisteEingang)
{
    const TBauteilPin& p = BisteEingang ? Eingang(PinIndex) : Ausgang(PinIndex);
    if (!p.Invertiert)
        return;
    const int kante = PinLinks(BisteEingang) ? Gehaeuse.Left : Gehaeuse.Right;
    aCanvas.setPen(QPen(leinwand::Rot, 2));
    aCanvas.setBrush(leinwand::Weiss);
    aCanvas.drawEllipse(QPoint(kante, p.Pos.y()), 10, 10);
}

// An open wedge pointing into the box from the input edge: edge 100 and y = 50 give (100,40),
// (120,50), (100,60). Call it after the inherited Paint, whose box fill would cover it.
void TGrundBT::ZeichneClock(QPainter& aCanvas, int32_t EPin)
{
    const TBauteilPin& p = Eingang(EPin);
    aCanvas.setPen(leinwand::Stift(fMarkiert ? leinwand::Rot : leinwand::Schwarz, 3));
    const int kante = PinTausch() ? Gehaeuse.Right : Gehaeuse.Left;
    const int d = PinTausch() ? -20 : 20;
    const int y = p.Pos.y();
    aCanvas.drawPolyline(QPolygon({QPoint(kante, y - 10), QPoint(kante + d, y), QPoint(kante, y + 10)}));
}

bool TGrundBT::EingangsPegel(const TBauteilPin& P) const
{
    // Tested before the source, so an open input also shows low while nothing runs.
    if (!SimLaeuft)
        return false;
    const TBauteilPin* quelle = IstMakroPin ? HiloPointer : P.ConnectedTo;
    if (!quelle)
        return !IstMakroPin;
    // Exactly 2.5 counts as high, as it does for the outputs.
    return quelle->Value >= 2.5L;
}

void TGrundBT::ZeichneZustand(QPainter& aCanvas)
{
    for (const TBauteilPin* p : E_Pin)
        DrawZustand(aCanvas, *p, EingangsPegel(*p), true);
    for (const TBauteilPin* p : A_Pin)
        DrawZustand(aCanvas, *p, p->Value >= 2.5L, false);
}

void TGrundBT::DrawZustand(QPainter& aCanvas, const TBauteilPin& P, bool Status, bool BisteEingang)
{
    aCanvas.setPen(leinwand::Stift(Status ? leinwand::Rot : leinwand::Schwarz, 3));
    aCanvas.drawLine(P.Pos, QPoint(P.Pos.x() + (PinLinks(BisteEingang) ? 40 : -40), P.Pos.y()));
}

void TGrundBT::ZeichnePinStatus(QPainter& aCanvas)
{
    for (const TBauteilPin* p : E_Pin)
        DrawPinStatus(aCanvas, *p, EingangsPegel(*p), true);
    for (const TBauteilPin* p : A_Pin)
        DrawPinStatus(aCanvas, *p, SimLaeuft && p->Value >= 2.5L, false);
}

void TGrundBT::DrawPinStatus(QPainter& aCanvas, const TBauteilPin& P, bool Status, bool BisteEingang)
{
    // The sign mirrors the triangle, so it points right on both edges normally and left when the
    // pin sides are swapped: into the box at inputs, out of it at outputs.
    const int d = PinTausch() ? -7 : 7;
    const bool an = Status && SimLaeuft;
    aCanvas.setPen(QPen(an ? leinwand::Grau : leinwand::Schwarz, 1));
    aCanvas.setBrush(an ? leinwand::Limone : leinwand::Silber);
    const int kante = PinLinks(BisteEingang) ? Gehaeuse.Left : Gehaeuse.Right;
    const int y = P.Pos.y();
    aCanvas.drawPolygon(QPolygon({QPoint(kante - d, y - d), QPoint(kante + d, y), QPoint(kante - d, y + d)}));
}

TBTFront::TBTFront()
{
    // Set in the body, after the base class defaults; a derived constructor runs later and can
    // still replace them.
    VerlaufsFarbe1 = QColor(234, 234, 234);
    VerlaufsFarbe2 = QColor(160, 160, 202);
    HelpContext = 17900;
}

QString TBTFront::HintText() const
{
    QString s = TGrundBT::HintText();
    // The pointer is null while no element is bound; then, or with an empty element hint, the
    // component's text stays as it is. A hint Start is added as a carriage return and "Start" in
    // quotes.
    if (const TFrontElement* e = FrontplattenPointer()) {
        const QString hint = e->Hint();
        if (!hint.isEmpty())
            s += QLatin1String("\r\"") + hint + QLatin1Char('"');
    }
    return s;
}
