/*
 * Drives the digital ports of the ME-1400, ME-8100 and ME-1000 with one driver and one port class,
 * both steered by a table row that gives width, letters and library. Letter and direction decide
 * which pins the port has, whether they come from a record or the dialog. At simulation start the
 * driver loads the library before the port sets up the card; after that MachEsJetzt either reads
 * the card into the pins or writes the pins' word when it has changed. Driver and port share one
 * run frame, so port failures are counted in the driver.
 */
#include "drivers/daq/meport.h"

#include "base/propdialog.h"
#include "base/translate.h"
#include "base/typedstream.h"
#include "drivers/serial/driverhelpers.h"
#include "platform/inifile.h"

#include <cstring>

struct TMePortArt {
    TMePortKarte karte;
    TMeBibliothek bibliothek;
    const char* nummer;          // "1400"
    int bits;                    // pins of a port, without the output-enable pin
    const char* buchstaben;      // the letters offered
    // Indexed by the letter's position in buchstaben, with unused places zero. On the ME-1400 the
    // letter D is position 3 and gives port 8.
    int32_t portNummern[6];      // the library's port number of each letter
    bool neuePinsAlsEingang;     // a new letter's pins start as inputs until the dialog is confirmed
};

namespace {

// The driver's constructor indexes this table with the TMePortKarte value, so the rows must stand
// in the order of those values.
const TMePortArt mePortArten[] = {
    {mpME1400, meME1400, "1400", 8, "ABCDEF", {0, 1, 2, 8, 9, 10}, true},
    {mpME8100, meME8100, "8100", 16, "AB", {0, 1}, false},
    {mpME1000, meME1000, "1000", 32, "ABCD", {0, 1, 2, 3}, false},
};

int mePortBuchstabeIndex(const TMePortArt& art, QChar c)
{
    // A null character must be refused here, because strchr would find the terminator and return
    // an index past the last letter, 2 for "AB". Codes above 127 would be cut to a char, which
    // could turn U+0141 into 'A'.
    if (c.unicode() == 0 || c.unicode() > 127)
        return -1;
    const char* p = std::strchr(art.buchstaben, char(c.unicode()));
    return p ? int(p - art.buchstaben) : -1;
}

} // namespace

// --- port -------------------------------------------------------------------------------------

// The port's lines; the ME-8100's output enable after them is no channel.
TMEDIOPort::TMEDIOPort(TMeLauf& lauf, const TMePortArt& art) : TMePort(lauf), Art(art)
{
    KanalFolge = {{art.bits, TKanalArt::Digital}};
    KanalArt = TKanalArt::Kein;
}

QString TMEDIOPort::ClassName() const
{
    return QStringLiteral("TME") + QLatin1String(Art.nummer) + QStringLiteral("DIOPort");
}

int32_t TMEDIOPort::PortNummer() const
{
    const int i = mePortBuchstabeIndex(Art, PortChar);
    // E on the ME-1400 is index 4 and gives 9. A letter the card does not have gives 0, the number
    // of port A.
    return i >= 0 ? Art.portNummern[i] : 0;
}

void TMEDIOPort::PinAnzahlBereich(int& minAnzahl, int& maxAnzahl) const
{
    minAnzahl = Art.bits;
    // An ME-8100 port has 16 pins as input and 17 as output, the last being the output enable.
    maxAnzahl = Art.karte == mpME8100 ? Art.bits + 1 : Art.bits;
}

bool TMEDIOPort::RichtungWaehlbar(const TPin& p) const
{
    // Pins are compared by address within the first Art.bits places, so the output-enable pin
    // behind them has no selectable direction.
    for (size_t i = 0; i < PinListe.size() && i < size_t(Art.bits); ++i)
        if (PinListe[i].get() == &p)
            return true;
    return false;
}

void TMEDIOPort::setPortChar(QChar c)
{
    PortChar = c;
    Name = QStringLiteral("ME-") + QLatin1String(Art.nummer) + QStringLiteral(" Port ") + c;
    // The pins are made anew on each call, even for the same letter, so pointers to the port's
    // earlier pins must not be kept across it.
    loeschePinListe();
    // An ME-1400 port gets input pins here whatever its direction, so callers that want an output
    // set the direction again afterwards. For the other cards the direction has to be right before
    // the call.
    const bool eingang = Art.neuePinsAlsEingang || istEingang();
    for (int i = 0; i < Art.bits; ++i)
        neuerPin(QStringLiteral("Port ") + c + QStringLiteral(" Bit ") + QString::number(i), c + QString::number(i),
                 0, 5.0L, false)
            ->Direction = eingang ? pdInput : pdOutput;
    // Must stay the last pin: MachEsJetzt looks for it at index Art.bits, which is 16.
    if (Art.karte == mpME8100 && !istEingang())
        neuerPin(QStringLiteral("Output enable"), QStringLiteral("OE"), 0, 5.0L, false)->Direction = pdOutput;
}

