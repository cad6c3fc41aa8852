/*
 * Describes BMC measuring devices as table rows and adds the settings of those that need more than
 * their row. A constructor hands its row to TNichtUnterstuetzt, and the methods here then adjust
 * the ports made from it. DatenSchreiben and DatenLesen carry the settings through the typed
 * stream and must keep the same order of fields. Zeilen fills the property page, partly from
 * working copies (fDlg..., fDir), and Uebernehmen takes these over, so Zeilen has to run first.
 * Nothing here talks to a device; the code deals with descriptions, pins and stored settings.
 */
#include "drivers/daq/bmc.h"

#include "base/propdialog.h"
#include "base/translate.h"
#include "base/typedstream.h"
#include "platform/inifile.h"

namespace {

// Texts come in threes, in the order German, English, French; this fills all three with the same
// one.
#define BMC_GLEICH(t) {t, t, t}

// The row brings just the port; SetLibFunction gives it its single pin, whose name, direction and
// kind depend on the chosen function.
constexpr TGehaltenerPort bmcLibadxPorts[] = {
    {BMC_GLEICH("LibadX"), {}, BMC_GLEICH(""), "", 0, 0, 0, 5, false, true, TKanalArt::NachPin},
};

constexpr TGehaltenerPort bmcAd25aPorts[] = {
    {BMC_GLEICH("AIN"), {}, BMC_GLEICH("Anal. In"), "An", 16, 1, 0, 10, true, false, TKanalArt::Analog},
    {BMC_GLEICH("DOUT"), {}, BMC_GLEICH("DOUT "), "D", 4, 1, 0, 5, false, false, TKanalArt::Digital},
};

// Ports A, B, C low, C high; each named for its direction.
constexpr TGehaltenerPort bmcMemPioPorts[] = {
    {{"Port A als Ausgang", "Port A as output", "Port A en sortie"},
     {"Port A als Eingang", "Port A as input", "Port A en entrée"},
     BMC_GLEICH("Port A - Bit "), "A", 8, 0, 0, 5, false, false, TKanalArt::Digital},
    {{"Port B als Ausgang", "Port B as output", "Port B en sortie"},
     {"Port B als Eingang", "Port B as input", "Port B en entrée"},
     BMC_GLEICH("Port B - Bit "), "B", 8, 0, 0, 5, true, false, TKanalArt::Digital},
    {{"Port C als Ausgang (Bit 0..3)", "Port C as output (Bit 0..3)", "Port C en sortie (Bit 0..3)"},
     {"Port C als Eingang (Bit 0..3)", "Port C as input (Bit 0..3)", "Port C en entrée (Bit 0..3)"},
     BMC_GLEICH("Port C - Bit "), "C", 4, 0, 0, 5, false, false, TKanalArt::Digital},
    {{"Port C als Ausgang (Bit 4..7)", "Port C as output (Bit 4..7)", "Port C en sortie (Bit 4..7)"},
     {"Port C als Eingang (Bit 4..7)", "Port C as input (Bit 4..7)", "Port C en entrée (Bit 4..7)"},
     BMC_GLEICH("Port C - Bit "), "C", 4, 4, 0, 5, true, false, TKanalArt::Digital},
};
// The control byte's input bit of each port.
constexpr uint8_t bmcMemPioBit[4] = {0x10, 0x02, 0x01, 0x08};

// von and bis must be string literals, because the compiler joins neighbouring literals: "9" and
// "16" give "Digital 9..16". erste repeats von as a number for the pins.
#define BMC_PC20_DIGITAL(von, bis, erste)                                                                  \
    {{"Digital " von ".." bis, "Digital " von ".." bis, "Digitale " von ".." bis}, {},                     \
     {"Digital ", "Digital ", "Digitale "}, "D", 8, erste, 0, 5, true, false, TKanalArt::Digital}
// The order matters: TBMC_PC20 reaches the four digital groups as ports 2 to 5, so the two
// analogue rows have to stay in front and the groups have to stay four.
constexpr TGehaltenerPort bmcPc20Ports[] = {
    {{"Analogeingänge", "Analogue inputs", "Entrées analogiques"}, {}, {"Analog In", "Analogue In", "Analogique In"},
     "An", 16, 1, 0, 10, true, false, TKanalArt::Analog},
    {{"Analogausgänge", "Analogue outputs", "Sorties analogiques"}, {}, {"Analog Out", "Analogue Out", "Analogique Out"},
     "AO", 2, 1, 0, 10, false, false, TKanalArt::Analog},
    BMC_PC20_DIGITAL("1", "8", 1),
    BMC_PC20_DIGITAL("9", "16", 9),
    BMC_PC20_DIGITAL("17", "24", 17),
    BMC_PC20_DIGITAL("25", "32", 25),
};

// Used by the meM-ADfo table and by bmcAddaPorts, which serves both meM-ADDA and USB-AD12: a
// change here reaches three devices.
#define BMC_MEM_AIN                                                                                        \
    {{"Analogeingänge", "Analogue inputs", "Entrées analogiques"}, {}, {"Analog IN", "Analogue IN", "Analogue IN"}, \
     "AI", 16, 1, -5, 5, true, false, TKanalArt::Analog}
#define BMC_MEM_AOUT                                                                                       \
    {{"Analogausgänge", "Analogue outputs", "Sorties analogiques"}, {},                                    \
     {"Analog OUT", "Analogue OUT", "Analogique OUT"}, "AO", 1, 1, -5, 5, false, false, TKanalArt::Analog}
constexpr TGehaltenerPort bmcAdfoPorts[] = {
    {{"Relais", "Relays", "Relais"}, {}, {"Relais ", "Relay ", "Relais "}, "R", 8, 1, 0, 5, false, false, TKanalArt::Relais},
    {{"Optoeingänge", "Opto inputs", "Entrées opto"}, {}, BMC_GLEICH("Opto IN"), "D", 8, 1, 0, 5, true, false, TKanalArt::Digital},
    BMC_MEM_AIN,
    BMC_MEM_AOUT,
};
constexpr TGehaltenerPort bmcAddaPorts[] = {
    BMC_MEM_AIN,
    BMC_MEM_AOUT,
    {{"Digitaleingänge", "Digital inputs", "Entrées digitales"}, {}, BMC_GLEICH("DIn "), "DI", 4, 1, 0, 5, true, false, TKanalArt::Digital},
    {{"Digitalausgänge", "Digital outputs", "Sorties digitales"}, {}, BMC_GLEICH("DOut "), "DO", 4, 1, 0, 5, false, false, TKanalArt::Digital},
};

constexpr TGehaltenerPort bmcAd16fPorts[] = {
    {BMC_GLEICH("Analog IN (AutoRange)"), {}, BMC_GLEICH("AIn"), "AI", 16, 0, -10, 10, true, false, TKanalArt::Analog},
    {BMC_GLEICH("Analog OUT"), {}, BMC_GLEICH("AOut"), "AO", 2, 0, -10, 10, false, false, TKanalArt::Analog},
    {BMC_GLEICH("Digital IN"), {}, BMC_GLEICH("DIn"), "DI", 4, 0, 0, 5, true, true, TKanalArt::Digital},
    {BMC_GLEICH("Digital OUT"), {}, BMC_GLEICH("DOut"), "DO", 4, 0, 0, 5, false, true, TKanalArt::Digital},
};

#undef BMC_GLEICH
#undef BMC_PC20_DIGITAL
#undef BMC_MEM_AIN
#undef BMC_MEM_AOUT

using N = TGehaltenNummer;
// The first column is the key that the constructors pass to bmcZeile, so a name changed here must
// be changed there too. Rows may share a port table, as meM-PIO and USB-PIO do.
const TGehaltenesGeraet bmcZeilen[] = {
    {"TBMC_LIBADX", "BMC-LIBADX V4", "LibadX-", "BMC\rLibadX", nullptr, false, 36019, N::Keine, bmcLibadxPorts},
    {"TBMC_AD25A", "BMC iM-AD25a", "iM-", "BMC\riM-AD25a", nullptr, true, 0, N::Keine, bmcAd25aPorts},
    {"TBMCMEMPIO", "BMC meM-PIO", "meM-PIO-", "BMC\rmeM-PIO", nullptr, true, 0, N::Hex, bmcMemPioPorts},
    {"TBMCUSBPIO", "BMC USB-PIO", "USB-PIO-", "BMC\rUSB-PIO", nullptr, true, 0, N::Hex, bmcMemPioPorts},
    {"TBMC_PC20", "BMC-PC20", "PC20-", "BMC\rPC16/PC20", "BMC-PC16/PC20", true, 0, N::Dezimal, bmcPc20Ports},
    {"TBMCMEMADFO", "BMC meM-ADfo", "meM-ADfo-", "BMC\rmeM-ADfo", "BMC meM-ADfo", true, 0, N::Hex, bmcAdfoPorts},
    {"TBMCMEMADDA", "BMC\rmeM-ADDA", "meM-ADDA-", "BMC\rmeM-ADDA", "BMC meM-ADDA", true, 0, N::Hex, bmcAddaPorts},
    {"TBMC_USB_AD12", "BMC\rUSB-AD12", "USB-AD12-", "BMC\rUSB-AD12", "BMC USB-AD12", true, 0, N::Hex, bmcAddaPorts},
    {"TAD16f", "USB-AD16f", "AD16f-", "BMC\rUSB-AD16f", nullptr, true, 0, N::Keine, bmcAd16fPorts},
};

const TGehaltenesGeraet& bmcZeile(const char* klasse) { return GehaltenZeile(bmcZeilen, klasse); }

// The LIBADX drivers name their device by an open text, kept under "ADDRESS".
void bmcIniSchreiben(const TIOInterface& t, platform::IniFile& f, const QString& s, const QString& adresse)
{
    // The name goes out for the reader of the file; the readFromIni methods below take back
    // ADDRESS alone.
    f.writeString(s, QStringLiteral("Name"), t.Name);
    f.writeString(s, QStringLiteral("ADDRESS"), adresse);
}

// A stored index outside its table is refused, naming the field.
int32_t bmcIndexLesen(TReader& r, int32_t anzahl, const char* feld, QString& fehler)
{
    // The value is returned even when it is out of range, so the caller has to look at fehler
    // before storing it. A good value leaves fehler untouched.
    const int32_t v = r.ReadInteger();
    if (v < 0 || v >= anzahl)
        fehler = QStringLiteral("%1 %2").arg(QLatin1String(feld)).arg(v);
    return v;
}

// What one library function means for the port: the text in the dialog's list, the pin's name, and
// the pin's direction and type.
struct TBmcFunktion {
    const char* Text;
    const char* Pin;
    bool Ausgang;
    bool Digital;
    TKanalArt Kanal;
};
// A row's position is the function number, both in the stored record and in the dialog's list.
// Reordering the rows would give existing records another function.
constexpr TBmcFunktion bmcFunktionen[LibFunctionAnzahl] = {
    {"AnalogIn [index, range]", "AIN", false, false, TKanalArt::Analog},
    {"AnalogOut [index, range]", "AOUT", true, false, TKanalArt::Analog},
    {"DigitalIn [index]", "DIN", false, true, TKanalArt::Digital},
    {"DigitalOut [index]", "DOUT", true, true, TKanalArt::Digital},
    {"DigitalInLine [index, line]", "DIN", false, true, TKanalArt::Digital},
    {"DigitalOutLine [index, line]", "DOUT", true, true, TKanalArt::Digital},
    {"DigitalDirection [index]", "DIR", true, true, TKanalArt::Kein},
};

// The order fixes the meaning of the fDir fields: 0 is input, 1 is output.
QStringList bmcRichtungen() { return {Translate(QStringLiteral("Eingang")), Translate(QStringLiteral("Ausgang"))}; }

} // namespace

