/*
 * Implements three recorder components that carry values from circuit pins to a plotting element
 * on the front panel: a plotter over time, an X/Y plotter and a pen plotter. Simuliere reads the
 * inputs in each pass, and the inputs whose names begin with "|" act when they go from high to
 * low, which is why the previous level is kept between passes. The time plotter makes its own
 * sampling tick from the performance counter inside Simuliere, while the other two do periodic
 * work in Takt. Each component holds a typed pointer to its element and tests it before use, since
 * the element may be absent. Reset sets the remembered levels, so it belongs before the first
 * pass.
 */
#include "panel/schreiberbauteile.h"

#include "base/propdialog.h"
#include "base/proprows.h"
#include "base/translate.h"
#include "base/typedstream.h"
#include "core/bauteilhilfen.h"
#include "core/klassenregister.h"
#include "core/sharedhelpers.h"
#include "panel/instrumentbauteile.h"
#include "panel/elementklassen.h"
#include "panel/recorders/datenordner.h"
#include "panel/recorders/fpgraf.h"
#include "panel/recorders/fpxy.h"
#include "panel/recorders/graf.h"
#include "panel/recorders/raster.h"
#include "panel/recorders/stiftplotter.h"
#include "platform/clock.h"

#include <QDateTime>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QToolButton>
#include <algorithm>
#include <cmath>

namespace {

const TBauteilZeile schreiberKlassen[] = {
    {"TBTGraf", &NeuesBauteil<TBTGraf>, "Schreiber.bib"},
    {"TBTXY", &NeuesBauteil<TBTXY>, "Schreiber.bib"},
    {"TBTStiftplotter", &NeuesBauteil<TBTStiftplotter>, "Schreiber.bib"},
};

// Sheet units: axes with arrow heads around the middle of the box.
void schreiberAchsen(QPainter& c, const TIOBauteil& B, const QString& Text, QColor TextFarbe)
{
    const QRect g(QPoint(B.Gehaeuse.Left, B.Gehaeuse.Top), QPoint(B.Gehaeuse.Right, B.Gehaeuse.Bottom));
    const QPoint m = g.center();
    // The arms reach a third of the shorter side from the middle: a box 90 by 60 gives a = 20, so
    // each axis is 40 long and the caption 10 pixels high.
    const int a = std::min(g.width(), g.height()) / 3;
    c.save();
    c.setPen(QPen(SymbolFarbe(B), 2));
    const QPoint ursprung(m.x() - a, m.y() + a);
    c.drawLine(ursprung, QPoint(m.x() - a, m.y() - a));
    c.drawLine(ursprung, QPoint(m.x() + a, m.y() + a));
    c.drawLine(QPoint(m.x() - a, m.y() - a), QPoint(m.x() - a - 4, m.y() - a + 8));
    c.drawLine(QPoint(m.x() - a, m.y() - a), QPoint(m.x() - a + 4, m.y() - a + 8));
    c.drawLine(QPoint(m.x() + a, m.y() + a), QPoint(m.x() + a - 8, m.y() + a - 4));
    c.drawLine(QPoint(m.x() + a, m.y() + a), QPoint(m.x() + a - 8, m.y() + a + 4));
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(std::max(8, a / 2));
    f.setBold(true);
    f.setItalic(TextFarbe == Qt::gray);
    c.setFont(f);
    c.setPen(TextFarbe);
    c.drawText(QRect(g.left(), g.top() + 4, g.width(), a), Qt::AlignHCenter | Qt::AlignTop, Text);
    c.restore();
}

// A voltage 0..5 V as a colour channel or fade strength, limited to 0..Max; not a number is 0.
uint8_t schreiberKanal(long double v, int Max)
{
    // 2.5 V gives 127.5, which rounds to 128 in the default rounding mode; 5 V gives 255, or 254
    // where Max is 254.
    long double c = v / 5 * 255;
    // Written as a negated comparison because every comparison with NaN is false; c < 0 would let
    // NaN through to the integer cast.
    if (!(c >= 0))
        c = 0;
    if (c > Max)
        c = Max;
    return uint8_t(std::nearbyint(double(c)));
}

} // namespace

void RegisterSchreiberBauteile()
{
    RegisterBauteile(schreiberKlassen);
    RegisterFPGraf();
    RegisterFPXY();
    RegisterStiftplotter();
    RegisterInstrumentBauteile(); // oscilloscope and logic analyser, on the same page
}

