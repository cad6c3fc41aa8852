/*
 * Binds the CH341 library once for all its drivers and turns falling Clock edges into single
 * library calls. SimStart opens the device, MachEsJetzt watches Clock, Aufruf reads the parameter
 * pins, calls the chosen entry and writes the result pins, and SimStop closes the device again.
 * The function index ties together the dialog list, the stored project and the switch in Aufruf,
 * so their order must stay the same. Text and data pass through one work buffer, which is cleared
 * before each call.
 */
#include "drivers/usb/ch341.h"

#include "base/propdialog.h"
#include "base/translate.h"
#include "base/typedstream.h"
#include "drivers/serial/driverhelpers.h"
#include "platform/ansicodepage.h"

#include <QString>
#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// A name's position is its slot in TCh341Eintrag. A swapped pair would still bind, but the entry
// would then be called with another function's signature.
const char* const ch341Namen[ch341EintragAnzahl] = {
    "CH341OpenDevice",    "CH341CloseDevice",  "CH341MemWriteAddr0", "CH341MemWriteAddr1", "CH341MemReadAddr0",
    "CH341MemReadAddr1",  "CH341EppReadData",  "CH341EppWriteData",  "CH341EppReadAddr",   "CH341EppWriteAddr",
    "CH341EppSetAddr",    "CH341GetStatus",    "CH341GetInput",      "CH341SetOutput",     "CH341Set_D5_D0",
    "CH341StreamI2C",     "CH341ReadI2C",      "CH341WriteI2C",      "CH341ReadEEPROM",    "CH341WriteEEPROM",
    "CH341SetStream",     "CH341BitStreamSPI", "CH341StreamSPI4",    "CH341StreamSPI3",
};

// Pin indices of the port.
enum : int { pinWa, pinWb, pinWc, pinWd, pinW1, pinClock, pinRa, pinRb, pinRc, pinRd, pinR1, pinError };

// A pin value rounded to the nearest whole number (ties to even), as 64 bits; 0 when not finite.
int64_t ch341Ganz(const TPin& p)
{
    // A value halfway between two numbers goes to the even one: 2.5 gives 2 and 3.5 gives 4.
    const long double v = p.GetStatus();
    if (!std::isfinite(v))
        return 0;
    const long double r = std::nearbyint(v);
    // Converting a floating value outside the range of int64_t is undefined, so values are caught
    // at 9.0e18, just inside the limit of about 9.22e18.
    if (r >= 9.0e18L)
        return INT64_MAX;
    if (r <= -9.0e18L)
        return INT64_MIN;
    return int64_t(r);
}

// A length from a pin, never below 0 nor above `grenze`.
uint32_t ch341Laenge(const TPin& p, size_t grenze) { return uint32_t(std::clamp<int64_t>(ch341Ganz(p), 0, int64_t(grenze))); }

// The entries of functions 0 .. 7, the block transfers.
constexpr TCh341Eintrag ch341BlockEintrag[8] = {ch341MemWriteAddr0, ch341MemWriteAddr1, ch341MemReadAddr0,
                                                ch341MemReadAddr1,  ch341EppWriteData,  ch341EppWriteAddr,
                                                ch341EppReadData,   ch341EppReadAddr};

// A call's result; a failed call has the frame pace the driver's next step.
bool ch341Ok(int32_t r)
{
    // Only the low byte decides: 0x01 is a success, while 0x100 counts as a failure although it is
    // not zero.
    if ((r & 0xFF) != 0) [[likely]]
        return true;
    TIOInterface::AufrufFehlgeschlagen();
    return false;
}

} // namespace

platform::VendorLibrary& Ch341Bibliothek()
{
    // Built on the first call and shared from then on, so one load or unload holds for every CH341
    // driver in the program.
    static platform::VendorLibrary lib(Ch341LibName, ch341Namen);
    return lib;
}

bool LoadCh341Library() { return Ch341Bibliothek().load(); }
bool Ch341Loaded() { return Ch341Bibliothek().isLoaded(); }
void UnloadCh341Library() { Ch341Bibliothek().unload(); }

void TCH341Interface::GetRequiredExtFiles(QStringList& FilesRequired)
{
    // Several drivers may add to the same list; the check keeps the library's name in it once.
    const QString name = QString::fromLatin1(Ch341LibName);
    if (!FilesRequired.contains(name))
        FilesRequired << name;
}

