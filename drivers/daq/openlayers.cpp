/*
 * Connects circuits to Data Translation boards, from the shared board list down to the pin values
 * of each simulation step. A constructor gives its driver a port with pins; the dialog or a stored
 * record then settles board name, subsystem number and channels. SimStart opens the board by its
 * name, and InitSubSystem opens and configures the subsystem on it. From then on a non-null
 * Board.hdass lets MachEsJetzt exchange values with the board, until SimStop closes the handles
 * and puts the pins' ranges back. Library results that decide the next step pass through ok(),
 * which reports a failure and returns false so that the caller can stop.
 */
#include "drivers/daq/openlayers.h"

#include "base/propdialog.h"
#include "base/translate.h"
#include "base/typedstream.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <tuple>
#include <utility>

namespace {

// The position of a name is its slot in TOlEintrag, so both must stay in the same order; a swapped
// pair would call one entry with the signature of another. The counter/timer also takes the
// entry's name for its error reports from here.
const char* const olNamen[olEintragAnzahl] = {
    "olDaEnumBoards",       "olDaInitialize",        "olDaTerminate",        "olDaGetDASS",
    "olDaReleaseDASS",      "olDaGetSingleValue",    "olDaPutSingleValue",   "olDaSetDataFlow",
    "olDaConfig",           "olDaSetChannelListEntry", "olDaSetChannelListSize", "olDaSetRange",
    "olDaGetRange",         "olDaSetChannelRange",   "olDaGetChannelRange",  "olDaSetChannelType",
    "olDaGetChannelType",   "olDaGetEncoding",       "olDaGetResolution",    "olDaSetCTMode",
    "olDaSetClockSource",   "olDaSetGateType",       "olDaSetCascadeMode",   "olDaSetPulseType",
    "olDaSetMeasureStartEdge", "olDaSetMeasureStopEdge", "olDaSetClockFrequency", "olDaSetPulseWidth",
    "olDaReadEvents",       "olDaStart",             "olDaStop",
};

// One list shared by all drivers of this kind. The enumeration callback reaches it through this
// function, which is why its context argument can stay unused.
QStringList& olBoardListe()
{
    static QStringList liste;
    return liste;
}

// Called by the library from within olDaEnumBoards, once per board. A board beyond the list's
// size, or one without a name, is not added; a full list ends the enumeration.
int32_t olBoardGemeldet(const char* board, const char* /*driver*/, intptr_t /*context*/)
{
    QStringList& liste = olBoardListe();
    // Entry 0 is "no board", so a full list has ol::MaxBoards + 1 = 33 entries.
    if (liste.size() > ol::MaxBoards)
        return 0;
    if (board) {
        // At most 255 characters: a name without its end stops there.
        liste << QString::fromLatin1(board, qsizetype(strnlen(board, 255)));
    }
    // With 31 boards the list has 32 entries and the answer is 1, so the library goes on; the 32nd
    // board makes it 33 and the answer 0 ends the enumeration.
    return liste.size() <= ol::MaxBoards ? 1 : 0;
}

// A number as the user types it, with a decimal point or comma; false for anything else.
bool olZahl(const QString& text, long double& wert)
{
    // "2,5" becomes "2.5" and is accepted. "1.000,5" becomes "1.000.5" and is refused, so
    // thousands separators do not work.
    QString t = text.trimmed();
    t.replace(u',', u'.');
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return false;
    wert = v;
    return true;
}

// Twelve significant digits: a value passed through the dialog unchanged can come back rounded to
// these.
QString olText(long double v) { return QString::number(double(v), 'g', 12); }

// How each subsystem's port and its channels look.
struct OlPortZeile {
    const char* klasse;
    const char* portName;
    const char* pinName;
    const char* kurz;
    long double lo, hi;
    // Copied with the other columns into the template pin, from which SetNumChannels makes the
    // channels.
    bool einstellbar;
    TPinDirection richtung;
    TPinType typ;
    // kanaele is the count a new driver starts with, maxKanaele the limit SetNumChannels clamps
    // to.
    int kanaele, maxKanaele;
};

constexpr OlPortZeile olAD{"TOpenLayer_AD_Port", "A/D Subsystem", "Analog IN ", "AI", -10, 10, true, pdInput,
                           ptAnalogue, 8, 32};
constexpr OlPortZeile olDA{"TOpenLayer_DA_Port", "D/A Subsystem", "Analog OUT ", "AO", -10, 10, true, pdOutput,
                           ptAnalogue, 2, 32};
// The whole port travels as one 16-bit word, hence at most 16 channels.
constexpr OlPortZeile olDOUT{"TOpenLayer_DOUT_Port", "Digital OUT Subsystem", "Digital OUT ", "DO", 0, 5, false,
                             pdOutput, ptDigital, 8, 16};
constexpr OlPortZeile olDIN{"TOpenLayer_DIN_Port", "Digital IN Subsystem", "Digital IN ", "DI", 0, 5, false, pdInput,
                            ptDigital, 8, 16};

// Fills the template pin but makes no channels yet. The channels copy the template when they are
// created, so it has to be complete before PortErsetzen calls SetNumChannels.
std::unique_ptr<TOpenLayerPort> olPort(const OlPortZeile& z)
{
    auto p = std::make_unique<TOpenLayerPort>(QString::fromLatin1(z.klasse));
    p->Name = QString::fromLatin1(z.portName);
    p->KanalArt = z.typ == ptDigital ? TKanalArt::Digital : TKanalArt::Analog;
    TPin& t = p->PinDefault;
    t.Name = QString::fromLatin1(z.pinName);
    t.KurzName = QString::fromLatin1(z.kurz);
    t.LowValue = z.lo;
    t.HighValue = z.hi;
    t.Einstellbar = z.einstellbar;
    t.Direction = z.richtung;
    t.PinType = z.typ;
    p->MaxKanaele = z.maxKanaele;
    p->setIstEingang(z.richtung == pdInput);
    return p;
}

} // namespace

