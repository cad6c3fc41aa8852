/*
 * Checks how a front panel is published as web pages: escaped texts, links, picture files,
 * captions, selection lists, whole pages, and the actions that come back from a browser. A test
 * creates elements on a surface, names them, has their control ids built by pfade, and then
 * compares the HTML lines appended to a string list or the picture files written. The way back
 * goes through DoWebAction, which finds an element by its control id and hands it an action code
 * or a submitted value. Client number, run state and data folder are shared by the whole process,
 * so the fixture sets them for a test and puts them back afterwards.
 */
#include "panel/webausgabe.h"

#include "base/propdialog.h"
#include "panel/design.h"
#include "panel/elementklassen.h"
#include "panel/selectionframe.h"
#include "panel_testsupport.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QMenu>
#include <QPainter>
#include <QTemporaryDir>

namespace {

// An element with actions of its own: 2 toggles, 100 + n selects step n of 0..4; a value "S<n>"
// within the same range is taken by submission. Everything else is ignored, as a class must.
class TWebTestElement : public TTestElement {
public:
    explicit TWebTestElement(QWidget* owner = nullptr) : TTestElement(owner) {}
    // Codes outside its own go on to the base class, which answers action 1 by writing the
    // picture. A class that swallowed them would lose its picture link.
    void OnWebAction(int32_t Action) override
    {
        if (Action == 2)
            ++Umschaltungen;
        else if (Action >= 100 && Action <= 104)
            Stufe = Action - 100;
        else
            TFP_Element::OnWebAction(Action);
    }
    void OnWebSubmit(const QString& Value) override
    {
        // Recorded before it is checked, so a test can tell a refused value from one that never
        // arrived: "S9" is listed here but leaves Stufe alone.
        Eingereicht << Value;
        bool ok = false;
        // Without the leading S, ok stays false and n is -1; "S3" gives 3, and "Sx" fails in
        // toInt.
        const int n = Value.startsWith(QLatin1Char('S')) ? Value.mid(1).toInt(&ok) : -1;
        if (ok && n >= 0 && n <= 4)
            Stufe = n;
    }
    void GetWebActions(QStringList& WebContent) override
    {
        WebContent << GetWebAreaRect(2, {0, 0, 10, 10}, Hint());
    }
    void Paint(QPainter& Canvas) override
    {
        TFP_Element::Paint(Canvas);
        // The bar makes the step visible: 4 pixels wide at step 0, 20 at step 4. Tests that
        // compare pictures depend on this difference.
        Canvas.fillRect(2, 2, 4 + Stufe * 4, 4, Qt::blue);
    }
    int Umschaltungen = 0;
    int Stufe = 0;
    QStringList Eingereicht;
};

// The web folders in a temporary folder; the client number and web root as a link would set them.
class WebAusgabeTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // CreateComponent finds classes by name, so this has to run before neu is first called.
        ElementKlassen().Register<TWebTestElement>(QStringLiteral("TWebTestElement"));
    }
    WebAusgabeTest() : xdgAlt_(qgetenv("XDG_DATA_HOME")), nrAlt_(WebClientNr)
    {
        // Sends the web folders into the temporary folder, which is deleted with the fixture, so a
        // test neither reads nor leaves pictures in the user's own data.
        qputenv("XDG_DATA_HOME", daten.path().toLocal8Bit());
        WebClientNr = 7;
        HauptBezeichner = QStringLiteral("Demo");
        d.resize(400, 300);
        d.Bezeichner = QStringLiteral("Demo");
        SimLaeuft = false;
    }
    ~WebAusgabeTest() override
    {
        // Later tests in the same process would otherwise inherit this fixture's folder, client
        // number or run state.
        qputenv("XDG_DATA_HOME", xdgAlt_);
        WebClientNr = nrAlt_;
        SimLaeuft = false;
    }

    TWebTestElement* neu(const QString& id, int32_t seite = 0, int32_t index = 0)
    {
        // The cast is unchecked; it holds because the class name asked for is the one registered
        // for this type.
        auto* e = static_cast<TWebTestElement*>(d.CreateComponent(QStringLiteral("TWebTestElement")));
        e->Bezeichner = id;
        e->setFrontplattenNr(seite);
        e->WebIndex = index;
        e->SetHint(QStringLiteral("Hinweis ") + id);
        return e;
    }
    // Gives the control ids their leading "MainModul", so it is called once the elements have
    // their names, and again after a rename.
    void pfade() { d.ConfirmExistance(QStringLiteral("MainModul"), {}); }
    // The picture file of a control name, for this program's client number.
    QString bild(const QString& name) const
    {
        return WebTempOrdner() + QString::number(WebClientNr) + QLatin1Char('.') + name + QStringLiteral(".JPG");
    }

    PanelGlobals globals;
    QTemporaryDir daten;
    TDesign d;

