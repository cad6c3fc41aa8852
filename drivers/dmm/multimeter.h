#pragma once
// A meter's protocol object: channel values in base units, their names, the display text of the
// last frame and the ready flag, plus the number operations every protocol uses. Values and the
// ready flag are written by the frame decoder on the meter timer thread and read by the
// simulation pass: they are atomics; the display text changes hands under a lock.

#include <QByteArray>
#include <QByteArrayView>
#include <QStringList>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

// The protocol numbers, stored as one byte.
enum TModell : uint8_t {
    MetexStandard, Metex4Kanal, Protek506, GDM7xx, ME22, ME32, VC350alt, VC6xxStandard, VC350neu,
    HyTec8903, HyTec8711, ME42, SartoriusWaage, VC6x5Standard, VC8x0, HC608, HyTec8851, HyTec82xxx,
    HyTec8856, Scope_DMM750, DT4000ZC, VC9x0, LX1108, MetexMS1280, VA18B, DPM8xx, Benning_MM10,
    UT803, UT70D, UT70B, VC870, VC850, UT803II, UT61E, PCE910, PCET390, PeakTech3430, PeakTech2025A,
    PeakTech2035A, PeakTech2040
};
constexpr int ModellAnzahl = 40;

class TMultimeter {
public:
    TMultimeter() = default;
    virtual ~TMultimeter() = default;
    TMultimeter(const TMultimeter&) = delete;
    TMultimeter& operator=(const TMultimeter&) = delete;

    // K channels named "Kanal n" / "Kn" (by language), all 0. Not while a decoder runs.
    virtual void SetKanalAnz(int32_t K);
    int32_t KanalAnz() const { return FKanalAnz; }
    // Channel `Kanal` (1-based); 0 outside 1 .. KanalAnz.
    virtual long double GetMesswert(int32_t Kanal) const;
    void SetMesswert(int32_t Kanal, double Wert);
    void AlleMesswerteInvalidieren();

    // The factor of a unit's prefix ("mV" 0.001, "kOhm" 1000); "psi" and "" are 1. 8-bit text:
    // the micro sign is code 181.
    virtual long double Dekade(const QByteArray& Einheit) const;
    virtual QByteArray TrimString(const QByteArray& s) const;
    // The first run of "+-.0123456789E" in `s`; empty when there is none.
    static QByteArray ExtractNumValueString(const QByteArray& s);

    // The display text of the last decoded frame (8-bit).
    QByteArray MesswertString() const;
    // With AndereZeileUeber a line the text does not show is in overload.
    void SetMesswertString(const QByteArray& Text, bool AndereZeileUeber = false);
    // The display text shows an overload ("OL" or "O.L"), or another line of the frame did; kept
    // with the text, so the pass reads no text.
    bool Ueberlauf() const { return fUeberlauf.load(std::memory_order_acquire); }

    QStringList KanalNamen;
    QStringList KanalKurzNamen;
    std::atomic<bool> Ready{false};

protected:
    int32_t FKanalAnz = 0;
    std::unique_ptr<std::atomic<double>[]> MesswertListe;

private:
    mutable std::mutex textLock_;
    QByteArray fMesswertString;
    std::atomic<bool> fUeberlauf{false};
};

// The prefix factor of a unit text, as TMultimeter::Dekade.
long double DekadeVon(QByteArrayView Einheit);
// The first run of "+-.0123456789E" in `s`, as TMultimeter::ExtractNumValueString, without a copy.
QByteArrayView ZahlTextVon(QByteArrayView s);
// True when an 8-bit display text shows an overload.
bool ZeigtUeberlauf(const QByteArray& Text);