// --- binding -------------------------------------------------------------------------------

platform::VendorLibrary& OpenLayersBibliothek()
{
    // Built on the first call and shared by all drivers, so they work with one binding and one set
    // of entry addresses.
    static platform::VendorLibrary lib(OlLibName, olNamen);
    return lib;
}

bool LoadOpenLayersLibrary() { return OpenLayersBibliothek().load(); }

const QStringList& OpenLayersBoards()
{
    // Guarantees entry 0 even before the first enumeration, so index 0 can be used on the result
    // without a check. The caller gets a reference to the shared list, whose contents change with
    // the next enumeration.
    if (olBoardListe().isEmpty())
        olBoardListe() << Translate(QStringLiteral("Kein"));
    return olBoardListe();
}

void OpenLayersEnumBoards()
{
    QStringList& liste = olBoardListe();
    // The list is emptied for every driver at once. Board indices held elsewhere may then name
    // another board or none, which is why getKonfigData checks BasisInt again and the run opens
    // the board by name.
    liste.clear();
    liste << Translate(QStringLiteral("Kein"));
    if (OpenLayersBibliothek().isLoaded())
        OlEntry<ol::EnumBoards>(olEnumBoards)(&olBoardGemeldet, 0);
}

// --- port ----------------------------------------------------------------------------------

TOpenLayerPort::TOpenLayerPort(const QString& klasse) : fKlasse(klasse)
{
    PinDefault.KurzName = QStringLiteral("DO");
    PinDefault.Name = Translate(QStringLiteral("Ausgang")) + u' ';
    PinDefault.LowValue = 0;
    PinDefault.HighValue = 5.0L;
    PinDefault.Einstellbar = false;
}

void TOpenLayerPort::SetNumChannels(int n)
{
    // Existing channels keep their settings, since the count changes only at the end of the list.
    // Going from 8 to 10 adds the numbers 8 and 9; going from 8 to 6 frees 7, then 6.
    n = std::clamp(n, 0, MaxKanaele);
    while (int(PinListe.size()) < n) {
        const QString i = QString::number(PinListe.size());
        TPin* p = neuerPin(PinDefault.Name + i, PinDefault.KurzName + i, PinDefault.LowValue, PinDefault.HighValue,
                           PinDefault.Einstellbar);
        p->Direction = PinDefault.Direction;
        p->PinType = PinDefault.PinType;
    }
    while (int(PinListe.size()) > n)
        PinListe.pop_back();
}

void TOpenLayerPort::PinAnzahlBereich(int& minAnzahl, int& maxAnzahl) const
{
    // The limit of 3 is what tells a counter/timer port from the others, so no other subsystem may
    // use that maximum.
    minAnzahl = MaxKanaele == 3 ? 3 : 1; // the counter/timer's three pins are fixed
    maxAnzahl = MaxKanaele;
}

// --- base ----------------------------------------------------------------------------------

TOpenLayerDevice::TOpenLayerDevice()
{
    // Comes before EnumDevices, which asks for boards only when the library is already bound.
    LoadOpenLayersLibrary(); // quietly: the dialog and the start report a missing library
    Name = QStringLiteral("Data Translation Open Layers");
    EnumDevices();
    // A general port, so that OpenLayerPort is valid from here on. The constructors of the
    // subsystem drivers replace it through PortErsetzen.
    auto port = std::make_unique<TOpenLayerPort>();
    port->SetNumChannels(8);
    OpenLayerPort = neuerPort(std::move(port));
    getPinListe();
}

// Covers a driver destroyed while its board is still open. After a normal stop the handles are
// null and nothing is called.
TOpenLayerDevice::~TOpenLayerDevice() { Schliessen(); }

// Ownership of the port passes to the port list, and OpenLayerPort is a plain pointer to it. Both
// must be renewed together, and the pin list rebuilt afterwards, because the old pins are replaced
// too.
void TOpenLayerDevice::PortErsetzen(std::unique_ptr<TOpenLayerPort> port, int kanaele)
{
    port->SetNumChannels(kanaele);
    loeschePortListe();
    OpenLayerPort = neuerPort(std::move(port));
    ChInt = kanaele;
    getPinListe();
}

bool TOpenLayerDevice::CheckDLL() { return BibliothekPruefen(OpenLayersBibliothek(), QStringLiteral("Data Translation")); }

