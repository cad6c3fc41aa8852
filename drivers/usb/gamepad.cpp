/*
 * Polls one joystick during a simulation run and spreads each reading over three input ports:
 * axes, hat and buttons. SimStart opens the stick with the chosen number, MachEsJetzt reads it
 * into fStand and hands that reading to the three Uebernehmen methods, and SimStop closes it. The
 * run turns on fGeraet: while it is null, MachEsJetzt only tries to open the stick again when
 * fSuche says so. The number is kept in BasisAdresse, 0 meaning no stick, and both the dialog and
 * the ini file set it through nummerSetzen.
 */
#include "drivers/usb/gamepad.h"

#include "base/propdialog.h"
#include "base/translate.h"
#include "hardware/hardwaredienste.h"
#include "hardware/iopin.h"
#include "platform/clock.h"
#include "platform/inifile.h"

namespace {

// Stands in for a missing hat value; it equals none of the four direction angles.
constexpr uint16_t kPadMitte = 0xFFFF;
// Indices into the hat port's PinListe, so they must follow the order in which its constructor
// creates the pins.
enum : int { PadPL, PadPR, PadPU, PadPD, PadPOV };

} // namespace

TGamePadAchsenPort::TGamePadAchsenPort()
{
    loeschePinListe();
    Name = Translate(QStringLiteral("Achsen"));
    for (const char* a : {"X", "Y", "Z", "U", "V", "R"}) {
        TPin* p = neuerPin(QString::fromLatin1(a), QString::fromLatin1(a), -100, 100, true);
        p->ADLowValue = 0;
        p->ADHighValue = 65535;
    }
    setIstEingang(true);
}

// Pins and Achsen share one index order (X, Y, Z, U, V, R). An axis without a value leaves its pin
// as it was; Y is negated only after a fresh value, otherwise its sign would flip at each poll.
void TGamePadAchsenPort::Uebernehmen(const platform::JoystickStand& s)
{
    for (size_t i = 0; i < s.Achsen.size() && i < PinListe.size(); ++i)
        if (s.Achsen[i])
            PinListe[i]->setWandlerWert(*s.Achsen[i]);
    // The device counts Y downwards; up is positive here.
    if (s.Achsen[1] && PinListe.size() > 1)
        PinListe[1]->SetStatus(-PinListe[1]->GetStatus());
}

TGamePadSteuerPort::TGamePadSteuerPort()
{
    loeschePinListe();
    Name = SprachText("Steuerkreuz", "Point of view", "Position");
    KanalFolge = {{4, TKanalArt::Digital}}; // the four directions; the angle is no channel
    KanalArt = TKanalArt::Kein;
    const char* namen[][2] = {{"Links", "PL"}, {"Rechts", "PR"}, {"Auf", "PU"}, {"Ab", "PD"}};
    for (const auto& n : namen)
        neuerPin(Translate(QString::fromLatin1(n[0])), QString::fromLatin1(n[1]), 0, 5.0L, false);
    // Not a word of the shared table, which would mark it as untranslated.
    neuerPin(SprachText("Point of view", "Point of view", "Point de vue"), QStringLiteral("POV"), 0, 5.0L, false);
    setIstEingang(true);
}

void TGamePadSteuerPort::Uebernehmen(const platform::JoystickStand& s)
{
    // Angles come in hundredths of a degree: 9000 sets PR alone and gives POV 90. Without a hat
    // value all four directions are off and POV reads 655.35.
    const uint16_t pov = s.Pov.value_or(kPadMitte);
    PinListe[PadPL]->setBoolStatus(pov == 27000);
    PinListe[PadPR]->setBoolStatus(pov == 9000);
    PinListe[PadPU]->setBoolStatus(pov == 0);
    PinListe[PadPD]->setBoolStatus(pov == 18000);
    PinListe[PadPOV]->SetStatus(pov / 100.0L);
}

TGamePadButtonPort::TGamePadButtonPort()
{
    loeschePinListe();
    Name = Translate(QStringLiteral("Knöpfe"));
    KanalArt = TKanalArt::Kein; // the buttons as one word
    neuerPin(Translate(QStringLiteral("Knöpfe")), QStringLiteral("BTN"), 0, 5.0L, false);
    setIstEingang(true);
}

void TGamePadButtonPort::Uebernehmen(const platform::JoystickStand& s) { PinListe[0]->SetStatus(s.Knoepfe); }

// ---------------------------------------------------------------------------------------------

TGamePad::TGamePad()
{
    Veraltet = true;
    Name = QStringLiteral("GamePad");
    AchsenPort = neuerPort(std::make_unique<TGamePadAchsenPort>());
    SteuerPort = neuerPort(std::make_unique<TGamePadSteuerPort>());
    ButtonPort = neuerPort(std::make_unique<TGamePadButtonPort>());
    getPinListe();
    OutputAnz = 0;
    BasisAdresse = 0;
    // Comes after the ports are created, since it copies the number to each entry of PortListe.
    SetBasisAdresse();
    SetHelpContext(18776);
}

