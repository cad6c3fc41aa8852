/*
 * Keeps the program's settings in ini files: main options, recent projects, run speed and the
 * hardware drivers of a project. Functions that are handed an open ini file only change or read it
 * and leave saving to the caller, while those that open a file for writing also save it and report
 * failure. Counting, writing and reading the drivers share one recursive walk, so the section
 * names agree as long as the circuits have the same structure and order. The folder globals must
 * be set before any path is built here.
 */
#include "app/einstellungen.h"

#include "core/bthardware.h"
#include "hardware/iointerface.h"
#include "core/platine.h"
#include "base/publics.h"
#include "platform/inifile.h"
#include "platform/winpath.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace {

const QString einstSektionOptionen = QStringLiteral("OPTIONS");
const QString einstSektionFenster = QStringLiteral("HAUPTFENSTER");
const QString einstSektionOrdner = QStringLiteral("DIRECTORIES");
const QString einstSektionHistory = QStringLiteral("History");

// The extension of a Windows or native name, dot included; empty when there is none.
QString einstEndung(const QString& Datei)
{
    // A dot before the last separator belongs to a folder: in "C:\a.b\file" the dot is at 4 and
    // the separator at 6, so the result is empty. With neither present both are -1, which is empty
    // too.
    const qsizetype trenner = std::max(Datei.lastIndexOf(QLatin1Char('/')), Datei.lastIndexOf(QLatin1Char('\\')));
    const qsizetype punkt = Datei.lastIndexOf(QLatin1Char('.'));
    return punkt > trenner ? Datei.mid(punkt) : QString();
}

// Only A to Z are folded, by adding 32 (65 becomes 97). Other letters such as "Ä" and "ä" stay
// different. The length test also keeps the index into b in range.
bool einstGleichOhneAsciiFall(const QString& a, const QString& b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        char16_t x = a[i].unicode();
        char16_t y = b[i].unicode();
        if (x >= u'A' && x <= u'Z')
            x = char16_t(x + 32);
        if (y >= u'A' && y <= u'Z')
            y = char16_t(y + 32);
        if (x != y)
            return false;
    }
    return true;
}

template <class F>
void einstHardwareWalk(TPlatine& Schaltung, int32_t& Nummer, F&& Treiber)
{
    // Nummer moves on while macros are walked, so this circuit's own number is kept for its
    // sections.
    const int32_t meine = Nummer;
    for (TBauteil* b : Schaltung.BauteilListe)
        if (auto* hw = dynamic_cast<TBTHardware*>(b); hw && hw->Hardware)
            Treiber(*hw->Hardware, HardwareIniSection(meine, *hw));
    for (TBauteil* b : Schaltung.BauteilListe)
        if (TPlatine* innen = Schaltung.InnereSchaltung(b)) {
            // Counted before the descent and never set back: on return Nummer is the last number
            // given out, so the next macro continues after everything nested in this one.
            // Otherwise two circuits would share sections.
            ++Nummer;
            einstHardwareWalk(*innen, Nummer, Treiber);
        }
}

} // namespace

QString EinstellungsDateiName(const QString& Name)
{
    return platform::resolveWinPath(EinstellungsPfad, QStringLiteral("Settings\\") + Name);
}

QString HardwareLinksDateiName()
{
    const QString eigene = EinstellungsDateiName(QStringLiteral("HardwareLinks.ini"));
    // With both folders the same, the fallback would be this same path, so it is returned even
    // when the file does not exist.
    if (QFileInfo::exists(eigene) || EinstellungsPfad == ProgrammPfad)
        return eigene;
    return platform::resolveWinPath(ProgrammPfad, QStringLiteral("Settings\\HardwareLinks.ini"));
}

// --- history ---

