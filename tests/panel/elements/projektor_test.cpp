/*
 * Checks the picture element TProjektor, the shared loader TBildLader behind it, and the dialog
 * that edits its list of files. SetPictureIndex asks for a picture by its number, counted from 1,
 * and the picture may arrive later, so the tests call Warten before they look at the result. A
 * picture that is still in the loader's cache shows at once. The record tests compare bytes and
 * feed in damaged counts and sizes, and the dialog tests work on a copy of the list that goes back
 * to the element only on OK.
 */
#include "panel/elements/projektor.h"

#include "elements_testsupport.h"
#include "bildtestdateien.h"
#include "panel/elements/bildlader.h"
#include "panel/elements/projektordlg.h"
#include "tests/support/whenmodal.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMovie>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Gives each test a projector with three pictures of 400 x 300. The loader is one object for the
// whole program, so its cache is emptied before each test. The projector belongs to flaeche and is
// deleted with it.
class Projektor : public ::testing::Test {
protected:
    Projektor()
    {
        TBildLader::Instanz().Leeren();
        flaeche.resize(600, 400);
        p = new TProjektor(&flaeche);
        // Without a border the size of the element is the size of the picture, which keeps the
        // ratios below exact.
        p->BorderWidth = 0;
        for (int i = 0; i < 3; ++i)
            p->PictureFiles.append(BildDateiSchreiben(dir.filePath(QStringLiteral("bild%1.png").arg(i + 1)),
                                                      QSize(400, 300), QColor::fromHsv(i * 100, 200, 200)));
    }
    // The body runs before the members are destroyed, so the loader is waited for while the widget
    // and the directory with the files still exist.
    ~Projektor() override { TBildLader::Instanz().Warten(); }

    // Waits until the picture asked for has arrived (or was found missing).
    void Warten()
    {
        // A failed ASSERT leaves only this helper; the calling test goes on with its next line.
        ASSERT_TRUE(QTest::qWaitFor([this] { return !p->Laedt(); }, 5000));
    }

    // Members are destroyed in reverse order, so the files outlive the widgets that use them.
    QTemporaryDir dir;
    QWidget flaeche;
    TProjektor* p;
};

TEST_F(Projektor, Defaults)
{
    TProjektor e;
    EXPECT_EQ(e.size(), QSize(128, 96));
    EXPECT_EQ(e.PictureIndex(), 0);
    EXPECT_EQ(e.Hint(), QStringLiteral("Projektor"));
    EXPECT_TRUE(e.HintergrundWieFrontplatte);
    EXPECT_FALSE(e.BildSichtbar());
}

TEST_F(Projektor, NumberBeyondTheListShowsTheLastAndRepeatsNothing)
{
    p->SetPictureIndex(5);
    EXPECT_EQ(p->PictureIndex(), 3);
    Warten();
    EXPECT_TRUE(p->BildSichtbar());
    // The element keeps its height and takes the picture's ratio: 400 x 300 at 96 is 128 wide.
    p->resize(50, 96);
    p->SetPictureIndex(2);
    Warten();
    EXPECT_EQ(p->size(), QSize(128, 96));

    p->SetPictureIndex(3);
    Warten();
    // A width that does not fit the ratio acts as a marker: 5 is cut to 3, which is showing
    // already, and any new fitting would have changed the 77.
    p->resize(77, 96);
    p->SetPictureIndex(5);
    EXPECT_FALSE(p->Laedt()) << "the last picture shows already";
    EXPECT_EQ(p->width(), 77) << "nothing happened";

    // Numbers below 1 hide the picture but are kept as they are, unlike numbers beyond the end of
    // the list.
    for (int32_t n : {0, -2}) {
        p->SetPictureIndex(3);
        Warten();
        p->SetPictureIndex(n);
        EXPECT_FALSE(p->BildSichtbar()) << n;
        EXPECT_EQ(p->PictureIndex(), n);
    }
}

TEST_F(Projektor, EmptyListShowsNothing)
{
    p->PictureFiles.clear();
    p->SetPictureIndex(4);
    EXPECT_EQ(p->PictureIndex(), 0);
    EXPECT_FALSE(p->BildSichtbar());
}

