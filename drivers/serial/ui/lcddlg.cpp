/*
 * Edits the screens of a text LCD: a preview, the list of placeholders on the chosen screen and
 * controls for the selected one. TLCDDlg works on its own set of screens, filled by Setzen and
 * read back by Holen, so edits reach the caller's draft only through Holen. The editing handlers
 * change the entry given by AktuellerInsert and then call Refresh, which brings list, controls and
 * preview in line with the data. Refresh blocks the signals of the list, spin boxes and channel
 * box while writing them, since their handlers would call it again.
 */
#include "drivers/serial/ui/lcddlg.h"

#include "base/translate.h"
#include "hardware/ui/propscrollbox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>

namespace {

// The parent owns the button. Positions are fixed pixels because these dialogs use no layout.
QPushButton* lcdKnopf(const QString& text, QWidget* parent, QRect ort)
{
    auto* b = new QPushButton(text, parent);
    b->setGeometry(ort);
    return b;
}

// With no layout to size it, the label has to be fitted to its translated text here.
QLabel* lcdLabel(const QString& text, QWidget* parent, QPoint ort)
{
    auto* l = new QLabel(text, parent);
    l->move(ort);
    l->adjustSize();
    return l;
}

// Text, time and date placeholders take no input value. Refresh uses the answer both for showing
// the channel box and for enabling the format button.
bool lcdMitKanal(int art) { return art != itText && art != itTime && art != itDate; }

} // namespace

// ---------------------------------------------------------------------------------------------

TLCDFormatDLG::TLCDFormatDLG(QWidget* parent)
    : QDialog(parent)
{
    // Only builds the controls; FormatBtnClick loads them, enables those that suit the placeholder
    // type and reads them back.
    resize(300, 250);
    StellenLabel = lcdLabel(SprachText("Stellen:", "Digits", "Chiffres"), this, {12, 16});
    StellenEdit = new QSpinBox(this);
    StellenEdit->setGeometry(150, 12, 60, 24);
    // The upper limit of 8 is only the start value; FormatBtnClick sets it again for the type
    // being edited.
    StellenEdit->setRange(1, 8);
    NachkommaLabel = lcdLabel(SprachText("Nachkomma:", "Decimal places", "Positions décimales"), this, {12, 48});
    NachkommaEdit = new QSpinBox(this);
    NachkommaEdit->setGeometry(150, 44, 60, 24);
    NachkommaEdit->setRange(1, 8);
    cbVorzeichen = new QCheckBox(SprachText("&Vorzeichen anzeigen", "&Sign indication", "Indication de &signe"), this);
    cbVorzeichen->setGeometry(12, 76, 276, 22);
    cbNullen = new QCheckBox(SprachText("Führende &Nullen unterdrücken", "No leading &zero", "Aucun &zéro principal"), this);
    cbNullen->setGeometry(12, 100, 276, 22);
    cbRechtsbuendig = new QCheckBox(SprachText("&Rechtsbündig", "Flush &right", "Á &droite"), this);
    cbRechtsbuendig->setGeometry(12, 124, 276, 22);
    lcdLabel(QStringLiteral("High:"), this, {12, 156});
    HTextEdit = new QLineEdit(this);
    HTextEdit->setGeometry(60, 152, 120, 24);
    lcdLabel(QStringLiteral("Low:"), this, {12, 186});
    LTextEdit = new QLineEdit(this);
    LTextEdit->setGeometry(60, 182, 120, 24);
    OKBtn = lcdKnopf(QStringLiteral("&OK"), this, {100, 214, 90, 28});
    CancelBtn = lcdKnopf(SprachText("&Abbrechen", "&Cancel", "&Annuler"), this, {200, 214, 90, 28});
    OKBtn->setDefault(true);
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
}

// ---------------------------------------------------------------------------------------------

TLCDVorschau::TLCDVorschau(TLCDDlg& dlg, QWidget* parent)
    : QWidget(parent)
    , fDlg(dlg)
{
}