// --- TBTGraf ---

TBTGraf::TBTGraf()
{
    SetKlassenName(QStringLiteral("TBTGraf"));
    FrontplattenTyp = QStringLiteral("TFPGraf");
    Praefix = QStringLiteral("YT");
    HelpContext = 18065;
    HasteDialog = true;
    SetAllowPlayback(false);
}

// The callbacks capture this component, so they are cleared in case the element outlives it.
TBTGraf::~TBTGraf()
{
    if (TFPGraf* g = fGraf.data())
        g->OnTimeBaseChanged = g->OnREC = g->OnPlay = g->OnStop = nullptr;
}

TFPGraf* TBTGraf::Graf() const { return fGraf.data(); }

QString TBTGraf::BiboName() const { return SprachText("Y(t)-Schreiber", "Y(t)-plotter", "Plotteur Y(t)"); }

// The play input is appended as number 6, so inputs 0 to 5 keep their meaning in both modes. The
// names are set again because the number of pins has changed.
void TBTGraf::SetAllowPlayback(bool B)
{
    fAllowPlayback = B;
    SetEingangsAnz(B ? 7 : 6);
    SetAusgangsAnz(B ? 6 : 0);
    ErsetzeEingangsnamen();
    ErsetzeAusgangsnamen();
}

void TBTGraf::ErsetzeEingangsnamen()
{
    static const char* const namen[] = {"|REC", "|STP", "E1", "E2", "E3", "E4", "|PLY"};
    for (size_t i = 0; i < E_Pin.size() && i < std::size(namen); ++i)
        E_Pin[i]->Text = QString::fromLatin1(namen[i]);
}

void TBTGraf::ErsetzeAusgangsnamen()
{
    // With six outputs "O1" lands on pin 5, "O4" on pin 2, "PLY" on pin 1 and "REC" on pin 0.
    // Simuliere and HiTakt write to these same numbers, so a change of order here has to be made
    // there too.
    static const char* const namen[] = {"O1", "O2", "O3", "O4", "PLY", "REC"};
    const size_t n = A_Pin.size();
    for (size_t k = 0; k < n && k < std::size(namen); ++k)
        A_Pin[n - 1 - k]->Text = QString::fromLatin1(namen[k]); // output k sits at count - 1 - k
}

void TBTGraf::WriteToStream(TWriter& w)
{
    TBTFront::WriteToStream(w);
    // The flag follows the base data, and ReadFromStream has to take it from the same place.
    w.WriteBoolean(fAllowPlayback);
}

void TBTGraf::ReadFromStream(TReader& r, uint8_t Version)
{
    TBTFront::ReadFromStream(r, Version);
    // Streams below version 40 do not hold the flag; reading it anyway would consume a byte that
    // belongs to whatever comes next.
    const bool playback = Version >= 40 ? r.ReadBoolean() : false;
    // The pins must be the ones the flag gives: the passes read exactly those.
    PinAnzahlPruefen(*this, playback ? 7 : 6, playback ? 6 : 0);
    // Assigned directly instead of through SetAllowPlayback, because the pins have already come
    // from the stream and have just been checked against the flag.
    fAllowPlayback = playback;
    ErsetzeEingangsnamen();
    ErsetzeAusgangsnamen();
}

void TBTGraf::SetFrontplattenPointer(TFrontElement* P)
{
    // The old element is released before the new one is bound; otherwise it would go on steering
    // this component through its callbacks.
    if (TFPGraf* alt = fGraf.data())
        alt->OnTimeBaseChanged = alt->OnREC = alt->OnPlay = alt->OnStop = nullptr;
    TBTFront::SetFrontplattenPointer(P);
    // Null for no element as well as for one of another type; the component then has nothing to
    // record to.
    fGraf = dynamic_cast<TFPGraf*>(P);
    TFPGraf* g = fGraf.data();
    if (!g)
        return;
    g->InitWindow();
    g->OnTimeBaseChanged = [this] { OnTimeBaseChanged(); };
    g->OnREC = [this] { OnREC(); };
    g->OnPlay = [this] { OnPlay(); };
    g->OnStop = [this] { OnStop(); };
}