// Callers also pass uint32_t(-1) when the library reported success but delivered something
// unusable, such as a null handle. Such cases then take the same path as a real error code.
bool TOpenLayerDevice::ok(uint32_t code, const char* eintrag)
{
    if (code == ol::NoError) {
        AufrufGelungen();
        return true;
    }
    Fehler.melden(code, *this, QString::fromLatin1(Board.name), [&] {
        return SprachText("Die Open-Layers-Bibliothek meldet bei %1 für \"%2\" den Fehler %3. Die Eingänge behalten "
                          "ihre Werte.",
                          "The Open Layers library reports error %3 in %1 for \"%2\". The inputs keep their values.",
                          "La bibliothèque Open Layers signale l'erreur %3 dans %1 pour « %2 ». Les entrées gardent "
                          "leurs valeurs.")
            .arg(QString::fromLatin1(eintrag), QString::fromLatin1(Board.name))
            .arg(code);
    });
    return false;
}

bool TOpenLayerDevice::DassOeffnen(int32_t typ, bool einzelwerte)
{
    ol::Handle h = nullptr;
    if (!ok(OlEntry<ol::GetDASS>(olGetDASS)(Board.hdrvr, typ, uint32_t(ssIndex), &h), "olDaGetDASS"))
        return false;
    // Stored before the later calls are tried, so that after a failure in one of them SimStart can
    // release the subsystem through Schliessen.
    Board.hdass = h;
    if (!h) {
        ok(uint32_t(-1), "olDaGetDASS");
        return false;
    }
    // The counter/timer stops here: it needs no single-value flow and calls olDaConfig itself once
    // its own settings are made.
    if (!einzelwerte)
        return true;
    return ok(OlEntry<ol::SetCode>(olSetDataFlow)(h, ol::SingleValues), "olDaSetDataFlow") &&
           ok(OlEntry<ol::Plain>(olConfig)(h), "olDaConfig");
}

void TOpenLayerDevice::Schliessen()
{
    // Without the library nothing can be released, so the handles are just forgotten.
    if (!Board.hdrvr || !OpenLayersBibliothek().isLoaded()) {
        Board.hdrvr = Board.hdass = nullptr;
        return;
    }
    // The subsystem was obtained from the board and goes first; terminating the board first would
    // leave its handle without an owner.
    if (Board.hdass)
        OlEntry<ol::ReleaseDASS>(olReleaseDASS)(Board.hdass);
    OlEntry<ol::Terminate>(olTerminate)(Board.hdrvr);
    // Null handles make a second call harmless, and Offen() turns false, which stops the steps.
    Board.hdrvr = Board.hdass = nullptr;
}

void TOpenLayerDevice::SimStart()
{
    Fehler.start(*this);
    // Gives back whatever an earlier start left open; otherwise the new handles would overwrite
    // the old ones and those could no longer be released.
    Schliessen();
    // A start without a stop between keeps what the project held before the first.
    if (fProjektBereiche.empty())
        for (const auto& p : OpenLayerPort->PinListe)
            fProjektBereiche.push_back({p->ADLowValue, p->ADHighValue, p->LowValue, p->HighValue});
    if (!CheckDLL())
        return; // the run goes on without this driver
    // Index 0 is the "no board" entry: nothing is opened, and the steps return at once because
    // Offen() stays false.
    if (BasisAdresse > 0) {
        ol::Handle h = nullptr;
        Board.status = OlEntry<ol::Initialize>(olInitialize)(Board.name.constData(), &h);
        // A success without a handle opened nothing either.
        if (ok(Board.status, "olDaInitialize") && ok(h ? ol::NoError : uint32_t(-1), "olDaInitialize")) {
            Board.hdrvr = h;
            if (!InitSubSystem())
                Schliessen(); // an unconfigured subsystem is never read or written
        }
    }
    // Each pin starts the run at 0. The counter/timer relies on this, as it takes 0 for the
    // frequency and pulse width last sent.
    for (auto& p : OpenLayerPort->PinListe)
        p->SetStatus(0);
    TIOInterface::SimStart();
}

void TOpenLayerDevice::SimStop()
{
    TIOInterface::SimStop();
    if (BasisAdresse > 0)
        Schliessen();
    auto& pins = OpenLayerPort->PinListe;
    // The saved ranges belong to the pins by position. If the number of channels has changed since
    // the start, they no longer match and are dropped.
    if (fProjektBereiche.size() == pins.size())
        for (size_t i = 0; i < pins.size(); ++i) {
            const TPinBereich& b = fProjektBereiche[i];
            pins[i]->ADLowValue = b.adLow;
            pins[i]->ADHighValue = b.adHigh;
            pins[i]->LowValue = b.low;
            pins[i]->HighValue = b.high;
        }
    // An empty list tells the next SimStart to take a fresh copy. If it were left filled, range
    // changes made between two runs would be undone at the next stop.
    fProjektBereiche.clear();
}

void TOpenLayerDevice::GetRequiredExtFiles(QStringList& FilesRequired)
{
    BibliothekVerlangen(FilesRequired, OpenLayersBibliothek());
}

