/*
 * Shows and edits the contents of a memory block as hexadecimal, binary or decimal cells. Zeigen
 * copies the block's bytes into Daten, runs the dialog and copies them back only on OK. Daten is
 * the working copy: SetGrid builds the cells from it, and CheckCell takes a typed cell back into
 * it when the cell is left or the dialog closes. Changes of display, size or contents all end in
 * SetGrid, with TopByte remembering which byte belongs at the top. NoCheck suspends the cell check
 * while code itself moves the current cell.
 */
#include "components/logic/ui/speichereditor.h"

#include "base/publics.h"
#include "base/translate.h"
#include "hardware/ui/dialoghelpers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFileDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTableWidget>
#include <QWhatsThis>

namespace {

// The file dialogs' filter: every file, named in the current language.
QString hexEdFilter() { return SprachText("Alle Dateien", "All files", "Tous fichiers") + QStringLiteral(" (*)"); }

// Four hexadecimal digits after a dollar sign: 16 gives $0010 and 65535 gives $FFFF.
QString hexEdAdresse(int32_t a) { return QStringLiteral("$%1").arg(a, 4, 16, QLatin1Char('0')).toUpper(); }

// Accepts plain ASCII digits, and A to F for Hex, only in upper case, so the caller converts
// first. An empty string passes; length is the caller's business. Qt's own number conversion would
// also accept a sign.
bool hexEdNurZiffern(const QString& s, bool Hex)
{
    for (const QChar c : s) {
        const char16_t u = c.unicode();
        if (!((u >= '0' && u <= '9') || (Hex && u >= 'A' && u <= 'F')))
            return false;
    }
    return true;
}

} // namespace

