/*
 * Connects one sub-device of a Meilhaus card to a port through the iDS library, which is shared by
 * all drivers of this kind. The dialog picks device and sub-device and rebuilds the port's pins to
 * suit the type. At the run start SetChannelKonfig configures the channels and marks the usable
 * ones in Aktiv, from which SimStart builds the list of requests. Each step fills in the outputs,
 * sends the requests in the way the bus needs and hands the inputs to their pins; counters take a
 * path of their own through MachCounter.
 */
#include "drivers/daq/meids.h"

#include "base/propdialog.h"
#include "base/translate.h"
#include "base/typedstream.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace {

// The entries are fetched by position, so these names must keep the order of the constants passed
// to IdsEntry.
const char* const idsNamen[idsEintragAnzahl] = {
    "meOpen",           "meQueryNumberDevices", "meQueryNameDevice",  "meQueryNumberSubdevices",
    "meQuerySubdeviceType", "meQueryNumberChannels", "meQuerySubdeviceCaps", "meQueryNumberRanges",
    "meQueryRangeInfo", "meQueryInfoDevice",    "meIOSingleConfig",   "meIOSingle",
    "meIOResetSubdevice", "meUtilityPhysicalToDigital", "meUtilityDigitalToPhysical",
};

// The load that meOpen was called for; a new load opens again.
int idsGeoeffnetBei = -1;

// An open digital output reads high, as everywhere.
bool idsHoch(const TPin& p) { return p.getBoolStatus(); }

// The pins of each sub-device type.
struct IdsPinZeile {
    int32_t typ;
    const char* name;
    const char* kurz;
    // False for DIO, whose direction normally belongs to a whole group of lines;
    // FillSubDeviceOptions turns it on when each line has a direction of its own.
    bool einstellbar;
    TPinType pinTyp;
    TPinDirection richtung;
};

// A type without a row here gets placeholder pins, except the counter, which has its own table.
// DIO pins begin as inputs until a direction is chosen.
constexpr IdsPinZeile idsPins[] = {
    {ids::AO, "ANALOG OUT", "AO", true, ptAnalogue, pdOutput},
    {ids::AI, "ANALOG IN", "AI", true, ptAnalogue, pdInput},
    {ids::DIO, "DIO", "D", false, ptDigital, pdInput},
    {ids::DO, "DIGITAL OUT", "DO", false, ptDigital, pdOutput},
    {ids::DI, "DIGITAL IN", "DI", false, ptDigital, pdInput},
};

struct IdsZaehlerPin {
    const char* name;
    const char* kurz;
    TPinType pinTyp;
    TPinDirection richtung;
};

// The order is fixed: MachCounter finds the pins by the indexes CW, CR, LD and RST, and the
// channel sequence in SetNumChannels counts on the count read being second.
constexpr IdsZaehlerPin idsZaehlerPins[] = {
    {"COUNT (write)", "CW", ptAnalogue, pdOutput},
    {"COUNT (read)", "CR", ptAnalogue, pdInput},
    {"/LOAD", "|LD", ptDigital, pdOutput},
    {"/RESET", "|RST", ptDigital, pdOutput},
};

// The type's name in the lists, empty for a type the driver does not serve.
QString idsTypName(int32_t typ)
{
    // Indexed by the distance from ids::AO, which needs the type codes to be consecutive in this
    // order. An external interrupt lies outside the range and yields an empty name.
    static const char* const namen[] = {"DAC OUT", "ADC IN", "DIGITAL I/O", "DIGITAL OUT", "DIGITAL IN", "COUNTER"};
    if (typ >= ids::AO && typ <= ids::CTR)
        return QString::fromLatin1(namen[typ - ids::AO]);
    return QString();
}

// The clock sources of the counter, in the order they are offered, with their capability bit.
struct IdsQuelle {
    // Tested against the sub-device's capabilities to decide whether the source is offered.
    int32_t bit;
    const char* name;
    int32_t code;
};
// The names also serve as keys: the dialog offers a filtered list, so a row's index there need not
// be its index here. They must therefore stay different from each other.
constexpr IdsQuelle idsQuellen[] = {
    {ids::CapsClkExternal, "EXTERNAL", ids::ClkExternal},
    {ids::CapsClk1MHz, "INTERNAL 1MHz", ids::Clk1MHz},
    {ids::CapsClk10MHz, "INTERNAL 10MHz", ids::Clk10MHz},
    {ids::CapsClkPrevious, "PREVIOUS", ids::ClkPrevious},
};

// A count from the library, within 0 .. max.
int32_t idsAnzahl(int32_t n, int32_t max) { return std::clamp(n, 0, max); }

} // namespace

// --- binding -------------------------------------------------------------------------------

platform::VendorLibrary& IdsBibliothek()
{
    // Built at the first call and shared from then on, so several drivers use one loaded library.
    static platform::VendorLibrary lib(IdsLibName, idsNamen);
    return lib;
}

bool LoadIdsLibrary()
{
    platform::VendorLibrary& lib = IdsBibliothek();
    if (!lib.load())
        return false;
    // Each driver comes through here often, but meOpen runs once per load: the count changes only
    // when the library has been loaded anew.
    if (idsGeoeffnetBei != lib.loadCount()) {
        idsGeoeffnetBei = lib.loadCount();
        IdsEntry<ids::Open>(meOpen)(0);
    }
    return true;
}

// --- port ----------------------------------------------------------------------------------

TIDSPort::TIDSPort()
{
    Name = QStringLiteral("Not defined");
    KanalArt = TKanalArt::Kein; // until a sub-device is chosen
    neuerPin(QStringLiteral("Not defined"), QStringLiteral("nc"), 0, 5.0L, false)->Direction = pdInput;
    fIstEingang = true;
}

void TIDSPort::PinAnzahlBereich(int& minAnzahl, int& maxAnzahl) const
{
    minAnzahl = 0;
    maxAnzahl = ids::MaxChannels;
}

