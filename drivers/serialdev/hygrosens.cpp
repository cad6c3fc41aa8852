/*
 * Turns the text lines of B+B sensors into pin values; nothing is ever sent. THygroSens::Austausch
 * collects lines ended by a carriage return and passes each to the virtual Auswerten, whose result
 * decides whether the line counts as rejected or as a sign of life. On the temperature bus an 'I'
 * line names a sensor by serial number and sets Kanal, and the 'V' lines after it write to that
 * channel, so their order matters. The humidity sensor and the weather station carry the channel
 * number in the 'V' line itself and need no such memory.
 */
#include "drivers/serialdev/hygrosens.h"

#include "base/propdialog.h"
#include "base/translate.h"

#include <bit>
#include <cmath>
#include <cstring>

namespace {

constexpr uint8_t CR = 0x0D;

// Reads the word as two's complement: 0xFF38 is 65336, less 65536 gives -200, which the callers'
// division by 100 turns into -2.00.
long double vorzeichen(uint16_t v) { return v > 0x7FFF ? static_cast<long double>(v) - 0x10000 : static_cast<long double>(v); }

} // namespace

// The two words are the upper and lower half of a 32-bit float: 0x47C5 and 0xE680 give 101325.
// Infinity and NaN yield nothing, so they never reach a pin; other values are rounded to a whole
// number.
std::optional<long double> HygroLuftdruck(uint16_t hoch, uint16_t tief)
{
    const float f = std::bit_cast<float>(uint32_t(hoch) << 16 | tief);
    if (!std::isfinite(f))
        return std::nullopt;
    return std::nearbyint((long double)f);
}

// ---- common receiver -------------------------------------------------------------------------

THygroSens::THygroSens() : TEmpfaenger(StilleMs), fZeile(TRahmenForm{ZeilenKapazitaet, 0, -1, CR}) { Veraltet = true; }

void THygroSens::setComParams()
{
    TCate* c = getCate();
    c->SetBaudRate(TBaudRate::br4800);
    c->SetDatabits(TDataBits::db8);
    c->Multimeter = false;
    c->SetParity(TParity::None);
    c->SetStopbits(TStopBits::sb1);
}

void THygroSens::PortGeoeffnet(TCate&, uint64_t jetzt) { fStille.Start(jetzt); }

// One step may bring several lines or none. A single line that is not rejected is enough for a
// sign of life, even one that Auswerten ignores.
void THygroSens::Austausch(TCate& c, uint64_t jetzt)
{
    bool leben = false;
    fZeile.Lies(c, [&](TSammelStand s, const uint8_t* d, int n) {
        if (s != TSammelStand::Fertig) {
            AntwortVerworfen();
            return;
        }
        // Longer lines are cut to ZeilenSchnitt characters before they are evaluated; 0 turns the
        // cut off.
        const THygroZeile z = Auswerten(d, ZeilenSchnitt > 0 && n > ZeilenSchnitt ? ZeilenSchnitt : n);
        if (z == THygroZeile::Verworfen)
            AntwortVerworfen();
        else
            leben = true;
    });
    // Called on every step, also without a line, so that silence is noticed too.
    Lebenszeichen(leben, jetzt);
}

// ---- temperature bus -------------------------------------------------------------------------

THT_Temp16::THT_Temp16() : THT_Temp16(false) {}

// With `feuchte` the port gets two fixed pins, temperature first, and THT_Feuchte::Auswerten
// relies on that order. Without it the bus starts with 20 channels, which the dialog can change.
THT_Temp16::THT_Temp16(bool feuchte)
{
    SetHelpContext(18830);
    SensorPort = neuerPort(std::make_unique<TKanalPort>(feuchte ? 2 : 1, feuchte ? 2 : MaxKanaele));
    SensorPort->KanalArt = TKanalArt::Analog;
    if (feuchte) {
        SensorPort->Name = SprachText("Feuchte/Temperatursensor", "Humidity/temperature sensor",
                                      "Capteur Humidité/température");
        SensorPort->neuerPin(SprachText("Temperatur", "Temperature", "Température"), QStringLiteral("T"), -55, 125, false);
        SensorPort->neuerPin(SprachText("Feuchte", "Humidity", "Humidité"), SprachText("F", "H", "H"), 0, 100, false);
        SensorPort->setIstEingang(true);
    } else {
        SensorPort->Name = SprachText("Temperatursensoren", "Temperature sensors", "Capteurs température");
        SetChannels(20);
        Name = BiboName();
    }
    getPinListe();
    SetBasisAdresse();
}