THexEditor::THexEditor(QWidget* parent) : QDialog(parent)
{
    setFixedSize(398, 377);
    // Help from the title bar, except in a compiled program, which ships no help.
    setWindowFlag(Qt::WindowContextHelpButtonHint, !CompiledFlag);
    Label1 = new QLabel(this);
    Label1->setGeometry(8, 8, 150, 21);
    cb_Groesse = new QComboBox(this);
    cb_Groesse->setGeometry(160, 8, 70, 21);
    // Entry i stands for 256 shifted left by i bytes, which cb_GroesseChange relies on; the order
    // must not change. The first entry added becomes current, but no handler is connected yet.
    for (const char* e : {"256", "512", "1k", "2k", "4k", "8k", "16k", "32k", "64k"})
        cb_Groesse->addItem(QString::fromLatin1(e));
    HexGrid = new QTableWidget(this);
    HexGrid->setGeometry(8, 36, 281, 225);
    HexGrid->setColumnCount(8);
    HexGrid->verticalHeader()->setFixedWidth(43);
    HexGrid->verticalHeader()->setDefaultSectionSize(16);
    HexGrid->horizontalHeader()->setDefaultSectionSize(26);
    HexGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    Label2 = new QLabel(this);
    Label2->setGeometry(8, 264, 281, 16);
    RadioGroup1 = new QGroupBox(this);
    RadioGroup1->setGeometry(296, 8, 94, 80);
    RB_Hex = new QRadioButton(RadioGroup1);
    RB_Hex->setGeometry(8, 16, 80, 18);
    RB_Bin = new QRadioButton(RadioGroup1);
    RB_Bin->setGeometry(8, 36, 80, 18);
    RB_Dez = new QRadioButton(RadioGroup1);
    RB_Dez->setGeometry(8, 56, 80, 18);
    RB_Hex->setChecked(true);
    Label3 = new QLabel(this);
    Label3->setGeometry(296, 94, 94, 16);
    FuellWert = new QSpinBox(this);
    FuellWert->setGeometry(296, 112, 94, 22);
    FuellWert->setRange(0, 255);
    Button5 = new QPushButton(this);
    Button5->setGeometry(296, 140, 94, 25);
    Button3 = new QPushButton(this);
    Button3->setGeometry(296, 170, 94, 25);
    Button4 = new QPushButton(this);
    Button4->setGeometry(296, 200, 94, 25);
    OKBtn = new QPushButton(QStringLiteral("&OK"), this);
    OKBtn->setGeometry(296, 300, 94, 25);
    OKBtn->setDefault(true);
    CancelBtn = new QPushButton(this);
    CancelBtn->setGeometry(296, 330, 94, 25);
    GroupBox1 = new QGroupBox(this);
    GroupBox1->setGeometry(8, 282, 281, 64);
    cb_AutoLoad = new QCheckBox(GroupBox1);
    cb_AutoLoad->setGeometry(8, 14, 265, 18);
    ed_Datei = new QLineEdit(GroupBox1);
    ed_Datei->setGeometry(8, 36, 240, 21);
    btn_Datei = new QPushButton(QStringLiteral("..."), GroupBox1);
    btn_Datei->setGeometry(250, 36, 24, 21);
    cb_RuntimeEdit = new QCheckBox(this);
    cb_RuntimeEdit->setGeometry(8, 352, 281, 18);

    // Button3Click and btn_Datei share this chooser. An empty name means cancelled, and both then
    // change nothing.
    LadenDateiWaehlen = [this] {
        return QFileDialog::getOpenFileName(this, QString(), QString(), hexEdFilter());
    };
    SpeichernDateiWaehlen = [this] {
        return QFileDialog::getSaveFileName(this, QString(), QString(), hexEdFilter());
    };

    // Checks the cell just left. If its text is invalid, the current cell goes back there; NoCheck
    // keeps that move from checking the cell the user was heading for. Negative old positions mean
    // there was no cell before.
    connect(HexGrid, &QTableWidget::currentCellChanged, this, [this](int, int, int alteZeile, int alteSpalte) {
        if (NoCheck || alteZeile < 0 || alteSpalte < 0)
            return;
        if (!CheckCell(alteZeile, alteSpalte)) {
            NoCheck = true;
            HexGrid->setCurrentCell(alteZeile, alteSpalte);
            NoCheck = false;
        }
    });
    connect(HexGrid, &QTableWidget::cellDoubleClicked, this, [this] { HexGridDblClick(); });
    connect(RB_Hex, &QRadioButton::clicked, this, [this] { RB_HexClick(THexEditMode::Hex); });
    connect(RB_Bin, &QRadioButton::clicked, this, [this] { RB_HexClick(THexEditMode::Bin); });
    connect(RB_Dez, &QRadioButton::clicked, this, [this] { RB_HexClick(THexEditMode::Dez); });
    connect(cb_Groesse, &QComboBox::currentIndexChanged, this, [this](int i) { cb_GroesseChange(i); });
    connect(Button5, &QPushButton::clicked, this, [this] { Button5Click(); });
    connect(Button3, &QPushButton::clicked, this, [this] { Button3Click(); });
    connect(Button4, &QPushButton::clicked, this, [this] { Button4Click(); });
    connect(btn_Datei, &QPushButton::clicked, this, [this] {
        const QString f = LadenDateiWaehlen();
        if (!f.isEmpty())
            ed_Datei->setText(f);
    });
    connect(OKBtn, &QPushButton::clicked, this, [this] { done(1); });
    connect(CancelBtn, &QPushButton::clicked, this, [this] { done(2); });

    TranslateCaptions();
    NoCheck = true;
    // Entry 2 is 1k. NoCheck stops only the cell check, so this change still runs
    // cb_GroesseChange, which sets ByteAnz to 1024.
    cb_Groesse->setCurrentIndex(2);
    NoCheck = false;
    SetGrid();
}