TCH341APort::TCH341APort()
{
    Name = Translate(QStringLiteral("Parameter"));
    KanalArt = TKanalArt::Kein; // a bus transfer's parameters and data
    // The rows stand in the order of the pin enum, because MachEsJetzt and Aufruf reach the pins
    // by index. A new pin needs its place in both.
    const char* const namen[12][2] = {{"wa", "wa"}, {"wb", "wb"}, {"wc", "wc"},     {"wd", "wd"},
                                      {"$w1", "$w"}, {"Clock", "|CLK"}, {"ra", "ra"}, {"rb", "rb"},
                                      {"rc", "rc"},  {"rd", "rd"},  {"$r1", "$r"},  {"Error", "ERR"}};
    for (int i = 0; i < 12; ++i) {
        TPin* p = neuerPin(QString::fromLatin1(namen[i][0]), QString::fromLatin1(namen[i][1]), 0, 5.0L, false);
        // The split follows the enum: Clock, index 5, is the last output, and ra, index 6, the
        // first input.
        p->Direction = i < 6 ? pdOutput : pdInput;
    }
}

const QStringList& TCH341A::FunktionsNamen()
{
    // The index in this list is what FunctionType holds and what a project stores, so moving an
    // entry would change the function of existing projects. The order differs from the library
    // slots (EPPWriteData is 4 here), which is why Aufruf maps the block transfers through
    // ch341BlockEintrag.
    static const QStringList namen = {
        QStringLiteral("MemWriteAddr0"), QStringLiteral("MemWriteAddr1"), QStringLiteral("MemReadAddr0"),
        QStringLiteral("MemReadAddr1"),  QStringLiteral("EPPWriteData"),  QStringLiteral("EPPWriteAddr"),
        QStringLiteral("EPPReadData"),   QStringLiteral("EPPReadAddr"),   QStringLiteral("EPPSetAddr"),
        QStringLiteral("GetStatus"),     QStringLiteral("GetInput"),      QStringLiteral("SetOutput"),
        QStringLiteral("Set_D5_D0"),     QStringLiteral("StreamI2C"),     QStringLiteral("ReadI2C"),
        QStringLiteral("WriteI2C"),      QStringLiteral("ReadEEPROM"),    QStringLiteral("WriteEEPROM"),
        QStringLiteral("SetStream"),     QStringLiteral("BitStreamSPI"),  QStringLiteral("StreamSPI4"),
        QStringLiteral("StreamSPI3"),
    };
    return namen;
}

TCH341A::TCH341A()
{
    LoadCh341Library(); // quietly: the dialog and the start report a missing library
    Name = QStringLiteral("CH341A");
    // The port list takes the ownership; CH341APort is just a pointer for quick access to the
    // pins.
    CH341APort = neuerPort(std::make_unique<TCH341APort>());
    getPinListe();
}

bool TCH341A::CheckDLL()
{
    if (LoadCh341Library())
        return true;
    ShowDriverRequiredMessage(QStringLiteral("CH341A"), Ch341Bibliothek());
    return false;
}

int TCH341A::DoKonfigDlg()
{
    CheckDLL();
    return TCH341Interface::DoKonfigDlg();
}

void TCH341A::getKonfigData()
{
    TCH341Interface::getKonfigData();
    CheckDLL(); // reported, yet the dialog opens
    auto* dlg = dynamic_cast<TPropDialog*>(KonfigDlg.get());
    if (!dlg)
        return;
    dlg->PinPortListe = &PortListe;
    // The combo row edits this copy, and FunctionType changes only when setKonfigData takes it
    // over.
    fFunktionInt = int32_t(FunctionType);
    TPropSheet& s = dlg->PropScrollBox();
    s.AddSpinProp(Translate(QStringLiteral("Gerät")), &BasisInt, 0, 255, 60);
    s.AddComboProp(Translate(QStringLiteral("Funktion")), &fFunktionInt, FunktionsNamen(), 250);
    s.AddCheckProp(SprachText("EEPROM schreiben erlauben", "Allow EEPROM writes", "Autoriser l´écriture de l´EEPROM"),
                  &EEPROMSchreibenErlaubt);
    BibliothekZeile.Hinzufuegen(s, Ch341Bibliothek());
}

void TCH341A::setKonfigData()
{
    BasisAdresse = BasisInt;
    // An index outside 0 .. 21 leaves the function chosen before in place.
    if (fFunktionInt >= 0 && fFunktionInt < FunktionAnzahl)
        FunctionType = uint32_t(fFunktionInt);
    TCH341Interface::setKonfigData();
    BibliothekZeile.Uebernehmen(Ch341Bibliothek(), Name, Simulieren);
    getPinListe();
    SetBasisAdresse();
}

void TCH341A::SetBasisAdresse()
{
    // Limited to the range of the dialog's spin row before the base class works with it: 300
    // becomes 255 and -1 becomes 0.
    BasisAdresse = std::clamp(BasisAdresse, 0, 255);
    TCH341Interface::SetBasisAdresse();
}