void TIDSPort::SetNumChannels(int n)
{
    // All pins are removed and built again, so ranges, modes and directions set on the old ones
    // are lost.
    n = std::clamp(n, 0, ids::MaxChannels);
    loeschePinListe();
    // A counter's channel is its count read; its preset, load and reset are none. The other
    // types' pins are their channels, digital but for the converters'.
    KanalFolge.clear();
    if (SubDeviceType == ids::CTR)
        KanalFolge = {{1, TKanalArt::Kein}, {1, TKanalArt::Zaehler}};
    // The test for digital types takes in DO, which lies between DIO and DI. A counter ends at
    // Kein, which suits its load and reset pins; its first two pins are described by KanalFolge.
    KanalArt = SubDeviceType == ids::AO || SubDeviceType == ids::AI      ? TKanalArt::Analog
               : SubDeviceType >= ids::DIO && SubDeviceType <= ids::DI ? TKanalArt::Digital
                                                                       : TKanalArt::Kein;
    // A counter gets its four pins whatever n says; SetChannelKonfig later refuses any other
    // number.
    if (SubDeviceType == ids::CTR) {
        for (const IdsZaehlerPin& z : idsZaehlerPins) {
            TPin* p = neuerPin(QString::fromLatin1(z.name), QString::fromLatin1(z.kurz), 0, 5.0L, false);
            p->PinType = z.pinTyp;
            p->Direction = z.richtung;
        }
        return;
    }
    // Stays null for a type without a row; the loop then makes analog input pins marked as not
    // supported, which have no settings.
    const IdsPinZeile* zeile = nullptr;
    for (const IdsPinZeile& z : idsPins)
        if (z.typ == SubDeviceType)
            zeile = &z;
    for (int i = 0; i < n; ++i) {
        const QString nr = QString::number(i);
        TPin* p = zeile ? neuerPin(QString::fromLatin1(zeile->name) + u' ' + nr, QString::fromLatin1(zeile->kurz) + nr,
                                   0, 5.0L, zeile->einstellbar)
                        : neuerPin(SprachText("NICHT UNTERSTÜTZT", "NOT SUPPORTED", "NON SUPPORTÉ") + nr, QStringLiteral("nc") + nr, 0, 5.0L,
                                   false);
        p->PinType = zeile ? zeile->pinTyp : ptAnalogue;
        p->Direction = zeile ? zeile->richtung : pdInput;
    }
}

// --- driver --------------------------------------------------------------------------------

TIDSInterface::TIDSInterface()
{
    Name = QStringLiteral("IDS");
    // The port list owns the port; IDS_Port is a plain pointer for direct access.
    IDS_Port = neuerPort(std::make_unique<TIDSPort>());
    SetHelpContext(36018);
    getPinListe();
}

QString TIDSInterface::BiboName()
{
    return QStringLiteral("Meilhaus\r") + SprachText("Karten mit IDS", "Cards with IDS", "Cartes avec IDS");
}

bool TIDSInterface::CheckDLL()
{
    // Unlike LoadIdsLibrary, this tells the user when the library is missing, so it belongs where
    // a message is wanted.
    if (LoadIdsLibrary())
        return true;
    ShowDriverRequiredMessage(QStringLiteral("Meilhaus IDS (%1)").arg(IdsBibliothek().fileName()), IdsBibliothek());
    return false;
}

bool TIDSInterface::ok(int32_t code, const char* eintrag)
{
    // Result codes are judged here: 0 is a success and is noted as such, anything else is
    // reported. Callers also pass -1 for trouble the driver finds itself, such as a device number
    // beyond those listed.
    if (code == 0) {
        AufrufGelungen();
        return true;
    }
    // The text is handed over as a function, so it need not be put together for a failure that is
    // not shown.
    Fehler.melden(code, *this, QStringLiteral("#%1").arg(d()), [&] {
        return SprachText("Die iDS-Bibliothek meldet bei %1 für Gerät %2, Subdevice %3 den Fehler %4. Die Eingänge "
                          "behalten ihre Werte.",
                          "The iDS library reports error %4 in %1 for device %2, sub-device %3. The inputs keep "
                          "their values.",
                          "La bibliothèque iDS signale l'erreur %4 dans %1 pour l'appareil %2, sous-appareil %3. "
                          "Les entrées gardent leurs valeurs.")
            .arg(QString::fromLatin1(eintrag))
            .arg(d())
            .arg(SubDeviceNo)
            .arg(code);
    });
    return false;
}

int TIDSInterface::DirBreite(int32_t caps)
{
    // The number of lines that share one direction. The finest grouping wins: capabilities with
    // both the 1 and the 8 bit give 1. A result of 0 means that the direction cannot be set.
    if (caps & ids::CapsDir1)
        return 1;
    if (caps & ids::CapsDir8)
        return 8;
    if (caps & ids::CapsDir16)
        return 16;
    if (caps & ids::CapsDir32)
        return 32;
    return 0;
}

QString TIDSInterface::RangeText(int32_t unit, double min, double max)
{
    const QString e = unit == ids::UnitVolt ? QStringLiteral("V") : unit == ids::UnitAmpere ? QStringLiteral("A")
                                                                                             : QStringLiteral(" ");
    // A range of -10 to 10 in volts reads "-10.00V ... 10.00V"; a unit other than volt or ampere
    // is shown as a space.
    return QString::number(min, 'f', 2) + e + QStringLiteral(" ... ") + QString::number(max, 'f', 2) + e;
}

QStringList TIDSInterface::DeviceList() const
{
    // NONE takes row 0, so the library's device 0 is row 1. The row index is what DeviceNo stores,
    // with 0 for no device.
    QStringList l{QStringLiteral("NONE")};
    if (!IdsBibliothek().isLoaded())
        return l;
    int32_t n = 0;
    if (IdsEntry<ids::NumberDevices>(meQueryNumberDevices)(&n) != 0)
        return l;
    n = idsAnzahl(n, ids::MaxDevices);
    auto name = IdsEntry<ids::NameDevice>(meQueryNameDevice);
    for (int32_t i = 0; i < n; ++i) {
        // Cleared for each device, so a call that writes nothing gives an empty name and not that
        // of the device before.
        std::array<char, 256> puffer{};
        name(i, puffer.data(), 255); // one byte more than the library may fill
        l << QStringLiteral("DEVICE %1: ").arg(i) + QString::fromLatin1(puffer.data(), qsizetype(strnlen(puffer.data(), 255)));
    }
    return l;
}

