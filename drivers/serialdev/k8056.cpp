/*
 * Keeps a relay card in step with eight pins by writing a frame only when the relay byte has
 * changed. MachEsJetzt packs the pins with K8056RelaisByte, asks the change gate fGesendet about
 * the result, and on a difference has K8056Rahmen build the frame that goes to the line. The card
 * address is held both in the interface and in its port, and SetKartenAdresse sets the two
 * together.
 */
#include "drivers/serialdev/k8056.h"

#include "base/propdialog.h"
#include "base/translate.h"
#include "base/typedstream.h"

namespace {

constexpr double kPauseMs = 400;

} // namespace

std::array<uint8_t, 5> K8056Rahmen(uint8_t adresse, uint8_t relais)
{
    std::array<uint8_t, 5> r{13, adresse, uint8_t('B'), relais, 0};
    // The cast reduces the negated sum modulo 256. Address 1 with relay byte 0x80 gives 13 + 1 +
    // 66 + 128 = 208, so the checksum is 48.
    r[4] = uint8_t(-(r[0] + r[1] + r[2] + r[3]));
    return r;
}

uint8_t K8056RelaisByte(uint16_t portWord)
{
    uint8_t r = 0;
    // Mirrors the low eight bits: portWord 0x0005 (pins 0 and 2) becomes 0x80 | 0x20 = 0xA0.
    // Higher bits are ignored.
    for (int i = 0; i < 8; ++i)
        if (portWord & (1u << i))
            r |= uint8_t(0x80u >> i);
    return r;
}

TK8056OutPort::TK8056OutPort()
{
    Name = SprachText("Relais", "Relays", "Relais");
    KanalArt = TKanalArt::Relais;
    for (int k = 1; k <= 8; ++k) {
        const QString nr = QString::number(k);
        neuerPin(SprachText("Relais ", "Relay ", "Relais ") + nr, QStringLiteral("R") + nr, 0, 5.0L, false);
    }
    setIstEingang(false);
}

void TK8056OutPort::SimStart()
{
    TSerialPort::SimStart();
    fGesendet.Vergessen();
}

void TK8056OutPort::MachEsJetzt()
{
    // Leaves before the gate is asked, so a change made without a port is still pending later.
    if (!Cate || Cate->Port() == NoPort)
        return;
    const uint8_t r = K8056RelaisByte(getPortWord());
    if (!fGesendet.Anders(r))
        return;
    Cate->SetBaudRate(TBaudRate::br2400); // another device on the line may have changed it
    const std::array<uint8_t, 5> rahmen = K8056Rahmen(fKartenAdresse, r);
    Cate->Write(rahmen.data(), int32_t(rahmen.size()));
    fGesendet.Gesendet(r);
    mySleep(kPauseMs);
}

TK8056::TK8056()
{
    EnableExceptionHandler = true;
    Name = QStringLiteral("Velleman K8056");
    fPort = neuerPort(std::make_unique<TK8056OutPort>());
    // Needs fPort, which the setter dereferences.
    SetKartenAdresse(1);
    OutputAnz = 8;
    getPinListe();
    BasisAdresse = 0;
    SetBasisAdresse();
    SetHelpContext(37000);
}

void TK8056::SetKartenAdresse(int32_t a)
{
    // Clamping first keeps the cast below from wrapping: 256 becomes 255, not 0.
    fKartenAdresse = a <= 0 ? 1 : a >= 256 ? 255 : a;
    fPort->SetKartenAdresse(uint8_t(fKartenAdresse));
}

void TK8056::setComParams()
{
    // The port stays open: other drivers on this line may be running, and every setter applies
    // at once on an open port.
    TCate* c = getCate();
    c->SetBaudRate(TBaudRate::br2400);
    c->SetDatabits(TDataBits::db8);
    c->Multimeter = false;
    c->BisteGDM = false;
    c->SetParity(TParity::None);
    c->SetStopbits(TStopBits::sb1);
}

void TK8056::getKonfigData()
{
    TSerialInterface::getKonfigData();
    auto* dlg = dynamic_cast<TPropDialog*>(KonfigDlg.get());
    if (!dlg)
        return;
    AdrInt = fKartenAdresse;
    dlg->PropScrollBox().AddSpinProp(Translate(QStringLiteral("Adresse")) + QStringLiteral(" (") +
                                         Translate(QStringLiteral("Karte")) + QLatin1Char(')'),
                                     &AdrInt, 1, 255, 90);
}

void TK8056::setKonfigData()
{
    TSerialInterface::setKonfigData();
    SetKartenAdresse(AdrInt);
    SetBasisAdresse();
}

void TK8056::writeToStream(TWriter& w)
{
    w.WriteInteger(fKartenAdresse);
    TIOInterface::writeToStream(w);
    w.WriteInteger(int32_t(fComIndex));
}

void TK8056::readFromStream(TReader& r)
{
    // Same order as writeToStream; the setter clamps a stored address too.
    SetKartenAdresse(r.ReadInteger());
    TIOInterface::readFromStream(r);
    setComIndex(r.ReadInteger());
    SetBasisAdresse();
}

void TK8056::SimStart()
{
    SetKartenAdresse(fKartenAdresse);
    TSerialInterface::SimStart();
}
