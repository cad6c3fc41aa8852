/*
 * Shows program information in a small window and can strip the same window down to a bare
 * picture. The texts are looked up with InfoWert in a built-in list of key=value lines. MachKlein
 * only sets the switch and hides controls; the geometry is worked out in Anordnen, which runs at
 * each show, so MachKlein belongs before the window is shown. A click on the web label goes
 * through the event filter to SB_HomepageClick and on to OnOeffnen.
 */
#include "app/infodlg.h"

#include "app/apptexte.h"
#include "app/infotext.h"
#include "base/translate.h"
#include "platform/clock.h"

#include <QBitmap>
#include <QDesktopServices>
#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QUrl>

// The first line with a matching key wins, whatever its case, and an unknown key gives an empty
// string. Only the first "=" splits, so a value may contain more: "Web = a|b=c" gives "a" and
// "b=c" on two lines.
QString InfoWert(const QString& Schluessel)
{
    const QStringList zeilen = QString::fromUtf8(InfoTextResource).split(QLatin1Char('\n'));
    for (const QString& z : zeilen) {
        const qsizetype k = z.indexOf(QLatin1Char('='));
        if (k > 0 && z.left(k).trimmed().compare(Schluessel, Qt::CaseInsensitive) == 0)
            return z.mid(k + 1).trimmed().replace(QLatin1Char('|'), QLatin1Char('\n'));
    }
    return {};
}