bool TIDSInterface::RangeLesen(TPin& p, int32_t r)
{
    int32_t n = 0;
    // The index is checked against the sub-device's own number of ranges before the range is asked
    // for, since a stored index may come from another card.
    if (IdsEntry<ids::NumberRanges>(meQueryNumberRanges)(d(), SubDeviceNo, ids::UnitAny, &n) != 0 || r < 0 ||
        r >= idsAnzahl(n, ids::MaxRanges))
        return false;
    int32_t unit = 0;
    int32_t maxData = 0;
    double min = 0;
    double max = 0;
    // Nothing is written to the pin until every value has passed, so after a failure its old
    // limits stay together. A maxData of 0 or less is no usable scale for the conversions.
    if (IdsEntry<ids::RangeInfo>(meQueryRangeInfo)(d(), SubDeviceNo, r, &unit, &min, &max, &maxData) != 0 ||
        !std::isfinite(min) || !std::isfinite(max) || maxData <= 0)
        return false;
    p.LowValue = min;
    p.HighValue = max;
    // Options[5] keeps the highest digital value for the conversions of the run, next to the range
    // index in Options[9].
    p.Options[5] = maxData;
    return true;
}

void TIDSInterface::PortNameSetzen(int32_t typ)
{
    const QString name = idsTypName(typ);
    const QString nr = QString::number(SubDeviceNo);
    // Reads the numbers from the members, which is why FillSubDeviceOptions exchanges them for a
    // moment. Sub-device 2 with analog inputs becomes "SUBDEVICE 2: ADC IN".
    IDS_Port->Name = name.isEmpty() || DeviceNo < 1 ? QStringLiteral("SUBDEVICE ") + nr + QStringLiteral("; NOT SUPPORTED")
                                                    : QStringLiteral("SUBDEVICE ") + nr + QStringLiteral(": ") + name;
}

// --- dialog --------------------------------------------------------------------------------

int TIDSInterface::DoKonfigDlg()
{
    // getKonfigData has shown the message of a missing library: no dialog, no second message.
    int r = 2;
    if (LoadIdsLibrary())
        r = TIOInterface::DoKonfigDlg();
    // The rows belong to the dialog, so no pointer to them is kept once it is done.
    ZeilenVergessen();
    return r;
}

void TIDSInterface::ZeilenVergessen()
{
    // With null pointers FillSubDeviceOptions falls back to the driver's own numbers, and the
    // change handlers that test their rows return early.
    DeviceCombo = SubDeviceCombo = CounterSourceCombo = nullptr;
    Dir0Prop = Dir1Prop = Dir2Prop = Dir3Prop = SinkSourceProp = CounterModeProp = nullptr;
}

void TIDSInterface::getKonfigData()
{
    // Done before the library check, so the early return leaves no pointers to the rows of an
    // earlier dialog.
    ZeilenVergessen();
    if (!CheckDLL())
        return;
    TIOInterface::getKonfigData();
    auto* dlg = dynamic_cast<TPropDialog*>(KonfigDlg.get());
    if (!dlg)
        return;
    TPropSheet& s = dlg->PropScrollBox();
    const QStringList geraete = DeviceList();
    DeviceCombo = s.AddComboProp(QStringLiteral("Device"), &DeviceNo, geraete, 300);
    SubDeviceCombo = s.AddComboProp(QStringLiteral("Subdevice"), &SubDeviceNo, {}, 300);
    SinkSourceProp = s.AddComboProp(QStringLiteral("Mode"), &SinkSourceInt,
                                    {QStringLiteral("SINK"), QStringLiteral("SOURCE"), QStringLiteral("HIGH IMPEDANCE")}, 300);
    const QStringList richtungen{QStringLiteral("INPUT"), QStringLiteral("OUTPUT")};
    Dir0Prop = s.AddComboProp(QStringLiteral("Dir0"), &Dir0Int, richtungen, 300);
    Dir1Prop = s.AddComboProp(QStringLiteral("Dir1"), &Dir1Int, richtungen, 300);
    Dir2Prop = s.AddComboProp(QStringLiteral("Dir2"), &Dir2Int, richtungen, 300);
    Dir3Prop = s.AddComboProp(QStringLiteral("Dir3"), &Dir3Int, richtungen, 300);
    CounterModeProp = s.AddComboProp(
        QStringLiteral("Mode"), &CounterMode,
        {QStringLiteral("MODE 0: INTERRUPT ON TERMINAL COUNT"), QStringLiteral("MODE 1: HARDWARE RETRIGGERABLE ONE-SHOT"),
         QStringLiteral("MODE 2: RATE GENERATOR"), QStringLiteral("MODE 3: SQUARE WAVE MODE"),
         QStringLiteral("MODE 4: SOFTWARE TRIGGERED STROBE"), QStringLiteral("MODE 5: HARDWARE TRIGGERED STROBE")},
        300);
    CounterSourceCombo = s.AddComboProp(QStringLiteral("Clock source"), &CounterSourceIndex,
                                        {QStringLiteral("EXTERNAL"), QStringLiteral("INTERNAL 1MHZ"),
                                         QStringLiteral("INTERNAL 10MHZ"), QStringLiteral("INTERNAL PREVIOUS")},
                                        300);
    BibliothekZeile.Hinzufuegen(s, IdsBibliothek());
    // The order is fixed: the sub-device list is built from the device row and clears the
    // selection, so the stored sub-device is selected after it, and the options read both rows. A
    // stored device that is not listed is shown as NONE.
    DeviceCombo->SetItemIndex(DeviceNo >= 0 && DeviceNo < geraete.size() ? DeviceNo : 0);
    FillSubDeviceCombo();
    SubDeviceCombo->SetItemIndex(SubDeviceNo);
    FillSubDeviceOptions();
    // The handlers are attached last, so the selections above cannot reach OnSubDeviceComboChange,
    // which would rebuild the pins and lose their settings.
    DeviceCombo->OnChange = [this](TProp&) { OnDeviceComboChange(); };
    SubDeviceCombo->OnChange = [this](TProp&) { OnSubDeviceComboChange(); };
    CounterSourceCombo->OnChange = [this](TProp&) { OnCounterSourceComboChange(); };
    dlg->Caption = DeviceCombo->ItemIndex() > 0 ? QStringLiteral("IDS ") + DeviceCombo->Items()[DeviceCombo->ItemIndex()]
                                                : QStringLiteral("Meilhaus IDS");
    dlg->PinPortListe = &PortListe;
    dlg->OnPinConfigClick = [this](TPin* pin) { PinConfigClick(pin); };
}