std::span<const TGehaltenesGeraet> BMCGeraete() { return bmcZeilen; }

// --- LIBADX --------------------------------------------------------------------------------------

TBMC_LIBADX::TBMC_LIBADX() : TNichtUnterstuetzt(bmcZeile("TBMC_LIBADX")) { SetLibFunction(DOUT); }

// Replaces the port's pin by the one that belongs to the function; number 1, for example, gives an
// analogue output pin AOUT. The old pin goes together with the user's settings on it, which is why
// DatenLesen and Uebernehmen call this only when they must. The range check comes first because
// the number indexes bmcFunktionen.
void TBMC_LIBADX::SetLibFunction(int32_t funktion)
{
    if (funktion < 0 || funktion >= LibFunctionAnzahl)
        Abweisen(QStringLiteral("Funktion %1").arg(funktion));
    fLibFunction = funktion;
    const TBmcFunktion& f = bmcFunktionen[funktion];
    TIOPort& port = *PortListe[0];
    port.loeschePinListe();
    TPin* pin = port.neuerPin(QLatin1String(f.Pin), QLatin1String(f.Pin), 0, 5.0L, false);
    pin->Direction = f.Ausgang ? pdOutput : pdInput;
    pin->PinType = f.Digital ? ptDigital : ptAnalogue;
    port.fIstEingang = !f.Ausgang;
    port.KanalArt = f.Kanal;
    getPinListe();
}