QString THT_Temp16::BiboName()
{
    return SprachText("B+B\rTemperatursystem", "B+B\rtemperature system", "Température sys.\rB+B");
}

// Pins are added and removed at the end only, so the remaining channels keep their names and with
// them their serial numbers. Going from 20 to 22 adds T21 and T22.
void THT_Temp16::SetChannels(int n)
{
    n = std::clamp(n, 1, MaxKanaele);
    auto& pins = SensorPort->PinListe;
    while (int(pins.size()) > n)
        pins.pop_back();
    while (int(pins.size()) < n) {
        const QString k = QString::number(pins.size() + 1);
        TPin* p = SensorPort->neuerPin(QStringLiteral("Sensor ") + k, QStringLiteral("T") + k, -55, 125, false);
        p->ADHighValue = 65535;
    }
    SensorPort->setIstEingang(true);
}

void THT_Temp16::getKonfigData()
{
    TSerialInterface::getKonfigData();
    auto* dlg = dynamic_cast<TPropDialog*>(KonfigDlg.get());
    if (!dlg)
        return;
    ChannelInt = getChannels();
    TSpinProp* anz = dlg->PropScrollBox().AddSpinProp(Translate(QStringLiteral("Kanäle")), &ChannelInt, 1, MaxKanaele, 90);
    // A new count acts on the port at once, not only when setKonfigData runs.
    anz->OnChange = [this](TProp& p) {
        SetChannels(static_cast<TSpinProp&>(p).Value());
        getPinListe();
    };
}

void THT_Temp16::setKonfigData()
{
    TSerialInterface::setKonfigData();
    SetChannels(ChannelInt);
    getPinListe();
}

// The pin names hold the bindings: '#' and twelve characters is a bound sensor, '?' and twelve
// characters a serial number that is expected but not yet seen. A '#' takes precedence when both
// occur.
void THT_Temp16::bindungenLesen()
{
    fBindungen.assign(SensorPort->PinListe.size(), Bindung{});
    for (size_t i = 0; i < fBindungen.size(); ++i) {
        const QString& name = SensorPort->PinListe[i]->Name;
        Bindung& b = fBindungen[i];
        b.Gebunden = name.contains(u'#');
        qsizetype m = name.indexOf(u'#');
        if (m < 0)
            m = name.indexOf(u'?');
        // The marker and its twelve characters need 13 places from m on. A shorter name with '#'
        // still keeps the channel from being given away, but matches no sensor.
        if (m < 0 || name.size() < m + 13)
            continue;
        b.MitSerie = true;
        for (size_t k = 0; k < 12; ++k) {
            const QChar c = name[m + 1 + qsizetype(k)];
            // A character outside ASCII becomes 0, which no accepted serial number contains, so
            // such a name cannot match.
            b.Serie[k] = c.unicode() < 0x80 ? uint8_t(c.unicode()) : 0;
        }
    }
}

void THT_Temp16::SimStart()
{
    // Values that arrive before the first 'I' line belong to no known sensor and are dropped.
    Kanal = -1;
    bindungenLesen();
    THygroSens::SimStart();
}

int THT_Temp16::FindChannelBySerial(const uint8_t* serial) const
{
    for (size_t i = 0; i < fBindungen.size(); ++i)
        if (fBindungen[i].MitSerie && std::memcmp(fBindungen[i].Serie.data(), serial, 12) == 0)
            return int(i);
    return -1;
}

