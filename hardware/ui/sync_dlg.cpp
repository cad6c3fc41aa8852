/*
 * Builds two dialogs in which the user describes byte sequences as text: one for a sync string,
 * one for a prefix and a suffix around a value. Every edit sends the text through SyncPreviewText
 * or FramePreviewText into a read-only preview; the dialogs themselves parse nothing. Each
 * constructor creates its widgets with German texts, lets SetzeSprache replace them according to
 * SprachIndex, and only then connects the edits. Showing a dialog refreshes the preview once more,
 * so a caller can fill the edits beforehand.
 */
#include "hardware/ui/sync_dlg.h"

#include "hardware/bytelist.h"
#include "base/translate.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>
#include <QVBoxLayout>

namespace {

const QString syncDlgQuote = QStringLiteral("\"");

// Lines do not wrap, so a long byte row is reached by scrolling sideways and the field keeps its
// height. That height is two text lines plus 12 pixels: with a line spacing of 15 it comes to 42.
QPlainTextEdit* syncDlgPreviewMemo(QWidget* parent)
{
    auto* memo = new QPlainTextEdit(parent);
    memo->setReadOnly(true);
    memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    QPalette pal = memo->palette();
    pal.setColor(QPalette::Base, QColor(255, 251, 240)); // cream
    memo->setPalette(pal);
    memo->setFixedHeight(memo->fontMetrics().lineSpacing() * 2 + 12);
    return memo;
}

QPlainTextEdit* syncDlgHelpMemo(QWidget* parent)
{
    auto* memo = new QPlainTextEdit(parent);
    memo->setReadOnly(true);
    // Disabled on top of read-only, so the help takes no focus and no selection. As both scroll
    // bars are off too, text that does not fit could not be reached; syncDlgSetHelp therefore has
    // to size the memo.
    memo->setEnabled(false);
    memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    return memo;
}

// The help text shown whole: the memo is as wide and high as its lines.
void syncDlgSetHelp(QPlainTextEdit* memo, const QStringList& lines)
{
    memo->setPlainText(lines.join(QLatin1Char('\n')));
    const QFontMetrics fm(memo->font());
    int width = 0;
    for (const QString& line : lines)
        width = std::max(width, fm.horizontalAdvance(line));
    // Both margins and a few spare pixels are added to the text's size. With a widest line of 300,
    // a line spacing of 15, a document margin of 4 and 9 lines, the minimum is 300 + 8 + 12 = 320
    // by 135 + 8 + 8 = 151. Empty strings in the list count as lines, so the blank separators get
    // their height. It is a minimum only; the layout may give the memo more.
    memo->setMinimumSize(width + 2 * int(memo->document()->documentMargin()) + 12,
                         int(lines.size()) * fm.lineSpacing() + 2 * int(memo->document()->documentMargin()) + 8);
}

void syncDlgShowPreview(QPlainTextEdit* memo, const QString& line)
{
    memo->clear();
    memo->appendPlainText(line);
    // Brings the view back to the first byte, which is the part to see when the line is longer
    // than the field.
    memo->moveCursor(QTextCursor::Start);
}

// Creates both buttons and hands them back through the reference parameters, cancel first and ok
// second, although OK stands on the left in the row. The caller must keep to that order, as both
// parameters have the same type.
void syncDlgButtons(QDialog* dlg, QVBoxLayout* layout, QPushButton*& cancel, QPushButton*& ok)
{
    cancel = new QPushButton(QStringLiteral("&Abbrechen"), dlg);
    // With auto-default on, Cancel would become the default button when it gets the focus.
    // Switched off, Enter still means OK.
    cancel->setAutoDefault(false);
    ok = new QPushButton(QStringLiteral("&OK"), dlg);
    ok->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    QObject::connect(ok, &QPushButton::clicked, dlg, [dlg] { dlg->done(1); });
    // Cancel ends with 2, not with QDialog::Rejected, which is 0 and comes from Escape. A caller
    // has to treat both as a cancel, as ModalResultOf does by turning 0 into 2; a plain test for
    // non-zero would take this button for an OK.
    QObject::connect(cancel, &QPushButton::clicked, dlg, [dlg] { dlg->done(2); });
}

// Index 1 gives English, 2 French, and any other value German, the same split as the switches in
// SetzeSprache. The OK button needs no counterpart, as its text is the same in all three.
QString syncDlgCancelText()
{
    return SprachIndex == 1 ? QStringLiteral("&Cancel") : SprachIndex == 2 ? QStringLiteral("&Annuler")
                                                                           : QStringLiteral("&Abbrechen");
}

} // namespace

