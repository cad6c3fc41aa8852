#pragma once
// A switching time: one step of a time switch's program (a time of day to the second, a weekday
// for the weekly switch, on or off), the ordered list of them and their texts.

#include <QRect>
#include <QString>
#include <cstdint>
#include <vector>

class TReader;
class TWriter;

// A list may hold at most this many entries; a longer count from a record, a settings file or a
// browser is refused before anything is read.
inline constexpr int32_t MaxSchaltzeiten = 10000;

class TSchaltZeit {
public:
    uint16_t H = 0, M = 0, S = 0;
    uint16_t Day = 0; // 1 Sunday .. 7 Saturday; 0 for the daily switch
    bool Einschalten = false;
    bool Selected = false;         // the selected line of the dialog's list
    bool SchonAusgefuehrt = false; // executed in the current cycle

    // Copies the time, the day and the action; the flags stay.
    void assign(const TSchaltZeit& Other);
    // The second of the day.
    int32_t encoded() const { return (int32_t(H) * 60 + M) * 60 + S; }
    // Whether the time of day is one a clock shows (H < 24, M and S < 60).
    bool gueltig() const { return H < 24 && M < 60 && S < 60; }
    // Nine raw bytes: H, M, S, Day (16-bit little-endian), then the action (0 or 1).
    void WriteToStream(TWriter& w) const;
    // Refuses (EReadError) a time of day no clock shows.
    void ReadFromStream(TReader& r);
    // The order of a program: by day, then by second; at the same day and second an OFF entry
    // comes first.
    bool frueher(const TSchaltZeit& Other) const
    {
        if (Day != Other.Day)
            return Day < Other.Day;
        const int32_t a = encoded(), b = Other.encoded();
        if (a != b)
            return a < b;
        return !Einschalten;
    }
};

using TSchaltzeitListe = std::vector<TSchaltZeit>;

inline void LoescheSchaltzeiten(TSchaltzeitListe& Liste) { Liste.clear(); }
// Nothing for an index beyond the list.
void LoescheSchaltzeit(TSchaltzeitListe& Liste, int32_t Index);
// An exchange sort by frueher: equal ON entries keep their order, equal OFF entries may swap.
void SortiereSchaltzeiten(TSchaltzeitListe& Liste);

// "einschalten" / "ausschalten", "ON" / "OFF".
QString SchaltText(const TSchaltZeit& Z);
// The two-letter weekday of 1 .. 7 in the current language; empty otherwise.
QString TagText(int32_t Day);
// The dialog's and the web page's line: weekday (weekly only), time, action.
QString SchaltzeitText(const TSchaltZeit& Z, bool MitTag);

class QPainter;
class TFP_Element;

// The face of the clock elements: frame and background (the base paint), then, unless the
// element is transparent or follows the panel, a gradient from the background colour to 92 % of
// it; the painter is clipped to the interior. Returns the interior.
QRect UhrGrundMalen(TFP_Element& E, QPainter& P);