private:
    QByteArray xdgAlt_;
    int32_t nrAlt_;
};

TEST(WebText, EscapesEveryCharacterThatCouldLeaveATextOrALine)
{
    // Line breaks become character references because a page is a list of lines and a text must
    // not split one. Umlauts pass through unchanged.
    const struct {
        const char* ein;
        const char* aus;
    } faelle[] = {
        {"<b>&\"", "&lt;b&gt;&amp;&quot;"},
        {"it's", "it&#39;s"},
        {"a\r\nb", "a&#13;&#10;b"},
        {"Größe 5", "Größe 5"},
    };
    for (const auto& f : faelle)
        EXPECT_EQ(WebText(QString::fromUtf8(f.ein)), QString::fromUtf8(f.aus)) << f.ein;
    // "+" has to be encoded too, since a form query reads a bare plus as a blank. The dots between
    // the parts of an id stay.
    EXPECT_EQ(WebUrlText(QStringLiteral("MainModul.A B+&\"")), QStringLiteral("MainModul.A%20B%2B%26%22"));
}

TEST_F(WebAusgabeTest, PictureFilesStayOnePlainNameBelowTempFiles)
{
    // A colon becomes a blank, a line break an underscore, and the dots of the id remain.
    EXPECT_EQ(WebBildName(QStringLiteral("MainModul.M1:2.LED1")), QStringLiteral("MainModul.M1 2.LED1"));
    EXPECT_EQ(WebBildName(QStringLiteral("MainModul.a\nb")), QStringLiteral("MainModul.a_b"));
    EXPECT_EQ(WebTempOrdner(), daten.path() + QStringLiteral("/TSWebServer10/wwwRoot/TempFiles/"));
    // These names stand for no file or for a folder, so the answer is an empty path. Names with
    // separators are not refused but flattened: "../x.JPG" becomes ".._x.JPG" in the same folder.
    for (const char* schlecht : {"", ".", ".."})
        EXPECT_TRUE(WebTempDatei(QString::fromLatin1(schlecht)).isEmpty()) << schlecht;
    const struct {
        const char* name;
        const char* datei;
    } faelle[] = {{"1.JPG", "1.JPG"}, {"../x.JPG", ".._x.JPG"}, {"a/b\\c.JPG", "a_b_c.JPG"}};
    for (const auto& f : faelle)
        EXPECT_EQ(WebTempDatei(QString::fromLatin1(f.name)), WebTempOrdner() + QString::fromLatin1(f.datei)) << f.name;
}

