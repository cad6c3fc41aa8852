/*
 * Reads a joystick into an axes port and a buttons port that share one driver. At the start of a
 * run the driver opens the chosen stick and clears the ports' ErrorFlag if it answers. Each port
 * then asks on its own timer through Abfrage, which calls the driver's Abfragen and hands back the
 * shared stand_. When a read fails the driver closes the device and sets both flags, so the pins
 * stay as they are until another start.
 */
#include "drivers/serial/ports/joystick.h"

#include "base/propdialog.h"
#include "base/translate.h"
#include "platform/clock.h"
#include "platform/inifile.h"

namespace {

constexpr uint64_t abfrageMs = 25;

void joystickNummer(TIOInterface& treiber, int n)
{
    treiber.BasisAdresse = n >= 0 && n <= MaxJoystick ? n : 0;
    treiber.SetBasisAdresse();
}

} // namespace

template <class Basis>
void TJoystickPort<Basis>::SimStart()
{
    Basis::SimStart();
    // Counting begins at the start, so the first poll comes 25 ms later at the earliest.
    t = platform::passTickCount64();
}

template <class Basis>
const platform::JoystickStand* TJoystickPort<Basis>::Abfrage()
{
    if (ErrorFlag)
        return nullptr;
    const uint64_t jetzt = platform::passTickCount64();
    if (jetzt - t < abfrageMs)
        return nullptr;
    // Set before the read, so a failed read also waits for the next interval. With the last poll
    // at 1000, a call at 1024 returns nothing and one at 1025 polls.
    t = jetzt;
    return treiber_.Abfragen();
}

// The template's methods are defined in this source file, so both uses are instantiated here for
// other units to link. A port on another base class needs its own line.
template class TJoystickPort<TAInPort>;
template class TJoystickPort<TDInPort>;

TJoystickAInPort::TJoystickAInPort(TJoystick& treiber)
    : TJoystickPort(treiber)
{
    loeschePinListe();
    Name = SprachText("Joystick-Achsen", "Joystick axes", "Axes joystick");
    const char* namen[][3] = {{"X-Achse", "x-axis", "Axe-x"}, {"Y-Achse", "y-axis", "Axe-y"}, {"Z-Achse", "z-axis", "Axe-Z"}};
    const char* kurz[] = {"X", "Y", "Z"};
    for (size_t i = 0; i < 3; ++i) {
        TPin* p = neuerPin(SprachText(namen[i][0], namen[i][1], namen[i][2]), QString::fromLatin1(kurz[i]), -100, 100, true);
        // The raw range 0..65535 maps to -100..100, so the middle of an axis lies near 0.
        p->ADLowValue = 0;
        p->ADHighValue = 65535;
    }
    setIstEingang(true);
}

void TJoystickAInPort::MachEsJetzt()
{
    const platform::JoystickStand* s = Abfrage();
    if (!s)
        return;
    for (size_t i = 0; i < 3 && i < PinListe.size(); ++i)
        if (s->Achsen[i])
            PinListe[i]->setWandlerWert(*s->Achsen[i]);
    // The device counts Y downwards; up is positive here.
    if (PinListe.size() > 1 && s->Achsen[1])
        PinListe[1]->SetStatus(-PinListe[1]->GetStatus());
}

TJoystickDInPort::TJoystickDInPort(TJoystick& treiber)
    : TJoystickPort(treiber)
{
    loeschePinListe();
    Name = SprachText("Joystick-Buttons", "Joystick buttons", "Boutons joystick");
    for (int i = 0; i < 4; ++i)
        neuerPin(QStringLiteral("Button %1").arg(i + 1), QStringLiteral("B%1").arg(i), 0, 5.0L, false);
    setIstEingang(true);
}

void TJoystickDInPort::MachEsJetzt()
{
    const platform::JoystickStand* s = Abfrage();
    if (!s)
        return;
    for (size_t i = 0; i < 4 && i < PinListe.size(); ++i)
        PinListe[i]->SetStatus((s->Knoepfe >> i) & 1 ? 5.0L : 0.0L);
}

