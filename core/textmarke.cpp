#include "core/textmarke.h"

#include "base/propdialog.h"
#include "base/translate.h"
#include "base/typedstream.h"
#include "core/leinwand.h"
#include "platform/ansicodepage.h"

#include <QFontMetrics>
#include <QPainter>
#include <QTransform>
#include <algorithm>
#include <cstdlib>
#include <limits>

namespace {

// Record colours are 0x00BBGGRR; a negative one is a system colour of the old platform, whose
// window text is black.
QRgb textmarkeFarbeLesen(int32_t c)
{
    if (c < 0)
        return qRgb(0, 0, 0);
    return qRgb(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

int32_t textmarkeFarbeSchreiben(QRgb c)
{
    return int32_t(qRed(c)) | (int32_t(qGreen(c)) << 8) | (int32_t(qBlue(c)) << 16);
}

int16_t textmarkeInt16(int64_t v)
{
    return int16_t(std::clamp<int64_t>(v, std::numeric_limits<int16_t>::min(), std::numeric_limits<int16_t>::max()));
}

// A short string of the records: length byte, then up to Max characters in the 8-bit code page,
// the rest of the block zero.
void textmarkeKurzSchreiben(TWriter& w, const QString& s, int Max)
{
    QByteArray block(Max + 1, '\0');
    const QByteArray b = platform::toAnsi(s).left(Max);
    block[0] = char(uint8_t(b.size()));
    std::copy(b.begin(), b.end(), block.begin() + 1);
    w.Write(block.constData(), int(block.size()));
}

QString textmarkeKurzLesen(TReader& r, int Max)
{
    QByteArray block(Max + 1, '\0');
    r.Read(block.data(), int(block.size()));
    // A length beyond the block (a damaged record) reads as much as the block holds.
    const int n = std::min<int>(uint8_t(block[0]), Max);
    return platform::fromAnsi(block.constData() + 1, n);
}

// Style bits of the record: bold, italic, underline, strike-out.
uint8_t textmarkeStil(const QFont& f)
{
    return uint8_t((f.bold() ? 1 : 0) | (f.italic() ? 2 : 0) | (f.underline() ? 4 : 0) | (f.strikeOut() ? 8 : 0));
}

void textmarkeStilSetzen(QFont& f, uint8_t stil)
{
    f.setBold(stil & 1);
    f.setItalic(stil & 2);
    f.setUnderline(stil & 4);
    f.setStrikeOut(stil & 8);
}

} // namespace

// Arial, size 20: the height the 96-dpi screens the files were made on give that size.
TText::TText() : Font(QStringLiteral("Arial")), FontHeight(-27)
{
    SetKlassenName(QStringLiteral("TText")); // the sheet places labels directly
    HasteDialog = true;
    HelpContext = 9000;
}

TText::~TText() = default;

void TText::Paint(QPainter& aCanvas)
{
    QFont f = SchriftMitHoehe(Font.family(), FontHeight);
    textmarkeStilSetzen(f, textmarkeStil(Font));
    aCanvas.setFont(f);
    const QFontMetrics fm = aCanvas.fontMetrics();
    const int16_t w = textmarkeInt16(int64_t(fm.horizontalAdvance(Beschriftung)) + 30);
    const int16_t h = textmarkeInt16(fm.height());
    const bool groesser = w > TWidth || h > THeight;
    TWidth = w;
    THeight = h;
    const int x = Pos.x(), y = Pos.y();
    if (fMarkiert) {
        aCanvas.setPen(QPen(QColor(255, 0, 0), 2));
        aCanvas.setBrush(Qt::NoBrush);
        aCanvas.drawRect(QRectF(x + 2, y + 2, TWidth - 4, THeight - 4));
    }
    aCanvas.setPen(fMarkiert ? QColor(255, 0, 0) : QColor::fromRgb(FontColor));
    leinwand::TextOben(aCanvas, x + 10, y, Beschriftung);
    // What lies beyond the area the sheet asked for is drawn on the next paint.
    if (groesser && OnNeuZeichnen)
        OnNeuZeichnen(this);
}

TRect TText::MaxRect() const
{
    return {Pos.x(), Pos.y(), Pos.x() + TWidth, Pos.y() + THeight};
}

bool TText::angeklickt(QPoint p, const QTransform& Abbildung) const
{
    const TRect r = MaxRect();
    const QPoint a = Abbildung.map(QPoint(r.Left, r.Top));
    const QPoint b = Abbildung.map(QPoint(r.Right, r.Bottom));
    const TRect geraet{std::min(a.x(), b.x()), std::min(a.y(), b.y()), std::max(a.x(), b.x()), std::max(a.y(), b.y())};
    return geraet.Contains(p);
}

QPoint* TText::MausAufAnschluss(QPoint, const QTransform&)
{
    return nullptr;
}

void TText::verschieben(QPoint delta)
{
    Pos += delta;
}

QString TText::HintText() const
{
    QString s = QStringLiteral("Text");
    if (!Beschriftung.isEmpty())
        s += QStringLiteral("\r\"") + Beschriftung + QLatin1Char('"');
    return s;
}

int32_t TText::ShowDlg()
{
    QString text = Beschriftung;
    QFont f = Font;
    // The dialog shows the height as the font's size.
    f.setPointSize(std::max(1, std::abs(int(FontHeight))));
    QRgb farbe = FontColor;
    Default_Dlg->Caption = Translate(QStringLiteral("Text"));
    Default_Dlg->HelpContext = 0;
    TPropSheet& rows = Default_Dlg->PropScrollBox();
    rows.AddEditProp(Translate(QStringLiteral("Text")), &text, MaxTextLaenge, 250);
    rows.AddCaptionProp(Translate(QStringLiteral("Schriftart")));
    rows.AddFontNameProp(Translate(QStringLiteral("Name")), &f);
    rows.AddFontStyleProp(Translate(QStringLiteral("Stil")), &f);
    rows.AddColorProp(Translate(QStringLiteral("Farbe")), &farbe);
    const int32_t ergebnis = Default_Dlg->ShowModal();
    if (ergebnis == 1) {
        // The size taken from the dialog becomes the height (a positive one: the cell height).
        FontHeight = textmarkeInt16(f.pointSize());
        Font = f;
        FontColor = farbe;
        Beschriftung = text;
    }
    if (OnNeuZeichnen)
        OnNeuZeichnen(this);
    return ergebnis;
}

void TText::WriteToStream(TWriter& w)
{
    TBauteil::WriteToStream(w);
    textmarkeKurzSchreiben(w, Font.family(), MaxNamenLaenge);
    const int16_t hoehe = FontHeight;
    w.Write(&hoehe, 2);
    const uint8_t stil = textmarkeStil(Font);
    w.Write(&stil, 1);
    const int32_t farbe = textmarkeFarbeSchreiben(FontColor);
    w.Write(&farbe, 4);
    const int16_t x = textmarkeInt16(Pos.x()), y = textmarkeInt16(Pos.y());
    w.Write(&x, 2);
    w.Write(&y, 2);
    w.WriteString(Beschriftung);
}

void TText::ReadFromStream(TReader& r, uint8_t Version)
{
    TBauteil::ReadFromStream(r, Version);
    const QString name = textmarkeKurzLesen(r, MaxNamenLaenge);
    int16_t hoehe = 0;
    r.Read(&hoehe, 2);
    uint8_t stil = 0;
    r.Read(&stil, 1);
    int32_t farbe = 0;
    r.Read(&farbe, 4);
    int16_t x = 0, y = 0;
    r.Read(&x, 2);
    r.Read(&y, 2);
    Beschriftung = Version < 47 ? textmarkeKurzLesen(r, AlteTextLaenge) : r.ReadString();
    Font.setFamily(name);
    textmarkeStilSetzen(Font, stil);
    FontHeight = hoehe;
    FontColor = textmarkeFarbeLesen(farbe);
    Pos = PlatinenPosition(x, y);
}
