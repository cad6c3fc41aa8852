/*
 * Runs the projector, media player and browser components in a small simulated circuit, with fake
 * engines that log the calls they get. The fixture puts factories in place that give each new
 * element a fake and keep a plain pointer to it, so they must be set before a component is made. A
 * test then sets source outputs, starts the circuit and steps it with Pass. It checks the fake's
 * call list, the output pins and the element's own fields. The fakes finish nothing by themselves:
 * a page load stays busy until the test ends it.
 */
#include "panel/medienbauteile.h"

#include "../components/logic/schaltkreis_testhelper.h"
#include "core/klassenregister.h"
#include "panel/bedienbauteil.h"
#include "panel/elementklassen.h"
#include "panel/elements/fpbrowser.h"
#include "panel/elements/mediaplayer.h"
#include "panel/elements/projektor.h"
#include "panel/medienmotor.h"
#include "panel_testsupport.h"

#include <QSignalSpy>
#include <QTemporaryDir>

namespace {

// A player that only remembers: calls in order, a length and a position the test sets.
class FakeSpieler final : public TMedienMotor {
public:
    void Oeffnen(const QString& Datei, bool ZurMitte) override
    {
        Geoeffnet = Datei;
        Aufrufe << QStringLiteral("open");
        // With the default length of 10000 this gives 5000. Without ZurMitte the old position
        // stays.
        if (ZurMitte)
            Pos = Laenge / 2;
    }
    void Play() override
    {
        Aufrufe << QStringLiteral("play");
        Laeuft = true;
    }
    void Stop() override
    {
        Aufrufe << QStringLiteral("stop");
        Laeuft = false;
    }
    int64_t Length() const override { return Laenge; }
    int64_t Position() const override { return Pos; }
    void SetPosition(int64_t Ms) override
    {
        // The value is logged and stored without clamping, so a test sees exactly what the element
        // worked out.
        Aufrufe << QStringLiteral("seek %1").arg(Ms);
        Pos = Ms;
    }
    bool Spielt() const override { return Laeuft; }
    // The widget is a member, yet an element may become its Qt parent. The fake must therefore be
    // destroyed before that parent deletes its children, or Qt would call delete on a member.
    QWidget* Ausgabe() override { return &Video; }

    QWidget Video;
    QString Geoeffnet;
    QStringList Aufrufe;
    int64_t Laenge = 10000;
    int64_t Pos = 0;
    bool Laeuft = false;
};

// A browser whose loads end when the test says so; it follows the element's navigation check
// for the redirects and links the test plays.
class FakeBrowser final : public TBrowserMotor {
public:
    QWidget* Widget() override { return &Ansicht; }
    void Navigate(const QUrl& Adresse) override
    {
        // Erlaubt is not asked here, only in Folgen, so a logged "nav" means the element itself
        // chose to open the address.
        Aufrufe << QStringLiteral("nav ") + Adresse.toString();
        laden(Adresse);
    }
    void Refresh() override
    {
        Aufrufe << QStringLiteral("refresh");
        // False by default, so a refresh is over at once. A test sets BusyNachBefehl to keep the
        // fake loading after it. Geaendert is not called, so the new state shows only through
        // Busy().
        Laedt = BusyNachBefehl;
    }
    // Forward and back are only logged: address, title and busy state stay as they were.
    void GoForward() override { Aufrufe << QStringLiteral("forward"); }
    void GoBack() override { Aufrufe << QStringLiteral("back"); }
    void Stop() override
    {
        Aufrufe << QStringLiteral("stop");
        Laedt = false;
    }
    bool Busy() const override { return Laedt; }
    QUrl LocationURL() const override { return Ort; }
    QString LocationName() const override { return Titel; }

