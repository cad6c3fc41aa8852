/*
 * Shows the values of one ELV weather sensor, chosen by its address, on the pins of an input port.
 * A table gives each address its sensor type, which decides both the pins and the decoding.
 * Drivers on the same COM number share one receiver: whichever reads the port files the frames of
 * all addresses there, and each driver then picks out its own. New frames are told by a running
 * number, which SimStart must note before the first exchange.
 */
#include "drivers/serialdev/wettersensor.h"

#include "base/propdialog.h"
#include "base/translate.h"
#include "base/typedstream.h"
#include "drivers/serialdev/rahmensammler.h"

#include <cmath>

namespace {

// The type is evaluated twice: SetWantedSensor creates the pins and WetterWerte computes the
// values. Both must keep the same order and count, because Austausch pairs them by index.
enum class Typ : uint8_t { Fernbedienung, Aussen, AussenFeuchte, Regen, Wind, Innen, Helligkeit, Pyranometer };

// Block is the first of eight consecutive addresses, except for the remote control, whose row
// stands for a single address.
struct SensorZeile {
    int Block;
    Typ Art;
    const char* Eintrag[3]; // the combo entry, spacing as it stands
    const char* Port[3];
};

// The position of a row is also its number in the dialog's combo box, and WetterBlock has the
// count of 13 written out; a new row needs both in mind. Addresses between the blocks, such as 80
// to 87, belong to no sensor.
const SensorZeile sensoren[] = {
    {127, Typ::Fernbedienung, {"Fernbedienung", "Remote control", "Commande"}, {"Fernbedienung", "Remote control", "Commandes"}},
    {0, Typ::Aussen, {"Aussensensor I   V1.1", "Outdoor sensor I  V1.1", "Capteur extérieur I  V1.1"},
     {"Aussensensor V1.1", "Outdoor sensor V1.1", "Capteur extérieur V1.1"}},
    {8, Typ::Aussen, {"Aussensensor I   V1.2", "Outdoor sensor I  V1.2", "Capteur extérieur I  V1.2"},
     {"Aussensensor V1.2", "Outdoor sensor V1.2", "Capteur extérieur V1.2"}},
    {16, Typ::AussenFeuchte, {"Aussensensor II  V1.1", "Outdoor sensor II V1.1", "Capteur extérieur II V1.1"},
     {"Aussensensor V1.1 mit Feuchte", "Outdoor sensor V1.1 with humidity", "Capteur extérieur V1.1 avec humidité"}},
    {24, Typ::AussenFeuchte, {"Aussensensor II  V1.2", "Outdoor sensor II V1.2", "Capteur extérieur II V1.2"},
     {"Aussensensor V1.2 mit Feuchte", "Outdoor sensor V1.2 with humidity", "Capteur extérieur V1.2 avec humidité"}},
    {32, Typ::Regen, {"Regensensor V1.1", "Rain sensor V1.1", "Capteur de pluie V1.1"},
     {"Regensensor V1.1", "Rain sensor V1.1", "Capteur de pluie V1.1"}},
    {40, Typ::Regen, {"Regensensor V1.2", "Rain sensor V1.2", "Capteur de pluie V1.2"},
     {"Regensensor V1.2", "Rain sensor V1.2", "Capteur de pluie V1.2"}},
    {48, Typ::Wind, {"Windsensor V1.1", "Wind sensor V1.1", "Anémomètre V1.1"}, {"Windsensor V1.1", "Wind sensor V1.1", "Anémomètre V1.1"}},
    {56, Typ::Wind, {"Windsensor V1.2", "Wind sensor V1.2", "Anémomètre V1.2"}, {"Windsensor V1.2", "Wind sensor V1.2", "Anémomètre V1.2"}},
    {64, Typ::Innen, {"Innensensor V1.1", "Indoor sensor V1.1", "Capteur intérieur V1.1"},
     {"Innensensor V1.1", "Indoor sensor V1.1", "Capteur intérieur V1.1"}},
    {72, Typ::Innen, {"Innensensor V1.2", "Indoor sensor V1.2", "Capteur intérieur V1.2"},
     {"Innensensor V1.2", "Indoor sensor V1.2", "Capteur intérieur V1.2"}},
    {88, Typ::Helligkeit, {"Helligkeitssensor V1.2", "Luminocity sensor V1.2", "Capteur de luminosité V1.2"},
     {"Helligkeitssensor V1.2", "Luminocity sensor V1.2", "Luxmètre V1.2"}},
    {104, Typ::Pyranometer, {"Pyranometer V1.2", "Pyranometer V1.2", "Pyranomètre V1.2"},
     {"Pyranometer V1.2", "Pyranometer V1.2", "Pyranomètre V1.2"}},
};

// Finds the row whose block holds the address: 19 lies in 16 .. 23 and gives the outdoor sensor II
// V1.1. The remote control is excluded from the range test and matches by equality alone. An
// address outside the blocks gives nullptr.
const SensorZeile* zeileVon(int adresse)
{
    for (const auto& z : sensoren)
        if (adresse == z.Block || (z.Block != WetterFernbedienung && adresse >= z.Block && adresse < z.Block + 8))
            return &z;
    return nullptr;
}

QString sprache(const char* const t[3]) { return SprachText(t[0], t[1], t[2]); }

// S(h, l): 14 bits of two 7-bit bytes, signed by bit 6 of the high one.
long double s14(uint8_t h, uint8_t l) { return (h & 0x3F) * 128 + l - ((h & 0x40) ? 8192 : 0); }
// The unsigned counterpart, 0 .. 16383 for two 7-bit bytes: 2 and 14 give 2 * 128 + 14 = 270.
long double u14(uint8_t h, uint8_t l) { return (h & 0x7F) * 128 + l; }

// Hoch stands before Tief, so the closing 70, -30 of an initialiser means a range from -30 to 70;
// neuerPin takes the two the other way round.
struct PinText {
    const char* Name[3];
    const char* Kurz[3];
    long double Hoch;
    long double Tief;
};

const PinText temperatur{{"Temperatur", "Temperature", "Température"}, {"T", "T", "T"}, 70, -30};
const PinText feuchte{{"Feuchte", "Humidity", "Humidité"}, {"F", "H", "H"}, 100, 0};

} // namespace

