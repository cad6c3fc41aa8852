/*
 * Drives TBibo, a palette widget that loads a library file of parts, lays them out in cells one
 * below the other and hands out the part that is clicked. Most tests build a library in memory
 * with biboBibliothek, write it to a temporary directory, load it with BiboLaden and then check
 * the list or click at pixels worked out from YList, which holds the lower edge of each cell. The
 * file names its classes, so the small part and driver classes here must be registered before a
 * library is loaded. The fixture supplies the callback that reads the file header.
 */
#include "core/ui/bibo.h"

#include "core/bthardware.h"
#include "core/grundbt.h"
#include "hardware/iointerface.h"
#include "hardware/hardwaredienste.h"
#include "core/klassenregister.h"
#include "core/makro.h"
#include "core/platine.h"
#include "base/publics.h"
#include "base/typedstream.h"
#include "tests/hardware/ui/prop_testsupport.h"

#include <QBuffer>
#include <QImage>
#include <QMessageBox>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

namespace {

// Two inputs and one output, with a two-line library name.
class BiboTestBaustein : public TGrundBT {
public:
    BiboTestBaustein()
    {
        SetEingangsAnz(2);
        SetAusgangsAnz(1);
        Praefix = QStringLiteral("BT");
        HelpContext = 777;
    }
    // The \r parts the two lines of the name; GetSListBeschriftung is expected to turn it into a
    // space.
    QString BiboName() const override { return QStringLiteral("Zwei\rZeilen lang"); }
};

// Only an output.
class BiboTestQuelle : public TGrundBT {
public:
    BiboTestQuelle()
    {
        SetAusgangsAnz(1);
        Praefix = QStringLiteral("Q");
    }
    QString BiboName() const override { return QStringLiteral("Quelle"); }
};

// A port with a single pin. The port's own input flag is derived from the pin's direction so that
// the two agree.
class BiboTestPort : public TIOPort {
public:
    BiboTestPort(const char* kurz, TPinDirection richtung)
    {
        Name = QString::fromLatin1(kurz);
        neuerPin(QStringLiteral("Pin"), QString::fromLatin1(kurz), 0, 10, false)->Direction = richtung;
        fIstEingang = richtung == pdInput;
    }
};

class BiboTestTreiber : public TIOInterface {
public:
    BiboTestTreiber()
    {
        Name = QStringLiteral("Testtreiber");
        neuerPort(std::make_unique<BiboTestPort>("O", pdOutput));
        neuerPort(std::make_unique<BiboTestPort>("I", pdInput));
        getPinListe();
    }
    QString ClassName() const override { return QStringLiteral("TBiboTestTreiber"); }
    QString BiboName() override { return QStringLiteral("Aktuell"); }
};

// Same ports as the current driver, whose constructor runs first; only the flag, the class name
// and the library name differ.
class BiboAltTreiber : public BiboTestTreiber {
public:
    BiboAltTreiber() { Veraltet = true; }
    QString ClassName() const override { return QStringLiteral("TBiboAltTreiber"); }
    QString BiboName() override { return QStringLiteral("Alt"); }
};

// A second outdated driver, which inherits the flag. With two of them the order among outdated
// entries can be checked.
class BiboAltTreiber2 : public BiboAltTreiber {
public:
    QString ClassName() const override { return QStringLiteral("TBiboAltTreiber2"); }
    QString BiboName() override { return QStringLiteral("Alt2"); }
};

// Runs before each test, so the same names are registered repeatedly within one program run.
// Drivers have a registry of their own, apart from the parts.
void biboRegistrieren()
{
    RegisterKernKlassen();
    BauteilKlassen().Register<BiboTestBaustein>(QStringLiteral("TBiboTestBaustein"));
    BauteilKlassen().Register<BiboTestQuelle>(QStringLiteral("TBiboTestQuelle"));
    TreiberKlassen().Register<BiboTestTreiber>(QStringLiteral("TBiboTestTreiber"));
    TreiberKlassen().Register<BiboAltTreiber>(QStringLiteral("TBiboAltTreiber"));
    TreiberKlassen().Register<BiboAltTreiber2>(QStringLiteral("TBiboAltTreiber2"));
}

// One entry of a library to write: the class name and the object.
struct BiboEintrag {
    QString Klasse;
    std::unique_ptr<TBauteil> Objekt;
};

// Turns a test's shorthand into a stored class name and an object. The endings ":alt" and ":alt2"
// exist only here: the file says TBTHardware in all three cases, and the driver is known from the
// object's record.
BiboEintrag biboNeu(const QString& klasse)
{
    if (klasse == QLatin1String("TBTHardware:alt2"))
        return {QStringLiteral("TBTHardware"), std::make_unique<TBTHardware>(QStringLiteral("TBiboAltTreiber2"))};
    if (klasse == QLatin1String("TBTHardware:alt"))
        return {QStringLiteral("TBTHardware"), std::make_unique<TBTHardware>(QStringLiteral("TBiboAltTreiber"))};
    if (klasse == QLatin1String("TBTHardware"))
        return {klasse, std::make_unique<TBTHardware>(QStringLiteral("TBiboTestTreiber"))};
    return {klasse, std::unique_ptr<TBauteil>(BauteilKlassen().Create(klasse))};
}

// A library as the main window writes it: the 5-byte header, the count, class names and records.
QByteArray biboBibliothek(const QStringList& klassen, std::optional<int32_t> anzahl = {})
{
    QBuffer b;
    b.open(QIODevice::ReadWrite);
    // The byte at index 3 is the file version, 47; the fixture's callback picks it out as k[3].
    const char kopf[5] = {2, 0, 0, 47, 0};
    b.write(kopf, 5);
    {
        TWriter w(b);
        // A given anzahl replaces the true number, so a test can store a count that does not match
        // the entries.
        w.WriteInteger(anzahl.value_or(int32_t(klassen.size())));
        for (const QString& k : klassen) {
            BiboEintrag e = biboNeu(k);
            // Gives entries a name that differs from their library name, so that a test can see
            // the stored name being dropped on loading.
            if (auto* io = dynamic_cast<TIOBauteil*>(e.Objekt.get()))
                io->setName(QStringLiteral("Gespeichert"));
            w.WriteString(e.Klasse);
            e.Objekt->WriteToStream(w);
        }
    }
    return b.data();
}

QString biboTestName(const TBauteil* b)
{
    // Expects a TIOBauteil; for another kind of part the cast gives null, so callers must pass
    // only such entries.
    return dynamic_cast<const TIOBauteil*>(b)->BiboName();
}

class BiboTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        PropTestEnsureApp();
        biboRegistrieren();
        box = std::make_unique<QScrollArea>();
        box->resize(220, 400);
        // The scroll area takes ownership in setWidget, so the palette is never deleted by hand
        // and the pointer is dead once box is reset.
        bibo = new TBibo;
        // The layout test counts on the width of 160 pixels. The height is only a start value,
        // which the layout replaces.
        bibo->resize(160, 10);
        box->setWidget(bibo);
        box->show();
        QCoreApplication::processEvents();
        // Must take exactly the five header bytes, because the entry count follows at once. The
        // counter shows how often a load asked for the header.
        bibo->OnLeseDateiKennung = [this](QIODevice&, TReader& R) {
            char k[5];
            R.Read(k, 5);
            bibo->DateiVersion = uint8_t(k[3]);
            ++kennungen;
        };
    }
    void TearDown() override
    {
        box.reset();
        // This service is shared by all tests, and a handler set by a test refers to that test's
        // locals, so it must not stay behind.
        HardwareDienste().HerstellerDlg = nullptr;
    }
    // An existing file of the same name is overwritten. The file closes when the function returns,
    // so its content is complete before anyone loads it.
    QString datei(const QString& name, const QByteArray& inhalt)
    {
        const QString d = dir.filePath(name);
        QFile f(d);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(inhalt);
        return d;
    }
    void lade(const QStringList& klassen)
    {
        bibo->BiboLaden(datei(QStringLiteral("test.bib"), biboBibliothek(klassen)));
    }
    // The middle of entry i's picture area, in pixels of the palette.
    QPoint eintragsPixel(size_t i)
    {
        // A cell begins where the one before it ends; the first begins at 20, or at 0 in text
        // mode. A text cell from 0 to 99 gives the height (0 + 99 - 45) / 2 = 27. The x of 200
        // keeps clear of the boxes at the left edge.
        const int32_t oben = i == 0 ? (bibo->NurText ? 0 : 20) : bibo->YList[i - 1];
        return bibo->BildschirmPos(QPoint(200, (oben + bibo->YList[i] - 45) / 2));
    }
    // dy is counted upwards from the cell's lower edge: 20 hits the help box and 70 the info box.
    QPoint boxPixel(size_t i, int32_t dy)
    {
        return bibo->BildschirmPos(QPoint(22, bibo->YList[i] - dy));
    }

    QTemporaryDir dir;
    std::unique_ptr<QScrollArea> box;
    TBibo* bibo = nullptr;
    int kennungen = 0;
};

