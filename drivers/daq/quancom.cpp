/*
 * Runs Quancom cards through the QLIB library, one component per kind of operation and one port
 * per component. A component's constructor installs its port through setzePort; SimStart opens the
 * card and copies the handle into the port, and a port whose handle is 0 does nothing in its step.
 * A port step calls the library, asks at once for the last error, and only on success shows the
 * value read or remembers the value written. Failures go back to the component, which tells the
 * frame and shows the message. The command type selects the library call and, for the digital
 * ports, the pin count, so it is changed through SetCommandType.
 */
#include "drivers/daq/quancom.h"

#include "base/propdialog.h"
#include "base/translate.h"
#include "base/typedstream.h"
#include "drivers/daq/daqpins.h"
#include "drivers/daq/qlib32.h"
#include "hardware/bytelist.h"
#include "platform/clock.h"
#include "platform/inifile.h"

#include <cmath>
#include <utility>

namespace {

// The digital functions by command type: pins, and the library entry.
struct TQlibDigital {
    // Also decides the call signature: the row with 64 pins has its own, the other rows share one.
    int pins;
    TQlibEintrag lesen;
    TQlibEintrag schreiben;
};
// The index is the command type, so the rows must keep the order of the function lists given to
// setzePort, and their number must match FunktionAnzahl of both digital ports. Type 2, for
// example, gives 16 pins with qlibReadDI16 and qlibWriteDO16.
constexpr TQlibDigital qlibDigital[5] = {
    {1, qlibReadDI1, qlibWriteDO1},
    {8, qlibReadDI8, qlibWriteDO8},
    {16, qlibReadDI16, qlibWriteDO16},
    {32, qlibReadDI32, qlibWriteDO32},
    {64, qlibReadDI64, qlibWriteDO64},
};
// Used only in error messages; same order as the rows above.
constexpr const char* qlibLeseName[5] = {"QAPIExtReadDI1", "QAPIExtReadDI8", "QAPIExtReadDI16", "QAPIExtReadDI32",
                                         "QAPIExtReadDI64"};
constexpr const char* qlibSchreibName[5] = {"QAPIExtWriteDO1", "QAPIExtWriteDO8", "QAPIExtWriteDO16",
                                            "QAPIExtWriteDO32", "QAPIExtWriteDO64"};

} // namespace

// The special function's arguments: 0 .. 2^31-1.
constexpr long double qlibArgMax = 2147483647.0L;

// --- ports ---------------------------------------------------------------------------------

bool TQuancomPort::SetCommandType(int32_t typ)
{
    // This check protects the table lookups of the digital ports. FunktionAnzahl is virtual and
    // already resolves to the derived class when a derived constructor's body calls in, so the 5
    // of the digital ports applies there too.
    if (typ < 0 || typ >= FunktionAnzahl())
        return false;
    CommandType = uint8_t(typ);
    return true;
}

// Has to follow the library call it judges directly, because it asks for the library's last error
// and another call in between could replace it.
bool TQuancomPort::fehlgeschlagen(const char* eintrag)
{
    QString text;
    const uint32_t code = QlibLetzterFehler(&text);
    // Code 0 means success, which is passed on to the frame as well, as the counterpart of the
    // AufrufFehlgeschlagen in Bibliotheksfehler.
    if (code)
        fTreiber.Bibliotheksfehler(QlibFehlerText(code, text), eintrag);
    else
        TIOInterface::AufrufGelungen();
    return code != 0;
}

TQuancom_DINPort::TQuancom_DINPort(TQuancomInterface& t) : TQuancomPort(t)
{
    Name = QStringLiteral("DIN");
    KanalArt = TKanalArt::Digital;
    setIstEingang(true);
    // Builds the first set of pins, the 8 of type 1, so the port has pins before a dialog or a
    // stream chooses another type.
    SetCommandType(1);
}

bool TQuancom_DINPort::SetCommandType(int32_t typ)
{
    // The base check comes first because typ indexes the table below; a refused type leaves both
    // the command type and the pins as they were.
    if (!TQuancomPort::SetCommandType(typ))
        return false;
    DaqDigitalPins(*this, qlibDigital[typ].pins, "DIN", "IN", pdInput);
    return true;
}

void TQuancom_DINPort::PinAnzahlBereich(int& minAnzahl, int& maxAnzahl) const
{
    // The limits are the smallest and largest pin counts in qlibDigital.
    minAnzahl = 1;
    maxAnzahl = 64;
}