// A channel marked '?' counts as free here, since only '#' makes it bound.
int THT_Temp16::FindFreeChannel() const
{
    for (size_t i = 0; i < fBindungen.size(); ++i)
        if (!fBindungen[i].Gebunden)
            return int(i);
    return -1;
}

THygroZeile THT_Temp16::Auswerten(const uint8_t* z, int n)
{
    if (n < 7)
        return THygroZeile::Ignoriert;
    // The dialog may have changed the number of channels, and the indices below must fit both
    // lists.
    if (fBindungen.size() != SensorPort->PinListe.size())
        bindungenLesen();
    if (z[0] == 'I') {
        // Seven characters stand before the serial number and twelve belong to it: 7 + 12 = 19.
        if (n < 19)
            return THygroZeile::Verworfen;
        const uint8_t* serial = z + 7;
        // The serial number becomes part of a pin name, so it must be printable, and a '#' or '?'
        // in it would be mistaken for a marker when the name is read back.
        for (int i = 0; i < 12; ++i)
            if (serial[i] < 0x21 || serial[i] > 0x7E || serial[i] == '#' || serial[i] == '?')
                return THygroZeile::Verworfen;
        Kanal = FindChannelBySerial(serial);
        if (Kanal < 0) {
            // If no channel is free either, Kanal stays -1 and the values that follow are dropped
            // instead of landing on the previous sensor's pin.
            Kanal = FindFreeChannel();
            if (Kanal >= 0) {
                // Writing the name and the binding together keeps them equal, so bindungenLesen
                // finds the same sensor again later.
                SensorPort->PinListe[size_t(Kanal)]->Name =
                    QLatin1Char('#') + QString::fromLatin1(reinterpret_cast<const char*>(serial), 12);
                Bindung& b = fBindungen[size_t(Kanal)];
                std::copy(serial, serial + 12, b.Serie.begin());
                b.MitSerie = b.Gebunden = true;
            }
        } else if (!fBindungen[size_t(Kanal)].Gebunden) {
            // The expected sensor has reported: its marker changes to '#', and FindFreeChannel no
            // longer offers the channel.
            SensorPort->PinListe[size_t(Kanal)]->Name.replace(u'?', u'#');
            fBindungen[size_t(Kanal)].Gebunden = true;
        }
        return THygroZeile::Genommen;
    }
    if (z[0] == 'V') {
        const auto v = HexWort(z + 3);
        if (!v)
            return THygroZeile::Verworfen;
        // Kanal may be -1, or past the end if channels were removed since the last 'I' line. The
        // value is in hundredths: 09C4 is 2500, so 25.00.
        if (Kanal >= 0 && Kanal < int(SensorPort->PinListe.size()))
            SensorPort->PinListe[size_t(Kanal)]->SetStatus(vorzeichen(*v) / 100);
        return THygroZeile::Genommen;
    }
    return THygroZeile::Ignoriert;
}

// ---- humidity and temperature sensor ---------------------------------------------------------

THT_Feuchte::THT_Feuchte() : THT_Temp16(true)
{
    Name = QStringLiteral("HYGROSENS");
    ZeilenSchnitt = 0;
}

QString THT_Feuchte::BiboName()
{
    return SprachText("B+B Feuchte-\rTemp.-Sensor", "B+B humidity-\rtemp. sens.", "B+B Capteur humidité-\rtemp.");
}

void THT_Feuchte::getKonfigData() { TSerialInterface::getKonfigData(); }

// Goes past THT_Temp16's version on purpose, because its SetChannels would change the two fixed
// pins.
void THT_Feuchte::setKonfigData()
{
    TSerialInterface::setKonfigData();
    getPinListe();
}