void TCH341A::SimStart()
{
    if (!CheckDLL())
        return; // stays stopped: the steps do nothing
    // The device index is the port's address, here as in SimStop and MachEsJetzt. All three must
    // use the same one, or the run would work on or close another device than it opened.
    Ch341Entry<ch341::Geraet>(ch341OpenDevice)(uint32_t(CH341APort->BasisAdresse));
    fGeoeffnet = true;
    TCH341Interface::SimStart();
}

void TCH341A::SimStop()
{
    TCH341Interface::SimStop();
    // Without the library the entry is null, so it must still be bound for the close. Clearing the
    // flag afterwards keeps a second stop from closing again.
    if (fGeoeffnet && Ch341Loaded())
        Ch341Entry<ch341::Geraet>(ch341CloseDevice)(uint32_t(CH341APort->BasisAdresse));
    fGeoeffnet = false;
}

void TCH341A::writeToStream(TWriter& w)
{
    TCH341Interface::writeToStream(w);
    w.WriteInteger(int32_t(FunctionType));
}

void TCH341A::readFromStream(TReader& r)
{
    TCH341Interface::readFromStream(r);
    // The index is taken as stored. One that names no function, such as -1, which becomes
    // 4294967295, ends in the default branch of Aufruf and sets the Error pin.
    FunctionType = uint32_t(r.ReadInteger());
    SetBasisAdresse();
}

void TCH341A::MachEsJetzt()
{
    // An unbound library yields null entries, so no call may start without this test.
    if (!SimGestartet || !Ch341Loaded())
        return;
    TPin& clock = *CH341APort->PinListe[pinClock];
    // Exactly 2.5 counts as high. From a low start, the levels 0, 5, 5, 0 lead to one call, at the
    // last step.
    const bool hoch = clock.GetStatus() >= 2.5L;
    if (hoch == clock.AltBoolStatus)
        return;
    // The rising edge is remembered too, though it calls nothing; without it the next falling edge
    // would look like no change.
    clock.AltBoolStatus = hoch;
    if (hoch)
        return;
    const bool ok = Aufruf(uint32_t(CH341APort->BasisAdresse));
    // Error keeps its level until the next falling edge, and a successful call clears it.
    CH341APort->PinListe[pinError]->setBoolStatus(!ok);
}