// Receiver state of one COM number: every frame heard, by address, numbered as it came.
struct TWetterEmpfang {
    TRahmenSammler Sammler{TRahmenForm{8, 8, 0x02, 0x03, -1, -1, 0x7F}};
    struct Rahmen {
        std::array<uint8_t, 5> D{};
        // Counts the frames of this address; 0 means none heard yet. Comparing numbers instead of
        // data lets a repeated frame with equal values still count as new.
        uint32_t Nummer = 0;
    };
    std::array<Rahmen, 128> Letzte{};
};

namespace {

// Returns the receiver shared by the drivers of one COM number. The static slots hold weak
// pointers, so the drivers alone keep a receiver alive; once the last one lets go, the next call
// creates a fresh one with all numbers at 0. The index is clamped to the 101 slots.
std::shared_ptr<TWetterEmpfang> empfangVon(int com)
{
    static std::array<std::weak_ptr<TWetterEmpfang>, 101> empfaenger;
    auto& slot = empfaenger[size_t(std::clamp(com, 0, 100))];
    auto e = slot.lock();
    if (!e) {
        e = std::make_shared<TWetterEmpfang>();
        slot = e;
    }
    return e;
}

} // namespace

// Row number to first address, -1 for a row outside 0 .. 12.
int WetterBlock(int eintrag) { return eintrag >= 0 && eintrag < 13 ? sensoren[eintrag].Block : -1; }

// The way back, from the distance of the row to the start of the table: 19 gives row 3, and
// WetterBlock(3) gives 16. The place within the block is lost, so the dialog keeps it apart in
// AdrInt.
int WetterEintrag(int adresse)
{
    const SensorZeile* z = zeileVon(adresse);
    return z ? int(z - sensoren) : -1;
}

