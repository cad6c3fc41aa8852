/*
 * Runs a Quancom USB module as a component with a single port of eight pins, either relays or
 * inputs. The module type decides the pins, their direction and the library call: relays are
 * written as one byte when it changes, inputs are read in each step. SimStart opens the module and
 * copies its handle into the port; SimStop first resets the port through that handle, then closes
 * it. The type is held by the component and the port alike, so it has to be changed through the
 * component's SetDeviceType, which also renews the pin list.
 */
#include "drivers/daq/quancomusb.h"

#include "base/propdialog.h"
#include "base/translate.h"
#include "base/typedstream.h"
#include "drivers/daq/qlib32.h"
#include "hardware/bytelist.h"
#include "platform/inifile.h"

#include <utility>

namespace {

// Every type not named here is treated as an input module, in the pin layout as well as in the
// step.
bool quancomUsbRelais(TQuancomDeviceType t) { return t == qdUSBREL8 || t == qdUSBREL8LC; }

} // namespace

TQuancom_USBREL8_DOutPort::TQuancom_USBREL8_DOutPort(TQuancom_USBREL8& treiber) : fTreiber(treiber)
{
    // The owning component is still under construction at this point; its reference is only
    // stored, and the pins are built without using it.
    SetDeviceType(qdUSBREL8);
}

void TQuancom_USBREL8_DOutPort::SetDeviceType(TQuancomDeviceType typ)
{
    DevType = typ;
    // The old pins go first, otherwise a change of type would add eight pins to the existing
    // eight. The component has to collect its pin list again afterwards.
    loeschePinListe();
    const bool relais = quancomUsbRelais(typ);
    // Set before the loop, because the names of the relay pins are made from it.
    Name = relais ? Translate(QStringLiteral("Relais")) : QStringLiteral("Opto IN");
    setIstEingang(!relais);
    KanalArt = relais ? TKanalArt::Relais : TKanalArt::Digital;
    for (int i = 1; i <= 8; ++i) {
        TPin* p = relais ? neuerPin(Name + QString::number(i), QStringLiteral("R%1").arg(i), 0, 5.0L, false)
                         : neuerPin(QStringLiteral("Opto IN%1").arg(i), QStringLiteral("IN%1").arg(i), 0, 5.0L, false);
        p->Direction = relais ? pdOutput : pdInput;
    }
}

void TQuancom_USBREL8_DOutPort::SimStart()
{
    TIOPort::SimStart();
    // The relay byte lies between 0 and 255, so -1 never matches and the first step writes even a
    // 0.
    PortStatusAlt = -1;
}

void TQuancom_USBREL8_DOutPort::MachEsJetzt()
{
    if (!CardHandle)
        return;
    if (quancomUsbRelais(DevType)) {
        const int32_t w = getPortWord() & 0xFF;
        // An unchanged byte ends the step without a library call and without the pause below.
        if (w == PortStatusAlt)
            return;
        QlibEntry<qlib::WriteDO>(qlibWriteDO8)(CardHandle, 0, uint32_t(w), 0);
        QString text;
        // The error is fetched straight after the write. PortStatusAlt only changes on success, so
        // after a failure the comparison above still sees a difference.
        if (const uint32_t code = QlibLetzterFehler(&text))
            fTreiber.Bibliotheksfehler(QlibFehlerText(code, text), "QAPIExtWriteDO8"); // tried again in the next step
        else {
            PortStatusAlt = w;
            TIOInterface::AufrufGelungen();
        }
    } else {
        // Inputs have no comparison with an old value: they are read in each step, and after an
        // error the port word stays as it was.
        const uint32_t w = QlibEntry<qlib::ReadDI>(qlibReadDI8)(CardHandle, 0, 0);
        QString text;
        if (const uint32_t code = QlibLetzterFehler(&text))
            fTreiber.Bibliotheksfehler(QlibFehlerText(code, text), "QAPIExtReadDI8");
        else {
            SetPortWord(uint16_t(w & 0xFF));
            TIOInterface::AufrufGelungen();
        }
    }
    mySleep(10);
}

