/*
 * Checks three measuring components: a running average, a delay line for analog values and a
 * frequency counter. Each is wired to a source in a simulated circuit whose time advances in fixed
 * steps, so the expected outputs can be worked out by hand. The tests follow the state kept
 * between steps (the ring of samples, the line with its position, the gate) through start, stop,
 * reset and dialog. Records with counts and periods out of range must be read as values within the
 * limits. A last test creates the three classes by name and checks their pins, library page and
 * drawing.
 */
#include "components/analog/messglieder.h"

#include "../logic/schaltkreis_testhelper.h"
#include "base/real48.h"
#include "components/analog/analogregister.h"
#include "core/biboseiten.h"
#include "core/klassenregister.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

constexpr int64_t msM = 1'000'000; // ns

TEST(Mittelwert, AveragesTheSamplesTakenSoFarThenTheRing)
{
    Schaltkreis s;
    auto& q = s.Quelle();
    auto& m = s.Neu<TBTMittelwert>();
    Schaltkreis::Verbinde(q, 0, m, 0);
    m.MWAnz = 4;
    q.SetzeWert(0, 7);
    s.Start();
    EXPECT_EQ(m.A_Pin[0]->Value, 7) << "a reset shows the input";
    // "0.1 s": the first clock tick after the reset samples, then every second one.
    const long double soll[] = {1, 1.5L, 2, 2.5L, 3.5L, 4.5L, 5.5L};
    for (int k = 0; k < 7; ++k) {
        q.SetzeWert(0, k + 1);
        s.Schritt(50 * msM);
        EXPECT_EQ(m.A_Pin[0]->Value, soll[k]) << "sample " << k + 1;
        // A large value is present during the tick that must not sample. If it were taken, the
        // average would jump and the check below would fail.
        q.SetzeWert(0, 100);
        s.Schritt(50 * msM);
        EXPECT_EQ(m.A_Pin[0]->Value, soll[k]) << "no sample between";
    }
    // A stop and start begins the averaging anew.
    s.Stop();
    // The ring held 4, 5, 6 and 7. Had it survived the restart, the next sample would give (5 + 6
    // + 7 + 9) / 4 = 6.75 and not 9.
    q.SetzeWert(0, 9);
    s.Start();
    s.Schritt(50 * msM);
    EXPECT_EQ(m.A_Pin[0]->Value, 9);
}

TEST(Mittelwert, PeriodsGiveTicksPerSample)
{
    const struct {
        int32_t index;
        const char* text;
        // Clock ticks per sample, with a tick every 50 ms: 0.1 s gives 2 and 30 min gives 1800 /
        // 0.05 = 36000, which still fits 16 bits.
        uint16_t teiler;
        int32_t zeitbasis; // the entry of equal value in the time-base list
    } faelle[] = {{0, "0.1 s", 2, 7}, {3, "1 s", 20, 10}, {7, "30 s", 600, 14}, {13, "30 min", 36000, 20}};
    const QStringList texte = MittelwertTexte();
    ASSERT_EQ(texte.size(), MittelwertPeriodenAnzahl);
    for (const auto& f : faelle) {
        EXPECT_EQ(texte[f.index], QString::fromLatin1(f.text));
        // The same 48-bit values as the equal entries of the time-base list.
        EXPECT_EQ(MittelwertPeriode(f.index), ZeitbasisWert(f.zeitbasis));
        TBTMittelwert m;
        m.SetTimebase(MittelwertPeriode(f.index));
        EXPECT_EQ(m.Teiler, f.teiler) << f.text;
        m.MWAnz = 2;
        m.Reset();
        SkQuelle q;
        Schaltkreis::Verbinde(q, 0, m, 0);
        int32_t proben = 0;
        long double alt = m.A_Pin[0]->Value;
        for (int32_t t = 0; t < 2 * int32_t(f.teiler) + 1; ++t) {
            // The input rises at every tick so that each sample moves the average and can be
            // counted by the change. With Teiler 2 the samples are 1, 3 and 5, and the two-value
            // average shows 1, 2 and 4.
            q.SetzeWert(0, t + 1);
            m.Takt();
            if (m.A_Pin[0]->Value != alt)
                ++proben;
            alt = m.A_Pin[0]->Value;
        }
        // q is declared after m and is destroyed first, so the connection is cut while both still
        // exist.
        m.E_Pin[0]->ConnectedTo = nullptr;
        EXPECT_EQ(proben, 3) << f.text << ": ticks 1, 1 + Teiler and 1 + 2 Teiler";
    }
}

