#pragma once
// The ports of the receiving COM components and of the request/response component. A receive
// starts waiting on a falling clock and ends with one byte, or with the bytes up to a separator
// (or, for a request, a fixed length). Collected bytes live in a fixed window: the last 250
// (receive) or 995 (response) bytes stay while no separator came.

#include "drivers/serial/serialinterface.h"

#include <QByteArray>
#include <array>
#include <cstdint>

class TComInterface;

// Option word of the first pin that holds "Sync wait 5ms".
constexpr int SyncWaitOption = 7;

class TComInterfacePort : public TSerialDInPort {
public:
    // Bytes, numbers and texts of a serial line and their clocks: no channels.
    explicit TComInterfacePort(TComInterface* owner) : COMInterface(owner) { KanalArt = TKanalArt::Kein; }
    QString ClassName() const override { return QStringLiteral("TComInterfacePort"); }
    TComInterface* COMInterface;
};

class TComInPort : public TComInterfacePort {
public:
    using TComInterfacePort::TComInterfacePort;
    QString ClassName() const override { return QStringLiteral("TComInPort"); }
    bool isWaiting = false;
};

class TComByteInPort : public TComInPort {
public:
    explicit TComByteInPort(TComInterface* owner);
    QString ClassName() const override { return QStringLiteral("TComByteInPort"); }
    void Clock() override;
    void SimStart() override;
    void MachEsJetzt() override;
    void writeToStream(TWriter& w) override;
    void readFromStream(TReader& r) override;
};

// The bytes collected so far, in a window of at most N; no allocation while bytes come.
template <int N>
class TEmpfangsPuffer {
public:
    void Leeren() { laenge_ = 0; }
    // Appends; the oldest byte goes when the window is full.
    void Anhaengen(uint8_t b);
    int32_t Laenge() const { return laenge_; }
    const uint8_t* data() const { return bytes_.data(); }
    // The bytes end with the separator (length n > 0).
    bool EndetMit(const uint8_t* sep, int32_t n) const;

private:
    std::array<uint8_t, N> bytes_{};
    int32_t laenge_ = 0;
};

// Separator handling of the number, string and request ports.
class TComSyncPort : public TComInPort {
public:
    explicit TComSyncPort(TComInterface* owner);
    // Stores the text and parses it (at most 255 bytes; a zero byte ends it); true when cut.
    bool setSyncString(const QByteArray& text);
    const QByteArray& SyncString() const { return fSyncString; }
    // The row of the driver dialog edits the text in place; setSyncString parses it again.
    QByteArray* SyncStringVar() { return &fSyncString; }
    bool SyncWait5ms() const;
    void SetSyncWait5ms(bool on);
    void writeToStream(TWriter& w) override;
    void readFromStream(TReader& r) override;

    std::array<uint8_t, 256> SyncBuffer{};
    int32_t SyncBufferLength = 0;

protected:
    bool offen() const;
    // Whether the receive queue holds a byte, and one byte read.
    bool byteDa() const;
    uint8_t leseByte();
    // At a separator the window's bytes join the text collected in this step; the text less the
    // separator goes into `ziel` unless "Sync wait 5ms" sees more bytes come within 5 ms.
    template <int N>
    bool abschnittFertig(TEmpfangsPuffer<N>& puffer, QString& ziel);
    QByteArray gesammelt_; // reused: its room stays

private:
    QByteArray fSyncString;
};

// The number and string receivers: a value pin (0), BSY (1) and the 250-byte window.
class TComTextInPort : public TComSyncPort {
public:
    using TComSyncPort::TComSyncPort;
    void Clock() override;
    void SimStart() override;
    // Bytes from before a hang-up do not join those after it.
    void Wiederverbunden() override { DatenPuffer.Leeren(); }

    TEmpfangsPuffer<250> DatenPuffer;
};

class TComZahlInPort : public TComTextInPort {
public:
    explicit TComZahlInPort(TComInterface* owner);
    QString ClassName() const override { return QStringLiteral("TComZahlInPort"); }
    void MachEsJetzt() override;
};

class TComStringInPort : public TComTextInPort {
public:
    explicit TComStringInPort(TComInterface* owner);
    QString ClassName() const override { return QStringLiteral("TComStringInPort"); }
    void SimStart() override;
    void MachEsJetzt() override;
};

class TComRequestResponsePort : public TComSyncPort {
public:
    enum Pin { Clk, Brk, Flush, Request, ReadLength, Response, Error, Busy };
    static constexpr int MaxAntwort = 995;

    explicit TComRequestResponsePort(TComInterface* owner);
    QString ClassName() const override { return QStringLiteral("TComRequestResponsePort"); }
    void SimStart() override;
    void MachEsJetzt() override;
    void readFromStream(TReader& r) override;

    TEmpfangsPuffer<MaxAntwort> DatenPuffer;
    int32_t ReadLen = 0;

private:
    void PinTypenSetzen();
    bool fallend(Pin p) const;
    void merke(Pin p);
    void anfrage();
    void antwort();
};