// Splits the placeholders of the current screen into single characters with pixel positions. They
// come in list order, which paintEvent relies on for overlaps; without a current screen the result
// is empty.
std::vector<TLCDVorschau::Zeichen> TLCDVorschau::Inhalt() const
{
    std::vector<Zeichen> z;
    TLCDScreen* sc = fDlg.AktuellerScreen();
    if (!sc)
        return z;
    const int spalten = LCDColumnCount(fDlg.LCDType);
    const TInsert* gewaehlt = fDlg.AktuellerInsert();
    for (const auto& e : sc->Inserts) {
        // Rows and columns count from 1. A placeholder that starts outside these bounds is left
        // out of the preview but stays in the screen.
        if (e->Zeile < 1 || e->Zeile > TLCDScreen::Zeilen || e->Spalte < 1)
            continue;
        const QString text = e->GetString();
        // Text is cut at the right edge, not wrapped: on 16 columns a text starting at column 14
        // shows three characters.
        for (int p = 1; p <= text.size() && e->Spalte + p - 1 <= spalten; ++p)
            z.push_back({QPoint(qRound((e->Spalte + p - 2) * 8 * 1.77), qRound((e->Zeile - 1) * 16 * 1.77)),
                         text.at(p - 1), e.get() == gewaehlt});
    }
    return z;
}

void TLCDVorschau::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), QColor(194, 253, 130));
    QFont f(QStringLiteral("Courier New"));
    f.setStyleHint(QFont::Monospace);
    f.setPixelSize(23);
    p.setPen(Qt::black);
    // A later placeholder covers an earlier one's character, as on the display.
    const QSize zelle(qRound(8 * 1.77), qRound(16 * 1.77));
    for (const Zeichen& z : Inhalt()) {
        // Clears just this character's cell before drawing, so what an earlier placeholder left
        // there does not show through.
        p.fillRect(QRect(z.Ort, zelle), QColor(194, 253, 130));
        // The characters of the placeholder selected in the list are drawn bold.
        f.setBold(z.Fett);
        p.setFont(f);
        // The text box is larger than the cell of 14 by 28 pixels, so that the glyph is not
        // clipped at the cell's edge.
        p.drawText(QRect(z.Ort, QSize(30, 30)), Qt::AlignLeft | Qt::AlignTop, QString(z.Z));
    }
}

// ---------------------------------------------------------------------------------------------

