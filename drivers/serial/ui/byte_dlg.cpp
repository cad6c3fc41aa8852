/*
 * Edits 256 byte-list texts in a table and shows in hexadecimal what the current text parses to.
 * SetSpalte and Spalte exchange the texts by grid row, so entry 0 belongs to the heading and entry
 * n + 1 to index value n. Changes of the current cell or of a text run setMonitor, which parses
 * the row afresh. The buttons only end the dialog with a result code; the grid keeps its edits
 * either way, so it is up to the caller to read or ignore them.
 */
#include "drivers/serial/ui/byte_dlg.h"

#include "base/translate.h"
#include "hardware/bytelist.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// One heading row plus 256 rows, one for each value of a byte.
constexpr int byteDlgZeilen = 257;
// Limit in bytes, not characters, for what the preview prints.
constexpr int byteDlgVorschau = 256;

// Language index 1 is English, 2 is French, and every other value falls back to German.
QStringList byteDlgHilfe()
{
    switch (SprachIndex) {
    case 1:
        return {QStringLiteral("You may define 256 byte sequences. Format:"), QString(),
                QStringLiteral("- Text constants in quotation marks: \"Hello\""),
                QStringLiteral("- Byte value in decimal format: 127"),
                QStringLiteral("- Byte value in hexadecimal format: $0D $10"), QString(),
                QStringLiteral("Separate values with SPACE.")};
    case 2:
        return {QStringLiteral("Vous pouvez définir une séquence de 256 octets. Format:"), QString(),
                QStringLiteral("- Texte entre parenthèses: \"Hello\""), QStringLiteral("- Valeur décimale: 127"),
                QStringLiteral("- valeur héxadecimale: $0D $10"), QString(),
                QStringLiteral("Séparez les valeurs avec des espaces.")};
    default:
        return {QStringLiteral("Sie können 256 Bytefolgen definieren. Verwenden Sie"), QString(),
                QStringLiteral("  - Textkonstanten in Anführungszeichen z.B. \"HALLO\""),
                QStringLiteral("  - Bytewerte als Zahl z.B. 127"),
                QStringLiteral("  - Bytewerte in Hexdarstellung z.B. $0D $10"), QString(),
                QStringLiteral("Trennen Sie Werte mit Leerzeichen.")};
    }
}

// Without the selectable and editable flags the cell acts as a heading. The table takes ownership
// of the item once setItem is called.
QTableWidgetItem* byteDlgFest(const QString& text)
{
    auto* item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsEnabled);
    item->setBackground(QColor(224, 224, 224));
    return item;
}

} // namespace