TSync_Dlg::TSync_Dlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Synchronzeichen definieren"));
    Label1 = new QLabel(QStringLiteral("Definition der Synchronzeichenkette::"), this);
    SynchronEdit = new QLineEdit(this);
    // Counts the characters of the definition, not the bytes it stands for: "$0D $10" uses up 7 of
    // the 200. Longer text set by the program is cut as well.
    SynchronEdit->setMaxLength(200);
    Monitor = new QLabel(QStringLiteral("Synchronzeichen (HEX):"), this);
    MonitorMemo = syncDlgPreviewMemo(this);
    Memo1 = syncDlgHelpMemo(this);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addWidget(SynchronEdit);
    layout->addWidget(Monitor);
    layout->addWidget(MonitorMemo);
    layout->addWidget(Memo1, 1);
    // Button1 becomes Cancel and Button2 OK.
    syncDlgButtons(this, layout, Button1, Button2);

    // Must come after all widgets exist, as it writes to the labels, to Button1 and to the help
    // memo.
    SetzeSprache();
    connect(SynchronEdit, &QLineEdit::textChanged, this, [this] { SynchronEditChange(); });
}

void TSync_Dlg::SetzeSprache()
{
    QStringList help;
    switch (SprachIndex) {
    case 1:
        setWindowTitle(QStringLiteral("Define sync. bytes"));
        Label1->setText(QStringLiteral("Sync. bytes definition:"));
        Monitor->setText(QStringLiteral("Preview sync. bytes [HEX]"));
        help = {QStringLiteral("When the sync. bytes are recognised"), QStringLiteral("previously received data is being"),
                QStringLiteral("interpreted immediately."), QString(),
                QStringLiteral("Enter the sync. bytes in the folling format:"), QString(),
                QStringLiteral("- Text constants in quotation marks: ") + syncDlgQuote + QStringLiteral("Hello") + syncDlgQuote,
                QStringLiteral("- Byte value in decimal format: 127"),
                QStringLiteral("- Byte value in hexadecimal format: $0D $10"), QString(),
                QStringLiteral("Separate values with SPACE.")};
        break;
    case 2:
        setWindowTitle(QStringLiteral("Definir octets sync."));
        Label1->setText(QStringLiteral("Définition octets sync.:"));
        Monitor->setText(QStringLiteral("Vue-préliminaire octets sync. [HEX]"));
        help = {QStringLiteral("Lorsque les octets de sync. sont reconnus"), QStringLiteral("les données préalablement reçues"),
                QStringLiteral("seront immédiatement interprétées."), QString(),
                QStringLiteral("Entrez les octets de sync. aux formats suivants:"), QString(),
                QStringLiteral("- Texte entre parenthèses: ") + syncDlgQuote + QStringLiteral("Hello") + syncDlgQuote,
                QStringLiteral("- Valeur au format décimal: 127"), QStringLiteral("- Valeur au format héxadécimal: $0D $10"),
                QString(), QStringLiteral("Séparez les valeur avec un ESPACE.")};
        break;
    default:
        // Only the help is set here; the title and labels keep the German texts from the
        // constructor.
        help = {QStringLiteral("Sobald die Synchronzeichenkette empfangen wird, werden die zuvor "),
                QStringLiteral("empfangenen Zeichen interpretiert. Für die Definition der "),
                QStringLiteral("Synchronzeichenkette können Sie verwenden:"), QString(),
                QStringLiteral("  - Textkonstanten in Anführungszeichen z.B.") + syncDlgQuote + QStringLiteral("HALLO")
                    + syncDlgQuote,
                QStringLiteral("  - Bytewerte als Zahl z.B. 127"), QStringLiteral("  - Bytewerte in Hexdarstellung z.B. $0D $10"),
                QString(), QStringLiteral("Trennen Sie Werte mit Leerzeichen.")};
        break;
    }
    Button1->setText(syncDlgCancelText());
    // Every branch has filled the list by now, and the memo is sized for the language chosen: 11
    // lines in English, 9 in German.
    syncDlgSetHelp(Memo1, help);
}

void TSync_Dlg::SynchronEditChange() { syncDlgShowPreview(MonitorMemo, SyncPreviewText(SynchronEdit->text())); }