TLCDDlg::TLCDDlg(QWidget* parent)
    : QDialog(parent)
    , Screen(std::make_unique<std::array<TLCDScreen, TLCD::ScreenAnzahl>>())
{
    setWindowTitle(QStringLiteral("Dialog"));
    resize(640, 520);

    gbDisplay = new QGroupBox(SprachText("Display", "Display", "Affichage"), this);
    gbDisplay->setGeometry(8, 8, 624, 150);
    Display = new QWidget(gbDisplay);
    // Position and size are left to Refresh, which derives them from the display type.
    PaintBox1 = new TLCDVorschau(*this, Display);

    gbLCD = new QGroupBox(QStringLiteral("LCD"), this);
    gbLCD->setGeometry(8, 166, 200, 56);
    TypeCombo = new QComboBox(gbLCD);
    TypeCombo->setGeometry(10, 22, 180, 26);
    // The item index is the display type itself: TypeComboChange stores it in LCDType without a
    // translation.
    for (int t = 0; t < LCDTypeAnzahl; ++t)
        TypeCombo->addItem(QString::fromLatin1(LCDGeometrie(t).Text));

    gb_Screen = new QGroupBox(SprachText("Schirmauswahl", "Schirmauswahl", "Écran choisi"), this);
    gb_Screen->setGeometry(8, 228, 200, 56);
    cbScreen = new QComboBox(gb_Screen);
    cbScreen->setGeometry(10, 22, 180, 26);
    const QString schirm = SprachText("Schirm ", "Screen ", "Écran ");
    // Each screen is listed with its number in decimal and hexadecimal, so index 0 reads "Screen 0
    // ($00)". The item index is the index into the Screen array.
    for (int i = 0; i < TLCD::ScreenAnzahl; ++i)
        cbScreen->addItem(schirm + QString::number(i) + QStringLiteral(" ($") +
                          QString::number(i, 16).toUpper().rightJustified(2, u'0') + u')');

    cb_clearOnStop = new QCheckBox(
        SprachText("Anzeige bei Stop löschen", "Clear display on stop", "Affichage clair sur l´arrêt"), this);
    cb_clearOnStop->setGeometry(8, 292, 200, 24);

    gbProgramm = new QGroupBox(SprachText("Programm", "Program", "Programme"), this);
    gbProgramm->setGeometry(216, 166, 416, 300);
    lbInsertType = new QListWidget(gbProgramm);
    lbInsertType->setGeometry(10, 22, 110, 200);
    // The order matters: AddBtnClick casts the row number to TInsertType, so a name moved here
    // would create a different kind of placeholder.
    for (const char* art : {"TEXT", "INT", "FIXED", "FLOAT", "EXP", "HEX", "BOOL", "BIN", "%BAR", "TIME", "DATE", "STRING"})
        lbInsertType->addItem(QString::fromLatin1(art));
    AddBtn = lcdKnopf(QStringLiteral(">"), gbProgramm, {128, 70, 32, 28});
    DelBtn = lcdKnopf(QStringLiteral("<"), gbProgramm, {128, 110, 32, 28});
    lbProgramm = new QListWidget(gbProgramm);
    lbProgramm->setGeometry(168, 22, 238, 200);
    TextEdit = new QLineEdit(gbProgramm);
    TextEdit->setGeometry(10, 232, 200, 26);
    FormatBtn = lcdKnopf(QStringLiteral("Format..."), gbProgramm, {316, 230, 90, 28});
    ParamLabel = lcdLabel(SprachText("Parameter", "Parameter", "Paramètre"), gbProgramm, {10, 270});
    cbKanal = new QComboBox(gbProgramm);
    cbKanal->setGeometry(80, 264, 110, 26);
    const QString eingang = SprachText("Eingang ", "Input ", "Entrée ");
    // Eight inputs, numbered from 0; Refresh clamps the stored channel to the same range.
    for (int i = 0; i < 8; ++i)
        cbKanal->addItem(eingang + QString::number(i));
    ZeileLabel = lcdLabel(SprachText("Zeile:", "Row", "Ligne"), gbProgramm, {200, 270});
    seZeile = new QSpinBox(gbProgramm);
    seZeile->setGeometry(245, 264, 48, 26);
    seZeile->setRange(1, TLCDScreen::Zeilen);
    SpalteLabel = lcdLabel(SprachText("Spalte:", "Column", "Colonne"), gbProgramm, {300, 270});
    seSpalte = new QSpinBox(gbProgramm);
    seSpalte->setGeometry(352, 264, 54, 26);
    // Up to the widest display's characters per line.
    seSpalte->setRange(1, 40);

    OKBtn = lcdKnopf(QStringLiteral("&OK"), this, {432, 480, 96, 28});
    Button2 = lcdKnopf(SprachText("&Abbrechen", "&Cancel", "&Annuler"), this, {536, 480, 96, 28});
    OKBtn->setDefault(true);

    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
    // Connected only after all controls exist and the boxes are filled. Adding the first item to a
    // combo box already changes its index, and Refresh would then touch widgets not yet created.
    connect(TypeCombo, &QComboBox::currentIndexChanged, this, [this] { TypeComboChange(); });
    connect(cbScreen, &QComboBox::currentIndexChanged, this, [this] { Refresh(); });
    connect(lbProgramm, &QListWidget::currentRowChanged, this, [this] { Refresh(); });
    connect(lbInsertType, &QListWidget::currentRowChanged, this, [this] { Refresh(); });
    connect(lbInsertType, &QListWidget::itemDoubleClicked, this, [this] { AddBtnClick(); });
    connect(lbProgramm, &QListWidget::itemDoubleClicked, this, [this] { FormatBtnClick(); });
    connect(AddBtn, &QPushButton::clicked, this, [this] { AddBtnClick(); });
    connect(DelBtn, &QPushButton::clicked, this, [this] { DelBtnClick(); });
    connect(FormatBtn, &QPushButton::clicked, this, [this] { FormatBtnClick(); });
    // textEdited fires for typing but not for setText, which is why Refresh can write this field
    // without blocking its signals.
    connect(TextEdit, &QLineEdit::textEdited, this, [this] { TextEditChange(); });
    connect(seZeile, &QSpinBox::valueChanged, this, [this] { seZeileChange(); });
    connect(seSpalte, &QSpinBox::valueChanged, this, [this] { seZeileChange(); });
    connect(cbKanal, &QComboBox::currentIndexChanged, this, [this] { cbKanalChange(); });

    TypeCombo->setCurrentIndex(LCDType);
    cbScreen->setCurrentIndex(0);
}