void TBMC_LIBADX::DatenSchreiben(TWriter& w)
{
    w.WriteString(OpenString);
    w.WriteInteger(fLibFunction);
    w.WriteInteger(Channel);
    w.WriteInteger(Range);
}

void TBMC_LIBADX::DatenLesen(TReader& r)
{
    OpenString = r.ReadString();
    const int32_t funktion = r.ReadInteger();
    // Checked here as well, since SetLibFunction with its own check runs only for a port without a
    // pin.
    if (funktion < 0 || funktion >= LibFunctionAnzahl)
        Abweisen(QStringLiteral("Funktion %1").arg(funktion));
    // The port's record came first and brought the pin with the user's settings: it stays, so
    // the record is written back unchanged. Only a port without a pin gets the function's.
    fLibFunction = funktion;
    if (PortListe[0]->PinListe.empty())
        SetLibFunction(funktion);
    Channel = r.ReadInteger();
    Range = r.ReadInteger();
}

void TBMC_LIBADX::Zeilen(TPropSheet& s)
{
    s.AddEditProp(QStringLiteral("Open"), &OpenString, 255, 120);
    QStringList texte;
    for (const TBmcFunktion& f : bmcFunktionen)
        texte << QLatin1String(f.Text);
    // The dialog works on a copy, so Uebernehmen can tell a changed function from the one in
    // force. Channel and Range are edited as text for a similar reason: a bad entry can be
    // reported and the old number kept.
    fDlgFunktion = fLibFunction;
    s.AddComboProp(QStringLiteral("Function"), &fDlgFunktion, texte, 200);
    fDlgIndex = QString::number(Channel);
    fDlgRange = QString::number(Range);
    s.AddEditProp(QStringLiteral("Index"), &fDlgIndex, 15, 120);
    s.AddEditProp(QStringLiteral("Range/Line"), &fDlgRange, 15, 120);
}