// Decodes the five data bytes of a frame into w, in the order of the port's pins, and returns how
// many values were set. Elements beyond that count stay untouched; an address without a sensor
// type returns 0.
int WetterWerte(uint8_t adresse, const uint8_t* d, std::array<long double, 5>& w)
{
    const SensorZeile* z = zeileVon(adresse);
    if (!z)
        return 0;
    switch (z->Art) {
    case Typ::Fernbedienung:
        for (size_t i = 0; i < 5; ++i)
            w[i] = d[i] & 7;
        return 5;
    case Typ::Aussen:
        // Temperatures come as signed tenths: the bytes 0x7F and 0x38 give 63 * 128 + 56 - 8192 =
        // -72, that is -7.2.
        w[0] = s14(d[0], d[1]) / 10;
        return 1;
    case Typ::AussenFeuchte:
        w[0] = s14(d[0], d[1]) / 10;
        w[1] = d[2];
        return 2;
    case Typ::Regen:
        w[0] = (d[0] & 0x0F) * 128 + d[1];
        return 1;
    case Typ::Wind:
        // Speed, direction, variation: the direction sits in the last two bytes, behind the
        // variation, but its pin comes before it.
        w[0] = s14(d[0], d[1]) / 10;
        w[1] = u14(d[3], d[4]);
        w[2] = d[2] & 3;
        return 3;
    case Typ::Innen:
        w[0] = s14(d[0], d[1]) / 10;
        w[1] = d[2];
        w[2] = s14(d[3], d[4]);
        return 3;
    case Typ::Helligkeit:
    case Typ::Pyranometer: {
        // The low two bits of the third byte choose the scale: 3, 10 and 2 give (3 * 128 + 10) *
        // 100 = 39400.
        static constexpr long double faktor[4] = {1, 10, 100, 1000};
        w[0] = u14(d[0], d[1]) * faktor[d[2] & 3];
        return 1;
    }
    }
    return 0;
}

TWettersensor::TWettersensor() : TEmpfaenger(StilleMs)
{
    Veraltet = true;
    Name = SprachText("ELV-Wettersensor", "ELV weather sensor", "Capteur météo ELV");
    SensorPort = neuerPort(std::make_unique<TKanalPort>(0, 5));
    SensorPort->setIstEingang(true);
    // Creates the first set of pins, so the port must exist by now. fWantedSensor has to start at
    // a value other than 0, or the early return in SetWantedSensor would leave the port empty.
    SetWantedSensor(0);
    getPinListe();
    SetBasisAdresse();
}

TWettersensor::~TWettersensor() = default;

QString TWettersensor::BiboName()
{
    return QStringLiteral("ELV\r") + SprachText("Wettersensor", "Weather sensor", "Capteur météo");
}

QString TWettersensor::Beschriftung() { return SprachText("Wettersensor", "Weather sens.", "Capteur météo"); }