TEST_F(WebAusgabeTest, TwoPublishingProgramsKeepTheirPicturesApart)
{
    // Two programs, each with its own client number, publish a switch of the same name; each
    // writes and links its own picture, and the one written later leaves the first alone.
    auto* e = neu(QStringLiteral("S1"));
    // At this width the bar shows 4 pixels at step 0 and 18 at step 4, where the panel edge cuts
    // it off, so the two pictures must differ.
    e->resize(20, 12);
    pfade();
    struct Panel {
        int32_t Nr;
        int Stufe;
    };
    QStringList links;
    for (const Panel& p : {Panel{1, 0}, Panel{2, 4}}) {
        WebClientNr = p.Nr;
        e->Stufe = p.Stufe;
        // Stufe is a plain field, so changing it does not announce a new look; update() does.
        e->update();
        QStringList l;
        e->GetWebStatus(l);
        links << l.join(QString());
        EXPECT_TRUE(QFile::exists(bild(QStringLiteral("MainModul.S1")))) << p.Nr;
    }
    EXPECT_TRUE(links[0].contains(QStringLiteral("SRC=\"\\TempFiles\\1.MainModul.S1.jpg\""))) << links[0].toStdString();
    EXPECT_TRUE(links[1].contains(QStringLiteral("SRC=\"\\TempFiles\\2.MainModul.S1.jpg\""))) << links[1].toStdString();
    // Both files are read after the second one was written, so an overwritten first picture would
    // be noticed here.
    const QImage eins(WebTempOrdner() + QStringLiteral("1.MainModul.S1.JPG"));
    const QImage zwei(WebTempOrdner() + QStringLiteral("2.MainModul.S1.JPG"));
    ASSERT_FALSE(eins.isNull());
    ASSERT_FALSE(zwei.isNull());
    EXPECT_NE(eins, zwei) << "each panel's picture shows its own switch";
}

TEST_F(WebAusgabeTest, BuildingBlocksGiveTheLinesBrowsersAndTheServerExpect)
{
    auto* e = neu(QStringLiteral("LED1"), 2);
    pfade();
    EXPECT_EQ(e->GetControlIDS(), QStringLiteral("MainModul.LED1"));
    // FPLNo is the tab passed to neu, and ClientNo the number set by the fixture.
    const QString link = QStringLiteral("HREF=\"/Details?ClientNo=7&FPLNo=2&Control=MainModul.LED1&Action=5\"");
    EXPECT_EQ(e->WebActionLink(5), link);
    EXPECT_EQ(e->GetWebImageLink(QStringLiteral("\\TempFiles\\MainModul.LED1.jpg"), QStringLiteral("Lampe"), 5),
              QStringLiteral("<A ") + link +
                  QStringLiteral("><IMG BORDER=\"0\" SRC=\"\\TempFiles\\MainModul.LED1.jpg\" Alt=\"Lampe\"></A> "));
    EXPECT_EQ(e->GetWebAreaRect(5, {1, 2, 30, 40}, QStringLiteral("Taste")),
              QStringLiteral("<area shape=\"rect\" coords=\"1,2,30,40\" ") + link +
                  QStringLiteral("alt=\"Taste\" title=\"Taste\">"));
    // Points are written as x,y pairs in the order given, so three points make six numbers.
    const QPoint ecken[3] = {{0, 0}, {10, 5}, {0, 10}};
    EXPECT_EQ(e->GetWebAreaPoly(5, ecken, QStringLiteral("Pfeil")),
              QStringLiteral("<area shape=\"poly\" coords=\"0,0,10,5,0,10\" ") + link +
                  QStringLiteral("alt=\"Pfeil\" title=\"Pfeil\">"));

    // A control name with characters of a query is percent-encoded in the link.
    e->Bezeichner = QStringLiteral("M 1&x");
    // The id was built from the old name, so it has to be built again before a link is requested.
    pfade();
    EXPECT_EQ(e->WebActionLink(1), QStringLiteral("HREF=\"/Details?ClientNo=7&FPLNo=2&Control=MainModul.M%201%26x&Action=1\""));
}

TEST_F(WebAusgabeTest, CaptionTableShowsIdsWhenStoppedAndOnlyTheHintWhileRunning)
{
    auto* e = neu(QStringLiteral("LED1"));
    const QString kopf = QStringLiteral("</BR><table border=\"0\" width=\"100%\" bgcolor=#CCCCCC><colgroup><col width=\"40\">"
                                        "<col width=\"100\"><col width=\"150\"></colgroup><tr>");
    const auto zelle = [](const char* t) {
        return QStringLiteral("<th><div align=\"left\"><FONT SIZE=\"2\">") + QString::fromLatin1(t) + QStringLiteral("</div></th>");
    };
    const QString fuss = QStringLiteral("</tr></table></BR>");
    QStringList l;
    e->GetWebCaption(l);
    EXPECT_EQ(l, QStringList({kopf, zelle("LED1"), zelle("Hinweis LED1"), fuss}));
    // While running, the id disappears and two empty cells push the hint into the third, 150 wide
    // column of the same table head.
    SimLaeuft = true;
    l.clear();
    e->GetWebCaption(l);
    EXPECT_EQ(l, QStringList({kopf, zelle(""), zelle(""), zelle("Hinweis LED1"), fuss}));
}

