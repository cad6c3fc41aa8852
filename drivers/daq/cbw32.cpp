#include "drivers/daq/cbw32.h"

#include "hardware/passrahmen.h"
#include "platform/ansicodepage.h"

#include <array>
#include <cstring>

namespace {

const char* const cbwNamen[cbwEintragAnzahl] = {
    "cbSetConfig",     "cbAIn",         "cbAOut",         "cbVIn",          "cbVOut",          "cbAInputMode",
    "cbAChanInputMode", "cbDConfigBit", "cbDConfigPort",  "cbDBitIn",       "cbDBitOut",       "cbDIn",
    "cbDOut",          "cbDIn32",       "cbDOut32",       "cbCIn",          "cbCLoad",         "cbCIn32",
    "cbCLoad32",       "cbCConfigScan", "cbTIn",          "cbPulseOutStart", "cbPulseOutStop", "cbAInScan",
    "cbTInScan",       "cbSetTrigger",  "cbDInScan",      "cbStopBackground", "cbWinBufToArray", "cbWinArrayToBuf",
    "cbWinBufAlloc",   "cbWinBufFree",  "cbGetStatus",    "cbToEngUnits",   "cbFromEngUnits",  "cbGetErrMsg",
    "cbFlashLED",      "cbGetBoardName",
};

QString cbwPlainBoardName(int n) { return QStringLiteral("Board #%1").arg(n); }

QStringList& cbwBoardList()
{
    static QStringList liste;
    return liste;
}

} // namespace

platform::VendorLibrary& Cbw32Bibliothek()
{
    static platform::VendorLibrary lib(CbwLibName, cbwNamen);
    return lib;
}

bool LoadCbw32Library()
{
    const bool geladen = Cbw32Bibliothek().load();
    QStringList& namen = cbwBoardList();
    if (namen.isEmpty())
        for (int n = 0; n < cbw::BoardAnzahl; ++n)
            namen << cbwPlainBoardName(n);
    if (!geladen)
        return false;
    auto getName = CbwEntry<cbw::GetBoardName>(cbwGetBoardName);
    for (int n = 0; n < cbw::BoardAnzahl; ++n) {
        // A hundred calls may take a second at a run's start: the operator's stop ends the
        // search. The names not asked for keep what they had; the driver's dialog asks for them
        // all again.
        if (n > 0 && !TPassRahmen::StartGehtWeiter())
            break;
        // One byte more than the library may fill, so a name without its end still ends.
        std::array<char, cbw::BoardNameLaenge + 1> puffer{};
        if (getName(n, puffer.data()) != cbw::NoErrors)
            continue; // a board that is not there keeps what it had
        const QString name = platform::fromAnsi(puffer.data(), qsizetype(std::strlen(puffer.data())));
        namen[n] = cbwPlainBoardName(n) + QStringLiteral(": \"") + name + u'"';
    }
    return true;
}

bool Cbw32Loaded() { return Cbw32Bibliothek().isLoaded(); }

void UnloadCbw32Library() { Cbw32Bibliothek().unload(); }

const QStringList& Cbw32BoardNames() { return cbwBoardList(); }
