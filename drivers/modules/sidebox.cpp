#include "drivers/modules/sidebox.h"

#include "base/typedstream.h"

#include <cctype>
#include <typeinfo>

void TQUIRBA_Sidebox_NET_DIO::setPortChar(QChar aChar)
{
    loeschePinListe();
    const bool lesen = aChar.toUpper() != QLatin1Char('W');
    Name = lesen ? QStringLiteral("READ") : QStringLiteral("WRITE");
    // The six inputs; the outputs and the LED read back are counted where they are written.
    KanalFolge.clear();
    if (lesen)
        KanalFolge = {{6, TKanalArt::Digital}};
    KanalArt = lesen ? TKanalArt::Kein : TKanalArt::Digital;
    QStringList namen;
    if (lesen)
        for (int i = 0; i <= 5; ++i)
            namen << QStringLiteral("C") + QString::number(i);
    for (int i = 2; i <= 7; ++i)
        namen << QStringLiteral("D") + QString::number(i);
    namen << QStringLiteral("LED");
    for (const QString& n : namen)
        neuerPin(n, n, 0, 5.0L, false);
    setIstEingang(lesen);
}

uint16_t SideboxPortWort(uint16_t aux)
{
    return uint16_t(((aux >> 8) & 0x3F) | ((aux >> 2) & 0x3F) << 6 | (aux & 1) << 12);
}

QByteArray SideboxBefehl(int i, bool hoch)
{
    if (i == 6)
        return hoch ? QByteArrayLiteral("LEDON") : QByteArrayLiteral("LEDOFF");
    return QByteArrayLiteral("AUXD") + QByteArray::number(i + 2) + (hoch ? QByteArrayLiteral("ON") : QByteArrayLiteral("OFF"));
}

TQUIRBA_Sidebox_NET::TQUIRBA_Sidebox_NET()
{
    Name = BiboName();
    AntwortFrist = 1000; // the status answer
    StatusPort = neuerPort(std::make_unique<TQUIRBA_Sidebox_NET_DIO>());
    OutPort = neuerPort(std::make_unique<TQUIRBA_Sidebox_NET_DIO>());
    OutPort->setPortChar(QLatin1Char('W'));
    // The pin list counts the outputs, as a loaded project's does: a fresh component gets the
    // pins it keeps after saving, so wires drawn to it stay on them.
    getPinListe();
    SetBasisAdresse();
}

void TQUIRBA_Sidebox_NET::getKonfigData()
{
    TLanboxInterface::getKonfigData();
    if (typeid(*this) == typeid(TQUIRBA_Sidebox_NET))
        OptionenZeilen(120, &NurLesen);
}

void TQUIRBA_Sidebox_NET::SimStart()
{
    TLanboxInterface::SimStart();
    // The module may have been switched meanwhile: the first status decides what is sent.
    fOffen = 0;
}

void TQUIRBA_Sidebox_NET::Anfragen(uint64_t jetzt)
{
    if (!NurLesen) {
        fOffen |= uint8_t(OutPort->getPortChangesWord() & 0x7F);
        for (int i = 0; i < 7; ++i) {
            if (!(fOffen & (1u << i)))
                continue;
            if (!UDPClient->Senden(SideboxBefehl(i, OutPort->PinListe[size_t(i)]->GetStatus() > 2.5L))) {
                Ausfall();
                return; // still pending: sent once the module can be reached
            }
            fOffen = uint8_t(fOffen & ~(1u << i));
        }
    }
    EingangLeeren();
    if (!UDPClient->Senden(QByteArrayLiteral("GETAUX"))) {
        Ausfall();
        return;
    }
    Angefragt(jetzt);
}

bool TQUIRBA_Sidebox_NET::Beantwortet(const uint8_t* antwort, int)
{
    // Four hexadecimal digits, nothing else.
    for (int i = 0; i < 4; ++i)
        if (!std::isxdigit(antwort[i]))
            return false;
    const uint16_t aux = uint16_t(ParseHexWord(QString::fromLatin1(reinterpret_cast<const char*>(antwort), 4)));
    const uint16_t wort = SideboxPortWort(aux);
    StatusPort->SetPortWord(wort);
    if (NurLesen)
        return true;
    // An output the module does not show as the circuit drives it (a command lost on the way)
    // goes out again with the next request.
    const uint16_t ist = uint16_t(wort >> 6) & 0x7F;
    const uint16_t soll = OutPort->getPortWord() & 0x7F;
    fOffen |= uint8_t(ist ^ soll);
    return true;
}

void TQUIRBA_Sidebox_NET::writeToStream(TWriter& w)
{
    TLanboxInterface::writeToStream(w);
    w.WriteInteger(RequestDelay);
    w.WriteBoolean(NurLesen);
}

void TQUIRBA_Sidebox_NET::readFromStream(TReader& r)
{
    TLanboxInterface::readFromStream(r);
    RequestDelay = r.ReadInteger();
    NurLesen = r.ReadBoolean();
}