TEST_F(WebAusgabeTest, SelectionListNamesClientPanelAndControl)
{
    auto* e = neu(QStringLiteral("SEL1"), 1);
    pfade();
    QComboBox combo(e);
    // The page shows the list at one and a half times its width on the panel: 100 becomes 150px.
    combo.resize(100, 20);
    combo.addItems({QStringLiteral("aus"), QStringLiteral("<ein>"), QStringLiteral("auto")});
    combo.setCurrentIndex(1);
    combo.setToolTip(QStringLiteral("Betrieb"));
    QStringList l;
    e->WebAddComboOptions(l, combo, QLatin1Char('S'));
    // An option's value is the letter plus its index, the form OnWebSubmit above takes apart
    // again. The list's name holds client, tab and control id, as DoWebAction expects it in front
    // of the "=".
    EXPECT_EQ(l, QStringList({QStringLiteral("<select style=\"width:150px;\" name=\"Client7.FPL1.MainModul.SEL1\">"),
                              QStringLiteral("<option VALUE=\"S0\">aus"),
                              QStringLiteral("<option VALUE=\"S1\"selected>&lt;ein&gt;"),
                              QStringLiteral("<option VALUE=\"S2\">auto"), QStringLiteral("</select> Betrieb</BR>")}));
    // Halves go to the even neighbour: 101 * 1.5 = 151.5 -> 152, 103 * 1.5 = 154.5 -> 154.
    for (const auto& [breite, erwartet] : {std::pair{101, 152}, {103, 154}}) {
        combo.resize(breite, 20);
        // The options are appended, so without clearing, first() would still show the previous
        // width.
        l.clear();
        e->WebAddComboOptions(l, combo, QLatin1Char('S'));
        EXPECT_TRUE(l.first().startsWith(QStringLiteral("<select style=\"width:%1px;\"").arg(erwartet))) << breite;
    }
}

TEST_F(WebAusgabeTest, ProjectTextsAreEscapedInEveryLine)
{
    const QString boese = QStringLiteral("<b>&\"");
    const QString sicher = QStringLiteral("&lt;b&gt;&amp;&quot;");
    auto* e = neu(QStringLiteral("LED1"));
    e->SetHint(boese);
    e->Bezeichner = boese;
    d.Bezeichner = boese;
    d.OnFPSetupClick = [](TDesign*) {};
    pfade();
    QStringList l;
    d.GetWebContent(-1, {}, l);
    d.GetWebCaption(l);
    e->GetDetailedContent(l);
    QComboBox combo(e);
    combo.addItem(boese);
    combo.setToolTip(boese);
    e->WebAddComboOptions(l, combo, QLatin1Char('S'));
    // Counts the lines that carry the text in HTML or percent-encoded form. Without it, a page
    // that simply dropped the texts would also pass the two checks in the loop.
    int mitText = 0;
    for (const QString& z : l) {
        EXPECT_FALSE(z.contains(QStringLiteral("<b>"))) << z.toStdString();
        EXPECT_FALSE(z.contains(QStringLiteral("&\""))) << z.toStdString();
        mitText += z.contains(sicher) || z.contains(QStringLiteral("%3Cb%3E%26%22"));
    }
    EXPECT_GE(mitText, 8);
    // The author's own lines stay as written.
    e->WebHeader = QStringList{QStringLiteral("<b>Kessel</b>")};
    l.clear();
    e->GetWebContent(l);
    EXPECT_TRUE(l.contains(QStringLiteral("<b>Kessel</b>")));
}