// Runs the selected function with the pins as parameters. The result pins are written only after a
// successful call, so after a failure they still show the previous result.
bool TCH341A::Aufruf(uint32_t index)
{
    auto& pins = CH341APort->PinListe;
    const TPin& wa = *pins[pinWa];
    const TPin& wb = *pins[pinWb];
    const TPin& wc = *pins[pinWc];
    // Leftovers of an earlier call would otherwise go out with this one or show up in its result.
    fPuffer.fill(0);
    uint8_t* puffer = fPuffer.data();

    // The text parameter in the work buffer (8-bit code page, zero after it); writes never send
    // more than it holds.
    size_t textLaenge = 0;
    auto textInPuffer = [&] {
        const QByteArray t = platform::toAnsi(pins[pinW1]->StringStatus);
        // A longer text is cut to 1001 bytes; the buffer has 1002, so the last one stays zero.
        textLaenge = std::min(size_t(t.size()), PufferGroesse);
        std::memcpy(puffer, t.constData(), textLaenge);
    };
    auto r1 = [&](size_t n) {
        // The length is limited to the buffer, so a large count cannot read past its end.
        pins[pinR1]->StringStatus = platform::fromAnsi(reinterpret_cast<const char*>(puffer), qsizetype(std::min(n, PufferGroesse)));
    };
    auto statusNachPins = [&](uint32_t s) {
        // Lowest byte first: 0x0012ABCD puts 205 on ra, 171 on rb, 18 on rc and 0 on rd, and the
        // text pin shows 0012ABCD. The loop relies on ra .. rd being neighbours in the enum.
        for (int i = 0; i < 4; ++i)
            pins[size_t(pinRa + i)]->SetStatus((s >> (8 * i)) & 0xFF);
        pins[pinR1]->StringStatus = QStringLiteral("%1").arg(s, 8, 16, QLatin1Char('0')).toUpper();
    };

    switch (FunctionType) {
    case 0: case 1: case 4: case 5: { // memory and EPP writes
        textInPuffer();
        // The text's length is the upper limit: with the text abc, a wa of 10 sends 3 bytes and a
        // wa of 2 sends 2.
        uint32_t n = ch341Laenge(wa, textLaenge);
        return ch341Ok(Ch341Entry<ch341::Block>(ch341BlockEintrag[FunctionType])(index, puffer, &n));
    }
    case 2: case 3: case 6: case 7: { // memory and EPP reads
        // The library overwrites n with the count it has done, so the wanted length is kept apart
        // and limits what is shown.
        const uint32_t gewollt = ch341Laenge(wa, PufferGroesse);
        uint32_t n = gewollt;
        if (!ch341Ok(Ch341Entry<ch341::Block>(ch341BlockEintrag[FunctionType])(index, puffer, &n)))
            return false;
        r1(std::min(n, gewollt));
        return true;
    }
    case 8:
        return ch341Ok(Ch341Entry<ch341::Byte>(ch341EppSetAddr)(index, wa.Status_to_Byte()));
    case 9: case 10: {
        uint32_t s = 0;
        if (!ch341Ok(Ch341Entry<ch341::Status>(FunctionType == 9 ? ch341GetStatus : ch341GetInput)(index, &s)))
            return false;
        statusNachPins(s);
        return true;
    }
    case 11:
        // The casts to 32 bits wrap: -1 on a pin becomes 0xFFFFFFFF, all bits set.
        return ch341Ok(Ch341Entry<ch341::SetOutput>(ch341SetOutput)(index, uint32_t(ch341Ganz(wa)), uint32_t(ch341Ganz(wb)),
                                                                      uint32_t(ch341Ganz(wc))));
    case 12:
        return ch341Ok(Ch341Entry<ch341::SetD5D0>(ch341Set_D5_D0)(index, uint32_t(ch341Ganz(wa)), uint32_t(ch341Ganz(wb))));
    case 13: {
        // The text goes out from a buffer of its own, the answer comes into the work buffer.
        textInPuffer();
        std::array<uint8_t, PufferGroesse + 1> senden{};
        std::memcpy(senden.data(), puffer, textLaenge);
        // Without this the outgoing text would still stand behind an answer shorter than nLesen.
        std::memset(puffer, 0, PufferGroesse);
        const uint32_t nSenden = ch341Laenge(wa, textLaenge);
        const uint32_t nLesen = ch341Laenge(wb, PufferGroesse);
        if (!ch341Ok(Ch341Entry<ch341::StreamI2C>(ch341StreamI2C)(index, nSenden, senden.data(), nLesen, puffer)))
            return false;
        r1(nLesen);
        return true;
    }
    case 14: {
        if (!ch341Ok(Ch341Entry<ch341::ReadI2C>(ch341ReadI2C)(index, wa.Status_to_Byte(), wb.Status_to_Byte(), puffer)))
            return false;
        r1(1);
        // The byte read appears twice, as a character on the text pin and as a number on ra.
        pins[pinRa]->SetStatus(puffer[0]);
        return true;
    }
    case 15:
        return ch341Ok(Ch341Entry<ch341::WriteI2C>(ch341WriteI2C)(index, wa.Status_to_Byte(), wb.Status_to_Byte(),
                                                                    wc.Status_to_Byte()));
    case 16: {
        const uint32_t n = ch341Laenge(wc, PufferGroesse);
        if (!ch341Ok(Ch341Entry<ch341::Eeprom>(ch341ReadEEPROM)(index, wa.Status_to_Byte(), uint32_t(ch341Ganz(wb)), n, puffer)))
            return false;
        r1(n);
        return true;
    }
    case 17: {
        // Refused before anything reaches the library; the circuit sees it as a set Error pin.
        if (!EEPROMSchreibenErlaubt)
            return false;
        textInPuffer();
        // No padding is written: with a text of 4 characters a wc of 16 still writes 4 bytes.
        const uint32_t n = ch341Laenge(wc, textLaenge);
        return ch341Ok(Ch341Entry<ch341::Eeprom>(ch341WriteEEPROM)(index, wa.Status_to_Byte(), uint32_t(ch341Ganz(wb)), n, puffer));
    }
    case 18:
        return ch341Ok(Ch341Entry<ch341::Wort>(ch341SetStream)(index, uint32_t(ch341Ganz(wa))));
    case 19: {
        // At most the length's characters of the text go in; the rest of the buffer stays zero.
        textInPuffer();
        // The answer replaces the sent bytes in the same buffer, so the length may exceed the
        // text. With the text ab, a wa of 8 sends both characters and six zeros and shows 8 bytes;
        // a wa of 1 clears the b and sends one.
        const uint32_t n = ch341Laenge(wa, PufferGroesse);
        std::memset(puffer + std::min<size_t>(n, textLaenge), 0, PufferGroesse - std::min<size_t>(n, textLaenge));
        if (!ch341Ok(Ch341Entry<ch341::BitStreamSPI>(ch341BitStreamSPI)(index, n, puffer)))
            return false;
        r1(n);
        return true;
    }
    case 20: case 21: {
        // The length comes from wb here, as wa carries the chip select.
        const uint32_t n = ch341Laenge(wb, PufferGroesse);
        if (!ch341Ok(Ch341Entry<ch341::StreamSPI>(FunctionType == 20 ? ch341StreamSPI4 : ch341StreamSPI3)(
                index, uint32_t(ch341Ganz(wa)), n, puffer)))
            return false;
        r1(n);
        return true;
    }
    default:
        return false; // no such function
    }
}
