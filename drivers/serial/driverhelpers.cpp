#include "drivers/serial/driverhelpers.h"

#include "hardware/hardwaredienste.h"
#include "base/translate.h"

#include <cmath>

long double RoundToSignificant(int Stellen, long double x)
{
    if (Stellen < 1 || Stellen > 11 || x == 0 || !std::isfinite(x))
        return x;
    long double d = 1;
    long double a = std::fabs(x);
    while (a >= 10) {
        a /= 10;
        d /= 10;
    }
    while (a < 1) {
        a *= 10;
        d *= 10;
    }
    const long double scale = std::pow(10.0L, Stellen - 1);
    return std::nearbyint(x * d * scale) / scale / d;
}

QString DriverRequiredText()
{
    switch (SprachIndex) {
    case 1:
        return QStringLiteral("This device needs a (up-to-date) device driver.\rInstall latest software supplied by manufacturer for this device.");
    case 2:
        return QStringLiteral("Installez le dernier logiciel du fabricant pour cet appareil.");
    default:
        return QStringLiteral("Für dieses Gerät ist der (aktuelle) Treiber des Herstellers erforderlich.\rInstallieren Sie die (aktuelle) Software des Geräteherstellers.");
    }
}

void ShowDriverRequiredMessage(const QString& caption) { IOWarnung(caption, DriverRequiredText()); }

void Crc16Step(uint8_t b, uint16_t& crc)
{
    for (int i = 0; i < 8; ++i) {
        if ((b ^ crc) & 1)
            crc = uint16_t((crc >> 1) ^ 0xA001);
        else
            crc = uint16_t(crc >> 1);
        b >>= 1;
    }
}
