/*
 * Records one meter against the clock, shows the samples in a chart, and saves and loads them.
 * TimerTick stores readings in KurvenListe, KurvenUpdate picks the indexes of the visible ones
 * into Anzeige, and anzeigeSpiegeln copies those to the chart's own curves. The visible window
 * lives in the raster (xlinks to xrechts, yunten to yoben) and is shared by scrolling, zooming,
 * the range dialog and the files. A sample's x is its slot number times TimeBase, so samples are
 * only meaningful with the time base they were taken at.
 */
#include "gaugette/ytgraf.h"

#include "base/dateifehler.h"
#include "base/format.h"
#include "base/translate.h"
#include "gaugette/chart/graf.h"
#include "gaugette/chart/kommentar.h"
#include "gaugette/messgeraet.h"
#include "gaugette/yrangedlg.h"
#include "hardware/iointerface.h"
#include "platform/clock.h"

#include <QFile>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPrinter>
#include <QResizeEvent>
#include <QSaveFile>
#include <QVBoxLayout>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace logger {

namespace {

// Colours as the chart files store them ($00BBGGRR).
QColor ytFarbe(int32_t c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }
// The inverse of ytFarbe; the alpha value is not kept.
int32_t ytTColor(const QColor& c) { return c.red() | (c.green() << 8) | (c.blue() << 16); }

// With red in the low byte these are red, blue, dark green and magenta.
constexpr int32_t ytKurvenFarben[TYTGraf::KurvenAnzahl] = {0x0000FF, 0xFF0000, 0x008000, 0xFF00FF};

QString ytDateiFilter() { return QStringLiteral("Graph (*.GRF)"); }

} // namespace

// Creates all the curves up front, so one index n means the same curve in KurvenListe, Anzeige and
// the chart's list.
TYTGraf::TYTGraf(QWidget* owner) : QWidget(owner)
{
    Graf = new TGraf(this);
    Graf->OnZoomChanged = [this] { GrafZoomChanged(); };
    Graf->SetTimeMode(true);
    for (int n = 0; n < KurvenAnzahl; ++n) {
        // Room for a full recording, so adding a sample does not move the whole curve in memory in
        // the middle of a tick.
        KurvenListe[size_t(n)].reserve(MaxPunkte);
        TKurve* k = Graf->neueKurve();
        k->Farbe = ytFarbe(ytKurvenFarben[n]);
    }
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(Graf);
    resize(300, 200);
    Graf->resize(size());
    Graf->setRange(0, Graf->Raster->width() / 10, -10, 10);
    Graf->yEinheit->setText(YEinheit);
    Graf->yEinheit->adjustSize();
    MyTimer.setTimerType(Qt::PreciseTimer);
    MyTimer.setInterval(100);
    connect(&MyTimer, &QTimer::timeout, this, [this] { TimerTick(); });
    // The default message box; another handler may replace it, and with an empty one fehler stays
    // silent.
    Meldung = [this](const QString& text) { QMessageBox::warning(this, QStringLiteral("Gaugette"), text); };
}

TYTGraf::~TYTGraf()
{
    MyTimer.stop();
    // The driver's timers may still deliver; it goes before the chart it is read for.
    Hardware.reset();
}

void TYTGraf::fehler(const QString& Text)
{
    if (Meldung)
        Meldung(Text);
}

// Begins a new recording and discards the old samples. Count is cleared before Reset because on a
// restart while running ScrollToLast derives the window from it. The start count is taken last, so
// the time spent clearing does not use up the first slot.
void TYTGraf::Start()
{
    // A meter unplugged meanwhile is looked for at once, not at its next reconnect attempt.
    if (Hardware)
        MeterWiederOeffnen(*Hardware);
    Count = 0;
    Reset();
    SetRunning(true);
    MyTimer.stop();
    // TimeBase is in seconds: 0.1 gives a 100 ms timer. Very small values end at 1 ms.
    MyTimer.setInterval(std::max(1, int(std::nearbyint(TimeBase * 1000))));
    // The same period in counter ticks, at least 1 because TimerTick divides by it.
    fPeriode = std::max<int64_t>(1, std::llround(TimeBase * double(platform::perfFrequency())));
    fStartZaehler = platform::perfCounter();
    MyTimer.start();
    if (OnStart)
        OnStart();
}

