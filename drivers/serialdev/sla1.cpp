/*
 * Takes measurement frames that arrive unasked on a COM port and puts each value on one of four
 * input pins. Austausch feeds the waiting bytes to the assembler fRahmen, whose callback decodes a
 * finished frame with SLA1Wert and either sets the pin or counts a refusal. PortGeoeffnet empties
 * the assembler and starts the silence clock, so it has to come before the first exchange.
 */
#include "drivers/serialdev/sla1.h"

#include "base/propdialog.h"
#include "base/translate.h"

namespace {

constexpr uint8_t STX = 0x02;
constexpr uint8_t ETX = 0x03;
constexpr uint8_t DLE = 0x10;

} // namespace

TRahmenForm SLA1Form()
{
    TRahmenForm f;
    f.Kapazitaet = 64;
    f.Ende1 = ETX;
    f.Escape = DLE;
    return f;
}

std::optional<TSLA1Wert> SLA1Wert(const uint8_t* d, int n)
{
    // Keeps d[4] to d[7] inside the frame and the input number inside the four pins that Austausch
    // indexes with it.
    if (n < 8 || d[0] != STX || d[1] > 3)
        return std::nullopt;
    // Joined unsigned, then turned signed: D2 04 00 00 gives 1234 and so 12.34, FF FF FF FF gives
    // -1 and so -0.01.
    const int32_t v = int32_t(uint32_t(d[4]) | uint32_t(d[5]) << 8 | uint32_t(d[6]) << 16 | uint32_t(d[7]) << 24);
    return TSLA1Wert{d[1], static_cast<long double>(v) / 100};
}

TELV_SLA1::TELV_SLA1() : TEmpfaenger(StilleMs)
{
    Veraltet = true;
    Name = QStringLiteral("ELV SLA1");
    EingangPort = neuerPort(std::make_unique<TSerialPort>());
    EingangPort->KanalArt = TKanalArt::Digital;
    EingangPort->Name = SprachText("Digitaleingänge", "Digital inputs", "Entrées digitales");
    const QString eingang = SprachText("Eingang ", "Input ", "Entrée ");
    for (int i = 1; i <= 4; ++i)
        EingangPort->neuerPin(eingang + QString::number(i), QStringLiteral("SL") + QString::number(i), 0, 5.0L, false);
    EingangPort->setIstEingang(true);
    getPinListe();
    SetBasisAdresse();
}

void TELV_SLA1::setComParams()
{
    TCate* c = getCate();
    c->SetBaudRate(TBaudRate::br9600);
    c->SetDatabits(TDataBits::db8);
    c->Multimeter = true;
    c->SetParity(TParity::None);
    c->SetStopbits(TStopBits::sb1);
}

void TELV_SLA1::getKonfigData()
{
    if (auto* dlg = dynamic_cast<TPropDialog*>(KonfigDlg.get()))
        dlg->PropScrollBox().AddCaptionProp(QStringLiteral("BAUDRATE => 9600"));
    TSerialInterface::getKonfigData();
}

void TELV_SLA1::PortGeoeffnet(TCate&, uint64_t jetzt)
{
    fRahmen.Leeren();
    fStille.Start(jetzt);
}

void TELV_SLA1::Austausch(TCate& c, uint64_t jetzt)
{
    bool genommen = false;
    fRahmen.Lies(c, [&](TSammelStand s, const uint8_t* d, int n) {
        const auto w = s == TSammelStand::Fertig ? SLA1Wert(d, n) : std::nullopt;
        if (!w) {
            AntwortVerworfen(); // no STX first, too short, an input of none of the four, overlong
            return;
        }
        EingangPort->PinListe[size_t(w->Eingang)]->SetStatus(w->Wert);
        genommen = true;
    });
    // Reported once per step, however many frames it brought.
    Lebenszeichen(genommen, jetzt);
}
