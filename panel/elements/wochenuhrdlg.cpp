/*
 * Edits a list of switching times together with colours, hint and run-time editability.
 * Schaltzeiten is the data; the list box is rebuilt from it by Refresh, so row i stands for entry
 * i. A click on a row loads the entry into the controls, and a change of the controls writes back
 * into the selected entry, with AntiRekursion keeping the first from setting off the second. Since
 * sorting moves entries, the selection travels as the Selected flag in the entry. Schaltzeiten and
 * SetMitTag must be set before Vorbereiten, which builds the rows from both.
 */
#include "panel/elements/wochenuhrdlg.h"

#include "base/publics.h"
#include "base/translate.h"
#include "core/timetext.h"
#include "hardware/ui/dialoghelpers.h"
#include "hardware/ui/paneldlg.h"
#include "platform/clock.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFont>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <QWhatsThis>

TWochenUhr_Dlg::TWochenUhr_Dlg(QWidget* AOwner) : QDialog(AOwner)
{
    setWindowTitle(SprachText("Wochenschaltuhr", "Week timer", "Timer semaine"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, !CompiledFlag);
    setFixedSize(469, 302);

    GroupBox3 = new QGroupBox(SprachText("Schaltzeiten", "Alarm time", "Heure d´alarme"), this);
    Label4 = new QLabel(QStringLiteral("H   :   M   :   S"), GroupBox3);
    STD = new QSpinBox(GroupBox3);
    STD->setRange(0, 23);
    MIN = new QSpinBox(GroupBox3);
    MIN->setRange(0, 59);
    SEK = new QSpinBox(GroupBox3);
    SEK->setRange(0, 59);
    TagCombo = new QComboBox(GroupBox3);
    // The index in this combo is the weekday less one: Sunday is index 0 and day 1. There is no
    // entry for every day.
    for (const char* t : {"Sonntag", "Montag", "Dienstag", "Mittwoch", "Donnerstag", "Freitag", "Samstag"})
        TagCombo->addItem(Translate(QString::fromUtf8(t)));
    RB_Ein = new QRadioButton(SprachText("E&IN", "O&N", "O&N"), GroupBox3);
    RB_Aus = new QRadioButton(SprachText("A&US", "O&FF", "O&FF"), GroupBox3);
    // New entries switch on unless the operator chooses otherwise.
    RB_Ein->setChecked(true);
    NeuBtn = new QPushButton(SprachText("&Neu >>>", "&Add >>>", "&Ajouter >>>"), GroupBox3);
    DeleteBtn = new QPushButton(SprachText("&Löschen", "&Delete", "&Effacer"), GroupBox3);
    DeleteAllBtn = new QPushButton(SprachText("&Alle löschen", "&Delete all", "&Effacer tout"), GroupBox3);
    Label3 = new QLabel(SprachText("Schaltfolge", "Sequence", "Séquence"), GroupBox3);
    ZeitenListbox = new QListWidget(GroupBox3);
    // A fixed-width font lines the times up, and it lets the minimum width further down be
    // measured from a row of zeros.
    ZeitenListbox->setFont(QFont(QStringLiteral("Courier New")));
    {
        auto* g = new QGridLayout(GroupBox3);
        g->setVerticalSpacing(3);
        g->addWidget(Label4, 0, 0, 1, 3);
        g->addWidget(STD, 1, 0);
        g->addWidget(MIN, 1, 1);
        g->addWidget(SEK, 1, 2);
        g->addWidget(TagCombo, 2, 0, 1, 3);
        g->addWidget(RB_Ein, 3, 0);
        g->addWidget(RB_Aus, 3, 1, 1, 2);
        g->addWidget(NeuBtn, 4, 0, 1, 3);
        g->addWidget(DeleteBtn, 5, 0, 1, 1);
        g->addWidget(DeleteAllBtn, 5, 1, 1, 2);
        g->addWidget(Label3, 0, 3);
        g->addWidget(ZeitenListbox, 1, 3, 5, 1);
        // Spare width goes to the list, not to the edit controls.
        g->setColumnStretch(3, 1);
    }

    GroupBox1 = new QGroupBox(SprachText("Farben", "Colour", "Couleur"), this);
    Label1 = new QLabel(SprachText("Zeichenfarbe:", "Text colour:", "Couleur du texte:"), GroupBox1);
    Label2 = new QLabel(SprachText("Hintergrund:", "Background:", "Fond:"), GroupBox1);
    S_Zeichen = new TColorShape(GroupBox1);
    S_BK = new TColorShape(GroupBox1);
    S_Zeichen->setFixedSize(24, 16);
    S_BK->setFixedSize(24, 16);
    {
        auto* g = new QGridLayout(GroupBox1);
        g->addWidget(Label1, 0, 0);
        g->addWidget(S_Zeichen, 0, 1);
        g->addWidget(Label2, 1, 0);
        g->addWidget(S_BK, 1, 1);
    }
    GroupBox2 = new QGroupBox(SprachText("Vorschau", "Preview", "Pré-visualisation"), this);
    S_Vorschau = new QWidget(GroupBox2);
    // A plain child widget does not paint its palette's window colour by itself; without this
    // SetHintergrund would have no visible effect on the preview.
    S_Vorschau->setAutoFillBackground(true);
    L_Vorschau = new QLabel(S_Vorschau);
    L_Vorschau2 = new QLabel(S_Vorschau);
    {
        auto* v = new QVBoxLayout(S_Vorschau);
        v->setContentsMargins(6, 2, 6, 2);
        v->addWidget(L_Vorschau);
        v->addWidget(L_Vorschau2);
        auto* g = new QVBoxLayout(GroupBox2);
        g->addWidget(S_Vorschau);
    }
    GB_Hint = new QGroupBox(SprachText("Hinweistext", "Hint", "Commentaire"), this);
    HintEdit = new QLineEdit(GB_Hint);
    (new QVBoxLayout(GB_Hint))->addWidget(HintEdit);
    cb_Editierbar = new QCheckBox(
        SprachText("Eigenschaften zur Laufzeit einstellbar", "&Editable at run-time", "&Modifiable en mode-RUN"), this);
    Button1 = new QPushButton(QStringLiteral("&OK"), this);
    Button1->setDefault(true);
    Button2 = new QPushButton(SprachText("&Abbrechen", "&Cancel", "&Annuler"), this);

    // The list shows whole lines ("Mo. 07:30:00 einschalten"): the editor and the list take the
    // width, the colours and the preview sit beside the hint.
    ZeitenListbox->setMinimumWidth(QFontMetrics(ZeitenListbox->font()).horizontalAdvance(QString(25, QLatin1Char('0'))) + 24);
    auto* unten = new QHBoxLayout;
    unten->addWidget(GB_Hint, 1);
    unten->addWidget(GroupBox1);
    unten->addWidget(GroupBox2);
    auto* knoepfe = new QHBoxLayout;
    knoepfe->addWidget(cb_Editierbar, 1);
    knoepfe->addWidget(Button1);
    knoepfe->addWidget(Button2);
    auto* alles = new QVBoxLayout(this);
    alles->setContentsMargins(6, 6, 6, 6);
    alles->setSpacing(4);
    alles->addWidget(GroupBox3, 1);
    alles->addLayout(unten);
    alles->addLayout(knoepfe);

    // Accepting just closes the dialog with its result; the values stay in the members for the
    // caller to take.
    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
    connect(NeuBtn, &QPushButton::clicked, this, &TWochenUhr_Dlg::NeuBtnClick);
    connect(DeleteBtn, &QPushButton::clicked, this, &TWochenUhr_Dlg::DeleteBtnClick);
    connect(DeleteAllBtn, &QPushButton::clicked, this, [this] { DeleteAllBtnClick(); });
    // The row number can be handed on as the index of the entry because Refresh adds the rows in
    // the order of Schaltzeiten.
    connect(ZeitenListbox, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* i) { ListClick(ZeitenListbox->row(i)); });
    // valueChanged also comes when the program sets a value, which is why ListClick has to raise
    // AntiRekursion.
    for (QSpinBox* s : {STD, MIN, SEK})
        connect(s, &QSpinBox::valueChanged, this, &TWochenUhr_Dlg::EditChange);
    connect(TagCombo, &QComboBox::currentIndexChanged, this, &TWochenUhr_Dlg::EditChange);
    // clicked comes from the operator and not from setChecked, and one choice reports once, where
    // toggled would come from both buttons.
    connect(RB_Ein, &QRadioButton::clicked, this, &TWochenUhr_Dlg::EditChange);
    connect(RB_Aus, &QRadioButton::clicked, this, &TWochenUhr_Dlg::EditChange);
    connect(S_Zeichen, &TColorShape::mouseReleased, this, [this] { SetZeichenFarbe(SelectColor(ZeichenFarbe())); });
    connect(S_BK, &TColorShape::mouseReleased, this, [this] { SetHintergrund(SelectColor(Hintergrund())); });
    // Set through the setters, so that colour fields and preview agree from the beginning.
    SetZeichenFarbe(qRgb(0, 0, 0));
    SetHintergrund(qRgb(0xC0, 0xC0, 0xC0));
}