void TQuancom_DINPort::MachEsJetzt()
{
    if (!CardHandle)
        return;
    const TQlibDigital& f = qlibDigital[CommandType];
    uint64_t bits = 0;
    // The 64-bit read needs its own function type for the wide result; calling it through the
    // narrower type would lose the upper inputs.
    if (f.pins == 64)
        bits = QlibEntry<qlib::ReadDI64>(f.lesen)(CardHandle, uint32_t(aChannel), uint32_t(aMode));
    else
        bits = QlibEntry<qlib::ReadDI>(f.lesen)(CardHandle, uint32_t(aChannel), uint32_t(aMode));
    // After an error the bits are dropped and the pins keep their last state.
    if (!fehlgeschlagen(qlibLeseName[CommandType]))
        DaqBitsSetzen(*this, bits);
    // Reached after a failed read too, so a failing card does not make the step run without a
    // pause.
    mySleep(10);
}

TQuancom_DOUTPort::TQuancom_DOUTPort(TQuancomInterface& t) : TQuancomPort(t)
{
    Name = QStringLiteral("DOUT");
    KanalArt = TKanalArt::Digital;
    SetCommandType(1);
}

bool TQuancom_DOUTPort::SetCommandType(int32_t typ)
{
    if (!TQuancomPort::SetCommandType(typ))
        return false;
    DaqDigitalPins(*this, qlibDigital[typ].pins, "DOUT", "DO", pdOutput);
    return true;
}

void TQuancom_DOUTPort::PinAnzahlBereich(int& minAnzahl, int& maxAnzahl) const
{
    minAnzahl = 1;
    maxAnzahl = 64;
}

void TQuancom_DOUTPort::SimStart()
{
    TQuancomPort::SimStart();
    // Forces a write in the first step of the run. Without it, a mask equal to the last one of the
    // previous run, such as 0 with all pins low, would not be sent.
    WertUnbekannt = true;
}

void TQuancom_DOUTPort::MachEsJetzt()
{
    if (!CardHandle)
        return;
    const uint64_t maske = DaqPinMaske(*this);
    // The mask carries all the pins at once, so a change of one pin rewrites the whole group.
    if (WertUnbekannt || maske != WriteValueAlt) {
        const TQlibDigital& f = qlibDigital[CommandType];
        // The 64-bit write takes the mask as two 32-bit halves, low half first: the mask
        // 0x0000000100000002 is passed as 2 and then 1.
        if (f.pins == 64)
            QlibEntry<qlib::WriteDO64>(f.schreiben)(CardHandle, uint32_t(aChannel), uint32_t(maske),
                                                     uint32_t(maske >> 32), uint32_t(aMode));
        else
            QlibEntry<qlib::WriteDO>(f.schreiben)(CardHandle, uint32_t(aChannel), uint32_t(maske), uint32_t(aMode));
        if (!fehlgeschlagen(qlibSchreibName[CommandType])) { // a failed write is tried again
            WriteValueAlt = maske;
            WertUnbekannt = false;
        }
    }
    // Outside the comparison, so the step pauses even when nothing had to be written.
    mySleep(10);
}

TQuancom_DAPort::TQuancom_DAPort(TQuancomInterface& t) : TQuancomPort(t)
{
    Name = QStringLiteral("DA");
    KanalArt = TKanalArt::Analog;
    neuerPin(QStringLiteral("DA"), QStringLiteral("DA"), 0, 5.0L, false)->Direction = pdOutput;
}

void TQuancom_DAPort::SimStart()
{
    TQuancomPort::SimStart();
    // The value compared in the step may stem from an earlier run, so the first step writes
    // whatever the pin shows.
    WertUnbekannt = true;
}

void TQuancom_DAPort::MachEsJetzt()
{
    if (!CardHandle || PinListe.empty())
        return;
    // The pin's value goes to the card as a plain integer, without scaling. It is limited to the
    // int32_t range before rounding so that the cast below cannot overflow.
    const long double v = TPin::Limit(PinListe[0]->GetStatus(), -2147483648.0L, 2147483647.0L);
    const int32_t wert = int32_t(std::llround(double(v)));
    // Compares the rounded values: a pin moving from 2.6 to 3.2 gives 3 both times and causes no
    // write.
    if (WertUnbekannt || wert != WriteValueAlt) {
        QlibEntry<qlib::WriteDA>(qlibWriteDA)(CardHandle, uint32_t(aChannel), wert, uint32_t(aMode));
        bool ok = !fehlgeschlagen("QAPIExtWriteDA");
        // Command type 1 is "WriteDA + LatchDA". The latch is only called after a good write, and
        // it takes the card handle alone, without a channel.
        if (ok && CommandType == 1) {
            QlibEntry<qlib::LatchDA>(qlibLatchDA)(CardHandle);
            ok = !fehlgeschlagen("QAPIExtLatchDA");
        }
        // With latching, both calls must have succeeded. If only the latch failed, the old value
        // stays in place and the next step repeats the write and the latch together.
        if (ok) {
            WriteValueAlt = wert;
            WertUnbekannt = false;
        }
    }
    mySleep(10);
}