TEST_F(WebAusgabeTest, PanelPageListsPublishedElementsOfTheTabInWebIndexOrder)
{
    auto* a = neu(QStringLiteral("A1"), 0, 3);
    auto* b = neu(QStringLiteral("B1"), 0, 1);
    // C1 has the lowest index but sits on another tab, and D1 below lies between B1 and A1 but is
    // unpublished; neither may appear in the order.
    auto* c = neu(QStringLiteral("C1"), 1, 0);
    auto* versteckt = neu(QStringLiteral("D1"), 0, 2);
    versteckt->fWebPublished = false;
    auto* deko = static_cast<TTestElement*>(d.CreateComponent(QStringLiteral("TBeschriftung")));
    deko->Bezeichner = QStringLiteral("T1");
    b->WebShowCaption = false;
    b->WebHeader = QStringList{QStringLiteral("<i>vor</i>")};
    b->WebFooter = QStringList{QStringLiteral("<i>nach</i>")};
    pfade();
    QStringList l;
    d.GetWebContent(0, {}, l);
    // Joined to one text so that positions can be compared: an element with a smaller WebIndex
    // must be found earlier.
    const QString text = l.join(QLatin1Char('\n'));
    EXPECT_LT(text.indexOf(QStringLiteral("MainModul.B1")), text.indexOf(QStringLiteral("MainModul.A1")));
    EXPECT_FALSE(text.contains(QStringLiteral("C1"))) << "another tab";
    EXPECT_FALSE(text.contains(QStringLiteral("D1"))) << "not published";
    EXPECT_FALSE(text.contains(QStringLiteral("T1"))) << "decorative";
    // Without its caption an element gives its header, picture link, actions and footer only.
    const qsizetype vor = l.indexOf(QStringLiteral("<i>vor</i>"));
    // indexOf gives -1 for a missing header, so the test has to stop before that is used to index
    // the list.
    ASSERT_GE(vor, 0);
    EXPECT_TRUE(l[vor + 1].startsWith(QStringLiteral("<A HREF=\"/Details?ClientNo=7&FPLNo=0&Control=MainModul.B1&Action=1\">")));
    EXPECT_TRUE(l[vor + 2].startsWith(QStringLiteral("<area shape=\"rect\"")));
    EXPECT_EQ(l[vor + 3], QStringLiteral("<i>nach</i>"));
    EXPECT_EQ(vor, 0) << "B1 first, without a caption";
    // B1 takes up exactly the entries 0 to 3, so this one already belongs to A1's caption.
    EXPECT_EQ(l[vor + 4], QStringLiteral("</BR>")) << "A1 next, with its caption";
    // Building the page also writes the pictures it links to; nothing else in this test has saved
    // one so far.
    EXPECT_TRUE(QFile::exists(bild(QStringLiteral("MainModul.B1"))));
    // Its detail page still begins with the caption table.
    l.clear();
    d.GetWebContent(0, QStringLiteral("MainModul.B1"), l);
    ASSERT_GE(l.size(), 4);
    EXPECT_TRUE(l[0].startsWith(QStringLiteral("</BR><table")));
    // The detail page reloads itself every 3 seconds. Its picture address uses forward slashes,
    // while the picture links elsewhere use backslashes.
    EXPECT_TRUE(l.contains(QStringLiteral("<meta http-equiv=\"refresh\" content=\"3\"><img src=\"/TempFiles/7.MainModul.B1.jpg\" "
                                          "Alt=\"Hinweis B1\"> ")));
    // Nothing for a control that is not published.
    l.clear();
    d.GetWebContent(0, QStringLiteral("MainModul.D1"), l);
    EXPECT_TRUE(l.isEmpty());
    (void)a;
    (void)c;
}