TEST_F(BiboTest, LoadsEntriesWithDefaultNamesAndOutdatedDriversLast)
{
    lade({QStringLiteral("TBTHardware:alt"), QStringLiteral("TBiboTestBaustein"), QStringLiteral("TBTHardware:alt2"),
          QStringLiteral("TBTHardware"), QStringLiteral("TBiboTestQuelle")});
    ASSERT_EQ(bibo->BauteilListe.size(), 5u);
    EXPECT_EQ(kennungen, 1);
    EXPECT_EQ(bibo->DateiVersion, 47);
    QStringList namen;
    for (TBauteil* b : bibo->BauteilListe)
        namen << biboTestName(b);
    // Current entries keep their file order. Outdated ones follow in reverse: Alt comes first in
    // the file and ends up last.
    EXPECT_EQ(namen, (QStringList{QStringLiteral("Zwei\rZeilen lang"), QStringLiteral("Aktuell"),
                                  QStringLiteral("Quelle"), QStringLiteral("Alt2"), QStringLiteral("Alt")}));
    EXPECT_FALSE(TBibo::IstVeraltet(bibo->BauteilListe[1]));
    EXPECT_TRUE(TBibo::IstVeraltet(bibo->BauteilListe[3]));
    // Stored names are dropped; the flags of the reading are down again.
    auto* b0 = dynamic_cast<TIOBauteil*>(bibo->BauteilListe[0]);
    // The record held "Gespeichert", so equality here means that the library name has replaced it.
    EXPECT_EQ(b0->getName(), b0->BiboName());
    EXPECT_FALSE(ImportModus);
    EXPECT_FALSE(BiboLesen);
    EXPECT_EQ(bibo->YList.size(), 5u);
}