void TOpenLayerDevice::getKonfigData()
{
    TIOInterface::getKonfigData();
    CheckDLL();
    EnumDevices();
    // The fresh enumeration may have found fewer boards than before; an index beyond the list
    // falls back to "no board".
    if (BasisInt < 0 || BasisInt >= OpenLayersBoards().size())
        BasisInt = 0;
    auto* dlg = dynamic_cast<TPropDialog*>(KonfigDlg.get());
    if (!dlg)
        return;
    dlg->PinPortListe = &PortListe;
    // The rows work on the driver's fields through pointers, so ChInt has to show the current
    // count before they are made.
    ChInt = OpenLayerPort->GetNumChannels();
    TPropSheet& s = dlg->PropScrollBox();
    s.AddComboProp(Translate(QStringLiteral("Gerät")), &BasisInt, OpenLayersBoards(), 140);
    Zeilen(s);
    BibliothekZeile.Hinzufuegen(s, OpenLayersBibliothek());
}

void TOpenLayerDevice::SubsystemZeilen(TPropSheet& s, const QString& titel, int maxKanaele)
{
    s.AddCaptionProp(titel);
    s.AddSpinProp(QStringLiteral("Subsystem #"), &ssIndex, 0, 255, 140);
    // A maximum of 0 leaves this row out. The digital ports add their own after the port row, and
    // the counter/timer has a fixed set of pins.
    if (maxKanaele > 0)
        s.AddSpinProp(Translate(QStringLiteral("Kanäle")), &ChInt, 1, maxKanaele, 140);
}

void TOpenLayerDevice::setKonfigData()
{
    BibliothekZeile.Uebernehmen(OpenLayersBibliothek(), Name, Simulieren);
    // The pins are brought to the chosen count first, so that getPinListe below collects the final
    // set.
    OpenLayerPort->SetNumChannels(ChInt);
    const QStringList& boards = OpenLayersBoards();
    BasisAdresse = BasisInt >= 0 && BasisInt < boards.size() ? BasisInt : 0;
    // The name is kept beside the index, because SimStart opens the board by name. It stays 8-bit,
    // converted as Latin-1 like the names in olBoardGemeldet.
    Board.name = boards[BasisAdresse].toLatin1();
    TIOInterface::setKonfigData();
    getPinListe();
    SetBasisAdresse();
}

void TOpenLayerDevice::writeToStream(TWriter& w)
{
    // The order written here is the record's format and must match readFromStream. Subclasses
    // append their own fields after these.
    TIOInterface::writeToStream(w);
    w.WriteInteger(ssIndex);
    w.WriteString(QString::fromLatin1(Board.name));
    w.WriteInteger(Reserved1);
    w.WriteInteger(Reserved2);
    w.WriteInteger(Reserved3);
}

void TOpenLayerDevice::readFromStream(TReader& r)
{
    TIOInterface::readFromStream(r);
    const int32_t ss = r.ReadInteger();
    // The same limits as the dialog's spin. The check comes before the assignment, so a refused
    // record leaves ssIndex unchanged.
    if (ss < 0 || ss > 255)
        throw EReadError(QStringLiteral("%1: Subsystem # %2").arg(Name).arg(ss));
    ssIndex = ss;
    Board.name = r.ReadString().toLatin1();
    // These three values are carried through unchanged, which keeps the record's length and
    // contents the same when it is written again.
    Reserved1 = r.ReadInteger();
    Reserved2 = r.ReadInteger();
    Reserved3 = r.ReadInteger();
    // The base class has restored the port by now, so the count is taken from its pins.
    ChInt = OpenLayerPort->GetNumChannels();
    SetBasisAdresse();
}

// --- analog --------------------------------------------------------------------------------

bool TOpenLayerAnalog::InitSubSystem()
{
    if (!DassOeffnen(DassTyp(), true))
        return false;
    const ol::Handle h = Board.hdass;
    uint32_t res = 0;
    uint32_t enc = 0;
    if (!ok(OlEntry<ol::GetCode>(olGetResolution)(h, &res), "olDaGetResolution") ||
        !ok(OlEntry<ol::GetCode>(olGetEncoding)(h, &enc), "olDaGetEncoding"))
        return false;
    // A converter of more than 16 bits, or of none, is not one these pins can hold.
    if (res < 1 || res > 16) {
        // The call itself succeeded, so the failure code is supplied here to get the unusable
        // resolution reported.
        ok(uint32_t(-1), "olDaGetResolution");
        return false;
    }
    Resolution = int32_t(res);
    Encoding = enc;
    auto& pins = OpenLayerPort->PinListe;
    // KanalArt and the range call below read pins[0], so an empty port must leave before them.
    if (pins.empty())
        return true;
    double max = 0;
    double min = 0;
    // The library takes the maximum first, then the minimum. Channel 0's range serves for the
    // whole subsystem; the loop below then sets each channel's own.
    if (!ok(OlEntry<ol::SetRange>(olSetRange)(h, double(pins[0]->HighValue), double(pins[0]->LowValue)),
            "olDaSetRange") ||
        !ok(OlEntry<ol::Plain>(olConfig)(h), "olDaConfig"))
        return false;
    OlEntry<ol::GetRange>(olGetRange)(h, &max, &min); // the subsystem's range is not kept
    if (!KanalArt())
        return false;
    for (size_t i = 0; i < pins.size(); ++i) {
        TPin& p = *pins[i];
        p.ADLowValue = 0;
        // The largest word of the converter: 12 bits give 4095, 16 bits give 65535, which still
        // fits the field. Together with the range set below, this is what the pin's conversions
        // between word and value work from.
        p.ADHighValue = uint16_t((1u << Resolution) - 1);
        if (!ok(OlEntry<ol::SetChannelRange>(olSetChannelRange)(h, uint32_t(i), double(p.HighValue),
                                                                 double(p.LowValue)),
                "olDaSetChannelRange") ||
            !ok(OlEntry<ol::Plain>(olConfig)(h), "olDaConfig"))
            return false;
        // If the channel's own range cannot be read, the range of the whole subsystem is taken
        // instead.
        if (OlEntry<ol::GetChannelRange>(olGetChannelRange)(h, uint32_t(i), &max, &min) != ol::NoError)
            OlEntry<ol::GetRange>(olGetRange)(h, &max, &min);
        // The pin takes over the range the board really uses, which may differ from the one asked
        // for. Limits that are equal or not finite give no usable scale, so the pin then keeps its
        // own.
        if (std::isfinite(max) && std::isfinite(min) && max != min) {
            p.LowValue = min;
            p.HighValue = max;
        }
    }
    return true;
}

