#pragma once
// The frame of every meter on a COM port. The character event (user-interface thread) takes the
// first bytes of a frame and starts the frame timer; its tick (meter timer thread) takes the
// rest, hands the frame to the protocol's decoder and asks for the next one. A receive timer on
// the user-interface thread repeats the request when nothing came and, after two silent periods,
// sets every value to 0 and the ready flag false. Only a frame the decoder accepted counts as
// data: bytes that decode to nothing never make the meter ready.

#include "drivers/dmm/mmtimer.h"
#include "drivers/dmm/multimeter.h"
#include "drivers/dmm/rahmenform.h"

#include <QByteArray>
#include <atomic>
#include <cstdint>
#include <memory>

class QTimer;
class TCate;
struct TProtokollZeile;

// What one decoded frame did.
enum class TFrameErgebnis : uint8_t {
    Gezeigt,   // values and text set
    Gehalten,  // a good frame that only settles the meter (a new point or range); nothing set
    Verworfen, // refused: nothing changed
};

class TSerialMultimeter : public TMultimeter {
public:
    TSerialMultimeter();
    // Stops both timers and detaches the character event; the port object lives on with its
    // other holders (the port table). Owners stop the timers (TimerStoppen) before freeing it,
    // so no tick meets a half-destroyed protocol object.
    ~TSerialMultimeter() override;

    // Opens the port of that number (0 closes it; an open port of the same number stays open),
    // drops what waits in its input queue, then asks for the first frame. Port errors are dropped.
    virtual void setAnschluss(uint8_t Port);
    uint8_t Anschluss() const { return fAnschluss; }
    // Decodes DatenPuffer into values and display text. True when the frame was accepted; a
    // frame it refuses changes nothing.
    virtual bool CreateMesswert();
    // Sends the request ("D"); meters that send by themselves send nothing.
    virtual void Request_DMM_Data();
    virtual void OnReceiveTimer();
    virtual void CommRXChar(int32_t Count);
    // The frame timer's tick.
    void OnFrameTimer();
    // Starts the receive timer (at a run's start; it also runs from creation). A polling meter
    // starts its poll instead.
    void ReceiveTimerStarten();
    // Every timer of the object stopped; no tick runs when it returns.
    virtual void TimerStoppen();

    // Frames the decoder refused (length, a value text that is no number) and noise dropped.
    int32_t Verworfen() const { return fVerworfen.load(); }
    // What came last was refused: what the meter shows now is not known, whatever the values
    // still say until the stale time clears them. A piece too short to hold a frame (a line cut
    // short, its rest, noise) is counted but leaves the newest whole frame the newest.
    bool NeuesterVerworfen() const { return fNeuesterVerworfen.load(); }
    // A polling meter's read failed: the driver's next step hands the port to its recovery.
    std::atomic<bool> PortFehler{false};

