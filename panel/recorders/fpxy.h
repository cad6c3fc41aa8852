#pragma once
// The X/Y recorder element: Y against X on the chart, one point per pixel column of the plot
// area. A value that falls into an occupied column replaces the old one; the element never
// scrolls. Its component clears it (Reset), records points (ReplaceKurvenPunkt) and moves the
// marker to the current position once per clock pass (SetShape).

#include "panel/fp_element.h"
#include "panel/recorders/grafmass.h"

#include <deque>
#include <functional>
#include <vector>

class QMenu;
class TGraf;

class TFPXY : public TFP_Element {
    Q_OBJECT
public:
    explicit TFPXY(QWidget* AOwner = nullptr);
    ~TFPXY() override;

    void WriteToStream(TWriter& w) override;
    void ReadFromStream(TReader& r, uint8_t Version) override;
    int32_t ShowDlg() override;
    void SimPrepare() override;
    void SaveSetting(platform::IniFile& f, const QString& S) override;
    bool LoadSetting(platform::IniFile& f, const QString& S, bool TestOnly) override;
    void SetHintergrundfarbe(QRgb C) override;

    // Clears every point and rebuilds one empty column per pixel of the plot area.
    void Reset();
    // Records (X, Y) in the column of X; a resize since the last Reset clears first.
    void ReplaceKurvenPunkt(double X, double Y);
    // The marker's centre on (X, Y), two pixels right and down.
    void SetShape(double X, double Y);
    void AddKurvenPunkt(double X, double Y);
    // X at the left edge of column i.
    double GetXWert(int i) const;
    // The column of X; -1 outside the range, and for an empty or reversed range, which has none.
    int GetXIndex(double X) const;
    int MWAnz() const;
    void KurvenUpdate();
    void OnPopupClick(int Tag);

    // The limits as the 48-bit reals the record holds; a value beyond that format keeps the
    // old limit.
    void SetXBereich(long double Von, long double Bis);
    void SetYBereich(long double Von, long double Bis);
    void SetEinheiten(const QString& X, const QString& Y);

    long double YVon = -10, YBis = 10;
    QString YEinheit = QStringLiteral("mA");
    long double XVon = -10, XBis = 10;
    QString XEinheit = QStringLiteral("mV");
    // Column points in column order; appending keeps their addresses, so the chart's curve and
    // HasteMW may point into it.
    std::deque<TKurvenpunkt> XYKurve;
    std::vector<TKurvenpunkt*> HasteMW; // per column: its point, or none while it holds no value
    TGraf* Graf;
    QWidget* Shape;
    std::function<void(TFPXY* Sender)> OnAdd;
    QMenu* PopupMenu;
    // Repaints of the plot area asked for by recorded points.
    uint32_t NeuZeichnungen = 0;

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void bereichZeigen();
    void anordnen();
};

// Adds "TFPXY" to ElementKlassen().
void RegisterFPXY();