TEST_F(BiboTest, GetSListBeschriftungJoinsTheTwoLines)
{
    BiboTestBaustein zwei;
    BiboTestQuelle eins;
    EXPECT_EQ(TBibo::GetSListBeschriftung(&zwei), QStringLiteral("Zwei Zeilen lang"));
    EXPECT_EQ(TBibo::GetSListBeschriftung(&eins), QStringLiteral("Quelle"));
}

TEST_F(BiboTest, LayoutInPictureAndTextMode)
{
    lade({QStringLiteral("TBiboTestBaustein"), QStringLiteral("TBiboTestQuelle")});
    TBauteil* a = bibo->BauteilListe[0];
    TBauteil* q = bibo->BauteilListe[1];
    const int32_t wbibo = bibo->WBibo;
    // The widget is 160 pixels wide; WBibo is that width in drawing units at a scale of 5.0.
    EXPECT_EQ(wbibo, int32_t(std::lround(160 / EinheitInPixel(5.0))));
    const TRect ra = a->MaxRect(), rq = q->MaxRect();
    // With inputs and outputs 30 further right; pictures start at 20.
    EXPECT_EQ(a->Pos, QPoint(wbibo / 2 - ra.Width() / 2 + 20 + 30, 20));
    // The first picture starts at 20 and has 75 units below it in its cell. Each later picture
    // starts 45 below the previous cell's edge, and the total height adds another 45 after the
    // last cell.
    const int32_t zelle0 = 20 + ra.Height() + 75;
    EXPECT_EQ(q->Pos, QPoint(wbibo / 2 - rq.Width() / 2 + 20, zelle0 + 45));
    EXPECT_EQ(bibo->YList, (std::vector<int32_t>{zelle0, zelle0 + 45 + rq.Height() + 75}));
    EXPECT_EQ(bibo->AktHoehe, zelle0 + 45 + rq.Height() + 75 + 45);
    for (TBauteilPin* p : dynamic_cast<TIOBauteil*>(a)->E_Pin)
        EXPECT_TRUE(p->Belegt);

    bibo->NurText = true;
    // Setting NurText does not move anything here; the positions have to be worked out again.
    bibo->PositionenBerechnen();
    // In text mode each cell is 99 high whatever the size of its picture, so the edges are 99 and
    // 198.
    EXPECT_EQ(bibo->YList, (std::vector<int32_t>{99, 198}));
    EXPECT_EQ(bibo->height(), int(ControlAusdehnung(198, 5.0)));
}