TLCDDlg::~TLCDDlg()
{
    // Clears the registration only if it still points here, so a dialog registered later is not
    // lost.
    if (LCDDlg() == this)
        SetLCDDlg(nullptr);
}

// Loads a draft into the dialog's own screens. Type and screen index are clamped, so a draft with
// type -1 opens as type 0.
void TLCDDlg::Setzen(const TLCDEntwurf& e)
{
    for (int i = 0; i < TLCD::ScreenAnzahl; ++i)
        (*Screen)[size_t(i)].Assign(e.Screen[size_t(i)]);
    LCDType = std::clamp(int(e.LCDType), 0, LCDTypeAnzahl - 1);
    {
        // Unblocked, either box would start a Refresh before the other settings of the draft are
        // in place.
        const QSignalBlocker b1(TypeCombo), b2(cbScreen);
        TypeCombo->setCurrentIndex(LCDType);
        cbScreen->setCurrentIndex(std::clamp(int(e.ScreenIndex), 0, TLCD::ScreenAnzahl - 1));
    }
    cb_clearOnStop->setChecked(e.ClearOnStop);
    // Emptying the list drops the old selection, so Refresh picks the first placeholder of the
    // loaded screen rather than the row number used before.
    lbProgramm->clear();
    Refresh();
}

// The counterpart of Setzen. A screen box without a selection reports -1, which is stored as 0.
void TLCDDlg::Holen(TLCDEntwurf& e) const
{
    for (int i = 0; i < TLCD::ScreenAnzahl; ++i)
        e.Screen[size_t(i)].Assign((*Screen)[size_t(i)]);
    e.LCDType = LCDType;
    e.ScreenIndex = std::max(cbScreen->currentIndex(), 0);
    e.ClearOnStop = cb_clearOnStop->isChecked();
}

// Points into the dialog's own array, so the caller must not delete it. The result is null when
// the box has no valid selection.
TLCDScreen* TLCDDlg::AktuellerScreen()
{
    const int i = cbScreen->currentIndex();
    return i >= 0 && i < TLCD::ScreenAnzahl ? &(*Screen)[size_t(i)] : nullptr;
}

// Rows of lbProgramm match the indices of Inserts because Refresh fills the list in that order.
// The result is null without a selection and must not be kept across a deletion or a new Setzen.
TInsert* TLCDDlg::AktuellerInsert()
{
    TLCDScreen* sc = AktuellerScreen();
    const int i = lbProgramm->currentRow();
    if (!sc || i < 0 || size_t(i) >= sc->Inserts.size())
        return nullptr;
    return sc->Inserts[size_t(i)].get();
}

void TLCDDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    FormShow();
}

void TLCDDlg::FormShow()
{
    {
        // Blocked because the list is still to be filled; the Refresh below follows in any case.
        const QSignalBlocker b(lbInsertType);
        lbInsertType->setCurrentRow(0);
    }
    // This first pass fills the program list; only then is there a row 0 to select. The second
    // pass loads the controls from that row, so each showing starts at the first placeholder.
    Refresh();
    if (lbProgramm->count() > 0) {
        const QSignalBlocker b(lbProgramm);
        lbProgramm->setCurrentRow(0);
    }
    Refresh();
}

void TLCDDlg::TypeComboChange()
{
    // An empty selection counts as type 0, since LCDType is used for the geometry lookup. The
    // screens are not changed by a new type.
    LCDType = std::max(TypeCombo->currentIndex(), 0);
    Refresh();
}