TEST_F(WebAusgabeTest, NestedSurfaceBringsItsCaptionHeaderBodyAndRule)
{
    auto* m = static_cast<TDesign*>(d.CreateComponent(QStringLiteral("TDesign")));
    m->Bezeichner = QStringLiteral("M1:1");
    // Created through m, not d, so it belongs to the nested surface and its id gains the part
    // "M1:1" in the middle.
    auto* e = static_cast<TWebTestElement*>(m->CreateComponent(QStringLiteral("TWebTestElement")));
    e->Bezeichner = QStringLiteral("SW1");
    m->WebHeader = QStringList{QStringLiteral("<p>Makro</p>")};
    pfade();
    EXPECT_EQ(e->GetControlIDS(), QStringLiteral("MainModul.M1:1.SW1"));
    QStringList l;
    d.GetWebContent(-1, {}, l);
    ASSERT_GE(l.size(), 5);
    // The nested surface's part starts with its own caption, which names its full id in white on
    // dark grey, followed by its header, its elements and a closing rule.
    EXPECT_EQ(l[0], QStringLiteral("</BR></BR>"));
    EXPECT_TRUE(l[1].startsWith(QStringLiteral("<table border=\"0\" width=\"100%\" bgcolor=#666666>")));
    EXPECT_EQ(l[3], QStringLiteral("<th><div align=\"left\"><FONT SIZE=\"2\"><FONT COLOR=#FFFFFF>MainModul.M1:1</div></th>"));
    EXPECT_TRUE(l.contains(QStringLiteral("<p>Makro</p>")));
    EXPECT_EQ(l.last(), QStringLiteral("<HR>"));
    // ':' of the nested id becomes a blank in the picture file, and %20 in its address.
    EXPECT_TRUE(QFile::exists(bild(QStringLiteral("MainModul.M1 1.SW1"))));
    EXPECT_TRUE(l.join(QString()).contains(QStringLiteral("SRC=\"\\TempFiles\\7.MainModul.M1%201.SW1.jpg\"")));

    // Actions find the element inside the nested surface.
    d.DoWebAction(QStringLiteral("MainModul.M1:1.SW1"), 2);
    EXPECT_EQ(e->Umschaltungen, 1);
}

TEST_F(WebAusgabeTest, ActionsAndSubmissionsReachOnlyPublishedElementsAndTheirOwnCodes)
{
    auto* sel = neu(QStringLiteral("SEL1"), 1);
    auto* aus = neu(QStringLiteral("SEL2"), 1);
    aus->fWebPublished = false;
    auto* deko = static_cast<TTestElement*>(d.CreateComponent(QStringLiteral("TBeschriftung")));
    deko->Bezeichner = QStringLiteral("T1");
    // Setting the field is not enough: a class that cannot be published still answers false to
    // GetWebPublished below.
    deko->fWebPublished = true;
    pfade();

    // The text before "=" names client, tab and control; the text after it is the submitted value.
    // It says Client0 although the fixture's number is 7, and the value still arrives.
    d.DoWebAction(QStringLiteral("Client0.FPL1.MainModul.SEL1=S2"), 12);
    EXPECT_EQ(sel->Eingereicht, QStringList{QStringLiteral("S2")});
    EXPECT_EQ(sel->Stufe, 2);
    d.DoWebAction(QStringLiteral("Client0.FPL1.MainModul.SEL1=S9"), 12);
    EXPECT_EQ(sel->Stufe, 2) << "a value out of range is the class's to refuse";
    // Further pairs of a form each reach their element.
    d.DoWebAction(QStringLiteral("Client0.FPL1.MainModul.SEL1=S3&Client0.FPL1.MainModul.SEL2=S1"), 12);
    EXPECT_EQ(sel->Stufe, 3);
    EXPECT_TRUE(aus->Eingereicht.isEmpty());

    d.DoWebAction(QStringLiteral("MainModul.SEL2"), 2);
    EXPECT_EQ(aus->Umschaltungen, 0) << "not published";
    d.DoWebAction(QStringLiteral("MainModul.SEL1"), 2);
    EXPECT_EQ(sel->Umschaltungen, 1);
    // An unknown control and a text of nothing but separators have no effect to compare; the test
    // only asks that both calls return.
    d.DoWebAction(QStringLiteral("MainModul.NIX"), 2);
    d.DoWebAction(QString(5000, QLatin1Char('&')), 2);

    EXPECT_FALSE(deko->GetWebPublished());
    EXPECT_FALSE(deko->WebPublishPossible());
    // Action 1 writes a picture for a published element, so the missing file shows that the
    // decorative one was not reached.
    d.DoWebAction(QStringLiteral("MainModul.T1"), 1);
    EXPECT_FALSE(QFile::exists(bild(QStringLiteral("MainModul.T1"))));

    // The base takes action 1 only: it writes the picture; other codes write nothing.
    d.DoWebAction(QStringLiteral("MainModul.SEL1"), 7);
    EXPECT_FALSE(QFile::exists(bild(QStringLiteral("MainModul.SEL1"))));
    d.DoWebAction(QStringLiteral("MainModul.SEL1"), 1);
    EXPECT_TRUE(QFile::exists(bild(QStringLiteral("MainModul.SEL1"))));
}