void TOpenLayerAnalog::ConfigClick(TPin* pin)
{
    if (!pin)
        return;
    TPropDialog& dlg = *Default_Dlg;
    dlg.HelpContext = 0;
    dlg.Caption = pin->Name;
    dlg.PinBtnVisible = false;
    // The dialog edits these text copies; the pin is changed only after it closes with result 1,
    // so any other result leaves the pin as it was.
    QString lo = olText(pin->LowValue);
    QString hi = olText(pin->HighValue);
    QString gain = olText(pin->Gain);
    TPropSheet& s = dlg.PropScrollBox();
    s.AddRangeProp(Translate(QStringLiteral("Bereich")) + QStringLiteral(" [min/max]"), &lo, &hi, 20);
    s.AddEditProp(Translate(QStringLiteral("Verstärkung")), &gain, 20, 60);
    if (dlg.ShowModal() != 1)
        return;
    long double l = 0, h = 0, g = 0;
    // All three texts must be numbers. A single unreadable one resets range and gain together to 0
    // .. 5 and 1, so the pin never ends up with a mix of old and new values.
    if (olZahl(lo, l) && olZahl(hi, h) && olZahl(gain, g)) {
        pin->LowValue = l;
        pin->HighValue = h;
        pin->Gain = g;
    } else {
        pin->LowValue = 0;
        pin->HighValue = 5.0L;
        pin->Gain = 1.0L;
    }
}

TOpenLayer_AD::TOpenLayer_AD() { PortErsetzen(olPort(olAD), olAD.kanaele); }

void TOpenLayer_AD::Zeilen(TPropSheet& s)
{
    SubsystemZeilen(s, QStringLiteral("A/D Subsystem"), 32);
    static const QStringList modi{QStringLiteral("single ended"), QStringLiteral("differential")};
    auto& pins = OpenLayerPort->PinListe;
    // Channel 0 holds the input mode for the whole subsystem; KanalArt sends the same pin's mode
    // to the board.
    ModusInt = !pins.empty() && pins[0]->InputMode == imDifferential ? 1 : 0;
    s.AddComboProp(Translate(QStringLiteral("Modus")), &ModusInt, modi, 140);
    if (auto* dlg = dynamic_cast<TPropDialog*>(KonfigDlg.get()))
        dlg->OnPinConfigClick = [this](TPin* pin) { ConfigClick(pin); };
}

void TOpenLayer_AD::setKonfigData()
{
    // Comes first because it settles the number of pins, on whose first one the mode is then
    // stored.
    TOpenLayerDevice::setKonfigData();
    auto& pins = OpenLayerPort->PinListe;
    if (!pins.empty())
        pins[0]->InputMode = ModusInt == 1 ? imDifferential : imSingleEnded;
    getPinListe();
}

bool TOpenLayer_AD::KanalArt()
{
    auto& pins = OpenLayerPort->PinListe;
    // Reads pins[0] without a check; InitSubSystem has already left when the port has no pins.
    const uint32_t typ = pins[0]->InputMode == imDifferential ? ol::Differential : ol::SingleEnded;
    if (!ok(OlEntry<ol::SetCode>(olSetChannelType)(Board.hdass, typ), "olDaSetChannelType"))
        return false;
    uint32_t gelesen = 0;
    OlEntry<ol::GetCode>(olGetChannelType)(Board.hdass, &gelesen);
    return true;
}