void TIDSInterface::FillSubDeviceCombo()
{
    if (!SubDeviceCombo)
        return;
    QStringList l;
    // Row 0 is NONE and gives -1, which leaves the list empty.
    const int32_t dev = DeviceCombo ? DeviceCombo->ItemIndex() - 1 : -1;
    int32_t n = 0;
    if (dev >= 0 && IdsEntry<ids::NumberSubdevices>(meQueryNumberSubdevices)(dev, &n) == 0) {
        n = idsAnzahl(n, ids::MaxSubdevices);
        for (int32_t s = 0; s < n; ++s) {
            // Declared inside the loop, so a failed query does not show the values of the
            // sub-device before.
            int32_t typ = 0;
            int32_t sub = 0;
            int32_t kanaele = 0;
            IdsEntry<ids::SubdeviceType>(meQuerySubdeviceType)(dev, s, &typ, &sub);
            IdsEntry<ids::NumberChannels>(meQueryNumberChannels)(dev, s, &kanaele);
            QString t = QStringLiteral("SUBDEVICE %1").arg(s);
            // An empty name means a type without pins of its own; the interrupt is named apart
            // from the unknown ones.
            const QString name = idsTypName(typ);
            if (!name.isEmpty())
                t += QStringLiteral(": ") + name;
            else
                t += QStringLiteral("; ") + (typ == ids::EXT_IRQ ? QStringLiteral("IRQ") : SprachText("UNBEKANNT", "UNKNOWN", "INCONNU"));
            if (kanaele > 0)
                t += QStringLiteral("; CHANNELS: %1").arg(idsAnzahl(kanaele, ids::MaxChannels));
            l << t;
        }
    }
    // Nothing chosen: picking any row, the first one too, builds its pins.
    SubDeviceCombo->SetItemIndex(-1);
    SubDeviceCombo->SetItems(l);
}

void TIDSInterface::FillSubDeviceOptions()
{
    if (!CheckDLL())
        return;
    // Everything is hidden first, then the branch for the type shows its own rows; the branches
    // need not know about each other's.
    for (TComboProp* row : {Dir0Prop, Dir1Prop, Dir2Prop, Dir3Prop, SinkSourceProp, CounterModeProp, CounterSourceCombo})
        if (row)
            row->Visible = false;
    // The dialog's rows come first, the stored numbers stand in when there are none. Device -1 is
    // NONE.
    const int32_t dev = DeviceCombo ? DeviceCombo->ItemIndex() - 1 : DeviceNo - 1;
    const int32_t sd = SubDeviceCombo ? SubDeviceCombo->ItemIndex() : SubDeviceNo;
    int32_t typ = 0;
    if (dev >= 0 && sd >= 0) {
        int32_t sub = 0;
        int32_t caps = 0;
        IdsEntry<ids::SubdeviceType>(meQuerySubdeviceType)(dev, sd, &typ, &sub);
        IdsEntry<ids::SubdeviceCaps>(meQuerySubdeviceCaps)(dev, sd, &caps);
        const int pins = int(IDS_Port->PinListe.size());
        // The rows are created and cleared together, so testing Dir0Prop answers for the other
        // three direction rows.
        if (typ == ids::DIO && Dir0Prop) {
            switch (DirBreite(caps)) {
            case 32:
                Dir0Prop->Visible = true;
                Dir0Prop->Name = QStringLiteral("DIR 0..31");
                break;
            case 16:
                Dir0Prop->Visible = true;
                Dir0Prop->Name = QStringLiteral("DIR  0..15");
                Dir1Prop->Visible = pins > 16;
                Dir1Prop->Name = QStringLiteral("DIR 16..31");
                break;
            // A row appears when its group has pins: with 24 pins the rows for 0..7, 8..15 and
            // 16..23 are shown, and the fourth stays hidden.
            case 8:
                Dir0Prop->Visible = true;
                Dir0Prop->Name = QStringLiteral("DIR  0..7");
                Dir1Prop->Visible = pins > 8;
                Dir1Prop->Name = QStringLiteral("DIR  8..15");
                Dir2Prop->Visible = pins > 16;
                Dir2Prop->Name = QStringLiteral("DIR 16..23");
                Dir3Prop->Visible = pins > 24;
                Dir3Prop->Name = QStringLiteral("DIR 24..31");
                break;
            // Each line has its own direction here, so no row is shown; the pin's own dialog sets
            // it through PinConfigClick.
            case 1:
                for (auto& p : IDS_Port->PinListe) {
                    p->Einstellbar = true;
                    p->Direction = pdInput;
                }
                break;
            default:
                break;
            }
        } else if (typ == ids::DO && SinkSourceProp) {
            SinkSourceProp->Visible = (caps & ids::CapsSinkSource) != 0;
        } else if (typ == ids::CTR && sub == ids::Ctr8254 && CounterModeProp) {
            CounterModeProp->Visible = true;
            // Just the sources the counter can use are offered, so OnCounterSourceComboChange has
            // to go by the name and not by the row.
            QStringList l;
            for (const IdsQuelle& q : idsQuellen)
                if (caps & q.bit)
                    l << QString::fromLatin1(q.name);
            CounterSourceCombo->SetItems(l);
            CounterSourceCombo->SetItemIndex(0);
            CounterSourceCombo->Visible = true;
        }
    }
    // Comes after the last change of visibility, because the height depends on the rows shown.
    if (auto* dlg = dynamic_cast<TPropDialog*>(KonfigDlg.get()))
        dlg->PropScrollBox().OptimizeHeight();
    // The port is named for the rows shown; the driver's own numbers change only on OK.
    const int32_t altGeraet = DeviceNo;
    const int32_t altNr = SubDeviceNo;
    SubDeviceNo = sd;
    DeviceNo = dev + 1;
    PortNameSetzen(dev >= 0 && sd >= 0 ? typ : 0);
    DeviceNo = altGeraet;
    SubDeviceNo = altNr;
}