TQuancom_ADPort::TQuancom_ADPort(TQuancomInterface& t) : TQuancomPort(t)
{
    Name = QStringLiteral("AD");
    KanalArt = TKanalArt::Analog;
    setIstEingang(true);
    neuerPin(QStringLiteral("AD"), QStringLiteral("AD"), 0, 5.0L, false)->Direction = pdInput;
}

void TQuancom_ADPort::MachEsJetzt()
{
    if (!CardHandle || PinListe.empty())
        return;
    // The integer the library returns becomes the pin's status unscaled; after an error the pin
    // keeps its last value.
    const int32_t wert = QlibEntry<qlib::ReadAD>(qlibReadAD)(CardHandle, uint32_t(aChannel), uint32_t(aMode));
    if (!fehlgeschlagen("QAPIExtReadAD"))
        PinListe[0]->SetStatus(wert);
    mySleep(10);
}

TQuancom_SpecialPort::TQuancom_SpecialPort(TQuancomInterface& t) : TQuancomPort(t)
{
    Name = QStringLiteral("Special Function");
    KanalArt = TKanalArt::Kein;
    // The order is fixed, because MachEsJetzt finds the pins by index: 0 to 2 are the arguments, 3
    // the clock and 4 the result. The first four lead to the card, only the last one back into the
    // circuit.
    const char* const namen[5][2] = {
        {"Job", "JOB"}, {"Param1", "P1"}, {"Param2", "P2"}, {"Clock", "|CLK"}, {"Result", "RES"}};
    for (int i = 0; i < 5; ++i)
        neuerPin(QString::fromLatin1(namen[i][0]), QString::fromLatin1(namen[i][1]), 0, 5.0L, false)->Direction =
            i < 4 ? pdOutput : pdInput;
}

void TQuancom_SpecialPort::MachEsJetzt()
{
    if (!CardHandle || PinListe.size() < 5)
        return;
    TPin& takt = *PinListe[3];
    // Without a falling edge the step ends here, with no library call and no pause.
    if (!DaqFallendeFlanke(takt))
        return;
    // The arguments are read in the step that sees the edge, so changes of Job or the parameters
    // between two edges have no effect. Each is converted with qlibArgMax as its upper limit.
    const int32_t r = QlibEntry<qlib::Special>(qlibSpecial)(CardHandle, DaqArgument(*PinListe[0], qlibArgMax),
                                                            DaqArgument(*PinListe[1], qlibArgMax),
                                                            DaqArgument(*PinListe[2], qlibArgMax));
    // A failed job leaves the result of the last successful one on the pin.
    if (!fehlgeschlagen("QAPIExtSpecial"))
        PinListe[4]->SetStatus(r);
}

// --- components ------------------------------------------------------------------------------

TQuancomInterface::TQuancomInterface()
{
    LoadQlib32Library(); // quietly: the dialog and the start report a missing library
    Name = QStringLiteral("QLIB");
    SetHelpContext(36014);
}

// Called from the constructors of the derived components, since each brings its own port class.
// ThePort is null until then, and the other methods use it without a check. Ownership goes to
// neuerPort; ThePort is only a typed way to reach the port. The component's pin list is collected
// last, when the port's pins exist.
void TQuancomInterface::setzePort(std::unique_ptr<TQuancomPort> port, QStringList funktionen)
{
    ThePort = neuerPort(std::move(port));
    TypeStrings = std::move(funktionen);
    getPinListe();
}

bool TQuancomInterface::CheckDLL() { return BibliothekPruefen(Qlib32Bibliothek(), QStringLiteral("QLIB")); }

void TQuancomInterface::GetRequiredExtFiles(QStringList& FilesRequired)
{
    BibliothekVerlangen(FilesRequired, Qlib32Bibliothek());
}

void TQuancomInterface::SetCommandType(int32_t typ)
{
    // The port rebuilds its own pins; the component must then collect them again. A refused type
    // changes nothing, so the list still fits.
    if (ThePort->SetCommandType(typ))
        getPinListe();
}