// Also called from inside a tick, when AddKurvenPunkt fills a curve. OnStop runs after Running is
// cleared, so its handler already sees a stopped panel.
void TYTGraf::Stop()
{
    MyTimer.stop();
    SetRunning(false);
    Graf->Raster->update();
    if (OnStop)
        OnStop();
    Graf->Raster->setCursor(Qt::CrossCursor);
}

// The chart and its raster hold copies of the flag, so it should be changed only through here. The
// scroll bars are off while the ticks move the window themselves.
void TYTGraf::SetRunning(bool r)
{
    Running = r;
    Graf->Running = r;
    Graf->Raster->Running = r;
    Graf->LinksScroller->setEnabled(!r);
    Graf->RechtsScroller->setEnabled(!r);
}

// The timer only wakes this up; the number of slots due comes from the performance counter, so
// timer jitter does not add up. With a time base of 0.1 s, 0.35 s elapsed and Count at 1, three
// slots are due: slot 1 stays empty and slot 2 takes the reading at x = 0.2.
void TYTGraf::TimerTick()
{
    if (!Running)
        return;
    // A tick a little early still takes its sample; the timer never runs far ahead.
    const int64_t toleranz = std::min<int64_t>(fPeriode / 10, platform::perfFrequency() / 200);
    // The tolerance is a tenth of the period, at most 5 ms: at 0.1 s a tick after 96 ms already
    // counts as the first slot.
    const int64_t faellig = (platform::perfCounter() - fStartZaehler + toleranz) / fPeriode;
    // No new slot is due yet; the next tick will take it.
    if (faellig <= Count)
        return;
    // A meter without a reading (unplugged, silent, in overload) leaves its slots empty: a gap,
    // never a held or invented value.
    const bool misst = Hardware && MeterMisst(*Hardware);
    const double y = misst ? double(Hardware->getInput(0)) : 0.0;
    fNeueSlots = 0;
    // A tick that comes late (the program held up) takes its own slot alone: the reading was not
    // read at the times of the slots passed meanwhile, which stay empty, a gap.
    while (Count < faellig && Running) {
        // May end the recording through Stop, which is why the loop tests Running as well.
        if (misst && Count + 1 == faellig)
            AddKurvenPunkt(0, Count * TimeBase, y);
        ++Count;
        ++fNeueSlots;
    }
    if (fFliessend)
        ScrollToLast();
    else
        ScrollOn();
    // Back to 0, so a ScrollToLast called from outside a tick redraws fully instead of shifting by
    // one pixel.
    fNeueSlots = 0;
}

// An unknown curve number is ignored. The sample that reaches MaxPunkte is still kept, then the
// recording stops.
void TYTGraf::AddKurvenPunkt(int n, double x, double y)
{
    if (n < 0 || n >= KurvenAnzahl)
        return;
    std::vector<TKurvenpunkt>& L = KurvenListe[size_t(n)];
    L.push_back({x, y});
    if (L.size() >= size_t(MaxPunkte) && Running)
        Stop();
}

void TYTGraf::GrafZoomChanged() { KurvenUpdate(); }

// Rebuilds the chart's curve n from the indexes in Anzeige, which must be valid and ascending.
// Outages show as two neighbouring samples whose x values lie further apart than their indexes:
// indexes 4 and 5 at x = 0.4 and 0.9 with a time base of 0.1 have four slots missing between them.
void TYTGraf::anzeigeSpiegeln(int n)
{
    const std::vector<TKurvenpunkt>& L = KurvenListe[size_t(n)];
    const std::vector<int32_t>& D = Anzeige[size_t(n)];
    QList<QPointF>& P = Graf->KurvenListe[n]->Punkte;
    P.resize(0);
    P.reserve(qsizetype(D.size()));
    const auto x = [&](size_t k) { return L[size_t(D[k])].x; };
    for (size_t k = 0; k < D.size(); ++k) {
        // Samples missing between two shown ones: a point the chart cannot reach breaks the line.
        // The logger takes a sample at every tick of its time base, late ticks too, so every
        // missing one is an outage (a meter silent, unplugged or showing no number).
        if (k > 0 && TKurvenLuecken::Luecke(x(k - 1), x(k), D[k] - D[k - 1], TimeBase, 0))
            P.append(QPointF(x(k - 1), std::numeric_limits<double>::quiet_NaN()));
        P.append(QPointF(x(k), L[size_t(D[k])].y));
    }
}

