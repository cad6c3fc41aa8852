/*
 * Tests the OPC DA client drivers for reading and writing: their pins, their configuration dialog,
 * their records and their behaviour in a run. No OPC server is involved; a fake editor takes the
 * place of the dialog, and konfigurieren() leads a change from the driver's sheet through that
 * editor and back. Pins follow from the item list, and a "$" in front of a short name marks a text
 * item. Choices reach the driver only if both the OPC dialog and the sheet end with OK. The later
 * tests damage a stored record on purpose and take a whole project through saving, loading and two
 * runs.
 */
#include "drivers/net/opcclient.h"

#include "base/translate.h"
#include "base/typedstream.h"
#include "core/bthardware.h"
#include "core/lauf.h"
#include "core/platine.h"
#include "core/projekt.h"
#include "hardware/treiberklassen.h"
#include "tests/drivers/serial/comrecord_testhelper.h"
#include "tests/support/projektrundreise.h"
#include "tests/drivers/usb/usb_testhelper.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

namespace {

// The OPC dialog without a window: the test edits the choice it was given.
class OpcEditorFake : public TOPCclientEditor {
public:
    // A bare QObject serves as the dialog's handle; konfigurieren() checks that the sheet's row
    // passes on exactly this one.
    QObject* Dialog() override { return &objekt; }
    void Setzen(const TOPCAuswahl& a) override { auswahl = a; ++gezeigt; }
    TOPCAuswahl Auswahl() const override { return auswahl; }
    QObject objekt;
    TOPCAuswahl auswahl;
    int gezeigt = 0;
};

// The cast is checked: an object that is not a TOPC_DA2_Client gives null, which the tests catch
// with ASSERT_TRUE where they test the pointer.
std::unique_ptr<TOPC_DA2_Client> opcNeu(const char* klasse)
{
    return std::unique_ptr<TOPC_DA2_Client>(
        dynamic_cast<TOPC_DA2_Client*>(TreiberKlassen().Create(QString::fromLatin1(klasse))));
}

// Lists outputs before inputs. A write client has its items as outputs, with "EN" after them; a
// read client has its items as inputs.
QStringList opcKurz(TIOInterface& t)
{
    QStringList r;
    for (int i = 0; i < t.OutputAnz; ++i)
        r << t.OutKurzName(i);
    for (int i = 0; i < t.InputAnz(); ++i)
        r << t.InKurzName(i);
    return r;
}

class OpcClient : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Names and messages are compared as literal text, so the language must not depend on what
        // an earlier test left set.
        SprachIndex = 0;
        SetOPCclientDlg(&editor);
    }
    // The editor is a member of the fixture and is registered by address, so it must be withdrawn
    // before the fixture is destroyed.
    void TearDown() override { SetOPCclientDlg(nullptr); }

    // The driver's sheet with its "Konfiguration" row run; `bearbeiten` edits the OPC choice and
    // says whether the OPC dialog ends with OK.
    void konfigurieren(TOPC_DA2_Client& t, const std::function<bool(TOPCAuswahl&)>& bearbeiten, bool sheetOk = true)
    {
        // The sheet works on the driver until schliessen(); the editor's choice is altered in
        // between, inside the callback of Run().
        usbtest::Dialog d(t);
        auto* row = d.zeile<TDialogProp>(Translate(QStringLiteral("Konfiguration")));
        ASSERT_TRUE(row) << d.namen().join(QLatin1Char('|')).toStdString();
        row->Run([&](QObject* o) {
            EXPECT_EQ(o, &editor.objekt);
            // 1 ends the OPC dialog with OK, 2 with Cancel.
            return bearbeiten(editor.auswahl) ? 1 : 2;
        });
        d.schliessen(sheetOk);
    }
    void items(TOPC_DA2_Client& t, const QStringList& liste)
    {
        // Replaces only the item list; host, server and rate go back as the dialog received them.
        konfigurieren(t, [&](TOPCAuswahl& a) {
            a.Items = liste;
            return true;
        });
    }

    OpcEditorFake editor;
    usbtest::Warnungen warnungen;
};

