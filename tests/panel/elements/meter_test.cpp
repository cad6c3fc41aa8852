/*
 * Checks the pointer instrument: a value is clamped to the range, turned into an angle by the
 * characteristic, and the needle then jumps or slews to that angle. The meter holds range, value
 * and damping, while its Skale holds the angles, the ticks and the painting. Slewing needs a first
 * paint, which is why the motion tests call meterMalen before they tick. The remaining tests cover
 * the tick marks, the repainted area, the dialog and the record with its older form.
 */
#include "panel/elements/meter.h"

#include "elements_testsupport.h"
#include "wertelemente_testhelper.h"
#include "panel/elements/rohfeld.h"
#include "tests/fuzz/korpus_testhelper.h"

#include <QLocale>
#include <gtest/gtest.h>
#include <cmath>

namespace {

// Paints the movement once, as the panel does: the slew timer works from then on.
void meterMalen(TMeter& m)
{
    // A size of at least 1 x 1 keeps the image valid, as QPainter cannot paint on a null image.
    QImage b(m.Skale->size().expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    QPainter p(&b);
    m.Skale->Paint(p);
}

constexpr double mtPi = 3.14159265358979323846;

TEST(Meter, NeedleLawClampsAndFollowsTheCharacteristic)
{
    struct Fall {
        double links, rechts;
        TMeterTyp typ;
        double wert;
        double gezeigt;
        double winkel;
    };
    // The left end stands at 5/4 pi and the right end at 3/4 pi, so the sweep is pi/2 and the
    // angle shrinks towards the right. Value 25 in 100..0 is three quarters of the way: 5/4 pi -
    // 3/8 pi = 7/8 pi. In a reversed range both logarithmic types give this same linear angle. In
    // 0..100 the rising one moves by log10(1 + 9 * 0.1) = 0.279 of the sweep at 10, and the
    // falling one mirrors this from the right end at 90.
    const Fall faelle[] = {
        {0, 100, mtLinear, 150, 100, 3 * mtPi / 4},
        {0, 100, mtLinear, -5, 0, 5 * mtPi / 4},
        {0, 100, mtLinear, 50, 50, mtPi},
        {100, 0, mtLinear, 25, 25, 3 * mtPi / 4 + mtPi / 8},
        {100, 0, mtLogAuf, 25, 25, 3 * mtPi / 4 + mtPi / 8},
        {100, 0, mtLogAb, 25, 25, 3 * mtPi / 4 + mtPi / 8},
        {100, 0, mtLinear, 120, 100, 5 * mtPi / 4},
        {0, 100, mtLogAuf, 10, 10, 5 * mtPi / 4 - std::log10(1.9) * mtPi / 2},
        {0, 100, mtLogAb, 90, 90, 3 * mtPi / 4 + std::log10(1.9) * mtPi / 2},
    };
    for (const Fall& f : faelle) {
        TMeter m;
        m.fLEndwert = f.links;
        m.fRendwert = f.rechts;
        m.MeterTyp = f.typ;
        m.setMesswert(f.wert);
        EXPECT_DOUBLE_EQ(m.getMesswert(), f.gezeigt) << f.links << ".." << f.rechts << " " << f.wert;
        EXPECT_NEAR(m.Skale->WertWinkel, f.winkel, 1e-12) << f.links << ".." << f.rechts << " " << f.wert;
    }
}

TEST(Meter, DegenerateRangeAndNotANumberLeaveTheNeedle)
{
    TMeter m;
    m.setMesswert(30);
    const double winkel = m.Skale->WertWinkel;
    // NaN is dropped completely: neither the angle nor the stored value changes.
    m.setMesswert(std::nan(""));
    EXPECT_EQ(m.Skale->WertWinkel, winkel);
    EXPECT_EQ(m.getMesswert(), 30);
    m.fLEndwert = 5;
    m.fRendwert = 5;
    // With equal ends no angle can be computed, so only the number is taken over and the needle
    // stays where it was.
    m.setMesswert(42);
    EXPECT_EQ(m.Skale->WertWinkel, winkel);
    EXPECT_EQ(m.getMesswert(), 42) << "kept as passed, unclamped";
}

TEST(Meter, RangeEndsRefuseTheOtherEnd)
{
    SkriptDialog dlg;
    TMeter m;
    dlg.Skript(
        [](TPropSheet& s) {
            auto* r = SkriptDialog::Zeile<TRangeProp>(s, QStringLiteral("Bereich"));
            ASSERT_NE(r, nullptr);
            // Each end is checked against the other end held at that moment. 100 meets the old
            // right end 100 and is refused, then 200 is accepted against the left end 0, so the
            // result is 0..200 and not 100..200.
            r->SetVonText(QStringLiteral("100"));
            r->SetBisText(QStringLiteral("200"));
        },
        true);
    m.ShowDlg();
    EXPECT_EQ(m.fLEndwert, 0) << "100 equals the right end held, so it is refused";
    EXPECT_EQ(m.fRendwert, 200);
    EXPECT_EQ(dlg.helpContext, 18055);
}

TEST(Meter, DampingLimitsAndSlews)
{
    TMeter m;
    m.setTraegheit(250);
    EXPECT_EQ(m.getTraegheit(), 100);
    m.setTraegheit(-3);
    EXPECT_EQ(m.getTraegheit(), 0) << "a negative divisor would drive the needle away";

    m.setTraegheit(0);
    meterMalen(m);
    m.setMesswert(100);
    NaechstesBild();
    // The tip is compared as a point, so the drawn position is checked along with the angle.
    EXPECT_EQ(m.Skale->AktZeiger, m.Skale->ZeigerPunkt(3 * mtPi / 4)) << "no damping: the needle jumps";

    TMeter d;
    meterMalen(d);
    d.setTraegheit(20);
    d.setMesswert(100);
    EXPECT_DOUBLE_EQ(d.Skale->AktWinkel, 5 * mtPi / 4) << "only the timer moves it";
    d.Skale->DoSlewRate();
    const double weg = mtPi / 2;
    // With damping 20 one tick covers 5 / 120 = 1/24 of the way, about 0.065 of the 1.571 radians.
    EXPECT_NEAR(d.Skale->AktWinkel, 5 * mtPi / 4 - weg * 5 / (6 * 20.0), 1e-12) << "far: 5/(6S) per tick";
    for (int i = 0; i < 400; ++i)
        d.Skale->DoSlewRate();
    EXPECT_NEAR(d.Skale->AktWinkel, 3 * mtPi / 4, 1e-6);
    // Tip and angle have to agree after any number of ticks, since painting uses the tip.
    EXPECT_EQ(d.Skale->AktZeiger, d.Skale->ZeigerPunkt(d.Skale->AktWinkel));
}

TEST(Meter, AllNeedlesMoveInTheOneSharedTick)
{
    TMeter a, b;
    meterMalen(a);
    meterMalen(b);
    for (TMeter* m : {&a, &b}) {
        m->setTraegheit(20);
        m->setMesswert(100);
    }
    EXPECT_EQ(tmesswerk::SlewrateTimer().interval(), 50);
    EXPECT_TRUE(tmesswerk::SlewrateTimer().isActive());
    {
        // Its dial was painted and so joined the shared timer; the destructor has to take it out
        // again, or the tick below would reach a dead object.
        TMeter weg; // a meter gone before the tick is not ticked
        meterMalen(weg);
    }
    // Emitting the signal by hand gives exactly one tick without waiting 50 ms. The empty braces
    // fill in the private argument of QTimer::timeout.
    emit tmesswerk::SlewrateTimer().timeout({});
    EXPECT_LT(a.Skale->AktWinkel, 5 * mtPi / 4);
    EXPECT_EQ(a.Skale->AktWinkel, b.Skale->AktWinkel);
}

TEST(Meter, TicksLongAtStartAndEverySpacing)
{
    struct Fall {
        int teile, start, abstand;
        std::vector<int> lang; // 1-based positions
    };
    // Twenty divisions make 21 ticks, long from the start on in steps of the spacing: 1, 6, 11,
    // 16, 21. Start 0 makes no tick long, whatever the spacing, and 0 divisions give no ticks at
    // all.
    const Fall faelle[] = {
        {20, 1, 5, {1, 6, 11, 16, 21}},
        {10, 3, 4, {3, 7, 11}},
        {4, 0, 1, {}},
        {0, 1, 5, {}},
    };
    for (const Fall& f : faelle) {
        TMeter m;
        m.setTeilung(f.teile);
        m.setGrossStart(f.start);
        m.setGrossSchritt(f.abstand);
        const auto striche = m.Skale->SkalenStriche();
        EXPECT_EQ(int(striche.size()), f.teile > 0 ? f.teile + 1 : 0) << f.teile;
        std::vector<int> lang;
        for (size_t j = 0; j < striche.size(); ++j)
            if (striche[j].Lang)
                lang.push_back(int(j) + 1);
        EXPECT_EQ(lang, f.lang) << f.teile << "/" << f.start << "/" << f.abstand;
        if (!striche.empty()) {
            EXPECT_DOUBLE_EQ(striche.front().Winkel, 5 * mtPi / 4);
            EXPECT_NEAR(striche.back().Winkel, 3 * mtPi / 4, 1e-12);
        }
        ElBild(m, 0); // no division paints without ticks
    }
}

TEST(Meter, ANeedleMoveRepaintsOnlyTheNeedles)
{
    TMeter m;
    // Without damping the needle reaches its place at once, so no timer tick adds repaints of its
    // own.
    m.setTraegheit(0);
    m.resize(160, 96);
    Malbereiche bereiche(*m.Skale);
    m.setMesswert(20);
    bereiche.Beruhigen();
    const uint32_t bilder = m.Skale->SkalenBilder;

    m.setMesswert(20);
    bereiche.Ausliefern();
    EXPECT_EQ(bereiche.Anzahl, 0) << "the same value repaints nothing";

    // The old needle's rectangle has to be read before the new value is set, because AltZeiger
    // describes the new needle after the delivery.
    const QRect alt = m.Skale->ZeigerRect(m.Skale->AltZeiger.topLeft(), m.Skale->AltZeiger.bottomRight());
    m.setMesswert(80);
    bereiche.Ausliefern();
    const QRect neu = m.Skale->ZeigerRect(m.Skale->AltZeiger.topLeft(), m.Skale->AltZeiger.bottomRight());
    // Comparing regions and not their bounding box makes sure that the space between the two
    // needles is left alone.
    EXPECT_EQ(bereiche.Region, (QRegion(alt) + neu).intersected(m.Skale->rect()));
    EXPECT_EQ(m.Skale->SkalenBilder, bilder) << "the dial is not drawn again";

    m.setCaption(QStringLiteral("Druck"));
    bereiche.Ausliefern();
    EXPECT_EQ(m.Skale->SkalenBilder, bilder + 1) << "a new text draws the dial again";
}

TEST(Meter, EveryMovementPaintsItsNeedleInItsColour)
{
    // The loop runs over the enum values up to mwAchseRechtsOben, so a movement added behind it
    // would not be covered.
    for (int t = 0; t <= mwAchseRechtsOben; ++t) {
        TMeter m;
        m.setTyp(TMesswerkType(t));
        m.setTraegheit(0);
        m.resize(120, 120);
        m.setMesswert(50);
        QImage b(m.Skale->size(), QImage::Format_RGB32);
        b.fill(Qt::white);
        QPainter p(&b);
        m.Skale->Paint(p);
        // Painting has to be finished before the pixels are read.
        p.end();
        const QPoint tip = m.Skale->AktZeiger;
        // A 5 x 5 field around the tip, cut to the image because the tip may lie near the edge.
        // One pixel of pure red is enough.
        const QRect feld = QRect(tip, tip).adjusted(-2, -2, 2, 2).intersected(b.rect());
        int rot = 0;
        for (int y = feld.top(); y <= feld.bottom(); ++y)
            for (int x = feld.left(); x <= feld.right(); ++x)
                rot += b.pixel(x, y) == qRgb(0xFF, 0, 0);
        EXPECT_GT(rot, 0) << "movement " << t;
    }
}

TEST(Meter, RecordRoundTripAndVersionGate)
{
    QLocale::setDefault(QLocale::c());
    TMeter a;
    a.setTyp(mwAchseLinksOben);
    a.resize(120, 120);
    a.setRendwert(-50); // a reversed range
    a.setEinheit(QStringLiteral("µA"));
    a.setCaption(QStringLiteral("Ein sehr langer Titel für das Instrument"));
    a.setTraegheit(7);
    a.setTeilung(12);
    a.setFarbStil(TFarbStil::gelb);
    a.MeterTyp = mtLogAb;
    a.Skale->SkalenTyp = stLogAuf;
    const QByteArray satz = ElRecord([&](TWriter& w) { a.WriteToStream(w); });
    // The corpus entry is a class number, the record version 47 and then the record itself.
    FuzzKorpusAblegen("wertanzeigen", QByteArray(1, '\0') + char(47) + satz);
    TMeter b;
    ASSERT_TRUE(ElRead(satz, [&](TReader& r) { b.ReadFromStream(r, 47); }));
    EXPECT_EQ(b.fLEndwert, 0);
    EXPECT_EQ(b.fRendwert, -50) << "a reversed range survives";
    EXPECT_EQ(b.Skale->Typ, mwAchseLinksOben);
    EXPECT_EQ(b.getCaption(), QStringLiteral("Ein sehr langer Tite")) << "cut to 20";
    EXPECT_EQ(b.fEinheit, QStringLiteral("µA"));
    EXPECT_EQ(b.MeterTyp, mtLogAb);
    EXPECT_EQ(b.width(), b.height()) << "a quarter circle is square";
    // Writing the loaded meter again must give the same bytes, which also covers stored fields not
    // compared by name.
    EXPECT_EQ(ElRecord([&](TWriter& w) { b.WriteToStream(w); }), satz);
    // The unit lies in the code page, the bytes after a text are zeros.
    const QByteArray einheit = QByteArray("\x02\xB5" "A", 3) + QByteArray(253, '\0');
    EXPECT_TRUE(satz.contains(einheit));

    // Before version 3 the record ends after the width; colours and shapes stay.
    TMeter c;
    const QByteArray kurz = ElRecord([&](TWriter& w) {
        AlterElementSatz(w, 2, 0, 0);
        RohDoubleSchreiben(w, 10);
        RohDoubleSchreiben(w, 20);
        RohShortStringSchreiben(w, QStringLiteral("V"), 255);
        RohShortStringSchreiben(w, QString(), 20);
        for (int16_t v : {0, 10, 1, 5})
            RohInt16Schreiben(w, v);
        RohByteSchreiben(w, uint8_t(TFarbStil::schwarz));
        RohInt16Schreiben(w, 100);
    });
    ASSERT_TRUE(ElRead(kurz, [&](TReader& r) { c.ReadFromStream(r, 2); }));
    EXPECT_EQ(c.fLEndwert, 10);
    EXPECT_EQ(c.Skale->Color, qRgb(0, 0, 0));
    EXPECT_EQ(c.Skale->Typ, mwRund);
    EXPECT_EQ(c.width(), 100);
    // Only the width is stored here, and the height follows from it: 100 * 3 / 5 = 60.
    EXPECT_EQ(c.height(), 60) << "the dial's ratio 5:3";
}

TEST(Meter, DamagedRecordsAreRefusedNamingTheClass)
{
    // The writer writes what the fields hold, so a field out of its range makes the damage.
    struct Fall {
        std::function<void(TMeter&)> schaden;
        const char* was;
    };
    // The fields are set directly, past the setters, each to a value the reader does not accept;
    // the text beside it has to appear in the message.
    const Fall faelle[] = {
        {[](TMeter& m) { m.Skale->Typ = TMesswerkType(8); }, "Messwerk"},
        {[](TMeter& m) { m.MeterTyp = TMeterTyp(3); }, "Charakteristik"},
        {[](TMeter& m) { m.Skale->SkalenTyp = TSkalenTyp(4); }, "Skalentyp"},
        {[](TMeter& m) { m.fFarbStil = TFarbStil(3); }, "Farbstil"},
    };
    for (const Fall& f : faelle) {
        TMeter a;
        f.schaden(a);
        const QByteArray kaputt = ElRecord([&](TWriter& w) { a.WriteToStream(w); });
        TMeter b;
        // The message is examined too, so the exception is caught here; reaching the line after
        // the read counts as a failure.
        try {
            ElRead(kaputt, [&](TReader& r) { b.ReadFromStream(r, 47); });
            ADD_FAILURE() << f.was;
        } catch (const EReadError& e) {
            EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QStringLiteral("TMeter"))) << e.what();
            EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QLatin1String(f.was))) << e.what();
        }
    }
}

} // namespace