// Chooses the samples to draw for the current window, about one per pixel at most. A window of 200
// s at 0.1 s on 500 pixels covers 2000 slots, so every fourth sample is taken. Samples are picked,
// not averaged; the full data stay in KurvenListe.
void TYTGraf::KurvenUpdate()
{
    const TRaster& r = *Graf->Raster;
    const int W = std::max(1, r.width());
    // A sample's slot is its x in time bases; slots are missing where the meter gave no reading,
    // so the window's ends are found by slot, not by index.
    const auto slot = [this](const TKurvenpunkt& p) { return std::nearbyint(p.x / TimeBase); };
    for (int n = 0; n < KurvenAnzahl; ++n) {
        const std::vector<TKurvenpunkt>& L = KurvenListe[size_t(n)];
        std::vector<int32_t>& D = Anzeige[size_t(n)];
        // One sample makes no line; Reset has already emptied the display lists.
        if (L.size() <= 1)
            continue;
        D.clear();
        const double letzter = double(L.size() - 1);
        // Clamped as reals first: a window far off would not fit an integer.
        const double sl = std::nearbyint(r.xlinks / TimeBase), sr = std::nearbyint(r.xrechts / TimeBase);
        // The search needs samples in ascending slot order, as TimerTick appends them. a is the
        // first sample inside the window and c the last: with samples in slots 0, 1, 2, 7, 8 and a
        // window over slots 2 to 7, a is 2 and c is 3.
        const double a = double(std::partition_point(L.begin(), L.end(), [&](const TKurvenpunkt& p) { return slot(p) < sl; }) -
                                L.begin());
        const double c =
            double(std::partition_point(L.begin(), L.end(), [&](const TKurvenpunkt& p) { return slot(p) <= sr; }) - L.begin()) - 1;
        // A window beside the data leaves this curve empty; the others are updated all the same.
        if (!(a < c)) {
            anzeigeSpiegeln(n);
            continue;
        }
        // Slots per pixel. The negated test also catches NaN, and a step below 1 would pick the
        // same sample twice.
        double s = ((r.xrechts - r.xlinks) / TimeBase) / W;
        if (!(s >= 1))
            s = 1;
        // Starts one sample before the window, so the line comes in from the left edge.
        double i = a > 0 ? a - 1 : a;
        for (int64_t j = 0;;) {
            D.push_back(int32_t(i));
            ++j;
            // Calculated from j each time, so rounding errors do not build up: a = 0 and s = 2.5
            // give 0, 2, 5, 8, 10.
            i = a + std::nearbyint(double(j) * s);
            if (!(i <= c))
                break;
        }
        // The first step past the window, if there is such a sample, carries the line out over the
        // right edge.
        if (i <= letzter)
            D.push_back(int32_t(i));
        anzeigeSpiegeln(n);
    }
}

// Sets a window of one time base per pixel that ends at the newest slot and keeps the y range.
void TYTGraf::ScrollToLast()
{
    // The newest slot is at the right edge: while recording the one the clock reached, samples
    // or not; otherwise the one after the last sample.
    size_t n = 0;
    double e = Running ? Count * TimeBase : 0;
    for (const auto& L : KurvenListe) {
        n = std::max(n, L.size());
        if (!Running && !L.empty())
            e = std::max(e, L.back().x + TimeBase);
    }
    const TRaster& r = *Graf->Raster;
    // With 300 pixels, a time base of 0.1 and Count at 500, e is 50 and the window runs from 20 to
    // 49.9.
    Graf->setRange(e - TimeBase * r.width(), e - TimeBase, r.yunten, r.yoben);
    // The one-pixel scroll fits a tick of one sample; a late tick of several redraws.
    if (n > 1 && fNeueSlots == 1) {
        Graf->ScrollX();
    } else {
        Graf->Raster->update();
        Graf->XScale->update();
    }
}