void TLCDDlg::AddBtnClick()
{
    TLCDScreen* sc = AktuellerScreen();
    const int art = lbInsertType->currentRow();
    // Does nothing without a screen or a valid type, or once the screen holds MaxInserts
    // placeholders. Double-clicking a type leads here as well, so the checks cannot be left to the
    // button's state.
    if (!sc || art < 0 || art >= InsertTypeAnzahl || int(sc->Inserts.size()) >= TLCDScreen::MaxInserts)
        return;
    sc->NeuerInsert(TInsertType(art));
    // The new entry needs a list row before it can be selected. The second Refresh then loads the
    // text, position and channel controls from it.
    Refresh();
    {
        const QSignalBlocker b(lbProgramm);
        lbProgramm->setCurrentRow(lbProgramm->count() - 1);
    }
    Refresh();
}

void TLCDDlg::DelBtnClick()
{
    TLCDScreen* sc = AktuellerScreen();
    const int i = lbProgramm->currentRow();
    if (!sc || i < 0 || size_t(i) >= sc->Inserts.size())
        return;
    {
        const QSignalBlocker b(lbProgramm);
        // The selection moves up before the entry goes: deleting row 2 selects row 1. For row 0 it
        // becomes -1, and Refresh then selects the new first row, if there is one.
        lbProgramm->setCurrentRow(i - 1);
    }
    sc->Inserts.erase(sc->Inserts.begin() + i);
    Refresh();
}

// Runs on each keystroke, so the preview and the names in the list follow the typing.
void TLCDDlg::TextEditChange()
{
    if (TInsert* e = AktuellerInsert()) {
        e->TextString = TextEdit->text();
        Refresh();
    }
}

// Serves both spin boxes. Storing both values is correct because Refresh has loaded both from this
// same entry, so the untouched one writes back what it held.
void TLCDDlg::seZeileChange()
{
    if (TInsert* e = AktuellerInsert()) {
        e->Zeile = seZeile->value();
        e->Spalte = seSpalte->value();
        Refresh();
    }
}

void TLCDDlg::cbKanalChange()
{
    if (TInsert* e = AktuellerInsert()) {
        // A channel box without a selection reports -1 and is stored as input 0.
        e->Kanal = std::max(cbKanal->currentIndex(), 0);
        Refresh();
    }
}

// Edits the format of the selected placeholder in a temporary dialog. Fields that do not apply to
// the type are disabled, yet they are loaded and written back like the others.
void TLCDDlg::FormatBtnClick()
{
    TInsert* e = AktuellerInsert();
    if (!e)
        return;
    const int art = e->InsertType;
    const auto eine = [art](std::initializer_list<int> arten) { return std::find(arten.begin(), arten.end(), art) != arten.end(); };
    TLCDFormatDLG f(this);
    // Bars and strings may fill a whole display line, other types end at 8. This has to precede
    // setValue, which clamps to the maximum: a bar of 12 columns would otherwise load as 8.
    f.StellenEdit->setMaximum(art == itBar || art == itString ? LCDColumnCount(LCDType) : 8);
    const bool stellen = eine({itInteger, itFixed, itFloat, itExponent, itHex, itBin, itBar, itString});
    f.StellenEdit->setEnabled(stellen);
    f.StellenLabel->setEnabled(stellen);
    f.NachkommaEdit->setEnabled(art == itFixed);
    f.NachkommaLabel->setEnabled(art == itFixed);
    f.HTextEdit->setEnabled(eine({itBool, itBin}));
    f.LTextEdit->setEnabled(eine({itBool, itBin}));
    f.cbVorzeichen->setEnabled(eine({itInteger, itFixed, itFloat, itExponent}));
    f.cbNullen->setEnabled(eine({itInteger, itFixed, itFloat}));
    f.cbRechtsbuendig->setEnabled(eine({itInteger, itFixed, itFloat, itExponent, itBar}));
    f.setWindowTitle(e->Name());
    f.StellenEdit->setValue(e->Stellen);
    f.NachkommaEdit->setValue(e->Nachkomma);
    f.cbVorzeichen->setChecked(e->Vorzeichen);
    f.cbNullen->setChecked(!e->Nullen); // the box suppresses leading zeros
    f.cbRechtsbuendig->setChecked(e->Rechtsbuendig);
    f.LTextEdit->setText(e->LoText);
    f.HTextEdit->setText(e->HiText);
    // Results other than 1 leave the placeholder as it was, since nothing has been written to it
    // yet.
    if (ShowModalAtCursor(&f) != 1)
        return;
    // The placeholder may have gone while the dialog was open only if the editor was changed
    // meanwhile; it is looked up again.
    e = AktuellerInsert();
    if (!e)
        return;
    e->Stellen = f.StellenEdit->value();
    e->Nachkomma = f.NachkommaEdit->value();
    e->Vorzeichen = f.cbVorzeichen->isChecked();
    e->Nullen = !f.cbNullen->isChecked();
    e->Rechtsbuendig = f.cbRechtsbuendig->isChecked();
    e->LoText = f.LTextEdit->text();
    e->HiText = f.HTextEdit->text();
    Refresh();
}