// Sets the captions in the current language. The window title given here lasts until Zeigen puts
// the block's name in its place.
void THexEditor::TranslateCaptions()
{
    setWindowTitle(SprachText("Speicher RAM/ROM", "Memory RAM/ROM", "Mémoire RAM/ROM"));
    RadioGroup1->setTitle(SprachText("Darstellung", "Display", "Affichage"));
    GroupBox1->setTitle(SprachText("", "File", "Fichier"));
    RB_Hex->setText(SprachText("&Hex", "Hex", "Hex"));
    RB_Bin->setText(SprachText("&Binär", "Binary", "Binaire"));
    RB_Dez->setText(SprachText("&Dezimal", "Decimal", "Décimal"));
    Label3->setText(SprachText("Füllbyte (dez):", "Fill byte [Dec]", "Remplir octet"));
    Button5->setText(SprachText("&Füllen... ", "&Fill...", "&Remplir..."));
    Button3->setText(SprachText("&Laden...", "&Load...", "&Charger..."));
    Button4->setText(SprachText("&Speichern...", "&Save...", "&Sauver..."));
    CancelBtn->setText(SprachText("&Abbrechen", "&Cancel", "&Annuler"));
    Label2->setText(SprachText("(Doppelklick invertiert die Bits)", "Invert bits with double click!",
                               "Inverser octets avec double click !"));
    cb_AutoLoad->setText(SprachText("Datei bei Si&mulationsbeginn einlesen:", "Load file &on project start",
                                    "Charger fichier &au démarrage du projet"));
    Label1->setText(SprachText("Speichergrösse [Byte] :", "Memory size [bytes] :", "Taille mémoire [octets] :"));
    cb_RuntimeEdit->setText(Translate(QStringLiteral("Zur Laufzeit einstellbar")));
}

// Rebuilds all cells and headers from Daten for the current size and display, then scrolls to
// TopByte. Text typed in the grid but not yet taken by CheckCell is not part of Daten. NoCheck is
// false on return, whatever it was before.
void THexEditor::SetGrid()
{
    NoCheck = true;
    const bool bin = HexEditMode == THexEditMode::Bin;
    // Binary display has one byte per row with a column for each bit, the others eight bytes per
    // row: 1024 bytes make 1024 or 128 rows.
    const int zeilen = bin ? ByteAnz : ByteAnz / 8;
    // The old cells go away here, which can move the current cell; without NoCheck the handler
    // would check a position whose text no longer counts.
    HexGrid->clearContents();
    HexGrid->setRowCount(zeilen);
    QStringList spalten, adressen;
    for (int k = 0; k < 8; ++k)
        spalten << (bin ? QStringLiteral("bit %1").arg(k) : QStringLiteral("+%1").arg(k));
    HexGrid->setHorizontalHeaderLabels(spalten);
    // Each cell text made once and shared by every cell that shows it.
    std::array<QString, 256> texte;
    for (int b = 0; b < (bin ? 2 : 256); ++b)
        texte[size_t(b)] = HexEditMode == THexEditMode::Hex ? QStringLiteral("%1").arg(b, 2, 16, QLatin1Char('0')).toUpper()
                                                            : QString::number(b);
    adressen.reserve(zeilen);
    QAbstractItemModel* modell = HexGrid->model();
    {
        // One change for the whole grid, not one per cell: the view would work out each cell's
        // place, and a 64 KB memory in binary display has half a million cells.
        const QSignalBlocker sperre(modell);
        for (int z = 0; z < zeilen; ++z) {
            const int32_t a = bin ? z : z * 8;
            adressen << (HexEditMode == THexEditMode::Dez ? QString::number(a) : hexEdAdresse(a));
            for (int k = 0; k < 8; ++k) {
                // Column k shows bit k, so the lowest bit is on the left; CellValue puts the byte
                // together in the same order.
                const uint8_t wert = bin ? uint8_t((Daten[size_t(z)] >> k) & 1) : Daten[size_t(a + k)];
                // The table takes ownership of the items, so they are not deleted here.
                HexGrid->setItem(z, k, new QTableWidgetItem(texte[wert]));
            }
        }
        // The row headers the same way, each made with its text: changing the text of a header
        // item already in the grid looks it up among all headers.
        for (int z = 0; z < zeilen; ++z)
            HexGrid->setVerticalHeaderItem(z, new QTableWidgetItem(adressen[z]));
    }
    // The model was silent while the cells were filled, so the view has to be told once, after the
    // blocker has gone. Without rows there would be no valid index to report.
    if (zeilen > 0) {
        emit modell->dataChanged(modell->index(0, 0), modell->index(zeilen - 1, 7));
        emit modell->headerDataChanged(Qt::Vertical, 0, zeilen - 1);
    }
    // In hexadecimal or decimal display, byte 130 lies in row 16; in binary it has row 130 to
    // itself.
    const int oben = bin ? TopByte : TopByte / 8;
    if (oben < zeilen)
        HexGrid->scrollToItem(HexGrid->item(oben, 0), QAbstractItemView::PositionAtTop);
    Label2->setVisible(bin);
    NoCheck = false;
}