TEST_F(Projektor, MissingOrUnreadablePictureIsHiddenWidthKept)
{
    QFile kaputt(dir.filePath(QStringLiteral("kaputt.png")));
    ASSERT_TRUE(kaputt.open(QIODevice::WriteOnly));
    // The file starts with the PNG signature and then breaks off into text, so it looks like a
    // picture but cannot be decoded.
    kaputt.write("\x89PNG\r\n\x1a\nnot a picture");
    kaputt.close();
    p->PictureFiles = {p->PictureFiles[0], kaputt.fileName(), dir.filePath(QStringLiteral("fehlt.png"))};
    for (int32_t n : {2, 3}) {
        // Each round starts from a visible picture, so the hiding is really caused by the bad
        // file.
        p->SetPictureIndex(1);
        Warten();
        ASSERT_TRUE(p->BildSichtbar());
        p->resize(90, 96);
        p->SetPictureIndex(n);
        Warten();
        EXPECT_FALSE(p->BildSichtbar()) << n;
        EXPECT_EQ(p->PictureIndex(), n) << "the number is kept";
        EXPECT_EQ(p->width(), 90) << n;
    }
}

TEST_F(Projektor, CachedPictureShowsWithoutWaiting)
{
    p->SetPictureIndex(1);
    Warten();
    p->SetPictureIndex(2);
    Warten();
    p->SetPictureIndex(1);
    EXPECT_FALSE(p->Laedt());
    EXPECT_TRUE(p->BildSichtbar());
    EXPECT_EQ(p->Bild().size(), QSize(128, 96)) << "decoded to the size shown";
}

TEST_F(Projektor, CacheStaysWithinItsBound)
{
    TBildLader& l = TBildLader::Instanz();
    // Eight such pictures would need 384 KiB, so the cache has to drop older ones to stay below
    // 200 KiB.
    l.SetGrenze(200 * 1024); // four pictures of 128 x 96 (48 KiB each)
    for (int i = 0; i < 8; ++i) {
        const QString f = BildDateiSchreiben(dir.filePath(QStringLiteral("c%1.png").arg(i)), QSize(400, 300), Qt::gray);
        p->PictureFiles = {f};
        // Number 1 is still set from the round before, so going through 0 makes the next call ask
        // for the new file.
        p->SetPictureIndex(0);
        p->SetPictureIndex(1);
        Warten();
        EXPECT_LE(l.CacheBytes(), 200 * 1024);
    }
    // The limit lives in the shared loader and would otherwise carry over into the tests that
    // follow.
    l.SetGrenze(TBildLader::StandardGrenze);
}

TEST_F(Projektor, RecordRoundTripAndEmptyList)
{
    p->resize(140, 70);
    const QByteArray daten = ElRecord([&](TWriter& w) { p->WriteToStream(w); });
    TProjektor b;
    ASSERT_TRUE(ElRead(daten, [&](TReader& r) { b.ReadFromStream(r, 47); }));
    EXPECT_EQ(b.PictureFiles, p->PictureFiles);
    EXPECT_EQ(b.size(), QSize(140, 70));
    // The number shown is not part of what is restored: a freshly read projector stands at 0.
    EXPECT_EQ(b.PictureIndex(), 0);
    EXPECT_EQ(ElRecord([&](TWriter& w) { b.WriteToStream(w); }), daten) << "byte for byte";

    // An empty list: the count field -1 and no paths.
    TProjektor leer;
    // The qualified call writes only the part of the base class, so the projector's own fields can
    // be added by hand and compared.
    const QByteArray basis = ElRecord([&](TWriter& w) { leer.TFP_Element::WriteToStream(w); });
    const QByteArray ganz = ElRecord([&](TWriter& w) { leer.WriteToStream(w); });
    const QByteArray erwartet = ElRecord([&](TWriter& w) {
        leer.TFP_Element::WriteToStream(w);
        w.WriteInteger(int32_t(128));
        w.WriteInteger(int32_t(96));
        w.WriteInteger(int32_t(-1));
    });
    EXPECT_EQ(ganz, erwartet);
    EXPECT_GT(ganz.size(), basis.size());
}