void TQuancom_USBREL8_DOutPort::reset()
{
    // Without an open module even the base class reset is skipped.
    if (!CardHandle)
        return;
    TIOPort::reset();
    MachEsJetzt(); // the relays drop while the module is still open
}

TQuancom_USBREL8::TQuancom_USBREL8()
{
    Name = QStringLiteral("Quancom");
    SetHelpContext(37000);
    // The port must exist before SetDeviceType, which uses ThePort without a check.
    ThePort = neuerPort(std::make_unique<TQuancom_USBREL8_DOutPort>(*this));
    SetDeviceType(qdUSBREL8);
}

bool TQuancom_USBREL8::CheckDLL() { return BibliothekPruefen(Qlib32Bibliothek(), QStringLiteral("Quancom")); }

void TQuancom_USBREL8::GetRequiredExtFiles(QStringList& FilesRequired)
{
    BibliothekVerlangen(FilesRequired, Qlib32Bibliothek());
}

void TQuancom_USBREL8::SetDeviceType(TQuancomDeviceType typ)
{
    fDeviceType = typ;
    // The port replaces its pins here, so the list collected next must come after it.
    ThePort->SetDeviceType(typ);
    getPinListe();
}

void TQuancom_USBREL8::Bibliotheksfehler(const QString& fehler, const char* eintrag)
{
    LibFehler = true;
    TIOInterface::AufrufFehlgeschlagen();
    if (!AusfallNeu())
        return;
    // The first arg call fills %1 and %2 together; the card number then takes %3.
    Ausfall(QStringLiteral("#%1").arg(BasisAdresse), SprachText("Die QLIB-Bibliothek meldet bei %1 den Fehler %2 (Karte #%3). Die Eingänge behalten ihre "
                               "Werte.",
                               "The QLIB library reports error %2 in %1 (card #%3). The inputs keep their values.",
                               "La bibliothèque QLIB signale l'erreur %2 dans %1 (carte #%3). Les entrées gardent "
                               "leurs valeurs.")
                        .arg(QString::fromLatin1(eintrag), fehler)
                        .arg(BasisAdresse));
}

void TQuancom_USBREL8::SimStart()
{
    CardHandle = 0;
    LibFehler = false;
    fGemeldet = false;
    if (CheckDLL()) {
        // The type is the index into DeviceID: qdUSBOPTO8, the third type, opens card type 65.
        // BasisAdresse serves as the number of the module.
        CardHandle = QlibEntry<qlib::OpenCard>(qlibOpenCard)(DeviceID[fDeviceType], uint32_t(BasisAdresse));
        if (!CardHandle && !std::exchange(fGemeldet, true))
            IOWarnung(Name, SprachText("Das Modul %1 #%2 wurde nicht gefunden; es bleibt in diesem Lauf untätig.",
                                       "Module %1 #%2 was not found; it stays idle in this run.",
                                       "Le module %1 #%2 est introuvable ; il reste inactif pendant cette exécution.")
                                .arg(QuancomCardTypeName(DeviceID[fDeviceType]))
                                .arg(BasisAdresse));
    }
    ThePort->CardHandle = CardHandle;
    TIOInterface::SimStart();
}

void TQuancom_USBREL8::SimStop()
{
    // Has to come before the handle is cleared, because the port's reset does nothing once its
    // handle is 0.
    reset(); // every relay off while the module is still open
    TIOInterface::SimStop();
    if (Qlib32Loaded() && CardHandle)
        QlibEntry<qlib::CloseCard>(qlibCloseCard)(CardHandle);
    CardHandle = 0;
    ThePort->CardHandle = 0;
}

