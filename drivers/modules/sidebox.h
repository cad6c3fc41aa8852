#pragma once
// The auxiliary lines every network module carries besides the device it tunnels for: six
// digital outputs D2..D7, an LED and six inputs C0..C5, switched and read by text commands.

#include "hardware/iointerface.h"

class TQUIRBA_Sidebox_NET : public TIOInterface {
public:
    TQUIRBA_Sidebox_NET();
    QString ClassName() const override { return QStringLiteral("TQUIRBA_Sidebox_NET"); }
    QString Praefix() override { return QStringLiteral("Lanbox"); }
    QString BiboName() override { return QStringLiteral("Lanbox / AUX"); }
    QString Beschriftung() override { return QStringLiteral("Lanbox / AUX"); }
};