void TMEDIOPort::SimStart()
{
    TMePort::SimStart();
    // No port word equals -1, so the first step writes even when the word is 0.
    PortStatusAlt = -1;
    if (!MeGeladen(Art.bibliothek))
        return;
    const int32_t ausgang = istEingang() ? 0 : 1;
    switch (Art.karte) {
    case mpME1400:
        ok(MeEintrag<mekarte::PortModus>(meME1400, me1400DIOSetPortDirection)(BasisAdresse, PortNummer(), ausgang),
           "me1400DIOSetPortDirection");
        break;
    case mpME8100:
        // The sink or source mode is sent for an output port alone; an ME-8100 input makes no
        // setup call.
        if (ausgang)
            ok(MeEintrag<mekarte::PortModus>(meME8100, me8100SetSinkSourceMode)(BasisAdresse, PortNummer(), PortMode),
               "me8100SetSinkSourceMode");
        break;
    case mpME1000:
        ok(MeEintrag<mekarte::PortModus>(meME1000, me1000DIOSetPortDirection)(BasisAdresse, PortNummer(), ausgang),
           "me1000DIOSetPortDirection");
        break;
    }
}

void TMEDIOPort::MachEsJetzt()
{
    if (!MeGeladen(Art.bibliothek))
        return;
    const int32_t karte = BasisAdresse;
    const int32_t nr = PortNummer();
    if (istEingang()) {
        switch (Art.karte) {
        case mpME1400: {
            uint16_t w = 0;
            // The entry fills a 16-bit word, of which the port uses the low 8 bits. After a failed
            // call the pins keep their values.
            if (ok(MeEintrag<mekarte::PortWortLesen>(meME1400, me1400DIGetByte)(karte, nr, &w), "me1400DIGetByte"))
                SetPortWord(w & 0xFF);
            break;
        }
        case mpME8100: {
            int32_t w = 0;
            // A negative value is dropped even when the status is good, and the pins stay as they
            // were; cut to 16 bits, -1 would set all inputs high.
            if (ok(MeEintrag<mekarte::PortLongLesen>(meME8100, me8100DIGetWord)(karte, nr, &w), "me8100DIGetWord") &&
                w >= 0)
                SetPortWord(uint16_t(w));
            break;
        }
        case mpME1000: {
            uint32_t w = 0;
            if (ok(MeEintrag<mekarte::PortDWortLesen>(meME1000, me1000DIGetLong)(karte, nr, &w), "me1000DIGetLong"))
                SetPortDWord(w);
            break;
        }
        }
        return;
    }
    if (Art.karte == mpME1000) {
        const uint32_t w = getPortDWord();
        // Compared in 64 bits so that 0xFFFFFFFF stays 4294967295 and differs from the start mark
        // -1. PortStatusAlt moves only after a successful write, so a failed word is tried again
        // in the next step even if the pins have not changed.
        if (int64_t(w) != PortStatusAlt &&
            ok(MeEintrag<mekarte::PortDWortSchreiben>(meME1000, me1000DOSetLong)(karte, nr, w), "me1000DOSetLong"))
            PortStatusAlt = w;
        return;
    }
    if (Art.karte == mpME1400) {
        const uint16_t w = getPortWord() & 0xFF;
        if (w != PortStatusAlt &&
            ok(MeEintrag<mekarte::PortWortSchreiben>(meME1400, me1400DOSetByte)(karte, nr, w), "me1400DOSetByte"))
            PortStatusAlt = w;
        return;
    }
    // ME-8100: outputs go high-impedance before a new word, and are driven only after it. A call
    // that failed goes again in a later step (the frame paces a failing driver's steps).
    const bool oe = PinListe.size() > size_t(Art.bits) && PinListe[size_t(Art.bits)]->getBoolStatus();
    // The new state is remembered only when the call succeeded; until then the conditions below
    // stay true and the switch is tried again.
    const auto umschalten = [&](TMe8100Eintrag eintrag, const char* name) {
        if (ok(MeEintrag<mekarte::Tristate>(meME8100, eintrag)(karte, nr), name)) {
            OE_Alt = oe;
            OEUnbekannt = false;
        }
    };
    if (!oe && (oe != OE_Alt || OEUnbekannt))
        umschalten(me8100DIOSetTristateON, "me8100DIOSetTristateON");
    // The word is written with the output enable low as well, so the card already holds it when
    // the outputs are switched on. When enable goes from 1 to 0 together with a new word, the
    // order is tristate on, then the word.
    const uint16_t w = getPortWord();
    // A word whose write failed is unknown on the card: it goes again in the port's next run,
    // whatever the pins hold then, so the card is back only once a word went through.
    if (w != PortStatusAlt)
        PortStatusAlt =
            ok(MeEintrag<mekarte::PortWortSchreiben>(meME8100, me8100DOSetWord)(karte, nr, w), "me8100DOSetWord") ? w : -1;
    if (oe && (oe != OE_Alt || OEUnbekannt))
        umschalten(me8100DIOSetTristateOFF, "me8100DIOSetTristateOFF");
}