void TBTGraf::OnTimeBaseChanged()
{
    // TimeBase is the time between samples in seconds. ScrollPixels becomes the number of samples
    // in about 0.1 s, so that the picture scrolls some ten times a second: 0.01 s gives 10, 1 s
    // gives 0 and is raised to 1, 0.0001 s gives 1000 and is limited to 255.
    if (TFPGraf* g = fGraf.data())
        TimeBase = g->TimeBase;
    if (!(TimeBase > 0))
        TimeBase = 0.1L;
    const long double s = std::nearbyint(double(0.1L / TimeBase));
    ScrollPixels = uint8_t(std::clamp<long double>(s, 1, 255));
    // One short of the limit, so the next sample recorded scrolls at once.
    RefreshCount = uint16_t(ScrollPixels - 1);
}

void TBTGraf::SimulationStart()
{
    TBTFront::SimulationStart();
    TFPGraf* g = fGraf.data();
    if (!g)
        return;
    // GraphLoaded is decided anew at each start. While it is true, Reset leaves the element alone,
    // which keeps the loaded curves.
    g->GraphLoaded = false;
    if (!g->LoadFile.isEmpty()) {
        QString datei = FindDataFile(g->LoadFile);
        // If the path as stored leads nowhere, the bare file name is tried in the data folder. If
        // that is missing too, the run starts without a loaded graph and without a message.
        if (!QFileInfo(datei).isFile())
            datei = DatenOrdner() + QFileInfo(g->LoadFile).fileName();
        if (QFileInfo(datei).isFile()) {
            QString fehler;
            if (g->LoadFromFile(datei, &fehler))
                g->GraphLoaded = true;
            else
                SchreiberMeldung(g, fehler);
        }
    }
    if (QToolButton* play = g->Bedienteil->Knopf(13))
        play->setVisible(fAllowPlayback);
    const QList<QAction*> punkte = g->PopupMenu->actions();
    if (punkte.size() > 1)
        punkte[1]->setVisible(fAllowPlayback);
}

void TBTGraf::SimulationStop()
{
    // Held only during the base call: a Reset that happens within it then leaves the recorded
    // curves standing after the run.
    fLaufEnde = true;
    TBTFront::SimulationStop();
    fLaufEnde = false;
}

void TBTGraf::Reset()
{
    // Stopping comes first, because it may save the recording, and the element's Reset below must
    // not run before that.
    OnStop();
    if (TFPGraf* g = fGraf.data()) {
        if (!g->GraphLoaded && !fLaufEnde) {
            g->TimeBase = double(TimeBase);
            g->Reset();
        }
    }
    Count = 0;
    MinuteCount = 0;
    RefreshCount = 0;
    // Entry i belongs to input 2 + i, that is E1 to E4. HiTakt relies on this snapshot, so a
    // channel counts as connected according to its state at the last reset.
    for (size_t i = 0; i < Angeschlossen.size(); ++i)
        Angeschlossen[i] = 2 + i < E_Pin.size() && (E_Pin[2 + i]->Belegt || E_Pin[2 + i]->ConnectedTo);
    // With the levels remembered as low, an input that is low from the start triggers nothing; it
    // must go high once before its fall counts.
    AltREC = AltPlay = AltStop = false;
}

void TBTGraf::Simuliere()
{
    // The outputs are written before the inputs are examined, so a start or stop made in this pass
    // shows on them in the next one.
    if (fAllowPlayback) {
        SetBoolean(1, Playing);
        SetBoolean(0, Running && !Playing);
    }
    const bool rec = GetBoolean(0), stp = GetBoolean(1);
    // Stop is handled before record and play. If "|STP" and "|REC" fall in the same pass, the old
    // run ends and a new one begins. If "|REC" and "|PLY" fall together, recording wins, because
    // Running is already true when play is tested.
    if (Running && !stp && AltStop)
        OnStop();
    if (!Running && !rec && AltREC)
        OnREC();
    bool ply = false;
    if (fAllowPlayback) {
        ply = GetBoolean(6);
        if (!Running && !ply && AltPlay)
            OnPlay();
    }
    AltREC = rec;
    AltStop = stp;
    AltPlay = ply;
    if (Running)
        taktImPass();
}

