#pragma once
// The alarm clock's face: today's weekday and time above, the alarm's weekday and time below.
// It holds the alarm (a time of day, every day or one weekday) that its component triggers on,
// edits it in the property dialog and on the web page, and resets the alarm from hotkeys.

#include "panel/fp_element.h"

#include <QStringList>
#include <cstdint>
#include <functional>

class TSchaltUhr : public TFP_Element {
    Q_OBJECT
public:
    explicit TSchaltUhr(QWidget* AOwner = nullptr);

    void Paint(QPainter& Canvas) override;
    void WriteToStream(TWriter& w) override;
    // Refuses (EReadError) an alarm that is no number and a weekday outside 0..7.
    void ReadFromStream(TReader& r, uint8_t Version) override;
    int32_t ShowDlg() override;
    void SaveSetting(platform::IniFile& f, const QString& S) override;
    // A time of day no clock shows or a weekday outside 0..7 is not taken (false).
    bool LoadSetting(platform::IniFile& f, const QString& S, bool TestOnly) override;
    void GetDetailedContent(QStringList& WebContent) override;
    // "H7", "M30", "S0", "D3": one part of the alarm; only when editable at run time and valid.
    void OnWebSubmit(const QString& Value) override;

    // Invalidates the upper line (today's weekday and the time).
    void PaintTime();
    // The two-letter weekday of 1 .. 7; empty otherwise.
    static QString GetTagS(int32_t Tag);
    // The parts of the alarm's time of day.
    int AlarmSekunde() const; // second of the day, 0 .. 86399
    // Sets the time of day; false (and nothing changed) for a time no clock shows.
    bool SetAlarmZeit(int Stunde, int Minute, int Sekunde);

    QRgb ZeichenFarbe = qRgb(0, 0, 0);
    QRgb AlarmFarbe = qRgb(128, 0, 0);
    QStringList TagStrings; // "Täglich", "Sonntag" .. "Samstag" in the language of creation
    std::function<void(TSchaltUhr* Sender)> OnReset;
    double Alarm = 0;  // fraction of a day
    int32_t WTag = 0;  // 0 every day, 1 Sunday .. 7 Saturday
};