void TBMC_LIBADX::Uebernehmen()
{
    // Only another function makes its pin anew: OK alone keeps the pin's settings.
    if (fDlgFunktion >= 0 && fDlgFunktion < LibFunctionAnzahl && fDlgFunktion != fLibFunction)
        SetLibFunction(fDlgFunktion);
    // A text that is no whole number keeps the stored value and says so.
    for (auto [text, ziel] : {std::pair{&fDlgIndex, &Channel}, std::pair{&fDlgRange, &Range}}) {
        // Blanks around the number are accepted, so " 7 " gives 7. Empty text, "7a" and a number
        // too large for an int all count as failures. Each field is judged by itself: a bad index
        // does not stop a good range from being stored.
        bool ok = false;
        const int32_t v = text->trimmed().toInt(&ok);
        if (ok)
            *ziel = v;
        else
            IOWarnung(Name, SprachText("\"%1\" ist keine ganze Zahl; der alte Wert %2 bleibt.",
                                       "\"%1\" is not a whole number; the old value %2 stays.",
                                       "« %1 » n´est pas un nombre entier ; l´ancienne valeur %2 reste.")
                                .arg(*text)
                                .arg(*ziel));
    }
}

void TBMC_LIBADX::writeToIni(platform::IniFile& f, const QString& s) { bmcIniSchreiben(*this, f, s, OpenString); }

// Restores the device text alone; function, Channel and Range travel through DatenLesen. Without
// an entry the text becomes empty.
void TBMC_LIBADX::readFromIni(platform::IniFile& f, const QString& s)
{
    OpenString = f.readString(s, QStringLiteral("ADDRESS"), QString());
}

// --- iM-AD25a ------------------------------------------------------------------------------------

TBMC_AD25A::TBMC_AD25A() : TNichtUnterstuetzt(bmcZeile("TBMC_AD25A")) {}

void TBMC_AD25A::DatenSchreiben(TWriter& w)
{
    w.WriteString(IPString);
    w.WriteInteger(ADSpannung);
}

