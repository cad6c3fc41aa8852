/*
 * Drives the Modbus list editor without a user: each fixture test fills a set of device, preset
 * and request lists, hands them to the dialog, and works its widgets and click handlers directly.
 * Results are read back from the lists, since the dialog edits them in place, and from the tree
 * items that stand for their entries. Questions, messages and file selection go through
 * replaceable callbacks, so no modal box stops a test. Two tests go further: one runs a request
 * sequence against a local Modbus peer, the other opens the editor through the driver's own
 * configuration dialog. The last test saves pictures when a folder is given.
 */
#include "drivers/net/ui/modbusrequestlistdlg.h"

#include "base/propdialog.h"
#include "base/translate.h"
#include "tests/drivers/net/net_testhelper.h"
#include "tests/support/sprachwahl.h"
#include "tests/support/whenmodal.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

void mbeApp()
{
    if (!QApplication::instance()) {
        // QApplication keeps references to argc and argv for its whole life, so they must be
        // static and not locals that end with this call.
        static int argc = 1;
        static char name[] = "test_drivers_net_ui";
        static char* argv[] = {name, nullptr};
        new QApplication(argc, argv);
    }
    InitTranslations();
}

class ModbusEditor : public ::testing::Test {
protected:
    static void SetUpTestSuite() { mbeApp(); }
    void SetUp() override
    {
        // The second device gets port 1502, so a test can tell from the port alone whether its
        // connection was applied.
        for (const char* n : {"Kessel", "Pumpe"}) {
            TModbusConnectData* c = listen.ConnectDataList.AddNewConnectData();
            c->Name = QString::fromLatin1(n);
        }
        listen.ConnectDataList[1]->Port = 1502;
        listen.PresetList.AddNewPreset()->Name = QStringLiteral("Vorgabe");
        for (const char* n : {"a", "b", "c"}) {
            TModbusRequest* q = listen.SequenceList.AddNewRequest();
            q->Name = QString::fromLatin1(n);
            q->ModbusFunctionType = mbReadHoldingRegs;
            q->VarType = mbINT32;
            // Each request gets its own host, which lets the copy test see that the connection
            // data went along with the request.
            q->ConnectData->Host = QStringLiteral("10.0.0.") + QString::fromLatin1(n);
        }
        // Questions are recorded as "title: text" and answered with yes. A test that needs a no
        // replaces the callback.
        dlg.Bestaetigen = [this](const QString& text, const QString& title) {
            fragen << title + QStringLiteral(": ") + text;
            return true;
        };
        dlg.Meldung = [this](const QString& text) { meldungen << text; };
        // Comes after the lists are filled, because the tree is built from what they hold now. A
        // test that later changes the lists directly has to call UpdateTreeView itself.
        dlg.SetListen(&listen, QStringLiteral("MBL1"));
    }
    // Makes the given list entries the whole selection. Tree items are found by the entry's
    // address, and the result is used unchecked, so an entry must already have its item in the
    // tree.
    void waehlen(std::initializer_list<const void*> elemente)
    {
        dlg.Tree->clearSelection();
        for (const void* e : elemente)
            dlg.Knoten(e)->setSelected(true);
    }
    QStringList namen(const TModbusRequestList& l)
    {
        QStringList n;
        for (const auto& q : l)
            n << q->Name;
        return n;
    }
    // Declared before the dialog so that it is destroyed after it: the dialog works on these lists
    // through a pointer.
    TModbusListen listen;
    TModbusRequestListDlg dlg;
    QStringList fragen, meldungen;
    TestSprache sprache{1}; // after the dialog is made, as a user switching languages
};