    // The page asked for arrives.
    void Fertig(const QString& titel)
    {
        // State first, callback second: whoever listens to Geaendert reads the finished page.
        // Calling this again without a new load just changes the title.
        Laedt = false;
        Titel = titel;
        if (Geaendert)
            Geaendert();
    }
    // A link, redirect or script on the page leads here; true when the element let it.
    bool Folgen(const QUrl& u)
    {
        // With no check installed every address is let through. A refused one changes nothing,
        // neither the address nor the busy state.
        if (Erlaubt && !Erlaubt(u))
            return false;
        laden(u);
        return true;
    }

    QWidget Ansicht;
    QStringList Aufrufe;
    QUrl Ort;
    QString Titel;
    bool Laedt = false;
    bool BusyNachBefehl = false;

private:
    void laden(const QUrl& u)
    {
        // Busy state, new address and empty title are all set before the callback, so a listener
        // cannot see the new address with the title of the page before.
        Laedt = true;
        Ort = u;
        Titel.clear();
        if (Geaendert)
            Geaendert();
    }
};

class MedienBauteile : public ::testing::Test {
protected:
    // Runs once per test suite. BrowserBauteil inherits it and is a suite of its own, so the
    // registration has to stand being repeated.
    static void SetUpTestSuite() { RegisterMedienBauteile(); }

    MedienBauteile()
    {
        MedienMotorFabrik() = [this](QWidget*) {
            auto m = std::make_unique<FakeSpieler>();
            // Taken before ownership passes to the caller. The pointer is valid only as long as
            // the element keeps its engine, and the next engine of this kind replaces it.
            spieler = m.get();
            return m;
        };
        BrowserMotorFabrik() = [this](QWidget*) {
            auto m = std::make_unique<FakeBrowser>();
            browser = m.get();
            return m;
        };
        flaeche.resize(600, 400);
        flaeche.show();
    }
    ~MedienBauteile() override
    {
        // The factories outlive the fixture but hold its this pointer. Emptying them here, before
        // the members are destroyed, keeps a later element from writing into a dead fixture.
        MedienMotorFabrik() = nullptr;
        BrowserMotorFabrik() = nullptr;
    }

    // Puts a component into the circuit and sets up its element on the panel, then leaves edit
    // mode so that the panel is ready for a run.
    template <class T> T& Neu()
    {
        T& b = s.Neu<T>();
        FrontElementEinrichten(b, flaeche);
        flaeche.SetEditing(false);
        return b;
    }

    // A text source wired to input ein of b.
    SkQuelle& TextQuelle(TIOBauteil& b, int32_t ein)
    {
        SkQuelle& q = s.Quelle();
        // Text pins carry a "$" in front, as "$URL" does, so the source's output is renamed before
        // it is wired.
        q.A_Pin[0]->Text = QStringLiteral("$T");
        Schaltkreis::Verbinde(q, 0, b, ein);
        return q;
    }