TEST_F(BiboTest, HitTestsFindEntriesAndTheirBoxes)
{
    lade({QStringLiteral("TBiboTestQuelle"), QStringLiteral("TBTHardware")});
    const int32_t c0 = bibo->YList[0];
    const QPoint hilfe = bibo->BildschirmPos(QPoint(20, c0 - 20));
    const QPoint info = bibo->BildschirmPos(QPoint(20, c0 - 70));
    // The boxes belong to their entry's cell, so a point in one also finds the entry.
    EXPECT_EQ(bibo->BauteilanPosition(hilfe.x(), hilfe.y()), bibo->BauteilListe[0]);
    EXPECT_TRUE(bibo->ClickToHelpRect(hilfe.x(), hilfe.y()));
    EXPECT_FALSE(bibo->ClickToInfoRect(hilfe.x(), hilfe.y()));
    EXPECT_TRUE(bibo->ClickToInfoRect(info.x(), info.y()));
    EXPECT_FALSE(bibo->ClickToHelpRect(info.x(), info.y()));
    // Right of the boxes, and just past the cell: the next entry.
    const QPoint rechts = bibo->BildschirmPos(QPoint(100, c0 - 20));
    EXPECT_FALSE(bibo->ClickToHelpRect(rechts.x(), rechts.y()));
    // YList holds lower edges, so ten units past the first edge is already the second cell.
    const QPoint naechste = bibo->BildschirmPos(QPoint(100, c0 + 10));
    EXPECT_EQ(bibo->BauteilanPosition(naechste.x(), naechste.y()), bibo->BauteilListe[1]);
    // Below the last entry: nothing.
    const QPoint unten = bibo->BildschirmPos(QPoint(100, bibo->YList[1] + 10));
    EXPECT_EQ(bibo->BauteilanPosition(unten.x(), unten.y()), nullptr);
}

TEST_F(BiboTest, ClickHandsOutTheEntryStreamAtTheOrigin)
{
    lade({QStringLiteral("TBiboTestQuelle"), QStringLiteral("TBiboTestBaustein")});
    TBauteil* eintrag = bibo->BauteilListe[1];
    // The record must say (0, 0) while the entry stays where it is in the palette, so its position
    // is noted for comparison after the click.
    const QPoint vorher = eintrag->Pos;
    QByteArray erhalten;
    int auswahl = 0, makros = 0;
    bibo->OnBiboSelect = [&](TBibo* s) {
        ++auswahl;
        ASSERT_NE(s->BiboStream, nullptr);
        EXPECT_EQ(s->BiboStream->pos(), 0);
        // The bytes are kept now because the stream exists only during the callback; BiboStream is
        // null again after the click.
        erhalten = s->BiboStream->data();
    };
    bibo->OnMakroSelect = [&](TBibo*) { ++makros; };

    QTest::mousePress(bibo, Qt::LeftButton, {}, eintragsPixel(1));
    ASSERT_EQ(auswahl, 1);
    EXPECT_EQ(makros, 0);
    EXPECT_EQ(bibo->BiboStream, nullptr);
    EXPECT_EQ(bibo->MakroBauteil, nullptr);
    EXPECT_EQ(eintrag->Pos, vorher);

    // Int 1, the class name, the record at (0, 0), Bool false, nothing more.
    QBuffer b(&erhalten);
    b.open(QIODevice::ReadOnly);
    TReader R(b);
    EXPECT_EQ(R.ReadInteger(), 1);
    EXPECT_EQ(R.ReadString(), QStringLiteral("TBiboTestBaustein"));
    BiboTestBaustein kopie;
    // Version 47 matches the header the library was written with.
    kopie.ReadFromStream(R, 47);
    EXPECT_EQ(kopie.Pos, QPoint(0, 0));
    EXPECT_FALSE(R.ReadBoolean());
    // A stream with more or fewer bytes than the layout above would fail here or in a read before
    // it.
    EXPECT_TRUE(R.EndOfStream());

    // Other buttons hand out nothing.
    QTest::mousePress(bibo, Qt::RightButton, {}, eintragsPixel(1));
    EXPECT_EQ(auswahl, 1);
}

