#pragma once
// Meilhaus digital cards: the ME-630 (16 relays, 8 TTL and 8 opto inputs) and the ME-94, ME-95
// and ME-96 (8-bit ports; the card type's row says which ports it has and which way they go).

#include "drivers/daq/meilhaus.h"

#include <cstdint>

// ME-630 ports: the relays, the TTL inputs (port A) and the opto inputs (port B).
class TME630Port : public TMePort {
public:
    enum TArt : int { Relais, TTL, Opto };
    TME630Port(TMeLauf& lauf, TArt art);
    QString ClassName() const override;
    void MachEsJetzt() override;

    const TArt Art;
};

class TME630 : public TMeTreiber {
public:
    enum : int { RelaisPort, TTLPort, OptoPort };
    TME630();
    QString Praefix() override { return QStringLiteral("ME630-"); }
    QString BiboName() override { return QStringLiteral("Meilhaus\rME-630"); }
    QString Beschriftung() override { return QStringLiteral("ME-630"); }
    bool CheckDLL();
    int DoKonfigDlg() override;
    void getKonfigData() override;
    void SimStart() override;
};

enum TME9xCardType : int32_t { ME94, ME95, ME96 };

// One 8-bit port of an ME-9x card; port C of a card reads only its lines 2 and 4.
class TME9xDIOPort : public TMePort {
public:
    TME9xDIOPort(TMeLauf& lauf, TME9xCardType typ, QChar buchstabe, bool eingang);
    QString ClassName() const override;
    void SimStart() override;
    void MachEsJetzt() override;
    void AusgabenVergessen() override { PortStatusAlt = -1; }

    const TME9xCardType CardType;
    const QChar Buchstabe;
    int32_t PortStatusAlt = -1; // the value last written; -1 at every start
};

class TME9x : public TMeTreiber {
public:
    explicit TME9x(TME9xCardType typ);
    QString Praefix() override;
    QString BiboName() override;
    QString Beschriftung() override;
    bool CheckDLL();
    int DoKonfigDlg() override;
    void getKonfigData() override;
    void SimStart() override;

    const TME9xCardType CardType;
};

class TME94 : public TME9x {
public:
    TME94() : TME9x(ME94) {}
};
class TME95 : public TME9x {
public:
    TME95() : TME9x(ME95) {}
};
class TME96 : public TME9x {
public:
    TME96() : TME9x(ME96) {}
};
