/*
 * Answers a numbered question about the machine, the locale or the program with a text. Simuliere
 * asks ItemWert for the chosen item when the second or the choice changes, and puts the answer on
 * output 0 and the item's name on output 1. ItemWert sends items 0 to 66 to TSysInfo::Wert,
 * answers 67 to 71 from the program itself and takes 72 to 79 from TProzessorLast. The load is a
 * difference between two readings, so TProzessorLast keeps the previous counters from call to
 * call.
 */
#include "components/logic/strinfo.h"

#include "base/format.h"
#include "base/proprows.h"
#include "base/publics.h"
#include "base/typedstream.h"
#include "core/bauteilhilfen.h"
#include "core/dienste.h"
#include "platform/peercheck.h"
#include "platform/webserverfolder.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLocale>
#include <QScreen>
#include <QSysInfo>
#include <QRegularExpression>
#include <QTimeZone>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <ctime>

namespace {

const TTabellenArt strInfo{"TBTStrInfo", {"$Info", "$Info", "$Info"}, "$Inf", "INFO", 35010, {}, {"$I", "$N"}};

// The position in this array is the item number used by the switches in Wert and ItemWert, and it
// is also what WriteToStream stores. Moving or inserting a name would therefore give stored
// components another item.
const char* const infoNamen[TBTStrInfo::AnzahlItems] = {
    "SYS - BuildNumber", "SYS - CapsLock", "SYS - ColorDepth", "SYS - ComputerName", "SYS - CurrentUser",
    "SYS - DefaultLanguage", "SYS - FontSmoothing", "SYS - KeyboardDelay", "SYS - KeyboardSpeed",
    "SYS - LocaleAfternoonSymbol", "SYS - LocaleCalendarType", "SYS - LocaleCurrencyDigits",
    "SYS - LocaleCurrencyGrouping", "SYS - LocaleCurrencySymbol", "SYS - LocaleDateSeparator",
    "SYS - LocaleDecimalSeparator", "SYS - LocaleDigits", "SYS - LocaleFirstDayOfWeek", "SYS - LocaleFirstWeekOfYear",
    "SYS - LocaleCurrency", "SYS - LocaleListSeparator", "SYS - LocaleLongDateFormat", "SYS - LocaleMeasureSystem",
    "SYS - LocaleMonthDecimalSeparator", "SYS - LocaleMorningSymbol", "SYS - LocaleNegativeCurrencyFormat",
    "SYS - LocaleNegativeNumberFormat", "SYS - LocaleNegativeSign", "SYS - LocaleNumericGrouping",
    "SYS - LocalePositiveSign", "SYS - LocaleShortDateFormat", "SYS - LocaleShortTimeFormat", "SYS - LocaleThousand",
    "SYS - LocaleThousandSeparator", "SYS - LocaleTime", "SYS - LocaleTimeSeparator", "SYS - LocaleZero",
    "SYS - MemoryLoaded", "SYS - MemPageFree", "SYS - MemPageTotal", "SYS - MemPhysFree", "SYS - MemPhysTotal",
    "SYS - MemVirtExtended", "SYS - MemVirtFree", "SYS - MemVirtTotal", "SYS - NumLockState", "SYS - Platform",
    "SYS - PlusAvailable", "SYS - ProcessorNumber", "SYS - ProcessorType", "SYS - RegisteredCompany",
    "SYS - RegisteredOwner", "SYS - ScreenHeight", "SYS - ScreenPPI", "SYS - ScreenSaveActive",
    "SYS - ScreenSaverDelay", "SYS - ScreenWidth", "SYS - ScrollLockState", "SYS - SnapToDefaultButton",
    "SYS - TempPath", "SYS - TimeZone", "SYS - TimeZoneDiff", "SYS - VersionWIN", "SYS - WarningBeep",
    "SYS - WindowAnimation", "SYS - WinPath", "SYS - WinSysPath", "TS - Caption", "TS - SimFreq",
    "TS - ActiveFrontPanel", "TS - CompiledApplication", "TS - WebServerRunning", "CPU - TotalUsage",
    "CPU - CPU0_Usage", "CPU - CPU1_Usage", "CPU - CPU2_Usage", "CPU - CPU3_Usage", "CPU - CPU4_Usage",
    "CPU - CPU5_Usage", "CPU - Count"};

QString infoJaNein(bool b) { return b ? QStringLiteral("True") : QStringLiteral("False"); }

// A file that can't be opened gives an empty array, which the callers treat like a text without
// the wanted key.
QByteArray infoDatei(const char* Name)
{
    QFile f(QString::fromLatin1(Name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A /proc/meminfo value ("MemTotal:  16333332 kB") in bytes; 0 when the key is missing.
uint64_t infoSpeicher(const QByteArray& MemInfo, const char* Schluessel)
{
    // The colon makes the key match as a whole: "SwapFree" can't hit a longer key that merely
    // begins the same way.
    const QByteArray k = QByteArray(Schluessel) + ':';
    for (const QByteArray& zeile : MemInfo.split('\n'))
        if (zeile.startsWith(k)) {
            // The blanks after the key are reduced to single ones, so "  16333332 kB" becomes
            // "16333332" and "kB". The result is 16333332 * 1024 = 16725331968 bytes; value()
            // keeps a line without a unit from reading past the list.
            const QList<QByteArray> teile = zeile.mid(k.size()).simplified().split(' ');
            const uint64_t v = teile.value(0).toULongLong();
            return teile.value(1) == "kB" ? v * 1024 : v;
        }
    return 0;
}

// The first character of a date or time format that is not a field letter.
QString infoTrenner(const QString& Format)
{
    // "dd.MM.yy" gives "." and "HH:mm:ss" gives ":". Blanks and quotes are passed over because
    // they can stand before the real separator.
    for (const QChar c : Format)
        if (!c.isLetter() && c != QLatin1Char(' ') && c != QLatin1Char('\''))
            return QString(c);
    return {};
}

QScreen* infoBildschirm()
{
    // A screen can be asked for only under a QGuiApplication; in a program without one the result
    // is null, and the screen items become empty texts.
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? QGuiApplication::primaryScreen() : nullptr;
}

QString infoLastText(double Anteil)
{
    // A negative share means that there is no such measurement and is shown as "-1" without a
    // percent sign. Otherwise 0.05 becomes " 5.00%", padded to five characters before the sign,
    // with the decimal separator then localized.
    if (Anteil < 0)
        return QStringLiteral("-1");
    return LocalizeDecimalSeparator(QString::asprintf("%5.2f%%", Anteil * 100.0));
}

} // namespace

// --- processor load ---

bool TProzessorLast::Aktualisiere(const QByteArray& Stat)
{
    // The new counters are collected apart from fAlt, so a text without a processor line leaves
    // the previous reading and loads as they were.
    std::vector<TZaehler> neu;
    for (const QByteArray& zeile : Stat.split('\n')) {
        // "cpu0 user nice system idle iowait irq softirq steal ..."; the sum line "cpu " is left out.
        if (!zeile.startsWith("cpu") || zeile.size() < 4 || !std::isdigit(static_cast<unsigned char>(zeile.at(3))))
            continue;
        const QList<QByteArray> f = zeile.simplified().split(' ');
        TZaehler z;
        // The sum stops after the eighth counter, steal. The guest times that follow are already
        // contained in user and nice and would count twice.
        for (qsizetype i = 1; i < f.size() && i <= 8; ++i) {
            const uint64_t v = f.at(i).toULongLong();
            z.Gesamt += v;
            if (i == 4 || i == 5) // idle and iowait
                z.Leer += v;
        }
        neu.push_back(z);
    }
    if (neu.empty())
        return false;
    // When the number of processors changes, the old counters no longer belong to the same
    // positions. All start again from zero, so this reading gives the load since boot, as the
    // first one does.
    if (fAlt.size() != neu.size())
        fAlt.assign(neu.size(), TZaehler{});
    fLast.assign(neu.size(), 0.0);
    for (size_t i = 0; i < neu.size(); ++i) {
        // The counters are unsigned: one that has gone backwards would give a huge difference, so
        // it counts as no progress.
        const uint64_t g = neu[i].Gesamt >= fAlt[i].Gesamt ? neu[i].Gesamt - fAlt[i].Gesamt : 0;
        const uint64_t l = neu[i].Leer >= fAlt[i].Leer ? neu[i].Leer - fAlt[i].Leer : 0;
        // With 200 new ticks of which 150 are idle, the load is 1 - 150/200 = 0.25. Two readings
        // without a tick between them give 0 instead of a division by zero.
        fLast[i] = g > 0 ? std::clamp(1.0 - double(l) / double(g), 0.0, 1.0) : 0.0;
    }
    fAlt = std::move(neu);
    return true;
}

double TProzessorLast::Last(int32_t i) const
{
    return i >= 0 && size_t(i) < fLast.size() ? fLast[size_t(i)] : -1.0;
}

double TProzessorLast::Mittel() const
{
    // Without any reading the mean is -1, the same mark that Last uses, and not a load of 0.
    if (fLast.empty())
        return -1.0;
    double s = 0;
    for (const double x : fLast)
        s += x;
    return s / double(fLast.size());
}

// --- the machine ---

TSysInfo::TSysInfo()
    : StatLesen([] { return infoDatei("/proc/stat"); }), MemInfoLesen([] { return infoDatei("/proc/meminfo"); })
{
}

// Item is the position in infoNamen. A number without a case falls to the default and gives an
// empty text.
QString TSysInfo::Wert(int32_t Item) const
{
    const QLocale l = QLocale::system();
    auto zahl = [](auto v) { return QString::number(v); };
    switch (Item) {
    case 0: { // the kernel's patch level
        // Splitting at everything that is not a digit turns "6.8.12-generic" into "6", "8", "12"
        // and "", of which the third part is taken. A version with fewer parts gives an empty
        // text.
        const QStringList t = QSysInfo::kernelVersion().split(QRegularExpression(QStringLiteral("[^0-9]+")));
        return t.size() > 2 ? QString::number(t.at(2).toLongLong()) : QString();
    }
    case 2: return infoBildschirm() ? zahl(infoBildschirm()->depth()) : QString();
    case 3: return QSysInfo::machineHostName();
    case 4: return qEnvironmentVariable("USER");
    case 5: return QLocale::languageToString(l.language()) + QStringLiteral(" (") + QLocale::territoryToString(l.territory()) + QLatin1Char(')');
    case 9: return l.pmText();
    case 10: return QStringLiteral("1"); // Gregorian
    case 11: {
        // The number of currency decimals is counted on a formatted sample: "1.00" gives 2. A
        // blank stands in for the currency symbol, so that a dot within a symbol isn't taken for
        // the decimal point; without a decimal point the count is 0.
        const QString c = l.toCurrencyString(1.0, QStringLiteral(" "));
        const qsizetype p = c.lastIndexOf(l.decimalPoint());
        qsizetype n = 0;
        for (qsizetype i = p + 1; p >= 0 && i < c.size() && c.at(i).isDigit(); ++i)
            ++n;
        return zahl(n);
    }
    case 13: return l.currencySymbol(QLocale::CurrencySymbol);
    case 14: return infoTrenner(l.dateFormat(QLocale::ShortFormat));
    case 15:
    case 23: return l.decimalPoint();
    case 16: return QStringLiteral("2");
    // Qt numbers the days from 1 for Monday to 7 for Sunday, hence the subtraction.
    case 17: return zahl(int(l.firstDayOfWeek()) - 1); // 0 Monday .. 6 Sunday
    case 19: return l.currencySymbol(QLocale::CurrencyIsoCode);
    case 21: return l.dateFormat(QLocale::LongFormat);
    case 22: return l.measurementSystem() == QLocale::MetricSystem ? QStringLiteral("0") : QStringLiteral("1");
    case 24: return l.amText();
    case 27: return l.negativeSign();
    case 29: return l.positiveSign();
    case 30: return l.dateFormat(QLocale::ShortFormat);
    case 31: return l.timeFormat(QLocale::ShortFormat);
    case 32:
    case 33: return l.groupSeparator();
    case 34: return l.timeFormat(QLocale::LongFormat);
    case 35: return infoTrenner(l.timeFormat(QLocale::LongFormat));
    case 36: return l.zeroDigit();
    case 37:
    case 38:
    case 39:
    case 40:
    case 41: {
        // One reading of the text serves all the values, so total and free memory come from the
        // same moment. Without a reader the text is empty and all four values are 0.
        const QByteArray m = MemInfoLesen ? MemInfoLesen() : QByteArray();
        const uint64_t gesamt = infoSpeicher(m, "MemTotal");
        const uint64_t frei = infoSpeicher(m, "MemAvailable");
        const uint64_t swapGesamt = infoSpeicher(m, "SwapTotal");
        const uint64_t swapFrei = infoSpeicher(m, "SwapFree");
        if (Item == 37)
            return gesamt ? zahl((gesamt - std::min(frei, gesamt)) * 100 / gesamt) : QString();
        if (Item == 38)
            return zahl(frei + swapFrei);
        if (Item == 39)
            return zahl(gesamt + swapGesamt);
        return zahl(Item == 40 ? frei : gesamt);
    }
    case 42: return QStringLiteral("0");
    case 43:
    case 44: {
        // The process's address space: its limit (or the user half of 48-bit addresses) and
        // what is not yet mapped.
        rlimit r{};
        uint64_t gesamt = (uint64_t(1) << 47) - 4096;
        // The default above stays in force when the limit can't be read or is unlimited.
        if (getrlimit(RLIMIT_AS, &r) == 0 && r.rlim_cur != RLIM_INFINITY)
            gesamt = r.rlim_cur;
        if (Item == 44)
            return zahl(gesamt);
        const uint64_t belegt = infoSpeicher(infoDatei("/proc/self/status"), "VmSize");
        return zahl(gesamt - std::min(belegt, gesamt));
    }
    case 46: return QSysInfo::prettyProductName();
    case 48: return zahl(sysconf(_SC_NPROCESSORS_ONLN));
    case 49: return QSysInfo::currentCpuArchitecture();
    case 52: return infoBildschirm() ? zahl(infoBildschirm()->size().height()) : QString();
    case 53: return infoBildschirm() ? zahl(qRound(infoBildschirm()->logicalDotsPerInch())) : QString();
    case 56: return infoBildschirm() ? zahl(infoBildschirm()->size().width()) : QString();
    case 59: return QDir::toNativeSeparators(QDir::tempPath() + QLatin1Char('/'));
    case 60: return QString::fromUtf8(QTimeZone::systemTimeZoneId());
    // The sign is turned round: two hours ahead of UTC is an offset of 7200 seconds and gives
    // -120.
    case 61: return zahl(-QDateTime::currentDateTime().offsetFromUtc() / 60); // minutes to add for UTC
    case 62: return QSysInfo::kernelVersion();
    // Yes/no items without an answer on Linux.
    case 1:
    case 6:
    case 45:
    case 47:
    case 54:
    case 57:
    case 58:
    case 63:
    case 64: return infoJaNein(false);
    default: return {};
    }
}

// --- component ---

TBTStrInfo::TBTStrInfo()
    : TTabellenBauteil(strInfo, 0, 2, true), Sekunde([] { return int64_t(std::time(nullptr)); })
{
    for (const char* n : infoNamen)
        InfoNames << QString::fromLatin1(n);
}

// Items 72 to 79 have a side effect: each call takes a new reading, and the next load covers the
// time since this call. Numbers outside 0 to 79 give an empty text.
QString TBTStrInfo::ItemWert(int32_t Item)
{
    if (Item >= 0 && Item <= 66)
        return SysInfo.Wert(Item);
    switch (Item) {
    case 67: return Dienste().FrontplattenTitel ? Dienste().FrontplattenTitel() : QString();
    case 68: return QString::number(SimFrequenz);
    case 69: return Dienste().AktiveFrontplatte ? QString::number(Dienste().AktiveFrontplatte()) : QString();
    case 70: return infoJaNein(CompiledFlag);
    case 71: return infoJaNein(platform::instanceRunning(platform::instanceSocketPath(platform::webServerServiceName())));
    default: break;
    }
    if (Item < 72 || Item > 79)
        return {};
    // The refresh must come before the count and the loads are read, since it fills them. If it
    // finds no processor line, the previous results are given again.
    SysInfo.Last.Aktualisiere(SysInfo.StatLesen ? SysInfo.StatLesen() : QByteArray());
    if (Item == 79)
        return QString::number(SysInfo.Last.Anzahl());
    if (Item == 72)
        return infoLastText(SysInfo.Last.Mittel());
    // A machine with one processor has no loads per processor: its load is the total.
    return infoLastText(SysInfo.Last.Anzahl() > 1 ? SysInfo.Last.Last(Item - 73) : -1.0);
}

// With both memories at -1 the next Simuliere reads the item even if the run starts in the same
// second as the last pass.
void TBTStrInfo::Reset()
{
    fSekunde = -1;
    fItemAlt = -1;
    TimeString.clear();
}

void TBTStrInfo::Simuliere()
{
    // Everything here asks the system: once when the second changes, not in every pass.
    const int64_t s = Sekunde ? Sekunde() : 0;
    // The item is compared as well as the second, so a new choice shows in the next pass without
    // waiting for the second to change.
    if (s == fSekunde && InfoWanted == fItemAlt)
        return;
    fSekunde = s;
    fItemAlt = InfoWanted;
    TimeString = QTime::currentTime().toString(QLocale::system().timeFormat(QLocale::LongFormat));
    SetzeTextOben(0, ItemWert(InfoWanted));
    SetzeTextOben(1, InfoNames.value(InfoWanted));
}

int32_t TBTStrInfo::ShowDlg()
{
    TBauteilDialog dlg(*this, BiboName());
    dlg.Sheet().AddComboProp(QStringLiteral("Info"), &InfoWanted, InfoNames, 200);
    dlg.Optionen();
    const int32_t ergebnis = dlg.Zeigen();
    // The edited value is brought back to 0 to 79 before it can be used as an index or stored.
    InfoWanted = std::clamp(InfoWanted, 0, AnzahlItems - 1);
    return ergebnis;
}

void TBTStrInfo::WriteToStream(TWriter& w)
{
    TTabellenBauteil::WriteToStream(w);
    w.WriteInteger(InfoWanted);
}

void TBTStrInfo::ReadFromStream(TReader& r, uint8_t Version)
{
    TTabellenBauteil::ReadFromStream(r, Version);
    // The item number follows the base class's data, in the order WriteToStream wrote them. It is
    // checked before the assignment, so a bad number raises an error and InfoWanted keeps its old
    // value.
    const int32_t i = r.ReadInteger();
    if (i < 0 || i >= AnzahlItems)
        throw EReadError(QStringLiteral("TBTStrInfo: InfoWanted %1 ungültig").arg(i));
    InfoWanted = i;
}