void TMEDIOPort::writeToStream(TWriter& w)
{
    TMePort::writeToStream(w);
    // The order is the record format: the letter, then for the ME-8100 alone the mode.
    // readFromStream has to read the same sequence.
    w.WriteChar(PortChar);
    if (Art.karte == mpME8100)
        w.WriteInteger(int32_t(PortMode));
}

void TMEDIOPort::readFromStream(TReader& r)
{
    TMePort::readFromStream(r);
    const QChar c = r.ReadChar();
    // Cards without a mode in their record take pmSink, which passes the check below.
    const int32_t modus = Art.karte == mpME8100 ? r.ReadInteger() : int32_t(pmSink);
    const QString klasse = QStringLiteral("TME") + QLatin1String(Art.nummer);
    // Letter and mode are both checked before either is stored, so a refused record does not
    // change PortChar or PortMode.
    if (mePortBuchstabeIndex(Art, c) < 0)
        throw EReadError(
            QStringLiteral("%1: %2 (Port \"%3\")").arg(klasse, QString::fromUtf8(SInvalidPropertyValue), c));
    if (modus != pmSink && modus != pmSource)
        throw EReadError(
            QStringLiteral("%1: %2 (Modus %3)").arg(klasse, QString::fromUtf8(SInvalidPropertyValue)).arg(modus));
    PortMode = TPortMode(modus);
    PortChar = c;
    // Pins that do not fit the letter and direction are made anew.
    const bool mitOE = Art.karte == mpME8100 && !istEingang();
    // With a fitting count the pins from the record are kept and only the name is set. An ME-8100
    // output expects 17 pins; a record with 16 gets new ones.
    if (int(PinListe.size()) != Art.bits + (mitOE ? 1 : 0)) {
        setPortChar(c);
        // Needed after setPortChar, which gives an ME-1400 output port input pins.
        setIstEingang(istEingang());
    } else {
        Name = QStringLiteral("ME-") + QLatin1String(Art.nummer) + QStringLiteral(" Port ") + c;
    }
}

// --- driver -----------------------------------------------------------------------------------

TMEPortTreiber::TMEPortTreiber(TMePortKarte karte) : Art(mePortArten[size_t(karte)])
{
    Veraltet = true;
    // A failed load does not stop the construction; SimStart tries again.
    LoadMeLibrary(Art.bibliothek);
    Name = QStringLiteral("Meilhaus ME-") + QLatin1String(Art.nummer) + QStringLiteral(" Port");
    auto* port = neuerPort(std::make_unique<TMEDIOPort>(Lauf, Art));
    // Set before the letter so that the ME-8100 gets its output-enable pin.
    port->setIstEingang(false);
    port->setPortChar(u'A');
    port->setIstEingang(false); // an ME-1400 letter's new pins start as inputs
    getPinListe();
    BasisAdresse = 0;
    SetBasisAdresse();
}

QString TMEPortTreiber::Praefix() { return QStringLiteral("ME") + QLatin1String(Art.nummer) + u'-'; }
QString TMEPortTreiber::BiboName()
{
    return QStringLiteral("Meilhaus\rME-") + QLatin1String(Art.nummer) + QStringLiteral(" Port");
}
QString TMEPortTreiber::Beschriftung() { return QStringLiteral("ME-") + QLatin1String(Art.nummer); }

bool TMEPortTreiber::CheckDLL() { return BibliothekPruefen(MeBibliothek(Art.bibliothek), Name); }

int TMEPortTreiber::DoKonfigDlg()
{
    CheckDLL(); // the dialog follows: its row "Bibliothek" sets where the library is
    const int r = TMeTreiber::DoKonfigDlg();
    // The rows belong to the dialog that has just run; with null pointers DialogChange returns at
    // once.
    fPortCombo = fDirCombo = fModeRow = nullptr;
    return r;
}