void TQuancomInterface::Bibliotheksfehler(const QString& fehler, const char* eintrag)
{
    // The flag is set and the frame is told for each failure, before the test that holds back
    // repeated messages; the pacing of the next step must not depend on whether a message is
    // shown.
    LibFehler = true;
    TIOInterface::AufrufFehlgeschlagen();
    if (!AusfallNeu())
        return;
    // The arg call with three texts fills %1 to %3 in one go; the device number then takes %4, the
    // lowest placeholder left.
    Ausfall(QStringLiteral("#%1").arg(DevNo), SprachText("Die QLIB-Bibliothek meldet bei %1 den Fehler %2 (Karte %3 #%4). Die Eingänge behalten "
                               "ihre Werte.",
                               "The QLIB library reports error %2 in %1 (card %3 #%4). The inputs keep their values.",
                               "La bibliothèque QLIB signale l'erreur %2 dans %1 (carte %3 #%4). Les entrées gardent "
                               "leurs valeurs.")
                        .arg(QString::fromLatin1(eintrag), fehler, QuancomCardTypeName(uint32_t(CardID)))
                        .arg(DevNo));
}

void TQuancomInterface::SimStart()
{
    // Clears what an earlier run left behind, so a missing library leaves the handle at 0 and the
    // component idle.
    CardHandle = 0;
    LibFehler = false;
    fGemeldet = false;
    if (CheckDLL()) {
        // Only reached with the library present, because the entry is taken from it.
        CardHandle = QlibEntry<qlib::OpenCard>(qlibOpenCard)(uint32_t(CardID), uint32_t(DevNo));
        if (!CardHandle && !std::exchange(fGemeldet, true))
            IOWarnung(Name, SprachText("Die Karte %1 #%2 lässt sich nicht öffnen; die Komponente bleibt in diesem Lauf "
                                       "untätig.",
                                       "Card %1 #%2 cannot be opened; the component stays idle in this run.",
                                       "La carte %1 #%2 ne peut pas être ouverte ; le composant reste inactif pendant "
                                       "cette exécution.")
                                .arg(QuancomCardTypeName(uint32_t(CardID)))
                                .arg(DevNo));
    }
    // The port works with its own copy of the handle, set before the base class starts. After a
    // failed open it is 0 and the port's step returns at once.
    ThePort->CardHandle = CardHandle;
    TIOInterface::SimStart();
}

void TQuancomInterface::SimStop()
{
    // The base class stops first, while the handle is still open. After closing, both copies are
    // cleared so that no later step can use the closed handle.
    TIOInterface::SimStop();
    if (Qlib32Loaded() && CardHandle)
        QlibEntry<qlib::CloseCard>(qlibCloseCard)(CardHandle);
    CardHandle = 0;
    ThePort->CardHandle = 0;
}

int TQuancomInterface::DoKonfigDlg()
{
    CheckDLL(); // only the message: the dialog opens without the library
    return TIOInterface::DoKonfigDlg();
}

void TQuancomInterface::getKonfigData()
{
    TIOInterface::getKonfigData();
    auto* dlg = dynamic_cast<TPropDialog*>(KonfigDlg.get());
    if (!dlg)
        return;
    // The row index is the card type number itself, because the combo box is bound to CardID. All
    // 256 rows are therefore needed, matching the range 0 to 255 accepted by readFromStream.
    static const QStringList kartenNamen = [] {
        QStringList l;
        for (uint32_t i = 0; i < 256; ++i)
            l << QString::number(i) + QStringLiteral(" = ") + QuancomCardTypeName(i);
        return l;
    }();
    static const QStringList geraete = [] {
        QStringList l;
        for (int i = 0; i < 16; ++i)
            l << QStringLiteral("Device #") + QString::number(i);
        return l;
    }();
    TPropSheet& s = dlg->PropScrollBox();
    s.AddCaptionProp(QStringLiteral("QUANCOM QLIB"));
    dlg->PinPortListe = &PortListe;
    if (MitKanal()) {
        // The function is edited in a copy, because a change has to pass through SetCommandType to
        // rebuild the pins. The card, device, channel and mode need no such step and are bound
        // directly.
        TypeInt = ThePort->CommandType;
        s.AddComboProp(Translate(QStringLiteral("Funktion")), &TypeInt, TypeStrings, 200);
        s.AddCaptionProp(Translate(QStringLiteral("Parameter")) + QStringLiteral(" (QLIB)"));
    }
    s.AddComboProp(QStringLiteral("CardID"), &CardID, kartenNamen, 200);
    s.AddComboProp(QStringLiteral("DevNo"), &DevNo, geraete, 200);
    if (MitKanal()) {
        s.AddSpinProp(QStringLiteral("Channel"), &ThePort->aChannel, 0, 255, 50);
        s.AddSpinProp(QStringLiteral("Mode"), &ThePort->aMode, 0, 255, 50);
        s.AddCaptionProp(Translate(QStringLiteral("Optionen")));
    }
    BibliothekZeile.Hinzufuegen(s, Qlib32Bibliothek());
}

