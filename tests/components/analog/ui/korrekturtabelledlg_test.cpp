/*
 * Works the dialog that edits a correction table of input and output pairs: adding, changing,
 * deleting, importing and clearing. The dialog edits a table of its own, and the component takes
 * it over only on OK. Apart from the cancel test, which opens the window through the component's
 * ShowDlg, the tests use a dialog object directly; after changing KorrekturWerte by hand they call
 * FillGrid so that the grid follows. A table keeps at least two pairs, which decides when deleting
 * is possible.
 */
#include "components/analog/ui/korrekturtabelledlg.h"

#include "base/publics.h"
#include "base/translate.h"
#include "tests/support/whenmodal.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// The static pointer makes later calls return the application built by the first. QApplication
// refers to argc and argv as long as it lives, so they must not be locals on the stack.
QApplication& ktApp()
{
    static int argc = 1;
    static char name[] = "test_components_analog_ui";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

using Paare = std::vector<std::pair<long double, long double>>;

// Copies the pairs in their stored order, so a comparison checks the sorting as well as the
// values.
Paare ktDlgPaare(const TKorrekturwerte& w)
{
    Paare p;
    for (int32_t i = 0; i < w.Count(); ++i)
        p.push_back({w[i].Eingang, w[i].Ausgang});
    return p;
}

// Uses one fixed name, so a second call with the same folder replaces the content. The file is
// closed when f goes out of scope, so the data is written before the caller gets to use the path.
QString ktDatei(QTemporaryDir& dir, const QByteArray& inhalt)
{
    const QString pfad = dir.filePath(QStringLiteral("werte.txt"));
    QFile f(pfad);
    f.open(QIODevice::WriteOnly);
    f.write(inhalt);
    return pfad;
}

class KorrekturDlg : public ::testing::Test {
protected:
    // Setting the globals before each test makes it independent of what an earlier one left
    // behind, even one that ended early.
    void SetUp() override
    {
        ktApp();
        InitTranslations();
        SprachIndex = 0;
        SimLaeuft = false;
        CompiledFlag = false;
    }
};

TEST_F(KorrekturDlg, DeleteButtonsNeedMoreThanTwoPairs)
{
    TKorrekturtabelleDlg d;
    d.FillGrid();
    // A new table holds 0/0 and 1/1, already the minimum, so nothing may be deleted yet.
    EXPECT_FALSE(d.DeleteBtn->isEnabled());
    EXPECT_FALSE(d.DeleteAllBtn->isEnabled());
    d.E_Edit->setText(QStringLiteral("5"));
    d.A_Edit->setText(QStringLiteral("50"));
    // The buttons follow the edit boxes as their text changes; 5/50 is not in the table yet, so it
    // can be added.
    EXPECT_TRUE(d.AddBtn->isEnabled());
    QTest::mouseClick(d.AddBtn, Qt::LeftButton);
    EXPECT_EQ(ktDlgPaare(d.KorrekturWerte), (Paare{{0, 0}, {1, 1}, {5, 50}}));
    EXPECT_EQ(d.Grid->rowCount(), 3);
    EXPECT_TRUE(d.DeleteBtn->isEnabled());
    // The new pair is selected: adding it again and changing it to itself are off.
    EXPECT_FALSE(d.AddBtn->isEnabled());
    EXPECT_FALSE(d.ChangeBtn->isEnabled());
    QTest::mouseClick(d.DeleteBtn, Qt::LeftButton);
    EXPECT_EQ(d.KorrekturWerte.Count(), 2);
    EXPECT_FALSE(d.DeleteBtn->isEnabled());
    // A click cannot get through a disabled button, so the handler is called directly to test its
    // own check.
    d.DeleteBtnClick(); // ignored at two pairs
    EXPECT_EQ(d.KorrekturWerte.Count(), 2);
}

TEST_F(KorrekturDlg, GridRowGoesIntoTheEditBoxesAndChangeSetsIt)
{
    TKorrekturtabelleDlg d;
    d.KorrekturWerte.Hinzu(2, 7);
    d.FillGrid();
    // The added pair sorts behind 0/0 and 1/1 and is therefore row 2; selecting the row loads it
    // into the edit boxes.
    d.Grid->selectRow(2);
    EXPECT_EQ(d.E_Edit->text(), QStringLiteral("2"));
    EXPECT_EQ(d.A_Edit->text(), QStringLiteral("7"));
    // The comma is the decimal separator here: the text is stored as 8.5 and shown with a comma
    // again. The input stays 2, so the pair is replaced and not added.
    d.A_Edit->setText(QStringLiteral("8,5"));
    EXPECT_TRUE(d.ChangeBtn->isEnabled());
    QTest::mouseClick(d.ChangeBtn, Qt::LeftButton);
    EXPECT_EQ(ktDlgPaare(d.KorrekturWerte), (Paare{{0, 0}, {1, 1}, {2, 8.5L}}));
    EXPECT_EQ(d.Grid->item(2, 1)->text(), QStringLiteral("8,5"));
}

TEST_F(KorrekturDlg, ImportAndClearAll)
{
    QTemporaryDir dir;
    TKorrekturtabelleDlg d;
    // An import replaces the default pairs, sorts by input and keeps the first of two lines with
    // the same input, so 1;11 is dropped in favour of 1;10.
    d.ImportDateiWaehlen = [&] { return ktDatei(dir, "2;20\n1;10\n1;11\n"); };
    QTest::mouseClick(d.ImportBtn, Qt::LeftButton);
    EXPECT_EQ(ktDlgPaare(d.KorrekturWerte), (Paare{{1, 10}, {2, 20}}));

    // A file that cannot be read is reported.
    d.ImportDateiWaehlen = [&] { return dir.filePath(QStringLiteral("fehlt.txt")); };
    bool gemeldet = false;
    // The message box blocks the handler until it is closed, so the function that answers it must
    // be waiting before the call.
    WhenModal<QMessageBox>([&](QMessageBox* m) {
        gemeldet = m->text().contains(QStringLiteral("fehlt.txt"));
        m->accept();
    });
    d.ImportBtnClick();
    EXPECT_TRUE(gemeldet);

    d.KorrekturWerte.Hinzu(3, 3);
    d.KorrekturWerte.Hinzu(4, 4);
    d.FillGrid();
    WhenModal<QMessageBox>([](QMessageBox* m) { m->button(QMessageBox::No)->click(); });
    d.DeleteAllBtnClick();
    // Two imported pairs, untouched by the failed import, and two added by hand make four;
    // answering No removes none.
    EXPECT_EQ(d.KorrekturWerte.Count(), 4);
    WhenModal<QMessageBox>([](QMessageBox* m) {
        EXPECT_EQ(m->text(), QStringLiteral("Liste mit Korrekturwerten komplett löschen?"));
        m->button(QMessageBox::Yes)->click();
    });
    d.DeleteAllBtnClick();
    // Clearing does not leave an empty table but brings back the two default pairs.
    EXPECT_EQ(ktDlgPaare(d.KorrekturWerte), (Paare{{0, 0}, {1, 1}}));
}

TEST_F(KorrekturDlg, CancelKeepsThePairsOkTakesThem)
{
    QTemporaryDir dir;
    const QString datei = ktDatei(dir, "5;50\n");
    InstalliereKorrekturtabelleDlg(nullptr);
    TBTKorrekturtabelle k;
    const Paare vorher = ktDlgPaare(k.Korrekturwerte);
    // Each round tries another change, an add, a delete or an import, and then cancels. The
    // component stays the same throughout, so a change that got through would also show in the
    // rounds after it.
    for (int schritt = 0; schritt < 3; ++schritt) {
        WhenModal<TKorrekturtabelleDlg>([&](TKorrekturtabelleDlg* d) {
            if (schritt == 0) {
                d->E_Edit->setText(QStringLiteral("9"));
                QTest::mouseClick(d->AddBtn, Qt::LeftButton);
            } else if (schritt == 1) {
                // Delete is off at two pairs, so a third is needed before a row can be removed.
                d->KorrekturWerte.Hinzu(4, 4);
                d->FillGrid();
                d->Grid->selectRow(0);
                QTest::mouseClick(d->DeleteBtn, Qt::LeftButton);
            } else {
                d->ImportDateiWaehlen = [&] { return datei; };
                QTest::mouseClick(d->ImportBtn, Qt::LeftButton);
            }
            QTest::mouseClick(d->CancelBtn, Qt::LeftButton);
        });
        EXPECT_EQ(k.ShowDlg(), 2);
        EXPECT_EQ(ktDlgPaare(k.Korrekturwerte), vorher) << schritt;
    }
    WhenModal<TKorrekturtabelleDlg>([&](TKorrekturtabelleDlg* d) {
        EXPECT_EQ(d->windowTitle(), k.getName());
        // isVisibleTo asks whether the box is shown relative to the dialog, apart from whether the
        // dialog itself is on screen.
        EXPECT_TRUE(d->cb_RuntimeEdit->isVisibleTo(d));
        d->ImportDateiWaehlen = [&] { return datei; };
        QTest::mouseClick(d->ImportBtn, Qt::LeftButton);
        d->cb_RuntimeEdit->setChecked(true);
        QTest::mouseClick(d->OKBtn, Qt::LeftButton);
    });
    EXPECT_EQ(k.ShowDlg(), 1);
    // The file holds the single pair 5;50, yet the table has two: 1/1 stands beside it, so the
    // minimum holds after an import as well.
    EXPECT_EQ(ktDlgPaare(k.Korrekturwerte), (Paare{{1, 1}, {5, 50}}));
    EXPECT_TRUE(k.RunTimeEditable);
    // An empty function removes the installed dialog, which would otherwise stay in place after
    // this test.
    SetKorrekturtabelleDialog({});
}

TEST_F(KorrekturDlg, CaptionsByLanguage)
{
    SprachIndex = 1;
    // The language index is set before each dialog is built, and the captions are read from that
    // new dialog.
    TKorrekturtabelleDlg en;
    EXPECT_EQ(en.DeleteAllBtn->text(), QStringLiteral("C&lear"));
    EXPECT_EQ(en.Grid->horizontalHeaderItem(0)->text(), QStringLiteral("Input"));
    EXPECT_EQ(en.cb_RuntimeEdit->text(), QStringLiteral("Configurable at run-time"));
    SprachIndex = 2;
    TKorrekturtabelleDlg fr;
    EXPECT_EQ(fr.AddBtn->text(), QStringLiteral("<<< &Ajouter"));
    EXPECT_EQ(fr.GroupBox1->title(), QStringLiteral("Valeur de correction"));
    SprachIndex = 0;
}

} // namespace