TEST_F(OpcClient, BothClassesAsCreatedAndWithItems)
{
    auto r = opcNeu("TOPC_DA2_ReadClient");
    auto w = opcNeu("TOPC_DA2_WriteClient");
    ASSERT_TRUE(r && w);
    EXPECT_EQ(r->Name, QStringLiteral("OPC Data Access V2 Client (Read)"));
    EXPECT_EQ(w->Name, QStringLiteral("OPC Data Access V2 Client (Write)"));
    EXPECT_EQ(r->Praefix(), QStringLiteral("OPCR-"));
    EXPECT_EQ(w->Praefix(), QStringLiteral("OPCW-"));
    EXPECT_EQ(r->BiboName(), QStringLiteral("OPC DA V2 Client\r(READ)"));
    EXPECT_EQ(w->BiboName(), QStringLiteral("OPC DA V2 Client\r(WRITE)"));
    EXPECT_EQ(r->Beschriftung(), QStringLiteral("OPC"));
    EXPECT_EQ(w->GetHelpContext(), 36006);
    EXPECT_EQ(r->PortListe[0]->Name, QStringLiteral("Read items"));
    EXPECT_EQ(w->PortListe[0]->Name, QStringLiteral("Write items"));
    EXPECT_EQ(r->UpdateRate, 500u);
    EXPECT_TRUE(opcKurz(*r).isEmpty());
    // The enable pin exists even without items. It is output 0 here and moves to 1 below, once an
    // item stands in front of it.
    EXPECT_EQ(opcKurz(*w), QStringList{QStringLiteral("EN")});
    EXPECT_EQ(w->OutPinName(0), QStringLiteral("Write Enable"));

    items(*r, {QStringLiteral("Kessel.Temp"), QStringLiteral("Kessel.Druck")});
    items(*w, {QStringLiteral("Pumpe.Soll")});
    // Without a server the item types are unknown; the read client then marks its items as text,
    // the write client does not.
    EXPECT_EQ(opcKurz(*r), (QStringList{QStringLiteral("$R0"), QStringLiteral("$R1")}));
    EXPECT_EQ(r->InPinName(1), QStringLiteral("Kessel.Druck"));
    EXPECT_EQ(opcKurz(*w), (QStringList{QStringLiteral("W0"), QStringLiteral("EN")}));
    EXPECT_EQ(w->OutPinName(0), QStringLiteral("Pumpe.Soll"));
    EXPECT_EQ(w->OutPinName(1), QStringLiteral("Write Enable"));
}

TEST_F(OpcClient, DialogRowEditsTheStoredChoice)
{
    auto w = opcNeu("TOPC_DA2_WriteClient");
    konfigurieren(*w, [](TOPCAuswahl& a) {
        EXPECT_EQ(a.UpdateRate, 500);
        a.HostName = QStringLiteral("leitstand");
        a.ServerName = QStringLiteral("Matrikon.OPC.Simulation.1");
        a.UpdateRate = 250;
        a.Items = {QStringLiteral("Bucket.Text"), QStringLiteral("Bucket.Real")};
        return true;
    });
    EXPECT_EQ(w->HostName, QStringLiteral("leitstand"));
    EXPECT_EQ(w->ServerName, QStringLiteral("Matrikon.OPC.Simulation.1"));
    // The driver takes the chosen server as its own name.
    EXPECT_EQ(w->Name, QStringLiteral("Matrikon.OPC.Simulation.1"));
    EXPECT_EQ(w->UpdateRate, 250u);
    // A text item keeps its "$" while the list stays as it is.
    w->ItemPort->PinListe[0]->KurzName = QStringLiteral("$W0");
    // Changes the rate alone. The unchanged item list must not rebuild the pins, or the "$" set by
    // hand above would be lost.
    konfigurieren(*w, [](TOPCAuswahl& a) {
        EXPECT_EQ(a.Items.size(), 2);
        a.UpdateRate = 1000;
        return true;
    });
    EXPECT_EQ(w->OutKurzName(0), QStringLiteral("$W0"));
    EXPECT_EQ(w->UpdateRate, 1000u);
    // Cancel in the OPC dialog, or in the sheet, keeps everything.
    konfigurieren(*w, [](TOPCAuswahl& a) {
        a.Items.clear();
        a.UpdateRate = 10;
        return false;
    });
    // Here the OPC dialog ends with OK and only the sheet is cancelled, so the emptied list must
    // not reach the driver.
    konfigurieren(
        *w,
        [](TOPCAuswahl& a) {
            a.Items.clear();
            return true;
        },
        false);
    EXPECT_EQ(w->Items.size(), 2);
    EXPECT_EQ(w->UpdateRate, 1000u);
    EXPECT_EQ(w->OutKurzName(0), QStringLiteral("$W0"));

    auto kopie = opcNeu("TOPC_DA2_WriteClient");
    ComRecordLesen(*kopie, ComRecordBytes(*w));
    EXPECT_EQ(kopie->UpdateRate, 1000u);
    EXPECT_EQ(kopie->Items, w->Items);
    EXPECT_EQ(kopie->HostName, QStringLiteral("leitstand"));
    // The "$" comes from the record: a pin built afresh from the item list would be named "W0".
    EXPECT_EQ(opcKurz(*kopie), (QStringList{QStringLiteral("$W0"), QStringLiteral("W1"), QStringLiteral("EN")}));

    // A new list renames the pins by item id; types come only from a server, so no "$".
    konfigurieren(*w, [](TOPCAuswahl& a) {
        // The same two items in another order count as a new list, so the short names are built
        // again and the "$" goes.
        std::swap(a.Items[0], a.Items[1]);
        return true;
    });
    EXPECT_EQ(opcKurz(*w), (QStringList{QStringLiteral("W0"), QStringLiteral("W1"), QStringLiteral("EN")}));
    EXPECT_EQ(w->OutPinName(0), QStringLiteral("Bucket.Real"));
}

