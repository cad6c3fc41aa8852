/*
 * Checks the byte preview and the translated texts of two dialogs. What is entered in an edit
 * appears as hex bytes in MonitorMemo, and TFrame_Dlg puts its prefix and suffix around a
 * placeholder for the data. Both tests create a PropTestState before the dialogs, and the language
 * given to it decides their texts.
 */
#include "hardware/ui/sync_dlg.h"

#include "prop_testsupport.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {

class SyncDlgTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { PropTestEnsureApp(); }
};

TEST_F(SyncDlgTest, PreviewFollowsEveryChange)
{
    PropTestState state;
    TSync_Dlg sync;
    EXPECT_EQ(sync.SynchronEdit->maxLength(), 200);
    // Quoted text gives its characters, a bare number is decimal and $ marks hex: OK becomes 4F
    // 4B, 13 becomes 0D and $0a becomes 0A. A space precedes each byte, the first included.
    sync.SynchronEdit->setText(QStringLiteral("\"OK\" 13 $0a"));
    EXPECT_EQ(sync.MonitorMemo->toPlainText(), QStringLiteral(" 4F 4B 0D 0A"));
    EXPECT_TRUE(sync.MonitorMemo->isReadOnly());
    EXPECT_FALSE(sync.Memo1->isEnabled());

    TFrame_Dlg frame;
    // Nothing has been entered yet, so the handler is called directly to fill the preview.
    frame.PrefixEditChange();
    EXPECT_EQ(frame.MonitorMemo->toPlainText(), QStringLiteral(" <Wert>"));
    frame.PrefixEdit->setText(QStringLiteral("$02"));
    frame.SuffixEdit->setText(QStringLiteral("$03"));
    EXPECT_EQ(frame.MonitorMemo->toPlainText(), QStringLiteral(" 02 <Wert> 03"));
    EXPECT_EQ(frame.MonitorMemo->textCursor().position(), 0);
}

TEST_F(SyncDlgTest, TextsInEveryLanguage)
{
    struct Case {
        uint8_t language;
        const char *syncTitle, *frameTitle, *cancel, *placeholder, *helpStart;
    };
    const Case cases[] = {
        {0, "Synchronzeichen definieren", "Übertragung einrahmen", "&Abbrechen", " <Wert>", "Sobald die"},
        {1, "Define sync. bytes", "Frame parameters", "&Cancel", " <Data>", "When the sync."},
        {2, "Definir octets sync.", "Paramètres trame", "&Annuler", " <Donnée>", "Lorsque les"},
    };
    for (const Case& c : cases) {
        // Declared before the dialogs, the state exists when they are built and is destroyed after
        // them.
        PropTestState state(c.language);
        TSync_Dlg sync;
        TFrame_Dlg frame;
        frame.PrefixEditChange();
        EXPECT_EQ(sync.windowTitle(), QString::fromUtf8(c.syncTitle));
        EXPECT_EQ(frame.windowTitle(), QString::fromUtf8(c.frameTitle));
        EXPECT_EQ(sync.Button1->text(), QString::fromUtf8(c.cancel));
        EXPECT_EQ(frame.Button1->text(), QString::fromUtf8(c.cancel));
        EXPECT_EQ(frame.MonitorMemo->toPlainText(), QString::fromUtf8(c.placeholder));
        EXPECT_TRUE(sync.Memo1->toPlainText().startsWith(QString::fromUtf8(c.helpStart)));
        EXPECT_FALSE(frame.Label1->text().isEmpty());
    }
}

} // namespace
