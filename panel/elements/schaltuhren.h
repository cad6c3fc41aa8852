#pragma once
// The weekly and the daily time switch: a program of switching times, the switch state derived
// from it and the wall clock, today's date and the time on the face. The two are one class with a
// row each; the daily switch's entries carry no weekday and repeat every day.

#include "panel/elements/schaltzeit.h"
#include "panel/fp_element.h"

#include <cstdint>

namespace platform {
struct LocalTime;
}

struct TSchaltuhrArt {
    const char* Klasse;
    bool Woche;            // entries carry a weekday (1 Sunday .. 7 Saturday)
    const char* Hint[3];   // German, English, French
    int32_t HelpContext;
};

class TZeitSchaltuhr : public TFP_Element {
    Q_OBJECT
public:
    TZeitSchaltuhr(const TSchaltuhrArt& Art, QWidget* AOwner);

    void Paint(QPainter& Canvas) override;
    void WriteToStream(TWriter& w) override;
    // Refuses (EReadError) a count over MaxSchaltzeiten, a time of day no clock shows and, on the
    // weekly switch, a weekday outside 1..7.
    void ReadFromStream(TReader& r, uint8_t Version) override;
    int32_t ShowDlg() override;
    void SaveSetting(platform::IniFile& f, const QString& S) override;
    // Takes the program only when every entry is valid; otherwise keeps it and answers false.
    bool LoadSetting(platform::IniFile& f, const QString& S, bool TestOnly) override;
    void GetDetailedContent(QStringList& WebContent) override;
    // The text area's lines "H;M;S;D;STAT" (daily "H;M;S;STAT"): the whole program is replaced
    // when every line is valid and the element is editable at run time; otherwise nothing changes.
    void OnWebSubmit(const QString& Value) override;

    // Invalidates the face, so the next paint shows the new date and time.
    void PaintTime();
    // The state from the program and the current moment (the entries already past this cycle).
    void StatusInit();
    // The once-a-second step: executes the entries that have come since the last call.
    void StatusUeberwachen();

    const TSchaltuhrArt& Art() const { return fArt; }
    bool Woche() const { return fArt.Woche; }
    // Whether an entry may stand in this switch's program.
    bool EintragGueltig(const TSchaltZeit& Z) const;

    QRgb ZeichenFarbe = qRgb(0, 0, 0);
    TSchaltzeitListe Schaltzeiten; // kept sorted
    TSchaltZeit Jetzt;
    TSchaltZeit JetztAlt;
    int32_t Alarm = 0;
    bool Status = false;
    uint16_t TagAlt = 0;
    int32_t Tag = 0; // the record's general-purpose value, kept and written back

private:
    void jetztSetzen(const platform::LocalTime& t);
    void statusInit(const platform::LocalTime& t);

    const TSchaltuhrArt& fArt;
};

class TWochenSchaltuhr final : public TZeitSchaltuhr {
    Q_OBJECT
public:
    explicit TWochenSchaltuhr(QWidget* AOwner = nullptr);
};

class TTagesSchaltuhr final : public TZeitSchaltuhr {
    Q_OBJECT
public:
    explicit TTagesSchaltuhr(QWidget* AOwner = nullptr);
};
