#pragma once
// The generic COM components: one driver class whose kind (TPortType) decides its one port:
// send a byte, one of 256 byte sequences, a formatted number or a string on a falling trigger,
// set RTS and DTR, receive a byte, a number or a string after a falling clock, or exchange a
// request for a response. The nine components are rows of one table (class name, kind, texts).
// Sequences, number texts, strings and requests go out with at most MaxSendung bytes; frame and
// separator texts keep at most MaxRahmen bytes.

#include "drivers/serial/serialinterface.h"
#include "hardware/serialservices.h"
#include "hardware/treiberklassen.h"

#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <span>

class QObject;

// One generic COM component: its class name, kind and texts (German, English, French).
struct TComArt {
    const char* Klasse;
    TPortType Art;
    const char* Praefix;
    std::array<const char*, 3> BiboName;
    std::array<const char*, 3> Beschriftung;
};

// The nine components, in palette order.
std::span<const TComArt* const> ComArten();
const TComArt& ComArt(TPortType art);

// A byte string of at most N bytes, kept without allocation (frames, separators).
template <int N>
struct TByteFolge {
    std::array<uint8_t, N> Bytes{};
    int32_t Laenge = 0;
    // The parsed text, cut to N bytes; true when it had to be cut.
    bool Setzen(const QString& text);
    const uint8_t* data() const { return Bytes.data(); }
};

// The byte-sequence dialog as the driver sees it: the program installs the window
// (drivers/serial/ui/byte_dlg.h); without one the sequences stay as they are.
class TBytefolgenDialog {
public:
    virtual ~TBytefolgenDialog() = default;
    // What the "Abfolgen" row opens.
    virtual QObject* Dialog() = 0;
    // The grid's column 1: the heading and the 256 sequences.
    virtual void SetSpalte(const QStringList& spalte) = 0;
    virtual QStringList Spalte() const = 0;
};
TBytefolgenDialog* Byte_Dlg();
void SetByte_Dlg(TBytefolgenDialog* dialog); // not owned; nullptr: none

class TComInterface : public TSerialInterface, public TComPortArt {
public:
    static constexpr int MaxRahmen = 255;
    static constexpr int MaxSendung = 1000;

    explicit TComInterface(const TComArt& art = ComArt(ComReceiveByte));
    QString ClassName() const override { return QString::fromLatin1(fArt->Klasse); }

    TPortType PortType() const override { return fPortType; }
    // Frees the ports and makes the kind's one port with its pins.
    void setPortType(TPortType kind);

    void MachEsJetzt() override;
    void setOutput(int index, long double aStatus) override;
    QString OutKurzName(int Index) override;
    void SimStart() override;
    void getKonfigData() override;
    void setKonfigData() override;
    void writeToStream(TWriter& w) override;
    void readFromStream(TReader& r) override;
    void getPinListe() override;
    int EingangsBasis() const override;
    QString Praefix() override;
    QString BiboName() override;
    QString Beschriftung() override;

    // Parses the frame texts into the buffers; true when one had to be cut.
    bool RahmenSetzen();

    TByteFolge<MaxRahmen> PrefixBuffer, SuffixBuffer;
    bool SyncWait5ms = false;
    bool CLK = false;
    bool BusyDelay = false;
    int32_t ByteDlgResult = 0;
    QString PrefixString, SuffixString;

private:
    bool sendeArt() const;
    const TComArt* fArt;
    TPortType fPortType = ComReceiveByte;
};

// The driver rows of the generic COM components and of the handshake-line driver, for
// TreiberKlassen(); the components carry their palette page.
std::span<const TTreiberZeile> ComTreiberZeilen();