// Language 0 asks for the German page, every other number for the English one. A missing Shop
// entry makes an invalid URL and so gives an empty result.
QString InfoShopAdresse(int Sprache)
{
    const QUrl url(InfoWert(QStringLiteral("Shop")));
    if (!url.isValid() || (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")))
        return {};
    return url.toString() + (Sprache == 0 ? QStringLiteral("?language=de") : QStringLiteral("?language=en"));
}

TInfoDlg::TInfoDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("InfoDlg"));
    setWindowTitle(QStringLiteral("Info"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    Titel = new QLabel(this);
    Titel->setScaledContents(true);
    // This size is also the starting point of Anordnen, which keeps it when there is no picture.
    Titel->setGeometry(0, 0, 400, 160);
    JahrLabel = new QLabel(InfoWert(QStringLiteral("Jahr")), this);
    JahrLabel->setAlignment(Qt::AlignHCenter);
    L_Adresse = new QLabel(InfoWert(QStringLiteral("Adresse")), this);
    L_Adresse->setAlignment(Qt::AlignHCenter);
    WebLabel = new QLabel(InfoWert(QStringLiteral("Web")), this);
    WebLabel->setAlignment(Qt::AlignHCenter);
    QPalette p = WebLabel->palette();
    p.setColor(QPalette::WindowText, Qt::blue);
    WebLabel->setPalette(p);
    WebLabel->setCursor(Qt::PointingHandCursor);
    WebLabel->setAttribute(Qt::WA_Hover);
    // A QLabel has no clicked signal, so the dialog watches the label's events itself.
    WebLabel->installEventFilter(this);
    OKBtn = new QPushButton(QStringLiteral("&OK"), this);
    OKBtn->setDefault(true);
    connect(OKBtn, &QPushButton::clicked, this, [this] { done(1); });
    OnOeffnen = [](const QUrl& u) { QDesktopServices::openUrl(u); };
}

// Underlines the label while the pointer is over it and treats a release of any mouse button as a
// click, which then goes no further.
bool TInfoDlg::eventFilter(QObject* o, QEvent* e)
{
    if (o == WebLabel) {
        if (e->type() == QEvent::Enter || e->type() == QEvent::Leave) {
            QFont f = WebLabel->font();
            f.setUnderline(e->type() == QEvent::Enter);
            WebLabel->setFont(f);
            WebLabel->update();
        } else if (e->type() == QEvent::MouseButtonRelease) {
            SB_HomepageClick();
            return true;
        }
    }
    return QDialog::eventFilter(o, e);
}

// The label shows the "Web" entry, but the address opened is built from "Shop".
void TInfoDlg::SB_HomepageClick()
{
    // Only a web address is handed to the desktop.
    const QString adresse = InfoShopAdresse(SprachIndex);
    if (!adresse.isEmpty() && OnOeffnen)
        OnOeffnen(QUrl(adresse));
}

void TInfoDlg::MachKlein(bool BigBitmap)
{
    // Changing the flags hides a window that is already visible; it would have to be shown again.
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    JahrLabel->hide();
    L_Adresse->hide();
    WebLabel->hide();
    OKBtn->hide();
    if (BigBitmap) {
        Titel->resize(Titel->width(), 280);
        resize(556, height());
    }
    QPalette p = palette();
    p.setColor(QPalette::Window, QColor::fromRgb(TransparentFarbe));
    setPalette(p);
    setAutoFillBackground(true);
    BisteKlein = true;
}

void TInfoDlg::Anordnen()
{
    if (!BisteKlein && Titel->pixmap().isNull()) {
        // No title picture ships: the program's name stands in its place.
        QFont f = Titel->font();
        f.setPointSize(22);
        f.setBold(true);
        Titel->setFont(f);
        Titel->setAlignment(Qt::AlignCenter);
        Titel->setText(ProgrammName());
    }
    const int breite = BisteKlein ? width() : std::max(Titel->width(), 300);
    if (!BisteKlein && Titel->pixmap().width() > 0)
        Titel->resize(Titel->pixmap().width(), Titel->pixmap().height());
    Titel->move(0, 0);
    // The width from before the picture was applied is the lower limit: starting at 400, a picture
    // 250 wide is stretched to 400, one 500 wide makes the window 500.
    Titel->resize(BisteKlein ? width() : std::max(Titel->width(), breite), Titel->height());
    const int w = std::max(breite, Titel->width());
    // Places a control at its preferred height over the full width and returns the top for the
    // next, one pixel below.
    auto stapeln = [w](QWidget* c, int top) {
        c->setGeometry(0, top, w, c->sizeHint().height());
        return top + c->height() + 1;
    };
    int top = Titel->height() + 1;
    top = stapeln(JahrLabel, top);
    top = stapeln(L_Adresse, top);
    top = stapeln(WebLabel, top);
    const QSize ok = OKBtn->sizeHint();
    OKBtn->setGeometry((w - ok.width()) / 2, top, ok.width(), ok.height());
    if (BisteKlein) {
        // The frame on the picture itself; only the picture shows.
        QPixmap bild = Titel->pixmap();
        if (!bild.isNull()) {
            QPainter p(&bild);
            p.setPen(QPen(RahmenFarbe, 2));
            p.setBrush(Qt::NoBrush);
            p.drawRect(QRect(1, 1, bild.width() - 1, bild.height() - 1));
            // Painting must be finished before the pixmap is handed to the label.
            p.end();
            Titel->setPixmap(bild);
            // The label stretches its picture, so the mask is made from a copy of the label's size
            // to line up with it.
            const QPixmap skaliert = bild.scaled(Titel->size());
            setMask(skaliert.createMaskFromColor(QColor::fromRgb(TransparentFarbe), Qt::MaskInColor));
        }
        // The hidden year label marks the lower edge of the picture: at a height of 280 it sits at
        // 281, which becomes the window height.
        setFixedSize(w, JahrLabel->y());
        return;
    }
    const int jahr = platform::localTime().year;
    JahrLabel->setText(JahrLabel->text().replace(QStringLiteral("<xxx>"), QString::number(jahr)));
    // bottom() is the last row inside the button, hence the 1; 12 pixels of margin follow.
    setFixedSize(w, OKBtn->geometry().bottom() + 1 + 12);
}

void TInfoDlg::showEvent(QShowEvent* e)
{
    Anordnen();
    QDialog::showEvent(e);
}