    // The order of these members matters, since they are destroyed from the bottom up: the circuit
    // with its components goes first, then the panel, and the globals are restored last.
    PanelGlobals globals;
    TDesign flaeche;
    Schaltkreis s;
    FakeSpieler* spieler = nullptr;
    FakeBrowser* browser = nullptr;
};

TEST_F(MedienBauteile, RegisteredWithTheirElementsAndPins)
{
    struct Fall {
        TIOBauteil* b;
        const char* element;
        const char* praefix;
        QStringList ein;
        QStringList aus; // from the top
    };
    const Fall faelle[] = {
        {&Neu<TBTProjektor>(), "TProjektor", "PJ", {QString()}, {}},
        {&Neu<TBTMediaPlayer>(), "TMediPlayer", "MPL", {"|RUN", "|STP", "|RST", "POS"}, {"POS"}},
        {&Neu<TBTBrowser>(), "TFP_Browser", "www", {"$URL", "|RFR", "|NAV", "|FWD", "|BCK", "|HME"}, {"$URL", "$NME", "/BSY"}},
    };
    for (const Fall& f : faelle) {
        EXPECT_TRUE(BauteilKlassen().Contains(f.b->KlassenName()));
        auto* el = dynamic_cast<TFP_Element*>(f.b->FrontplattenPointer());
        ASSERT_NE(el, nullptr) << f.element;
        EXPECT_EQ(el->KlassenName(), QLatin1String(f.element));
        EXPECT_EQ(f.b->Praefix, QLatin1String(f.praefix));
        QStringList ein, aus;
        for (TBauteilPin* p : f.b->E_Pin)
            ein << p->Text.str();
        // Output pins are stored from the bottom up, so they are read backwards to match the
        // table: for the browser A_Pin[2] is "$URL" and A_Pin[0] is "/BSY".
        for (auto it = f.b->A_Pin.rbegin(); it != f.b->A_Pin.rend(); ++it)
            aus << (*it)->Text.str();
        EXPECT_EQ(ein, f.ein) << f.element;
        EXPECT_EQ(aus, f.aus) << f.element;
    }
}

// --- projector ---

TEST_F(MedienBauteile, ProjectorSelectsByItsInput)
{
    auto& pj = Neu<TBTProjektor>();
    TProjektor* e = pj.Projektor();
    for (int i = 0; i < 3; ++i)
        e->PictureFiles << QStringLiteral("/nirgends/%1.png").arg(i);
    // Created now but wired only further down, so the first two runs see an open input.
    SkQuelle& q = s.Quelle();
    s.Start();
    s.Pass();
    EXPECT_EQ(e->PictureIndex(), 3) << "unconnected is 5: beyond three pictures, the last";
    // Unconnected reads 5: with enough pictures, picture 5.
    for (int i = 3; i < 8; ++i)
        e->PictureFiles << QStringLiteral("/nirgends/%1.png").arg(i);
    // The input still reads 5, and an unchanged input does not call the element again. Only a new
    // run makes it choose among the eight pictures.
    s.Stop();
    s.Start();
    s.Pass();
    EXPECT_EQ(e->PictureIndex(), 5);

    Schaltkreis::Verbinde(q, 0, pj, 0);
    struct Fall {
        long double x;
        int32_t bild;
    };
    // Fractions are cut off (2.7 gives 2), values past the end give the last picture (1500 gives
    // 8), and negative values and NaN give 0, which shows none. The list ends with 1 so that
    // picture 3, set by hand below, differs from what the input asks for.
    for (const Fall f : {Fall{2.7L, 2}, Fall{1500, 8}, Fall{-3, 0}, Fall{NAN, 0}, Fall{1.0L, 1}}) {
        q.SetzeWert(0, f.x);
        s.Pass();
        EXPECT_EQ(e->PictureIndex(), f.bild) << double(f.x);
    }
    // A constant input calls the element once: a picture chosen meanwhile stays.
    e->SetPictureIndex(3);
    s.Pass();
    EXPECT_EQ(e->PictureIndex(), 3);
    s.Stop();
    EXPECT_EQ(e->PictureIndex(), 0) << "hidden after the run";
}

TEST_F(MedienBauteile, ProjectorComponentSwitchesGifAnimationOn)
{
    // Cleared first, so that the true below can only come from constructing the component. No
    // circuit or element is needed for it.
    ProjektorGifAnimiert = false;
    TBTProjektor pj;
    EXPECT_TRUE(ProjektorGifAnimiert);
}

// --- media player ---

TEST_F(MedienBauteile, MediaPlayerElementPlacesTheVideoInsideTheFrame)
{
    auto& mp = Neu<TBTMediaPlayer>();
    TMediPlayer* e = mp.Player();
    ASSERT_NE(spieler, nullptr);
    // With both bevels off only the border counts, on each side: 128 - 2 * 2 = 124 wide and 96 - 2
    // * 2 = 92 high, starting at (2, 2).
    e->BorderWidth = 2;
    e->BevelOuter = bvNone;
    e->BevelInner = bvNone;
    e->resize(128, 96);
    e->OpenMedia();
    EXPECT_EQ(spieler->Video.parentWidget(), e);
    EXPECT_EQ(spieler->Video.geometry(), QRect(2, 2, 124, 92));
    EXPECT_FALSE(e->GetWebPublished());
    QImage bild(e->size(), QImage::Format_RGB32);
    bild.fill(Qt::green);
    e->PaintWebBitmap(bild);
    EXPECT_EQ(bild.pixel(60, 40), QColor(Qt::green).rgb()) << "nothing painted for the web";

    // Before a run the medium opens at its middle and the operator cannot click the element.
    e->FileName = QStringLiteral("/daten/film.mp4");
    e->SimPrepare();
    EXPECT_EQ(spieler->Geoeffnet, e->FileName);
    EXPECT_EQ(spieler->Pos, 5000);
    EXPECT_FALSE(e->isEnabled());
}

TEST_F(MedienBauteile, MediaPlayerFollowsItsInputs)
{
    auto& mp = Neu<TBTMediaPlayer>();
    // Outputs 0 to 3 drive "|RUN", "|STP", "|RST" and "POS", in the order of the component's
    // inputs.
    SkQuelle& q = s.Quelle(4);
    for (int i = 0; i < 4; ++i)
        Schaltkreis::Verbinde(q, i, mp, i);
    q.Setze(0, false); // "|RUN" low from the start
    q.Setze(1, true);
    q.Setze(2, true);
    q.SetzeWert(3, 50);
    s.Start();
    // Drops whatever the start itself called, so the list holds the calls of the first pass alone.
    spieler->Aufrufe.clear();
    s.Pass();
    // A "|RUN" that is low from the start already plays in the first pass. The position input is a
    // percentage: 50 of a length of 10000 is 5000.
    EXPECT_EQ(spieler->Aufrufe, (QStringList{"play", "seek 5000"}));
    spieler->Aufrufe.clear();
    s.Pass();
    EXPECT_TRUE(spieler->Aufrufe.isEmpty()) << "a constant input seeks once";
    EXPECT_EQ(mp.A_Pin[0]->Value, 50.0L);

    q.SetzeWert(3, 150); // counts as the end
    s.Pass();
    EXPECT_EQ(spieler->Aufrufe, QStringList{"seek 10000"});
    spieler->Aufrufe.clear();

    // "|RST" falling while playing: stop, then seek to the input.
    q.SetzeWert(3, 25);
    // This pass uses up the seek to 2500, so the seek expected below can only come from "|RST".
    s.Pass();
    spieler->Aufrufe.clear();
    q.Setze(2, false);
    s.Pass();
    EXPECT_EQ(spieler->Aufrufe, (QStringList{"stop", "seek 2500"}));
    EXPECT_FALSE(spieler->Laeuft);
    spieler->Aufrufe.clear();

    // "|STP" falling stops; the reset hotkey of the element does what "|RST" does.
    q.Setze(1, false);
    s.Pass();
    // "|RUN" and "|RST" are still low here, yet neither acts again: the inputs work on the falling
    // edge, not on the level.
    EXPECT_EQ(spieler->Aufrufe, QStringList{"stop"});
    spieler->Aufrufe.clear();
    ASSERT_TRUE(mp.Player()->OnReset);
    mp.Player()->OnReset(mp.Player());
    // The player is already stopped, but a reset still sends the stop and seeks to the input's 25
    // percent.
    EXPECT_EQ(spieler->Aufrufe, (QStringList{"stop", "seek 2500"}));

    // Nothing loaded: no length, the position output reads 0.
    spieler->Laenge = 0;
    s.Pass();
    EXPECT_EQ(mp.A_Pin[0]->Value, 0.0L);
    s.Stop();
}

TEST_F(MedienBauteile, RecordsRoundTripByteForByte)
{
    // Existing files: a name the data folders do not hold stays as it is.
    QTemporaryDir dir;
    // Creates an empty file in the temporary folder and returns its full path. The file is closed
    // when f goes out of scope, and the folder vanishes with dir.
    auto datei = [&dir](const char* n) {
        QFile f(dir.filePath(QLatin1String(n)));
        f.open(QIODevice::WriteOnly);
        return f.fileName();
    };
    TMediPlayer m(&flaeche);
    m.FileName = datei("klang.wav");
    m.HotKeyList[3]->Action = 2;
    TFP_Browser b(&flaeche);
    b.resize(300, 220);
    // The umlaut here and the markup characters in the next address would show up as changed bytes
    // if writing or reading altered the text.
    b.HomeUrl = QStringLiteral("http://127.0.0.1/\u00e4");
    b.CurrentURL = QStringLiteral("https://example.org/x?a=<b>");
    TProjektor p(&flaeche);
    p.PictureFiles = QStringList{datei("a.png"), datei("b.jpg")};
    // The first byte of each seed, counting up through the list below: 0 projector, 1 media
    // player, 2 browser. Reordering the list changes which class a seed stands for.
    char art = 0;
    for (TFP_Element* e : std::initializer_list<TFP_Element*>{&p, &m, &b}) {
        const QByteArray daten = StreamBytes([&](TWriter& w) { e->WriteToStream(w); });
        // Seeds of the records' fuzz target: class, file version, record.
        FuzzKorpusAblegen("medienelemente", QByteArray(1, art++) + char(47) + daten);
        // The copy is made by class name through the registry, so it fails here if a class is not
        // registered. It has flaeche as its owner but is deleted by the unique_ptr first.
        std::unique_ptr<TFP_Element> kopie(ElementKlassen().Create(e->KlassenName(), &flaeche));
        ASSERT_NE(kopie, nullptr);
        EXPECT_EQ(ReadBytes(daten, [&](TReader& r) { kopie->ReadFromStream(r, 47); }), 0);
        EXPECT_EQ(StreamBytes([&](TWriter& w) { kopie->WriteToStream(w); }), daten) << e->KlassenName().toStdString();
    }
    // A negative size is refused.
    const QByteArray kaputt = StreamBytes([&](TWriter& w) {
        // The qualified call writes only the base part of the record. The browser's own fields
        // follow by hand: width -5, height 10 and two empty strings.
        b.TFP_Element::WriteToStream(w);
        w.WriteInteger(int32_t(-5));
        w.WriteInteger(int32_t(10));
        w.WriteString(QString());
        w.WriteString(QString());
    });
    TFP_Browser c(&flaeche);
    EXPECT_THROW(ReadBytes(kaputt, [&](TReader& r) { c.ReadFromStream(r, 47); }), EReadError);
}

// --- browser ---

class BrowserBauteil : public MedienBauteile {
protected:
    // The initialisers run in the order the members are declared, so bt must stay declared ahead
    // of url, which is wired to it.
    BrowserBauteil() : bt(Neu<TBTBrowser>()), url(TextQuelle(bt, 0)), befehle(s.Quelle(5))
    {
        for (int i = 0; i < 5; ++i) {
            // Input 0 is the address, so command i goes to input i + 1. The commands start high
            // because they act on falling.
            Schaltkreis::Verbinde(befehle, i, bt, i + 1);
            befehle.Setze(i, true);
        }
    }
    // Counts from the top while A_Pin counts from the bottom: 0 is the address, 1 the page name.
    QString Aus(int32_t vonOben) const { return bt.A_Pin[2 - vonOben]->StringValue(); }
    bool BusyAus() const { return bt.A_Pin[0]->Value >= 2.5L; }