// Blanks and control characters in front, such as a line feed left from the previous line end, are
// skipped before the length is tested. "V0109C4" then sets the temperature to 2500 / 100 = 25, and
// "V022710" the humidity to 10000 / 200 = 50. Other channel numbers are accepted but set nothing.
THygroZeile THT_Feuchte::Auswerten(const uint8_t* z, int n)
{
    while (n > 0 && *z <= ' ') {
        ++z;
        --n;
    }
    if (n < 7)
        return THygroZeile::Ignoriert;
    if (z[0] != 'V')
        return THygroZeile::Ignoriert;
    const auto kanal = HexByte(z + 1);
    const auto v = HexWort(z + 3);
    if (!kanal || !v)
        return THygroZeile::Verworfen;
    if (*kanal == 1)
        SensorPort->PinListe[0]->SetStatus(vorzeichen(*v) / 100);
    else if (*kanal == 2)
        SensorPort->PinListe[1]->SetStatus(vorzeichen(*v) / 200);
    return THygroZeile::Genommen;
}

// ---- weather station -------------------------------------------------------------------------

THT_Wetter::THT_Wetter()
{
    Name = QStringLiteral("B+B ") + Translate(QStringLiteral("Wetter"));
    KanalPort = neuerPort(std::make_unique<TSerialPort>());
    KanalPort->Name = Translate(QStringLiteral("Kanäle"));
    KanalPort->KanalArt = TKanalArt::Analog;
    // The order of the rows is the device's channel order: Auswerten writes channel c to pin c -
    // 1, so a row must not be moved.
    const struct {
        const char* Name;
        const char* Kurz;
        long double Tief, Hoch;
    } pins[9] = {
        {"Air temperature [°C]", "TA", -300, 300}, {"Rel. humidity [%]", "RH", 0, 100},
        {"Dew point [°C]", "TD", -300, 300},       {"Abs. humidity [g/m3]", "AH", 0, 100},
        {"Light1/AUX1 [Lx]", "L1", 0, 65535},      {"Light2/AUX2 [Lx]", "L2", 0, 65535},
        {"Light3/AUX3 [Lx]", "L3", 0, 65535},      {"Light4/AUX4 [Lx]", "L4", 0, 65535},
        {"Air pressure [Pa]", "PA", 0, 1000000},
    };
    for (const auto& p : pins)
        KanalPort->neuerPin(QString::fromUtf8(p.Name), QString::fromLatin1(p.Kurz), p.Tief, p.Hoch, false);
    KanalPort->setIstEingang(true);
    getPinListe();
    SetBasisAdresse();
}

QString THT_Wetter::BiboName() { return QStringLiteral("B+B\r") + Translate(QStringLiteral("Wetter")); }

THygroZeile THT_Wetter::Auswerten(const uint8_t* z, int n)
{
    if (n < 7 || z[0] != 'V')
        return THygroZeile::Ignoriert;
    const auto kanal = HexByte(z + 1);
    const auto v = HexWort(z + 3);
    if (!kanal || !v)
        return THygroZeile::Verworfen;
    const int c = *kanal;
    // A channel without a pin is no error: the line still counts as a sign of life.
    if (c < 1 || c > 9)
        return THygroZeile::Genommen;
    long double wert = 0;
    switch (c) {
    case 1:
    case 3:
        wert = vorzeichen(*v) / 100;
        break;
    case 2:
        wert = vorzeichen(*v) / 200;
        break;
    case 4:
        // Absolute humidity is taken without a sign, unlike channels 1 to 3.
        wert = static_cast<long double>(*v) / 100;
        break;
    case 9: {
        // Only the pressure needs a second word, at characters 7 to 10, so its line must have at
        // least 11.
        if (n < 11)
            return THygroZeile::Verworfen;
        const auto tief = HexWort(z + 7);
        const auto druck = tief ? HygroLuftdruck(*v, *tief) : std::nullopt;
        if (!druck)
            return THygroZeile::Verworfen;
        wert = *druck;
        break;
    }
    // Channels 5 to 8, the light inputs, use the raw word from 0 to 65535.
    default:
        wert = *v;
    }
    KanalPort->PinListe[size_t(c - 1)]->SetStatus(wert);
    return THygroZeile::Genommen;
}
