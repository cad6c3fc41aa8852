/*
 * Provides the movable comment labels of a chart and the dialog that edits one. A label is dragged
 * with the mouse and reports the end of a drag through fOnPosChange; a double click opens the
 * dialog on copies of its text, point and font. The dialog's result code decides what follows: 1
 * takes the copies over, 5 asks the owner through fOnDelete to remove the label, and others leave
 * it unchanged. Numbers typed into the dialog pass through KommentarZahl before they count.
 */
#include "panel/recorders/kommentar.h"

#include "base/publics.h"
#include "base/translate.h"
#include "panel/recorders/grafmass.h"

#include <QFontDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QLocale>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>

bool KommentarZahl(const QString& Text, double& Wert)
{
    // The texts the dialog shows use the program's decimal separator; a point is taken too.
    QString t = Text.trimmed();
    if (!DecimalSeparator.isNull())
        t.replace(DecimalSeparator, QLatin1Char('.'));
    // Group separators are refused so that "1,234" is not read as 1234 when the decimal separator
    // is a point. With a decimal comma, "1,5" and "1.5" both give 1.5, while "1.234,5" turns into
    // "1.234.5" and fails.
    QLocale c = QLocale::c();
    c.setNumberOptions(QLocale::RejectGroupSeparator);
    bool ok = false;
    Wert = c.toDouble(t, &ok);
    // The conversion also accepts words such as "inf" and "nan", which are no use as a point. Wert
    // is written even on failure, so callers must look at the result first.
    return ok && std::isfinite(Wert);
}

TKommentar::TKommentar(QWidget* parent) : QLabel(parent)
{
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
}

void TKommentar::mousePressEvent(QMouseEvent* event)
{
    // The grabbed spot is kept relative to the label. Since the label follows the mouse, that spot
    // stays under the pointer and needs no update during the drag.
    isMoving = true;
    xAlt = event->position().toPoint().x();
    yAlt = event->position().toPoint().y();
}

void TKommentar::mouseMoveEvent(QMouseEvent* event)
{
    // The first move after Bearbeiten() only clears the flag and ends the drag, so the label does
    // not jump by the distance the mouse covered during the dialog.
    if (DlgFlag) {
        DlgFlag = false;
        isMoving = false;
        return;
    }
    if (isMoving)
        move(pos() + event->position().toPoint() - QPoint(xAlt, yAlt));
}

void TKommentar::mouseReleaseEvent(QMouseEvent*)
{
    // Also reached by a plain click, so fOnPosChange may be called with the position unchanged.
    isMoving = false;
    if (fOnPosChange)
        fOnPosChange(this);
}

void TKommentar::mouseDoubleClickEvent(QMouseEvent*) { Bearbeiten(); }

// The inner block destroys the dialog before fOnDelete runs. That call comes last and no member is
// touched after it, so the receiver may dispose of the label.
void TKommentar::Bearbeiten()
{
    DlgFlag = true;
    int ergebnis;
    {
        TKommentarDlg dlg(window());
        dlg.KommentarEdit->setText(text());
        dlg.xReal = double(PunktX);
        dlg.yReal = double(PunktY);
        dlg.Schriftart = font();
        ergebnis = dlg.exec();
        if (ergebnis == QDialog::Accepted || ergebnis == 1) {
            setText(dlg.KommentarEdit->text());
            PunktX = dlg.xReal;
            PunktY = dlg.yReal;
            setFont(dlg.Schriftart);
            // The size must follow the new text and font before fOnPosChange is called, so that
            // the receiver sees the final geometry.
            adjustSize();
            if (fOnPosChange)
                fOnPosChange(this);
        }
    }
    isMoving = false;
    if (ergebnis == 5) {
        DeleteFlag = true;
        if (fOnDelete)
            fOnDelete(this);
    }
}

// A replaceable function, so the font choice can be supplied without the standard dialog. It
// returns false and leaves Schrift alone when the user cancels.
std::function<bool(QFont&, QWidget*)> TKommentarDlg::SchriftWaehlen = [](QFont& Schrift, QWidget* Eltern) {
    bool ok = false;
    const QFont f = QFontDialog::getFont(&ok, Schrift, Eltern);
    if (ok)
        Schrift = f;
    return ok;
};

