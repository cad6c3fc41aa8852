/*
 * Shows the components list in an editable text field, and that field's text is the window's one
 * copy of the list: printing and saving read it, loading and SetZeilen replace it. The two check
 * boxes hand the rebuild to the fAktualisieren callback. The print, load and save handlers first
 * ask for a printer or a path through overridable dialogs, then call DruckeText, LadeDatei or
 * SpeichereDatei, and report a false result through FehlerMelden.
 */
#include "app/slist.h"

#include "base/dateifehler.h"
#include "app/stueckliste.h"
#include "base/translate.h"

#include <QCheckBox>
#include <QFile>
#include <QFileDialog>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

// Editor and printout share this font, so blanks line up alike in both. The style hint picks
// another monospaced font where Courier New is not installed. The size is left to the caller,
// since screen and printer pixels differ.
static QFont slistSchrift()
{
    QFont f(QStringLiteral("Courier New"));
    f.setStyleHint(QFont::Monospace);
    f.setFixedPitch(true);
    return f;
}

TSList::TSList(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("SList"));
    setWindowFlags(windowFlags() | Qt::WindowMinMaxButtonsHint);
    resize(520, 480);
    auto* oben = new QHBoxLayout;
    // Each call appends to the row, so the order of the calls is the order of the buttons.
    auto knopf = [this, oben](const char* name, QStyle::StandardPixmap bild) {
        auto* b = new QToolButton(this);
        b->setObjectName(QString::fromLatin1(name));
        b->setIcon(style()->standardIcon(bild));
        oben->addWidget(b);
        return b;
    };
    SB_Print = knopf("SB_Print", QStyle::SP_FileDialogDetailedView);
    SB_Load = knopf("SB_Load", QStyle::SP_DialogOpenButton);
    SB_Save = knopf("SB_Save", QStyle::SP_DialogSaveButton);
    CB_Makros = new QCheckBox(this);
    CB_Makros->setObjectName(QStringLiteral("CB_Makros"));
    CB_Gruppen = new QCheckBox(this);
    CB_Gruppen->setObjectName(QStringLiteral("CB_Gruppen"));
    oben->addSpacing(12);
    oben->addWidget(CB_Makros);
    oben->addWidget(CB_Gruppen);
    oben->addStretch();
    Memo = new QPlainTextEdit(this);
    Memo->setObjectName(QStringLiteral("Memo"));
    QFont f = slistSchrift();
    f.setPixelSize(13);
    Memo->setFont(f);
    Memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    // The Tab key types a tab into the list instead of moving the focus on.
    Memo->setTabChangesFocus(false);
    Memo->setPlainText(QStringLiteral("Stückliste\n\n"));
    auto* l = new QVBoxLayout(this);
    l->addLayout(oben);
    l->addWidget(Memo);

    // clicked, unlike toggled, does not fire on setChecked, so ticking a box from code starts no
    // rebuild.
    connect(CB_Gruppen, &QCheckBox::clicked, this, [this] { CB_GruppenClick(); });
    connect(CB_Makros, &QCheckBox::clicked, this, [this] { CB_MakrosClick(); });
    connect(SB_Print, &QToolButton::clicked, this, [this] { SB_PrintClick(); });
    connect(SB_Load, &QToolButton::clicked, this, [this] { SB_LoadClick(); });
    connect(SB_Save, &QToolButton::clicked, this, [this] { SB_SaveClick(); });
    // Has to come after the widgets are made, because it sets texts on them.
    setzeSprache();
}

void TSList::setzeSprache()
{
    setWindowTitle(StuecklistenTitel());
    SB_Print->setToolTip(SprachText("Drucken", "Print", "Imprimer"));
    SB_Load->setToolTip(SprachText("Öffnen", "Open", "Ouvrir"));
    SB_Save->setToolTip(SprachText("Speichern", "Save", "Sauvegarder"));
    CB_Makros->setText(SprachText("Makros aufschlüsseln", "&Detailed macros", "&Macros détaillées"));
    CB_Gruppen->setText(SprachText("Gruppenüberschriften", "&Group headlines", "&En-têtes groupes"));
}

// An empty editor gives one empty line, not an empty list, and a final line break gives an empty
// last entry.
QStringList TSList::Zeilen() const { return Memo->toPlainText().split(QLatin1Char('\n')); }

// Replaces the whole text, including what the user typed, and resets the undo history.
void TSList::SetZeilen(const QStringList& Zeilen) { Memo->setPlainText(Zeilen.join(QLatin1Char('\n'))); }

// Without a bound callback the click changes nothing but the tick; calling an empty std::function
// would throw.
void TSList::CB_GruppenClick()
{
    if (fAktualisieren)
        fAktualisieren();
}

void TSList::CB_MakrosClick()
{
    if (fAktualisieren)
        fAktualisieren();
}

