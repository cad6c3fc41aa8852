/*
 * Fits a hint box to its text and paints it with a one-pixel shadow. SetText measures the same
 * lines in the same font that paintEvent later draws, so a change to zeilen(), the font or the
 * margins has to suit both.
 */
#include "panel/hintbox.h"

#include <QFontMetrics>
#include <QPainter>
#include <QStringList>
#include <algorithm>

THintBox::THintBox(QWidget* AOwner) : QWidget(AOwner)
{
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(12);
    setFont(f);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setEnabled(false);
    hide();
}

QStringList THintBox::zeilen() const
{
    QString t = fText;
    const qsizetype cr = t.indexOf(QLatin1Char('\r'));
    if (cr >= 0 && cr == t.size() - 1)
        t.chop(1);
    return t.split(QLatin1Char('\r'));
}

void THintBox::SetText(const QString& Value)
{
    if (Value == fText)
        return;
    fText = Value;
    const QFontMetrics fm(font());
    const QStringList z = zeilen();
    int breite = 0;
    for (const QString& s : z)
        breite = std::max(breite, fm.horizontalAdvance(s));
    // The margins match paintEvent, which starts the text at 3, 2: two lines of height 15 give a
    // box 35 high.
    resize(breite + 7, 5 + fm.height() * int(z.size()));
    update();
}

void THintBox::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const int W = width(), H = height();
    p.setPen(QPen(QColor(0x80, 0x80, 0x80), 0));
    p.setBrush(QColor(255, 255, 225)); // the system's tooltip yellow
    p.drawRect(0, 0, W - 2, H - 2);
    p.setPen(QPen(Qt::black, 0));
    // The frame ends one pixel short, which leaves the last row and column for the shadow.
    p.drawLine(2, H - 1, W - 1, H - 1);
    p.drawLine(W - 1, H - 1, W - 1, 2);
    const QFontMetrics fm(font());
    int y = 2;
    for (const QString& s : zeilen()) {
        p.drawText(3, y + fm.ascent(), s);
        y += fm.height();
    }
}
