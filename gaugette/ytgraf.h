#pragma once
// The logging panel: samples the meter's first value at a fixed time base into four
// full-resolution curves and shows them in the chart through display lists that hold at most
// about one sample per pixel column. It owns the meter driver, the sampling timer and the tool
// bar's actions.
//
// Sampling keeps time: sample k falls due k + 1 time bases after the start on the system's one
// clock and is stored with x = k time bases. A late tick (a modal dialog, a slow repaint) takes
// every sample that fell due meanwhile with the meter's present value, so no slot is lost and x
// stays true to the clock. While the meter gives no reading its slots stay empty: the curve has
// a gap there (x jumps by more than one time base), which the chart shows and the chart file
// keeps.

#include "base/kurvenluecken.h"
#include "gaugette/grfdatei.h"

#include <QString>
#include <QTimer>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>
#include <vector>

class TIOInterface;
class QObject;

namespace logger {

class TGraf;

class TYTGraf : public QWidget {
    Q_OBJECT
public:
    static constexpr int KurvenAnzahl = GrfMaxKurven;
    // A recording ends by itself with this sample.
    static constexpr int MaxPunkte = 16000;

    explicit TYTGraf(QWidget* owner = nullptr);
    ~TYTGraf() override;

    void Start();
    void Stop();
    void Reset();
    void SetTimeBase(double tb);
    void AddKurvenPunkt(int n, double x, double y);
    void KurvenUpdate();
    void ScrollToLast();
    void ScrollOn();
    void ZoomAll();
    void ShowDlg();
    void Save();
    void Load();
    // Atomic; false after a message naming the file and the reason.
    bool SaveToFile(const QString& Datei);
    // Checked completely before anything changes; false after a message, the chart unchanged.
    bool LoadFromFile(const QString& Datei);
    // The tool bar: acts by the control's "Tag" property.
    void OnPopupClick(QObject* Control);
    void TagClick(int Tag);
    // The sampling timer's handler.
    void TimerTick();

    bool Fliessend() const { return fFliessend; }
    void SetFliessend(bool f) { fFliessend = f; }
    void SetRunning(bool r);

    static QString RealToText(double x);
    // False (and v unchanged) for a text that is no number.
    static bool TextToReal(const QString& s, double& v);

    std::function<void()> OnStart, OnStop, OnTBLoad;
    // Shows a failure; a message box unless replaced (tests).
    std::function<void(const QString& Text)> Meldung;

    // The full data, one contiguous list per curve; reserved once, so a sample allocates nothing.
    std::array<std::vector<TKurvenpunkt>, KurvenAnzahl> KurvenListe;
    // The display lists: indices into the full data, mirrored as values into the chart's curves.
    std::array<std::vector<int32_t>, KurvenAnzahl> Anzeige;
    QString YEinheit = QStringLiteral("V");
    QTimer MyTimer;
    int32_t Count = 0;
    TGraf* Graf;
    double TimeBase = 0.1;
    int32_t TBIndex = 0;
    bool Running = false;
    std::unique_ptr<TIOInterface> Hardware;

protected:
    void paintEvent(QPaintEvent*) override {}

private:
    void GrafZoomChanged();
    void anzeigeSpiegeln(int n);
    void fehler(const QString& Text);

    bool fFliessend = false;
    // Slots the last tick advanced: the one-pixel scroll fits only one.
    int fNeueSlots = 0;
    int64_t fStartZaehler = 0; // clock counter at the start
    int64_t fPeriode = 1;      // one time base in clock counts
};

} // namespace logger