void TQuancomInterface::setKonfigData()
{
    TIOInterface::setKonfigData();
    BibliothekZeile.Uebernehmen(Qlib32Bibliothek(), Name, Simulieren);
    // A component without channel and mode was not offered the function either, so TypeInt holds
    // no choice to apply.
    if (MitKanal())
        SetCommandType(TypeInt);
}

void TQuancomInterface::writeToStream(TWriter& w)
{
    TIOInterface::writeToStream(w);
    w.WriteInteger(CardID);
    w.WriteInteger(DevNo);
    // The order of the fields is the record's format and must match readFromStream. The type is
    // written for each component, channel and mode only where MitKanal is true, so changing
    // MitKanal for a component changes its record.
    w.WriteInteger(ThePort->CommandType);
    if (MitKanal()) {
        w.WriteInteger(ThePort->aChannel);
        w.WriteInteger(ThePort->aMode);
    }
}

void TQuancomInterface::readFromStream(TReader& r)
{
    TIOInterface::readFromStream(r);
    const int32_t karte = r.ReadInteger();
    const int32_t nummer = r.ReadInteger();
    const int32_t typ = r.ReadInteger();
    // The card type names a row of the name list and the function one of the pin layouts.
    if (karte < 0 || karte > 255 || nummer < 0 || nummer > 0xFFFF || typ < 0 || typ >= ThePort->FunktionAnzahl())
        throw EReadError(QStringLiteral("%1: %2, CardID %3, DevNo %4, Typ %5")
                             .arg(QString::fromUtf8(SInvalidPropertyValue), Name)
                             .arg(karte)
                             .arg(nummer)
                             .arg(typ));
    CardID = karte;
    DevNo = nummer;
    if (MitKanal()) {
        ThePort->aChannel = r.ReadInteger();
        ThePort->aMode = r.ReadInteger();
    }
    // Cannot be refused here, as the type was checked above; it also rebuilds the pins for the
    // stored function.
    SetCommandType(typ);
}

void TQuancomInterface::writeToIni(platform::IniFile& f, const QString& s)
{
    f.writeString(s, QStringLiteral("Name"), Name);
    // Only the name and the device number go into the ini file, the number as hexadecimal text.
    // Card type, function, channel and mode are kept in the stream alone.
    f.writeString(s, QStringLiteral("Device"), HexWord4(DevNo));
}

void TQuancomInterface::readFromIni(platform::IniFile& f, const QString& s)
{
    DevNo = HexTextToWord(f.readString(s, QStringLiteral("Device"), QStringLiteral("0000")));
}

TQuancom_ReadDI::TQuancom_ReadDI()
{
    Name = QStringLiteral("QLIB - Read Digital Inputs");
    setzePort(std::make_unique<TQuancom_DINPort>(*this),
              {"ReadDI1", "ReadDI8", "ReadDI16", "ReadDI32", "ReadDI64"});
}

TQuancom_WriteDO::TQuancom_WriteDO()
{
    Name = QStringLiteral("QLIB - Write Digital Outputs");
    setzePort(std::make_unique<TQuancom_DOUTPort>(*this),
              {"WriteDO1", "WriteDO8", "WriteDO16", "WriteDO32", "WriteDO64"});
}

TQuancom_WriteDA::TQuancom_WriteDA()
{
    Name = QStringLiteral("QLIB - Write Analogue Output");
    // The position in the list is the command type: the second entry is type 1, which the port's
    // step tests before latching.
    setzePort(std::make_unique<TQuancom_DAPort>(*this), {"WriteDA", "WriteDA + LatchDA"});
}

TQuancom_ReadAD::TQuancom_ReadAD()
{
    Name = QStringLiteral("QLIB - Read Analogue Input");
    setzePort(std::make_unique<TQuancom_ADPort>(*this), {"ReadAD"});
}

TQuancom_SpecialFunc::TQuancom_SpecialFunc()
{
    Name = QStringLiteral("QLIB - Special Function");
    // MitKanal is false for this component, so its dialog shows no function, channel or mode, and
    // the port's call passes none of them.
    setzePort(std::make_unique<TQuancom_SpecialPort>(*this), {QStringLiteral("Special")});
}