// Reads a byte back from the cell texts. In binary the whole row forms the byte and Spalte is
// ignored: ones in columns 0 and 2 give 5, and a missing cell counts as 0. In the other displays
// the cell must exist and its text should have passed CheckCell.
uint8_t THexEditor::CellValue(int Zeile, int Spalte) const
{
    if (HexEditMode == THexEditMode::Bin) {
        uint8_t b = 0;
        for (int k = 0; k < 8; ++k)
            if (const QTableWidgetItem* it = HexGrid->item(Zeile, k); it && it->text() == QLatin1String("1"))
                b |= uint8_t(1u << k);
        return b;
    }
    const QString t = HexGrid->item(Zeile, Spalte)->text();
    return uint8_t(t.toUInt(nullptr, HexEditMode == THexEditMode::Hex ? 16 : 10));
}

// Brings the text of a cell into its standard form and stores its byte in Daten. An invalid text
// is reported and gives false; cell and Daten then stay as they are. A cell that does not exist
// counts as valid.
bool THexEditor::CheckCell(int Zeile, int Spalte)
{
    QTableWidgetItem* it = HexGrid->item(Zeile, Spalte);
    if (!it)
        return true;
    QString t = it->text();
    bool gut = false;
    switch (HexEditMode) {
    case THexEditMode::Hex:
        // "a" becomes "0A" and an empty cell "00"; three or more characters are refused.
        t = t.toUpper();
        if (t.isEmpty())
            t = QStringLiteral("00");
        else if (t.size() == 1)
            t.prepend(QLatin1Char('0'));
        gut = t.size() == 2 && hexEdNurZiffern(t, true);
        break;
    case THexEditMode::Bin:
        if (t.isEmpty())
            t = QStringLiteral("0");
        gut = t == QLatin1String("0") || t == QLatin1String("1");
        break;
    case THexEditMode::Dez:
        if (t.isEmpty())
            t = QStringLiteral("0");
        // Length and digits are tested before the conversion, so it never sees more than 999.
        // "256" is refused, and "007" passes and becomes "7".
        gut = t.size() <= 3 && hexEdNurZiffern(t, false) && t.toInt() <= 255;
        if (gut)
            t = QString::number(t.toInt());
        break;
    }
    if (!gut) {
        // Rows are picked by the number of the display mode, so they must follow the order of
        // THexEditMode; the columns are German, English and French.
        static const char* const texte[3][3] = {
            {"Kein gültiger HEX-Wert", "Invalid HEX value", "Valeur HEX incorrecte"},
            {"Kein gültiger Binärwert", "Invalid binary value", "Valeur binaire incorrecte"},
            {"Kein gültiger Dezimalwert", "Invalid decimal value", "Valeur décimale incorrecte"}};
        const auto* tx = texte[int(HexEditMode)];
        QMessageBox::warning(this, SprachText("Fehleingabe", "Invalid entry", "Saisie incorrecte"),
                             SprachText(tx[0], tx[1], tx[2]));
        return false;
    }
    NoCheck = true;
    it->setText(t);
    NoCheck = false;
    // A binary row is one byte, so its index is the row itself. Elsewhere row 2, column 3 is byte
    // 19.
    const size_t index = HexEditMode == THexEditMode::Bin ? size_t(Zeile) : size_t(Zeile) * 8 + size_t(Spalte);
    if (index < Daten.size())
        Daten[index] = CellValue(Zeile, Spalte);
    return true;
}