TEST_F(BiboTest, ScrolledPaletteHandsOutTheEntryUnderTheMouse)
{
    // Only the last entry is of its class, so a click that lands on another entry shows.
    lade({QStringLiteral("TBiboTestQuelle"), QStringLiteral("TBiboTestBaustein"), QStringLiteral("TBiboTestQuelle"),
          QStringLiteral("TBTHardware")});
    // Makes the view lower than its content so that there is something to scroll.
    box->resize(220, 120);
    QCoreApplication::processEvents();
    box->verticalScrollBar()->setValue(box->verticalScrollBar()->maximum());
    QCoreApplication::processEvents();
    // Without a real scroll offset the clicks below would prove nothing, so the test stops here.
    ASSERT_GT(box->verticalScrollBar()->value(), 0);
    QString klasse;
    bibo->OnBiboSelect = [&](TBibo* s) {
        TReader R(*s->BiboStream);
        // The count comes before the class name and has to be read past.
        R.ReadInteger();
        klasse = R.ReadString();
    };
    // The point is relative to the palette and not to the visible part, so the scroll offset must
    // not be added again.
    QTest::mousePress(bibo, Qt::LeftButton, {}, eintragsPixel(3));
    EXPECT_EQ(klasse, QStringLiteral("TBTHardware"));
    QTest::mousePress(bibo, Qt::LeftButton, {}, eintragsPixel(2));
    EXPECT_EQ(klasse, QStringLiteral("TBiboTestQuelle"));
}

TEST_F(BiboTest, MacroEntrySelectsTheMacro)
{
    lade({QStringLiteral("TMakro")});
    int auswahl = 0, makros = 0;
    bibo->OnBiboSelect = [&](TBibo*) { ++auswahl; };
    bibo->OnMakroSelect = [&](TBibo* s) {
        ++makros;
        EXPECT_EQ(s->MakroBauteil, s->BauteilListe[0]);
    };
    QTest::mousePress(bibo, Qt::LeftButton, {}, eintragsPixel(0));
    EXPECT_EQ(makros, 1);
    EXPECT_EQ(auswahl, 0);
    // A right click selects nothing and leaves the earlier choice alone. Unlike BiboStream,
    // MakroBauteil keeps its value after the click.
    QTest::mousePress(bibo, Qt::RightButton, {}, eintragsPixel(0));
    EXPECT_EQ(makros, 1);
    EXPECT_EQ(bibo->MakroBauteil, bibo->BauteilListe[0]);
}

TEST_F(BiboTest, InfoBoxShowsMakerDialogOnlyForCurrentDrivers)
{
    lade({QStringLiteral("TBTHardware"), QStringLiteral("TBTHardware:alt")});
    QStringList dialoge;
    HardwareDienste().HerstellerDlg = [&](const QString& caption, std::array<QString, 3>&) {
        dialoge << caption;
        return 2;
    };
    int auswahl = 0;
    bibo->OnBiboSelect = [&](TBibo*) { ++auswahl; };
    QTest::mousePress(bibo, Qt::LeftButton, {}, boxPixel(0, 70));
    QTest::mousePress(bibo, Qt::LeftButton, {}, boxPixel(1, 70));
    // Both drivers carry the name "Testtreiber", so it is the single entry in the list that shows
    // the outdated one opened no dialog.
    EXPECT_EQ(dialoge, QStringList{QStringLiteral("Testtreiber")});
    // Help boxes open the help (here: say that its file is missing), never a paste.
    bool hilfe = false;
    // Has to be set up before the click, because the message box holds up the click until it is
    // closed.
    PropTestWhenModal<QMessageBox>([&](QMessageBox* box) {
        hilfe = box->text().contains(QStringLiteral("index.html"));
        box->accept();
    });
    QTest::mousePress(bibo, Qt::LeftButton, {}, boxPixel(0, 20));
    EXPECT_TRUE(hilfe);
    // Covers all three clicks: neither kind of box may start a selection.
    EXPECT_EQ(auswahl, 0);
}

TEST_F(BiboTest, UnknownClassStopsTheReadingAndKeepsWhatWasRead)
{
    QByteArray bytes = biboBibliothek({QStringLiteral("TBiboTestQuelle"), QStringLiteral("TBiboTestBaustein")});
    // Rename the second class to one nobody registered (same length, so the record stays).
    bytes.replace("TBiboTestBaustein", "TBiboUnbekanntXYZ");
    const QString d = datei(QStringLiteral("kaputt.bib"), bytes);
    // Written out instead of EXPECT_THROW because the exception's class name is checked too. FAIL
    // leaves the test if nothing is thrown.
    try {
        bibo->BiboLaden(d);
        FAIL() << "no error";
    } catch (const EClassNotFound& e) {
        EXPECT_EQ(e.className(), QStringLiteral("TBiboUnbekanntXYZ"));
    }
    ASSERT_EQ(bibo->BauteilListe.size(), 1u);
    // The entry read before the error is laid out as well, and the reading flags below are down
    // although the load ended with an exception.
    EXPECT_EQ(bibo->YList.size(), 1u);
    EXPECT_FALSE(BiboLesen);
    EXPECT_FALSE(ImportModus);
}

