#pragma once
// What the hardware component asks of the serial layer's drivers and of the port read and write
// drivers. Those drivers derive from TIOInterface and from these small interfaces as well; the
// component finds the interface by cast and otherwise treats every driver alike.

#include <cstdint>

// The kind of the generic COM-port driver (TComInterface), stored as its ordinal.
enum TPortType : uint8_t {
    ComSendByte,
    ComSendText,
    ComSendValue,
    ComReceiveByte,
    ComReceiveValue,
    ComControl,
    ComSendString,
    ComReceiveString,
    ComRequestResponse
};

// Implemented by the generic COM-port driver. For a receiving kind the component sets the
// driver's OutputAnz to 1 before it labels its inputs.
class TComPortArt {
public:
    virtual ~TComPortArt() = default;
    virtual TPortType PortType() const = 0;
};

inline bool IstEmpfangsPortArt(TPortType t)
{
    return t == ComReceiveByte || t == ComReceiveValue || t == ComReceiveString;
}

// Implemented by the port write and read drivers (TwPort, TwPort16, TrPort, TrPort16): after the
// usual labels, the component's input of this index is labelled again from the driver's
// OutKurzName of the same index (TwPort 8, TwPort16 16, TrPort and TrPort16 0).
class TPortTreiberBeschriftung {
public:
    virtual ~TPortTreiberBeschriftung() = default;
    virtual int32_t NachbeschrifteterEingang() const = 0;
};
