/*
 * Holds the one library binding that all users share, and turns card numbers and library errors
 * into text. Entries are fetched by slot from that binding, so it has to be loaded before they are
 * called, and unloading it ends it for every user at once. The error query speaks only of the
 * library's last call, so it belongs directly after the call it is meant for.
 */
#include "drivers/daq/qlib32.h"

#include <array>

namespace {

// The position is the slot number in TQlibEintrag: qlibReadAD is 14 and so is its name here. A
// swapped pair would still compile and call a function through the wrong signature.
const char* const qlibNamen[qlibEintragAnzahl] = {
    "QAPIExtOpenCard", "QAPIExtCloseCard", "QAPIExtWriteDO1",  "QAPIExtWriteDO8",          "QAPIExtWriteDO16",
    "QAPIExtWriteDO32", "QAPIExtWriteDO64", "QAPIExtReadDI1",  "QAPIExtReadDI8",           "QAPIExtReadDI16",
    "QAPIExtReadDI32", "QAPIExtReadDI64",  "QAPIExtWriteDA",   "QAPIExtLatchDA",           "QAPIExtReadAD",
    "QAPIGetLastErrorStringEx", "QAPIExtSpecial",
};

// Card types 0 .. 113; every other number is reserved.
constexpr const char* qlibKartenNamen[] = {
    "PAR8DA",        "UNITIMER",      "PAR12AD",       "PDAC4",         "PAD12",         "sPAD16",
    "PAD12DAC4",     "PAD16DAC4",     "PUNIREL",       "ADGVT12",       "ADGVT16",       "PAR16AD",
    "PREL8",         "PREL16",        "POPTOREL16",    "POPTO16IN",     "PWDOG",         "POPTOLCA",
    "WATCHDOG",      "PTTL24IO",      "PROTO1",        "PROTO2",        "PAR8R",         "PAR8O",
    "PAR48IO",       "PAR2DA",        "DAC4",          "OPTORELTTL",    "OPTOREL16",     "OPTOMOS",
    "OPTOLCALC",     "OPTOLCA",       "OPTO16IN",      "DAC4UI",        "DAC16BITDUAL",  "ADI1",
    "ADI2",          "AD12BIT",       "C3X32BIT",      "R220V",         "REL16",         "REL8",
    "REL8UM",        "TIMER9",        "TIMER9LCA",     "TTL24IO",       "WATCHDOG3",     "MFB51",
    "TAP13PCI",      "TAP13ISA",      "USBWDOG1",      "USBWDOG2",      "USBWDOG3",      "GPIB",
    "PCIGPIB",       "USBGPIB",       "PCITTL32",      "PCIOPTOREL16",  "PCIOPTO16IO",   "PCIOPTO16IOLC",
    "PCIREL16",      "PCIPROTO",      "USBOPTOREL16",  "USBOPTO16IO",   "USBREL8",       "USBOPTO8",
    "PCIAD16DAC4",   "USBREL8LC",     "USBOPTO8LC",    "LOGICANALYZER", "TASTMAUS1",     "PCIWDOG3",
    "PCIWDOG4",      "USBOPTOREL32",  "USBOPTOIO32",   "PCIEXT64",      "PCITTL64",      "USBFLASH",
    "USBAD8LC",      "USBOPTOIN64",   "USBOPTOOUT64",  "USBREL64",      "PCITTL64FIFO",  "PCIDAC416",
    "USBAD8DAC2",    "SEROPTOREL32",  "SERREL64",      "ETHOPTOREL32",  "ETHREL64",      "USBOPTOREL8",
    "USBOPTOIO8",    "USBAD8DAC214",  "USBTTL24",      "ETHOPTO64IN",   "ETHOPTO64OUT",  "ETHOPTO32IO",
    "ETHOPTOREL16",  "ETHOPTO16IO",   "ETHOPTOREL8",   "ETHOPTO8IO",    "SEROPTO64IN",   "SEROPTO64OUT",
    "SEROPTO32IO",   "SEROPTOREL16",  "SEROPTO16IO",   "SEROPTOREL8",   "SEROPTO8IO",    "USBPROTO1",
    "USBCAN1",       "USBSPIMON",     "USBSPIANA",     "USBCOUNTER1",   "PCIEXPTTL128",  "PCIEXPPROTO1",
};
// Catches a dropped or doubled name, which would shift all names after it; it cannot notice two
// names swapped.
static_assert(std::size(qlibKartenNamen) == 114);

} // namespace

platform::VendorLibrary& Qlib32Bibliothek()
{
    // Created on first use, so it is ready even for callers that run during static initialisation.
    static platform::VendorLibrary lib(QlibLibName, qlibNamen);
    return lib;
}

bool LoadQlib32Library() { return Qlib32Bibliothek().load(); }

bool Qlib32Loaded() { return Qlib32Bibliothek().isLoaded(); }

void UnloadQlib32Library() { Qlib32Bibliothek().unload(); }

QString QuancomCardTypeName(uint32_t cardType)
{
    // The number is unsigned, so one comparison covers the range: 113 is the last name, 114
    // already gives "RESERVED".
    if (cardType < std::size(qlibKartenNamen))
        return QString::fromLatin1(qlibKartenNamen[cardType]);
    return QStringLiteral("RESERVED");
}

uint32_t QlibLetzterFehler(QString* Text)
{
    auto fehler = QlibEntry<qlib::GetLastErrorStringEx>(qlibGetLastErrorStringEx);
    // A missing entry gives 0, just like success; a caller that must tell them apart asks
    // Qlib32Loaded.
    if (!fehler)
        return 0;
    std::array<char, 256> text{};
    const uint32_t code = fehler(text.data(), uint32_t(text.size()));
    // On success the caller's string is left untouched.
    if (code && Text) // bounded: a library that fills the whole buffer writes no terminator
        *Text = QString::fromLocal8Bit(text.data(), qsizetype(qstrnlen(text.data(), uint32_t(text.size())))).trimmed();
    return code;
}

QString QlibFehlerText(uint32_t Code, const QString& Text)
{
    // The text is inserted last, so a "%1" inside it is not taken for a placeholder. With no text,
    // code 5 gives just "5".
    return Text.isEmpty() ? QString::number(Code) : QStringLiteral("%1 „%2“").arg(Code).arg(Text);
}
