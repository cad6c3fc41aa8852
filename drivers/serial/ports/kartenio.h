#pragma once
// Register access for the ports of plug-in cards (ELV and Kolter). A failed access marks the port
// (PortIOAusfall): the step ends there, its driver reports it once and stays inactive for the
// rest of the run, and no pin takes a value that was never read.

#include "base/propdialog.h"
#include "base/translate.h"
#include "base/typedstream.h"
#include "drivers/serial/portio.h"
#include "hardware/iointerface.h"

#include <cstdint>

[[nodiscard]] inline bool KarteSchreiben(TIOPort& port, int32_t adresse, uint8_t wert)
{
    if (WritePortByte(uint16_t(adresse), wert))
        return true;
    port.PortIOAusfall(uint16_t(adresse));
    return false;
}

[[nodiscard]] inline bool KarteSchreibenWort(TIOPort& port, int32_t adresse, uint16_t wert)
{
    if (WritePortWord(uint16_t(adresse), wert))
        return true;
    port.PortIOAusfall(uint16_t(adresse));
    return false;
}

[[nodiscard]] inline bool KarteLesen(TIOPort& port, int32_t adresse, uint8_t& wert)
{
    const auto v = ReadPortByte(uint16_t(adresse));
    if (v) {
        wert = *v;
        return true;
    }
    port.PortIOAusfall(uint16_t(adresse));
    return false;
}

// Bits 0 .. 15 from pins `erste` .. `erste + 15` above 2.5.
inline uint16_t KartenPinsHoch(const TIOPort& port, size_t erste)
{
    uint16_t w = 0;
    for (size_t i = 0; i < 16 && erste + i < port.PinListe.size(); ++i)
        if (port.PinListe[erste + i]->GetStatus() > 2.5L)
            w |= uint16_t(1u << i);
    return w;
}

inline constexpr const char* KartenKanal[3] = {"Kanal ", "Channel ", "Canal "};
inline constexpr const char* KartenAnalog[3] = {"Analog ", "Analogue ", "Analogique "};

// A pin of a card port: name in three languages and a number, short name with the same number,
// value range over a converter range.
inline TPin* KartenPin(TIOPort& port, const char* const (&name)[3], const char* kurz, int nummer, long double low,
                       long double high, uint16_t adHigh, bool einstellbar)
{
    TPin* p = port.neuerPin(SprachText(name[0], name[1], name[2]) + QString::number(nummer),
                            QString::fromLatin1(kurz) + QString::number(nummer), low, high, einstellbar);
    p->ADLowValue = 0;
    p->ADHighValue = adHigh;
    p->Direction = port.istEingang() ? pdInput : pdOutput;
    return p;
}

// The base-address row of the card dialogs (four hex digits).
inline void BasisAdressZeile(TPropDialog& dlg, QString& basisStr)
{
    dlg.PropScrollBox().AddEditProp(Translate(QStringLiteral("Basisadresse")) + QStringLiteral(" [hex]"), &basisStr, 4, 50);
}

// A table index from a record (a model, a range): one outside 0 .. `hoechster` refuses the record.
inline int32_t KartenIndexLesen(TReader& r, int32_t hoechster, const char* was)
{
    const int32_t i = r.ReadInteger();
    if (i < 0 || i > hoechster)
        throw EReadError(QStringLiteral("%1: %2 %3").arg(QString::fromUtf8(SInvalidPropertyValue), QString::fromUtf8(was)).arg(i));
    return i;
}