TEST_F(BiboTest, DamagedOrEmptyLibraries)
{
    // A count out of range is refused before anything is made.
    for (const int32_t n : {-5, 1'000'000}) {
        SCOPED_TRACE(n);
        // The library holds no entries at all, only the false count.
        EXPECT_THROW(bibo->BiboLaden(datei(QStringLiteral("n.bib"), biboBibliothek({}, n))), EReadError);
        EXPECT_TRUE(bibo->BauteilListe.empty());
    }
    // A record that breaks off.
    QByteArray kurz = biboBibliothek({QStringLiteral("TBiboTestQuelle"), QStringLiteral("TBiboTestQuelle")});
    // Cuts into the end of the second record. The first is whole, so one entry must remain after
    // the error.
    kurz.chop(6);
    EXPECT_THROW(bibo->BiboLaden(datei(QStringLiteral("k.bib"), kurz)), EReadError);
    EXPECT_EQ(bibo->BauteilListe.size(), 1u);
    // Empty and one-byte files show nothing and raise nothing.
    for (const QByteArray& inhalt : {QByteArray(), QByteArray(1, '\2')}) {
        // Both files are shorter than the header. The entry left from the broken library must be
        // gone, so these loads clear the list without raising an error.
        EXPECT_NO_THROW(bibo->BiboLaden(datei(QStringLiteral("e.bib"), inhalt)));
        EXPECT_TRUE(bibo->BauteilListe.empty());
    }
    // A missing file.
    EXPECT_THROW(bibo->BiboLaden(dir.filePath(QStringLiteral("fehlt.bib"))), EReadError);
    // The file name is taken over even though opening failed.
    EXPECT_EQ(bibo->Datei, dir.filePath(QStringLiteral("fehlt.bib")));
}

// Darkest grey level inside a rectangle of the picture.
int biboDunkelstes(const QImage& bild, const QRect& r)
{
    // Starts at white, which is also the result if the rectangle lies wholly outside the picture.
    // The loops clip to the picture and include the right and bottom edges, as QRect does.
    int d = 255;
    for (int y = std::max(r.top(), 0); y <= std::min(r.bottom(), bild.height() - 1); ++y)
        for (int x = std::max(r.left(), 0); x <= std::min(r.right(), bild.width() - 1); ++x)
            d = std::min(d, qGray(bild.pixel(x, y)));
    return d;
}

TEST_F(BiboTest, PaintsNamesBlackForCurrentAndGreyForOutdatedDrivers)
{
    // Set before loading, so the first layout is already the text one.
    bibo->NurText = true;
    lade({QStringLiteral("TBTHardware"), QStringLiteral("TBTHardware:alt")});
    const QImage bild = bibo->grab().toImage();
    // The background runs from (250, 250, 255) at the top.
    EXPECT_EQ(QColor(bild.pixel(bild.width() - 1, 0)), QColor(250, 250, 255));
    // The name rows, right of the boxes.
    const auto zeile = [&](size_t i) {
        // The strip runs from 70 to 30 units above the cell's lower edge, moved down by 4, and
        // starts at x = 60 to leave out the boxes.
        const QPoint a = bibo->BildschirmPos(QPoint(60, bibo->YList[i] + 4 - 70));
        const QPoint b = bibo->BildschirmPos(QPoint(bibo->WBibo, bibo->YList[i] + 4 - 30));
        return QRect(a, b);
    };
    // Smoothing makes letter edges lighter but not darker, so the darkest pixel tells the text
    // colour: below 80 for black, at least 100 for grey.
    EXPECT_LT(biboDunkelstes(bild, zeile(0)), 80);
    EXPECT_GE(biboDunkelstes(bild, zeile(1)), 100);

    // During a run the palette is silver.
    bibo->setEnabled(false);
    const QImage grau = bibo->grab().toImage();
    EXPECT_EQ(QColor(grau.pixel(grau.width() - 1, 0)), QColor(192, 192, 192));
}

TEST_F(BiboTest, PaletteFillsTheScrollBoxHeight)
{
    lade({QStringLiteral("TBiboTestQuelle")});
    // Grabbing draws the palette at once, without waiting for the event loop, and the height is
    // checked after that drawing.
    bibo->grab();
    EXPECT_GE(bibo->height(), box->viewport()->height());
}

} // namespace