void TOpenLayer_AD::MachEsJetzt()
{
    if (!Offen() || OpenLayerPort->isSleeping)
        return;
    auto get = OlEntry<ol::GetSingleValue>(olGetSingleValue);
    auto& pins = OpenLayerPort->PinListe;
    // Offen() is asked again before each channel, so the loop ends as soon as the subsystem is
    // closed.
    for (size_t i = 0; i < pins.size() && Offen(); ++i) {
        TPin& p = *pins[i];
        int32_t v = 0;
        if (ok(get(Board.hdass, &v, uint32_t(i), double(p.Gain)), "olDaGetSingleValue")) {
            // Wort turns the raw value into an offset binary word. At 12 bits in two's complement,
            // -1 has its bit 11 flipped and is masked to 0x7FF = 2047, just below the middle of 0
            // .. 4095.
            p.setWandlerWert(Wort(uint32_t(v)));
            // The converter sees the amplified signal, so the gain is divided out again: a
            // converted value of 5 at gain 2 shows as 2.5. A gain of 0 skips the division.
            if (p.Gain != 0)
                p.SetStatus(p.GetStatus() / p.Gain);
        }
        warten();
    }
}

TOpenLayer_DA::TOpenLayer_DA() { PortErsetzen(olPort(olDA), olDA.kanaele); }

void TOpenLayer_DA::Zeilen(TPropSheet& s)
{
    SubsystemZeilen(s, QStringLiteral("D/A Subsystem"), 32);
    if (auto* dlg = dynamic_cast<TPropDialog*>(KonfigDlg.get()))
        dlg->OnPinConfigClick = [this](TPin* pin) { ConfigClick(pin); };
}

void TOpenLayer_DA::SimStart()
{
    // The first step of a run writes every channel.
    AusgabenVergessen();
    TOpenLayerDevice::SimStart();
}

void TOpenLayer_DA::AusgabenVergessen()
{
    // NaN equals nothing, not even itself, so every channel counts as changed in the next step.
    // The list also gets its length here, and MachEsJetzt writes no channel beyond it.
    WertAlt.assign(OpenLayerPort->PinListe.size(), std::numeric_limits<long double>::quiet_NaN());
}

void TOpenLayer_DA::MachEsJetzt()
{
    if (!Offen() || OpenLayerPort->isSleeping)
        return;
    auto put = OlEntry<ol::PutSingleValue>(olPutSingleValue);
    auto& pins = OpenLayerPort->PinListe;
    for (size_t i = 0; i < pins.size() && i < WertAlt.size() && Offen(); ++i) {
        TPin& p = *pins[i];
        const long double wert = p.GetStatus();
        if (wert == WertAlt[i])
            continue;
        WertAlt[i] = wert;
        // The pin converts its own status, so the status is replaced for the moment by the value
        // before amplification: 5 at gain 2 is converted as 2.5. It is put back right after the
        // conversion.
        if (p.Gain != 0)
            p.fStatus = wert / p.Gain;
        // Wort works in both directions, because flipping the top bit twice restores it. At 12
        // bits the middle word 0x800 goes out as 0x000 to a two's complement converter.
        const uint16_t w = Wort(p.getWandlerWert());
        p.fStatus = wert;
        if (!ok(put(Board.hdass, w, uint32_t(i), double(p.Gain)), "olDaPutSingleValue"))
            WertAlt[i] = std::numeric_limits<long double>::quiet_NaN(); // written again next step
        warten();
    }
}

// --- digital -------------------------------------------------------------------------------

void TOpenLayerDigital::Zeilen(TPropSheet& s)
{
    // The 0 suppresses the common channel row; the one below has the limit of 16 and follows the
    // port choice.
    SubsystemZeilen(s, OpenLayerPort->Name, 0);
    static const QStringList ports{QStringLiteral("Port A"), QStringLiteral("Port B"), QStringLiteral("Port C"),
                                   QStringLiteral("Port D"), QStringLiteral("Port E"), QStringLiteral("Port F")};
    s.AddComboProp(QStringLiteral("Port"), &PortNr, ports, 140);
    s.AddSpinProp(Translate(QStringLiteral("Kanäle")), &ChInt, 1, 16, 140);
}

void TOpenLayerDigital::writeToStream(TWriter& w)
{
    TOpenLayerDevice::writeToStream(w);
    w.WriteInteger(PortNr);
}

void TOpenLayerDigital::readFromStream(TReader& r)
{
    TOpenLayerDevice::readFromStream(r);
    const int32_t nr = r.ReadInteger();
    // 0 .. 5 stand for "Port A" .. "Port F" in the dialog's list.
    if (nr < 0 || nr > 5)
        throw EReadError(QStringLiteral("%1: Port %2").arg(Name).arg(nr));
    PortNr = nr;
}

TOpenLayer_DIN::TOpenLayer_DIN() { PortErsetzen(olPort(olDIN), olDIN.kanaele); }

void TOpenLayer_DIN::MachEsJetzt()
{
    if (!Offen() || OpenLayerPort->isSleeping)
        return;
    int32_t v = 0;
    // The port number goes in as the channel, so a single call fetches all lines of the port. On
    // failure the pins keep their last levels.
    if (ok(OlEntry<ol::GetSingleValue>(olGetSingleValue)(Board.hdass, &v, uint32_t(PortNr), 1.0),
           "olDaGetSingleValue"))
        OpenLayerPort->SetPortWord(uint16_t(v & 0xFFFF));
    warten();
}