void TBTGraf::status(const QString& Text, Qt::GlobalColor Farbe)
{
    // There is no null test here: the callers must have made sure that the element exists.
    TFPGraf* g = fGraf.data();
    QLabel* l = g->Bedienteil->StatusLabel;
    l->setText(Text);
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, Farbe);
    l->setPalette(p);
}

int32_t TBTGraf::TaktMs() const
{
    // 0.01 s gives 10 ms and 0.0001 s is raised to 1 ms. Above 60 s the tick stays at one minute,
    // and HiTakt counts the minutes up to the sample.
    return TimeBase > 60 ? 60000 : int32_t(std::max<long double>(1, std::nearbyint(double(TimeBase * 1000))));
}

void TBTGraf::taktStarten()
{
    MinuteCount = 0;
    // At 10,000,000 counts per second and a 10 ms tick this is 10,000 * 10 = 100,000 counts. The
    // minimum of 1 matters because taktImPass divides by it.
    fTaktDauer = std::max<int64_t>(1, platform::perfFrequency() / 1000 * TaktMs());
    fTaktStart = platform::passCounter();
    fTakteGemacht = 0;
    fNaechsterTakt = fTaktStart + fTaktDauer;
    fUngelesen = 0;
    fPaesse = fLesungPass = 0;
    fLesungZeit = fTaktStart;
}

void TBTGraf::taktImPass()
{
    // Reading the clock costs as much as a pass of a small circuit. After a reading, a quarter of
    // the passes that the rate since the last one leaves until the next tick go by unread: at a
    // steady rate the tick is still taken in its first pass, and only passes turning more than
    // eight times slower at once can make it miss its tick. A sample is labelled with the tick
    // its reading falls in, so a tick may be left out, but no value is put at another time.
    ++fPaesse;
    if (fUngelesen > 0) {
        --fUngelesen;
        return;
    }
    const int64_t jetzt = platform::passCounter();
    const int64_t paesse = fPaesse - fLesungPass, zeit = jetzt - fLesungZeit;
    fLesungPass = fPaesse;
    fLesungZeit = jetzt;
    if (jetzt >= fNaechsterTakt) {
        // Tick k falls due k durations after the start.
        const int64_t faellig = (jetzt - fTaktStart) / fTaktDauer;
        // With a start at 0, a duration of 100, one tick done and a reading of 350, tick 3 is due:
        // tick 2 is skipped, tick 3 is taken now and the next falls at 400. Counting from the
        // start rather than from the last reading keeps delays from adding up.
        if (faellig - 1 > fTakteGemacht)
            takteAuslassen(faellig - 1 - fTakteGemacht);
        fTakteGemacht = faellig;
        fNaechsterTakt = fTaktStart + (faellig + 1) * fTaktDauer;
        HiTakt();
    }
    // If the last 1000 passes took 100 counts and 400 counts remain, about 4000 passes are left
    // and 1000 go unread. When the counter has not moved there is no rate to divide by, and the
    // next pass simply reads again.
    if (zeit > 0 && paesse > 0) {
        const double bisTakt = double(fNaechsterTakt - jetzt) * double(paesse) / double(zeit);
        fUngelesen = int64_t(std::min(bisTakt / 4, double(1 << 20)));
    }
}

void TBTGraf::takteAuslassen(int64_t Anzahl)
{
    // Above 60 s a tick is a minute and every m-th one takes the sample.
    const int64_t m = TimeBase > 60 ? std::max<int64_t>(1, int64_t(std::ceil(double(TimeBase / 60) - 1e-9))) : 1;
    // Skipped ticks still move the counters, so later samples keep their true time. At a time base
    // of 150 s, m is 3; with MinuteCount 1 and 4 skipped ticks, 5 minutes make one sample and
    // leave MinuteCount at 2. At 60 s or less, m is 1 and each skipped tick is a sample. The small
    // amount taken off before rounding up stops a rounding error from adding a minute to a whole
    // multiple.
    const int64_t minuten = MinuteCount + Anzahl;
    const int64_t proben = minuten / m;
    MinuteCount = int32_t(minuten % m);
    Count = int32_t(std::min<int64_t>(Count + proben, INT32_MAX));
    if (Playing)
        PlayPosition = int32_t(std::min<int64_t>(PlayPosition + proben, INT32_MAX));
}