TByte_Dlg::TByte_Dlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(SprachText("Bytefolgen definieren", "Byte sequences", "Séquence d´octets"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    auto* layout = new QVBoxLayout(this);

    Label3 = new QLabel(SprachText("Übertragungsvorschau (HEX)", "Preview [HEX]", "Pré-visualisation [HEX]"), this);
    MonitorMemo = new QPlainTextEdit(this);
    MonitorMemo->setReadOnly(true);
    MonitorMemo->setFixedHeight(MonitorMemo->fontMetrics().lineSpacing() * 3 + 12);
    Memo2 = new QPlainTextEdit(this);
    Memo2->setReadOnly(true);
    Memo2->setEnabled(false);
    Memo2->setPlainText(byteDlgHilfe().join(QLatin1Char('\n')));
    Memo2->setFixedHeight(Memo2->fontMetrics().lineSpacing() * 8 + 12);

    Grid = new QTableWidget(byteDlgZeilen, 2, this);
    Grid->horizontalHeader()->hide();
    Grid->verticalHeader()->hide();
    Grid->horizontalHeader()->setStretchLastSection(true);
    Grid->setItem(0, 0, byteDlgFest(QStringLiteral(" Nr.")));
    Grid->setItem(0, 1, byteDlgFest(QString()));
    for (int i = 1; i < byteDlgZeilen; ++i) {
        // Row i stands for index value i - 1: row 1 reads " $00" and row 256 reads " $FF".
        Grid->setItem(i, 0, byteDlgFest(QStringLiteral(" $") + QString::number(i - 1, 16).toUpper().rightJustified(2, u'0')));
        // The empty item is needed because SetZelle silently skips cells that have none.
        Grid->setItem(i, 1, new QTableWidgetItem);
    }
    // Filling the grid and choosing the first row happen before the signals are connected, so the
    // preview stays empty until showEvent.
    Grid->setCurrentCell(1, 1);
    Grid->setMinimumHeight(240);

    layout->addWidget(Label3);
    layout->addWidget(MonitorMemo);
    layout->addWidget(Grid, 1);
    layout->addWidget(Memo2);

    Button1 = new QPushButton(SprachText("&Abbrechen", "&Cancel", "&Annuler"), this);
    // Keeps Cancel from becoming the default button when it gets the focus, so Enter stays with
    // OK.
    Button1->setAutoDefault(false);
    Button2 = new QPushButton(QStringLiteral("&OK"), this);
    Button2->setDefault(true);
    auto* knoepfe = new QHBoxLayout;
    knoepfe->addStretch();
    knoepfe->addWidget(Button2);
    knoepfe->addWidget(Button1);
    layout->addLayout(knoepfe);
    // 1 equals QDialog::Accepted. Cancel gives 2, but closing with Escape gives 0, so only a test
    // for 1 recognises a confirmed dialog.
    connect(Button2, &QPushButton::clicked, this, [this] { done(1); });
    connect(Button1, &QPushButton::clicked, this, [this] { done(2); });
    // Each change of row or text shows the bytes of the row being edited.
    connect(Grid, &QTableWidget::currentCellChanged, this, [this] { setMonitor(); });
    connect(Grid, &QTableWidget::cellChanged, this, [this] { setMonitor(); });
    resize(460, 560);
}

TByte_Dlg::~TByte_Dlg()
{
    // Only the registered dialog clears the registration; destroying one that has been replaced
    // leaves its successor in place.
    if (Byte_Dlg() == this)
        SetByte_Dlg(nullptr);
}

// Arguments are column first, then row, the reverse of QTableWidget::item. A cell outside the grid
// reads as empty text.
QString TByte_Dlg::Zelle(int spalte, int zeile) const
{
    const QTableWidgetItem* item = Grid->item(zeile, spalte);
    return item ? item->text() : QString();
}

void TByte_Dlg::SetZelle(int spalte, int zeile, const QString& text)
{
    if (QTableWidgetItem* item = Grid->item(zeile, spalte))
        item->setText(text);
}

// Sets the whole text column including the heading cell. A shorter list empties the remaining
// rows, so no old texts survive, and entries beyond row 256 are ignored.
void TByte_Dlg::SetSpalte(const QStringList& spalte)
{
    for (int i = 0; i < byteDlgZeilen; ++i)
        SetZelle(1, i, i < spalte.size() ? spalte[i] : QString());
}

// Gives 257 entries with the heading first, the layout SetSpalte expects, so the result can be
// passed back unchanged.
QStringList TByte_Dlg::Spalte() const
{
    QStringList l;
    l.reserve(byteDlgZeilen);
    for (int i = 0; i < byteDlgZeilen; ++i)
        l << Zelle(1, i);
    return l;
}

void TByte_Dlg::setMonitor()
{
    // Without a current row the grid reports -1; that and the heading row 0 both fall back to the
    // first value row.
    const int zeile = std::max(1, Grid->currentRow());
    std::vector<uint8_t> bytes = ParseByteList(Zelle(1, zeile));
    // The full length is kept before the cut, because the note on sending below needs it. With 300
    // bytes the preview prints 256 and " ...", while the note still compares 300.
    const size_t anzahl = bytes.size();
    QString text;
    if (anzahl > size_t(byteDlgVorschau)) {
        bytes.resize(size_t(byteDlgVorschau));
        text = ByteListHexText(bytes) + QStringLiteral(" ...");
    } else {
        text = ByteListHexText(bytes);
    }
    // A sequence goes out with at most MaxSendung bytes: say so where it is longer.
    if (anzahl > size_t(TComInterface::MaxSendung))
        text += u'\n' + SprachText("%1 Bytes: nur die ersten %2 werden gesendet.",
                                   "%1 bytes: only the first %2 are sent.",
                                   "%1 octets : seuls les %2 premiers sont envoyés.")
                           .arg(anzahl)
                           .arg(TComInterface::MaxSendung);
    MonitorMemo->setPlainText(text);
}

void TByte_Dlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Shows the row that is current on opening, even if no signal has fired since the texts were
    // set.
    setMonitor();
}

// The parent, if given, owns the dialog. A second call registers the new dialog but does not
// delete the earlier one.
TByte_Dlg* ErzeugeByte_Dlg(QWidget* parent)
{
    auto* dlg = new TByte_Dlg(parent);
    SetByte_Dlg(dlg);
    return dlg;
}