void TBMC_AD25A::DatenLesen(TReader& r)
{
    const QString ip = r.ReadString();
    QString fehler;
    // The 2 is the number of entries in the range box of Zeilen: 0 means +/- 5.12 V and 1 means
    // +/- 10.24 V. Both values wait in locals until the check is done, so the fields are not
    // touched before it.
    const int32_t spannung = bmcIndexLesen(r, 2, "ADSpannung", fehler);
    if (!fehler.isEmpty())
        Abweisen(fehler);
    IPString = ip;
    ADSpannung = spannung;
}

void TBMC_AD25A::Zeilen(TPropSheet& s)
{
    s.AddEditProp(Translate(QStringLiteral("Adresse")) + QStringLiteral(" (IP)"), &IPString, 15, 120);
    s.AddCaptionProp(Translate(QStringLiteral("Spannung")));
    s.AddComboProp(Translate(QStringLiteral("Bereich")), &ADSpannung,
                   {QStringLiteral("+/-  5.12 V"), QStringLiteral("+/- 10.24 V")}, 130);
}

void TBMC_AD25A::writeToIni(platform::IniFile& f, const QString& s) { bmcIniSchreiben(*this, f, s, IPString); }

void TBMC_AD25A::readFromIni(platform::IniFile& f, const QString& s)
{
    IPString = f.readString(s, QStringLiteral("ADDRESS"), QStringLiteral("0.0.0.0"));
}

// --- meM-PIO, USB-PIO ----------------------------------------------------------------------------

TBMCMEMPIO::TBMCMEMPIO() : TBMCMEMPIO(bmcZeile("TBMCMEMPIO")) {}

// Shared with TBMCUSBPIO, which differs in its row alone. 0x8A is 0x80 + 0x08 + 0x02: by
// bmcMemPioBit, port B and the upper half of C are inputs, port A and the lower half of C outputs,
// just as the port table has them.
TBMCMEMPIO::TBMCMEMPIO(const TGehaltenesGeraet& zeile) : TNichtUnterstuetzt(zeile) { SetSteuerReg(0x8A); }

TBMCUSBPIO::TBMCUSBPIO() : TBMCMEMPIO(bmcZeile("TBMCUSBPIO")) {}

// Constructor, stream and dialog all set the register through here, so that SteuerReg and the
// directions of the four ports agree afterwards. Values above 0xFF are refused because the cast
// would cut them: 0x18A would pass as 0x8A.
void TBMCMEMPIO::SetSteuerReg(int32_t wert)
{
    if (wert < 0 || wert > 0xFF)
        Abweisen(QStringLiteral("SteuerReg %1").arg(wert));
    SteuerReg = uint8_t(wert);
    // The index k stands for the same port in bmcMemPioPorts, bmcMemPioBit and fDir; the three
    // must keep one order.
    for (size_t k = 0; k < 4; ++k)
        SetzeRichtung(k, SteuerReg & bmcMemPioBit[k]);
    getPinListe();
}

void TBMCMEMPIO::DatenSchreiben(TWriter& w) { w.WriteInteger(SteuerReg); }

void TBMCMEMPIO::DatenLesen(TReader& r) { SetSteuerReg(r.ReadInteger()); }

void TBMCMEMPIO::Zeilen(TPropSheet& s)
{
    if (Simulieren || BisteCompiler)
        return;
    s.AddCaptionProp(Translate(QStringLiteral("Richtung")));
    const char* namen[4] = {"Port A", "Port B", "Port CL", "Port CH"};
    for (size_t k = 0; k < 4; ++k) {
        fDir[k] = (SteuerReg & bmcMemPioBit[k]) ? 0 : 1;
        TComboProp* combo = s.AddComboProp(QLatin1String(namen[k]), &fDir[k], bmcRichtungen(), 100);
        // The pins follow the choice at once; Cancel reads the stored record back.
        combo->OnChange = [this, k](TProp& p) {
            // Changes the port only. SteuerReg keeps its old value until Uebernehmen builds the
            // new one from fDir.
            SetzeRichtung(k, static_cast<TComboProp&>(p).ItemIndex() == 0);
            getPinListe();
        };
    }
}

void TBMCMEMPIO::Uebernehmen()
{
    // The same condition as in Zeilen: without the direction boxes fDir was not filled, and a
    // register built from it would be meaningless.
    if (Simulieren || BisteCompiler)
        return;
    // Starts with 0x80 and adds the bit of each input port: A and the lower half of C as inputs
    // give 0x80 + 0x10 + 0x01 = 0x91, four outputs leave 0x80.
    int32_t wert = 0x80;
    for (size_t k = 0; k < 4; ++k)
        if (fDir[k] == 0)
            wert |= bmcMemPioBit[k];
    SetSteuerReg(wert);
}

