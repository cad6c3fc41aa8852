#pragma once
// The frame of every meter read through a USB-HID cable or speaking HID itself. A 200 ms timer on
// the user-interface thread asks (Request_DMM_Data) and then takes what has arrived
// (Receive_DMM_Data), never waiting for the device: a silent cable costs a tick next to nothing.
// The pieces the cable classes share are here: the set-up feature report and the staleness
// count-down of their table row, and the two ways a cable packs meter bytes into reports (status
// byte, count byte) as functions of bytes alone. A device that goes away sets every value to 0
// and the ready flag false at once.

#include "drivers/dmm/multimeter.h"
#include "drivers/dmm/rahmenform.h"
#include "hardware/hidinterface.h"

#include <QByteArray>
#include <QByteArrayView>
#include <atomic>
#include <cstdint>
#include <memory>

class QTimer;

namespace hidmulti {

// The HID protocol numbers, stored as one byte (apart from the serial numbers of modelle.h).
enum TModell : uint8_t { M3890D, VC9x0USB, VC8x0USB, VC1008, UT803, VC830, VC850, VC870, UT803II, UT61E };
constexpr int ModellAnzahl = 10;

struct TProtokollZeile;

// Status-byte framing: reports of 9 bytes (report number, status 0xF0 + n, up to seven payload
// bytes). `Roh` goes behind USBDaten; each report cut off from its front (a report that is the
// last one waiting stays for the next read) hands its n payload bytes to `Nutzbyte`, in order.
template <class F>
void StatusByteFraming(QByteArray& USBDaten, QByteArrayView Roh, F&& Nutzbyte)
{
    USBDaten.append(Roh);
    qsizetype a = 0;
    for (; USBDaten.size() - a > 9; a += 9) {
        const uint8_t status = uint8_t(USBDaten[a + 1]);
        if (status == 0xF0)
            continue;
        const int n = status & 0x0F;
        for (int i = 0; i < n && 2 + i < 9; ++i)
            Nutzbyte(uint8_t(USBDaten[a + 2 + i]));
    }
    USBDaten.remove(0, a);
}

// The longest line read from a count-byte cable whose meter sends lines of "at least N".
constexpr qsizetype MaxRest = 256;

// Count-byte framing of one tick: in `Roh` a zero byte is filler, any other byte n counts the at
// most n & 0x0F payload bytes after it (with SechsBit every byte is masked with 0x3F first). The
// payload replaces USBDaten: nothing of an earlier tick joins it, as a cable's tick ends a burst.
// At the first CR LF, Zeile := the text before it (with CR LF when MitCRLF) and true; USBDaten
// keeps what follows (further lines of this tick are not read: one line a tick; bytes behind the
// last CR LF are a line cut short).
bool CountByteFraming(QByteArray& USBDaten, QByteArrayView Roh, bool SechsBit, bool MitCRLF, QByteArray& Zeile);

// A reading as a meter shows it: blanks, an optional sign (blanks may follow), digits with at
// most one ".", blanks. Anything else (letters, "inf", a second point, no digit) is no number.
bool MesswertZahl(QByteArrayView Text, double& Wert);

} // namespace hidmulti

class THIDMultimeter : public TMultimeter {
public:
    // Channels, set-up report and reload of the row of `Modell`; the timer runs from here on.
    explicit THIDMultimeter(hidmulti::TModell Modell);
    ~THIDMultimeter() override;

    // K channels "Kanal n" / "Kn" (the same in every language), all 0.
    void SetKanalAnz(int32_t K) override;

    // One tick: Request_DMM_Data, then Receive_DMM_Data.
    virtual void OnReceiveTimer();
    // Decodes DatenPuffer; true when the frame was taken (shown or held back).
    virtual bool CreateMesswert();
    virtual void Request_DMM_Data() {}
    virtual void Receive_DMM_Data() {}
    // The row's set-up feature report, when it has one and there is a device.
    virtual void InitDMM();

    // A run (or a device back during one) starts on `Handle`: values 0, InitDMM, not ready, the
    // first request; the first tick drops the reports that came before it.
    void Starten(THIDHandle Handle);
    // The handle taken away and the timer stopped.
    void Anhalten();
    // The device went away: every value 0, not ready, half-gathered frames dropped.
    void GeraetWeg();