void TIDSInterface::OnDeviceComboChange()
{
    if (auto* dlg = dynamic_cast<TPropDialog*>(KonfigDlg.get()))
        dlg->Caption = DeviceCombo->ItemIndex() > 0 ? QStringLiteral("IDS ") + DeviceCombo->Items()[DeviceCombo->ItemIndex()]
                                                    : QStringLiteral("Meilhaus IDS");
    // The list has to be renewed first: it leaves no sub-device selected, and the options then
    // hide all rows of the old type. The pins stay as they are until a sub-device is picked.
    FillSubDeviceCombo();
    FillSubDeviceOptions();
}

void TIDSInterface::OnSubDeviceComboChange()
{
    if (!IdsBibliothek().isLoaded() || !DeviceCombo || !SubDeviceCombo)
        return;
    const int32_t dev = DeviceCombo->ItemIndex() - 1;
    const int32_t sd = SubDeviceCombo->ItemIndex();
    if (dev < 0 || sd < 0)
        return;
    int32_t n = 0;
    int32_t typ = 0;
    int32_t sub = 0;
    IdsEntry<ids::NumberChannels>(meQueryNumberChannels)(dev, sd, &n);
    IdsEntry<ids::SubdeviceType>(meQuerySubdeviceType)(dev, sd, &typ, &sub);
    // Must be set before SetNumChannels, which chooses names, directions and kind of the pins by
    // it.
    IDS_Port->SubDeviceType = typ;
    IDS_Port->SetNumChannels(idsAnzahl(n, ids::MaxChannels));
    int32_t unit = 0;
    int32_t maxData = 0;
    double min = 0;
    double max = 0;
    // New pins start with the limits of range 0. Values that are not finite are passed over, and
    // the pins keep the limits they were created with.
    if (IdsEntry<ids::RangeInfo>(meQueryRangeInfo)(dev, sd, 0, &unit, &min, &max, &maxData) == 0 && std::isfinite(min) &&
        std::isfinite(max))
        for (auto& p : IDS_Port->PinListe) {
            p->LowValue = min;
            p->HighValue = max;
        }
    // Follows the building of the pins because the number of direction rows depends on how many
    // there are.
    FillSubDeviceOptions();
    // The driver's pin list and the dialog still describe the removed pins, so both are renewed.
    getPinListe();
    if (auto* dlg = dynamic_cast<TPropDialog*>(KonfigDlg.get()))
        dlg->PinPortListe = &PortListe;
}

void TIDSInterface::OnCounterSourceComboChange()
{
    if (!CounterSourceCombo || IDS_Port->SubDeviceType != ids::CTR)
        return;
    const int i = CounterSourceCombo->ItemIndex();
    if (i < 0 || i >= CounterSourceCombo->Items().size())
        return;
    const QString name = CounterSourceCombo->Items()[i];
    // Turns the name shown into the library's code; a name not in the table leaves CounterSource
    // unchanged.
    for (const IdsQuelle& q : idsQuellen)
        if (name == QLatin1String(q.name))
            CounterSource = q.code;
}

void TIDSInterface::GetRequiredExtFiles(QStringList& FilesRequired)
{
    BibliothekVerlangen(FilesRequired, IdsBibliothek());
}

void TIDSInterface::setKonfigData()
{
    // The base class comes first, as the code below works with the numbers taken over from the
    // rows.
    TIOInterface::setKonfigData();
    BibliothekZeile.Uebernehmen(IdsBibliothek(), Name, Simulieren);
    if (IdsBibliothek().isLoaded() && DeviceNo > 0) {
        // The device may have changed, so limits and scale of each input are read again for its
        // stored range; where that fails the pin keeps what it had.
        if (IDS_Port->SubDeviceType == ids::AI)
            for (auto& p : IDS_Port->PinListe)
                RangeLesen(*p, p->Options[9]);
        if (IDS_Port->SubDeviceType == ids::DIO) {
            int32_t caps = 0;
            IdsEntry<ids::SubdeviceCaps>(meQuerySubdeviceCaps)(d(), SubDeviceNo, &caps);
            const int breite = DirBreite(caps);
            const int32_t dirs[4] = {Dir0Int, Dir1Int, Dir2Int, Dir3Int};
            // With a width of 8, pins 8 to 15 take dirs[1]; with 32 all take dirs[0]. The limit of
            // 32 pins keeps the index at 3 or below. Width 1 is left out because those pins carry
            // their own direction.
            if (breite >= 8)
                for (size_t i = 0; i < IDS_Port->PinListe.size() && i < 32; ++i)
                    IDS_Port->PinListe[i]->Direction = dirs[i / size_t(breite)] != 0 ? pdOutput : pdInput;
        }
    }
    ZeilenVergessen();
    getPinListe();
}