void TSync_Dlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // An edit reports only a change of its text, so a dialog opened with an untouched field would
    // show no preview without this call.
    SynchronEditChange();
}

TFrame_Dlg::TFrame_Dlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Übertragung einrahmen"));
    Label1 = new QLabel(QStringLiteral("Präfix (wird vor dem Wert gesendet)"), this);
    PrefixEdit = new QLineEdit(this);
    PrefixEdit->setMaxLength(200);
    Label2 = new QLabel(QStringLiteral("Suffix (wird nach dem Wert gesendet)"), this);
    SuffixEdit = new QLineEdit(this);
    SuffixEdit->setMaxLength(200);
    Monitor = new QLabel(QStringLiteral("Übertragungsvorschau (HEX):"), this);
    MonitorMemo = syncDlgPreviewMemo(this);
    Memo1 = syncDlgHelpMemo(this);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addWidget(PrefixEdit);
    layout->addWidget(Label2);
    layout->addWidget(SuffixEdit);
    layout->addWidget(Monitor);
    layout->addWidget(MonitorMemo);
    layout->addWidget(Memo1, 1);
    syncDlgButtons(this, layout, Button1, Button2);

    SetzeSprache();
    connect(PrefixEdit, &QLineEdit::textChanged, this, [this] { PrefixEditChange(); });
    // Both edits share one handler, because the preview is made from prefix and suffix together
    // and has to be rebuilt in full when either changes.
    connect(SuffixEdit, &QLineEdit::textChanged, this, [this] { PrefixEditChange(); });
}

void TFrame_Dlg::SetzeSprache()
{
    QStringList help;
    const QString textLine = syncDlgQuote + QStringLiteral("HALLO") + syncDlgQuote;
    switch (SprachIndex) {
    case 1:
        setWindowTitle(QStringLiteral("Frame parameters"));
        Label1->setText(QStringLiteral("Prefix (send before data)"));
        Label2->setText(QStringLiteral("Suffix (send after data)"));
        Monitor->setText(QStringLiteral("Preview [HEX]"));
        help = {QStringLiteral("Enter Prefix and Suffix in the following format:"), QString(),
                QStringLiteral("- Text constants in quotation marks: ") + syncDlgQuote + QStringLiteral("Hello") + syncDlgQuote,
                QStringLiteral("- Byte value in decimal format: 127"),
                QStringLiteral("- Byte value in hexadecimal format: $0D $10"), QString(),
                QStringLiteral("Separate values with SPACE.")};
        break;
    case 2:
        setWindowTitle(QStringLiteral("Paramètres trame"));
        Label1->setText(QStringLiteral("Préfixe (envoyé avant la valeur)"));
        Label2->setText(QStringLiteral("Suffixe (envoyé après la valeur)"));
        Monitor->setText(QStringLiteral("Vue-péliminaire [HEX]"));
        help = {QStringLiteral("Saisissez le Préfixe et le Suffixe aux formats suivants:"), QString(),
                QStringLiteral("- Texte entre parenthèses: ") + syncDlgQuote + QStringLiteral("Hello") + syncDlgQuote,
                QStringLiteral("- Valeur décimale: 127"), QStringLiteral("- Valeur héxadécimale: $0D $10"), QString(),
                QStringLiteral("Séparez les valeurs avec un ESPACE.")};
        break;
    default:
        // As in TSync_Dlg, the German title and labels come from the constructor, so this branch
        // supplies the help alone.
        help = {QStringLiteral("Für Pre-/Suffix können Sie verwenden:"),
                QStringLiteral("  - Textkonstanten in Anführungszeichen z.B.") + textLine,
                QStringLiteral("  - Bytewerte als Zahl z.B. 127"), QStringLiteral("  - Bytewerte in Hexdarstellung z.B. $0D $10"),
                QStringLiteral("Trennen Sie Werte mit Leerzeichen.")};
        break;
    }
    Button1->setText(syncDlgCancelText());
    syncDlgSetHelp(Memo1, help);
}

void TFrame_Dlg::PrefixEditChange()
{
    syncDlgShowPreview(MonitorMemo, FramePreviewText(PrefixEdit->text(), SuffixEdit->text()));
}

void TFrame_Dlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Covers texts that raised no change signal, such as two fields left empty; PrefixEditChange
    // reads the suffix too, so one call is enough.
    PrefixEditChange();
}
