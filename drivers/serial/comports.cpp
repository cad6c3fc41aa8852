/*
 * Maps COM numbers 1 to 100 to device paths, held in memory and mirrored in an ini file. Public
 * methods of the table take lock_ and leave shared work to the private ones, which expect it held;
 * std::mutex is not recursive, so code under the lock must not call a public method that takes it.
 * A search lists the devices, compares them with the table by resolved device node and gives each
 * new one the lowest empty number. Callers of durchsuchen write the table back when it reports a
 * change.
 */
#include "drivers/serial/comports.h"

#include "platform/inifile.h"
#include "platform/winpath.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>

namespace {

const QString kSektion = QStringLiteral("COM");

QString comSchluessel(int com) { return QStringLiteral("COM%1").arg(com); }

// Device nodes of one family (ttyUSB0, ttyUSB1, ... ttyUSB10) in number order.
QStringList knotenFamilie(const QString& dev, const QString& praefix)
{
    QStringList namen = QDir(dev).entryList({praefix + QLatin1Char('*')}, QDir::System | QDir::Files | QDir::NoDotAndDotDot);
    // The pattern also catches names with other text behind the prefix, such as ttySAC0 for ttyS.
    // Only names that end in a pure number stay, which the sort below relies on.
    namen.erase(std::remove_if(namen.begin(), namen.end(),
                               [&](const QString& n) {
                                   bool zahl = false;
                                   n.mid(praefix.size()).toUInt(&zahl);
                                   return !zahl;
                               }),
                namen.end());
    // Compared as numbers, since by text ttyUSB10 would come before ttyUSB2.
    std::sort(namen.begin(), namen.end(), [&](const QString& a, const QString& b) {
        return a.mid(praefix.size()).toUInt() < b.mid(praefix.size()).toUInt();
    });
    return namen;
}

// A ttyS node stands for a real UART when its driver reports a port type other than 0.
bool hatUart(const QString& sys, const QString& name)
{
    // A type file that cannot be opened or holds no number counts as no UART.
    QFile typ(sys + QStringLiteral("/class/tty/") + name + QStringLiteral("/type"));
    if (!typ.open(QIODevice::ReadOnly))
        return false;
    bool ok = false;
    const int t = QString::fromLatin1(typ.readAll()).trimmed().toInt(&ok);
    return ok && t != 0;
}

} // namespace

QString GeraeteKnoten(const QString& pfad)
{
    if (pfad.isEmpty())
        return QString();
    // The result is empty for a missing target, so a link left behind by an unplugged device
    // counts as absent.
    return QFileInfo(pfad).canonicalFilePath();
}

void TComPortTabelle::Laden(const QString& iniDatei)
{
    std::lock_guard g(lock_);
    ini_ = iniDatei;
    pfade_.fill(QString());
    if (!ini_.isEmpty()) {
        const platform::IniFile f(ini_);
        for (int com = 1; com <= MaxCom; ++com)
            pfade_[size_t(com)] = f.readString(kSektion, comSchluessel(com), QString()).trimmed();
    }
    if (durchsuchen())
        schreiben();
}

QString TComPortTabelle::IniDatei() const
{
    std::lock_guard g(lock_);
    return ini_;
}

void TComPortTabelle::SetWurzeln(const Wurzeln& w)
{
    std::lock_guard g(lock_);
    wurzeln_ = w;
}

TComPortTabelle::Wurzeln TComPortTabelle::GetWurzeln() const
{
    std::lock_guard g(lock_);
    return wurzeln_;
}

QString TComPortTabelle::Pfad(int com)
{
    if (com < 1 || com > MaxCom)
        return QString();
    std::lock_guard g(lock_);
    // Only an empty number causes a search, so a stored path is returned even while its device is
    // absent. The search may give a new device a lower number, and then this one stays empty.
    if (pfade_[size_t(com)].isEmpty() && durchsuchen())
        schreiben();
    return pfade_[size_t(com)];
}

void TComPortTabelle::SetPfad(int com, const QString& pfad)
{
    if (com < 1 || com > MaxCom)
        return;
    std::lock_guard g(lock_);
    if (pfade_[size_t(com)] == pfad)
        return;
    pfade_[size_t(com)] = pfad;
    schreiben();
}

int TComPortTabelle::Nummer(const QString& pfad) const
{
    const QString knoten = GeraeteKnoten(pfad);
    std::lock_guard g(lock_);
    // Counts upwards, so of two numbers for one device the lower is returned. Equal text matches
    // even when the device is absent; otherwise both paths must resolve to the same node.
    for (int com = 1; com <= MaxCom; ++com) {
        const QString& p = pfade_[size_t(com)];
        if (p.isEmpty())
            continue;
        if (p == pfad || (!knoten.isEmpty() && GeraeteKnoten(p) == knoten))
            return com;
    }
    return 0;
}

