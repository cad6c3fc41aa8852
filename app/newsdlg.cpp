/*
 * Checks for news in two chained transfers and shows the result in a small window. StarteNewsCheck
 * decides from the INI file whether a check is due, creates the dialog hidden and fetches the
 * text; that transfer's callback fetches the picture, whose callback cuts out the language
 * section, fills the labels and opens the window. The dialog owns the worker, and the deadline
 * timer is its child, so deleting the dialog ends the whole check. It deletes itself on failure,
 * on timeout and after closing, so no caller has to free it.
 */
#include "app/newsdlg.h"

#include "app/form1.h"
#include "app/iupdater.h"
#include "app/updatearbeiter.h"
#include "base/publics.h"
#include "base/translate.h"
#include "platform/inifile.h"

#include <QBuffer>
#include <QDateTime>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QImageReader>
#include <QMouseEvent>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Expects a trimmed line: only a line that consists of nothing but the tag counts, so "DE news" is
// ordinary text.
bool newsIstMarke(const QString& Zeile)
{
    const QString z = Zeile.toUpper();
    return z == QLatin1String("DE") || z == QLatin1String("UK") || z == QLatin1String("FR");
}

} // namespace

// Drops everything up to and including the wanted tag, then cuts at the next tag of whichever
// language. With Sprache 1 the lines "DE", "a", "UK", "b", "c", "FR", "d" shrink to "b", "c". A
// Sprache other than 1 or 2 selects "DE".
QStringList NewsAbschnitt(const QByteArray& Text, int Sprache)
{
    QStringList zeilen = QString::fromUtf8(Text).split(QLatin1Char('\n'));
    // A last line break ends the last line; it opens no empty one.
    if (!zeilen.isEmpty() && zeilen.last().isEmpty())
        zeilen.removeLast();
    for (QString& z : zeilen)
        z = z.trimmed();
    const QString marke = Sprache == 1 ? QStringLiteral("UK") : Sprache == 2 ? QStringLiteral("FR") : QStringLiteral("DE");
    // Stops at one remaining line, so takeFirst never meets an empty list. If that last line is
    // itself a tag, the loop below removes it and the result is empty.
    while (zeilen.size() > 1) {
        const QString erste = zeilen.takeFirst();
        if (erste.toUpper() == marke)
            break;
    }
    for (qsizetype i = 0; i < zeilen.size(); ++i)
        if (newsIstMarke(zeilen[i])) {
            zeilen.erase(zeilen.begin() + i, zeilen.end());
            break;
        }
    return zeilen;
}

TWebLabel::TWebLabel(QWidget* parent) : QLabel(parent)
{
    QFont f = font();
    f.setUnderline(true);
    setFont(f);
    QPalette p = palette();
    p.setColor(QPalette::WindowText, Qt::blue);
    setPalette(p);
    setCursor(Qt::PointingHandCursor);
}

// Acts on release inside the label, so a press can still be cancelled by dragging the pointer off
// it.
void TWebLabel::mouseReleaseEvent(QMouseEvent* e)
{
    QLabel::mouseReleaseEvent(e);
    if (e->button() != Qt::LeftButton || !rect().contains(e->position().toPoint()))
        return;
    // The target comes from the downloaded text, so other schemes such as file: are ignored here
    // and do not reach AdresseOeffnen.
    const QString schema = Ziel.scheme().toLower();
    if (Ziel.isValid() && (schema == QLatin1String("http") || schema == QLatin1String("https")))
        UpdateHaken().AdresseOeffnen(Ziel);
}

// The widgets made without a parent get the dialog as parent when they enter its layout, which
// also settles who deletes them. The four content widgets stay hidden until FillNewsDlg knows
// which of them have something to show.
TNewsDlg::TNewsDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("NewsDlg"));
    setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    Image1 = new QLabel;
    Image1->setAlignment(Qt::AlignCenter);
    L_Header = new QLabel;
    QFont fett = L_Header->font();
    fett.setBold(true);
    fett.setPixelSize(16);
    L_Header->setFont(fett);
    L_Header->setAlignment(Qt::AlignCenter);
    L_Text = new QLabel;
    L_Text->setAlignment(Qt::AlignCenter);
    L_Text->setWordWrap(true);
    // Plain text keeps markup in the downloaded lines from being interpreted; it appears
    // literally.
    L_Text->setTextFormat(Qt::PlainText);
    L_Header->setTextFormat(Qt::PlainText);
    WebLabel = new TWebLabel;
    WebLabel->setTextFormat(Qt::PlainText);
    WebLabel->setAlignment(Qt::AlignCenter);
    Panel1 = new QWidget;
    auto* linie = new QFrame(Panel1);
    linie->setFrameShape(QFrame::HLine);
    linie->setFrameShadow(QFrame::Sunken);
    B_Close = new QPushButton(SprachText("Schließen", "Close", "Fermer"), Panel1);
    B_Close->setDefault(true);
    connect(B_Close, &QPushButton::clicked, this, &QDialog::accept);
    auto* panel = new QVBoxLayout(Panel1);
    panel->setContentsMargins(0, 0, 0, 0);
    panel->addWidget(linie);
    auto* knopf = new QHBoxLayout;
    knopf->addStretch();
    knopf->addWidget(B_Close);
    knopf->addStretch();
    panel->addLayout(knopf);

    auto* spalte = new QVBoxLayout(this);
    spalte->setContentsMargins(12, 8, 12, 8);
    spalte->setSpacing(16);
    for (QWidget* w : {static_cast<QWidget*>(Image1), static_cast<QWidget*>(L_Header), static_cast<QWidget*>(L_Text),
                       static_cast<QWidget*>(WebLabel)})
        spalte->addWidget(w);
    // Adds 8 to the layout's own spacing of 16, which makes a gap of 24 above the button panel.
    spalte->addSpacing(24 - 16);
    spalte->addWidget(Panel1);
    for (QWidget* w : {static_cast<QWidget*>(Image1), static_cast<QWidget*>(L_Header), static_cast<QWidget*>(L_Text),
                       static_cast<QWidget*>(WebLabel)})
        w->hide();
}