// Paged display: the window stands still until the newest slot reaches its right edge, then jumps
// so that this slot is at the left. With 300 pixels at 0.1 s the window 0 to 30 turns to 30 to 60
// when Count gets to 301. KurvenUpdate comes first because new samples must appear even while the
// window stands.
void TYTGraf::ScrollOn()
{
    KurvenUpdate();
    const TRaster& r = *Graf->Raster;
    const double l = std::max(0, Count - 1) * TimeBase; // the newest sample
    if (l >= r.xrechts) {
        Graf->setRange(l, l + TimeBase * r.width(), r.yunten, r.yoben);
        Graf->Raster->update();
        Graf->XScale->update();
    } else {
        Graf->Raster->update();
    }
}

// Empties samples, picked indexes, chart points and labels together, since the indexes would
// otherwise point into cleared curves. The y range stays. The reserve is repeated because
// LoadFromFile replaces the vectors along with their capacity.
void TYTGraf::Reset()
{
    for (auto& L : KurvenListe) {
        L.clear();
        L.reserve(MaxPunkte);
    }
    for (int n = 0; n < KurvenAnzahl; ++n) {
        Anzeige[size_t(n)].clear();
        Graf->KurvenListe[n]->Punkte.resize(0);
    }
    TRaster& r = *Graf->Raster;
    qDeleteAll(r.KommentarListe);
    r.KommentarListe.clear();
    if (fFliessend)
        ScrollToLast();
    else
        Graf->setRange(0, r.width() * TimeBase, r.yunten, r.yoben);
    Graf->alleNeuZeichnen();
}

// Existing samples lie on the old grid and are dropped in either case; a running recording starts
// afresh, with OnStop and OnStart called. tb must be above 0, as KurvenUpdate divides by it.
void TYTGraf::SetTimeBase(double tb)
{
    TimeBase = tb;
    if (!Running) {
        Reset();
    } else {
        Stop();
        Start();
    }
}

// Goes through all stored samples, not only the drawn ones, so a peak left out of the display
// still sets the range.
void TYTGraf::ZoomAll()
{
    double l = 1e30, rt = -1e30, b = 1e30, t = -1e30;
    bool leer = true;
    for (const auto& L : KurvenListe)
        for (const TKurvenpunkt& p : L) {
            leer = false;
            l = std::min(l, p.x);
            rt = std::max(rt, p.x);
            b = std::min(b, p.y);
            t = std::max(t, p.y);
        }
    if (leer)
        return;
    // A flat curve has no height to scale to: a constant 5 gets the range -99995 to 100005.
    if (b == t) {
        b -= 100000;
        t += 100000;
    }
    Graf->setRange(l, rt, b, t);
    Graf->alleNeuZeichnen();
}

// Puts a point for a decimal comma, so that TextToReal can read the text back in every language.
QString TYTGraf::RealToText(double x)
{
    QString s = GeneralNumberText(x, 8, 4);
    const qsizetype k = s.indexOf(QLatin1Char(','));
    if (k >= 0)
        s[k] = QLatin1Char('.');
    return s;
}

// The whole trimmed text must be one finite number: "12V" and "1,5" are refused. On false v is
// left alone, which ShowDlg relies on to keep the old bound.
bool TYTGraf::TextToReal(const QString& s, double& v)
{
    const QByteArray z = s.trimmed().toLatin1();
    const char* a = z.constData();
    // from_chars does not accept a leading plus sign.
    if (!z.isEmpty() && *a == '+')
        ++a;
    double w = 0;
    const auto [p, ec] = std::from_chars(a, z.constData() + z.size(), w);
    if (z.isEmpty() || ec != std::errc() || p != z.constData() + z.size() || !std::isfinite(w))
        return false;
    v = w;
    return true;
}