bool TWochenUhr_Dlg::event(QEvent* e)
{
    // The title bar's help button would start the what's-this mode. It is ended at once and the
    // help topic opened instead; without a HelpContext property the number is 0.
    if (e->type() == QEvent::EnterWhatsThisMode) {
        QWhatsThis::leaveWhatsThisMode();
        ShowHelpContext(property("HelpContext").toInt());
        return true;
    }
    return QDialog::event(e);
}

void TWochenUhr_Dlg::SetMitTag(bool B)
{
    // Besides the combo this decides whether rows show a weekday and whether ausEditor fills one
    // in. Rows already in the list are not rebuilt here.
    fMitTag = B;
    TagCombo->setVisible(B);
}

void TWochenUhr_Dlg::SetZeichenFarbe(QRgb C)
{
    S_Zeichen->SetColor(C);
    for (QLabel* l : {L_Vorschau, L_Vorschau2}) {
        // The palette is copied, changed in one role and set again, so the label's other colours
        // stay.
        QPalette p = l->palette();
        p.setColor(QPalette::WindowText, QColor::fromRgb(C));
        l->setPalette(p);
    }
}

void TWochenUhr_Dlg::SetHintergrund(QRgb C)
{
    S_BK->SetColor(C);
    QPalette p = S_Vorschau->palette();
    p.setColor(QPalette::Window, QColor::fromRgb(C));
    S_Vorschau->setPalette(p);
}