// Brings the window in line with the data: preview size first, then the program list, then the
// controls of the selected entry. The order is needed because AktuellerInsert goes by the list's
// current row, which exists only once the list is refilled.
void TLCDDlg::Refresh()
{
    AddBtn->setEnabled(lbInsertType->currentRow() >= 0);
    const TLCDGeometrie& g = LCDGeometrie(LCDType);
    // For 16 columns and 2 rows this gives 230 + 8 = 238 by 58 + 4 = 62 pixels. The factor 1.8 is
    // slightly above the 1.77 used in Inhalt, so the last column and row fit inside.
    const int w = qRound(g.Spalten * 8 * 1.8) + 8, h = qRound(g.Zeilen * 16 * 1.8) + 4;
    Display->setGeometry((gbDisplay->width() - w) / 2, (gbDisplay->height() - h) / 2 + 5, w, h);
    PaintBox1->setGeometry(0, 0, w, h);
    // update only queues the repaint, so the painting sees the rebuilt screen and the selection
    // made further down.
    PaintBox1->update();

    TLCDScreen* sc = AktuellerScreen();
    if (!sc)
        return;
    sc->BuildScreen();
    {
        // Clearing and refilling changes the current row, and that signal is connected to this
        // very method.
        const QSignalBlocker b(lbProgramm);
        // Clearing loses the selection, so the row number is saved first. It is the number that is
        // restored, not the entry: after a change of screen, row 3 stays selected if the new
        // screen has that many.
        const int gewaehlt = lbProgramm->currentRow();
        lbProgramm->clear();
        for (const auto& e : sc->Inserts)
            lbProgramm->addItem(e->Name());
        if (gewaehlt >= 0 && gewaehlt < lbProgramm->count())
            lbProgramm->setCurrentRow(gewaehlt);
        else if (lbProgramm->count() > 0)
            lbProgramm->setCurrentRow(0); // nothing selected: the first one is shown
    }
    TInsert* e = AktuellerInsert();
    for (QWidget* w : {static_cast<QWidget*>(TextEdit), static_cast<QWidget*>(seZeile),
                       static_cast<QWidget*>(seSpalte), static_cast<QWidget*>(DelBtn)})
        w->setEnabled(e != nullptr);
    // On a screen without placeholders the text and position fields keep their last contents and
    // are merely disabled.
    if (!e) {
        FormatBtn->setEnabled(false);
        return;
    }
    {
        // Without the blockers, setting the row would run seZeileChange while the column box still
        // shows the previous entry. Going from row 1, column 5 to row 2, column 9 would then store
        // column 5 in the new entry.
        const QSignalBlocker b1(seZeile), b2(seSpalte), b3(cbKanal);
        // setText moves the cursor to the end, so it is skipped when nothing differs; otherwise
        // typing in the middle of the text would jump with each key.
        if (TextEdit->text() != e->TextString)
            TextEdit->setText(e->TextString);
        seZeile->setValue(e->Zeile);
        seSpalte->setValue(e->Spalte);
        cbKanal->setCurrentIndex(std::clamp(int(e->Kanal), 0, 7));
    }
    const bool kanal = lcdMitKanal(e->InsertType);
    cbKanal->setVisible(kanal);
    ParamLabel->setVisible(kanal);
    FormatBtn->setEnabled(kanal);
}

// The parent, if given, owns the dialog; its destructor removes the registration made here.
TLCDDlg* ErzeugeLCDDlg(QWidget* parent)
{
    auto* dlg = new TLCDDlg(parent);
    SetLCDDlg(dlg);
    return dlg;
}