void TBTGraf::OnREC()
{
    TFPGraf* g = fGraf.data();
    if (!g)
        return;
    // A run in progress is ended first, with its saving, before Reset prepares the new one.
    if (Running)
        OnStop();
    Reset();
    // Has to precede taktStarten, which derives the tick length from TimeBase and fixes it for the
    // run.
    g->SetTimebaseFromIndex();
    taktStarten();
    Running = true;
    Playing = false;
    PlayPosition = int32_t(g->IndexAb(g->LeftIndex()));
    g->SetRunning(true);
    status(QStringLiteral("REC"), Qt::red);
    // A day count with its zero at 30 December 1899: milliseconds since 1970 become days, and
    // 25569 is the number of days between the two dates. Midnight UTC on 2 January 1970 gives
    // 25570.
    g->Graf->SetStartZeit(QDateTime::currentDateTime().toMSecsSinceEpoch() / 86400000.0 + 25569.0);
}

void TBTGraf::OnPlay()
{
    TFPGraf* g = fGraf.data();
    if (!g || !fAllowPlayback || Playing)
        return;
    // Playing must still be false here, since OnStop saves only a recording. Unlike OnREC there is
    // no Reset, as the curves are what is to be played.
    if (Running)
        OnStop();
    Playing = true;
    g->Playing = true;
    g->SetTimebaseFromIndex();
    taktStarten();
    Running = true;
    PlayPosition = int32_t(g->IndexAb(g->LeftIndex()));
    g->SetRunning(true);
    status(QStringLiteral("PLAY"), Qt::darkGreen);
}

QString TBTGraf::SpeicherName() const
{
    const TFPGraf* g = fGraf.data();
    if (!g)
        return QString();
    QString name = g->OverwriteFile ? g->SaveFile + QStringLiteral(".GRF")
                                    : g->SaveFile + QLatin1Char(' ') + DatumZeitFuerDatei(QDateTime::currentDateTime()) +
                                          QStringLiteral(".GRF");
    // The replacement covers the whole name, SaveFile included, because Windows does not allow a
    // colon in a file name.
    return name.replace(QLatin1Char(':'), QLatin1Char('.'));
}

void TBTGraf::OnStop()
{
    TFPGraf* g = fGraf.data();
    // Calls while nothing runs end here, so Reset and OnREC can call this without checking first.
    if (!Running || !g)
        return;
    PlayPosition = int32_t(g->IndexAb(g->LeftIndex()));
    g->SetRunning(false);
    status(QStringLiteral("STOP"), Qt::black);
    // Playback changes no samples and is not saved. The test needs Playing as it was during the
    // run, so both flags are cleared only at the end.
    if (!g->SaveFile.isEmpty() && !Playing) {
        const QString name = SpeicherName();
        const QString pfad = DatenDatei(name);
        QString fehler;
        if (pfad.isEmpty()) {
            // An empty path means the name was refused. The refused name is remembered, so
            // stopping again under the same name does not repeat the message.
            if (fAbgelehnt != name) {
                fAbgelehnt = name;
                SchreiberMeldung(g, SprachText("Die Datei \"%1\" läge nicht im Ordner Data und wird nicht geschrieben.",
                                               "The file \"%1\" would not lie in the Data folder and is not written.",
                                               "Le fichier \"%1\" ne serait pas dans le dossier Data et n'est pas écrit.")
                                        .arg(name));
            }
        } else if (!g->SaveToFile(pfad, &fehler)) {
            SchreiberMeldung(g, SprachText("Aufzeichnung nicht gespeichert: %1", "Recording not saved: %1",
                                           "Enregistrement non sauvegardé: %1")
                                    .arg(fehler));
        }
    }
    Running = false;
    Playing = false;
}