TEST(Mittelwert, RecordAndValuesOutOfRange)
{
    TBTMittelwert m;
    m.MWAnz = 17;
    m.CBTimebaseIndex = 1;
    m.SetTimebase(MittelwertPeriode(1));
    const QByteArray d = SkSchreibe(m);
    // Raw: the 6 bytes of 0.2, the index as 2 bytes little-endian.
    EXPECT_TRUE(d.contains(QByteArray::fromHex("7ECDCCCCCC4C0100"))) << d.toHex().toStdString();
    TBTMittelwert n;
    ASSERT_TRUE(SkLese(n, d));
    EXPECT_EQ(n.MWAnz, 17);
    EXPECT_EQ(n.CBTimebaseIndex, 1);
    EXPECT_EQ(n.Teiler, 4);

    // Whatever a file holds, the ring and the 16-bit tick count stay in range.
    const struct {
        // A period of zero, a negative one and one shorter than a tick all give 1 tick. 1e6 s
        // would be 20,000,000 ticks and is held at 65535. The sample count is kept between 2 and
        // 1000.
        long double periode;
        int32_t anz;
        uint16_t teiler;
        int32_t anzSoll;
    } faelle[] = {{0, 0, 1, 2}, {-1, -3, 1, 2}, {1e6L, 5000, 65535, 1000}, {0.02L, 1000, 1, 1000}};
    for (const auto& f : faelle) {
        TBTMittelwert a;
        // Period and count are written straight to the fields, bypassing SetTimebase, so that the
        // record carries the bad numbers and the limits must be applied while reading.
        a.Timebase = f.periode;
        a.MWAnz = f.anz;
        TBTMittelwert b;
        ASSERT_TRUE(SkLese(b, SkSchreibe(a)));
        EXPECT_EQ(b.Teiler, f.teiler) << double(f.periode);
        EXPECT_EQ(b.MWAnz, f.anzSoll) << f.anz;
        Schaltkreis s;
        auto& m2 = s.Neu<TBTMittelwert>();
        ASSERT_TRUE(SkLese(m2, SkSchreibe(a)));
        s.Start();
        s.Laufe(3 * 1000, 20); // 60 ticks fill the ring at least once for small counts
        // The input is not connected and reads 0, so the average must stay 0 even after the ring
        // has wrapped.
        EXPECT_EQ(m2.A_Pin[0]->Value, 0);
    }
}

TEST(Mittelwert, DialogRestartsTheAveraging)
{
    SkSprache sprache;
    SkriptDialog dlg;
    dlg.Skript([](TPropSheet& sh) {
        SkriptDialog::Zeile<TComboProp>(sh, QStringLiteral("Abtastrate"))->SetItemIndex(3);
        SkriptDialog::Zeile<TSpinProp>(sh, QStringLiteral("Anzahl der Messwerte zur Bildung des Mittelwertes"))->SetValue(5000);
    }, true);
    TBTMittelwert m;
    // Pretends that one sample has been taken, so that the clearing by the dialog can be seen in
    // both the count and the ring.
    m.MWCount = 1;
    m.MWerte[0] = 4;
    EXPECT_EQ(m.ShowDlg(), 1);
    EXPECT_EQ(m.CBTimebaseIndex, 3);
    EXPECT_EQ(m.Teiler, 20);
    EXPECT_EQ(m.MWAnz, 1000);
    EXPECT_EQ(m.MWCount, 0);
    EXPECT_EQ(m.MWerte[0], 0);
    EXPECT_TRUE(m.ResetFlag);
    EXPECT_EQ(dlg.helpContext, 18435);
    dlg.Skript([](TPropSheet& sh) { SkriptDialog::Zeile<TComboProp>(sh, QStringLiteral("Abtastrate"))->SetItemIndex(0); }, false);
    m.MWCount = 1;
    m.ShowDlg();
    EXPECT_EQ(m.CBTimebaseIndex, 3) << "Cancel keeps the period";
    EXPECT_EQ(m.MWCount, 0) << "but restarts the averaging";
}