// The colour fields themselves hold the two colours; there is no second copy to keep in step.
QRgb TWochenUhr_Dlg::ZeichenFarbe() const { return S_Zeichen->Color(); }
QRgb TWochenUhr_Dlg::Hintergrund() const { return S_BK->Color(); }

void TWochenUhr_Dlg::Vorbereiten()
{
    // Date and time come from one reading, so they cannot fall on two sides of midnight.
    const platform::LocalTime t = platform::localTime();
    L_Vorschau->setText(DatumText(t.year, t.month, t.day));
    L_Vorschau2->setText(UhrzeitText(t.hour, t.minute, t.second));
    TagCombo->setCurrentIndex(0);
    Refresh();
}

int TWochenUhr_Dlg::ausgewaehlt() const
{
    const int r = ZeitenListbox->currentRow();
    // A list widget can have a current row that is not selected; such a row does not count, and
    // the answer is -1.
    return r >= 0 && ZeitenListbox->item(r) && ZeitenListbox->item(r)->isSelected() ? r : -1;
}

void TWochenUhr_Dlg::Refresh()
{
    // The list's signals are held back while the rows are thrown away and made again.
    const QSignalBlocker sperre(ZeitenListbox);
    ZeitenListbox->clear();
    // Should several entries carry the flag, the last one becomes the selected row.
    int gewaehlt = -1;
    for (size_t i = 0; i < Schaltzeiten.size(); ++i) {
        ZeitenListbox->addItem(SchaltzeitText(Schaltzeiten[i], fMitTag));
        if (Schaltzeiten[i].Selected)
            gewaehlt = int(i);
    }
    if (gewaehlt >= 0)
        ZeitenListbox->setCurrentRow(gewaehlt, QItemSelectionModel::ClearAndSelect);
    // Asked after the rows are back, since ausgewaehlt reads the list box and not the flags.
    DeleteBtn->setEnabled(ausgewaehlt() >= 0);
    DeleteAllBtn->setEnabled(ZeitenListbox->count() > 0);
}

