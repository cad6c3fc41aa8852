/*
 * Checks the hardware list window together with its table, grid model and printed report, then the
 * language dialog and the table the build ships. The fixture writes a small table, and oeffne()
 * opens a window on it in a chosen language and mode. Tests work the filter boxes and combos, then
 * read the rows back through the model, which shows what the grid shows. The report is shared with
 * the window, so its rows, grouping and titles are compared after the same steps. Modal windows
 * are answered by a WhenModal callback set up before the call that opens them.
 */
#include "hwlist/hardwareform.h"
#include "base/translate.h"
#include "hwlist/geraetemodell.h"
#include "hwlist/geraetequelle.h"
#include "hwlist/qrform1.h"
#include "hwlist/sprachdlg.h"
#include "platform/inifile.h"
#include "tests/hwlist/dbffixture.h"
#include "tests/support/whenmodal.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QHeaderView>
#include <gtest/gtest.h>
#include <memory>

namespace {

class HardwareFormTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(hwtest::schreibeTabelle(dir.path())); }

    // Opens a new window in place of the previous one, so a reference from an earlier call is no
    // longer valid afterwards. The box is set before show(), as a caller that starts with its own
    // devices does. The default language 1 is English.
    TForm_Hardware& oeffne(bool vorrak = false, int sprache = 1, bool wartung = false)
    {
        form = std::make_unique<TForm_Hardware>(report, tabelle, dir.path(), wartung, sprache);
        form->cb_Vorrak->setChecked(vorrak);
        form->show();
        return *form;
    }
    // Reads the names through the model, so the list reflects the current filter and sort order.
    QStringList boerde() const
    {
        QStringList b;
        const auto& m = form->modell();
        for (int r = 0; r < m.rowCount(); ++r)
            b << m.data(m.index(r, int(TFeld::BORD)), Qt::DisplayRole).toString();
        return b;
    }
    static QStringList eintraege(const QComboBox* c)
    {
        QStringList l;
        for (int i = 0; i < c->count(); ++i)
            l << c->itemText(i);
        return l;
    }

    // The order of these members matters: the report refers to the table and the window to both.
    // Members are destroyed in reverse, so the window goes first and the table outlives its users.
    QTemporaryDir dir;
    TGeraeteTabelle tabelle;
    TQRForm1 report{tabelle};
    std::unique_ptr<TForm_Hardware> form;
};

TEST_F(HardwareFormTest, VorrakCallListsItsDevicesAndResetShowsAllWithObsoleteInSilver)
{
    auto& f = oeffne(true);
    // Z1, OB and A2 have a VORRAK entry. The window starts sorted by maker, so Acme's A2 comes
    // first, then O'Brien's OB and Zeta's Z1.
    EXPECT_EQ(boerde(), (QStringList{"A2", "OB", "Z1"}));
    EXPECT_TRUE(f.Rst_Btn->isEnabled());
    EXPECT_EQ(report.zeilen, f.modell().zeilen());

    f.Rst_Btn->click();
    EXPECT_EQ(boerde(), (QStringList{"A1", "A2", "B1", "OB", "Z1"}));
    EXPECT_FALSE(f.Rst_Btn->isEnabled());
    EXPECT_FALSE(f.cb_Vorrak->isChecked());
    const auto& m = f.modell();
    for (int r = 0; r < m.rowCount(); ++r) {
        const QVariant farbe = m.data(m.index(r, 0), Qt::ForegroundRole);
        // A1 and B1 are the rows with "1" in ALT. The comparison works both ways: these two must
        // be silver and the others must not.
        const bool grau = boerde()[r] == "A1" || boerde()[r] == "B1";
        EXPECT_EQ(farbe.isValid() && farbe.value<QBrush>().color() == QColor(0xC0, 0xC0, 0xC0), grau) << r;
    }
    EXPECT_TRUE(f.DBGrid1->isColumnHidden(int(TFeld::ALT)));
}