TEST_F(ModbusEditor, TreeShowsTheThreeListsAndNumbersTheSequence)
{
    ASSERT_EQ(dlg.Tree->topLevelItemCount(), 3);
    EXPECT_EQ(dlg.ConnectDataRootNode->text(0), QStringLiteral("DEVICE PRESETS"));
    EXPECT_EQ(dlg.ConnectDataRootNode->childCount(), 2);
    EXPECT_EQ(dlg.PresetsRootNode->child(0)->text(0), QStringLiteral("Vorgabe"));
    // The letter of the ID follows the function type, the number is the zero-based place in the
    // whole sequence. Reads and writes share one count: with a write at place 1, the read after it
    // is still $R2, not $R1.
    listen.SequenceList[1]->ModbusFunctionType = mbWriteRegs;
    dlg.UpdateTreeView();
    EXPECT_EQ(listen.SequenceList[2]->IDString, QStringLiteral("$R2"));
    EXPECT_EQ(listen.SequenceList[1]->IDString, QStringLiteral("$W1"));
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("MBL1"));

    // The dialog takes on a new language when SetListen is called again, which renews root items,
    // button texts and tooltips.
    sprache.Setze(0);
    dlg.SetListen(&listen, QString());
    EXPECT_EQ(dlg.SequenceRootNode->text(0), QStringLiteral("ABLAUFSEQUENZ"));
    EXPECT_EQ(dlg.CancelBtn->text(), QStringLiteral("&Abbrechen"));
    EXPECT_EQ(dlg.DeleteBtn->toolTip(), QStringLiteral("Löschen"));
}

TEST_F(ModbusEditor, DeletingTwoAsksTwice)
{
    // First and last entry, so removing one must not make the dialog lose track of the other. Each
    // deletion has its own question.
    waehlen({listen.SequenceList[0].get(), listen.SequenceList[2].get()});
    dlg.DeleteClick();
    ASSERT_EQ(fragen.size(), 2);
    EXPECT_TRUE(fragen.contains(QStringLiteral("Confirm DELETE: DELETE \"a\"?")));
    EXPECT_EQ(namen(listen.SequenceList), QStringList{"b"});

    // No: nothing goes.
    dlg.Bestaetigen = [](const QString&, const QString&) { return false; };
    // "b" has moved up to place 0 by now.
    waehlen({listen.SequenceList[0].get()});
    dlg.DeleteClick();
    EXPECT_EQ(namen(listen.SequenceList), QStringList{"b"});
}

TEST_F(ModbusEditor, OneEditChangesEverySelectedRequest)
{
    waehlen({listen.SequenceList[0].get(), listen.SequenceList[1].get(), listen.SequenceList[2].get()});
    // The dialog is not shown in this test, so isVisible() would be false for any widget.
    // isVisibleTo() tells whether it would appear along with the dialog.
    EXPECT_TRUE(dlg.MultiLabel->isVisibleTo(&dlg));
    // Gives one request a differing count. The function change has to bring it back to 1, and the
    // variable type from mbINT32 to mbWORD.
    listen.SequenceList[1]->NumVars = 5;
    // The function type serves as the combo box index, so the entries must stay in the order of
    // the enum values.
    dlg.cbRequestFunction->setCurrentIndex(mbWriteCoils);
    for (const auto& q : listen.SequenceList) {
        EXPECT_EQ(q->ModbusFunctionType, mbWriteCoils) << q->Name.toStdString();
        EXPECT_EQ(q->NumVars, 1);
        EXPECT_EQ(q->OutputFormat, ofHEX);
        EXPECT_EQ(q->VarType, mbWORD); // coils are plain bits
    }
    // Write functions show the default write value, not the result format.
    EXPECT_TRUE(dlg.edWriteValue->isVisibleTo(&dlg));
    EXPECT_FALSE(dlg.cbFormat->isVisibleTo(&dlg));

    dlg.edPort->setText(QStringLiteral("1234"));
    // The offset box is ticked first, so the 0 entered next is taken as a 1-based address and ends
    // up as 1.
    dlg.cbAddrOffset->setChecked(true);
    dlg.edStartRegister->setText(QStringLiteral("0"));
    for (const auto& q : listen.SequenceList) {
        EXPECT_EQ(q->ConnectData->Port, 1234);
        EXPECT_EQ(q->StartRegAddress, 1); // "1-based" has no address 0
    }
    // Text that is no number leaves the stored address at its last value, 1.
    dlg.edStartRegister->setText(QStringLiteral("-5x"));
    EXPECT_EQ(listen.SequenceList[0]->StartRegAddress, 1);

    waehlen({listen.SequenceList[0].get()});
    // The tree item follows the name at once, with no UpdateTreeView call.
    dlg.edRequestName->setText(QStringLiteral("neu"));
    EXPECT_EQ(dlg.Knoten(listen.SequenceList[0].get())->text(0), QStringLiteral("neu"));
}

