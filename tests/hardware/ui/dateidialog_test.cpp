/*
 * Opens Qt's own save dialog in a folder with one prepared file, once per language, and reads back
 * the texts it shows. Each round switches the language, builds a new dialog, waits for the file to
 * turn up in its list and then compares that row, the date heading and the buttons. The language
 * is held in the global SprachIndex and in the loaded Qt texts, so both are changed together and
 * put back at the end.
 */
#include "hardware/ui/dateidialog.h"

#include "base/sprachlocale.h"
#include "base/translate.h"
#include "prop_testsupport.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

namespace {

// The save dialog as a user sees it in each language: Qt's words, the file's type, date and size
// all in that language; nothing left in English where the language is another.
TEST(DateiDialog, TheSaveDialogSpeaksTheProgramsLanguage)
{
    PropTestEnsureApp();
    DateiDialogeEinrichten();
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    // The ending is not one for PDF; the type shown has to come from the contents written below.
    const QString datei = tmp.filePath(QStringLiteral("anlage.EST"));
    {
        QFile f(datei);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("%PDF-1.4\n");
        // Flushed before the time is set, since a write left until closing would change the
        // modification time again.
        f.flush();
        f.setFileTime(QDateTime(QDate(2026, 12, 15), QTime(9, 30)), QFileDevice::FileModificationTime);
    }
    const struct {
        uint8_t sprache;
        const char* speichern;
        const char* abbrechen;
        const char* typ;
        const char* kopf; // the date column's heading
    } faelle[] = {
        {0, "Speichern", "Abbrechen", "PDF-Dokument", "Änderungsdatum"},
        {1, "Save", "Cancel", "PDF document", "Date Modified"},
        {2, "Enregistrer", "Annuler", "document PDF", "Dernière modification"},
    };
    const uint8_t vorher = SprachIndex;
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.sprache);
        SprachIndex = f.sprache;
        ASSERT_TRUE(QtTexteLaden(f.sprache));
        QFileDialog dlg(nullptr, QStringLiteral("Speichern"), tmp.path());
        // A native dialog would have no Qt child widgets for findChild to look up.
        dlg.setOption(QFileDialog::DontUseNativeDialog);
        dlg.setAcceptMode(QFileDialog::AcceptSave);
        dlg.show();
        auto* liste = dlg.findChild<QTreeView*>(QStringLiteral("treeView"));
        ASSERT_NE(liste, nullptr);
        QAbstractItemModel* m = liste->model();
        QModelIndex zeile;
        // The file model reads the folder in the background, so the row turns up only while events
        // are served.
        ASSERT_TRUE(QTest::qWaitFor([&] {
            const QModelIndex wurzel = liste->rootIndex();
            for (int i = 0; i < m->rowCount(wurzel); ++i)
                if (m->index(i, 0, wurzel).data().toString() == QLatin1String("anlage.EST"))
                    zeile = m->index(i, 0, wurzel);
            return zeile.isValid();
        }));
        const auto spalte = [&](int s) { return m->index(zeile.row(), s, zeile.parent()).data().toString(); };
        const QLocale sprache = SprachLocale();
        // The file holds 9 bytes: the eight characters of %PDF-1.4 and a line feed.
        EXPECT_EQ(spalte(1), sprache.formattedDataSize(9, 1, QLocale::DataSizeTraditionalFormat));
        EXPECT_EQ(spalte(2), QString::fromUtf8(f.typ));
        EXPECT_EQ(spalte(3), sprache.toString(QDateTime(QDate(2026, 12, 15), QTime(9, 30)), QLocale::ShortFormat));
        if (f.sprache != 1)
            EXPECT_FALSE(spalte(3).contains(QStringLiteral("Dec"))) << spalte(3).toStdString();
        EXPECT_EQ(m->headerData(3, Qt::Horizontal).toString(), QString::fromUtf8(f.kopf));
        auto* knoepfe = dlg.findChild<QDialogButtonBox*>();
        ASSERT_NE(knoepfe, nullptr);
        // The ampersand that marks a button's shortcut key is taken out before comparing.
        EXPECT_EQ(knoepfe->button(QDialogButtonBox::Save) ? knoepfe->button(QDialogButtonBox::Save)->text().remove(QLatin1Char('&'))
                                                           : knoepfe->buttons().first()->text().remove(QLatin1Char('&')),
                  QString::fromUtf8(f.speichern));
        EXPECT_EQ(knoepfe->button(QDialogButtonBox::Cancel)->text().remove(QLatin1Char('&')), QString::fromUtf8(f.abbrechen));
        dlg.reject();
    }
    SprachIndex = vorher;
    QtTexteLaden(vorher);
}

} // namespace