void TBTGraf::HiTakt()
{
    TFPGraf* g = fGraf.data();
    if (!Running || !g)
        return;
    // At 150 s the comparisons are with 60, 120 and 180: two ticks only count, the third takes the
    // sample. takteAuslassen has to agree with this rule.
    if (TimeBase > 60 && TimeBase > (MinuteCount + 1) * 60.0L) {
        ++MinuteCount; // the timer fires every minute; the sample is due later
        return;
    }
    if (!Playing) {
        bool neu = false;
        for (int i = 0; i < 4; ++i) {
            if (!Angeschlossen[size_t(i)])
                continue;
            const long double v = GetExtended(2 + i);
            if (fAllowPlayback)
                SetExtended(5 - i, v);
            // The time comes from the sample number, not from the clock: at 0.01 s, sample 250
            // lies at 2.5 s. Count rises even when no channel is connected.
            g->AddKurvenPunkt(i, double(TimeBase * Count), double(v));
            neu = true;
            MinuteCount = 0;
        }
        ++Count;
        ++RefreshCount;
        // At 0.01 s this holds for every tenth sample. The counter starts over even if nothing new
        // was drawn.
        if (RefreshCount >= ScrollPixels) {
            if (neu)
                g->ScrollToLast(ScrollPixels);
            RefreshCount = 0;
        }
        return;
    }
    // A negative start would turn into a huge index in the conversion to size_t, and no channel
    // would have a sample there.
    if (PlayPosition < 0)
        PlayPosition = 0;
    bool gefunden = false;
    int64_t nummer = 0; // of the sample played, by its time
    for (int k = 0; k < 4; ++k) {
        const auto& liste = g->Messwerte[size_t(k)];
        // The channels may differ in length; one that has ended is passed over and its output is
        // not written again.
        if (liste.size() <= size_t(PlayPosition))
            continue;
        const TKurvenpunkt& p = liste[size_t(PlayPosition)];
        if (fAllowPlayback)
            SetExtended(5 - k, p.yValue);
        if (k == 0)
            g->Graf->PlayCursor->move(g->Graf->Raster->xPixelPos(p.xValue), 0);
        // The first channel with a sample at this position supplies the number that is compared
        // with the right edge below.
        if (!gefunden)
            nummer = g->ProbenNummer(p.xValue);
        gefunden = true;
        MinuteCount = 0;
    }
    // Playback ends when no channel has a sample here or the sample lies beyond the right edge. It
    // goes through the element's callback, which leads back to OnStop.
    if ((!gefunden || g->RightIndex() < nummer) && g->OnStop)
        g->OnStop();
    ++PlayPosition;
    ++Count;
}

int32_t TBTGraf::ShowDlg()
{
    Default_Dlg->Caption = getName();
    Default_Dlg->HelpContext = HelpContext;
    TPropSheet& s = Default_Dlg->PropScrollBox();
    // The dialog works on copies, so any result other than 1 leaves the component as it was.
    QString name = getName();
    bool playback = fAllowPlayback;
    s.AddCaptionProp(Translate(QStringLiteral("Optionen")));
    s.AddEditProp(Translate(QStringLiteral("Name")), &name, 0, 120);
    s.AddCheckProp(Translate(QStringLiteral("Wiedergabe")), &playback);
    const int32_t ergebnis = Default_Dlg->ShowModal();
    if (ergebnis == 1) {
        if (name != getName())
            setName(name);
        // Called only on a real change, because it sets the pin counts anew.
        if (playback != fAllowPlayback)
            SetAllowPlayback(playback);
    }
    return ergebnis;
}

void TBTGraf::Paint(QPainter& aCanvas)
{
    TGrundBT::Paint(aCanvas);
    schreiberAchsen(aCanvas, *this, QStringLiteral("Y( t )"), Qt::gray);
    const QRect g(QPoint(Gehaeuse.Left, Gehaeuse.Top), QPoint(Gehaeuse.Right, Gehaeuse.Bottom));
    const QPoint m = g.center();
    const int a = std::min(g.width(), g.height()) / 3;
    aCanvas.save();
    // The red and blue lines are a fixed drawing for the symbol, not recorded data; their points
    // are fractions of a, so they scale with the box.
    aCanvas.setPen(QPen(Qt::red, 2));
    aCanvas.drawLine(m.x() - a, m.y() + a / 2, m.x(), m.y() - a / 3);
    aCanvas.drawLine(m.x(), m.y() - a / 3, m.x() + a, m.y() + a / 4);
    aCanvas.setPen(QPen(Qt::blue, 2));
    aCanvas.drawLine(m.x() - a, m.y(), m.x() + a / 2, m.y() + a / 2);
    aCanvas.drawLine(m.x() + a / 2, m.y() + a / 2, m.x() + a, m.y() - a / 2);
    aCanvas.restore();
}

// --- TBTXY ---