// Walks down the page with y as the top of the next line. False means the painter could not start
// on the printer or could not finish the job.
bool TSList::DruckeText(QPrinter& Drucker, const QStringList& Zeilen)
{
    QPainter p;
    if (!p.begin(&Drucker))
        return false;
    QFont f = slistSchrift();
    // At 600 dpi this gives 85 pixels, about a seventh of an inch. The lower bound of 1 is there
    // because setPixelSize rejects zero.
    f.setPixelSize(std::max(1, Drucker.resolution() / 7));
    p.setFont(f);
    // Measured for the printer, so that line height and tab width fit the device painted on.
    const QFontMetrics fm(f, &Drucker);
    const int zeilenhoehe = fm.lineSpacing();
    const int seitenhoehe = p.device()->height();
    // The TAB before every line: the first tab stop, eight blanks in.
    const int tab = fm.horizontalAdvance(QLatin1Char(' ')) * 8;
    // The blank lines push the list down on the first page and shift its indices by three, which
    // is why the tab starts at index 3.
    QStringList text{QString(), QString(), QString()};
    text << Zeilen;
    int y = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // With lines of 100 and a page of 1050, ten lines fit; the eleventh would end at 1100 and
        // opens a new page. The test for y > 0 prevents an empty first page when a single line is
        // taller than the page.
        if (y + zeilenhoehe > seitenhoehe && y > 0) {
            Drucker.newPage();
            y = 0;
        }
        // drawText takes the baseline, so the ascent is added to y. Empty lines are not drawn but
        // still take their height below.
        if (!text[i].isEmpty())
            p.drawText(QPointF(i < 3 ? 0 : tab, y + fm.ascent()), text[i]);
        y += zeilenhoehe;
    }
    return p.end();
}

void TSList::SB_PrintClick()
{
    QPrinter drucker(QPrinter::HighResolution);
    drucker.setDocName(StuecklistenTitel());
    if (!DruckDialog(drucker))
        return;
    if (!DruckeText(drucker, Zeilen()))
        FehlerMelden(SprachText("Die Stückliste konnte nicht gedruckt werden.", "The components list could not be printed.",
                                "La liste de composants n'a pas pu être imprimée."));
}

// A file that cannot be opened leaves the text in the editor as it was.
bool TSList::LadeDatei(const QString& Datei, QString& Fehler)
{
    QFile f(Datei);
    if (!f.open(QIODevice::ReadOnly)) {
        Fehler = Datei + QStringLiteral(": ") + DateiFehlerGrund(f);
        return false;
    }
    const QByteArray daten = f.readAll();
    // Lists from older versions are in the Windows code page; ours are UTF-8.
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8.decode(daten);
    // A single byte such as FC for "ü" is not valid UTF-8, so the whole file is then read again
    // with one character per byte.
    if (utf8.hasError())
        text = QString::fromLatin1(daten);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    Memo->setPlainText(text);
    return true;
}

// QSaveFile writes to a temporary file and replaces the target in commit, so a failed open or
// write leaves an existing list untouched. The chain stops at the first failure, before commit.
bool TSList::SpeichereDatei(const QString& Datei, QString& Fehler)
{
    QSaveFile f(Datei);
    if (!f.open(QIODevice::WriteOnly) || f.write(Memo->toPlainText().toUtf8()) < 0 || !f.commit()) {
        Fehler = Datei + QStringLiteral(": ") + DateiFehlerGrund(f);
        return false;
    }
    return true;
}

void TSList::SB_LoadClick()
{
    const QString datei = DateiWaehlen(false);
    QString fehler;
    if (!datei.isEmpty() && !LadeDatei(datei, fehler))
        FehlerMelden(fehler);
}

// An empty name means the user cancelled, which ends the save without a message.
void TSList::SB_SaveClick()
{
    const QString datei = DateiWaehlen(true);
    QString fehler;
    if (!datei.isEmpty() && !SpeichereDatei(datei, fehler))
        FehlerMelden(fehler);
}

// The dialog stores the user's choices in Drucker itself, which DruckeText then paints on.
bool TSList::DruckDialog(QPrinter& Drucker)
{
    QPrintDialog d(&Drucker, this);
    return d.exec() == QDialog::Accepted;
}

QString TSList::DateiWaehlen(bool Speichern)
{
    const QString filter = QStringLiteral("Text (*.txt *.TXT)");
    if (!Speichern)
        return QFileDialog::getOpenFileName(this, QString(), QString(), filter);
    // Saving needs a dialog object because the static call takes no default suffix: "liste" typed
    // here becomes "liste.TXT".
    QFileDialog d(this, QString(), QString(), filter);
    d.setAcceptMode(QFileDialog::AcceptSave);
    d.setDefaultSuffix(QStringLiteral("TXT"));
    return d.exec() == QDialog::Accepted && !d.selectedFiles().isEmpty() ? d.selectedFiles().first() : QString();
}

void TSList::FehlerMelden(const QString& Text) { QMessageBox::critical(this, windowTitle(), Text); }