// Ends the worker while the labels and the other members its callbacks use still exist.
TNewsDlg::~TNewsDlg() { Arbeiter.reset(); }

// Asks for the picture's dimensions before decoding, so an oversized picture costs no pixel
// memory. 4096 x 4096 still passes, 4097 x 10 gives a null image.
QImage TNewsDlg::BildLesen(const QByteArray& Daten)
{
    QBuffer puffer;
    puffer.setData(Daten);
    puffer.open(QIODevice::ReadOnly);
    QImageReader leser(&puffer, "jpeg");
    const QSize groesse = leser.size();
    if (!groesse.isValid() || groesse.width() > MaxBildSeite || groesse.height() > MaxBildSeite)
        return {};
    return leser.read();
}

// The length test comes before the first change, so a section that is too short leaves the labels
// as they were. The link is shown by its target, not its caption; an empty header or text hides
// its label.
bool TNewsDlg::FillNewsDlg(const QStringList& Abschnitt, const QImage& Bild)
{
    if (Abschnitt.size() < 4)
        return false;
    WebLabel->setText(Abschnitt[0]);
    WebLabel->Ziel = QUrl(Abschnitt[1]);
    L_Header->setText(Abschnitt[2]);
    L_Text->setText(Abschnitt.mid(3).join(QLatin1Char('\n')).trimmed());
    if (!Bild.isNull())
        Image1->setPixmap(QPixmap::fromImage(Bild));
    L_Header->setVisible(!L_Header->text().isEmpty());
    L_Text->setVisible(!L_Text->text().isEmpty());
    WebLabel->setVisible(!Abschnitt[1].isEmpty());
    Image1->setVisible(!Bild.isNull());
    // The size must be final before centring, because rect() enters the position. A parent of 800
    // x 600 at (100, 100) has its centre at (499, 399); a 300 x 200 dialog then goes to (350,
    // 300).
    adjustSize();
    // Over the main window.
    if (QWidget* p = parentWidget())
        move(p->geometry().center() - rect().center());
    return true;
}

// The returned dialog may delete itself at a later turn of the event loop, so a caller that keeps
// the pointer must guard it.
TNewsDlg* StarteNewsCheck(QWidget* Eltern, platform::IniFile& Ini, const QString& Name)
{
    const TUpdateEinstellungen e = TUpdateEinstellungen::Lesen(Ini);
    if (e.Server.isEmpty())
        return nullptr;
    const QDateTime jetzt = QDateTime::currentDateTime();
    const QString n = QStringLiteral("News");
    const QString d = QStringLiteral("Date");
    // Without a stored date the last check counts as 100 days ago and a new one is due. An
    // unreadable date counts as now, so no check starts.
    QDateTime zuletzt = jetzt.addDays(-100);
    if (Ini.valueExists(n, d)) {
        zuletzt = QDateTime::fromString(Ini.readString(n, d, QString()).trimmed(), Qt::ISODate);
        if (!zuletzt.isValid())
            zuletzt = jetzt;
    }
    if (zuletzt.secsTo(jetzt) <= qint64(30) * 24 * 3600)
        return nullptr;
    // Written first: a check that fails is not repeated for 30 days either.
    Ini.writeString(n, d, jetzt.toString(Qt::ISODate));

    auto* dlg = new TNewsDlg(Eltern);
    dlg->Filename = Name;
    dlg->Arbeiter = std::make_unique<TUpdateArbeiter>(e.Zugang());
    // One deadline covers both transfers together; it is stopped only when the text fails or the
    // picture's answer arrives.
    auto* frist = new QTimer(dlg);
    frist->setSingleShot(true);
    QObject::connect(frist, &QTimer::timeout, dlg, [dlg] { dlg->deleteLater(); });
    frist->start(UpdateWarteMs);
    // The picture shares the text's base name: "tessel40.txt" leads to "tessel40.jpg".
    const QString bild = QFileInfo(Name).completeBaseName() + QStringLiteral(".jpg");
    dlg->Arbeiter->Holen(
        QStringLiteral("UPDATE/NEWS/") + Name, TNewsDlg::MaxText, [dlg, frist, bild](const TUpdateAntwort& t) {
            if (!t.Ok) {
                frist->stop();
                dlg->deleteLater();
                return;
            }
            // Copied into the second callback, which runs after the reference t has gone.
            const QByteArray text = t.Daten;
            dlg->Arbeiter->Holen(QStringLiteral("UPDATE/NEWS/") + bild, TNewsDlg::MaxBild,
                                 [dlg, frist, text](const TUpdateAntwort& b) {
                                     frist->stop();
                                     // A failed picture transfer is no failure of the check: the
                                     // null image just leaves the picture label hidden.
                                     const QImage i = b.Ok ? TNewsDlg::BildLesen(b.Daten) : QImage();
                                     if (!dlg->FillNewsDlg(NewsAbschnitt(text, SprachIndex), i)) {
                                         dlg->deleteLater();
                                         return;
                                     }
                                     QObject::connect(dlg, &QDialog::finished, dlg, &QObject::deleteLater);
                                     dlg->open();
                                 });
        });
    return dlg;
}

// The returned dialog can be ignored because it looks after its own lifetime.
void form1CheckNews(TForm1& F)
{
    if (CompiledFlag || !F.TSIniFile)
        return;
    StarteNewsCheck(&F, *F.TSIniFile, QStringLiteral("tessel40.txt"));
}