// A delay component with its value input and clock wired to one source. The circuit s is declared
// first because q and d are references to objects created in it, and the constructor needs it
// before them.
struct DelayAufbau {
    Schaltkreis s;
    SkQuelle& q;
    TBT_AnalogDelay& d;
    DelayAufbau() : q(s.Quelle(2)), d(s.Neu<TBT_AnalogDelay>())
    {
        Schaltkreis::Verbinde(q, 0, d, 0);
        Schaltkreis::Verbinde(q, 1, d, 1);
    }
    // One clock period: high, then low with the value on "IN".
    void Flanke(long double in)
    {
        // The high pass comes first, as the component reacts to the fall of the clock and needs a
        // high level before it. The new value is put on before the clock drops, so the edge takes
        // it in.
        q.Setze(1, true);
        s.Pass();
        q.SetzeWert(0, in);
        q.Setze(1, false);
        s.Pass();
    }
};

TEST(AnalogDelay, ShowsTheValueOfNEdgesBefore)
{
    DelayAufbau a;
    a.d.setSpeicherAnz(3);
    a.s.Start();
    // With a length of 3 the value of edge k appears at edge k + 3: the first three edges show the
    // empty line, and edge 4 shows 1.
    const long double soll[] = {0, 0, 0, 1, 2, 3, 4, 5};
    for (int k = 0; k < 8; ++k) {
        a.Flanke(k + 1);
        EXPECT_EQ(a.d.A_Pin[0]->Value, soll[k]) << "edge " << k + 1;
        a.q.SetzeWert(0, 99);
        a.s.Pass();
        EXPECT_EQ(a.d.A_Pin[0]->Value, soll[k]) << "holds between edges";
    }
    a.s.Stop();
    a.s.Start();
    // Had the line been kept, the ninth edge would show 6, the value taken in three edges earlier.
    a.Flanke(1);
    EXPECT_EQ(a.d.A_Pin[0]->Value, 0) << "a reset empties the line";

    // An open "|CLK" reads high and never makes an edge.
    Schaltkreis s;
    auto& q = s.Quelle();
    auto& d = s.Neu<TBT_AnalogDelay>();
    // With a length of 1, two edges would be enough to bring the 5 to the output, so ten passes
    // would reveal a false edge.
    d.setSpeicherAnz(1);
    Schaltkreis::Verbinde(q, 0, d, 0);
    q.SetzeWert(0, 5);
    s.Start();
    for (int k = 0; k < 10; ++k)
        s.Pass();
    EXPECT_EQ(d.A_Pin[0]->Value, 0);
    EXPECT_EQ(d.Position, 0);
}