void TIDSInterface::PinConfigClick(TPin* pin)
{
    if (!pin || !IdsBibliothek().isLoaded() || DeviceNo < 1)
        return;
    TPropDialog& dlg = *Default_Dlg;
    dlg.HelpContext = 36018;
    dlg.Caption = pin->Name;
    dlg.PinBtnVisible = false;
    TPropSheet& s = dlg.PropScrollBox();
    if (pin->PinType == ptDigital) {
        // The row works on a local copy, and the pin changes only when the dialog ends with 1.
        int32_t richtung = pin->Direction == pdOutput ? 1 : 0;
        s.AddComboProp(Translate(QStringLiteral("Richtung")), &richtung,
                       {QStringLiteral("INPUT"), QStringLiteral("OUTPUT")}, 200);
        if (dlg.ShowModal() == 1)
            pin->Direction = richtung != 0 ? pdOutput : pdInput;
    } else {
        QStringList bereiche;
        int32_t n = 0;
        // If the query fails the list stays empty, and the range test after the dialog then keeps
        // the pin's old range.
        if (IdsEntry<ids::NumberRanges>(meQueryNumberRanges)(d(), SubDeviceNo, ids::UnitAny, &n) == 0)
            for (int32_t r = 0; r < idsAnzahl(n, ids::MaxRanges); ++r) {
                int32_t unit = 0;
                int32_t maxData = 0;
                double min = 0;
                double max = 0;
                IdsEntry<ids::RangeInfo>(meQueryRangeInfo)(d(), SubDeviceNo, r, &unit, &min, &max, &maxData);
                bereiche << RangeText(unit, min, max);
            }
        int32_t bereich = pin->Options[9];
        s.AddComboProp(Translate(QStringLiteral("Bereich")), &bereich, bereiche, 200);
        const auto& pins = IDS_Port->PinListe;
        // The position in the port is found by name; a pin that is not found gets the list's size
        // as index and so is offered no mode.
        const auto it = std::find_if(pins.begin(), pins.end(), [&](const auto& p) { return p->Name == pin->Name; });
        const size_t index = size_t(it - pins.begin());
        // Differential mode is offered for the first half of the inputs: of 16 pins, 0 to 7.
        // SetChannelKonfig applies the same limit.
        const bool modus = pin->Direction == pdInput && index < pins.size() / 2;
        int32_t modusInt = pin->InputMode == imDifferential ? 1 : 0;
        if (modus)
            s.AddComboProp(Translate(QStringLiteral("Modus")), &modusInt,
                           {QStringLiteral("SINGLE ENDED (all devices)"),
                            QStringLiteral("DIFFERENTIAL (if supported by device)")},
                           200);
        if (dlg.ShowModal() == 1) {
            // RangeLesen runs before the index is stored, so index, limits and scale change
            // together or not at all.
            if (bereich >= 0 && bereich < bereiche.size() && RangeLesen(*pin, bereich))
                pin->Options[9] = bereich;
            if (modus)
                pin->InputMode = modusInt == 1 ? imDifferential : imSingleEnded;
        }
    }
}

// --- record --------------------------------------------------------------------------------

void TIDSInterface::writeToStream(TWriter& w)
{
    // Sixteen numbers stand in front of the base class's part. readFromStream takes them by
    // position, so order and count are part of the file format.
    for (int32_t v : {DeviceNo, SubDeviceNo, Dir0Int, Dir1Int, Dir2Int, Dir3Int, SinkSourceInt, CounterMode,
                      CounterSource, CounterSourceIndex, TriggerInt, TriggChannel, TriggType, Triggedge, ConfigFlags,
                      IOFlags})
        w.WriteInteger(v);
    TIOInterface::writeToStream(w);
}

void TIDSInterface::readFromStream(TReader& r)
{
    // The whole block is read before it is checked, and the members change only after it has
    // passed. The places are those of writeToStream: 2 to 5 are the directions, 6 the sink or
    // source mode, 7 the counter mode, 9 the row of the clock source.
    int32_t v[16];
    for (int32_t& x : v)
        x = r.ReadInteger();
    // Numbers that index lists or name the device are checked; the library's flags pass as stored.
    const bool gut = v[0] >= 0 && v[1] >= 0 && std::all_of(v + 2, v + 6, [](int32_t x) { return x == 0 || x == 1; }) &&
                     v[6] >= 0 && v[6] <= 2 && v[7] >= 0 && v[7] <= 5 && v[9] >= 0 && v[9] <= 3;
    if (!gut)
        throw EReadError(QStringLiteral("%1: Device %2, Subdevice %3").arg(Name).arg(v[0]).arg(v[1]));
    // This list must name the members in the order of writeToStream; a new member has to be added
    // in both, and the checks above count by the same places.
    int32_t* felder[16] = {&DeviceNo, &SubDeviceNo, &Dir0Int, &Dir1Int, &Dir2Int, &Dir3Int, &SinkSourceInt,
                           &CounterMode, &CounterSource, &CounterSourceIndex, &TriggerInt, &TriggChannel,
                           &TriggType, &Triggedge, &ConfigFlags, &IOFlags};
    for (int i = 0; i < 16; ++i)
        *felder[i] = v[i];
    TIOInterface::readFromStream(r);
}

// --- run -----------------------------------------------------------------------------------

void TIDSInterface::SimStart()
{
    Fehler.start(*this);
    // With all marks at 0, a missing library or a failed configuration leads to an empty request
    // list and an idle run.
    Aktiv.assign(IDS_Port->PinListe.size(), 0);
    fRequests.clear();
    fRequestPins.clear();
    // The levels count as high before the run, so a load or reset pin that is low at the first
    // step already gives a falling edge.
    fRstAlt = fLdAlt = true;
    if (CheckDLL())
        SetChannelKonfig();
    // Room for every pin's request, so the steps allocate nothing.
    fRequests.reserve(IDS_Port->PinListe.size());
    fRequestPins.reserve(IDS_Port->PinListe.size());
    // Pins that could not be configured get no request. Each request carries its channel number,
    // so gaps do no harm, and fRequestPins holds the matching pin at the same index.
    for (size_t i = 0; i < IDS_Port->PinListe.size(); ++i)
        if (Aktiv[i]) {
            TPin* p = IDS_Port->PinListe[i].get();
            fRequests.push_back({d(), SubDeviceNo, int32_t(i), p->Direction == pdOutput ? ids::DirOutput : ids::DirInput,
                                 0, 0, p->PinType == ptDigital ? 1 : 0, 0});
            fRequestPins.push_back(p);
        }
    TIOInterface::SimStart();
}

