/*
 * Builds output ports that turn pin levels into bytes for a serial line, and one that sets the RTS
 * and DTR lines. A send port adds its data pins first and calls triggerPin last, because bitsLesen
 * takes the final pin to be the trigger. MachEsJetzt reads the pins, forms the bytes and hands
 * them to sende, which passes them to Cate. The stream methods here handle the base port first,
 * then a zero Integer, then the port's own settings, so writing and reading must keep the same
 * order.
 */
#include "drivers/serial/comoutports.h"

#include "base/translate.h"
#include "base/typedstream.h"
#include "drivers/serial/cominterface.h"
#include "hardware/bytelist.h"
#include "platform/ansicodepage.h"

#include <algorithm>

namespace {

void comAusPins(TIOPort& port, const char* kurz)
{
    port.loeschePinListe();
    for (int i = 0; i < 8; ++i)
        port.neuerPin(QStringLiteral("Bit %1").arg(i), QStringLiteral("%1%2").arg(QLatin1String(kurz)).arg(i), 0, 5.0L,
                      false);
}

// Every port record of these kinds starts with an Integer 0 that carries nothing.
void comAusKennungLesen(TReader& r) { (void)r.ReadInteger(); }

} // namespace

TComInterfaceOutPort::TComInterfaceOutPort(TComInterface* owner) : COMInterface(owner)
{
    KanalArt = TKanalArt::Kein; // bytes, numbers and texts of a serial line and their clocks
}

// The last pin is left out because it is the trigger; an empty list gives 0, which also keeps
// size() - 1 from wrapping. Pin i sets bit i, so pins 0 and 2 at 5 and the others at 0 give 1 + 4
// = 5.
uint8_t TComInterfaceOutPort::bitsLesen() const
{
    uint8_t b = 0;
    const size_t n = std::min<size_t>(8, PinListe.empty() ? 0 : PinListe.size() - 1);
    for (size_t i = 0; i < n; ++i)
        if (PinListe[i]->GetStatus() > 2.5L)
            b |= uint8_t(1u << i);
    return b;
}

void TComInterfaceOutPort::triggerPin()
{
    neuerPin(SprachText("Senden bei neg. Flanke", "Send at neg. edge", "Envoyer sur front desc."),
             QStringLiteral("|SND"), 0, 5.0L, false);
    setIstEingang(false);
}

// Does nothing without a port object or with a count of 0, so callers may pass an empty buffer.
// Bytes beyond MaxSendung are cut off, not sent later.
void TComInterfaceOutPort::sende(const void* data, int32_t count)
{
    if (Cate && count > 0)
        Cate->Write(data, std::min<int32_t>(count, TComInterface::MaxSendung));
}

TComByteOutPort::TComByteOutPort(TComInterface* owner) : TComInterfaceOutPort(owner)
{
    Name = SprachText("Byte senden", "Send byte", "Envoyer octet");
    comAusPins(*this, "DO");
    triggerPin();
}

void TComByteOutPort::MachEsJetzt()
{
    const uint8_t b = bitsLesen();
    sende(&b, 1);
}

void TComByteOutPort::writeToStream(TWriter& w)
{
    TIOPort::writeToStream(w);
    w.WriteInteger(int32_t(0));
}

void TComByteOutPort::readFromStream(TReader& r)
{
    TIOPort::readFromStream(r);
    comAusKennungLesen(r);
}

TComBytefolgeOutPort::TComBytefolgeOutPort(TComInterface* owner) : TComInterfaceOutPort(owner)
{
    Name = SprachText("Bytefolge senden", "Send sequence", "Envoyer séquence");
    comAusPins(*this, "DS");
    triggerPin();
    fTexte.reserve(257);
    // The heading takes entry 0, so the text for index value i stands at i + 1. All 257 entries
    // exist from here on, which parse relies on.
    fTexte << QStringLiteral(" Definition");
    for (int i = 0; i < 256; ++i)
        fTexte << QString();
}

void TComBytefolgeOutPort::parse(int index)
{
    std::vector<uint8_t> b = ParseByteList(fTexte[index + 1]);
    if (b.size() > size_t(TComInterface::MaxSendung))
        b.resize(size_t(TComInterface::MaxSendung));
    fFolgen[size_t(index)] = std::move(b);
}

void TComBytefolgeOutPort::SetByteFolgeStrings(const QStringList& texte)
{
    // Entry 0 of the given list is skipped and the own heading stays. A list of 3 entries sets the
    // values 0 and 1 and empties 2 to 255, so nothing of an earlier set remains.
    for (int i = 1; i <= 256; ++i)
        fTexte[i] = i < texte.size() ? texte[i] : QString();
    for (int i = 0; i < 256; ++i)
        parse(i);
}

void TComBytefolgeOutPort::MachEsJetzt()
{
    const std::vector<uint8_t>& folge = fFolgen[bitsLesen()];
    sende(folge.data(), int32_t(folge.size()));
}