TEST(AnalogDelay, RecordDialogAndCountsOutOfRange)
{
    const struct {
        int32_t gespeichert, gelesen;
    } faelle[] = {{7, 7}, {1000, 1000}, {0, 1}, {-5, 1}, {2'000'000'000, 1000}};
    for (const auto& f : faelle) {
        TBT_AnalogDelay a;
        TBT_AnalogDelay b;
        // The component record, then the count as a file may hold it.
        QByteArray d;
        {
            QBuffer buf(&d);
            buf.open(QIODevice::WriteOnly);
            TWriter w(buf);
            // The qualified call writes the base part alone. The count follows by hand, which
            // allows numbers that the component might not store itself.
            a.TBTZeitBT::WriteToStream(w);
            w.WriteInteger(f.gespeichert);
            w.WriteInteger(int32_t(4711));
            w.FlushBuffer();
        }
        ASSERT_TRUE(SkLese(b, d)) << f.gespeichert;
        EXPECT_EQ(b.SpeicherAnz(), f.gelesen);
        // The line has one place more than the delay: a length of 7 needs 8 places.
        EXPECT_EQ(b.Speicher.size(), size_t(f.gelesen) + 1);
        // Edges beyond the count run round the line without leaving it.
        DelayAufbau x;
        ASSERT_TRUE(SkLese(x.d, d));
        x.s.Start();
        // For the stored counts 0 and -5, read as 1, three edges are already more than the line is
        // long, so the position has to wrap.
        for (int k = 0; k < 3; ++k)
            x.Flanke(k + 1);
        EXPECT_LT(x.d.Position, x.d.SpeicherAnz());
    }
    TBT_AnalogDelay r;
    r.setSpeicherAnz(42);
    TBT_AnalogDelay r2;
    ASSERT_TRUE(SkLese(r2, SkSchreibe(r)));
    EXPECT_EQ(r2.SpeicherAnz(), 42);

    SkSprache sprache;
    SkriptDialog dlg;
    dlg.Skript([](TPropSheet& sh) { SkriptDialog::Zeile<TSpinProp>(sh, QStringLiteral("Verzögerung [x CLK]"))->SetValue(3); }, true);
    // A mark in the line shows whether the dialog emptied it.
    r.Speicher[0] = 5;
    EXPECT_EQ(r.ShowDlg(), 1);
    EXPECT_EQ(r.SpeicherAnz(), 3);
    EXPECT_EQ(r.Speicher[0], 0);
    dlg.Skript({}, false);
    r.Speicher[0] = 5;
    r.Position = 2;
    r.ShowDlg();
    EXPECT_EQ(r.SpeicherAnz(), 3);
    EXPECT_EQ(r.Speicher[0], 0) << "Cancel empties the line as well";
    EXPECT_EQ(r.Position, 0);
}

// Passes at proSekunde per second for ms milliseconds with a square wave of hz on "CLK";
// the output at the end of every gate.
std::vector<long double> freqMessung(double hz, int64_t proSekunde, int64_t ms)
{
    Schaltkreis s;
    auto& q = s.Quelle();
    auto& f = s.Neu<TBTFreqCount>();
    Schaltkreis::Verbinde(q, 0, f, 0);
    s.Start();
    std::vector<long double> werte;
    // QPC_T changes when a gate ends, so comparing it with the last one seen tells when a new
    // result is on the output.
    int64_t altesGate = f.QPC_T;
    s.Laufe(ms, proSekunde, [&] {
        const double t = double(s.ZeitNs()) / 1e9;
        // High in the first half of each period. At 50 Hz, t = 5 ms gives the fraction 0.25 and a
        // high level, t = 15 ms gives 0.75 and a low one. A frequency of 0 keeps the input low.
        q.Setze(0, hz > 0 && std::fmod(t * hz, 1.0) < 0.5);
        if (f.QPC_T != altesGate) {
            werte.push_back(f.A_Pin[0]->Value);
            altesGate = f.QPC_T;
        }
    });
    return werte;
}

TEST(Frequenzzaehler, CountsBelowAndMeasuresPeriodsAbove100Hz)
{
    // 50 Hz: the rising edges of each gate; the first gate starts with the signal.
    for (long double f : freqMessung(50, 1000, 5200)) {
        EXPECT_GE(f, 50);
        EXPECT_LE(f, 51);
    }
    // Four passes per period are two high and two low, so no edge is missed. 5200 ms hold five
    // complete gates of about one second.
    const auto kHz = freqMessung(1000, 4000, 5200);
    ASSERT_EQ(kHz.size(), 5u);
    for (long double f : kHz)
        EXPECT_NEAR(double(f), 1000, 1);
    const auto hz250 = freqMessung(250, 4000, 3200);
    EXPECT_NEAR(double(hz250.back()), 250, 0.5);
}

TEST(Frequenzzaehler, NoSignalReadsZero)
{
    // Held low, open (reads high), and a signal that stops: 0 from the first gate without edges.
    EXPECT_EQ(freqMessung(0, 1000, 3200), std::vector<long double>(3, 0));
    Schaltkreis s;
    auto& f = s.Neu<TBTFreqCount>();
    s.Start();
    s.Laufe(2200, 1000);
    EXPECT_EQ(f.A_Pin[0]->Value, 0);

    Schaltkreis t;
    auto& q = t.Quelle();
    auto& g = t.Neu<TBTFreqCount>();
    Schaltkreis::Verbinde(q, 0, g, 0);
    t.Start();
    bool pegel = false;
    // The level flips at each pass, so two passes make one period and 2000 passes per second give
    // 1000 Hz.
    t.Laufe(2000, 2000, [&] { q.Setze(0, pegel = !pegel); });
    EXPECT_NEAR(double(g.A_Pin[0]->Value), 1000, 1);
    // Without the callback the level no longer changes. The run is longer than two gates, so at
    // least one complete gate passes without an edge.
    t.Laufe(2100, 2000);
    EXPECT_EQ(g.A_Pin[0]->Value, 0);
}

TEST(Messglieder, ClassesPinsAndSymbols)
{
    // The classes must be registered before they can be created by name or found on a library
    // page.
    RegisterAnalogBauteile();
    SkSprache sprache;
    struct Fall {
        const char* klasse;
        const char* praefix;
        const char* bibo;
        int32_t hilfe;
        bool dialog, takt;
        std::vector<const char*> ein;
        const char* aus;
    };
    const Fall faelle[] = {
        {"TBTMittelwert", "MW", "Mittelwert", 18435, true, true, {"E"}, "A"},
        {"TBT_AnalogDelay", "ADL", "Analogverzögerung", 18427, true, false, {"IN", "|CLK"}, "OUT"},
        {"TBTFreqCount", "FC", "Frequenzzähler", 18510, false, false, {"CLK"}, "f"},
    };
    ASSERT_TRUE(SkGuiApplication());
    for (const Fall& f : faelle) {
        std::unique_ptr<TBauteil> b(BauteilKlassen().Create(QString::fromLatin1(f.klasse)));
        auto* z = dynamic_cast<TIOBauteil*>(b.get());
        ASSERT_NE(z, nullptr) << f.klasse;
        EXPECT_EQ(z->Praefix, QString::fromLatin1(f.praefix));
        EXPECT_EQ(z->BiboName(), QString::fromUtf8(f.bibo));
        EXPECT_EQ(z->HelpContext, f.hilfe);
        EXPECT_EQ(z->HasteDialog, f.dialog);
        EXPECT_EQ(z->WillsteTakt, f.takt);
        ASSERT_EQ(z->EingangsAnz(), int32_t(f.ein.size()));
        for (size_t i = 0; i < f.ein.size(); ++i)
            EXPECT_EQ(z->E_Pin[i]->Text.str(), QString::fromLatin1(f.ein[i]));
        EXPECT_EQ(z->A_Pin[0]->Text.str(), QString::fromLatin1(f.aus));
        bool aufSeite = false;
        for (const auto& seite : BiboSeiten())
            aufSeite |= seite.Klassen.contains(QString::fromLatin1(f.klasse));
        EXPECT_TRUE(aufSeite) << f.klasse;
        std::unique_ptr<TBauteil> c(BauteilKlassen().Create(QString::fromLatin1(f.klasse)));
        // The record is read by a second object created by name.
        ASSERT_TRUE(SkLese(*c, SkSchreibe(*b))) << f.klasse;
        z->Markieren(true);
        QImage bild(300, 300, QImage::Format_RGB32);
        bild.fill(Qt::white);
        QPainter p(&bild);
        // Moves the middle of the body to the centre of the 300 x 300 image, so the symbol is not
        // cut off at the edge.
        p.translate(150 - (z->Gehaeuse.Left + z->Gehaeuse.Right) / 2, 150 - (z->Gehaeuse.Top + z->Gehaeuse.Bottom) / 2);
        z->Paint(p);
        p.end();
        int rot = 0;
        // A selected component is drawn with pure red parts. Counting these pixels shows that the
        // symbol was painted at all, without fixing its exact look.
        for (int y = 0; y < bild.height(); ++y)
            for (int x = 0; x < bild.width(); ++x)
                rot += bild.pixel(x, y) == qRgb(255, 0, 0);
        EXPECT_GT(rot, 20) << f.klasse;
    }
    sprache.Setze(1);
    EXPECT_EQ(TBTMittelwert().Praefix, QStringLiteral("MV"));
    EXPECT_EQ(TBTFreqCount().BiboName(), QStringLiteral("Frequency\rcounter"));
    sprache.Setze(2);
    EXPECT_EQ(TBTMittelwert().Praefix, QStringLiteral("VM"));
    EXPECT_EQ(TBT_AnalogDelay().BiboName(), QStringLiteral("Délai analogique"));
}

} // namespace