TEST_F(ModbusEditor, CopySuffixNeverDoubled)
{
    waehlen({listen.SequenceList[0].get()});
    dlg.CopyClick();
    ASSERT_EQ(listen.SequenceList.size(), 4u);
    EXPECT_EQ(listen.SequenceList[3]->Name, QStringLiteral("a (Copy)"));
    EXPECT_EQ(listen.SequenceList[3]->ConnectData->Host, QStringLiteral("10.0.0.a"));
    // The copy is selected now; copying it again keeps one suffix.
    dlg.CopyClick();
    // Names need not be unique: two entries may both be called "a (Copy)", which is why items are
    // looked up by address and not by name.
    EXPECT_EQ(namen(listen.SequenceList), (QStringList{"a", "b", "c", "a (Copy)", "a (Copy)"}));
    waehlen({listen.ConnectDataList[0].get()});
    dlg.CopyClick();
    EXPECT_EQ(listen.ConnectDataList.back()->Name, QStringLiteral("Kessel (Copy)"));
}

TEST_F(ModbusEditor, DropsFollowTheTable)
{
    // The lists hold their entries through smart pointers, so these raw pointers stay valid while
    // drops insert and reorder entries around them.
    auto* kessel = listen.ConnectDataList[0].get();
    auto* pumpe = listen.ConnectDataList[1].get();
    auto* vorgabe = listen.PresetList[0].get();
    vorgabe->ModbusFunctionType = mbWriteSingleReg;
    // Looks the tree item up anew at each use, so no item pointer is kept across a drop that
    // changes the tree.
    auto k = [&](const void* e) { return dlg.Knoten(e); };

    // A connection on the sequence root: every request, whatever its device.
    EXPECT_TRUE(dlg.Ablegen(k(pumpe), dlg.SequenceRootNode));
    for (const auto& q : listen.SequenceList)
        EXPECT_EQ(q->ConnectData->Port, 1502);

    // A connection on one request.
    EXPECT_TRUE(dlg.Ablegen(k(kessel), k(listen.SequenceList[1].get())));
    EXPECT_EQ(listen.SequenceList[1]->ConnectData->Name, QStringLiteral("Kessel"));

    // A preset on a request: a new request at its place with the target's connection.
    EXPECT_TRUE(dlg.Ablegen(k(vorgabe), k(listen.SequenceList[1].get())));
    // Dropped on "b" at place 1, the new request takes that place and "b" moves to 2. Name and
    // function come from the preset, the connection from "b", which was given Kessel just before.
    EXPECT_EQ(namen(listen.SequenceList), (QStringList{"a", "Vorgabe", "b", "c"}));
    EXPECT_EQ(listen.SequenceList[1]->ConnectData->Name, QStringLiteral("Kessel"));
    EXPECT_EQ(listen.SequenceList[1]->ModbusFunctionType, mbWriteSingleReg);
    EXPECT_EQ(dlg.Tree->selectedItems().front(), k(listen.SequenceList[1].get()));

    // Two requests exchange places; a request on a preset becomes a preset at its place.
    EXPECT_TRUE(dlg.Ablegen(k(listen.SequenceList[0].get()), k(listen.SequenceList[3].get())));
    // A true exchange of places 0 and 3. Moving "a" to the end instead would give Vorgabe, b, c,
    // a.
    EXPECT_EQ(namen(listen.SequenceList), (QStringList{"c", "Vorgabe", "b", "a"}));
    // The request at place 2 is "b". It lands at place 0 of the presets and pushes Vorgabe to 1.
    EXPECT_TRUE(dlg.Ablegen(k(listen.SequenceList[2].get()), k(vorgabe)));
    EXPECT_EQ(namen(listen.PresetList), (QStringList{"b", "Vorgabe"}));
    EXPECT_TRUE(listen.PresetList[0]->IstPreset());

    // A preset on the sequence root is appended with the default connection.
    EXPECT_TRUE(dlg.Ablegen(k(vorgabe), dlg.SequenceRootNode));
    EXPECT_EQ(listen.SequenceList.back()->ConnectData->Name, QStringLiteral("Modbus Device"));

    // Never a request on a connection, a connection on a preset, anything on the device root.
    const size_t vorher = listen.SequenceList.size();
    EXPECT_FALSE(dlg.Ablegen(k(listen.SequenceList[0].get()), k(kessel)));
    EXPECT_FALSE(dlg.Ablegen(k(kessel), k(vorgabe)));
    EXPECT_FALSE(dlg.Ablegen(k(vorgabe), dlg.ConnectDataRootNode));
    EXPECT_EQ(listen.SequenceList.size(), vorher);
}