// --- PC16/PC20 -----------------------------------------------------------------------------------

TBMC_PC20::TBMC_PC20() : TNichtUnterstuetzt(bmcZeile("TBMC_PC20")) {}

void TBMC_PC20::DatenSchreiben(TWriter& w)
{
    w.WriteInteger(ADSpannung);
    // Ports 0 and 1 are the analogue ones with fixed direction. The loop writes one flag for each
    // digital group, and DatenLesen expects exactly four.
    for (size_t k = 2; k < PortListe.size(); ++k)
        w.WriteBoolean(PortListe[k]->istEingang());
}

void TBMC_PC20::DatenLesen(TReader& r)
{
    QString fehler;
    const int32_t spannung = bmcIndexLesen(r, 4, "ADSpannung", fehler);
    if (!fehler.isEmpty())
        Abweisen(fehler);
    // The flags are read in full before a port is changed, in the order in which DatenSchreiben
    // wrote them.
    bool eingang[4];
    for (bool& e : eingang)
        e = r.ReadBoolean();
    ADSpannung = spannung;
    for (size_t k = 0; k < 4; ++k)
        SetzeRichtung(k + 2, eingang[k]);
}

void TBMC_PC20::Zeilen(TPropSheet& s)
{
    s.AddCaptionProp(Translate(QStringLiteral("Spannung")));
    s.AddComboProp(Translate(QStringLiteral("Bereich")) + QStringLiteral(" [Jumper]"), &ADSpannung,
                   {QStringLiteral("10 V"), QStringLiteral(" 5 V"), QStringLiteral(" 2 V"), QStringLiteral(" 1 V")}, 140);
    // The range box above works on ADSpannung itself and is offered in either case; the direction
    // boxes are left out here, and Uebernehmen then has nothing to do.
    if (Simulieren || BisteCompiler)
        return;
    s.AddCaptionProp(Translate(QStringLiteral("Richtung")));
    const char* gruppen[4] = {" [01..08]", " [09..16]", " [17..24]", " [25..32]"};
    for (size_t k = 0; k < 4; ++k) {
        fDir[k] = PortListe[k + 2]->istEingang() ? 0 : 1;
        s.AddComboProp(Translate(QStringLiteral("Digital")) + QLatin1String(gruppen[k]), &fDir[k], bmcRichtungen(), 140);
    }
}

// The ports take their new directions here, not while the user is choosing: unlike the meM-PIO
// page, these boxes have no OnChange.
void TBMC_PC20::Uebernehmen()
{
    if (Simulieren || BisteCompiler)
        return;
    for (size_t k = 0; k < 4; ++k)
        SetzeRichtung(k + 2, fDir[k] == 0);
}

// --- USB-AD16f -----------------------------------------------------------------------------------

TAD16f::TAD16f() : TNichtUnterstuetzt(bmcZeile("TAD16f")) {}

void TAD16f::getKonfigData()
{
    // The base call has to come first, as KonfigDlg is examined after it. If the dialog is absent
    // or of another type, the cast gives null and nothing is changed.
    TNichtUnterstuetzt::getKonfigData();
    if (auto* dlg = dynamic_cast<TPropDialog*>(KonfigDlg.get()))
        dlg->PinBtnVisible = false;
}

void TAD16f::DatenSchreiben(TWriter& w) { w.WriteString(OpenString); }

void TAD16f::DatenLesen(TReader& r) { OpenString = r.ReadString(); }

void TAD16f::Zeilen(TPropSheet& s)
{
    // Filled in before the row is made, so the box opens with the default. An empty text left by
    // readFromIni is replaced in this way too.
    if (OpenString.isEmpty())
        OpenString = QStringLiteral("usbbase");
    s.AddEditProp(QStringLiteral("Open"), &OpenString, 15, 120);
}

void TAD16f::writeToIni(platform::IniFile& f, const QString& s) { bmcIniSchreiben(*this, f, s, OpenString); }

void TAD16f::readFromIni(platform::IniFile& f, const QString& s)
{
    OpenString = f.readString(s, QStringLiteral("ADDRESS"), QString());
}
