#pragma once
// The Y/t recorder element: up to four channels against time at a fixed time base, every sample
// kept, shown thinned out to about one point per pixel column. Its component samples and calls
// AddKurvenPunkt; the element never samples by itself. A sample's number is its time over the
// time base: a sample the component could not take leaves its number out, so the list position
// of a sample is not its number, and the window's edges (LeftIndex, RightIndex: numbers) are
// looked up in the samples (IndexAb).

#include "base/kurvenluecken.h"
#include "panel/fp_element.h"
#include "panel/recorders/grafmass.h"

#include <QFrame>
#include <array>
#include <deque>
#include <functional>

class QComboBox;
class QLabel;
class QMenu;
class QToolButton;
class TGraf;
struct TGrafDatei;

// The toolbar: buttons whose tag is the action they trigger, the time-base list and the status.
class TYT_Control : public QFrame {
    Q_OBJECT
public:
    explicit TYT_Control(QWidget* parent = nullptr);
    QToolButton* Knopf(int Tag) const;

    QFrame* P_Speedbar;
    QComboBox* TB_Combo;
    QLabel* StatusLabel;
    QLabel* xPosLabel;
    QLabel* yPosLabel;
    std::vector<QToolButton*> Knoepfe;
    std::function<void(int Tag)> OnKlick;
};

class TFPGraf : public TFP_Element {
    Q_OBJECT
public:
    // What a stand-alone program must carry along for this one.
    void BenoetigteDateien(TBenoetigteDateien& D) const override;
    explicit TFPGraf(QWidget* AOwner = nullptr);
    ~TFPGraf() override;

    // Sets up toolbar, lists, chart and hotkeys; a second call does nothing.
    void InitWindow();
    void WriteToStream(TWriter& w) override;
    void ReadFromStream(TReader& r, uint8_t Version) override;
    int32_t ShowDlg() override;
    void SaveSetting(platform::IniFile& f, const QString& S) override;
    bool LoadSetting(platform::IniFile& f, const QString& S, bool TestOnly) override;
    void SetHintergrundfarbe(QRgb C) override;
    // After a run the chart stays: it can be zoomed, saved, loaded, printed and copied while the
    // panel is being edited, where the element itself takes no click.
    QList<QAction*> EntwurfsAktionen() override;
    // The picture with an image map of the toolbar buttons (while the toolbar shows), the
    // toolbar switch and the whole element; the detail page is the time-base form.
    void GetWebActions(QStringList& WebContent) override;
    void GetWebStatus(QStringList& WebContent) override;
    void GetDetailedContent(QStringList& WebContent) override;
    // A button code clicks its button, as on the panel: only while the toolbar shows.
    void OnWebAction(int32_t Action) override;
    // "T<n>" selects time-base entry n ("T" and no number: 0) while the list may be changed on
    // the panel; an entry outside the list is ignored.
    void OnWebSubmit(const QString& Value) override;

    // A channel outside 0..3 is ignored.
    void AddKurvenPunkt(int Index, double X, double Y);
    void Reset();
    int64_t LeftIndex() const;
    int64_t RightIndex() const;
    // The number of the sample at time x.
    int64_t ProbenNummer(double x) const;
    // The list position of the first sample whose number is Nummer or later, in the longest
    // channel; its size when there is none.
    int64_t IndexAb(int64_t Nummer) const;
    void ScrollToLast(uint8_t ScrollPixels);
    void KurvenUpdate();
    // A time base that is not above 0 is refused: the divisions by it stay defined.
    void SetTimeBase(double tb);
    void SetTimebaseFromIndex();
    void SetRunning(bool r);
    void setBedienteilSichtbar(bool V);
    void ToolBtnClick() { setBedienteilSichtbar(!fBedienteilSichtbar); }
    void TB_ComboChange();
    void OnPopupClick(int Tag);
    void ZoomAll();
    void ZoomReset();
    void NextPage();
    void PreviousPage();
    // Popup items 5, 7, 8 and 9 follow Running each time the menu opens.
    void PopupOeffnen();

    // False with a message naming the file and the line; the element keeps what it showed.
    bool SaveToFile(const QString& Datei, QString* Fehler = nullptr);
    bool LoadFromFile(const QString& Datei, QString* Fehler = nullptr);

    static double TimeBaseWert(int Index); // 0 outside the list
    static const QStringList& TimebaseStrings();

    long double xRange = 0;
    long double YVon = -10, YBis = 10;
    QString YEinheit = QStringLiteral("mV");
    QToolButton* ToolBtn;
    bool fBedienteilSichtbar = true;
    // Chunked storage: a sample keeps its address while more are appended, and the curves
    // point into it.
    std::array<std::deque<TKurvenpunkt>, 4> Messwerte;
    TGraf* Graf;
    double TimeBase = 0.1;
    std::function<void()> OnTimeBaseChanged, OnREC, OnPlay, OnStop;
    bool Running = false, Playing = false;
    TYT_Control* Bedienteil;
    QString SaveFile, LoadFile;
    bool OverwriteFile = false;
    bool GraphLoaded = false;
    int64_t LastRefresh = 0;
    int16_t CBTimeBaseIndex = 0;
    QMenu* PopupMenu;

    static constexpr int MaxSamples = 72000;

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    bool fFensterBereit = false;
    // KurvenUpdate's drawn list positions and gap finder, reused from update to update.
    std::vector<int64_t> fPositionen;
    TKurvenLuecken fLuecken;
    void bereichSetzen();
    void neuZeichnen(bool Skalen);
    void uebernehmen(const TGrafDatei& d);
    void hotkeyAktion(int Aktion);
    QToolButton* webKnopf(int32_t Action) const;
};

// Adds "TFPGraf" to ElementKlassen().
void RegisterFPGraf();