TEST_F(WebAusgabeTest, PictureIsEncodedAgainOnlyWhenTheLookChanged)
{
    auto* e = neu(QStringLiteral("LED1"));
    e->resize(100, 100);
    pfade();
    const QString datei = bild(QStringLiteral("MainModul.LED1"));
    // Returns an empty array if the file cannot be opened, which then differs from the marker text
    // in the comparison.
    const auto inhalt = [&] {
        QFile f(datei);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    // Replaces the picture with plain text. If the text is still there after the next save,
    // nothing was written; if the file is a JPEG again, it was. A failed ASSERT leaves only this
    // lambda, not the test.
    const auto markieren = [&] {
        QFile f(datei);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("unveraendert");
    };
    // Qt sends paint events only to visible widgets, so a change of look has to be noticed both
    // with and without them.
    for (const bool gezeigt : {false, true}) {
        SCOPED_TRACE(gezeigt ? "shown" : "not shown");
        if (gezeigt) {
            d.show();
            QApplication::processEvents();
        }
        ASSERT_TRUE(e->SaveWebPicture());
        QImageReader r(datei);
        EXPECT_EQ(r.format(), "jpeg");
        EXPECT_EQ(r.size(), QSize(100, 100));
        markieren();
        // Still true although nothing is written: the result says that a current picture exists,
        // not that a file was saved.
        ASSERT_TRUE(e->SaveWebPicture());
        EXPECT_EQ(inhalt(), "unveraendert");
        e->Stufe = e->Stufe + 1;
        e->update();
        // update() only queues a paint; it has to be delivered before the next save in the shown
        // case.
        QApplication::processEvents();
        ASSERT_TRUE(e->SaveWebPicture());
        EXPECT_EQ(QImageReader(datei).format(), "jpeg");
        // A picture the server's clean-up removed is written again.
        QFile::remove(datei);
        ASSERT_TRUE(e->SaveWebPicture());
        EXPECT_TRUE(QFile::exists(datei));
    }
}

// A widget that draws a value, as a chart draws its curves several levels below its element.
// It covers all it paints, so its parents are not painted with it.
class TTiefesBild : public QWidget {
public:
    explicit TTiefesBild(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_OpaquePaintEvent); }
    int Wert = 0;

protected:
    // Red is 40 times the value: 0 is black and 5 gives 200. Values above 6 would exceed the
    // colour range of 255.
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), QColor(40 * Wert, 0, 0)); }
};