TGamePad::~TGamePad() = default;

void TGamePad::SetBasisAdresse()
{
    TIOInterface::SetBasisAdresse();
    for (auto& p : PortListe)
        p->BasisAdresse = BasisAdresse;
}

void TGamePad::nummerSetzen(int n)
{
    // A number outside 0 to MaxJoystick, say from an edited ini file, becomes 0, no stick.
    BasisAdresse = n >= 0 && n <= MaxJoystick ? n : 0;
    SetBasisAdresse();
}

// A stick that opens but fails its first reading is dropped again, so a set fGeraet has been read
// at least once.
void TGamePad::oeffnen()
{
    fGeraet = JoystickOeffnen(BasisAdresse, fName);
    if (fGeraet && !fGeraet->abfragen(fStand))
        fGeraet.reset();
}

void TGamePad::verloren()
{
    fGeraet.reset();
    if (fSuche.verloren())
        IOWarnung(Name, SprachText("Joystick #%1 (%2) wurde entfernt.", "Joystick #%1 (%2) was removed.",
                                   "Joystick #%1 (%2) a été retiré.")
                            .arg(BasisAdresse)
                            .arg(fName));
}

void TGamePad::SimStart()
{
    TIOInterface::SimStart();
    fSuche.start();
    fGeraet.reset();
    t = platform::passTickCount64();
    // Without a chosen stick the run starts with no warning and no search.
    if (BasisAdresse < 1)
        return;
    oeffnen();
    if (fGeraet)
        return;
    // Looked for every 2 s while the run goes on, as a stick pulled during the run.
    fSuche.verloren();
    IOWarnung(Name, SprachText("Joystick #%1 wurde nicht gefunden.", "Joystick #%1 was not found.",
                               "Joystick #%1 introuvable.")
                        .arg(BasisAdresse));
}

void TGamePad::SimStop()
{
    TIOInterface::SimStop();
    fGeraet.reset();
    fSuche.beenden();
}

void TGamePad::MachEsJetzt()
{
    if (!fGeraet) [[unlikely]] {
        if (fSuche.sucht() && fSuche.faellig()) {
            oeffnen();
            if (fGeraet)
                fSuche.beenden();
        }
        return;
    }
    const uint64_t jetzt = platform::passTickCount64();
    // If the clock stepped back, the unsigned difference below would wrap to a huge value and
    // count as overdue; this starts a new 25 ms wait instead.
    if (jetzt < t)
        t = jetzt;
    if (jetzt - t < AbfrageMs)
        return;
    t = jetzt;
    if (!fGeraet->abfragen(fStand)) {
        verloren(); // the pins keep their last values
        return;
    }
    AchsenPort->Uebernehmen(fStand);
    SteuerPort->Uebernehmen(fStand);
    ButtonPort->Uebernehmen(fStand);
}

void TGamePad::getKonfigData()
{
    TIOInterface::getKonfigData();
    auto* dlg = dynamic_cast<TPropDialog*>(KonfigDlg.get());
    if (!dlg)
        return;
    dlg->PinPortListe = &PortListe;
    JoyStrings = JoystickAuswahl(BasisAdresse);
    // BasisInt is a row of the list, not a joystick number; setKonfigData turns it back through
    // JoyStrings.
    BasisInt = JoyStrings.Zeile(BasisAdresse);
    dlg->PropScrollBox().AddComboProp(QStringLiteral("Joystick"), &BasisInt, JoyStrings.Texte, 130);
}

void TGamePad::setKonfigData()
{
    // A row outside the list keeps the number set before.
    if (BasisInt >= 0 && size_t(BasisInt) < JoyStrings.Nummern.size())
        nummerSetzen(JoyStrings.Nummer(BasisInt));
    TIOInterface::setKonfigData();
}

void TGamePad::writeToIni(platform::IniFile& f, const QString& s)
{
    f.writeString(s, QStringLiteral("Name"), Name);
    f.writeInteger(s, QStringLiteral("Joystick#"), BasisAdresse);
}

void TGamePad::readFromIni(platform::IniFile& f, const QString& s)
{
    nummerSetzen(f.readInteger(s, QStringLiteral("Joystick#"), 0));
}

void TGamePad::getResources()
{
    Resources.clear();
    // The absent note appears only during a run, because the stick is not held open outside one.
    if (BasisAdresse < 1)
        Resources << Name + QStringLiteral(": ") + Translate(QStringLiteral("Kein"));
    else
        Resources << Name + QStringLiteral(": Joystick #%1").arg(BasisAdresse) +
                         (fGeraet || !SimGestartet ? QString() : QStringLiteral(" (") + SprachText("nicht da", "absent", "absent") + QLatin1Char(')'));
}