TBTXY::TBTXY()
{
    SetKlassenName(QStringLiteral("TBTXY"));
    SetEingangsAnz(4);
    SetAusgangsAnz(0);
    FrontplattenTyp = QStringLiteral("TFPXY");
    Praefix = QStringLiteral("XY");
    HelpContext = 18070;
    // Set by the two components here that implement Takt; the time plotter does its own timing
    // instead.
    WillsteTakt = true;
    ErsetzeEingangsnamen();
}

TFPXY* TBTXY::XY() const { return fXY.data(); }

QString TBTXY::BiboName() const { return SprachText("X/Y-Schreiber", "X/Y plotter", "Plotteur X/Y"); }

void TBTXY::ErsetzeEingangsnamen()
{
    static const char* const namen[] = {"Xin", "Yin", "|Add", "|RST"};
    for (size_t i = 0; i < E_Pin.size() && i < std::size(namen); ++i)
        E_Pin[i]->Text = QString::fromLatin1(namen[i]);
}

void TBTXY::ReadFromStream(TReader& r, uint8_t Version)
{
    TBTFront::ReadFromStream(r, Version);
    EingangsAnzahlPruefen(*this, 3, 4);
    // The pins are checked against the count as stored, 3 or 4, and only then is a fourth input
    // added.
    PinAnzahlPruefen(*this, EingangsAnz(), 0);
    if (EingangsAnz() == 3)
        SetEingangsAnz(4); // stored before the reset input existed
    ErsetzeEingangsnamen();
}

void TBTXY::SetFrontplattenPointer(TFrontElement* P)
{
    TBTFront::SetFrontplattenPointer(P);
    fXY = dynamic_cast<TFPXY*>(P);
}

void TBTXY::Reset()
{
    // The element's own add request takes the same path as a fall of "|Add". The callback is set
    // at reset, not when the element is bound.
    if (TFPXY* e = fXY.data())
        e->OnAdd = [this](TFPXY*) { OnAdd(); };
    AddAlt = RSTAlt = false;
}

void TBTXY::Simuliere()
{
    const bool add = GetBoolean(2), rst = GetBoolean(3);
    // Cleared first, so a point added in the same pass stays.
    if (RSTAlt && !rst)
        if (TFPXY* e = fXY.data())
            e->Reset();
    if (AddAlt && !add)
        OnAdd();
    AddAlt = add;
    RSTAlt = rst;
}

void TBTXY::OnAdd()
{
    // The point is taken from the inputs at the moment of the call, so X and Y should already be
    // settled when "|Add" falls.
    if (TFPXY* e = fXY.data())
        e->ReplaceKurvenPunkt(double(GetExtended(0)), double(GetExtended(1)));
}

void TBTXY::Takt()
{
    // Passes on the present input values between the points, without adding one to the curve.
    if (TFPXY* e = fXY.data())
        e->SetShape(double(GetExtended(0)), double(GetExtended(1)));
}

void TBTXY::Paint(QPainter& aCanvas)
{
    TGrundBT::Paint(aCanvas);
    schreiberAchsen(aCanvas, *this, QStringLiteral("X/Y"), SymbolFarbe(*this));
    const QRect g(QPoint(Gehaeuse.Left, Gehaeuse.Top), QPoint(Gehaeuse.Right, Gehaeuse.Bottom));
    const QPoint m = g.center();
    const int a = std::min(g.width(), g.height()) / 3;
    aCanvas.save();
    aCanvas.setPen(QPen(QColor(0xE0, 0xC0, 0), 2));
    // Qt counts arc angles in sixteenths of a degree, so this is three quarters of a circle,
    // counterclockwise from the right.
    aCanvas.drawArc(QRect(m.x() - a / 2, m.y() - a / 3, a, a), 0, 16 * 270);
    aCanvas.restore();
}

// --- TBTStiftplotter ---

TBTStiftplotter::TBTStiftplotter()
{
    SetKlassenName(QStringLiteral("TBTStiftplotter"));
    SetEingangsAnz(14);
    SetAusgangsAnz(0);
    FrontplattenTyp = QStringLiteral("TStiftplotter");
    Praefix = QStringLiteral("PLOT");
    HelpContext = 18081;
    WillsteTakt = true;
    ErsetzeEingangsnamen();
}

TStiftplotter* TBTStiftplotter::Plotter() const { return fPlotter.data(); }

QString TBTStiftplotter::BiboName() const { return SprachText("Stiftplotter", "Pen plotter", "Plotteur"); }