TOpenLayer_DOUT::TOpenLayer_DOUT() { PortErsetzen(olPort(olDOUT), olDOUT.kanaele); }

bool TOpenLayer_DOUT::InitSubSystem()
{
    if (!DassOeffnen(ol::DOUT, true))
        return false;
    DataAlt = uint16_t(~Data); // the first step writes the port
    return true;
}

void TOpenLayer_DOUT::MachEsJetzt()
{
    if (!Offen() || OpenLayerPort->isSleeping)
        return;
    // All lines go out together as one word, so several pins changing in the same step cost one
    // call.
    Data = OpenLayerPort->getPortWord();
    if (Data == DataAlt)
        return;
    DataAlt = Data;
    if (!ok(OlEntry<ol::PutSingleValue>(olPutSingleValue)(Board.hdass, Data, uint32_t(PortNr), 1.0),
            "olDaPutSingleValue"))
        DataAlt = uint16_t(~Data); // written again next step
    warten();
}

// --- counter/timer -------------------------------------------------------------------------

const QStringList& TOpenLayer_CT::ModeListe()
{
    // The order is part of the interface: the index is stored in projects, and InitSubSystem adds
    // ol::CTModeBasis to it, so "One-Shot" at index 2 is sent as 702. The other lists work the
    // same way with their own offsets.
    static const QStringList l{"Event counting", "Continuous pulse output", "One-Shot", "Repetitive one-shot",
                               "Up/down counting", "Edge-to-edge measurement", "Cont. Edge-to-edge measurement"};
    return l;
}

const QStringList& TOpenLayer_CT::ClockListe()
{
    static const QStringList l = [] {
        QStringList r{"Internal", "External"};
        // "Extra 1" has index 2 and is sent as 402, "Extra 16" has index 17 and is sent as 417.
        for (int i = 1; i <= 16; ++i)
            r << QStringLiteral("Extra %1").arg(i);
        return r;
    }();
    return l;
}

const QStringList& TOpenLayer_CT::GateListe()
{
    static const QStringList l{"Software",  "High-Level", "Low-Level", "High-Edge", "Low-Edge", "Any level",
                               "High-Level debounced", "Low-Level debounced", "High-Edge debounced",
                               "Low-Edge debounced", "Level debounced"};
    return l;
}

const QStringList& TOpenLayer_CT::CascadeListe()
{
    // "Enabled" is index 0, so a new driver, whose CTCascade is 0, starts with cascading enabled.
    static const QStringList l{"Enabled", "Disabled"};
    return l;
}

const QStringList& TOpenLayer_CT::PulseListe()
{
    static const QStringList l{"High-to-Low", "Low-to-High"};
    return l;
}

const QStringList& TOpenLayer_CT::EdgeListe()
{
    // Serves both the start and the stop edge, with the codes 750 .. 753.
    static const QStringList l{"Gate rising", "Gate falling", "Clock rising", "Clock falling"};
    return l;
}

TOpenLayer_CT::TOpenLayer_CT()
{
    auto port = std::make_unique<TOpenLayerPort>(QStringLiteral("TOpenLayer_CT_Port"));
    port->Name = QStringLiteral("Counter/Timer Subsystem");
    port->KanalFolge = {{2, TKanalArt::Kein}}; // the pulse output's frequency and width
    port->KanalArt = TKanalArt::Zaehler;
    port->MaxKanaele = 3;
    // The pins must be made in the order FRQ, PW, CNT, because MachEsJetzt reaches them by these
    // indices.
    port->neuerPin(QStringLiteral("Output frequency [Hz]"), QStringLiteral("FRQ"), 0, 1e12L, false)->Direction =
        pdOutput;
    port->neuerPin(QStringLiteral("Pulse width [%]"), QStringLiteral("PW"), 0, 100, false)->Direction = pdOutput;
    port->neuerPin(QStringLiteral("Count"), QStringLiteral("CNT"), 0, 1, false)->Direction = pdInput;
    // The port already has its three pins, so SetNumChannels neither adds nor frees one. A smaller
    // number here would remove the count pin.
    PortErsetzen(std::move(port), 3);
}

void TOpenLayer_CT::Zeilen(TPropSheet& s)
{
    SubsystemZeilen(s, QStringLiteral("Counter/Timer Subsystem"), 0);
    s.AddComboProp(QStringLiteral("Mode"), &CTMode, ModeListe(), 285);
    s.AddComboProp(QStringLiteral("Clock Source"), &CTClockSource, ClockListe(), 285);
    s.AddComboProp(QStringLiteral("Gate Type"), &CTGateType, GateListe(), 285);
    s.AddComboProp(QStringLiteral("Cascade"), &CTCascade, CascadeListe(), 285);
    s.AddComboProp(QStringLiteral("Pulse Type"), &CTPulseType, PulseListe(), 285);
    s.AddCaptionProp(QStringLiteral("Edge-to-edge measurement"));
    s.AddComboProp(QStringLiteral("Start Edge"), &CTStartEdge, EdgeListe(), 285);
    s.AddComboProp(QStringLiteral("Stop Edge"), &CTStopEdge, EdgeListe(), 285);
}