TJoystick::TJoystick()
{
    Name = SprachText("Joystick-Interface", "Joystick interface", "Interface joystick");
    achsen_ = neuerPort(std::make_unique<TJoystickAInPort>(*this));
    knoepfe_ = neuerPort(std::make_unique<TJoystickDInPort>(*this));
    getPinListe();
    OutputAnz = 0;
    BasisAdresse = 0;
    SetBasisAdresse();
    SetHelpContext(18775);
    Veraltet = true;
}

TJoystick::~TJoystick() = default;

// Sets the flag on both ports, since they depend on the same device.
void TJoystick::inaktiv(bool an)
{
    achsen_->ErrorFlag = an;
    knoepfe_->ErrorFlag = an;
}

// Both ports are made inactive before anything can return early, so every failure leaves them
// idle. Number 0 ends here without a warning.
void TJoystick::SimStart()
{
    TIOInterface::SimStart();
    geraet_.reset();
    inaktiv(true);
    const int n = BasisAdresse;
    if (n < 1 || n > MaxJoystick)
        return;
    // Looked for once per run: a stick plugged in later is read from the next start.
    geraet_ = JoystickOeffnen(n, geraeteName_);
    // Opening is not enough: the ports become active only after a first successful read.
    if (geraet_ && geraet_->abfragen(stand_)) {
        inaktiv(false);
        return;
    }
    geraet_.reset();
    IOWarnung(Name, SprachText("Joystick #%1 wurde nicht gefunden.", "Joystick #%1 was not found.",
                               "Joystick #%1 introuvable.")
                        .arg(n));
}

void TJoystick::SimStop()
{
    TIOInterface::SimStop();
    geraet_.reset();
}

// The result points to stand_, which the next poll of either port overwrites, so a port uses it at
// once and does not keep it.
const platform::JoystickStand* TJoystick::Abfragen()
{
    if (!geraet_)
        return nullptr;
    if (geraet_->abfragen(stand_))
        return &stand_;
    // Unplugged: both ports stop reading and keep their values until the next start.
    geraet_.reset();
    // With both flags set no port asks again, so the removal is reported once per run.
    inaktiv(true);
    IOWarnung(Name, SprachText("Joystick #%1 (%2) wurde entfernt.", "Joystick #%1 (%2) was removed.",
                               "Joystick #%1 (%2) a été retiré.")
                        .arg(BasisAdresse)
                        .arg(geraeteName_));
    return nullptr;
}

void TJoystick::getKonfigData()
{
    TIOInterface::getKonfigData();
    auto* dlg = dynamic_cast<TPropDialog*>(KonfigDlg.get());
    if (!dlg)
        return;
    dlg->PinPortListe = &PortListe;
    // Auswahl translates between rows and stick numbers and has to last until setKonfigData.
    // BasisInt is a row, not a number.
    Auswahl = JoystickAuswahl(BasisAdresse);
    BasisInt = Auswahl.Zeile(BasisAdresse);
    dlg->PropScrollBox().AddComboProp(QStringLiteral("Joystick"), &BasisInt, Auswahl.Texte, 200);
}

void TJoystick::setKonfigData()
{
    // A row outside the list leaves the stick's number as it was.
    if (BasisInt >= 0 && size_t(BasisInt) < Auswahl.Nummern.size())
        joystickNummer(*this, Auswahl.Nummer(BasisInt));
    TIOInterface::setKonfigData();
}

void TJoystick::writeToIni(platform::IniFile& f, const QString& s)
{
    f.writeString(s, QStringLiteral("Name"), Name);
    f.writeInteger(s, QStringLiteral("Joystick#"), BasisAdresse);
}

void TJoystick::readFromIni(platform::IniFile& f, const QString& s)
{
    // A missing entry reads as 0, no stick, and a number out of range is brought to 0 as well.
    joystickNummer(*this, f.readInteger(s, QStringLiteral("Joystick#"), 0));
}
