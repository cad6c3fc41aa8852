/*
 * Keeps one process-wide binding of the UD library and a list of the boxes open through it.
 * LJOeffnen adds a box or a further user to the list, LJSchliessen takes a user away, and the
 * unload hook closes whatever is left while the library can still be called. The remaining
 * functions work without the library: they compute which lines timers and counters occupy and
 * supply the texts for the choices.
 */
#include "drivers/daq/labjackud.h"

#include "platform/ansicodepage.h"

#include <QByteArray>
#include <QStringList>
#include <vector>

namespace {

// Indexed by TLJEintrag, so the order must follow that enum.
const char* const ljNamen[ljEintragAnzahl] = {"OpenLabJack", "eGet",      "ePut",        "AddRequest",
                                              "GoOne",       "GetResult", "CloseLabJack"};

// One open box. Type, connection and address together are the key; nutzer is at least 1 while the
// record is in the list.
struct TLJOffen {
    int32_t typ;
    int32_t verbindung;
    QByteArray adresse;
    int32_t handle;
    int nutzer;
};

std::vector<TLJOffen>& ljOffene()
{
    static std::vector<TLJOffen> liste;
    return liste;
}

// The library is about to go: every box still open is closed first.
void ljAlleSchliessen()
{
    auto schliessen = LJEntry<lj::CloseLabJack>(ljCloseLabJack);
    for (const TLJOffen& o : ljOffene())
        if (schliessen)
            schliessen(o.handle);
    // The handles end with the library, so the records go even if the close entry could not be
    // found. A late LJSchliessen then finds nothing and does nothing.
    ljOffene().clear();
}

} // namespace

platform::VendorLibrary& LabJackUDBibliothek()
{
    static platform::VendorLibrary lib(LabJackUDLibName, ljNamen);
    return lib;
}

bool LoadLabJackUDLibrary()
{
    // Set before loading, so a bound library has its hook from the start.
    LabJackUDBibliothek().setBeforeUnload(&ljAlleSchliessen);
    return LabJackUDBibliothek().load();
}

bool LabJackUDLoaded() { return LabJackUDBibliothek().isLoaded(); }

void UnloadLabJackUDLibrary() { LabJackUDBibliothek().unload(); }

int32_t LJVerbindung(const QString& adresse) { return adresse.contains(u'.') ? lj::Ethernet : lj::Usb; }

// Looks for a shared box before touching the library. The address is compared as text, so "1" and
// "01" count as two boxes. handle is written on success only; -1 means the open entry is not
// available.
int32_t LJOeffnen(int32_t deviceType, const QString& adresse, int32_t& handle)
{
    const int32_t verbindung = LJVerbindung(adresse);
    const QByteArray text = platform::toAnsi(adresse);
    for (TLJOffen& o : ljOffene())
        if (o.typ == deviceType && o.verbindung == verbindung && o.adresse == text) {
            ++o.nutzer;
            handle = o.handle;
            return lj::NoError;
        }
    auto oeffnen = LJEntry<lj::OpenLabJack>(ljOpenLabJack);
    if (!oeffnen)
        return -1;
    int32_t h = 0;
    const int32_t fehler = oeffnen(deviceType, verbindung, text.constData(), 0, &h);
    if (fehler != lj::NoError)
        return fehler;
    ljOffene().push_back({deviceType, verbindung, text, h, 1});
    handle = h;
    return lj::NoError;
}

// With two users the first call just lowers the count to 1; the second removes the record and
// closes the box. An unknown handle is ignored.
void LJSchliessen(int32_t handle)
{
    auto& liste = ljOffene();
    for (auto it = liste.begin(); it != liste.end(); ++it) {
        if (it->handle != handle)
            continue;
        if (--it->nutzer > 0)
            return;
        liste.erase(it);
        if (auto schliessen = LJEntry<lj::CloseLabJack>(ljCloseLabJack))
            schliessen(handle);
        return;
    }
}

int LJNutzer(int32_t handle)
{
    for (const TLJOffen& o : ljOffene())
        if (o.handle == handle)
            return o.nutzer;
    return 0;
}

TLJBelegung LJBelegung(int ersteLinie, int timer, bool counter0, bool counter1, int linien)
{
    TLJBelegung b;
    auto nimm = [&](int linie) {
        if (linie >= 0 && linie < linien && linie < int(b.belegt.size()))
            b.belegt[size_t(linie)] = true;
    };
    for (int j = 0; j < int(b.timer.size()); ++j) {
        b.timer[size_t(j)] = ersteLinie + j;
        if (j < timer)
            nimm(ersteLinie + j);
    }
    b.counter0 = ersteLinie + timer;
    b.counter1 = counter0 ? b.counter0 + 1 : b.counter0;
    if (counter0)
        nimm(b.counter0);
    if (counter1)
        nimm(b.counter1);
    return b;
}

const QStringList& LJTimerModeStrings()
{
    static const QStringList items = {
        QStringLiteral("16-bit PWM output"),
        QStringLiteral("8-bit PWM output"),
        QStringLiteral("Period input (32-bit, rising edges)"),
        QStringLiteral("Period input (32-bit, falling edges)"),
        QStringLiteral("Duty cycle input"),
        QStringLiteral("Firmware counter input"),
        QStringLiteral("Firmware counter input (with debounce)"),
        QStringLiteral("Frequency output"),
        QStringLiteral("Quadrature input"),
        QStringLiteral("Timer stop input (odd timers only)"),
        QStringLiteral("System timer low read (default mode)"),
        QStringLiteral("System timer high read"),
        QStringLiteral("Period input (16-bit, rising edges)"),
        QStringLiteral("Period input (16-bit, falling edges)"),
    };
    return items;
}

const QStringList& LJClockBaseStrings()
{
    static const QStringList items = {
        QStringLiteral("4 MHz"),           QStringLiteral("12 MHz"),           QStringLiteral("48 MHz"),
        QStringLiteral("1 MHz / Divisor"), QStringLiteral("4 MHz / Divisor"), QStringLiteral("12 MHz / Divisor"),
        QStringLiteral("48 MHz / Divisor"),
    };
    return items;
}

// The index is the line number used by LJBelegung: 0..7 are FIO, 8..15 EIO, so 9 is EIO1.
const QStringList& LJPinOffsetStrings()
{
    static const QStringList items = [] {
        QStringList l;
        for (int n = 0; n < 8; ++n)
            l << QStringLiteral("FIO%1").arg(n);
        for (int n = 0; n < 8; ++n)
            l << QStringLiteral("EIO%1").arg(n);
        return l;
    }();
    return items;
}