// The table keeps "Library" for all languages; the filter, the grid and the printed report show
// it in the user's, and the filter still finds the rows.
TEST_F(HardwareFormTest, TheConnectionLibraryReadsInTheUsersLanguage)
{
    // Replaces the table from SetUp before any window is opened. Only L1 has the connection under
    // test.
    ASSERT_TRUE(hwtest::schreibeTabelle(
        dir.path(), {{"Acme", "L1", "Library", "#", "", "", "", "", "", "", "", "", "", "SIM", "", ""},
                     {"Acme", "U1", "USB", "1", "", "", "", "", "", "", "", "", "", "SIM", "", ""}}));
    const char* namen[] = {"Bibliothek", "Library", "Bibliothèque"};
    for (int s = 0; s < 3; ++s) {
        auto& f = oeffne(false, s);
        const int i = f.AtCombo->findText(QString::fromUtf8(namen[s]));
        // findText gives -1 for a missing text, and index 0 is the entry for all connections, so a
        // real match lies above 0.
        ASSERT_GT(i, 0) << s;
        f.AtCombo->setCurrentIndex(i);
        f.ApplyFilter();
        EXPECT_EQ(boerde(), QStringList{"L1"}) << s;
        const auto& m = f.modell();
        EXPECT_EQ(m.data(m.index(0, int(TFeld::CONNECTION)), Qt::DisplayRole).toString(), QString::fromUtf8(namen[s])) << s;
        // The edit role keeps the stored word while the display role translates it, so the file's
        // value does not depend on the language.
        EXPECT_EQ(m.data(m.index(0, int(TFeld::CONNECTION)), Qt::EditRole).toString(), QStringLiteral("Library")) << s;
        // Grouped by connection, the report's group title and its cell read the same.
        f.SortCombo->setCurrentIndex(1);
        // The handler is called directly, so the result does not hang on which signal a change of
        // index from code sends.
        f.SortComboChange();
        QTemporaryDir aus;
        ASSERT_TRUE(report.speicherePdf(aus.filePath("r.pdf")));
        QProcess text;
        // Needs the pdftotext program on the path; "-" sends the text to standard output. If it
        // cannot be started, waitForFinished returns false and the test stops here.
        text.start(QStringLiteral("pdftotext"), {aus.filePath("r.pdf"), QStringLiteral("-")});
        ASSERT_TRUE(text.waitForFinished(30000));
        const QString inhalt = QString::fromUtf8(text.readAllStandardOutput());
        // The filter still leaves only L1, so the word appears once as the group title and once in
        // the row's cell.
        EXPECT_EQ(inhalt.count(QString::fromUtf8(namen[s])), 2) << s << inhalt.toStdString();
        // In English the shown name is the stored one, so its absence can be checked only for the
        // other two.
        if (s != 1)
            EXPECT_FALSE(inhalt.contains(QStringLiteral("Library"))) << s;
    }
}

TEST_F(HardwareFormTest, ColumnBoxesConnectionAndMaker)
{
    auto& f = oeffne();
    // The maker list is sorted with "All" among the names, so its entry is not at index 0 and has
    // to be found by text. The connections start with "All" and follow in the order they first
    // appear in the file.
    EXPECT_EQ(eintraege(f.ManuCombo), (QStringList{"Acme", "All", "Bäcker", "O'Brien", "Zeta"}));
    EXPECT_EQ(f.ManuCombo->currentText(), "All");
    EXPECT_EQ(eintraege(f.AtCombo), (QStringList{"All", "USB", "LPT", "RS232"}));

    f.cb_DI->click();
    // A1 has no DI value but 24 PIO lines, which count as digital inputs too.
    EXPECT_EQ(boerde(), (QStringList{"A1", "Z1"}));
    f.cb_DI->click();

    f.AtCombo->setCurrentIndex(f.AtCombo->findText("USB"));
    f.ManuCombo->setCurrentIndex(f.ManuCombo->findText("Acme"));
    f.ApplyFilter();
    EXPECT_EQ(boerde(), QStringList{"A2"});
    f.ManuCombo->setCurrentIndex(f.ManuCombo->findText("O'Brien"));
    f.ApplyFilter();
    EXPECT_EQ(boerde(), QStringList{"OB"});
    EXPECT_TRUE(f.Rst_Btn->isEnabled());

    f.Rst_BtnClick();
    // Hiding obsolete devices drops A1 and B1 from the grid and must also switch them off for the
    // printed report.
    f.cb_Veraltet->click();
    EXPECT_EQ(boerde(), (QStringList{"A2", "OB", "Z1"}));
    EXPECT_FALSE(report.veraltetDrucken);
}

TEST_F(HardwareFormTest, SortListOrdersRowsAndGroupsTheReport)
{
    auto& f = oeffne();
    ASSERT_EQ(report.gruppe, TFeld::MANUFACT);
    f.SortCombo->setCurrentIndex(1);
    f.SortComboChange();
    EXPECT_EQ(boerde(), (QStringList{"A1", "B1", "Z1", "OB", "A2"}));
    EXPECT_EQ(report.gruppe, TFeld::CONNECTION);
    f.SortCombo->setCurrentIndex(2); // "Device": file order
    f.SortComboChange();
    EXPECT_EQ(boerde(), (QStringList{"Z1", "A1", "OB", "A2", "B1"}));
    // Without a sort field there is nothing to group by, so the optional is empty.
    EXPECT_FALSE(report.gruppe.has_value());
}