void TYTGraf::ShowDlg()
{
    TRaster& r = *Graf->Raster;
    TYRangeDlg dlg(this);
    dlg.von->setText(RealToText(r.yunten));
    dlg.bis->setText(RealToText(r.yoben));
    dlg.Einheit->setText(YEinheit);
    if (dlg.exec() != QDialog::Accepted)
        return;
    // A text that is no number keeps that bound.
    TextToReal(dlg.von->text(), r.yunten);
    TextToReal(dlg.bis->text(), r.yoben);
    if (std::fabs(r.yoben - r.yunten) < 1e-12)
        r.yoben = r.yunten + 1e-12;
    YEinheit = dlg.Einheit->text().left(10);
    Graf->yEinheit->setText(YEinheit);
    Graf->yEinheit->adjustSize();
    Graf->setRange(r.xlinks, r.xrechts, r.yunten, r.yoben);
    Graf->Raster->update();
    Graf->YScale->update();
}

void TYTGraf::Save()
{
    QFileDialog dlg(this);
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    dlg.setNameFilter(ytDateiFilter());
    dlg.setDefaultSuffix(QStringLiteral("GRF"));
    if (dlg.exec() == QDialog::Accepted && !dlg.selectedFiles().isEmpty())
        SaveToFile(dlg.selectedFiles().first());
}

void TYTGraf::Load()
{
    QFileDialog dlg(this);
    dlg.setAcceptMode(QFileDialog::AcceptOpen);
    dlg.setFileMode(QFileDialog::ExistingFile);
    dlg.setNameFilter(ytDateiFilter());
    dlg.setDefaultSuffix(QStringLiteral("GRF"));
    if (dlg.exec() == QDialog::Accepted && !dlg.selectedFiles().isEmpty())
        LoadFromFile(dlg.selectedFiles().first());
}

// Stores the complete samples, not the thinned display, together with the window, limits, texts
// and labels. QSaveFile replaces the target only at commit, so a failed write leaves an earlier
// file as it was.
bool TYTGraf::SaveToFile(const QString& Datei)
{
    const TRaster& r = *Graf->Raster;
    TGrfDatei d;
    d.TBIndex = TBIndex;
    d.xEinheit = Graf->xEinheit->text();
    d.yEinheit = Graf->yEinheit->text();
    d.xl = r.xlinks;
    d.xr = r.xrechts;
    d.yu = r.yunten;
    d.yo = r.yoben;
    d.xMin = Graf->xMin;
    d.XMax = Graf->XMax;
    d.yMin = Graf->yMin;
    d.yMax = Graf->yMax;
    d.Headline = Graf->Headline;
    d.Kommentar = Graf->Kommentar;
    d.Kurven.resize(KurvenAnzahl);
    for (int n = 0; n < KurvenAnzahl; ++n) {
        const TKurve& k = *Graf->KurvenListe[n];
        d.Kurven[size_t(n)].Einheit = k.Einheit;
        d.Kurven[size_t(n)].Name = k.Name;
        d.Kurven[size_t(n)].Farbe = ytTColor(k.Farbe);
        d.Kurven[size_t(n)].Punkte = KurvenListe[size_t(n)];
    }
    for (const TKommentar* k : r.KommentarListe)
        d.Labels.push_back({k->text(), k->realLeft, k->realTop, k->PunktX, k->PunktY});
    QSaveFile f(Datei);
    if (!f.open(QIODevice::WriteOnly) || f.write(GrfText(d)) < 0 || !f.commit()) {
        fehler(SprachText("Die Datei \"%1\" kann nicht gespeichert werden: %2",
                          "The file \"%1\" cannot be saved: %2", "Le fichier \"%1\" ne peut pas être enregistré : %2")
                   .arg(QDir::toNativeSeparators(Datei), DateiFehlerGrund(f)));
        return false;
    }
    return true;
}