    TBTBrowser& bt;
    SkQuelle& url;
    SkQuelle& befehle; // "|RFR", "|NAV", "|FWD", "|BCK", "|HME"
};

TEST_F(BrowserBauteil, NewElementOpensTheHomePage)
{
    ASSERT_NE(browser, nullptr);
    EXPECT_EQ(bt.Browser()->HomeUrl, QLatin1String(StartseiteDeutsch));
    EXPECT_EQ(browser->Aufrufe, QStringList{QStringLiteral("nav ") + QLatin1String(StartseiteDeutsch)});
    EXPECT_EQ(browser->Ansicht.parentWidget(), bt.Browser());
    // PanelGlobals starts each test with language 0, which gave the German page above. The home
    // page is chosen when an element is constructed, so a new one is needed to see the change.
    SprachIndex = 1; // restored by the fixture
    TFP_Browser e(&flaeche);
    EXPECT_EQ(e.HomeUrl, QLatin1String(StartseiteEnglisch));
}

TEST_F(BrowserBauteil, NewAddressWaitsForTheRunningLoad)
{
    // Making the element already started loading the home page. Until that load ends, the
    // component would hold back the address set below.
    browser->Fertig(QStringLiteral("Start"));
    s.Start();
    url.SetString(0, QStringLiteral("http://127.0.0.1:1/a"));
    s.Pass();
    EXPECT_EQ(browser->Aufrufe.last(), QStringLiteral("nav http://127.0.0.1:1/a"));
    url.SetString(0, QStringLiteral("http://127.0.0.1:1/b"));
    for (int i = 0; i < 3; ++i) {
        s.Pass();
        EXPECT_TRUE(BusyAus());
    }
    EXPECT_EQ(browser->Aufrufe.last(), QStringLiteral("nav http://127.0.0.1:1/a"));
    // Ends the load of /a. The waiting address is not opened at this moment but in the next pass.
    browser->Fertig(QString());
    s.Pass();
    EXPECT_EQ(browser->Aufrufe.last(), QStringLiteral("nav http://127.0.0.1:1/b"));
    // No title: the address is the name.
    browser->Fertig(QString());
    s.Pass();
    EXPECT_EQ(Aus(0), QStringLiteral("http://127.0.0.1:1/b"));
    EXPECT_EQ(Aus(1), QStringLiteral("http://127.0.0.1:1/b"));
    EXPECT_FALSE(BusyAus());
    EXPECT_EQ(bt.Browser()->CurrentURL, QStringLiteral("http://127.0.0.1:1/b"));
    // No new load comes before this call: a title that arrives late still reaches the name output.
    browser->Fertig(QStringLiteral("Seite B"));
    s.Pass();
    EXPECT_EQ(Aus(1), QStringLiteral("Seite B"));
    s.Stop();
}

TEST_F(BrowserBauteil, SameAddressOpensOncePerRunAndAgainOnNav)
{
    browser->Fertig(QString());
    url.SetString(0, QStringLiteral("http://127.0.0.1:1/x"));
    for (int lauf = 0; lauf < 2; ++lauf) {
        browser->Aufrufe.clear();
        s.Start();
        for (int i = 0; i < 5; ++i) {
            s.Pass();
            // Ends the load after each pass, so a missing second "nav" cannot be put down to a
            // load still running.
            browser->Fertig(QString());
        }
        EXPECT_EQ(browser->Aufrufe, QStringList{QStringLiteral("nav http://127.0.0.1:1/x")}) << lauf;
        befehle.Setze(1, false); // "|NAV" falls
        s.Pass();
        EXPECT_EQ(browser->Aufrufe.size(), 2);
        EXPECT_TRUE(BusyAus());
        browser->Fertig(QString());
        // Back to high before the run ends, so that the second round has a falling edge again.
        befehle.Setze(1, true);
        s.Pass();
        s.Stop();
    }
    // With no address "|NAV" does nothing.
    url.SetString(0, QString());
    s.Start();
    s.Pass();
    // Cleared after the first pass, so that only a call caused by "|NAV" could show up.
    browser->Aufrufe.clear();
    befehle.Setze(1, false);
    s.Pass();
    EXPECT_TRUE(browser->Aufrufe.isEmpty());
    s.Stop();
}

TEST_F(BrowserBauteil, OneCommandPerPassInItsOrder)
{
    browser->Fertig(QString());
    s.Start();
    s.Pass();
    befehle.Setze(0, false); // "|RFR"
    befehle.Setze(3, false); // "|BCK"
    // Both inputs fell before this pass. Only the refresh is carried out; "|BCK" stays pending and
    // gets its turn in the next pass.
    s.Pass();
    EXPECT_EQ(browser->Aufrufe.last(), QStringLiteral("refresh"));
    // The fake itself is not busy here, as BusyNachBefehl is false. The output still reads busy in
    // the pass that gave the command.
    EXPECT_TRUE(BusyAus());
    s.Pass();
    EXPECT_EQ(browser->Aufrufe.last(), QStringLiteral("back"));
    s.Pass();
    EXPECT_EQ(browser->Aufrufe.last(), QStringLiteral("back")) << "edges act once";
    befehle.Setze(2, false); // "|FWD"
    s.Pass();
    EXPECT_EQ(browser->Aufrufe.last(), QStringLiteral("forward"));
    befehle.Setze(4, false); // "|HME"
    s.Pass();
    EXPECT_EQ(browser->Aufrufe.last(), QStringLiteral("nav ") + QLatin1String(StartseiteDeutsch));
    s.Stop();
}

TEST_F(BrowserBauteil, WhileBusyCommandsAreNotLookedAt)
{
    browser->Fertig(QString());
    s.Start();
    s.Pass();
    browser->BusyNachBefehl = true;
    befehle.Setze(0, false);
    s.Pass(); // refresh, now busy
    // The number of calls including the refresh. It must not grow afterwards, even once the load
    // has ended.
    const qsizetype n = browser->Aufrufe.size();
    befehle.Setze(3, false);
    befehle.Setze(3, true); // comes and goes while busy: lost
    s.Pass();
    browser->Fertig(QString());
    s.Pass();
    EXPECT_EQ(browser->Aufrufe.size(), n);
    s.Stop();
}

TEST_F(BrowserBauteil, OnlyHttpAndHttpsAreOpened)
{
    browser->Fertig(QString());
    QSignalSpy gemeldet(bt.Browser(), &TFP_Browser::Abgewiesen);
    s.Start();
    for (const char* a : {"file:///etc/passwd", "javascript:alert(1)", "data:text/html,x", "ftp://127.0.0.1/"}) {
        browser->Aufrufe.clear();
        url.SetString(0, QString::fromLatin1(a));
        // Three passes with the same refused address must give a single report, which makes four
        // signals for the four addresses.
        for (int i = 0; i < 3; ++i)
            s.Pass();
        EXPECT_TRUE(browser->Aufrufe.isEmpty()) << a;
        // The expected text goes through fromUserInput too, because the element keeps the address
        // in its parsed form.
        EXPECT_EQ(bt.Browser()->LetzteAbweisung(), QUrl::fromUserInput(QString::fromLatin1(a)).toString());
    }
    EXPECT_EQ(gemeldet.count(), 4) << "each reported once";
    // "|NAV" on a refused address: refused again, not reported again.
    befehle.Setze(1, false);
    s.Pass();
    EXPECT_TRUE(browser->Aufrufe.isEmpty());
    EXPECT_EQ(gemeldet.count(), 4);

    // A typed address without a scheme is http.
    url.SetString(0, QStringLiteral("127.0.0.1:1/seite"));
    // One pass is enough: the refused addresses started no load that this one would have to wait
    // for.
    s.Pass();
    EXPECT_EQ(browser->Aufrufe, QStringList{QStringLiteral("nav http://127.0.0.1:1/seite")});
    // Links, redirects and scripts of the page pass the same check.
    EXPECT_FALSE(browser->Folgen(QUrl(QStringLiteral("file:///etc/passwd"))));
    EXPECT_FALSE(browser->Folgen(QUrl(QStringLiteral("javascript:alert(2)"))));
    EXPECT_TRUE(browser->Folgen(QUrl(QStringLiteral("https://127.0.0.1:1/"))));
    s.Stop();
}

TEST_F(BrowserBauteil, ResetAbortsARunningLoad)
{
    url.SetString(0, QStringLiteral("http://127.0.0.1:1/langsam"));
    browser->Fertig(QString());
    s.Start();
    s.Pass();
    ASSERT_TRUE(browser->Busy());
    browser->Aufrufe.clear();
    s.Stop(); // resets the components
    s.Start();
    // Restarting only stops the old load. The address is not opened until the first pass.
    EXPECT_EQ(browser->Aufrufe, QStringList{QStringLiteral("stop")});
    EXPECT_FALSE(browser->Busy());
    s.Pass();
    // The address has not changed, so opening it again shows that the reset also forgot what was
    // open.
    EXPECT_EQ(browser->Aufrufe.last(), QStringLiteral("nav http://127.0.0.1:1/langsam")) << "opened again";
    s.Stop();
}

TEST_F(BrowserBauteil, WebStatusIsEscapedAndLinksOnlyHttp)
{
    TFP_Browser* e = bt.Browser();
    struct Fall {
        const char* adresse;
        const char* titel;
        const char* zeile;
    };
    // Title and address are both escaped. An empty title is replaced by the address, and an
    // address that is not http or https is shown as plain text without a link.
    const Fall faelle[] = {
        {"http://127.0.0.1:1/a?x=1&y=\"2\"", "<b>Fett</b> & so",
         "<A HREF=\"http://127.0.0.1:1/a?x=1&amp;y=&quot;2&quot;\">&lt;b&gt;Fett&lt;/b&gt; &amp; so</A>"},
        {"http://127.0.0.1:1/ohne", "", "<A HREF=\"http://127.0.0.1:1/ohne\">http://127.0.0.1:1/ohne</A>"},
        {"javascript:alert('<x>')", "", "javascript:alert('&lt;x&gt;')"},
    };
    for (const Fall& f : faelle) {
        // Set directly, because the element would refuse to navigate to the javascript address.
        browser->Ort = QUrl(QString::fromLatin1(f.adresse));
        browser->Fertig(QString::fromUtf8(f.titel));
        // Set after Fertig, whose callback runs in the element, so the status line is built from
        // exactly this string.
        e->CurrentURL = QString::fromLatin1(f.adresse);
        QStringList zeilen;
        e->GetWebStatus(zeilen);
        EXPECT_EQ(zeilen, QStringList{QString::fromLatin1(f.zeile)}) << f.adresse;
    }
}

TEST_F(BrowserBauteil, DialogChangesTheHomeForTheNextEngine)
{
    TFP_Browser* e = bt.Browser();
    SkriptDialog d;
    // Set up before ShowDlg is called, since the script has to fill in the URL row while the
    // dialog is open.
    d.Skript([](TPropSheet& sh) { SkriptDialog::Zeile<TEditProp>(sh, QStringLiteral("URL"))->SetText(QStringLiteral("http://127.0.0.1:1/home")); },
             true);
    browser->Aufrufe.clear();
    EXPECT_EQ(e->ShowDlg(), 1);
    EXPECT_EQ(d.helpContext, 18088);
    EXPECT_EQ(e->HomeUrl, QStringLiteral("http://127.0.0.1:1/home"));
    EXPECT_TRUE(browser->Aufrufe.isEmpty()) << "not opened at once";
    // The factory points browser at any engine made here, so the pointer must be read again after
    // this call and not kept from before.
    e->BrowserErzeugen();
    EXPECT_EQ(browser->Aufrufe, QStringList{QStringLiteral("nav http://127.0.0.1:1/home")});
}

} // namespace