TEST_F(ModbusEditor, PresetsPickedFromTheMenus)
{
    listen.PresetList[0]->ModbusFunctionType = mbReadCoils;
    listen.PresetList[0]->NumVars = 7;
    waehlen({listen.SequenceList[0].get(), listen.SequenceList[1].get()});
    // Both calls take an index into their list: 1 is Pumpe, 0 is Vorgabe. The preset is applied
    // second and must leave the connection just chosen alone, while name and count are
    // overwritten.
    dlg.GeraetWaehlen(1);
    dlg.AbfrageWaehlen(0);
    for (int i : {0, 1}) {
        EXPECT_EQ(listen.SequenceList[size_t(i)]->ConnectData->Name, QStringLiteral("Pumpe"));
        EXPECT_EQ(listen.SequenceList[size_t(i)]->NumVars, 7);
        EXPECT_EQ(dlg.Knoten(listen.SequenceList[size_t(i)].get())->text(0), QStringLiteral("Vorgabe"));
    }
    EXPECT_EQ(listen.SequenceList[2]->ConnectData->Name, QStringLiteral("Modbus Device"));
}

TEST_F(ModbusEditor, FilesSavedOpenedAndImported)
{
    QTemporaryDir dir;
    const QString pfad = dir.filePath(QStringLiteral("liste.mbdef"));
    // Saving and opening get the same path, whichever of the two is asked for.
    dlg.DateiWaehlen = [&](bool) { return pfad; };
    dlg.SaveClick();
    // Importing appends, so the three saved requests join the three present. Opening replaces,
    // which brings the six back to three.
    dlg.ImportClick();
    EXPECT_EQ(listen.SequenceList.size(), 6u);
    EXPECT_EQ(dlg.SequenceRootNode->childCount(), 6);
    dlg.LoadClick();
    EXPECT_EQ(listen.SequenceList.size(), 3u);
    EXPECT_TRUE(meldungen.isEmpty());

    QFile f(pfad);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // Two bytes take the place of the saved list. Opening them must fail as a whole: the requests
    // stay as they were, and one message names the file.
    f.write("\x02\x05");
    f.close();
    dlg.LoadClick();
    EXPECT_EQ(listen.SequenceList.size(), 3u);
    ASSERT_EQ(meldungen.size(), 1);
    EXPECT_TRUE(meldungen[0].contains(pfad));
}