// The file is read and parsed into d before the panel is touched, so on failure the chart stays
// and a running recording goes on.
bool TYTGraf::LoadFromFile(const QString& Datei)
{
    const auto nichtLesbar = [&](const QString& grund) {
        fehler(SprachText("Die Datei \"%1\" kann nicht gelesen werden: %2", "The file \"%1\" cannot be read: %2",
                          "Le fichier \"%1\" ne peut pas être lu : %2")
                   .arg(QDir::toNativeSeparators(Datei), grund));
        return false;
    };
    QFile f(Datei);
    if (!f.open(QIODevice::ReadOnly))
        return nichtLesbar(DateiFehlerGrund(f));
    const QByteArray text = f.readAll();
    f.close();
    TGrfDatei d;
    QString grund;
    if (!GrfLesen(text, d, grund))
        return nichtLesbar(grund);

    if (Running)
        Stop();
    Reset();
    TBIndex = d.TBIndex;
    // The main window applies the file's time base (which empties the chart once more).
    if (OnTBLoad)
        OnTBLoad();
    // Everything taken from the file is set after OnTBLoad, whose emptying of the chart would
    // otherwise remove it again.
    Graf->xEinheit->setText(d.xEinheit);
    Graf->xEinheit->adjustSize();
    Graf->yEinheit->setText(d.yEinheit);
    Graf->yEinheit->adjustSize();
    Graf->xMin = d.xMin;
    Graf->XMax = d.XMax;
    Graf->yMin = d.yMin;
    Graf->yMax = d.yMax;
    Graf->Headline = d.Headline;
    Graf->setRange(d.xl, d.xr, d.yu, d.yo);
    Graf->Kommentar = d.Kommentar;
    // Curves the file does not contain stay empty but keep their earlier name, unit and colour.
    for (size_t p = 0; p < d.Kurven.size(); ++p) {
        TGrfKurve& q = d.Kurven[p];
        TKurve& k = *Graf->KurvenListe[qsizetype(p)];
        k.Einheit = q.Einheit;
        k.Name = q.Name;
        k.Farbe = ytFarbe(q.Farbe);
        // Takes the samples over without copying; d must not be used for them afterwards.
        KurvenListe[p] = std::move(q.Punkte);
    }
    TRaster& r = *Graf->Raster;
    for (const TGrfLabel& l : d.Labels) {
        r.NeuerKommentar(0, 0);
        // The label just made is the last in the list; its position at 0, 0 is a placeholder until
        // the file's values follow.
        TKommentar* k = r.KommentarListe.last();
        k->setText(l.Text);
        k->adjustSize();
        k->realLeft = l.realLeft;
        k->realTop = l.realTop;
        k->PunktX = l.PunktX;
        k->PunktY = l.PunktY;
    }
    Graf->RasterChange();
    return true;
}

// A control without the "Tag" property gives 0, which TagClick ignores.
void TYTGraf::OnPopupClick(QObject* Control)
{
    if (Control)
        TagClick(Control->property("Tag").toInt());
}

void TYTGraf::TagClick(int Tag)
{
    TRaster& r = *Graf->Raster;
    switch (Tag) {
    case 1:
        Start();
        break;
    case 2:
        Stop();
        break;
    case 3:
        ShowDlg();
        break;
    case 4:
        Save();
        break;
    case 5:
        Load();
        break;
    case 6: {
        QPrinter printer;
        printer.setDocName(QStringLiteral("gaugette"));
        Graf->Preview(&printer);
        break;
    }
    case 7:
        Graf->CopyToClipBoard();
        break;
    case 8:
        ZoomAll();
        break;
    case 9:
    case 10: {
        const double t = r.yoben, b = r.yunten, c = (t + b) / 2;
        // Moves both bounds by a quarter of the height, outwards for 9 and inwards for 10: 0 to 10
        // becomes -2.5 to 12.5 or 2.5 to 7.5. The two do not cancel out, since each quarter is
        // taken of the current height.
        const double f = Tag == 9 ? 1.0 : -1.0;
        Graf->setRange(r.xlinks, r.xrechts, b + f * (b - c) / 2, t + f * (t - c) / 2);
        Graf->Raster->update();
        Graf->YScale->update();
        break;
    }
    default:
        break;
    }
}

} // namespace logger
