#pragma once
// The general-purpose I/O module "Pinnix": three 6-bit digital ports B, C, D (each pin an input or
// an output) and six 10-bit analog inputs, over a serial port (TQUIRBA_Multi) or tunnelled
// through a network module (TQUIRBA_Pinnix_NET).

#include "drivers/serial/serialinterface.h"

class TQUIRBA_Multi : public TSerialInterface {
public:
    TQUIRBA_Multi();
    QString ClassName() const override { return QStringLiteral("TQUIRBA_Multi"); }
    QString Praefix() override { return QStringLiteral("Vexo"); }
    QString BiboName() override { return QStringLiteral("Vexo / Pinnix"); }
    QString Beschriftung() override { return QStringLiteral("Vexo / Pinnix"); }
};

class TQUIRBA_Pinnix_NET : public TIOInterface {
public:
    TQUIRBA_Pinnix_NET();
    QString ClassName() const override { return QStringLiteral("TQUIRBA_Pinnix_NET"); }
    QString Praefix() override { return QStringLiteral("Lanbox"); }
    QString BiboName() override { return QStringLiteral("Lanbox / Pinnix"); }
    QString Beschriftung() override { return QStringLiteral("Lanbox / Pinnix"); }
};