void THexEditor::HexGridDblClick()
{
    if (HexEditMode != THexEditMode::Bin)
        return;
    QTableWidgetItem* it = HexGrid->currentItem();
    if (!it)
        return;
    // Any text other than "1" turns into "1", so the cell is valid afterwards without a call to
    // CheckCell.
    it->setText(it->text() == QLatin1String("1") ? QStringLiteral("0") : QStringLiteral("1"));
    Daten[size_t(HexGrid->currentRow())] = CellValue(HexGrid->currentRow(), 0);
}

// rowAt gives -1 when no row lies at the top edge, as in an empty grid; that counts as row 0.
int THexEditor::ErsteSichtbareZeile() const { return std::max(0, HexGrid->rowAt(0)); }

void THexEditor::RB_HexClick(THexEditMode Modus)
{
    const int zeile = ErsteSichtbareZeile();
    // Worked out with the old display, before HexEditMode changes: row 16 in hexadecimal is byte
    // 128, which becomes row 128 in binary. This keeps the same data in view.
    TopByte = HexEditMode == THexEditMode::Bin ? zeile : zeile * 8;
    HexEditMode = Modus;
    NoCheck = true;
    RB_Hex->setChecked(Modus == THexEditMode::Hex);
    RB_Bin->setChecked(Modus == THexEditMode::Bin);
    RB_Dez->setChecked(Modus == THexEditMode::Dez);
    NoCheck = false;
    SetGrid();
}

void THexEditor::cb_GroesseChange(int Eintrag)
{
    if (Eintrag < 0 || Eintrag > 8)
        return; // no entry chosen: the size stays
    // Entry 0 gives 256 and entry 8 gives 65536. Daten is not touched, so bytes beyond a smaller
    // size show again when a larger one is chosen.
    ByteAnz = 1 << (Eintrag + 8);
    // The old top byte can lie beyond a smaller size; it is pulled back to the last byte.
    TopByte = std::min(TopByte, ByteAnz - 1);
    SetGrid();
}

void THexEditor::Button5Click()
{
    const auto antwort =
        QMessageBox::question(this, SprachText("Füllen", "Fill", "Fill"),
                              SprachText("Soll der gesamte Inhalt gefüllt werden?\rDer alte Inhalt geht dabei verloren.",
                                         "Current contents will be overwritten!.", "Le contenu actuel sera écrasé !."),
                              QMessageBox::Ok | QMessageBox::Cancel);
    if (antwort != QMessageBox::Ok)
        return;
    // Fills only the bytes within the chosen size; those beyond it in Daten keep their values.
    std::fill(Daten.begin(), Daten.begin() + ByteAnz, uint8_t(FuellWert->value()));
    TopByte = 0;
    SetGrid();
}

void THexEditor::Button3Click()
{
    const QString f = LadenDateiWaehlen();
    if (f.isEmpty())
        return;
    // ByteAnz is handed over as the limit and the result is the count reported below. The grid is
    // rebuilt before the message, so the new contents are already visible behind it.
    const int32_t n = SpeicherDateiLesen(f, Daten.data(), ByteAnz);
    TopByte = 0;
    SetGrid();
    QMessageBox::information(this, QStringLiteral("Tessel"),
                             SprachText("Es wurden ", "", "") + QString::number(n) +
                                 SprachText(" Bytes eingelesen.", " bytes imported.", " octets importés."));
}

void THexEditor::Button4Click()
{
    const QString f = SpeichernDateiWaehlen();
    if (f.isEmpty())
        return;
    QString fehler;
    // Saves from Daten, limited to the chosen size. Success is silent; on failure the text
    // returned in fehler is shown.
    if (!SpeicherDateiSchreiben(f, Daten.data(), ByteAnz, &fehler))
        QMessageBox::warning(this, QStringLiteral("Tessel"), fehler);
}