int TQuancom_USBREL8::DoKonfigDlg()
{
    CheckDLL(); // only the message: the dialog opens without the library
    return TIOInterface::DoKonfigDlg();
}

void TQuancom_USBREL8::getKonfigData()
{
    TIOInterface::getKonfigData();
    auto* dlg = dynamic_cast<TPropDialog*>(KonfigDlg.get());
    if (!dlg)
        return;
    // The lists are members and are filled at the first opening only; filling them again would
    // double the rows. This one test covers both lists.
    if (CardStrings.isEmpty()) {
        for (int i = 0; i < 4; ++i)
            CardStrings << Translate(QStringLiteral("Karte")) + QStringLiteral(" #") + QString::number(i);
        // Same order as TQuancomDeviceType, since the row index is cast to the type in
        // setKonfigData.
        TypeStrings << QStringLiteral("USBREL8") << QStringLiteral("USBREL8LC") << QStringLiteral("USBOPTO8")
                    << QStringLiteral("USBOPTO8LC");
    }
    dlg->PinPortListe = &PortListe;
    TPropSheet& s = dlg->PropScrollBox();
    s.AddComboProp(Translate(QStringLiteral("Karte")), &BasisInt, CardStrings, 120);
    TypeInt = fDeviceType;
    s.AddComboProp(Translate(QStringLiteral("Typ")), &TypeInt, TypeStrings, 120);
    BibliothekZeile.Hinzufuegen(s, Qlib32Bibliothek());
}

void TQuancom_USBREL8::setKonfigData()
{
    TIOInterface::setKonfigData();
    BibliothekZeile.Uebernehmen(Qlib32Bibliothek(), Name, Simulieren);
    // BasisInt is the combo box's row; a value outside the four rows leaves the card number as it
    // is.
    if (BasisInt >= 0 && BasisInt < 4)
        BasisAdresse = BasisInt;
    if (TypeInt >= qdUSBREL8 && TypeInt <= qdUSBOPTO8LC)
        SetDeviceType(TQuancomDeviceType(TypeInt));
}

void TQuancom_USBREL8::writeToStream(TWriter& w)
{
    // The module type travels in bits 8 to 15 of the stored card number.
    const int32_t karte = BasisAdresse;
    // Card 3 of type qdUSBOPTO8, which is 2, is stored as 3 + 256 * 2 = 515. The member is changed
    // only for the base class call that writes the record.
    BasisAdresse = (karte & 0xFF) + 256 * fDeviceType;
    TIOInterface::writeToStream(w);
    // The bare number must come back, since SimStart opens the module with it and the next write
    // adds the type again.
    BasisAdresse = karte & 0xFF;
}

void TQuancom_USBREL8::readFromStream(TReader& r)
{
    TIOInterface::readFromStream(r);
    // Undoes the packing: 515 gives type 2 here and card 3 below. A record with a number below 256
    // yields type 0, qdUSBREL8.
    const int32_t typ = (BasisAdresse >> 8) & 0xFF;
    BasisAdresse &= 0xFF;
    // The mask above rules out negative types, so the upper limit is enough. The check protects
    // DeviceID, which the type indexes when a run starts.
    if (typ > qdUSBOPTO8LC)
        throw EReadError(QStringLiteral("%1: Quancom, Typ %2").arg(QString::fromUtf8(SInvalidPropertyValue)).arg(typ));
    SetDeviceType(TQuancomDeviceType(typ));
}

void TQuancom_USBREL8::writeToIni(platform::IniFile& f, const QString& s)
{
    f.writeString(s, QStringLiteral("Name"), Name);
    // The module type is not part of the ini entry; reading it back changes only the card number.
    f.writeString(s, QStringLiteral("Device"), HexWord4(BasisAdresse));
}

void TQuancom_USBREL8::readFromIni(platform::IniFile& f, const QString& s)
{
    BasisAdresse = HexTextToWord(f.readString(s, QStringLiteral("Device"), QStringLiteral("0000")));
}