    // Held by count: the driver enters it into the port table, which may outlive this object.
    std::shared_ptr<TCate> Comm;
    int32_t TCounter = 0;
    std::unique_ptr<QTimer> ReceiveTimer;
    TMMTimer MyTimer;
    QByteArray DatenPuffer; // the character event writes it only while the frame timer stands
    // Bytes gathered and not yet cut into frames (rows with a frame shape): a frame's start that
    // waits for its rest, never more than one frame's length.
    QByteArray Empfang;
    // Empfang emptied, with what it knew of a line cut short and a frame waiting for a pause.
    void EmpfangLeeren()
    {
        Empfang.clear();
        fVorrest = 0;
        fLaenge.OhneEndeWartet.clear();
        fBeweisen = false;
    }
    std::atomic<bool> HasteDatenEmpfangen{false};
    // A frame cut by its length waits for the pause that ends it: the frame timer's next tick
    // proves it (tests that drive the timers by hand tick it at a pause).
    bool PauseBeweisAussteht() const { return fBeweisen; }

protected:
    // Line settings, channels and timers of the protocol's row; a row without channels keeps
    // the framework's one channel.
    void ZeileAnwenden(const TProtokollZeile& Zeile);
    // The request(s) after the port was opened.
    virtual void ErsteAnfrage();
    void Verwerfen()
    {
        fVerworfen.fetch_add(1);
        fNeuesterVerworfen.store(true);
    }
    // A piece that holds no frame dropped: counted, what the meter shows stays known.
    void StueckVerwerfen() { fVerworfen.fetch_add(1); }
    // A frame taken: data, the meter ready.
    void Genommen()
    {
        fNeuesterVerworfen.store(false);
        HasteDatenEmpfangen.store(true);
        Ready.store(true);
    }
    // The row's frame shape, or nullptr when the class finds its frames itself.
    const TRahmenForm* Form() const { return fForm; }
    // Cuts the frames of the row's shape out of `Puffer` (the bytes used up leave it), decodes
    // each on its own through CreateMesswert in turn, so the newest shows last, and counts the
    // noise between them. `ZaehltSelbst`: CreateMesswert marks data and counts its refusals
    // itself (Angenommen); otherwise it is done here. `StossZuEnde`: the frame timer's burst is
    // over (a shape whose frames may lack their end takes the tail; a meter of one length
    // learns it). True when a frame was taken.
    bool RahmenDekodieren(QByteArray& Puffer, bool ZaehltSelbst, bool StossZuEnde = false);
    // Meters that poll: OnReceiveTimer ticks on the meter timer thread every `PollMs` in place of
    // the character event, the frame timer and the receive timer. Derived destructors call
    // TimerStoppen, so no tick meets a half-destroyed object.
    void PollenStatt(uint32_t PollMs);
    // Appends every waiting byte (portions of 99); a port failure ends the reading and is noted
    // for the driver's recovery. `Maske` clears bits of every byte. The bytes read.
    int32_t WartendeLesen(QByteArray& Ziel, uint8_t Maske = 0xFF);
    // The silence count of one poll tick: a tick without a frame counts up to `Ticks`, where every
    // value is cleared and the meter not ready. True on the tick that clears.
    bool StilleZaehlen(int32_t Ticks);
    // A decoded frame counts as data and makes the meter ready; a refused one is counted.
    bool Angenommen(bool Ok)
    {
        if (!Ok) {
            Verwerfen();
            return false;
        }
        Genommen();
        return true;
    }

    // The same for a decoder that may hold a frame back: the meter is alive, but a held frame
    // shows nothing, so before its first shown frame the meter is not ready. True when shown.
    bool Angenommen(TFrameErgebnis E)
    {
        if (E != TFrameErgebnis::Gehalten)
            return Angenommen(E == TFrameErgebnis::Gezeigt);
        fNeuesterVerworfen.store(false);
        HasteDatenEmpfangen.store(true);
        DatenPuffer.clear(); // an empty buffer is a frame held back, not dropped
        return false;
    }

    std::atomic<uint8_t> fAnschluss{0}; // read by polling ticks on the meter timer thread

    // A row with a frame shape: the character event's bytes, read at `Jetzt` (ms), begin a burst
    // of the frame timer; at its tick the bytes that came meanwhile (`Bytes`, the last at
    // `Jetzt`) end it, and its frames are read.
    void StossBeginnt(QByteArrayView Bytes, uint64_t Jetzt);
    void StossEndet(QByteArrayView Bytes, uint64_t Jetzt);
    // Bytes came at `Jetzt` (ms): after a pause longer than a frame they begin a frame, however
    // long the pause; the learnt length stays.
    void BytesGekommen(uint64_t Jetzt);
    // Whether the bytes now arriving have no known start (the port opened and the meter has not
    // paused since); a class that finds its frames itself marks
    // the first bound it finds with AnfangGefunden.
    bool AnfangOffen() const { return fAnfangOffen; }
    void AnfangGefunden() { fAnfangOffen = false; }

private:
    // Runs `Schneiden(muell, rahmen)`: each frame it hands to `rahmen` decoded, drops counted in
    // order. True when a frame was taken.
    template <class S> bool Dekodieren(bool ZaehltSelbst, S&& Schneiden);
    // The bytes at the front of the buffer RahmenDekodieren cuts that are the tail of a line cut
    // short at an earlier burst's end (dropped and counted there).
    qsizetype fVorrest = 0;
    uint32_t fFrameMs = 200; // the frame timer's protocol value
    bool fPollt = false;
    const TRahmenForm* fForm = nullptr;
    // The length of a fixed-layout meter's frames, learnt from them; forgotten only when the port
    // opens anew.
    TMeterLaenge fLaenge;
    uint64_t fLetzteBytesMs = 0; // when bytes came last, or the port opened
    // The port opened and the meter has not paused since: the next burst's start is not known
    // to be a frame's.
    bool fAnfangOffen = false;
    std::atomic<bool> fBeweisen{false}; // the frame timer's next tick proves a pause (see OnFrameTimer)
    std::atomic<int32_t> fVerworfen{0};
    std::atomic<bool> fNeuesterVerworfen{false};
};