bool TComPortTabelle::Durchsuchen()
{
    std::lock_guard g(lock_);
    const bool neu = durchsuchen();
    if (neu)
        schreiben();
    return neu;
}

QStringList TComPortTabelle::Geraete() const
{
    std::lock_guard g(lock_);
    return geraete();
}

void TComPortTabelle::Leeren()
{
    std::lock_guard g(lock_);
    pfade_.fill(QString());
    ini_.clear();
}

QStringList TComPortTabelle::geraete() const
{
    QStringList liste;
    QStringList bekannt; // device nodes already listed
    // The first path to reach a node wins, so the order of the calls below decides which name is
    // stored. A path that leads nowhere is dropped.
    auto nimm = [&](const QString& pfad) {
        const QString knoten = GeraeteKnoten(pfad);
        if (knoten.isEmpty() || bekannt.contains(knoten))
            return;
        bekannt << knoten;
        liste << pfad;
    };
    const QDir byId(wurzeln_.Dev + QStringLiteral("/serial/by-id"));
    for (const QString& name : byId.entryList(QDir::System | QDir::Files | QDir::NoDotAndDotDot, QDir::Name)) {
        // The table keeps a path on one line, trimmed: a link name with a line break or spaces at
        // its end would read back as another path. Its device is then listed by its node.
        if (name.contains(QLatin1Char('\n')) || name.contains(QLatin1Char('\r')) || name.trimmed() != name)
            continue;
        nimm(byId.filePath(name));
    }
    for (const QString& name : knotenFamilie(wurzeln_.Dev, QStringLiteral("ttyS")))
        if (hatUart(wurzeln_.Sys, name))
            nimm(wurzeln_.Dev + QLatin1Char('/') + name);
    for (const char* familie : {"ttyUSB", "ttyACM"})
        for (const QString& name : knotenFamilie(wurzeln_.Dev, QString::fromLatin1(familie)))
            nimm(wurzeln_.Dev + QLatin1Char('/') + name);
    return liste;
}

bool TComPortTabelle::durchsuchen()
{
    QStringList vergeben; // device nodes the table already names
    for (int com = 1; com <= MaxCom; ++com) {
        const QString knoten = GeraeteKnoten(pfade_[size_t(com)]);
        if (!knoten.isEmpty())
            vergeben << knoten;
    }
    bool neu = false;
    for (const QString& pfad : geraete()) {
        if (std::find(pfade_.begin(), pfade_.end(), pfad) != pfade_.end() || vergeben.contains(GeraeteKnoten(pfad)))
            continue;
        // Starts at number 1, as index 0 stays unused. The path of an absent device still fills
        // its place: with COM1 and COM3 taken, a new device gets COM2. With all 100 taken, the
        // remaining devices get no number.
        const auto frei = std::find_if(pfade_.begin() + 1, pfade_.end(), [](const QString& p) { return p.isEmpty(); });
        if (frei == pfade_.end())
            break;
        *frei = pfad;
        vergeben << GeraeteKnoten(pfad);
        neu = true;
    }
    return neu;
}

void TComPortTabelle::schreiben()
{
    if (ini_.isEmpty())
        return;
    QDir().mkpath(QFileInfo(ini_).absolutePath());
    // A file the user edits by hand: a new one is plain UTF-8, an existing one keeps its encoding.
    platform::IniFile f(ini_, platform::IniFile::Encoding::Utf8);
    // Empty numbers have their key removed, so a path freed through SetPfad does not come back
    // from the file at the next load.
    for (int com = 1; com <= MaxCom; ++com) {
        const QString& p = pfade_[size_t(com)];
        if (p.isEmpty())
            f.deleteKey(kSektion, comSchluessel(com));
        else
            f.writeString(kSektion, comSchluessel(com), p);
    }
    f.updateFile(); // a table that cannot be saved still serves this session
}

TComPortTabelle& ComPorts()
{
    // Built at the first call, which the language makes safe against several threads calling at
    // once.
    static TComPortTabelle tabelle;
    return tabelle;
}

void ComPortsLaden(const QString& iniDatei) { ComPorts().Laden(iniDatei); }

QString ComPortsDatei()
{
    return platform::resolveWinPath(platform::settingsBaseDir(), QStringLiteral("Settings\\COMPORTS.INI"));
}

void ComPortsLaden() { ComPortsLaden(ComPortsDatei()); }
