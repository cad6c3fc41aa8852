#pragma once
// The serial transport of the maker's modules ("Vexo"): 57600 baud, 8N1, one binary request and
// one reply of fixed length at a time. Waiting input is dropped and counted before each request,
// so a late or doubled reply cannot answer the next one; a reply that is not complete within the
// frame's stale-answer time is given up, and the module is asked again once the line has been
// quiet as long (a reply carries nothing of its request); only a reply of exactly its length
// reaches the pins. A silent module, or one whose replies are all refused for the frame's
// stale-answer time, keeps every pin and shows "no answer" on its resource line until it answers
// again (the serial frame's answer state).

#include "drivers/serial/pacing.h"
#include "drivers/serial/serialinterface.h"

#include <cstdint>

class TVexoSerial : public TSerialInterface {
public:
    TVexoSerial();

    // 57600 baud, 8N1, meter lines off. The port stays open: other drivers on this line may be
    // running, and every setter applies at once on an open port.
    void setComParams() override;
    // Flushes both queues; the first request waits for the module's start pause.
    void SimStart() override;

    bool Ausstehend() const { return fAusstehend; }
    int Gesammelt() const { return fPuffer.Anzahl(); } // bytes of the awaited reply so far

    TStaleAnswer Frist; // the give-up time of an outstanding request
    static constexpr uint64_t StartPauseMs = 100;
    int32_t RequestDelay = 0; // ms between plain reads
    uint64_t RequestTime = 0; // tick of the last request (or the end of the start pause)

protected:
    enum class TAntwort : uint8_t { Wartet, Da, Verworfen, Ausgeblieben };

    // The open port object of this step, or nullptr: outside a run, while the frame reconnects,
    // with the port closed, or while the line must stay quiet before the next request.
    TCate* OffenerPort();
    // The start pause is over (a tick count that went back ends it).
    bool Bereit(uint64_t jetzt)
    {
        if (jetzt + StartPauseMs < RequestTime)
            RequestTime = jetzt;
        return jetzt >= RequestTime;
    }
    // RequestDelay has not passed since the last request.
    bool Verzoegert(uint64_t jetzt) const { return jetzt - RequestTime < uint64_t(RequestDelay); }
    // Drops and counts waiting input, writes the request and awaits `antwortLaenge` bytes.
    void Anfragen(TCate& c, const uint8_t* anfrage, int laenge, int antwortLaenge, uint64_t jetzt);
    // Collects the outstanding reply. Da: Daten() holds exactly the reply; the driver checks it
    // and calls AntwortErhalten or AntwortVerworfen. Verworfen: too long, dropped and counted.
    // Ausgeblieben: given up after Frist. The request ends with all but Wartet.
    TAntwort Abholen(TCate& c, uint64_t jetzt);
    const uint8_t* Daten() const { return fPuffer.Daten(); }
    // Runs fn on the open port inside the guard whose port error runs the frame's recovery.
    template <class F>
    void Geschuetzt(F&& fn)
    {
        try {
            fn();
        } catch (const ECommError&) {
            fAusstehend = false;
            SerialExceptionHandler();
        }
    }

private:
    TAntwortPuffer fPuffer{64};
    bool fAusstehend = false;
};
