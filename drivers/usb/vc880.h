#pragma once
// Voltcraft VC880 and VC890 bench multimeters through their CP2110 cable. The VC880 sends frames
// by itself, the VC890 answers a request; both frames begin with 0xAB 0xCD. The step never waits
// on the meter: after the model's wait it takes what the chip has received, gathers a frame
// across steps and decodes it once it is whole by its own length byte. Each model is a
// row: its wait, frame size, display fields, status byte and function table.

#include "drivers/usb/cp2110.h"

#include <QByteArrayView>
#include <QString>
#include <array>
#include <cstdint>

// Unit and factor of a function code.
enum class TVCArt : uint8_t { Keine, V, Lp, MV, Hz, Prozent, OhmBereich, Ohm, Kap, GradC, GradF, UA, MA, A };

struct TVCModell {
    const char* Name;
    const char* PortKlasse;
    bool Anfrage;             // a request frame is written before each wait
    uint32_t WartenMs;        // from the request (or the last frame) to the first read
    int FrameLaenge;          // the bytes from the header that the decoder reads
    std::array<std::array<uint8_t, 2>, 5> Anzeigen; // further displays: offset, length
    int AnzeigeAnzahl;
    bool Schlussstrich;       // $D ends with ";"
    uint8_t StatusByte;       // overload, flags
    std::array<TVCArt, 20> Funktionen; // by function code
};

extern const TVCModell VC880Modell;
extern const TVCModell VC890Modell;

// One decoded frame.
struct TVCAblesung {
    long double Wert = 0;
    bool Ueberlauf = false;
    QString Anzeige; // $D
    int Flags = 0;
    int Batterie = 0;
    bool BatterieSchwach = false;
};

long double VCFaktor(TVCArt art, int bereich);
const char* VCEinheit(TVCArt art, int bereich);
// False for a frame with a wrong header or fewer bytes than the model's frame, and for one whose
// display 1 holds no whole number without the overload bit (no reading); A is then unchanged.
bool VCDekodieren(const TVCModell& M, QByteArrayView Frame, TVCAblesung& A);

// A frame is 0xAB 0xCD and the bytes after it up to the model's frame length (the VC880's 41,
// the VC890's 63; the byte after the header is not read as a length). What the start of the bytes
// gathered from the meter holds: `Verwerfen` bytes that belong to no frame (a cut frame with the
// next header inside it, up to its last byte; noise; for the VC880, which streams, a frame followed
// by bytes that start no header, so longer than its length), dropped and counted as one; or a
// whole frame of `Laenge` bytes; both 0 while the bytes so far may still become a frame.
struct TVCFund {
    int Verwerfen = 0;
    int Laenge = 0;
};
inline constexpr int VCPufferGroesse = 256;
TVCFund VCRahmenSuchen(const TVCModell& M, const uint8_t* Bytes, int Anzahl);

// Value, Overload, $Display strings, Flags, Battery status, Error, $Error text: all to the circuit.
class TVCPort : public THIDUARTPort {
public:
    TVCPort(const QString& name, const char* klasse);
    QString ClassName() const override { return QString::fromLatin1(fKlasse); }

private:
    const char* fKlasse;
};

class TVCMeter : public THIDUARTDevice {
public:
    explicit TVCMeter(const TVCModell& M);
    QString BiboName() override { return QString::fromLatin1(fModell.Name); }

    void SimStart() override;
    void MachEsJetzt() override;

    bool RequestPending = false;
    uint64_t RequestTime = 0;
    TVCPort* DMMPort;
    // Frames dropped (wrong header, cut short) since the start.
    uint32_t Verworfen = 0;
    // Frames decoded since the start.
    uint32_t Dekodiert = 0;

protected:
    void GeraetOffen() override;
    void GeraetWeg() override;

private:
    void startRequest(uint64_t jetzt);
    void lesen(uint64_t jetzt);
    void zeigen(const TVCAblesung& A);
    void fehler(const char* text, bool werteLoeschen);
    // Drops the first n bytes of the buffer.
    void verbrauchen(int n);

    const TVCModell& fModell;
    // Received bytes not yet decoded; a frame is gathered here across steps.
    std::array<uint8_t, VCPufferGroesse> fPuffer{};
    int fPufferLaenge = 0;
};

class TVC880 : public TVCMeter {
public:
    TVC880() : TVCMeter(VC880Modell) {}
};

class TVC890 : public TVCMeter {
public:
    TVC890() : TVCMeter(VC890Modell) {}
};