    hidmulti::TModell Modell() const { return fModell; }
    // Frames dropped for their length or contents.
    int32_t Verworfen() const { return fVerworfen.load(); }
    // The main display shows no number (a digit code that is none): the error pin reads 5.0.
    bool Anzeigefehler() const { return fAnzeigefehler.load(std::memory_order_relaxed); }
    // What came last was refused: what the meter shows now is not known.
    bool NeuesterVerworfen() const { return fNeuesterVerworfen.load(std::memory_order_relaxed); }

    THIDHandle HUSB = nullptr;
    int32_t mmVendorID = 0; // the driver's device-list filter; 0 = any
    int32_t mmProductID = 0;
    std::unique_ptr<QTimer> ReceiveTimer;
    QByteArray DatenPuffer; // the meter frame being gathered
    QByteArray USBDaten;    // report bytes not yet consumed
    QByteArray ZeilenRest;  // count-byte lines: the tail a tick cut short, to know its rest by
    uint8_t TimeOut = 0;    // ticks left before the values count as stale

protected:
    // One input report that has arrived, without waiting: bytes, 0 or -1 (the device is gone).
    int BerichtLesen(uint8_t* Daten, int Groesse);
    // Everything that has arrived, report after report, up to `Groesse` (900 in the cables' ticks).
    int AllesLesen(uint8_t* Daten, int Groesse);
    bool BerichtSchreiben(const uint8_t* Daten, int Groesse);
    // Staleness count-down: ready while TimeOut > 0; at 0 every value 0.
    void TimeOutZaehlen();
    // A frame was taken: TimeOut := the row's reload.
    void FrameAngenommen();
    // Status-byte framing on what has arrived: each payload byte goes behind DatenPuffer, then
    // to FrameEnde. A frame that grows past 256 bytes without its end is dropped.
    void StatusByteEmpfang();
    virtual void FrameEnde(uint8_t Byte) {}
    // A status-byte tick without a byte from the meter. A frame it left without its end is over
    // (dropped and counted), never the head of the next one. `MeterPause`: the meter paused, so
    // the next byte begins a frame; not so on a run's first tick, whose silence follows the
    // flush of what came before, not the meter.
    virtual void Stille(bool MeterPause);
    // DatenPuffer began right after a pause of the meter (a bound the meter made).
    bool PufferNachPause = false;
    // The run started (or the device came back) and no tick has passed since but the one that
    // flushed what came before: the meter may be in the middle of a frame, so this tick's first
    // bytes have no known start.
    bool AnfangOffen = false;
    // Count-byte framing on what has arrived: true with this tick's line in DatenPuffer. Where
    // the last bytes that came ended in CR (a line cut between its end bytes, quiet ticks after
    // it or not) and this tick begins with LF, that LF ends the cut line: it is taken off and
    // EndeErgaenzt set.
    bool CountByteEmpfang(bool SechsBit, bool MitCRLF);
    // This tick's first bytes follow the end bytes of the line cut before.
    bool EndeErgaenzt = false;
    // The last bytes that came ended in CR.
    bool CRGehalten = false;
    void Verwerfen()
    {
        fVerworfen.fetch_add(1);
        fNeuesterVerworfen.store(true, std::memory_order_relaxed);
    }
    // A piece that holds no frame dropped: counted, what the meter shows stays known.
    void StueckVerwerfen() { fVerworfen.fetch_add(1); }
    // `Bytes` dropped where the meter's frames are `RahmenLaenge` long: a piece or a frame.
    void Weg(qsizetype Bytes, qsizetype RahmenLaenge)
    {
        if (Bytes < RahmenLaenge)
            StueckVerwerfen();
        else
            Verwerfen();
    }
    void SetAnzeigefehler(bool f) { fAnzeigefehler.store(f, std::memory_order_relaxed); }

    const hidmulti::TProtokollZeile& Zeile;
    // The length of a meter's frames where its protocol allows several (lines of "at least N"),
    // learnt from those whose both bounds it made; forgotten only at a run's start and when the
    // device comes back (a quiet tick is a bound, the meter's length stays).
    TMeterLaenge Laenge;

private:
    hidmulti::TModell fModell;
    std::atomic<int32_t> fVerworfen{0};
    std::atomic<bool> fAnzeigefehler{false};
    std::atomic<bool> fNeuesterVerworfen{false};
    bool fEingangLeeren = false;
    bool fGeleert = false; // this tick flushed what came before the run
};