TEST_F(ModbusEditor, MovingStopsAtTheEnds)
{
    waehlen({listen.SequenceList[0].get()});
    EXPECT_FALSE(dlg.UpBtn->isEnabled());
    dlg.DownClick();
    EXPECT_EQ(namen(listen.SequenceList), (QStringList{"b", "a", "c"}));
    // The selection travels with the moved entry, so "a" goes from place 1 to 2 here. The next
    // click finds it at the end and changes nothing.
    dlg.DownClick();
    dlg.DownClick();
    EXPECT_EQ(namen(listen.SequenceList), (QStringList{"b", "c", "a"}));
    EXPECT_FALSE(dlg.DownBtn->isEnabled());
}

TEST_F(ModbusEditor, TestRunSendsTheDefaultWriteValue)
{
    nettest::ModbusPeer peer;
    ASSERT_TRUE(peer.ok()) << peer.fehler().constData();
    // This drops the requests the tree was built from, so UpdateTreeView must follow before the
    // dialog is used again.
    listen.SequenceList.clear();
    TModbusRequest* schreiben = listen.SequenceList.AddNewRequest();
    schreiben->Name = QStringLiteral("schreiben");
    schreiben->ModbusFunctionType = mbWriteSingleReg;
    schreiben->StartRegAddress = 701;
    // The two values differ to show which one is sent. The second request reads the same register
    // back, so "77" there means the value really reached the peer.
    schreiben->DefaultWriteValue = QStringLiteral("77");
    schreiben->WriteValues = QStringLiteral("5"); // left from a run
    schreiben->ConnectData->Port = peer.port();
    TModbusRequest* lesen = listen.SequenceList.AddNewRequest();
    lesen->Name = QStringLiteral("lesen");
    lesen->ModbusFunctionType = mbReadHoldingRegs;
    lesen->StartRegAddress = 701;
    lesen->ConnectData->Port = peer.port();
    dlg.UpdateTreeView();

    // The dialog runs the sequence by itself a second after it shows; it is closed once the run
    // says it is done (or after 30 s, a deadline a stalled machine does not reach).
    QString text;
    // Has to be set up before TestClick, which does not return until the test dialog is closed.
    WhenModal<TDlgModbusTest>([&](TDlgModbusTest* t) {
        auto* blick = new QTimer(t);
        QElapsedTimer seit;
        seit.start();
        // The timer fires after the enclosing lambda has returned, so its locals t, blick and seit
        // are captured by value. The text lives in the test body and can be captured by reference.
        QObject::connect(blick, &QTimer::timeout, t, [&, t, blick, seit] {
            text = t->Memo->toPlainText();
            if (text.contains(QStringLiteral("Done.")) || seit.hasExpired(30000)) {
                // Stopped before the click, so no further tick reaches a dialog that is closing.
                blick->stop();
                t->CloseBtn->click();
            }
        });
        blick->start(50);
    });
    dlg.TestClick();
    // (The memo shows no leading empty line.)
    EXPECT_EQ(text.trimmed(), QStringLiteral("2 request(s) in sequence...\n\n1. schreiben: \"77\"\n2. lesen: \"77\"\n\nDone."));
}

// Lets the driver hold a scripted dialog as its configuration dialog: ShowModal runs the script
// and returns its result instead of waiting for a user.
class ModbusKonfigSkript : public TScriptedPropDialog, public TKonfigDialog {
public:
    int32_t ShowModal() override { return TScriptedPropDialog::ShowModal(); }
};