TEST_F(Projektor, DamagedRecordsAreRefused)
{
    TProjektor basis;
    // After the base part come width, height, the count field and the paths. The count field holds
    // the number of paths less one.
    auto record = [&](int32_t breite, int32_t n, int pfade) {
        return ElRecord([&](TWriter& w) {
            basis.TFP_Element::WriteToStream(w);
            w.WriteInteger(breite);
            w.WriteInteger(int32_t(96));
            w.WriteInteger(n);
            for (int i = 0; i < pfade; ++i)
                w.WriteString(QStringLiteral("x.png"));
        });
    };
    struct Fall {
        QByteArray daten;
        const char* was;
    };
    const Fall faelle[] = {
        {record(128, -2, 0), "count below -1"},
        {record(128, TProjektor::MaxBilder, 0), "more than 10,000 pictures"},
        {record(128, 5, 2), "fewer paths than counted"},
        {record(-1, 0, 1), "negative width"},
    };
    for (const Fall& f : faelle) {
        TProjektor e;
        e.PictureFiles = {QStringLiteral("bleibt.png")};
        EXPECT_THROW(ElRead(f.daten, [&](TReader& r) { e.ReadFromStream(r, 47); }), std::exception) << f.was;
        // A record that fails halfway must leave the old list untouched.
        EXPECT_EQ(e.PictureFiles, QStringList{QStringLiteral("bleibt.png")}) << f.was;
    }
    TProjektor e;
    EXPECT_TRUE(ElRead(record(128, TProjektor::MaxBilder - 1, TProjektor::MaxBilder), [&](TReader& r) { e.ReadFromStream(r, 47); }));
    EXPECT_EQ(e.PictureFiles.size(), TProjektor::MaxBilder);
}

TEST_F(Projektor, GifMovesOnceAComponentSwitchedAnimationOn)
{
    const QString gif = AnimiertesGifSchreiben(dir.filePath(QStringLiteral("lauf.gif")), 4);
    p->PictureFiles = {gif};
    ProjektorGifAnimiert = false;
    p->SetPictureIndex(1);
    Warten();
    EXPECT_TRUE(p->BildSichtbar());
    EXPECT_EQ(p->Film(), nullptr);

    ProjektorGifAnimiert = true;
    // The switch does not affect a picture that is already showing; hiding it and asking again
    // makes the film start.
    p->SetPictureIndex(0);
    p->SetPictureIndex(1);
    Warten();
    ASSERT_NE(p->Film(), nullptr);
    const int erstes = p->Film()->currentFrameNumber();
    EXPECT_TRUE(QTest::qWaitFor([&] { return p->Film()->currentFrameNumber() != erstes; }, 3000)) << "frames advance";
    p->SetPictureIndex(0);
    // Leaving the picture also ends its film.
    EXPECT_EQ(p->Film(), nullptr);
}

// --- dialog ---

QStringList projdlgZeile(const QTableWidget& g, int r)
{
    // A cell without an item counts as an empty text instead of being read through a null pointer.
    return {g.item(r, 0) ? g.item(r, 0)->text() : QString(), g.item(r, 1) ? g.item(r, 1)->text() : QString()};
}

TEST_F(Projektor, DialogWithEmptyList)
{
    struct Fall {
        uint8_t sprache;
        const char* text;
    };
    for (const Fall f : {Fall{0, "keine Bilder geladen"}, Fall{1, "No slides loaded"}}) {
        ElSprache sprache(f.sprache);
        TProjektor_Dlg d;
        d.show();
        // Row 0 holds the headings, and with an empty list row 1 carries the message.
        ASSERT_EQ(d.Grid->rowCount(), 2);
        EXPECT_EQ(projdlgZeile(*d.Grid, 1), (QStringList{QString(), QString::fromUtf8(f.text)}));
        EXPECT_TRUE(d.AddBtn->isEnabled());
        EXPECT_FALSE(d.DelBtn->isEnabled());
        EXPECT_FALSE(d.UpBtn->isEnabled());
        EXPECT_FALSE(d.DownBtn->isEnabled());
        EXPECT_FALSE(d.GroupBox1->isVisible()) << "no preview";
    }
}