void TIDSInterface::SetChannelKonfig()
{
    if (!IdsBibliothek().isLoaded() || DeviceNo < 1)
        return;
    int32_t geraete = 0;
    IdsEntry<ids::NumberDevices>(meQueryNumberDevices)(&geraete);
    if (d() >= idsAnzahl(geraete, ids::MaxDevices)) {
        ok(-1, "meQueryNumberDevices");
        return; // a device the library does not list is not addressed
    }
    // Takes all the values that are not needed; BusType is the one kept, and MachEsJetzt decides
    // by it how the requests are sent.
    int32_t x = 0;
    IdsEntry<ids::InfoDevice>(meQueryInfoDevice)(d(), &x, &x, &x, &BusType, &x, &x, &x, &x);
    fCaps = 0;
    IdsEntry<ids::SubdeviceCaps>(meQuerySubdeviceCaps)(d(), SubDeviceNo, &fCaps);
    int32_t typ = 0;
    int32_t sub = 0;
    // Without a known type nothing can be configured; the marks are still 0, so no channel is
    // addressed.
    if (!ok(IdsEntry<ids::SubdeviceType>(meQuerySubdeviceType)(d(), SubDeviceNo, &typ, &sub), "meQuerySubdeviceType"))
        return;
    // The type is what the card reports now, while the pins are those from the dialog or the file.
    // They are not rebuilt, hence the checks of their number below.
    IDS_Port->SubDeviceType = typ;
    PortNameSetzen(typ);
    auto& pins = IDS_Port->PinListe;
    Aktiv.assign(pins.size(), 0);
    auto config = IdsEntry<ids::SingleConfig>(meIOSingleConfig);

    if (typ == ids::CTR) {
        // MachCounter uses fixed pin indexes, so a counter with another number of pins stays
        // inactive.
        if (sub != ids::Ctr8254 || pins.size() != 4)
            return;
        TriggChannel = ids::TrigChanDefault;
        TriggType = Triggedge = ConfigFlags = 0;
        // The modes have consecutive codes: mode 3 is sent as CfgCounterMode0 + 3. One
        // configuration serves the whole counter, so a success marks all four pins at once.
        if (ok(config(d(), SubDeviceNo, 0, ids::CfgCounterMode0 + CounterMode, CounterSource, ids::TrigChanDefault, 0, 0,
                      0),
               "meIOSingleConfig"))
            std::fill(Aktiv.begin(), Aktiv.end(), 1);
        return;
    }
    if (typ == ids::EXT_IRQ)
        return;
    // Pins beyond the channels the sub-device has are not addressed.
    int32_t kanaele = 0;
    IdsEntry<ids::NumberChannels>(meQueryNumberChannels)(d(), SubDeviceNo, &kanaele);
    kanaele = idsAnzahl(kanaele, ids::MaxChannels);
    if (int(pins.size()) > kanaele)
        ok(-1, "meQueryNumberChannels");
    // With 16 pins on a sub-device of 8 channels the mismatch is reported, pins 0 to 7 are used
    // and 8 to 15 stay inactive.
    const size_t n = std::min(pins.size(), size_t(kanaele));

    if (typ == ids::AO || typ == ids::AI) {
        TriggChannel = ids::TrigChanDefault;
        TriggType = ids::TrigTypeSw;
        Triggedge = 0;
        for (size_t i = 0; i < n; ++i) {
            TPin& p = *pins[i];
            int32_t ref = typ == ids::AO ? ids::RefOutput : ids::RefSingleEnded;
            // The same half as in PinConfigClick, so an input in the upper half runs single ended
            // whatever its InputMode says.
            if (typ == ids::AI && i < pins.size() / 2 && p.InputMode == imDifferential) {
                ref = ids::RefDifferential;
                // In differential mode range 1 is replaced by 0 and range 3 by 2. This must happen
                // before RangeLesen, so that the pin's limits and scale belong to the range that
                // is sent.
                if (p.Options[9] == 1)
                    p.Options[9] = 0;
                else if (p.Options[9] == 3)
                    p.Options[9] = 2;
            }
            // One pin without a usable range is reported and left out; the others are still
            // configured.
            if (!RangeLesen(p, p.Options[9])) {
                ok(-1, "meQueryRangeInfo");
                continue;
            }
            Aktiv[i] = ok(config(d(), SubDeviceNo, int32_t(i), p.Options[9], ref, TriggChannel, TriggType, Triggedge,
                                 ConfigFlags),
                          "meIOSingleConfig");
        }
        return;
    }
    if (fCaps & ids::CapsSinkSource) {
        // The order is that of the mode row in the dialog: sink, source, high impedance. The
        // setting is sent once, on channel 0, and not for each pin.
        static constexpr int32_t art[] = {ids::CfgSink, ids::CfgSource, ids::CfgHighZ};
        ok(config(d(), SubDeviceNo, 0, art[std::clamp(SinkSourceInt, 0, 2)], 0, 0, 0, 0, 0), "meIOSingleConfig");
    }
    const int breite = DirBreite(fCaps);
    for (size_t i = 0; i < n; ++i) {
        TPin& p = *pins[i];
        if (p.PinType != ptDigital) {
            Aktiv[i] = 1; // placeholder pins are read like analog inputs, without configuration
            continue;
        }
        // No direction can be set on this sub-device, so the pin is ready without a call.
        if (breite == 0) {
            Aktiv[i] = 1;
            continue;
        }
        // The direction is set per group, so the group number is sent: with a width of 8, pin 13
        // belongs to group 1, and with a width of 1 each pin is its own group.
        const int32_t kanal = int32_t(i) / breite;
        Aktiv[i] = ok(config(d(), SubDeviceNo, kanal, p.Direction == pdOutput ? ids::CfgOutput : ids::CfgInput, 0, 0,
                             0, 0, 0),
                      "meIOSingleConfig");
    }
}