TEST_F(OpcClient, DamagedRecordsAreRefusedAndOddRatesKept)
{
    auto r = opcNeu("TOPC_DA2_ReadClient");
    items(*r, {QStringLiteral("A"), QStringLiteral("B")});
    r->UpdateRate = 5; // below the dialog's range: kept as stored
    const QByteArray gut = ComRecordBytes(*r);
    auto kopie = opcNeu("TOPC_DA2_ReadClient");
    ComRecordLesen(*kopie, gut);
    EXPECT_EQ(kopie->UpdateRate, 5u);
    EXPECT_EQ(ComRecordBytes(*kopie), gut);

    // The item count is the Integer right before the first name: 2 items.
    const qsizetype zahl = gut.lastIndexOf(QByteArray("\x02\x02", 2));
    ASSERT_GT(zahl, 0);
    QByteArray viele = gut;
    // The first byte gives the width: 02 is followed by one byte, 04 by four, lowest first. This
    // count is therefore 0x0FFFFFFF = 268435455, far more names than the stream holds, and the 02
    // FE below is -2.
    viele.replace(zahl, 2, QByteArray("\x04\xff\xff\xff\x0f", 5));
    QByteArray negativ = gut;
    negativ.replace(zahl, 2, QByteArray("\x02\xfe", 2));
    QByteArray rate = gut;
    const QByteArray r5("\x02\x05", 2);
    // The rate of 5 lies before the count, so the search runs backwards from there. The position
    // belongs to the undamaged record, which this copy still equals.
    rate.replace(rate.lastIndexOf(r5, zahl), 2, QByteArray("\x04\xff\xff\xff\xff", 5)); // -1
    const struct {
        const char* was;
        QByteArray daten;
    } faelle[] = {
        {"item count beyond the stream", viele},
        {"negative item count", negativ},
        {"item name cut short", gut.chopped(1)},
        {"negative rate", rate},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.was);
        auto t = opcNeu("TOPC_DA2_ReadClient");
        // Each damaged record must end in an EReadError whose message starts with the class name;
        // reading to the end counts as a failure.
        try {
            ComRecordLesen(*t, f.daten);
            ADD_FAILURE() << "read on";
        } catch (const EReadError& e) {
            EXPECT_TRUE(e.message().startsWith(QStringLiteral("TOPC_DA2_ReadClient:"))) << e.message().toStdString();
        }
    }
}