TEST_F(Projektor, DialogEditsItsCopyOfTheList)
{
    TProjektor_Dlg d;
    d.PictureFiles = p->PictureFiles;
    d.PictureFiles[0] = dir.filePath(QStringLiteral("GROSS.PNG"));
    BildDateiSchreiben(d.PictureFiles[0], QSize(40, 30), Qt::red);
    d.show();
    EXPECT_EQ(projdlgZeile(*d.Grid, 0), (QStringList{QStringLiteral("Bild"), QStringLiteral("Datei")}));
    // The list shows the file name without its directory and in small letters, while the path
    // itself keeps its spelling.
    EXPECT_EQ(projdlgZeile(*d.Grid, 1), (QStringList{QStringLiteral("1"), QStringLiteral("gross.png")}));
    EXPECT_EQ(d.AktuelleZeile(), 1);
    EXPECT_TRUE(d.VorschauZeigt());
    EXPECT_FALSE(d.UpBtn->isEnabled());
    EXPECT_TRUE(d.DownBtn->isEnabled());

    const QStringList vorher = d.PictureFiles;
    d.DownBtn->click();
    // The marked row moves along with its picture, so a further click would push the same picture
    // on.
    EXPECT_EQ(d.PictureFiles, (QStringList{vorher[1], vorher[0], vorher[2]}));
    EXPECT_EQ(d.AktuelleZeile(), 2);
    d.ZeileWaehlen(3);
    EXPECT_FALSE(d.DownBtn->isEnabled());
    // The third picture goes up to row 2 and stays marked, so the delete below removes that one:
    // of 2, 3, 1 the pictures 2 and 1 are left.
    d.UpBtn->click();
    EXPECT_EQ(d.PictureFiles, (QStringList{vorher[1], vorher[2], vorher[0]}));
    d.DelBtn->click();
    EXPECT_EQ(d.PictureFiles, (QStringList{vorher[1], vorher[0]}));

    // This function takes the place of the file dialog; an empty name means that the user
    // cancelled.
    d.BildWaehlen = [&](QWidget*) { return vorher[2]; };
    d.AddBtn->click();
    EXPECT_EQ(d.PictureFiles.size(), 3);
    EXPECT_EQ(d.AktuelleZeile(), 3);
    d.BildWaehlen = [](QWidget*) { return QString(); };
    d.AddBtn->click();
    EXPECT_EQ(d.PictureFiles.size(), 3) << "cancelled";
}

TEST_F(Projektor, ShowDlgTakesTheListBackOnOkAndReloads)
{
    p->FUserEdit = true;
    p->SetPictureIndex(2);
    Warten();
    const QStringList alt = p->PictureFiles;
    for (bool ok : {false, true}) {
        // ShowDlg returns only when the dialog closes, so the steps to be done inside it have to
        // be set up beforehand.
        WhenModal<TProjektor_Dlg>([ok](TProjektor_Dlg* d) {
            EXPECT_EQ(d->windowTitle(), QStringLiteral("Projektor"));
            EXPECT_TRUE(d->cb_Editierbar->isVisible());
            d->PictureFiles.removeFirst();
            d->HintEdit->setText(QStringLiteral("Dias"));
            d->cb_Editierbar->setChecked(true);
            (ok ? d->OKBtn : d->CancelBtn)->click();
        });
        EXPECT_EQ(p->ShowDlg(), ok ? 1 : 2);
        EXPECT_EQ(p->PictureFiles.size(), ok ? 2 : 3);
        EXPECT_EQ(p->Hint(), ok ? QStringLiteral("Dias") : QStringLiteral("Projektor"));
        EXPECT_EQ(p->RunTimeEditable, ok);
        Warten();
        // The number 2 is kept, but after OK the list is one shorter at the front, so it now
        // stands for the former third file.
        EXPECT_EQ(p->PictureIndex(), 2);
        EXPECT_TRUE(p->BildSichtbar());
    }
    EXPECT_EQ(p->PictureFiles, alt.mid(1));
}

} // namespace
