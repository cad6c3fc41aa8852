/*
 * Checks the editor for 256 byte sequences through its grid, its hex preview and its two buttons,
 * with no user present. Three tests work on a dialog built on the stack; the last goes through a
 * driver, whose property sheet is replaced by a script that opens the dialog and clicks for the
 * user. Row 0 of the grid holds the headings, so sequence n sits in row n + 1.
 */
#include "drivers/serial/ui/byte_dlg.h"

#include "base/propdialog.h"
#include "drivers/serial/comoutports.h"
#include "tests/hardware/ui/prop_testsupport.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>

namespace {

class ByteDlgTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { PropTestEnsureApp(); }
};

class KonfigSkript : public TScriptedPropDialog, public TKonfigDialog {
public:
    int32_t ShowModal() override { return TScriptedPropDialog::ShowModal(); }
};

TEST_F(ByteDlgTest, GridHeadingsAndPreview)
{
    PropTestState state;
    TByte_Dlg dlg;
    ASSERT_EQ(dlg.Grid->rowCount(), 257);
    ASSERT_EQ(dlg.Grid->columnCount(), 2);
    EXPECT_EQ(dlg.Zelle(0, 0), QStringLiteral(" Nr."));
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(dlg.Zelle(0, i + 1), QString::asprintf(" $%02X", i)) << i;
    EXPECT_EQ(dlg.Zelle(0, 256), QStringLiteral(" $FF"));
    EXPECT_FALSE(dlg.Grid->item(3, 0)->flags() & Qt::ItemIsEditable) << "the heading column is fixed";
    EXPECT_TRUE(dlg.Grid->item(3, 1)->flags() & Qt::ItemIsEditable);

    // SetZelle takes column, then row, while Qt's item and setCurrentCell take row, then column;
    // both calls here mean row 5. The cell mixes three notations: $0D is hex, 10 is decimal and
    // shows as 0A, and the quoted AB gives its character codes 41 42.
    dlg.SetZelle(1, 5, QStringLiteral("$0D 10 \"AB\""));
    dlg.Grid->setCurrentCell(5, 1);
    EXPECT_EQ(dlg.MonitorMemo->toPlainText(), QStringLiteral(" 0D 0A 41 42"));
    dlg.SetZelle(1, 5, QStringLiteral("1 2"));
    EXPECT_EQ(dlg.MonitorMemo->toPlainText(), QStringLiteral(" 01 02")) << "an edit shows at once";
    EXPECT_TRUE(dlg.MonitorMemo->isReadOnly());
}

TEST_F(ByteDlgTest, PreviewSaysWhereASequenceIsCut)
{
    PropTestState state;
    TByte_Dlg dlg;
    dlg.Grid->setCurrentCell(1, 1);
    // The quotes are part of the cell text, so this is one string of 300 bytes, 44 more than the
    // preview shows.
    dlg.SetZelle(1, 1, QStringLiteral("\"%1\"").arg(QString(300, u'A')));
    QString text = dlg.MonitorMemo->toPlainText();
    EXPECT_EQ(text.count(QStringLiteral(" 41")), 256);
    EXPECT_TRUE(text.endsWith(QStringLiteral(" ..."))) << "the preview shows 256 bytes";
    dlg.SetZelle(1, 1, QStringLiteral("\"%1\"").arg(QString(1200, u'A')));
    text = dlg.MonitorMemo->toPlainText();
    EXPECT_TRUE(text.contains(QStringLiteral("1200 Bytes: nur die ersten 1000 werden gesendet."))) << text.toStdString();
}

TEST_F(ByteDlgTest, TextsInEveryLanguage)
{
    const struct {
        uint8_t sprache;
        const char *titel, *vorschau, *abbrechen, *hilfe;
    } faelle[] = {
        {0, "Bytefolgen definieren", "Übertragungsvorschau (HEX)", "&Abbrechen", "Sie können 256 Bytefolgen definieren."},
        {1, "Byte sequences", "Preview [HEX]", "&Cancel", "You may define 256 byte sequences."},
        {2, "Séquence d´octets", "Pré-visualisation [HEX]", "&Annuler", "Vous pouvez définir une séquence de 256 octets."},
    };
    for (const auto& f : faelle) {
        // Must stand before the dialog, which has its texts in the chosen language as soon as it
        // is built.
        PropTestState state(f.sprache);
        TByte_Dlg dlg;
        EXPECT_EQ(dlg.windowTitle(), QString::fromUtf8(f.titel));
        EXPECT_EQ(dlg.Label3->text(), QString::fromUtf8(f.vorschau));
        EXPECT_EQ(dlg.Button1->text(), QString::fromUtf8(f.abbrechen));
        EXPECT_TRUE(dlg.Memo2->toPlainText().startsWith(QString::fromUtf8(f.hilfe)));
        EXPECT_TRUE(dlg.Button2->isDefault());
    }
}

// The driver's "Abfolgen" row runs the dialog modally: OK takes the grid, Cancel keeps the old.
TEST_F(ByteDlgTest, CancelKeepsTheOldSequences)
{
    PropTestState state;
    TByte_Dlg* dlg = ErzeugeByte_Dlg(nullptr);
    ASSERT_EQ(Byte_Dlg(), dlg);
    TComInterface d(ComArt(ComSendText));
    auto* port = static_cast<TComBytefolgeOutPort*>(d.PortListe[0].get());
    // Cancel goes first, while the port's sequence is still empty; after a pass with OK the empty
    // string expected below would no longer hold.
    for (QPushButton* knopf : {dlg->Button1, dlg->Button2}) {
        auto konfig = std::make_unique<KonfigSkript>();
        // Ownership moves to the driver below, so this pointer is good only until KonfigDlg is
        // reset.
        KonfigSkript* s = konfig.get();
        d.KonfigDlg = std::move(konfig);
        d.getKonfigData();
        s->Script = [&](TScriptedPropDialog& sd) {
            for (auto& row : sd.PropScrollBox().PropList)
                if (auto* p = dynamic_cast<TDialogProp*>(row.get()))
                    p->Run([&](QObject* o) {
                        auto* q = dynamic_cast<TByte_Dlg*>(o);
                        // Queued before exec, which blocks: the edit and the click run inside the
                        // dialog's own event loop.
                        QTimer::singleShot(0, q, [q, knopf] {
                            q->SetZelle(1, 2, QStringLiteral("$41 66"));
                            knopf->click();
                        });
                        return int32_t(q->exec());
                    });
            return 1;
        };
        ASSERT_EQ(d.DoKonfigDlg(), 1);
        d.setKonfigData();
        d.KonfigDlg.reset();
        // Grid row 2 is string 2 but Folge(1), which counts from 0 without the heading row.
        if (knopf == dlg->Button1)
            EXPECT_EQ(port->ByteFolgeStrings()[2], QString()) << "cancelled";
        else
            EXPECT_EQ(port->Folge(1), (std::vector<uint8_t>{0x41, 66}));
    }
    delete dlg;
    EXPECT_EQ(Byte_Dlg(), nullptr);
}

} // namespace