void TBTStiftplotter::ErsetzeEingangsnamen()
{
    // The position in this table is the input number that Simuliere reads, for example 6 for "D/U"
    // and 13 for "|RST".
    static const char* const namen[] = {"X", "Y", "OX", "OY", "RX", "RY", "D/U", "PW", "R", "G", "B", "FAD", "CRS", "|RST"};
    for (size_t i = 0; i < E_Pin.size() && i < std::size(namen); ++i)
        E_Pin[i]->Text = QString::fromLatin1(namen[i]);
}

void TBTStiftplotter::ReadFromStream(TReader& r, uint8_t Version)
{
    TBTFront::ReadFromStream(r, Version);
    PinAnzahlPruefen(*this, 14, 0);
    ErsetzeEingangsnamen();
}

void TBTStiftplotter::SetFrontplattenPointer(TFrontElement* P)
{
    TBTFront::SetFrontplattenPointer(P);
    fPlotter = dynamic_cast<TStiftplotter*>(P);
}

void TBTStiftplotter::Simuliere()
{
    TStiftplotter* p = fPlotter.data();
    const bool rst = GetBoolean(13);
    if (p) {
        p->xValue = GetExtended(0);
        p->yValue = GetExtended(1);
        long double rx = GetExtended(4), ry = GetExtended(5);
        // A factor of 0 would shrink the range to nothing, so it counts as 1.
        if (rx == 0)
            rx = 1;
        if (ry == 0)
            ry = 1;
        const long double ox = GetExtended(2), oy = GetExtended(3);
        // The range is 20 units wide times the factor, shifted against the offset: rx = 2 and ox =
        // 5 give -25 to 15.
        p->xMin = -10 * rx - ox;
        p->xMax = 10 * rx - ox;
        p->yMin = -10 * ry - oy;
        p->yMax = 10 * ry - oy;
        p->PenDown = GetBoolean(6);
        const bool crs = GetBoolean(12);
        // Equality means that the marker is in the wrong state, so setVisible is called only on a
        // change and not in each pass. isHidden reports the widget's own setting, even while its
        // parent is not shown.
        if (p->Shape->isHidden() == crs)
            p->Shape->setVisible(crs);
        p->Red = schreiberKanal(GetExtended(8), 255);
        p->Green = schreiberKanal(GetExtended(9), 255);
        p->Blue = schreiberKanal(GetExtended(10), 255);
        p->FadeTime = schreiberKanal(GetExtended(11), 254);
        long double w = GetExtended(7);
        // Negative widths and NaN become 0; together with the upper limit of 50 this keeps the
        // value within a byte.
        if (!(w >= 0))
            w = 0;
        p->PenW = uint8_t(std::nearbyint(double(std::min<long double>(w, 50))));
        // Comes after range, pen, colour and width, so that the move uses the values of this pass.
        // The clearing below follows the move.
        p->newPosition();
        if (RSTAlt && !rst)
            p->Reset();
    }
    RSTAlt = rst;
}

void TBTStiftplotter::Takt()
{
    if (TStiftplotter* p = fPlotter.data())
        p->FadeOut();
}

void TBTStiftplotter::Reset()
{
    if (TStiftplotter* p = fPlotter.data()) {
        p->xValue = 0;
        p->yValue = 0;
        // The pen is lifted before the move to the origin, so newPosition does not see a lowered
        // pen; the element is reset after that.
        p->PenDown = false;
        p->newPosition();
        p->Reset();
        p->Printing = false;
        p->Saving = false;
    }
    RSTAlt = true; // a reset input low in the first pass clears once
}

void TBTStiftplotter::Paint(QPainter& aCanvas)
{
    TGrundBT::Paint(aCanvas);
    schreiberAchsen(aCanvas, *this, QStringLiteral("X/Y"), SymbolFarbe(*this));
    const QRect g(QPoint(Gehaeuse.Left, Gehaeuse.Top), QPoint(Gehaeuse.Right, Gehaeuse.Bottom));
    const QPoint m = g.center();
    aCanvas.save();
    aCanvas.setPen(QPen(Qt::red, 2));
    aCanvas.setBrush(Qt::NoBrush);
    // The radius is 6 sheet units whatever the size of the box, unlike the axes.
    aCanvas.drawEllipse(m, 6, 6);
    aCanvas.restore();
}