TKommentarDlg::TKommentarDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(SprachText("Beschriftung bearbeiten", "Edit inscription", "Editer inscription"));
    resize(315, 191);
    auto* haupt = new QVBoxLayout(this);
    GroupBox1 = new QGroupBox(SprachText("kommentierter Punkt", "Point", "Point"), this);
    haupt->addWidget(GroupBox1);
    auto* g = new QGridLayout(GroupBox1);
    Label2 = new QLabel(SprachText("x-Wert:", "x-value:", "Valeur x:"), GroupBox1);
    Label3 = new QLabel(SprachText("y-Wert:", "y-value:", "Valeur y:"), GroupBox1);
    Label4 = new QLabel(SprachText("Text:", "Text:", "Texte:"), GroupBox1);
    xEdit = new QLineEdit(GroupBox1);
    yEdit = new QLineEdit(GroupBox1);
    KommentarEdit = new QLineEdit(GroupBox1);
    defaultBtn = new QPushButton(SprachText("&Standardtext", "Default inscription", "Inscription par défaut"), GroupBox1);
    FontBtn = new QPushButton(SprachText("Schri&ftart...", "&Font...", "&Fonte..."), GroupBox1);
    g->addWidget(Label2, 0, 0);
    g->addWidget(xEdit, 0, 1);
    g->addWidget(Label3, 1, 0);
    g->addWidget(yEdit, 1, 1);
    g->addWidget(Label4, 2, 0);
    g->addWidget(KommentarEdit, 2, 1);
    g->addWidget(defaultBtn, 3, 0);
    g->addWidget(FontBtn, 3, 1);
    Meldung = new QLabel(this);
    Meldung->setStyleSheet(QStringLiteral("color: #C00000"));
    haupt->addWidget(Meldung);
    auto* knoepfe = new QHBoxLayout;
    haupt->addLayout(knoepfe);
    BitBtn1 = new QPushButton(SprachText("   Beschriftung &löschen", "      Delete inscription",
                                         "      Effacer inscription"),
                              this);
    Button2 = new QPushButton(SprachText("&Abbrechen", "&Cancel", "&Annuler"), this);
    Button1 = new QPushButton(QStringLiteral("&OK"), this);
    Button1->setDefault(true);
    knoepfe->addWidget(BitBtn1);
    knoepfe->addWidget(Button2);
    knoepfe->addWidget(Button1);
    // The codes 5, 2 and 1 are what Bearbeiten() tells apart. Delete and Cancel close without
    // reading the edits; OK goes through Button1Click(), which checks them.
    connect(BitBtn1, &QPushButton::clicked, this, [this] { done(5); });
    connect(Button2, &QPushButton::clicked, this, [this] { done(2); });
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    connect(defaultBtn, &QPushButton::clicked, this, [this] { defaultBtnClick(); });
    connect(FontBtn, &QPushButton::clicked, this, [this] { FontBtnClick(); });
}

// The number fields are filled on showing, so xReal and yReal must be set before exec().
void TKommentarDlg::showEvent(QShowEvent* event)
{
    xEdit->setText(ZahlText4(xReal));
    yEdit->setText(ZahlText4(yReal));
    QDialog::showEvent(event);
}

// Stores both numbers or neither: with one bad entry, xReal and yReal keep their values. If both
// are bad, the x field is reported first and gets the focus.
bool TKommentarDlg::editsLesen()
{
    double x = 0, y = 0;
    const bool xOk = KommentarZahl(xEdit->text(), x);
    const bool yOk = KommentarZahl(yEdit->text(), y);
    if (!xOk || !yOk) {
        QLineEdit* falsch = xOk ? yEdit : xEdit;
        Meldung->setText(SprachText("\"%1\" ist keine Zahl.", "\"%1\" is not a number.",
                                    "\"%1\" n'est pas un nombre.")
                             .arg(falsch->text()));
        falsch->setFocus();
        return false;
    }
    xReal = x;
    yReal = y;
    Meldung->clear();
    return true;
}

// Uses the numbers as they stand in the fields, including edits not yet confirmed, and writes them
// in the plain form even on a time axis.
void TKommentarDlg::defaultBtnClick()
{
    if (!editsLesen())
        return;
    KommentarEdit->setText(QStringLiteral("x=") + ZahlText4(xReal) + QStringLiteral(" ; y=") + ZahlText4(yReal));
}

void TKommentarDlg::FontBtnClick()
{
    // Edits the copy: Cancel leaves the label's font as it was.
    QFont f = Schriftart;
    if (SchriftWaehlen && SchriftWaehlen(f, this))
        Schriftart = f;
}

void TKommentarDlg::Button1Click()
{
    // With an invalid number the dialog stays open and shows the message from editsLesen().
    if (editsLesen())
        done(1);
}