bool THistory::Add(const QString& Datei)
{
    if (einstEndung(Datei).toLower() != QLatin1String(".prj"))
        return false;
    // A project already listed is not moved to the front; its place in the list stays as it was.
    for (const QString& e : D)
        if (einstGleichOhneAsciiFall(e, Datei))
            return false;
    // Shifted from the end so that no entry is overwritten before it is copied. A, B, C, D plus E
    // becomes E, A, B, C, and the oldest drops out.
    for (size_t i = D.size() - 1; i > 0; --i)
        D[i] = D[i - 1];
    D[0] = Datei;
    return true;
}

void THistory::Lesen(const platform::IniFile& F)
{
    for (size_t i = 0; i < D.size(); ++i)
        D[i] = F.readString(einstSektionHistory, QStringLiteral("D%1").arg(i + 1), QString());
}

void THistory::Schreiben(platform::IniFile& F) const
{
    for (size_t i = 0; i < D.size(); ++i)
        F.writeString(einstSektionHistory, QStringLiteral("D%1").arg(i + 1), D[i]);
}

// --- main settings ---

THauptEinstellungen LeseHauptEinstellungen(const platform::IniFile& F, const THauptEinstellungen& V, bool Compiled)
{
    // Starting from the defaults keeps every field that is not read below, such as FPMax and
    // FPBounds.
    THauptEinstellungen e = V;
    if (!Compiled) {
        const QString& o = einstSektionOptionen;
        e.Raster = F.readBool(o, QStringLiteral("RASTER"), V.Raster);
        e.FPGridVisible = F.readBool(o, QStringLiteral("FPGridVisible"), V.FPGridVisible);
        e.FPGridColor = F.readInteger(o, QStringLiteral("FPGridColor"), V.FPGridColor);
        e.FPGrid = F.readInteger(o, QStringLiteral("FPGrid"), V.FPGrid);
        e.TextOnly = F.readBool(o, QStringLiteral("TextOnly"), V.TextOnly);
        e.ComponentHint = F.readBool(o, QStringLiteral("COMPONENTHINT"), V.ComponentHint);
        e.Hint = F.readBool(o, QStringLiteral("HINT"), V.Hint);
        const QString& h = einstSektionFenster;
        e.Max = F.readBool(h, QStringLiteral("MAX"), V.Max);
        // Each of the four values falls back by itself, so a file with only X and Y keeps the
        // default width and height.
        e.Bounds = QRect(F.readInteger(h, QStringLiteral("X"), V.Bounds.x()), F.readInteger(h, QStringLiteral("Y"), V.Bounds.y()),
                         F.readInteger(h, QStringLiteral("W"), V.Bounds.width()),
                         F.readInteger(h, QStringLiteral("H"), V.Bounds.height()));
    }
    e.Macros = F.readString(einstSektionOrdner, QStringLiteral("MACROS"), V.Macros);
    e.Projects = F.readString(einstSektionOrdner, QStringLiteral("PROJECTS"), V.Projects);
    return e;
}

// Key names must match those in LeseHauptEinstellungen; a key renamed on one side only would
// quietly return to its default at the next start.
void SchreibeHauptEinstellungen(platform::IniFile& F, const THauptEinstellungen& e)
{
    const QString& o = einstSektionOptionen;
    F.writeInteger(o, QStringLiteral("FPGridColor"), e.FPGridColor);
    F.writeBool(o, QStringLiteral("FPGridVisible"), e.FPGridVisible);
    F.writeInteger(o, QStringLiteral("FPGrid"), e.FPGrid);
    F.writeBool(o, QStringLiteral("RASTER"), e.Raster);
    F.writeBool(o, QStringLiteral("TextOnly"), e.TextOnly);
    F.writeBool(o, QStringLiteral("HINT"), e.Hint);
    F.writeBool(o, QStringLiteral("COMPONENTHINT"), e.ComponentHint);
    F.writeBool(o, QStringLiteral("FPMAX"), e.FPMax);
    F.writeInteger(o, QStringLiteral("FPX"), e.FPBounds.x());
    F.writeInteger(o, QStringLiteral("FPY"), e.FPBounds.y());
    F.writeInteger(o, QStringLiteral("FPW"), e.FPBounds.width());
    F.writeInteger(o, QStringLiteral("FPH"), e.FPBounds.height());
    const QString& h = einstSektionFenster;
    F.writeBool(h, QStringLiteral("MAX"), e.Max);
    F.writeInteger(h, QStringLiteral("X"), e.Bounds.x());
    F.writeInteger(h, QStringLiteral("Y"), e.Bounds.y());
    F.writeInteger(h, QStringLiteral("W"), e.Bounds.width());
    F.writeInteger(h, QStringLiteral("H"), e.Bounds.height());
    F.writeString(einstSektionOrdner, QStringLiteral("MACROS"), e.Macros);
    F.writeString(einstSektionOrdner, QStringLiteral("PROJECTS"), e.Projects);
}