TEST_F(HardwareFormTest, TextsOfTheThreeLanguages)
{
    struct Fall {
        int sprache;
        const char* titel;
        const char* reset;
        const char* alle;
        const char* analogIn;
        int sortierungen;
    };
    // Language 7 does not exist: captions fall back to English, but the first connection entry is
    // empty. English offers three sort orders, the other two languages two.
    const Fall faelle[] = {
        {0, "Hardwareunterstützung von QUIRBA-Software-Produkten", "Alle Filter AUS", "Alle", "Analog IN", 2},
        {1, "Hardware supported by QUIRBA software products", "All filters OFF", "All", "Analogue IN", 3},
        {2, "Soutien matériel de logiciels de QUIRBA", "Désactiver", "Tout", "Entrées analog.", 2},
        {7, "Hardware supported by QUIRBA software products", "All filters OFF", "", "Analogue IN", 3},
    };
    for (const Fall& fall : faelle) {
        auto& f = oeffne(false, fall.sprache);
        EXPECT_EQ(f.windowTitle(), QString::fromUtf8(fall.titel)) << fall.sprache;
        EXPECT_EQ(f.Rst_Btn->text(), QString::fromUtf8(fall.reset)) << fall.sprache;
        EXPECT_EQ(f.AtCombo->itemText(0), QString::fromUtf8(fall.alle)) << fall.sprache;
        EXPECT_EQ(f.cb_AI->text(), QString::fromUtf8(fall.analogIn)) << fall.sprache;
        EXPECT_EQ(f.SortCombo->count(), fall.sortierungen) << fall.sprache;
        EXPECT_EQ(report.titel, f.windowTitle());
        EXPECT_EQ(report.ueberschrift, f.windowTitle());
        EXPECT_EQ(report.sprache, fall.sprache);
    }
    EXPECT_EQ(oeffne(false, 2).cb_DI->text(), QStringLiteral("Entrées numériq."));
    EXPECT_EQ(oeffne(false, 0).CloseBtn->text(), QStringLiteral("&Schliessen"));
}

// In every language each caption of the upper part gets the room its text needs: the window is
// as large as its contents ask, never squeezed to a fixed size.
TEST_F(HardwareFormTest, EveryCaptionHasTheRoomItsTextNeeds)
{
    for (int sprache : {0, 1, 2}) {
        for (bool wartung : {false, true}) {
            auto& f = oeffne(false, sprache, wartung);
            // Lets pending layout events run, so that the sizes measured below are final.
            QApplication::processEvents();
            EXPECT_GE(f.width(), wartung ? 850 : 777);
            for (QWidget* w : f.findChildren<QWidget*>()) {
                // Only visible buttons and labels are measured; check boxes are included because
                // they are QAbstractButtons too.
                if (!w->isVisible() || (!qobject_cast<QAbstractButton*>(w) && !qobject_cast<QLabel*>(w)))
                    continue;
                const std::string was = std::to_string(sprache) + " \"" + w->property("text").toString().toStdString() + "\"";
                EXPECT_GE(w->width(), w->sizeHint().width()) << was;
                EXPECT_GE(w->height(), w->minimumSizeHint().height()) << was;
            }
            // The table's column titles too.
            const QHeaderView* kopf = f.DBGrid1->horizontalHeader();
            for (int s = 0; s < kopf->count(); ++s)
                EXPECT_GE(kopf->sectionSize(s), kopf->sectionSizeHint(s))
                    << f.modell().headerData(s, Qt::Horizontal, Qt::DisplayRole).toString().toStdString();
        }
    }
}