// Switches the port to another address and builds its pins anew, even when the new address has the
// same sensor type. The unchanged address returns at once and so keeps the existing pins. An
// address without a type is stored all the same, with a port that has no pins.
void TWettersensor::SetWantedSensor(int adresse)
{
    if (adresse == fWantedSensor)
        return;
    fWantedSensor = adresse;
    SensorPort->loeschePinListe();
    const SensorZeile* z = zeileVon(adresse);
    if (!z)
        return;
    SensorPort->Name = sprache(z->Port);
    // A remote control's codes are no channels, a rain sensor counts, the others measure.
    SensorPort->KanalArt = z->Art == Typ::Fernbedienung ? TKanalArt::Kein
                           : z->Art == Typ::Regen       ? TKanalArt::Zaehler
                                                        : TKanalArt::Analog;
    auto pin = [&](const PinText& t) {
        SensorPort->neuerPin(sprache(t.Name), sprache(t.Kurz), t.Tief, t.Hoch, false);
    };
    switch (z->Art) {
    case Typ::Fernbedienung: {
        const PinText texte[5] = {
            {{"Hauscode", "ID", "ID"}, {"C", "I", "I"}, 7, 0},
            {{"Typ", "Type", "Type"}, {"T", "T", "T"}, 7, 0},
            {{"Gruppe", "Group", "Groupe"}, {"G", "G", "G"}, 7, 0},
            {{"Adresse", "Address", "Addresse"}, {"A", "A", "A"}, 7, 0},
            {{"Befehl", "Command", "Commande"}, {"B", "C", "C"}, 7, 0},
        };
        for (const auto& t : texte)
            pin(t);
        break;
    }
    case Typ::Aussen:
        pin(temperatur);
        break;
    case Typ::AussenFeuchte:
        pin(temperatur);
        pin(feuchte);
        break;
    case Typ::Regen:
        pin({{"Zählerstand", "Counter", "Compteur"}, {"Z", "Z", "Z"}, 4095, 0});
        break;
    case Typ::Wind:
        pin({{"Geschwindigkeit", "Velocity", "Vélocité"}, {"V", "V", "V"}, 500, 0});
        pin({{"Richtung", "Direction", "Direction"}, {"W", "D", "D"}, 360, 0});
        pin({{"Schwankungsbreite", "Variation", "Variation"}, {"D", "R", "R"}, 3, 0});
        break;
    case Typ::Innen:
        pin(temperatur);
        pin(feuchte);
        pin({{"Luftdruck", "Pressure", "Pression"}, {"P", "P", "P"}, 0, 0});
        break;
    case Typ::Helligkeit:
        pin({{"Helligkeit", "Luminocity", "Luminosité"}, {"H", "L", "L"}, 0, 0});
        break;
    case Typ::Pyranometer:
        pin({{"Strahlungsleistung", "Radiation", "Radiation"}, {"P", "P", "P"}, 0, 0});
        break;
    }
    SensorPort->setIstEingang(true);
}

// Drivers sharing a COM number and its receiver all ask for this same line format.
void TWettersensor::setComParams()
{
    TCate* c = getCate();
    c->SetBaudRate(TBaudRate::br19200);
    c->SetDatabits(TDataBits::db8);
    c->Multimeter = false;
    c->SetParity(TParity::Odd);
    c->SetStopbits(TStopBits::sb2);
}

// Applies the choice while the dialog is still open, so the pins follow at once. Row and address
// come from the controls if they exist, else from SensorInt and AdrInt. Row 3 with address 3 gives
// 16 + 3 = 19; for the remote control the address field is ignored. Without a valid row nothing
// changes.
void TWettersensor::OnSensorChange()
{
    int eintrag = SensorInt;
    if (fSensorCombo && !Simulieren && !BisteCompiler)
        eintrag = fSensorCombo->ItemIndex();
    const int block = WetterBlock(eintrag);
    if (block < 0)
        return;
    const int adresse = fAdrSpin ? fAdrSpin->Value() : AdrInt;
    SetWantedSensor(block == WetterFernbedienung ? block : block + adresse);
    getPinListe();
}

void TWettersensor::getKonfigData()
{
    TSerialInterface::getKonfigData();
    auto* dlg = dynamic_cast<TPropDialog*>(KonfigDlg.get());
    if (!dlg)
        return;
    // Filled in table order, because the combo's item index is used directly as the row number.
    SensorStrings.clear();
    for (const auto& z : sensoren)
        SensorStrings << sprache(z.Eintrag);
    if (fWantedSensor == WetterFernbedienung || WetterEintrag(fWantedSensor) >= 0)
        SensorInt = WetterEintrag(fWantedSensor);
    TPropSheet& p = dlg->PropScrollBox();
    // Cleared first, since OnSensorChange takes a set pointer for a live control. During a
    // simulation or compilation no combo is made: the type then stays that of SensorInt, while the
    // address can still be changed.
    fSensorCombo = nullptr;
    if (!Simulieren && !BisteCompiler) {
        fSensorCombo = p.AddComboProp(Translate(QStringLiteral("Sensor")), &SensorInt, SensorStrings, 180);
        fSensorCombo->OnChange = [this](TProp&) { OnSensorChange(); };
    }
    // Blocks start at multiples of eight, so the low three bits are the place within the block: 19
    // gives 3.
    AdrInt = fWantedSensor & 7;
    fAdrSpin = p.AddSpinProp(Translate(QStringLiteral("Adresse")), &AdrInt, 0, 7, 50);
    fAdrSpin->OnChange = [this](TProp&) { OnSensorChange(); };
    // Called last, when both controls exist, to bring the port in line with what the dialog shows.
    OnSensorChange();
}