// The look of a widget below the element's children changes (built inside it, or moved in as a
// whole tree): the picture is written again, as it is for the element's own paint.
TEST_F(WebAusgabeTest, APaintDeepBelowTheElementWritesThePictureAgain)
{
    // The two cases differ in what the element can observe: widgets added one by one below a child
    // it already has, or a single new child that brings its descendants along.
    for (const bool alsBaum : {false, true}) {
        SCOPED_TRACE(alsBaum ? "a tree moved in" : "built inside the element");
        auto* e = neu(alsBaum ? QStringLiteral("YT2") : QStringLiteral("YT1"));
        e->resize(100, 100);
        TTiefesBild* tief = nullptr;
        if (alsBaum) {
            auto* baum = new QWidget;
            tief = new TTiefesBild(new QWidget(new QWidget(baum)));
            // Changing the parent hides a widget in Qt, so the loop below has to show it again.
            baum->setParent(e);
        } else {
            tief = new TTiefesBild(new QWidget(new QWidget(e)));
        }
        // Walks from the deepest widget up to, but not including, the element. Each level gets the
        // full size, so the deep widget covers the whole picture, and an explicit show(), because
        // children added to a visible parent stay hidden.
        for (QWidget* w = tief; w != e; w = w->parentWidget()) {
            w->setGeometry(0, 0, 100, 100);
            w->show();
        }
        pfade();
        d.show();
        QApplication::processEvents();
        const QString datei = bild(QStringLiteral("MainModul.") + e->Bezeichner);
        ASSERT_TRUE(e->SaveWebPicture());
        QFile f(datei);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("unveraendert");
        // Closing flushes the marker text to disk before the next save looks at the file.
        f.close();
        tief->Wert = 5;
        tief->update();
        QApplication::processEvents();
        ASSERT_TRUE(e->SaveWebPicture());
        // The marker text is not recognised as an image, so "jpeg" proves that the deep paint
        // caused a new picture.
        EXPECT_EQ(QImageReader(datei).format(), "jpeg");
    }
}

TEST_F(WebAusgabeTest, WebOptionsDialogPlacesTheElementAndRenumbersThePage)
{
    TScriptedPropDialog dlg;
    SetDefaultDlg(&dlg);
    auto* a = neu(QStringLiteral("A1"), 0, 3);
    auto* b = neu(QStringLiteral("B1"), 0, 1);
    auto* c = neu(QStringLiteral("C1"), 0, 0);
    c->SetHint(QStringLiteral("Drehknopf"));
    QStringList zeilen;
    // Plays the user: it notes the names of the properties in order, sets the spin value, here the
    // sort position, to 1 and returns 1 to confirm.
    dlg.Script = [&](TScriptedPropDialog& s) {
        for (const auto& p : s.PropScrollBox().PropList) {
            zeilen << p->Name;
            if (p->Kind() == TPropKind::Spin)
                static_cast<TSpinProp*>(p.get())->SetValue(1);
        }
        return 1;
    };
    d.select(d.GetListenIndex(c));
    // Refreshes the menu for the current selection; entry 2 is the "Web..." item.
    d.OnPopup();
    EXPECT_TRUE(d.FP_Popup()->actions()[2]->isEnabled());
    d.WebKlick();
    EXPECT_EQ(dlg.ShownCaption, QStringLiteral("Drehknopf"));
    EXPECT_EQ(dlg.HelpContext, 48100);
    EXPECT_EQ(zeilen, QStringList({QStringLiteral("Web"), QStringLiteral("Veröffentlichen"), QStringLiteral("Titel"),
                                   QStringLiteral("Sortierung"), QStringLiteral("HTML (Kopf)"), QStringLiteral("HTML (Fuss)")}));
    // C1 takes place 1, B1 moves from 1 to 2 and A1 keeps 3, so the page is numbered from 1
    // without gaps or duplicates.
    EXPECT_EQ(c->WebIndex, 1);
    EXPECT_EQ(b->WebIndex, 2);
    EXPECT_EQ(a->WebIndex, 3);
    EXPECT_TRUE(d.Sizers.isEmpty());

    // Cancel changes nothing; a decorative element has no "Web...".
    dlg.Script = [](TScriptedPropDialog&) { return 2; };
    d.select(d.GetListenIndex(a));
    d.WebKlick();
    EXPECT_EQ(a->WebIndex, 3);
    auto* deko = d.CreateComponent(QStringLiteral("TRahmen"));
    d.select(d.GetListenIndex(deko));
    d.OnPopup();
    EXPECT_FALSE(d.FP_Popup()->actions()[2]->isEnabled());
    d.Deselect(-1);
}

} // namespace
