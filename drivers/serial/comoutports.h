#pragma once
// The ports of the sending COM components and of the RTS/DTR component. A send port runs only
// in the step of a falling trigger (its driver frames it); the control port runs every step.

#include "base/format.h"
#include "drivers/serial/serialinterface.h"

#include <QStringList>
#include <array>
#include <cstdint>
#include <vector>

class TComInterface;

// The send ports' common part: the trigger is their last pin.
class TComInterfaceOutPort : public TSerialDOutPort {
public:
    explicit TComInterfaceOutPort(TComInterface* owner);
    QString ClassName() const override { return QStringLiteral("TComInterfaceOutPort"); }
    TComInterface* COMInterface;

protected:
    // Pins 0 .. 7 above 2.5 as bits.
    uint8_t bitsLesen() const;
    void triggerPin();
    void sende(const void* data, int32_t count);
};

class TComByteOutPort : public TComInterfaceOutPort {
public:
    explicit TComByteOutPort(TComInterface* owner);
    QString ClassName() const override { return QStringLiteral("TComByteOutPort"); }
    void MachEsJetzt() override;
    void writeToStream(TWriter& w) override;
    void readFromStream(TReader& r) override;
};

class TComBytefolgeOutPort : public TComInterfaceOutPort {
public:
    explicit TComBytefolgeOutPort(TComInterface* owner);
    QString ClassName() const override { return QStringLiteral("TComBytefolgeOutPort"); }
    void MachEsJetzt() override;
    void writeToStream(TWriter& w) override;
    void readFromStream(TReader& r) override;

    // Entry 0 is the heading " Definition", entries 1 .. 256 the texts of the index values.
    const QStringList& ByteFolgeStrings() const { return fTexte; }
    // Takes the texts (missing entries empty) and parses each once, at most MaxSendung bytes.
    void SetByteFolgeStrings(const QStringList& texte);
    const std::vector<uint8_t>& Folge(int index) const { return fFolgen[size_t(index)]; }

private:
    void parse(int index);
    QStringList fTexte;
    std::array<std::vector<uint8_t>, 256> fFolgen;
};

class TComZahlOutPort : public TComInterfaceOutPort {
public:
    explicit TComZahlOutPort(TComInterface* owner);
    QString ClassName() const override { return QStringLiteral("TComZahlOutPort"); }
    void MachEsJetzt() override;
    void writeToStream(TWriter& w) override;
    void readFromStream(TReader& r) override;

    uint8_t Stellen = 5, vk = 5, nk = 3;
    uint8_t Format = 1; // option bits of the older records
    TFormat TheFormat;
};

class TComStringOutPort : public TComInterfaceOutPort {
public:
    explicit TComStringOutPort(TComInterface* owner);
    QString ClassName() const override { return QStringLiteral("TComStringOutPort"); }
    void MachEsJetzt() override;
};

class TComControlPort : public TSerialDOutPort {
public:
    TComControlPort();
    QString ClassName() const override { return QStringLiteral("TComControlPort"); }
    void MachEsJetzt() override;
};