void TWettersensor::setKonfigData()
{
    TSerialInterface::setKonfigData();
    // From here on the controls are no longer used; a later OnSensorChange falls back to SensorInt
    // and AdrInt.
    fSensorCombo = nullptr;
    fAdrSpin = nullptr;
    const int block = WetterBlock(SensorInt);
    // The clamp keeps the sum inside the chosen block of eight; a larger value would reach the
    // next sensor type.
    if (block >= 0)
        SetWantedSensor(block == WetterFernbedienung ? block : block + std::clamp(AdrInt, 0, 7));
    getPinListe();
}

void TWettersensor::writeToStream(TWriter& w)
{
    // The address goes ahead of the base record; readFromStream relies on this order to have the
    // right pins in place before it reads the rest.
    w.WriteInteger(int32_t(fWantedSensor));
    TSerialInterface::writeToStream(w);
}

void TWettersensor::readFromStream(TReader& r)
{
    int32_t adresse = r.ReadInteger();
    // A stored 255 is read as the remote control. Values below 0 or above 255 become 255 further
    // down, which matches no row.
    if (adresse == 255)
        adresse = WetterFernbedienung;
    // An address of no sensor type leaves the port without pins; the pins of the record follow.
    SetWantedSensor(adresse >= 0 && adresse <= 255 ? adresse : 255);
    TSerialInterface::readFromStream(r);
}

void TWettersensor::SimStart()
{
    // Receiver and frame number are taken before the base start, so an exchange finds them ready.
    // Noting the current number keeps a frame that another driver received earlier from being
    // shown as new. The mask keeps the index within the 128 entries even for address 255.
    fEmpfang = empfangVon(fComIndex);
    fGesehen = fEmpfang->Letzte[size_t(fWantedSensor & 0x7F)].Nummer;
    TSerialBoard::SimStart();
}

// The silence is timed from the opening of the port, and afresh with each further opening.
void TWettersensor::PortGeoeffnet(TCate&, uint64_t jetzt) { fStille.Start(jetzt); }

// Reads what has arrived, files it for all drivers of this COM number, then shows the own address
// if its number has moved on. A driver may find its frame already filed by another one and need no
// byte of its own.
void TWettersensor::Austausch(TCate& c, uint64_t jetzt)
{
    TWetterEmpfang& e = *fEmpfang;
    e.Sammler.Lies(c, [&](TSammelStand s, const uint8_t* d, int) {
        if (s != TSammelStand::Fertig) {
            AntwortVerworfen();
            return;
        }
        // d[1] is the sensor's address and the index of its entry; the five data bytes follow in
        // d[2] .. d[6].
        auto& r = e.Letzte[d[1]];
        std::copy(d + 2, d + 7, r.D.begin());
        ++r.Nummer;
    });
    // Such an address has no sensor and no entry. The test comes after the reading, so that this
    // driver still files frames for the others.
    if (fWantedSensor > WetterFernbedienung)
        return;
    const auto& r = e.Letzte[size_t(fWantedSensor)];
    if (r.Nummer == fGesehen) {
        Lebenszeichen(false, jetzt);
        return;
    }
    // Of several frames since the last exchange only the latest is shown: if the number went from
    // 4 to 6, the pins get frame 6 and frame 5 is passed over.
    fGesehen = r.Nummer;
    std::array<long double, 5> werte{};
    const int n = WetterWerte(uint8_t(fWantedSensor), r.D.data(), werte);
    // Bounded by the values as well as by the pins, as the pin list may be shorter than the count
    // decoded.
    for (int i = 0; i < n && i < int(SensorPort->PinListe.size()); ++i)
        SensorPort->PinListe[size_t(i)]->SetStatus(werte[size_t(i)]);
    Lebenszeichen(true, jetzt);
}