void TComBytefolgeOutPort::writeToStream(TWriter& w)
{
    TIOPort::writeToStream(w);
    w.WriteInteger(int32_t(0));
    for (int i = 1; i <= 256; ++i)
        w.WriteString(fTexte[i]);
}

void TComBytefolgeOutPort::readFromStream(TReader& r)
{
    TIOPort::readFromStream(r);
    comAusKennungLesen(r);
    QStringList texte;
    texte.reserve(257);
    // Fills the heading's place, which the stream does not hold, so the 256 strings read land at
    // entries 1 to 256.
    texte << fTexte[0];
    for (int i = 0; i < 256; ++i)
        texte << r.ReadString();
    SetByteFolgeStrings(texte);
}

TComZahlOutPort::TComZahlOutPort(TComInterface* owner) : TComInterfaceOutPort(owner)
{
    Name = SprachText("Zahlenwert senden", "Send value", "Envoyer valeur");
    loeschePinListe();
    neuerPin(SprachText("Zahlenwert", "Value", "Valeur"), QStringLiteral("Z"), -1e99L, 1e99L, false);
    triggerPin();
}

void TComZahlOutPort::MachEsJetzt()
{
    const QByteArray text = platform::toAnsi(TheFormat.Formatiere(PinListe[0]->GetStatus()));
    sende(text.constData(), int32_t(text.size()));
}

void TComZahlOutPort::writeToStream(TWriter& w)
{
    TIOPort::writeToStream(w);
    w.WriteInteger(int32_t(0));
    w.Write(&Format, 1);
    w.WriteInteger(int32_t(Stellen));
    w.WriteInteger(int32_t(vk));
    w.WriteInteger(int32_t(255)); // a TFormat record follows
    TheFormat.WriteToStream(w);
}

void TComZahlOutPort::readFromStream(TReader& r)
{
    TIOPort::readFromStream(r);
    comAusKennungLesen(r);
    uint8_t format = 0;
    r.Read(&format, 1);
    const int32_t stellen = r.ReadInteger();
    const int32_t vor = r.ReadInteger();
    const int32_t nach = r.ReadInteger();
    // Checked before the fields are set, since the casts to uint8_t would wrap: 256 would become
    // 0. The range of nach includes 255, the mark for a TFormat record.
    if (stellen < 0 || stellen > 255 || vor < 0 || vor > 255 || nach < 0 || nach > 255)
        throw EReadError(QStringLiteral("%1: %2 (%3, %4, %5)")
                             .arg(QString::fromUtf8(SInvalidPropertyValue), Name)
                             .arg(stellen)
                             .arg(vor)
                             .arg(nach));
    Format = format;
    Stellen = uint8_t(stellen);
    vk = uint8_t(vor);
    // With the mark, nk keeps its value; any smaller number is nk itself, and the format is built
    // below from the older fields.
    if (nach == 255) {
        TheFormat.ReadFromStream(r, 0);
        return;
    }
    nk = uint8_t(nach);
    TFormat f;
    f.Options = TFormatOptions::fromByte(Format);
    // Bit value 4 in Format picks the source of VK: with Stellen 8 and vk 3, Format 5 gives 8 and
    // Format 1 gives 3.
    f.VK = Format & 4 ? Stellen : vk;
    f.NK = nk;
    TheFormat = f;
}

TComStringOutPort::TComStringOutPort(TComInterface* owner) : TComInterfaceOutPort(owner)
{
    Name = SprachText("String senden", "Send string", "Envoyer string");
    loeschePinListe();
    neuerPin(QStringLiteral("String"), QStringLiteral("$"), 0, 5.0L, false);
    triggerPin();
    PinListe[1]->PinType = ptDigital;
}

void TComStringOutPort::MachEsJetzt()
{
    const QByteArray text = platform::toAnsi(PinListe[0]->StringStatus);
    sende(text.constData(), int32_t(text.size()));
}

TComControlPort::TComControlPort()
{
    Name = QStringLiteral("RTS / DTR");
    KanalArt = TKanalArt::Kein; // the line's handshake
    // Cleared first so that RTS is pin 0 and DTR pin 1, the positions MachEsJetzt reads.
    loeschePinListe();
    neuerPin(QStringLiteral("RTS"), QStringLiteral("RTS"), 0, 5.0L, false);
    neuerPin(QStringLiteral("DTR"), QStringLiteral("DTR"), 0, 5.0L, false);
    setIstEingang(false);
}

void TComControlPort::MachEsJetzt()
{
    if (!Cate)
        return;
    // Every step, changed or not: the device may have been re-plugged meanwhile.
    Cate->SetRTSState(PinListe[0]->GetStatus() > 2.5L);
    Cate->SetDTRState(PinListe[1]->GetStatus() > 2.5L);
}