bool TIDSInterface::Senden(ids::Request* list, int count)
{
    // IOFlags applies to the whole call, so callers that need a certain value set it beforehand.
    if (!ok(IdsEntry<ids::Single>(meIOSingle)(list, count, IOFlags), "meIOSingle")) {
        for (int i = 0; i < count; ++i)
            list[i].error = -1; // nothing of the call counts
        return false;
    }
    // One failed request does not spoil the rest: the good ones keep error 0, and Eingang still
    // takes their values. True means that the call and all its requests succeeded.
    bool alle = true;
    for (int i = 0; i < count; ++i)
        if (list[i].error != 0) {
            ok(list[i].error, "meIOSingle");
            alle = false;
        }
    return alle;
}

void TIDSInterface::Eingang(TPin& p, const ids::Request& r)
{
    if (r.error != 0)
        return; // keeps its value
    if (p.PinType == ptDigital) {
        // A digital channel is one line, so bit 0 alone counts.
        p.setBoolStatus((r.value & 1) != 0);
        return;
    }
    // Limits and scale must be those of the range configured at the start, which is why RangeLesen
    // fills them there. If the conversion fails, the pin keeps its value.
    double phys = 0;
    if (IdsEntry<ids::DigitalToPhysical>(meUtilityDigitalToPhysical)(double(p.LowValue), double(p.HighValue), p.Options[5],
                                                                    r.value, 0, 0.0, &phys) == 0)
        p.SetStatus(phys);
}

void TIDSInterface::MachEsJetzt()
{
    if (!SimGestartet || DeviceNo < 1 || !IdsBibliothek().isLoaded() || IDS_Port->isSleeping)
        return;
    if (IDS_Port->SubDeviceType == ids::CTR) {
        // The configuration marks all four counter pins together, so the first one speaks for
        // them.
        if (!Aktiv.empty() && Aktiv[0])
            MachCounter();
        return;
    }
    if (IDS_Port->SubDeviceType == ids::EXT_IRQ || fRequests.empty())
        return;
    auto toDigital = IdsEntry<ids::PhysicalToDigital>(meUtilityPhysicalToDigital);
    for (size_t k = 0; k < fRequests.size(); ++k) {
        ids::Request& r = fRequests[k];
        const TPin& p = *fRequestPins[k];
        // The requests are used again at each step, so an error left from the last one must be
        // cleared or it could keep Eingang from taking new values.
        r.error = 0;
        r.value = 0;
        if (r.direction == ids::DirOutput) {
            if (p.PinType == ptDigital) {
                r.value = idsHoch(p) ? 1 : 0;
            } else {
                int32_t raw = 0;
                // The pin's value is scaled by the limits and the highest digital value read for
                // its range at the run start.
                toDigital(double(p.LowValue), double(p.HighValue), p.Options[5], double(p.GetStatus()), &raw);
                r.value = raw;
            }
        }
    }
    const int anzahl = int(fRequests.size());
    // Over PCI many requests share one call; over USB each has its own. With another bus type
    // nothing is sent.
    if (BusType == ids::BusPci) {
        IOFlags = 0;
        // At most 32 requests fit one call: wider sub-devices are served in several.
        for (int start = 0; start < anzahl; start += ids::MaxRequests) {
            // The last block is shorter: 70 requests go out as 32, 32 and 6.
            const int n = std::min(ids::MaxRequests, anzahl - start);
            Senden(&fRequests[size_t(start)], n);
            // Runs whatever Senden returned, since each request's own error decides whether its
            // pin changes.
            for (int i = start; i < start + n; ++i)
                if (fRequests[size_t(i)].direction == ids::DirInput)
                    Eingang(*fRequestPins[size_t(i)], fRequests[size_t(i)]);
        }
    } else if (BusType == ids::BusUsb) {
        IOFlags = 0;
        // SimGestartet is tested in each round, so a long list ends early when the run is stopped.
        for (int i = 0; i < anzahl && SimGestartet; ++i) {
            ids::Request& r = fRequests[size_t(i)];
            Senden(&r, 1);
            if (r.direction == ids::DirInput)
                Eingang(*fRequestPins[size_t(i)], r);
            // Every request is followed by a pause, so the time of a step grows with the number of
            // active pins.
            IDS_Port->mySleep(0.1);
        }
    }
}

void TIDSInterface::MachCounter()
{
    auto& pins = IDS_Port->PinListe;
    const bool rst = idsHoch(*pins[RST]);
    const bool ld = idsHoch(*pins[LD]);
    const bool rstFlanke = rst != fRstAlt;
    const bool ldFlanke = ld != fLdAlt;
    // Both levels are stored before any return. If reset and load fall in the same step, the reset
    // goes first and the load edge counts as seen.
    fRstAlt = rst;
    fLdAlt = ld;
    if (rstFlanke && !rst) {
        ok(IdsEntry<ids::ResetSubdevice>(meIOResetSubdevice)(d(), SubDeviceNo, 0), "meIOResetSubdevice");
        // After a reset the counter starts from the full 16-bit value and not from the preset pin,
        // which takes effect at the next load.
        LoadCounter(65535);
        return;
    }
    if (ldFlanke && !ld) {
        // Limiting comes before rounding, so the result fits in 16 bits: 70000 gives 65535 and -3
        // gives 0. Halves are rounded away from zero, so 2.5 loads 3.
        LoadCounter(uint16_t(std::llround(std::clamp(pins[CW]->GetStatus(), 0.0L, 65535.0L))));
        return;
    }
    // The count is read in steps without a falling edge; a step that resets or loads leaves the
    // pin at its last count.
    ids::Request r{d(), SubDeviceNo, 0, ids::DirInput, 0, 0, 0, 0};
    IOFlags = 0;
    if (Senden(&r, 1))
        pins[CR]->SetStatus(r.value);
}

void TIDSInterface::LoadCounter(uint16_t v)
{
    // Writing uses channel 0 like the reading in MachCounter, with the direction turned round and
    // the start value in the request. Senden reports a failure, so nothing is returned.
    ids::Request r{d(), SubDeviceNo, 0, ids::DirOutput, int32_t(v), 0, 0, 0};
    Senden(&r, 1);
}