TEST_F(OpcClient, AProjectSavesBackByteForByteAndRunsAsNotSupported)
{
    QTemporaryDir dir;
    const QString a = dir.filePath(QStringLiteral("OPC.PRJ")), b = dir.filePath(QStringLiteral("OPC2.PRJ"));
    {
        // The inner block destroys the first project before the file is loaded, so what is checked
        // later comes from the file.
        auto r = opcNeu("TOPC_DA2_ReadClient");
        konfigurieren(*r, [](TOPCAuswahl& x) {
            x.ServerName = QStringLiteral("Kepware.KEPServerEX.V6");
            x.UpdateRate = 100000;
            x.Items = {QStringLiteral("K.T1"), QStringLiteral("K.T2"), QStringLiteral("K.Text")};
            return true;
        });
        auto w = opcNeu("TOPC_DA2_WriteClient");
        konfigurieren(*w, [](TOPCAuswahl& x) {
            x.HostName = QStringLiteral("10.0.0.2");
            x.ServerName = QStringLiteral("Matrikon.OPC.Simulation.1");
            x.Items = {QStringLiteral("K.Soll"), QStringLiteral("K.Meldung")};
            return true;
        });
        w->ItemPort->PinListe[1]->KurzName = QStringLiteral("$W1");
        w->getPinListe();
        TProjekt p;
        // release() gives up ownership, and SetzeTreiber() takes it again through the unique_ptr
        // built in the loop.
        for (auto* t : {static_cast<TIOInterface*>(r.release()), static_cast<TIOInterface*>(w.release())}) {
            auto* hw = new TBTHardware();
            hw->SetzeTreiber(std::unique_ptr<TIOInterface>(t));
            p.Haupt().BauteilAufnehmen(hw);
        }
        QString fehler;
        ASSERT_TRUE(p.Speichern(a, &fehler)) << fehler.toStdString();
    }
    TProjekt p;
    ProjektRundreise(p, a, b);
    // A fatal assertion inside ProjektRundreise() only leaves that function, so the test has to
    // stop itself before it uses a project that may not be loaded.
    if (HasFatalFailure())
        return;

    TOPC_DA2_Client *r = nullptr, *w = nullptr;
    for (TBauteil* bt : p.Haupt().BauteilListe)
        if (auto* hw = dynamic_cast<TBTHardware*>(bt))
            if (auto* c = dynamic_cast<TOPC_DA2_Client*>(hw->Hardware.get()))
                (c->Lesend() ? r : w) = c;
    ASSERT_TRUE(r && w);
    EXPECT_EQ(r->UpdateRate, 100000u);
    EXPECT_EQ(r->Items.size(), 3);
    EXPECT_EQ(opcKurz(*r), (QStringList{QStringLiteral("$R0"), QStringLiteral("$R1"), QStringLiteral("$R2")}));
    EXPECT_EQ(w->HostName, QStringLiteral("10.0.0.2"));
    EXPECT_EQ(opcKurz(*w), (QStringList{QStringLiteral("W0"), QStringLiteral("$W1"), QStringLiteral("EN")}));

    // Values as if from an earlier reading; the runs must leave them alone, which the last two
    // checks confirm.
    r->ItemPort->PinListe[2]->StringStatus = QStringLiteral("zuletzt");
    r->ItemPort->PinListe[0]->SetStatus(21.5L);
    TStilleUhr uhr;
    TLauf lauf(p, uhr);
    lauf.SetSchnell(false);
    for (int n = 1; n <= 2; ++n) {
        ASSERT_TRUE(lauf.Vorbereiten()) << lauf.Fehler().toStdString();
        lauf.Starten(QString());
        for (int i = 0; i < 5; ++i)
            lauf.SimTakt();
        ASSERT_TRUE(lauf.Stoppen(QString()));
        // Each driver warns once per run and not again in the five steps: 2 messages after the
        // first run, 4 after the second.
        EXPECT_EQ(warnungen.liste.size(), 2 * n);
    }
    // Counts the read client's message alone, once for each of the two runs.
    EXPECT_EQ(warnungen.liste.count(
                  QStringLiteral("Kepware.KEPServerEX.V6 | OPC DA 2.0 wird unter Linux nicht unterstützt.")),
              2);
    EXPECT_EQ(r->getInput(0), 21.5L);
    EXPECT_EQ(r->getStringInput(2), QStringLiteral("zuletzt"));
}

} // namespace