void TOpenLayer_CT::writeToStream(TWriter& w)
{
    TOpenLayerDevice::writeToStream(w);
    // The reading side expects the seven values in exactly this order.
    for (int32_t v : {CTMode, CTClockSource, CTGateType, CTCascade, CTPulseType, CTStartEdge, CTStopEdge})
        w.WriteInteger(v);
}

void TOpenLayer_CT::readFromStream(TReader& r)
{
    TOpenLayerDevice::readFromStream(r);
    // Each index names an entry of its dialog list; one beyond it is refused.
    const std::pair<int32_t*, const QStringList*> felder[] = {
        {&CTMode, &ModeListe()},       {&CTClockSource, &ClockListe()}, {&CTGateType, &GateListe()},
        {&CTCascade, &CascadeListe()}, {&CTPulseType, &PulseListe()},   {&CTStartEdge, &EdgeListe()},
        {&CTStopEdge, &EdgeListe()}};
    // All seven values are read and checked before the first one is assigned, so a refused record
    // leaves the settings as they were. A cascade value of 2, for example, is refused because its
    // list has two entries.
    int32_t werte[7];
    for (int32_t& v : werte)
        v = r.ReadInteger();
    for (size_t i = 0; i < 7; ++i)
        if (werte[i] < 0 || werte[i] >= felder[i].second->size())
            throw EReadError(QStringLiteral("%1: C/T %2").arg(Name).arg(werte[i]));
    for (size_t i = 0; i < 7; ++i)
        *felder[i].first = werte[i];
}

bool TOpenLayer_CT::InitSubSystem()
{
    if (!DassOeffnen(ol::CT, false))
        return false;
    const ol::Handle h = Board.hdass;
    const std::pair<TOlEintrag, uint32_t> folge[] = {
        {olSetCTMode, uint32_t(CTMode) + ol::CTModeBasis},
        {olSetClockSource, uint32_t(CTClockSource) + ol::ClockSourceBasis},
        {olSetGateType, uint32_t(CTGateType) + ol::GateTypeBasis},
        {olSetCascadeMode, uint32_t(CTCascade) + ol::CascadeBasis},
        {olSetPulseType, uint32_t(CTPulseType) + ol::PulseTypeBasis},
        {olSetMeasureStartEdge, uint32_t(CTStartEdge) + ol::EdgeBasis},
        {olSetMeasureStopEdge, uint32_t(CTStopEdge) + ol::EdgeBasis},
    };
    // Stops at the first setting the library refuses. SimStart then closes the board, so a partly
    // configured counter does not run.
    for (const auto& [eintrag, code] : folge)
        if (!ok(OlEntry<ol::SetCode>(eintrag)(h, code), olNamen[eintrag]))
            return false;
    // The counter is already running when InitSubSystem returns; MachEsJetzt restarts it only when
    // a setting changes.
    return ok(OlEntry<ol::Plain>(olConfig)(h), "olDaConfig") && ok(OlEntry<ol::Plain>(olStart)(h), "olDaStart");
}

void TOpenLayer_CT::SimStart()
{
    AusgabenVergessen();
    TOpenLayerDevice::SimStart();
}

void TOpenLayer_CT::SimStop()
{
    // Has to come before the base class's SimStop, which releases the handle used here.
    if (Offen() && OpenLayersBibliothek().isLoaded())
        OlEntry<ol::Plain>(olStop)(Board.hdass);
    TOpenLayerDevice::SimStop();
}

void TOpenLayer_CT::MachEsJetzt()
{
    if (!Offen() || OpenLayerPort->isSleeping)
        return;
    auto& pins = OpenLayerPort->PinListe;
    const ol::Handle h = Board.hdass;
    // A changed setting stops the counter, sets it, configures and starts again.
    const std::tuple<int, long double*, TOlEintrag, const char*> satz[] = {
        {FRQ, &FrqAlt, olSetClockFrequency, "olDaSetClockFrequency"},
        {PW, &PwAlt, olSetPulseWidth, "olDaSetPulseWidth"},
    };
    for (const auto& [pin, alt, eintrag, name] : satz) {
        const long double wert = pins[size_t(pin)]->GetStatus();
        // An unchanged value leaves the counter alone, since each restart interrupts it. If both
        // settings change in one step, the sequence runs twice.
        if (wert == *alt)
            continue;
        *alt = wert;
        // The results of these four calls are reported but do not end the sequence, so the counter
        // is started again even after a refused setting.
        ok(OlEntry<ol::Plain>(olStop)(h), "olDaStop");
        ok(OlEntry<ol::SetDouble>(eintrag)(h, double(wert)), name);
        ok(OlEntry<ol::Plain>(olConfig)(h), "olDaConfig");
        ok(OlEntry<ol::Plain>(olStart)(h), "olDaStart");
        warten();
        // h is a copy of the handle; once the subsystem is closed the copy must not be used for
        // further calls.
        if (!Offen())
            return;
    }
    uint32_t count = 0;
    // If the call fails, the count pin keeps its last value.
    if (ok(OlEntry<ol::ReadEvents>(olReadEvents)(h, &count), "olDaReadEvents"))
        pins[CNT]->SetStatus(count);
    warten();
}