// The driver's dialog row opens the editor on the driver's own lists: OK rebuilds the pins,
// cancelling the driver's dialog brings the lists back as they were.
TEST(ModbusEditorTreiber, DialogRowEditsTheDriversLists)
{
    mbeApp();
    const TestSprache en(1);
    // Without a parent the editor belongs to this pointer. The driver's dialog row must come up
    // with this same instance, as the script checks.
    std::unique_ptr<TModbusRequestListDlg> editor(ErzeugeModbusRequestListDlg(nullptr));
    TModbusList d;
    // 1 is OK, 2 is cancel. Each pass adds a request in the editor: the first keeps it, the second
    // goes from one to two and must return to one. Hence the same expectations hold after both.
    for (const int32_t ergebnis : {1, 2}) {
        auto konfig = std::make_unique<ModbusKonfigSkript>();
        // The driver takes ownership on the next line; this pointer stays good until KonfigDlg is
        // reset at the end of the pass.
        ModbusKonfigSkript* s = konfig.get();
        d.KonfigDlg = std::move(konfig);
        s->Caption = QStringLiteral("MBL1");
        d.getKonfigData();
        s->Script = [&](TScriptedPropDialog& sd) {
            for (auto& row : sd.PropScrollBox().PropList)
                if (auto* p = dynamic_cast<TDialogProp*>(row.get()))
                    p->Run([&](QObject* o) {
                        auto* e = dynamic_cast<TModbusRequestListDlg*>(o);
                        EXPECT_EQ(e, editor.get());
                        EXPECT_EQ(e->windowTitle(), QStringLiteral("MBL1"));
                        e->Tree->clearSelection();
                        e->SequenceRootNode->setSelected(true);
                        e->NeuClick();
                        // The editor itself is confirmed in both passes. What differs is the
                        // result of the driver's dialog around it, so the second pass shows that
                        // its cancel undoes an already confirmed edit.
                        return int32_t(1);
                    });
            return ergebnis;
        };
        if (d.DoKonfigDlg() == 1)
            d.setKonfigData();
        d.KonfigDlg.reset();
        EXPECT_EQ(d.Listen.SequenceList.size(), 1u) << ergebnis;
        ASSERT_EQ(d.ReadPort->PinListe.size(), 1u);
        EXPECT_EQ(d.ReadPort->PinListe[0]->KurzName, QStringLiteral("$R1"));
    }
}

// Pictures of the editor and the test dialog for the documentation, when a folder is named.
TEST_F(ModbusEditor, Screenshots)
{
    const QString ordner = qEnvironmentVariable("TESSEL_SCREENSHOT_DIR");
    if (ordner.isEmpty())
        GTEST_SKIP() << "TESSEL_SCREENSHOT_DIR not set";
    QDir().mkpath(ordner);
    listen.SequenceList[1]->ModbusFunctionType = mbWriteRegs;
    dlg.UpdateTreeView();
    waehlen({listen.SequenceList[0].get()});
    dlg.show();
    // Lets pending layout and paint events run before the picture is taken.
    QApplication::processEvents();
    dlg.grab().save(QDir(ordner).filePath(QStringLiteral("editor_request.png")));
    waehlen({listen.SequenceList[0].get(), listen.SequenceList[2].get()});
    QApplication::processEvents();
    dlg.grab().save(QDir(ordner).filePath(QStringLiteral("editor_multiedit.png")));
    waehlen({listen.ConnectDataList[0].get()});
    // Changed behind the dialog's back, so ShowEntry has to bring the fields up to date.
    listen.ConnectDataList[0]->ConnectionType = mbRTU;
    dlg.ShowEntry();
    QApplication::processEvents();
    dlg.grab().save(QDir(ordner).filePath(QStringLiteral("editor_device.png")));
    TDlgModbusTest t(&dlg);
    t.Memo->setPlainText(QStringLiteral("\n3 request(s) in sequence...\n\n1. a: \"$001E0021\"\n2. b: \"2 register(s) "
                                        "written.\"\n3. c: \"Error: No Response Kessel (127.0.0.1:502)\"\n\nDone."));
    // The dialog starts its run from this timer. An interval of 1,000,000 ms, over 16 minutes,
    // keeps a real run from replacing the sample text before the picture is saved.
    t.Timer->setInterval(1000000);
    t.show();
    QApplication::processEvents();
    t.grab().save(QDir(ordner).filePath(QStringLiteral("test_dialog.png")));
    dlg.hide();
}

} // namespace