TEST_F(HardwareFormTest, MissingTableNamesTheFileAndTheWindowOpensEmpty)
{
    QFile::remove(dir.filePath("DEVICES.DBF"));
    // The message speaks the window's language, the system's reason included.
    const struct {
        int sprache;
        const char* anfang;
        const char* grund;
    } faelle[] = {
        {0, "Die Datei", "Datei oder Ordner nicht vorhanden"},
        {1, "The file", "No such file or folder"},
        {2, "Le fichier", "Fichier ou dossier inexistant"},
    };
    for (const auto& fall : faelle) {
        QString gezeigt;
        // The message box blocks oeffne() until it is closed, so the callback that reads and
        // accepts it must be in place first.
        WhenModal<QMessageBox>([&](QMessageBox* m) {
            gezeigt = m->text();
            m->accept();
        });
        auto& f = oeffne(true, fall.sprache);
        EXPECT_TRUE(gezeigt.contains("DEVICES.DBF")) << gezeigt.toStdString();
        EXPECT_TRUE(gezeigt.startsWith(QString::fromUtf8(fall.anfang))) << gezeigt.toStdString();
        EXPECT_TRUE(gezeigt.contains(QString::fromUtf8(fall.grund))) << gezeigt.toStdString();
        EXPECT_EQ(f.modell().rowCount(), 0);
        EXPECT_TRUE(f.isVisible());
        form.reset();
    }
    // SprachIndex is a global that outlives the fixture, so it is put back to 0 for the tests that
    // follow.
    SprachIndex = 0;
}

TEST_F(HardwareFormTest, MaintenanceShowsAltAndWritesEdits)
{
    auto& f = oeffne(false, 1, true);
    EXPECT_FALSE(f.DBGrid1->isColumnHidden(int(TFeld::ALT)));
    EXPECT_GE(f.width(), 850) << "wider than the plain window, wider still where the captions need it";
    // modell() gives a const reference, while setData changes the model.
    auto& m = const_cast<TGeraeteModell&>(f.modell());
    ASSERT_EQ(boerde().first(), "A1");
    ASSERT_TRUE(m.setData(m.index(0, int(TFeld::ALT)), QStringLiteral("0"), Qt::EditRole));
    TGeraeteTabelle neu;
    ASSERT_TRUE(neu.lade(dir.filePath("DEVICES.DBF")));
    // The grid's row 0 is A1, but in the file A1 is record 1. Finding the new value there shows
    // that the edit was mapped from the sorted view back to the right record.
    EXPECT_EQ(neu.geraete()[1][TFeld::ALT], QStringLiteral("0"));
    // With ALT at "0" the device no longer counts as obsolete, so its silver colour goes at once.
    EXPECT_FALSE(m.data(m.index(0, 0), Qt::ForegroundRole).isValid());
}

TEST_F(HardwareFormTest, ReadOnlyOutsideMaintenance)
{
    auto& f = oeffne();
    auto& m = const_cast<TGeraeteModell&>(f.modell());
    EXPECT_FALSE(m.flags(m.index(0, 0)) & Qt::ItemIsEditable);
    // The model itself refuses the change, so the protection does not rest on the view respecting
    // the flags.
    EXPECT_FALSE(m.setData(m.index(0, 0), QStringLiteral("x"), Qt::EditRole));
}

TEST(WartungsHost, ByFileNameInAnyCase)
{
    // Only the file name counts, in any case and with or without .exe. A folder called vorrak, a
    // further suffix or a longer name does not match.
    const std::pair<const char*, bool> faelle[] = {
        {"/opt/x/VORRAK.EXE", true}, {"/opt/x/vorrak.exe", true}, {"/opt/x/Vorrak", true},
        {"/opt/vorrak/tessel40", false}, {"/opt/x/vorrak.exe.bak", false}, {"/opt/x/xvorrak", false},
    };
    for (const auto& [name, wartung] : faelle)
        EXPECT_EQ(istWartungsHost(QString::fromLatin1(name)), wartung) << name;
}

TEST(SprachDialog, OkStoresTheChoiceCancelKeepsTheStoredLanguage)
{
    QTemporaryDir dir;
    const QString ini = dir.filePath("SPRACHE.INI");
    // The dialog opens on the language passed in. Choosing another and then cancelling must return
    // the old one and create no file.
    WhenModal<TDlgSprache>([](TDlgSprache* d) {
        EXPECT_EQ(d->SpracheCombo->currentIndex(), 1);
        d->SpracheCombo->setCurrentIndex(2);
        d->reject();
    });
    EXPECT_EQ(ChooseLanguage(dir.path(), 1), 1);
    EXPECT_FALSE(QFile::exists(ini));

    WhenModal<TDlgSprache>([](TDlgSprache* d) {
        d->SpracheCombo->setCurrentIndex(2);
        d->accept();
    });
    EXPECT_EQ(ChooseLanguage(dir.path(), 1), 2);
    // The default of -1 is no valid language, so a missing entry cannot pass for a stored one.
    EXPECT_EQ(platform::IniFile(ini).readInteger("Sprache", "Sprache", -1), 2);
}

} // namespace