QString VorgabeMakroPfad()
{
    const QString ttl = platform::resolveWinPath(ProgrammPfad, QStringLiteral("Makros\\TTL\\"));
    // Only a default: TForm1::FormShow passes it in, and a stored MACROS key takes precedence.
    return QFileInfo(ttl).isDir() ? ttl : ProgrammPfad;
}

// --- speed ---

bool LeseSimSchnell()
{
    const platform::IniFile ini(EinstellungsDateiName(QStringLiteral("SPEED.INI")));
    return ini.readBool(QStringLiteral("Speed"), QStringLiteral("Fast"), true);
}

bool SchreibeSimSchnell(bool Schnell)
{
    platform::IniFile ini(EinstellungsDateiName(QStringLiteral("SPEED.INI")));
    ini.writeBool(QStringLiteral("Speed"), QStringLiteral("Fast"), Schnell);
    // The value reaches the disk only here, so this result is what tells the caller about a failed
    // write.
    return ini.updateFile();
}

// --- hardware settings ---

QString HardwareIniSection(int32_t Schaltungsnummer, const TIOBauteil& B)
{
    // Circuit 2, prefix "X" and number 3 give "2.X3". Renumbering the component therefore changes
    // the section in which its settings are looked up.
    return QString::number(Schaltungsnummer) + QLatin1Char('.') + B.Praefix + QString::number(B.PRIndex());
}

void WriteHardwareSettings(TPlatine& Schaltung, platform::IniFile& F, int32_t& Nummer)
{
    einstHardwareWalk(Schaltung, Nummer, [&F](TIOInterface& t, const QString& s) { t.writeToIni(F, s); });
}

void ReadHardwareSettings(TPlatine& Schaltung, platform::IniFile& F, int32_t& Nummer)
{
    einstHardwareWalk(Schaltung, Nummer, [&F](TIOInterface& t, const QString& s) { t.readFromIni(F, s); });
}

int32_t SchreibeHardwareIni(TPlatine& Haupt, const QString& Datei)
{
    int32_t treiber = 0;
    int32_t n = 1;
    einstHardwareWalk(Haupt, n, [&treiber](TIOInterface&, const QString&) { ++treiber; });
    // The condition groups as (no file, or file removed) ? 0 : -1, so having nothing to remove
    // counts as success.
    if (treiber == 0)
        return !QFileInfo::exists(Datei) || QFile::remove(Datei) ? 0 : -1;
    // Written anew, but the old file stays until the new one is complete.
    platform::IniFile ini(Datei);
    // Without this, sections of drivers no longer in the project would survive in the file.
    for (const QString& s : ini.sections())
        ini.eraseSection(s);
    // The counting walk has advanced n, and writing must begin at 1 again to match LeseHauptIni's
    // counterpart for hardware, LeseHardwareIni.
    n = 1;
    WriteHardwareSettings(Haupt, ini, n);
    return ini.updateFile() ? treiber : -1;
}

void LeseHardwareIni(TPlatine& Haupt, const QString& Datei)
{
    platform::IniFile ini(Datei);
    int32_t n = 1;
    ReadHardwareSettings(Haupt, ini, n);
}
