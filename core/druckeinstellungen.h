#pragma once
// The print settings a circuit and the front-panel window each keep, and the block files store
// them in (behind a circuit's objects, in the middle of the window's record).

#include <QPoint>
#include <QString>
#include <QStringList>
#include <cstdint>

class TReader;
class TWriter;

struct TDruckEinstellungen {
    // What differs between the two owners' defaults.
    TDruckEinstellungen(int32_t ZoomPos, long double Zoom, bool BW) : PrintZoomPos(ZoomPos), PrintZoom(Zoom), PrintBW(BW)
    {
    }

    // More comment lines than any print-out holds mark a damaged block.
    static constexpr int32_t MaxKommentarZeilen = 100'000;

    // The block: both offsets, zoom position and zoom, headline, three flags, printer and
    // orientation, then the comment lines.
    void DruckBlockSchreiben(TWriter& W) const;
    // Read completely before anything is taken over: a block that breaks off changes nothing.
    void DruckBlockLesen(TReader& R);

    QPoint PrintVerschiebung;
    QPoint PrintDlgVerschiebung;
    int32_t PrintZoomPos;
    long double PrintZoom;
    QString Headline;
    bool PrintBW;
    bool PrintMittig = true;
    bool PrintBackground = false;
    int32_t PrinterInt = -1;
    int32_t PrinterOrient = 0;
    QStringList Kommentar;
};