// The window on the table the build ships, as tessel40 opens it (its own edition's box checked).
TEST(GelieferteTabelle, RowsFiltersSortAndReportPreview)
{
    // The source list gives the expected number of devices, so the test needs no fixed count when
    // devices are added.
    std::vector<TGeraeteQuelle> quelle;
    QString fehler;
    ASSERT_TRUE(leseGeraeteQuelle(TESSEL_GERAETE_QUELLE, quelle, fehler)) << fehler.toStdString();
    TGeraeteTabelle tabelle;
    TQRForm1 report{tabelle};
    TForm_Hardware f(report, tabelle, TESSEL_PROGRAMM_ORDNER, false, 1);
    f.cb_Vorrak->setChecked(true);
    f.show();
    // A message here means the table could not be loaded, and the checks below would have no rows
    // to work on.
    ASSERT_TRUE(f.meldung().isEmpty()) << f.meldung().toStdString();
    // Every device has this edition's rate; the other products' columns stay empty.
    ASSERT_EQ(f.modell().rowCount(), int(quelle.size()));
    for (const TGeraet& g : tabelle.geraete()) {
        EXPECT_FALSE(g[TFeld::VORRAK].isEmpty()) << g[TFeld::BORD].toStdString();
        for (TFeld leer : {TFeld::DIGITAL, TFeld::DMM, TFeld::SCOPEWELL})
            EXPECT_TRUE(g[leer].isEmpty()) << g[TFeld::BORD].toStdString();
    }
    // Reads one column from the model on each call, so it gives the rows left by the latest filter
    // or sort.
    auto spalte = [&](TFeld feld) {
        QStringList werte;
        for (int r = 0; r < f.modell().rowCount(); ++r)
            werte << f.modell().data(f.modell().index(r, int(feld)), Qt::DisplayRole).toString();
        return werte;
    };

    // A connection and a function box narrow the list to what they ask for.
    f.AtCombo->setCurrentIndex(f.AtCombo->findText("LAN"));
    f.ApplyFilter();
    const int lan = f.modell().rowCount();
    EXPECT_GT(lan, 0);
    // removeDuplicates returns how many entries it removed. If all rows have the same connection
    // one remains, so lan - 1 are removed.
    EXPECT_EQ(spalte(TFeld::CONNECTION).removeDuplicates(), lan - 1);
    f.cb_REL->click();
    EXPECT_GT(f.modell().rowCount(), 0);
    // The box narrows the LAN selection further: some LAN devices have relays, but not all of
    // them.
    EXPECT_LT(f.modell().rowCount(), lan);
    for (const QString& rel : spalte(TFeld::REL))
        EXPECT_FALSE(rel.isEmpty());
    f.Rst_BtnClick();
    EXPECT_EQ(f.modell().rowCount(), int(quelle.size())); // the edition's box went off too

    // A maker and a function: Kolter's analogue outputs list the DAC-4 among them.
    f.ManuCombo->setCurrentIndex(f.ManuCombo->findText("Kolter"));
    // The click applies the maker chosen just before as well, so no separate ApplyFilter call is
    // needed.
    f.cb_AO->click();
    EXPECT_TRUE(spalte(TFeld::BORD).contains(QStringLiteral("Kolter DAC-4"))) << spalte(TFeld::BORD).join(", ").toStdString();
    for (const QString& hersteller : spalte(TFeld::MANUFACT))
        EXPECT_EQ(hersteller, QStringLiteral("Kolter"));
    f.Rst_BtnClick();

    // Sorted by connection: the report groups by it.
    f.SortCombo->setCurrentIndex(1);
    f.SortComboChange();
    QStringList anschluesse = spalte(TFeld::CONNECTION);
    EXPECT_TRUE(std::is_sorted(anschluesse.begin(), anschluesse.end()));
    EXPECT_EQ(report.gruppe, TFeld::CONNECTION);
    // The report must hold the same rows in the same order as the grid, or its groups would not
    // match the list on screen.
    EXPECT_EQ(report.zeilen, f.modell().zeilen());

    // The print button opens the report's preview.
    QString titel;
    // click() does not return while the preview is open, so the callback is set up first. It notes
    // the title and closes the dialog.
    WhenModal<QDialog>([&](QDialog* d) {
        titel = d->windowTitle();
        d->reject();
    });
    f.Button1->click();
    EXPECT_EQ(titel, f.windowTitle());
}