bool THexEditor::event(QEvent* e)
{
    if (e->type() == QEvent::EnterWhatsThisMode) {
        QWhatsThis::leaveWhatsThisMode();
        ShowHelpContext(aTopic);
        return true;
    }
    return QDialog::event(e);
}

// Every way of closing comes through here, Escape included. After Cancel the value may still enter
// Daten, but Zeigen does not copy it back. fGeschlossen keeps a second call from checking, and
// perhaps reporting, the same cell again.
void THexEditor::done(int r)
{
    // The last typed value counts; an invalid one is reported and not taken, the dialog closes.
    if (!fGeschlossen && HexGrid->currentRow() >= 0 && HexGrid->currentColumn() >= 0)
        CheckCell(HexGrid->currentRow(), HexGrid->currentColumn());
    fGeschlossen = true;
    QDialog::done(r);
}

int32_t THexEditor::Zeigen(TBTSpeicher& B)
{
    // The number of inputs above the minimum is the entry in the size list: two more than the
    // minimum selects entry 2, 1k.
    const int32_t eintrag = B.EingangsAnz() - B.MinEingaenge();
    NoCheck = true;
    cb_Groesse->setCurrentIndex(eintrag);
    NoCheck = false;
    // Set explicitly because the size list sends no signal when its entry does not change. Groesse
    // gives the highest address, so 65535 means 65536 bytes.
    ByteAnz = int32_t(B.Groesse()) + 1;
    cb_AutoLoad->setChecked(B.AutoLoad);
    ed_Datei->setText(B.Datei);
    HexEditMode = B.HexEditMode;
    // setChecked does not send clicked, so RB_HexClick does not run and SetGrid below builds the
    // grid once for the new mode.
    RB_Hex->setChecked(HexEditMode == THexEditMode::Hex);
    RB_Bin->setChecked(HexEditMode == THexEditMode::Bin);
    RB_Dez->setChecked(HexEditMode == THexEditMode::Dez);
    aTopic = B.HelpContext;
    setWindowTitle(B.getName());
    std::copy(B.Data.begin(), B.Data.begin() + ByteAnz, Daten.begin());
    TopByte = 0;
    // Has to follow the copy into Daten and the change of mode: a grid built earlier by the size
    // list still showed the previous contents.
    SetGrid();
    cb_RuntimeEdit->setChecked(B.RunTimeEditable);
    // Size and runtime option can be changed only while no simulation runs and not in a compiled
    // program. Their values are still written back on OK, unchanged.
    cb_RuntimeEdit->setVisible(!SimLaeuft && !CompiledFlag);
    cb_Groesse->setEnabled(!SimLaeuft && !CompiledFlag);
    // Must be cleared before exec, or done would skip the check of the last cell.
    fGeschlossen = false;
    if (exec() != 1)
        return 2;
    B.RunTimeEditable = cb_RuntimeEdit->isChecked();
    const int32_t neu = cb_Groesse->currentIndex();
    // The inputs are set before the bytes are copied, because the copy below asks Groesse again
    // for the number of bytes. Without a chosen entry the inputs stay as they are.
    if (neu >= 0 && neu <= 8)
        B.SetEingangsAnz(neu + B.MinEingaenge());
    B.AutoLoad = cb_AutoLoad->isChecked();
    B.Datei = ed_Datei->text();
    std::copy(Daten.begin(), Daten.begin() + int32_t(B.Groesse()) + 1, B.Data.begin());
    B.HexEditMode = HexEditMode;
    return 1;
}

void InstalliereSpeicherEditor(QWidget* parent)
{
    // The stored function holds the parent through QPointer: if that window is gone by the time an
    // editor is opened, the pointer is null and the dialog has no parent. Each call builds a fresh
    // dialog, so no contents carry over between blocks.
    QPointer<QWidget> eltern(parent);
    SetSpeicherEditor([eltern](TBTSpeicher& B) {
        THexEditor dlg(eltern.data());
        return dlg.Zeigen(B);
    });
}
