#pragma once
// The stopwatch's face: the measured time as "hh:mm:ss:mmm" (tenths only while running), with
// Start, Stop and Reset in its context menu and on hotkeys. Its component writes the two
// counter readings and calls PaintTime; only the character cells that changed are repainted.

#include "panel/fp_element.h"

#include <QFont>
#include <QString>
#include <cstdint>
#include <functional>

class QMenu;

class TStopUhr : public TFP_Element {
    Q_OBJECT
public:
    using TStopUhrEvent = std::function<void(TStopUhr* Sender)>;

    explicit TStopUhr(QWidget* AOwner = nullptr);

    void Paint(QPainter& Canvas) override;
    void WriteToStream(TWriter& w) override;
    void ReadFromStream(TReader& r, uint8_t Version) override;
    int32_t ShowDlg() override;

    // The text of Messzeit - Startzeit; fires OnStop from 99 hours on.
    QString GetTimeString();
    // Takes the new text and invalidates the cells that changed. Cheap while the shown value
    // stands still: the text is made only when the shown milliseconds (tenths while running)
    // change.
    void PaintTime();
    // Menu item or hotkey action: 1 start, 2 stop, 3 reset.
    void Aktion(int32_t Nummer);
    // Counts per second of the counter the readings come from (QPCFrequenz, read at start).
    static int64_t Frequenz();
    // The measured milliseconds, never negative.
    int64_t Millisekunden() const;

    QRgb ZeichenFarbe = qRgb(0, 0, 0);
    bool Running = false;
    QString TimeString = QStringLiteral("00:00:00:000");
    QString TimeStringAlt = QStringLiteral("00:00:00:000");
    int64_t Startzeit = 0;
    int64_t Messzeit = 0;
    TStopUhrEvent OnStart, OnStop, OnReset;
    // Counts the changes of TimeString, so a reader can tell that the text changed.
    uint32_t TextStand = 0;
    QMenu* Menue = nullptr; // owned child

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    static QString textAus(int64_t ms, bool laufend);
    void zellenMelden();

    int64_t fGezeigt = -1; // the value TimeString shows
    bool fGezeigtLaufend = false;
    // The fonts and the cell geometry follow the height.
    int fFontHoehe = -1;
    QFont fGross, fKlein;
};