void TMEPortTreiber::getKonfigData()
{
    TMeTreiber::getKonfigData();
    fPortCombo = fDirCombo = fModeRow = nullptr;
    auto* dlg = dynamic_cast<TPropDialog*>(KonfigDlg.get());
    if (!dlg)
        return;
    TPropSheet& s = dlg->PropScrollBox();
    s.AddComboProp(Translate(QStringLiteral("Karte")), &BasisInt, MeKartenTexte(), 130);
    QStringList ports;
    for (const char* c = Art.buchstaben; *c; ++c)
        ports << QStringLiteral("Port ") + QLatin1Char(*c);
    // A letter the card lacks gives -1, which is raised to 0 so that the combo starts on port A.
    PortInt = std::max(0, mePortBuchstabeIndex(Art, ThePort().PortChar));
    fPortCombo = s.AddComboProp(QStringLiteral("Port"), &PortInt, ports, 130);
    fPortCombo->OnChange = [this](TProp&) { DialogChange(); };
    // 0 and 1 follow the order of MeRichtungTexte, input then output.
    DirInt = ThePort().istEingang() ? 0 : 1;
    fDirCombo = s.AddComboProp(Translate(QStringLiteral("Richtung")), &DirInt, MeRichtungTexte(), 130);
    if (Art.karte == mpME8100) {
        // Only this card reacts to the direction at once, because the mode row is shown for
        // outputs alone.
        fDirCombo->OnChange = [this](TProp&) { DialogChange(); };
        ModeInt = ThePort().PortMode;
        fModeRow = s.AddComboProp(Translate(QStringLiteral("Modus")), &ModeInt,
                                  {QStringLiteral("Sink"), QStringLiteral("Source")}, 130);
    }
    BibliothekZeigen(s, MeBibliothek(Art.bibliothek));
    dlg->PinPortListe = &PortListe;
    // Brings the pins and the mode row in line with the starting choices, before the user changes
    // anything.
    DialogChange();
}

void TMEPortTreiber::DialogChange()
{
    if (!fPortCombo)
        return;
    const int i = fPortCombo->ItemIndex();
    // The letter goes to the port itself while the dialog is still open, which rebuilds its pins.
    // An index equal to the number of letters meets the terminating zero and is ignored.
    if (i >= 0 && Art.buchstaben[i])
        ThePort().setPortChar(QLatin1Char(Art.buchstaben[i]));
    if (fModeRow && fDirCombo) {
        fModeRow->Visible = fDirCombo->ItemIndex() == 1;
        auto* dlg = dynamic_cast<TPropDialog*>(KonfigDlg.get());
        if (dlg) {
            dlg->PropScrollBox().OptimizeHeight();
            dlg->PinPortListe = &PortListe;
        }
    }
    getPinListe();
}

void TMEPortTreiber::setKonfigData()
{
    // Cleared first, so that a change callback arriving from here on does nothing.
    fPortCombo = fDirCombo = fModeRow = nullptr;
    TMEDIOPort& port = ThePort();
    // A choice outside the letters keeps the port's present one; for the ME-8100 only 0 and 1 are
    // taken.
    const QChar c = PortInt >= 0 && PortInt < int(std::strlen(Art.buchstaben)) ? QLatin1Char(Art.buchstaben[PortInt])
                                                                                : port.PortChar;
    // Here the letter comes first: setPortChar makes input pins on this card, and the direction
    // set after it corrects them for an output.
    if (Art.karte == mpME1400) {
        port.setPortChar(c);
        port.setIstEingang(DirInt == 0);
    } else {
        // The direction first, so that an ME-8100 output gets its output-enable pin.
        port.setIstEingang(DirInt == 0);
        port.setPortChar(c);
        if (Art.karte == mpME8100)
            port.PortMode = ModeInt == 1 ? pmSource : pmSink;
    }
    TMeTreiber::setKonfigData();
    getPinListe();
}

void TMEPortTreiber::SimStart()
{
    // The counters are cleared before the ports start, so that failures while setting up the card
    // count towards the new run.
    Lauf.start();
    SetBasisAdresse();
    LoadMeLibrary(Art.bibliothek); // before the port's start, which sets the card up
    TMeTreiber::SimStart();
    CheckDLL();
}

void TMEPortTreiber::writeToIni(platform::IniFile& f, const QString& s)
{
    if (Art.karte != mpME1000) {
        TMeTreiber::writeToIni(f, s);
        return;
    }
    f.writeString(s, QStringLiteral("Name"), Name);
    // The number is read back in base 16: 001F is board 31, and 0010 is board 16.
    f.writeString(s, QStringLiteral("Device"), HexWord4(BasisAdresse));
}

void TMEPortTreiber::readFromIni(platform::IniFile& f, const QString& s)
{
    if (Art.karte != mpME1000) {
        TMeTreiber::readFromIni(f, s);
        return;
    }
    bool gut = false;
    const int32_t karte =
        f.readString(s, QStringLiteral("Device"), QStringLiteral("0000")).trimmed().toInt(&gut, 16);
    // A missing key reads as 0000. Text that is not hexadecimal, or a number such as 0020 (32),
    // also gives board 0 instead of an error.
    BasisAdresse = gut && karte >= 0 && karte < mekarte::KartenAnzahl ? karte : 0;
    SetBasisAdresse();
}