TSchaltZeit TWochenUhr_Dlg::ausEditor() const
{
    TSchaltZeit z;
    z.H = uint16_t(STD->value());
    z.M = uint16_t(MIN->value());
    z.S = uint16_t(SEK->value());
    // Wednesday is index 3 and so day 4. Without weekdays the day is 0.
    z.Day = fMitTag ? uint16_t(TagCombo->currentIndex() + 1) : 0;
    z.Einschalten = RB_Ein->isChecked();
    return z;
}

void TWochenUhr_Dlg::NeuBtnClick()
{
    // A full list takes no more entries, and the click has no effect.
    if (Schaltzeiten.size() >= size_t(MaxSchaltzeiten))
        return;
    // The other flags are cleared so that the new entry alone is marked. Sorting may put it
    // anywhere, and Refresh finds it by its flag.
    for (TSchaltZeit& z : Schaltzeiten)
        z.Selected = false;
    TSchaltZeit neu = ausEditor();
    neu.Selected = true;
    Schaltzeiten.push_back(neu);
    SortiereSchaltzeiten(Schaltzeiten);
    Refresh();
}

void TWochenUhr_Dlg::DeleteBtnClick()
{
    // The row is read before the list changes, because Refresh discards the rows it refers to.
    const int i = ausgewaehlt();
    if (i >= 0)
        LoescheSchaltzeit(Schaltzeiten, i);
    SortiereSchaltzeiten(Schaltzeiten);
    Refresh();
}

bool TWochenUhr_Dlg::DeleteAllBtnClick()
{
    const auto antwort = QMessageBox::question(
        this, windowTitle(),
        SprachText("Liste mit Schaltzeiten komplett löschen?", "Delete all times from list?",
                   "Effacer toutes les heures de la liste ?"),
        QMessageBox::Yes | QMessageBox::No);
    // Any other answer, closing the box included, keeps the list.
    if (antwort != QMessageBox::Yes)
        return false;
    LoescheSchaltzeiten(Schaltzeiten);
    Refresh();
    return true;
}

void TWochenUhr_Dlg::ListClick(int Zeile)
{
    // The setters below report changes straight away. Without this flag, loading 12:45:10 over an
    // editor that shows 07:30:00 would store 12:30:00 in the clicked entry after the first step,
    // then sort the list while z still refers into it.
    AntiRekursion = true;
    for (size_t i = 0; i < Schaltzeiten.size(); ++i)
        Schaltzeiten[i].Selected = int(i) == Zeile;
    if (Zeile >= 0 && size_t(Zeile) < Schaltzeiten.size()) {
        const TSchaltZeit& z = Schaltzeiten[size_t(Zeile)];
        // An entry without a weekday leaves the combo where it stands.
        if (z.Day >= 1 && z.Day <= 7)
            TagCombo->setCurrentIndex(z.Day - 1);
        STD->setValue(z.H);
        MIN->setValue(z.M);
        SEK->setValue(z.S);
        (z.Einschalten ? RB_Ein : RB_Aus)->setChecked(true);
    }
    DeleteBtn->setEnabled(ausgewaehlt() >= 0);
    DeleteAllBtn->setEnabled(ZeitenListbox->count() > 0);
    AntiRekursion = false;
}

void TWochenUhr_Dlg::EditChange()
{
    const int i = ausgewaehlt();
    // With no entry selected the controls merely prepare the next new entry. While ListClick fills
    // them, their reports are ignored.
    if (AntiRekursion || i < 0 || size_t(i) >= Schaltzeiten.size())
        return;
    Schaltzeiten[size_t(i)].assign(ausEditor());
    // The changed time may belong elsewhere in the order, so sorting comes before the rows are
    // rebuilt.
    SortiereSchaltzeiten(Schaltzeiten);
    Refresh();
}
