// A vendor call that fails is tried again at the frame's pace, whatever the driver: stepped as a
// run steps it, once a millisecond of a test clock, a driver whose library fails asks it no more
// often than while the library serves it, and in no more steps than the frame's pause allows.
// One row per driver class: how to build it, what makes its stand-in fail, which entry is counted.

#include "drivers/daq/cbw32.h"
#include "drivers/daq/delib.h"
#include "drivers/daq/etdl.h"
#include "drivers/daq/labjacku12.h"
#include "drivers/daq/labjackud.h"
#include "drivers/daq/me8254.h"
#include "drivers/daq/meids.h"
#include "drivers/daq/meilhaus.h"
#include "drivers/daq/meport.h"
#include "drivers/daq/openlayers.h"
#include "drivers/daq/pmd1008.h"
#include "drivers/daq/qlib32.h"
#include "drivers/daq/quancom.h"
#include "drivers/daq/quancomusb.h"
#include "drivers/daq/ulfunktion.h"
#include "drivers/daq/visa.h"
#include "drivers/modules/relvo9.h"
#include "drivers/serial/portio.h"
#include "drivers/serial/ports/k8000.h"
#include "drivers/usb/ch341.h"
#include "drivers/usb/cp2110.h"
#include "drivers/usb/easybus.h"
#include "drivers/usb/elvusb.h"
#include "drivers/usb/ftdi.h"
#include "drivers/usb/ftdimodule.h"
#include "drivers/usb/hygrosensusb.h"
#include "drivers/usb/iowarrior.h"
#include "drivers/usb/phidgets.h"
#include "drivers/usb/velleman.h"
#include "hardware/geraetesuche.h"
#include "hardware/iointerface.h"
#include "hardware/treiberklassen.h"
#include "platform/portaccess.h"
#include "platform/vendorlib.h"
#include "tests/drivers/usb/ftdi_testhelper.h"
#include "tests/drivers/usb/usb_testhelper.h"
#include "tests/support/schreitendeuhr.h"
#include "tests/support/standin.h"

#include <QSet>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <thread>
#include <utility>

using standin::hub;

namespace {

// Binds a family's library (or libraries) to a stand-in; an empty path unbinds it again.
using Binden = void (*)(const QString& pfad);
template <platform::VendorLibrary& (*Bibliothek)()>
void binde(const QString& pfad)
{
    Bibliothek().unload();
    Bibliothek().setPath(pfad);
}
void meBinden(const QString& pfad)
{
    for (int b = 0; b < meBibliothekAnzahl; ++b) {
        MeBibliothek(TMeBibliothek(b)).unload();
        MeBibliothek(TMeBibliothek(b)).setPath(pfad);
    }
    for (TMEBoardType t : {ME1400, ME4600, ME8100}) {
        MeZaehlerBibliothek(t).unload();
        MeZaehlerBibliothek(t).setPath(pfad);
    }
}
// A family of several libraries binds each to its own stand-in (the row names one of them).
QString oderLeer(const QString& pfad, const char* standin)
{
    return pfad.isEmpty() ? QString() : QString::fromUtf8(standin);
}
void vellemanBinden(const QString& pfad)
{
    binde<K8055Bibliothek>(oderLeer(pfad, TESSEL_STANDIN_K8055));
    binde<K8061Bibliothek>(oderLeer(pfad, TESSEL_STANDIN_K8061));
}

void ftdiBinden(const QString& pfad)
{
    // The D2XX library, bound three times: the FTDI modules' and the ELV modules' two.
    binde<FtdiBibliothek>(pfad);
    binde<FtdiBasicBibliothek>(pfad);
    binde<Uio88Bibliothek>(pfad);
    if (pfad.isEmpty()) {
        FtdiDeviceList.clear();
        FtdiDeviceCount = 0;
    }
}
void hygrosensBinden(const QString& pfad)
{
    binde<Usb8ioBibliothek>(oderLeer(pfad, TESSEL_STANDIN_USB8IO));
    binde<Usb32ioBibliothek>(oderLeer(pfad, TESSEL_STANDIN_USB32IO));
    binde<Usb8ioAddBibliothek>(oderLeer(pfad, TESSEL_STANDIN_USB8IOADD));
}

// Settings and the stand-in's devices before a run starts (the script is fresh).
using Einrichten = void (*)(TIOInterface& t);

void mePortAus(TIOInterface& t, char buchstabe)
{
    auto& p = dynamic_cast<TMEPortTreiber&>(t);
    p.PortInt = int(QByteArray("ABCDEF").indexOf(buchstabe));
    p.DirInt = 1;
    p.setKonfigData();
}
void mePortEin(TIOInterface& t, char buchstabe)
{
    auto& p = dynamic_cast<TMEPortTreiber&>(t);
    p.PortInt = int(QByteArray("ABCDEF").indexOf(buchstabe));
    p.DirInt = 0;
    p.setKonfigData();
}
void delibModul(TIOInterface& t, int32_t typ)
{
    hub().setResult(QStringLiteral("DapiOpenModule"), 201);
    auto& d = dynamic_cast<TDEDITECInterface&>(t);
    d.CardID = typ;
    d.DevNo = 1;
}
// A module whose timeout is one minute.
void delibZeitModul(TIOInterface& t)
{
    delibModul(t, 14);
    if (auto* z = dynamic_cast<TDEDITEC_TimeoutPort*>(dynamic_cast<TDEDITECInterface&>(t).ThePort))
        z->TimeOutValue = 60;
}
void etdlGeraet(TIOInterface& t)
{
    auto& e = dynamic_cast<TETDLInterface&>(t);
    e.ThePort->SetzeAdresse(QStringLiteral("10.0.0.7"));
    e.ThePort->RequestDelay = 0;
}
void openLayersBoard(TIOInterface& t)
{
    auto& o = dynamic_cast<TOpenLayerDevice&>(t);
    o.BasisAdresse = 1;
    o.Board.name = "DT9816";
}
void idsAnalog(TIOInterface& t)
{
    hub().setResult(QStringLiteral("meQuerySubdeviceType.0"), ids::AI);
    hub().setResult(QStringLiteral("meQueryNumberChannels.0"), 8);
    usbtest::Dialog dlg(t);
    auto* device = dlg.zeile<TComboProp>(QStringLiteral("Device"));
    device->SetItemIndex(0);
    device->SetItemIndex(1);
    dlg.zeile<TComboProp>(QStringLiteral("Subdevice"))->SetItemIndex(0);
    dlg.schliessen(true);
}
void ch341Eingang(TIOInterface& t) { dynamic_cast<TCH341A&>(t).FunctionType = 10; }
void iowarrior(TIOInterface& t, int produkt)
{
    hub().setResult(QStringLiteral("IowKitGetProductId"), produkt);
    t.BasisAdresse = 1;
}
void ulAnalog(TIOInterface& t)
{
    auto& u = dynamic_cast<TULInterface&>(t);
    u.FunctionPort->setFunctionType(ftAIn);
    u.SetConfig();
}
void meZaehler(TIOInterface& t, TMEBoardType karte)
{
    auto& z = dynamic_cast<TME8254&>(t);
    z.BoardType = karte;
    z.CounterMode = cmNulldurchgang;
    z.CounterNo = 2;
    z.SetBasisAdresse();
}
void cp2110(TIOInterface& t)
{
    hub().setData(QStringLiteral("HidUart_GetString.0"), QByteArray("CP2110 HID USB-to-UART Bridge"));
    hub().setResult(QStringLiteral("HidUart_GetNumDevices.count"), 1);
    t.BasisAdresse = 1;
}
void elvModul(TIOInterface& t, const char* geraet)
{
    hub().setData(QStringLiteral("devices"), geraet);
    hub().setData(QStringLiteral("serials"), "UIO-7");
    t.BasisAdresse = 1;
}
void top16(TIOInterface& t)
{
    hub().setData(QStringLiteral("devices"), "TCTEC TOP16DIO");
    usbtest::ftdiModul("1000", [](const QByteArray&) { return QByteArray("!12AB\r"); });
    auto& m = dynamic_cast<TTop16&>(t);
    m.BasisAdresse = 1;
    m.Channel = 1;
    m.SetRequestType(rqAIN);
}
void csi8(TIOInterface& t)
{
    hub().setData(QStringLiteral("devices"), "ELV CSI 8");
    usbtest::ftdiModul("1000", [](const QByteArray&) { return QByteArray("\x04", 1); });
    t.BasisAdresse = 1;
}
void super4(TIOInterface& t)
{
    hub().setData(QStringLiteral("devices"), "TCTEC USB RELAY");
    t.BasisAdresse = 1;
}
void phidget(TIOInterface& t)
{
    t.BasisAdresse = 5;
    t.DisableProcessMessages = true;
}
// The card with this type and number in slot 2.
void hygrosens(TIOInterface& t, int id)
{
    hub().setResult(QStringLiteral("OpenDevice.2"), id);
    t.BasisAdresse = id & 0xFF;
}
void quancom(TIOInterface& t, int32_t typ)
{
    auto& q = dynamic_cast<TQuancomInterface&>(t);
    if (typ >= 0)
        q.SetCommandType(typ);
}
void visa(TIOInterface& t) { dynamic_cast<TVisaInterface&>(t).OpenString = QStringLiteral("TCPIP::10.0.0.5::INSTR"); }
void k8000n(TIOInterface& t)
{
    auto& k = dynamic_cast<TK8000N&>(t);
    k.BasisAdresse = 0x378;
    k.SetKarte(1);
    k.SetBasisAdresse();
}
// A box behind a handle of its own, the same in every run.
void labJack(TIOInterface&) { hub().setResult(QStringLiteral("OpenLabJack.handle"), 7); }
void velleman(TIOInterface& t)
{
    t.BasisAdresse = 0;
    t.SetBasisAdresse();
}

// For a driver whose calls run on a worker of its own: waits until the worker of the step is
// done, so the count follows the steps, not the threads' timing.
using Abwarten = void (*)(TIOInterface& t);
void easyBusArbeiter(TIOInterface& t) { ASSERT_TRUE(usbtest::arbeitFertig(dynamic_cast<TEasyBus&>(t).TransmitThread.get())); }
void visaArbeiter(TIOInterface& t) { ASSERT_TRUE(usbtest::arbeitFertig(dynamic_cast<TVisaInterface&>(t).FunctionPort->QueryThread.get())); }

struct Zeile {
    const char* klasse;
    Binden binden;
    const char* standin;
    const char* eintrag; // the entry counted, whose result fails it
    long long fehler;    // its failing result
    Einrichten einrichten = nullptr;
    const char* schluessel = nullptr; // the scripted result that fails it, when not the entry's own
    Abwarten abwarten = nullptr;
};

// clang-format off
const Zeile zeilen[] = {
    {"TME1000", meBinden, TESSEL_STANDIN_MEILHAUS, "me1000DOSetLong", 1, [](TIOInterface& t) { mePortAus(t, 'B'); }},
    {"TME1400", meBinden, TESSEL_STANDIN_MEILHAUS, "me1400DOSetByte", 1, [](TIOInterface& t) { mePortAus(t, 'B'); }},
    {"TME8100", meBinden, TESSEL_STANDIN_MEILHAUS, "me8100DOSetWord", 1, [](TIOInterface& t) { mePortAus(t, 'A'); }},
    {"TME8100", meBinden, TESSEL_STANDIN_MEILHAUS, "me8100DIGetWord", 1, [](TIOInterface& t) { mePortEin(t, 'A'); }},
    {"TME4600", meBinden, TESSEL_STANDIN_MEILHAUS, "me4000AISingle", 0, nullptr, "karten"},
    {"TME8254", meBinden, TESSEL_STANDIN_MEILHAUS, "me4000CntRead", 3, [](TIOInterface& t) { meZaehler(t, ME4600); }},
    {"TME8254", meBinden, TESSEL_STANDIN_MEILHAUS, "me1400CntRead", 3, [](TIOInterface& t) { meZaehler(t, ME1400); }},
    {"TME8254", meBinden, TESSEL_STANDIN_MEILHAUS, "me8100CntRead", 3, [](TIOInterface& t) { meZaehler(t, ME8100); }},
    {"TME630", meBinden, TESSEL_STANDIN_MEILHAUS, "_me630DIGetTTLByte", 0, nullptr, "karten"},
    {"TME94", meBinden, TESSEL_STANDIN_MEILHAUS, "me94DIGetByte", 0, nullptr, "karten"},
    {"TME95", meBinden, TESSEL_STANDIN_MEILHAUS, "me95DOSetByte", 0, nullptr, "karten"},
    {"TME96", meBinden, TESSEL_STANDIN_MEILHAUS, "me96DIGetByte", 0, nullptr, "karten"},
    {"TPMD1008", binde<Cbw32Bibliothek>, TESSEL_STANDIN_CBW, "cbAIn", 30},
    {"TPMD1208LS", binde<Cbw32Bibliothek>, TESSEL_STANDIN_CBW, "cbAIn", 1006, nullptr, "abgezogen.0"},
    {"TPMD1208FS", binde<Cbw32Bibliothek>, TESSEL_STANDIN_CBW, "cbAIn", 1006, nullptr, "abgezogen.0"},
    {"TPMD1408FS", binde<Cbw32Bibliothek>, TESSEL_STANDIN_CBW, "cbAIn", 1006, nullptr, "abgezogen.0"},
    {"TPMD1608", binde<Cbw32Bibliothek>, TESSEL_STANDIN_CBW, "cbAIn", 1006, nullptr, "abgezogen.0"},
    {"TPMD1024", binde<Cbw32Bibliothek>, TESSEL_STANDIN_CBW, "cbDIn", 1006, nullptr, "abgezogen.0"},
    {"TPMD_Temp", binde<Cbw32Bibliothek>, TESSEL_STANDIN_CBW, "cbTIn", 1006, nullptr, "abgezogen.0"},
    {"TPMD_RL5201", binde<Cbw32Bibliothek>, TESSEL_STANDIN_CBW, "cbTIn", 1006, nullptr, "abgezogen.0"},
    {"TPMD_RL5203", binde<Cbw32Bibliothek>, TESSEL_STANDIN_CBW, "cbTIn", 1006, nullptr, "abgezogen.0"},
    {"TPMD_RLTempAI", binde<Cbw32Bibliothek>, TESSEL_STANDIN_CBW, "cbVIn", 1006, nullptr, "abgezogen.0"},
    {"TPMD_31xx", binde<Cbw32Bibliothek>, TESSEL_STANDIN_CBW, "cbAOut", 1006, nullptr, "abgezogen.0"},
    {"TULInterface", binde<Cbw32Bibliothek>, TESSEL_STANDIN_CBW, "cbAIn", 1006, ulAnalog, "abgezogen.0"},
    {"TDEDITEC_ReadDI", binde<DelibBibliothek>, TESSEL_STANDIN_DELIB, "DapiDIGet8", 3, [](TIOInterface& t) { delibModul(t, 14); }, "DapiGetLastError"},
    {"TDEDITEC_WriteDO", binde<DelibBibliothek>, TESSEL_STANDIN_DELIB, "DapiDOSet8", 3, [](TIOInterface& t) { delibModul(t, 14); }, "DapiGetLastError"},
    {"TDEDITEC_ReadAD", binde<DelibBibliothek>, TESSEL_STANDIN_DELIB, "DapiADGet", 3, [](TIOInterface& t) { delibModul(t, 18); }, "DapiGetLastError"},
    {"TDEDITEC_WriteDA", binde<DelibBibliothek>, TESSEL_STANDIN_DELIB, "DapiDASet", 3, [](TIOInterface& t) { delibModul(t, 18); }, "DapiGetLastError"},
    {"TDEDITEC_GetCounter", binde<DelibBibliothek>, TESSEL_STANDIN_DELIB, "DapiDIGetCounter", 3, [](TIOInterface& t) { delibModul(t, 18); }, "DapiGetLastError"},
    {"TDEDITEC_SpecialCmd", binde<DelibBibliothek>, TESSEL_STANDIN_DELIB, "DapiSpecialCommand", 3, [](TIOInterface& t) { delibModul(t, 18); }, "DapiGetLastError"},
    {"TDEDITEC_Timeout", binde<DelibBibliothek>, TESSEL_STANDIN_DELIB, "DapiSpecialCommand", 3, [](TIOInterface& t) { delibModul(t, 18); }, "DapiGetLastError"},
    {"TETDL_ReadDI", binde<EtdlBibliothek>, TESSEL_STANDIN_ETDL, "ReadDigital", 3, etdlGeraet},
    {"TETDL_ReadAI", binde<EtdlBibliothek>, TESSEL_STANDIN_ETDL, "ReadAnalog", 5, etdlGeraet},
    {"TETDL_WriteDO", binde<EtdlBibliothek>, TESSEL_STANDIN_ETDL, "WriteDigital", 4, etdlGeraet},
    {"TQuancom_USBREL8", binde<Qlib32Bibliothek>, TESSEL_STANDIN_QLIB, "QAPIExtReadDI8", 7, [](TIOInterface& t) { dynamic_cast<TQuancom_USBREL8&>(t).SetDeviceType(qdUSBOPTO8); }, "QAPIGetLastErrorStringEx"},
    {"TQuancom_ReadDI", binde<Qlib32Bibliothek>, TESSEL_STANDIN_QLIB, "QAPIExtReadDI8", 7, [](TIOInterface& t) { quancom(t, -1); }, "QAPIGetLastErrorStringEx"},
    {"TQuancom_WriteDO", binde<Qlib32Bibliothek>, TESSEL_STANDIN_QLIB, "QAPIExtWriteDO8", 7, [](TIOInterface& t) { quancom(t, -1); }, "QAPIGetLastErrorStringEx"},
    {"TQuancom_ReadAD", binde<Qlib32Bibliothek>, TESSEL_STANDIN_QLIB, "QAPIExtReadAD", 7, [](TIOInterface& t) { quancom(t, -1); }, "QAPIGetLastErrorStringEx"},
    {"TQuancom_WriteDA", binde<Qlib32Bibliothek>, TESSEL_STANDIN_QLIB, "QAPIExtWriteDA", 7, [](TIOInterface& t) { quancom(t, 1); }, "QAPIGetLastErrorStringEx"},
    {"TQuancom_SpecialFunc", binde<Qlib32Bibliothek>, TESSEL_STANDIN_QLIB, "QAPIExtSpecial", 7, [](TIOInterface& t) { quancom(t, -1); }, "QAPIGetLastErrorStringEx"},
    {"TLabJack_U12", binde<LabJackU12Bibliothek>, TESSEL_STANDIN_LABJACKU12, "AISample", 2},
    {"TLabJack_U3", binde<LabJackUDBibliothek>, TESSEL_STANDIN_LABJACKUD, "GoOne", 1015},
    {"TLabJack_U6", binde<LabJackUDBibliothek>, TESSEL_STANDIN_LABJACKUD, "GoOne", 1015},
    {"TLabJack_UE9", binde<LabJackUDBibliothek>, TESSEL_STANDIN_LABJACKUD, "GoOne", 1015},
    {"TLabJack_UE9_Timer_Counter", binde<LabJackUDBibliothek>, TESSEL_STANDIN_LABJACKUD, "GoOne", 1015},
    {"TVisaInterface", binde<VisaBibliothek>, TESSEL_STANDIN_VISA, "viRead", int32_t(0xBFFF00A6u), visa, nullptr, visaArbeiter},
    {"TVisaInterfaceEx", binde<VisaBibliothek>, TESSEL_STANDIN_VISA, "viRead", int32_t(0xBFFF00A6u), visa, nullptr, visaArbeiter},
    {"TOpenLayer_DA", binde<OpenLayersBibliothek>, TESSEL_STANDIN_OLDAAPI, "olDaPutSingleValue", 5, openLayersBoard},
    {"TOpenLayer_DIN", binde<OpenLayersBibliothek>, TESSEL_STANDIN_OLDAAPI, "olDaGetSingleValue", 5, openLayersBoard},
    {"TOpenLayer_DOUT", binde<OpenLayersBibliothek>, TESSEL_STANDIN_OLDAAPI, "olDaPutSingleValue", 5, openLayersBoard},
    {"TOpenLayer_CT", binde<OpenLayersBibliothek>, TESSEL_STANDIN_OLDAAPI, "olDaReadEvents", 5, openLayersBoard},
    {"TOpenLayer_AD", binde<OpenLayersBibliothek>, TESSEL_STANDIN_OLDAAPI, "olDaGetSingleValue", 5, openLayersBoard},
    {"TIDSInterface", binde<IdsBibliothek>, TESSEL_STANDIN_MEIDS, "meIOSingle", 9, idsAnalog},
    {"TCH341A", binde<Ch341Bibliothek>, TESSEL_STANDIN_CH341, "CH341GetInput", 0, ch341Eingang},
    {"TVC880", binde<HidUartBibliothek>, TESSEL_STANDIN_HIDUART, "HidUart_Read", 0x14, cp2110},
    {"TVC890", binde<HidUartBibliothek>, TESSEL_STANDIN_HIDUART, "HidUart_Write", 0x14, cp2110},
    {"TUIO88", ftdiBinden, TESSEL_STANDIN_FTD2XX, "FT_Write", 4, [](TIOInterface& t) { elvModul(t, "ELV USB-I/O-Interface"); }},
    {"TUAD8", ftdiBinden, TESSEL_STANDIN_FTD2XX, "FT_Write", 4, [](TIOInterface& t) { elvModul(t, "ELV USB-AD-Wandler"); }},
    {"TUDA7", ftdiBinden, TESSEL_STANDIN_FTD2XX, "FT_Write", 4, [](TIOInterface& t) { elvModul(t, "ELV USB-DA-Wandler"); }},
    {"TTop16", ftdiBinden, TESSEL_STANDIN_FTD2XX, "FT_Write", 4, top16},
    {"TELV_CSI8", ftdiBinden, TESSEL_STANDIN_FTD2XX, "FT_Write", 4, csi8},
    {"TSuper4Rel", ftdiBinden, TESSEL_STANDIN_FTD2XX, "FT_Write", 4, super4},
    {"TPhidgets_IFK", binde<Phidget21Bibliothek>, TESSEL_STANDIN_PHIDGET21, "CPhidgetInterfaceKit_getSensorValue", 5, phidget, "CPhidgetInterfaceKit_getSensorValue.rc"},
    {"THT_USB_REL", hygrosensBinden, TESSEL_STANDIN_USB8IO, "PB_ReadByte", 1, [](TIOInterface& t) { hygrosens(t, 0x109); }, "Getrennt"},
    {"TQUIRBA_DAC", binde<Ch341Bibliothek>, TESSEL_STANDIN_CH341, "CH341BitStreamSPI", 0},
    {"TQUIRBA_ADC", binde<Ch341Bibliothek>, TESSEL_STANDIN_CH341, "CH341StreamI2C", 0},
    {"TEasyBus", binde<EasyBusBibliothek>, TESSEL_STANDIN_B32E, "EBTransmit", 3, [](TIOInterface& t) { t.BasisAdresse = 1; }, nullptr, easyBusArbeiter},
    {"TPhidgets_ACCEL", binde<Phidget21Bibliothek>, TESSEL_STANDIN_PHIDGET21, "CPhidgetAccelerometer_getAcceleration", 5, phidget, "CPhidgetAccelerometer_getAcceleration.rc"},
    {"TPhidgets_TEMP", binde<Phidget21Bibliothek>, TESSEL_STANDIN_PHIDGET21, "CPhidgetTemperatureSensor_getTemperature", 5, phidget, "CPhidgetTemperatureSensor_getTemperature.rc"},
    {"TPhidgets_Servo", binde<Phidget21Bibliothek>, TESSEL_STANDIN_PHIDGET21, "CPhidgetServo_setPosition", 5, phidget, "CPhidgetServo_setPosition.rc"},
    {"TPhidgets_Encoder", binde<Phidget21Bibliothek>, TESSEL_STANDIN_PHIDGET21, "CPhidgetEncoder_getPosition", 5, phidget, "CPhidgetEncoder_getPosition.rc"},
    {"TPhidgets_Spatial", binde<Phidget21Bibliothek>, TESSEL_STANDIN_PHIDGET21, "CPhidgetSpatial_getAcceleration", 5, phidget, "CPhidgetSpatial_getAcceleration.rc"},
    {"TPhidgets_Motor", binde<Phidget21Bibliothek>, TESSEL_STANDIN_PHIDGET21, "CPhidgetMotorControl_setVelocity", 5, phidget, "CPhidgetMotorControl_setVelocity.rc"},
    {"TPhidgets_AdvancedServo", binde<Phidget21Bibliothek>, TESSEL_STANDIN_PHIDGET21, "CPhidgetAdvancedServo_setPosition", 5, phidget, "CPhidgetAdvancedServo_setPosition.rc"},
    {"THT_USB_32In32Out", hygrosensBinden, TESSEL_STANDIN_USB8IO, "PB_WriteBlockInc", 1, [](TIOInterface& t) { hygrosens(t, 0x207); }, "Getrennt"},
    {"THT_USB_8841", hygrosensBinden, TESSEL_STANDIN_USB8IO, "PB_ReadByte", 1, [](TIOInterface& t) { hygrosens(t, 0x401); }, "Getrennt"},
    {"TQUIRBA_Lumbo", binde<Ch341Bibliothek>, TESSEL_STANDIN_CH341, "CH341SetOutput", 0},
    {"TQUIRBA_ADC_PT100", binde<Ch341Bibliothek>, TESSEL_STANDIN_CH341, "CH341StreamI2C", 0},
    {"TWarrior56", binde<IowKitBibliothek>, TESSEL_STANDIN_IOWKIT, "IowKitWrite", 0, [](TIOInterface& t) { iowarrior(t, 0x1503); }},
    {"TWarrior100", binde<IowKitBibliothek>, TESSEL_STANDIN_IOWKIT, "IowKitWrite", 0, [](TIOInterface& t) { iowarrior(t, 0x1506); }},
    {"TWarrior100_dac", binde<IowKitBibliothek>, TESSEL_STANDIN_IOWKIT, "IowKitWrite", 0, [](TIOInterface& t) { iowarrior(t, 0x1506); }},
    {"TWarrior100_pwm", binde<IowKitBibliothek>, TESSEL_STANDIN_IOWKIT, "IowKitWrite", 0, [](TIOInterface& t) { iowarrior(t, 0x1506); }},
    {"TWarrior100_readI2C", binde<IowKitBibliothek>, TESSEL_STANDIN_IOWKIT, "IowKitWrite", 0, [](TIOInterface& t) { iowarrior(t, 0x1506); }},
    {"TK8055", vellemanBinden, TESSEL_STANDIN_K8055, "ReadAllDigital", -1, velleman},
    {"TK8061", vellemanBinden, TESSEL_STANDIN_K8061, "ReadAllDigital", -1, velleman},
    {"TWarrior", binde<IowKitBibliothek>, TESSEL_STANDIN_IOWKIT, "IowKitWrite", 0, [](TIOInterface& t) { iowarrior(t, 0x1500); }},
    {"TRelvo9", binde<Relvo9Bibliothek>, TESSEL_STANDIN_RELVO9, "CH341SetOutput", 0},
    {"TK8000", binde<K8dBibliothek>, TESSEL_STANDIN_K8D, "ReadIOchip", -1, [](TIOInterface& t) { t.SetBasisAdresse(); }, "ReadIOchip.0"},
    {"TK8000N", binde<K8dBibliothek>, TESSEL_STANDIN_K8D, "ReadIOchip", -1, k8000n, "ReadIOchip.2"},
};
// clang-format on

void PrintTo(const Zeile& z, std::ostream* os) { *os << z.klasse << ' ' << z.eintrag; }

constexpr int Schritte = 2000; // one a millisecond: two seconds of the run

// What a run asked of one counted call: an entry ("Name": every call of it) or a call of it with
// its first arguments ("Name(1,10,": one channel's).
struct Zaehlung {
    qsizetype aufrufe = 0; // its calls
    int schritte = 0;      // steps that made it
    // The most steps that made one and the same call (the entry with the same arguments): a
    // driver's functions may share an entry, each resting on its own.
    int schritteEinesAufrufs = 0;
};

struct Lauf {
    std::vector<Zaehlung> zaehlungen; // one per counted call, in the order asked
    uint64_t ms = 0;    // the time the steps took on the test's clock (a driver's own waits too)
    QStringList andere; // the entries the first steps called, for a row that counts none
    std::vector<long double> eingaenge; // the first driver's inputs after the last step
};

// Called before each step with the time the run has taken on the test's clock: a case that
// changes what fails during the run; false ends the run.
using Phasen = std::function<bool(uint64_t ms)>;

bool zaehlt(const QString& aufruf, const QString& gezaehlt)
{
    if (gezaehlt.contains(u'('))
        return aufruf.startsWith(gezaehlt);
    // "Name(arguments)", or the bare name of an entry recorded without them.
    return aufruf == gezaehlt || (aufruf.startsWith(gezaehlt) && aufruf.size() > gezaehlt.size() &&
                                  aufruf[gezaehlt.size()] == u'(');
}

// A driver on its stand-in, stepped as a run steps it. The parallel-port cards reach their ports
// in the simulated port space, granted.
class TreiberLaufTest {
protected:
    void binden(Binden b, const char* standin)
    {
        fBinden = b;
        SimSchnell = true;
        b(QString::fromUtf8(standin));
        ResetPortIOState();
        fPortZugang = std::exchange(HardwareDienste().PortZugang, &NT40Zugang());
    }
    void loesen()
    {
        if (fBinden)
            fBinden(QString());
        hub().reset();
        HardwareDienste().PortZugang = fPortZugang;
        ResetPortIOState();
        SimSchnell = false;
    }

    // Two seconds of a run, each step as the hardware component's pass makes it (through the
    // frame, outputs in, MachEsJetzt, inputs out): every output toggles in every step, as busy a
    // circuit as there is. `fehler` scripts what fails, from the first step on.
    // `neben`: a second driver of the family, stepped after the first in every pass.
    Lauf lauf(const char* klasse, Einrichten einrichten, Abwarten abwarten, const std::function<void()>& fehler,
              const QStringList& gezaehlt, const char* neben = nullptr, const Phasen& phasen = nullptr)
    {
        hub().reset();
        std::vector<std::unique_ptr<TIOInterface>> treiber;
        for (const char* k : {klasse, neben}) {
            if (!k)
                continue;
            treiber.emplace_back(TreiberKlassen().Create(QString::fromLatin1(k)));
            if (!treiber.back()) {
                ADD_FAILURE() << "no class " << k;
                return {};
            }
        }
        for (auto& t : treiber) {
            if (einrichten)
                einrichten(*t);
            for (int i = 0; i < t->OutputAnz; ++i)
                t->setOutputAngeschlossen(i, true);
            for (int i = 0; i < t->InputAnz(); ++i)
                t->setInputAngeschlossen(i, true);
        }
        for (auto& t : treiber) {
            t->SimPrepare();
            t->SimStart();
            for (auto& p : t->PortListe)
                p->OnSleeping = [this] { uhr.clock.advanceMs(1); };
            t->OnSleeping = [this] { uhr.clock.advanceMs(1); };
        }
        TIOInterface* t = treiber.front().get();
        if (fehler)
            fehler();
        hub().clearCalls();
        Lauf n;
        n.zaehlungen.resize(size_t(gezaehlt.size()));
        std::vector<std::map<QString, int>> jeAufruf(size_t(gezaehlt.size()));
        const uint64_t anfang = uhr.clock.tickMs();
        for (int s = 0; s < schritte; ++s) {
            if (phasen && !phasen(uhr.clock.tickMs() - anfang))
                break;
            for (auto& d : treiber) {
                const TIOInterface::TSchritt schritt(*d);
                if (schritt) {
                    for (int i = 0; i < d->OutputAnz; ++i)
                        d->setOutput(i, ausgaengeFest || s % 2 ? 5.0L : 0.0L);
                    d->MachEsJetzt();
                    for (int i = 0; i < d->InputAnz(); ++i)
                        d->getInput(i);
                }
            }
            if (abwarten)
                abwarten(*t);
            const QStringList calls = hub().calls();
            for (size_t g = 0; g < size_t(gezaehlt.size()); ++g) {
                Zaehlung& z = n.zaehlungen[g];
                QSet<QString> gemacht;
                for (const QString& c : calls)
                    if (zaehlt(c, gezaehlt[qsizetype(g)])) {
                        ++z.aufrufe;
                        gemacht.insert(c);
                    }
                z.schritte += gemacht.isEmpty() ? 0 : 1;
                for (const QString& c : gemacht)
                    z.schritteEinesAufrufs = std::max(z.schritteEinesAufrufs, ++jeAufruf[g][c]);
            }
            for (const QString& c : calls)
                if (n.andere.size() < 12 && !n.andere.contains(c.section(u'(', 0, 0)))
                    n.andere << c.section(u'(', 0, 0);
            hub().clearCalls();
            uhr.clock.advanceMs(1);
        }
        n.ms = uhr.clock.tickMs() - anfang;
        for (int i = 0; i < t->InputAnz(); ++i)
            n.eingaenge.push_back(t->getInput(i));
        for (auto& d : treiber)
            d->SimStop();
        return n;
    }

    int schritte = Schritte; // at most
    bool ausgaengeFest = false; // every output stays high, else each toggles in every step
    SchreitendeUhr uhr{1000}; // a microsecond a reading: a wait on the clock alone ends too
    usbtest::Warnungen warnungen;
    platform::ScopedSimulatedPorts ports;

private:
    Binden fBinden = nullptr;
    TDirektPortZugang* fPortZugang = nullptr;
};

// The first failure, then one try a rest (a step that waits itself, as a board that pauses
// after each call does, takes more than its millisecond).
int hoechstensFehlend(const Lauf& l) { return 1 + int(l.ms / TIOInterface::WiederholMs); }

class FehlTaktTest : public ::testing::TestWithParam<Zeile>, protected TreiberLaufTest {
protected:
    void SetUp() override { binden(GetParam().binden, GetParam().standin); }
    void TearDown() override { loesen(); }

    Lauf lauf(bool fehlend)
    {
        const Zeile& z = GetParam();
        const auto fehler = [&z] { hub().setResult(QString::fromLatin1(z.schluessel ? z.schluessel : z.eintrag), z.fehler); };
        return TreiberLaufTest::lauf(z.klasse, z.einrichten, z.abwarten, fehlend ? std::function<void()>(fehler) : nullptr,
                                     {QString::fromLatin1(z.eintrag)});
    }
};

TEST_P(FehlTaktTest, AFailingCallIsAskedNoMoreOftenThanAHealthyOne)
{
    const Lauf gesundLauf = lauf(false);
    const Lauf fehlendLauf = lauf(true);
    const Zaehlung& gesund = gesundLauf.zaehlungen.at(0);
    const Zaehlung& fehlend = fehlendLauf.zaehlungen.at(0);
    std::printf("[ Takt     ] %-18s %-22s gesund %5lld Aufrufe in %4d Schritten, fehlend %5lld in %4d\n",
                GetParam().klasse, GetParam().eintrag, static_cast<long long>(gesund.aufrufe), gesund.schritte,
                static_cast<long long>(fehlend.aufrufe), fehlend.schritte);
    ASSERT_GT(gesund.aufrufe, 0) << "the row counts an entry the driver calls, not one of "
                                  << gesundLauf.andere.join(u' ').toStdString();
    EXPECT_GT(fehlend.aufrufe, 0) << "the failing entry is tried again; called: "
                                  << fehlendLauf.andere.join(u' ').toStdString();
    EXPECT_LE(fehlend.aufrufe, gesund.aufrufe);
    EXPECT_LE(fehlend.schritteEinesAufrufs, hoechstensFehlend(fehlendLauf));
}

std::string zeilenName(const ::testing::TestParamInfo<Zeile>& info)
{
    return std::string(info.param.klasse) + "_" + info.param.eintrag;
}

INSTANTIATE_TEST_SUITE_P(Treiber, FehlTaktTest, ::testing::ValuesIn(zeilen), zeilenName);

// One function of a board with several failing, the others healthy: the failing call rests at
// the frame's pace, and the board's other functions are asked exactly as in the healthy run and
// read what they read there. A function may be a channel of its own, or a component of the
// family beside the first on the same module.
struct FunktionsZeile {
    const char* name;
    const char* klasse;
    Binden binden;
    const char* standin;
    const char* schluessel; // the scripted result that fails the one function
    long long fehler;
    const char* fehlend;    // that function's call (an entry, or an entry with its first arguments)
    const char* gesund;     // a call of another function of the board
    Einrichten einrichten = nullptr;
    const char* neben = nullptr;         // a second component, stepped beside the first
    int eingang = -1;                    // an input of the first that the healthy function reads
    const char* wertSchluessel = nullptr; // and what the stand-in answers for it
    long long wert = 0;
};

void PrintTo(const FunktionsZeile& z, std::ostream* os) { *os << z.name; }

// clang-format off
const FunktionsZeile funktionsZeilen[] = {
    {"ME4600_AusgangFehlt", "TME4600", meBinden, TESSEL_STANDIN_MEILHAUS, "me4000AOSingle", 1, "me4000AOSingle", "me4000AISingle"},
    {"ME4600_EingangFehlt", "TME4600", meBinden, TESSEL_STANDIN_MEILHAUS, "me4000AISingle", 1, "me4000AISingle", "me4000DIOGetByte"},
    {"ME630_RelaisFehlen", "TME630", meBinden, TESSEL_STANDIN_MEILHAUS, "_me630DOSetRelayWord", 1, "_me630DOSetRelayWord", "_me630DIGetTTLByte"},
    {"ME96_AusgangFehlt", "TME96", meBinden, TESSEL_STANDIN_MEILHAUS, "me96DOSetByte", 1, "me96DOSetByte", "me96DIGetByte"},
    {"PMD1008_AnalogausgangFehlt", "TPMD1008", binde<Cbw32Bibliothek>, TESSEL_STANDIN_CBW, "cbAOut", 30, "cbAOut", "cbAIn"},
    {"PMD1208LS_AnalogausgangFehlt", "TPMD1208LS", binde<Cbw32Bibliothek>, TESSEL_STANDIN_CBW, "cbAOut", 30, "cbAOut", "cbAIn"},
    {"PMD1208FS_AnalogausgangFehlt", "TPMD1208FS", binde<Cbw32Bibliothek>, TESSEL_STANDIN_CBW, "cbAOut", 30, "cbAOut", "cbAIn"},
    {"PMD1408FS_AnalogausgangFehlt", "TPMD1408FS", binde<Cbw32Bibliothek>, TESSEL_STANDIN_CBW, "cbAOut", 30, "cbAOut", "cbAIn"},
    {"PMD1608_ZaehlerFehlt", "TPMD1608", binde<Cbw32Bibliothek>, TESSEL_STANDIN_CBW, "cbCIn32", 30, "cbCIn32", "cbAIn"},
    {"PMD1024_ZaehlerFehlt", "TPMD1024", binde<Cbw32Bibliothek>, TESSEL_STANDIN_CBW, "cbCIn32", 30, "cbCIn32", "cbDIn"},
    {"PMD_Temp_TemperaturFehlt", "TPMD_Temp", binde<Cbw32Bibliothek>, TESSEL_STANDIN_CBW, "cbTIn", 30, "cbTIn", "cbDBitIn"},
    {"PMD_31xx_AusgangFehlt", "TPMD_31xx", binde<Cbw32Bibliothek>, TESSEL_STANDIN_CBW, "cbAOut", 30, "cbAOut", "cbDBitIn"},
    {"U3_DigitalFehlt", "TLabJack_U3", binde<LabJackUDBibliothek>, TESSEL_STANDIN_LABJACKUD, "GetResult.30.16.error", 1015, "GetResult(7,30,16)", "GetResult(7,10,", labJack},
    {"U6_DigitalFehlt", "TLabJack_U6", binde<LabJackUDBibliothek>, TESSEL_STANDIN_LABJACKUD, "GetResult.30.16.error", 1015, "GetResult(7,30,16)", "GetResult(7,10,", labJack},
    {"UE9_AnalogFehlt", "TLabJack_UE9", binde<LabJackUDBibliothek>, TESSEL_STANDIN_LABJACKUD, "GetResult.10.0.error", 1015, "GetResult(7,10,0)", "GetResult(7,30,", labJack},
    {"U12_DigitalFehlt", "TLabJack_U12", binde<LabJackU12Bibliothek>, TESSEL_STANDIN_LABJACKU12, "AOUpdate", 2, "AOUpdate", "AISample"},
    {"U12_AnalogFehlt", "TLabJack_U12", binde<LabJackU12Bibliothek>, TESSEL_STANDIN_LABJACKU12, "AISample", 2, "AISample", "AOUpdate"},
    {"K8055_DigitalFehlt", "TK8055", vellemanBinden, TESSEL_STANDIN_K8055, "ReadAllDigital", -1, "ReadAllDigital", "ReadAllAnalog", velleman},
    {"K8061_DigitalFehlt", "TK8061", vellemanBinden, TESSEL_STANDIN_K8061, "ReadAllDigital", -1, "ReadAllDigital", "ReadAllAnalog", velleman},
    {"K8000_DigitalFehlt", "TK8000", binde<K8dBibliothek>, TESSEL_STANDIN_K8D, "ReadIOchip.0", -1, "ReadIOchip", "ReadADchannel", [](TIOInterface& t) { t.SetBasisAdresse(); }},
    {"K8000N_DigitalFehlt", "TK8000N", binde<K8dBibliothek>, TESSEL_STANDIN_K8D, "ReadIOchip.2", -1, "ReadIOchip", "ReadADchannel", k8000n},
    {"ME4600_Kanal0Fehlt", "TME4600", meBinden, TESSEL_STANDIN_MEILHAUS, "me4000AISingle.status.0", 1, "me4000AISingle(0,0,", "me4000AISingle(0,1,", nullptr, nullptr, 1, "me4000AISingle.1", 0x4000},
    {"DELIB_AusgangFehltNebenEingang", "TDEDITEC_ReadDI", binde<DelibBibliothek>, TESSEL_STANDIN_DELIB, "DapiDOSet8.fehler", 3, "DapiDOSet8", "DapiDIGet8", [](TIOInterface& t) { delibModul(t, 14); }, "TDEDITEC_WriteDO", 1, "DapiDIGet8", 0x5A},
};
// clang-format on

class EineFunktionFehltTest : public ::testing::TestWithParam<FunktionsZeile>, protected TreiberLaufTest {
protected:
    void SetUp() override { binden(GetParam().binden, GetParam().standin); }
    void TearDown() override { loesen(); }

    Lauf lauf(bool fehlend)
    {
        const FunktionsZeile& z = GetParam();
        const auto fehler = [&z, fehlend] {
            if (z.wertSchluessel)
                hub().setResult(QString::fromLatin1(z.wertSchluessel), z.wert);
            if (fehlend)
                hub().setResult(QString::fromLatin1(z.schluessel), z.fehler);
        };
        return TreiberLaufTest::lauf(z.klasse, z.einrichten, nullptr, fehler,
                                     {QString::fromLatin1(z.fehlend), QString::fromLatin1(z.gesund)}, z.neben);
    }
};

TEST_P(EineFunktionFehltTest, TheOtherFunctionsKeepTheirPace)
{
    const Lauf gesund = lauf(false);
    const Lauf fehlend = lauf(true);
    const Zaehlung &gFehl = gesund.zaehlungen.at(0), &gGesund = gesund.zaehlungen.at(1);
    const Zaehlung &fFehl = fehlend.zaehlungen.at(0), &fGesund = fehlend.zaehlungen.at(1);
    std::printf("[ Takt     ] %-28s %-22s %5lld -> %5lld, die anderen %-18s %5lld -> %5lld (in %llu -> %llu ms)\n",
                GetParam().name, GetParam().fehlend, static_cast<long long>(gFehl.aufrufe),
                static_cast<long long>(fFehl.aufrufe), GetParam().gesund, static_cast<long long>(gGesund.aufrufe),
                static_cast<long long>(fGesund.aufrufe), static_cast<unsigned long long>(gesund.ms),
                static_cast<unsigned long long>(fehlend.ms));
    ASSERT_GT(gFehl.aufrufe, 0) << "called: " << gesund.andere.join(u' ').toStdString();
    ASSERT_GT(gGesund.aufrufe, 0) << "called: " << gesund.andere.join(u' ').toStdString();
    EXPECT_EQ(fGesund.aufrufe, gGesund.aufrufe) << "the healthy function keeps its pace";
    EXPECT_EQ(fGesund.schritte, gGesund.schritte);
    EXPECT_GT(fFehl.aufrufe, 0) << "the failing call is tried again";
    EXPECT_LE(fFehl.aufrufe, gFehl.aufrufe);
    EXPECT_LE(fFehl.schritteEinesAufrufs, hoechstensFehlend(fehlend));
    if (const int e = GetParam().eingang; e >= 0) {
        ASSERT_LT(size_t(e), fehlend.eingaenge.size());
        EXPECT_NE(gesund.eingaenge[size_t(e)], 0.0L) << "the row scripts a value the healthy function reads";
        EXPECT_EQ(fehlend.eingaenge[size_t(e)], gesund.eingaenge[size_t(e)]) << "the healthy function's value";
    }
}

INSTANTIATE_TEST_SUITE_P(Treiber, EineFunktionFehltTest, ::testing::ValuesIn(funktionsZeilen),
                         [](const ::testing::TestParamInfo<FunktionsZeile>& info) { return std::string(info.param.name); });

// An instrument whose reads time out keeps its session, and answers again as soon as it does; a
// lost connection (the row above) waits for the next minute's reconnection.
constexpr int32_t visaZeitUm = int32_t(0xBFFF0015u);
// clang-format off
const Zeile instrumentZeilen[] = {
    {"TVisaInterface", binde<VisaBibliothek>, TESSEL_STANDIN_VISA, "viRead", visaZeitUm, visa, nullptr, visaArbeiter},
    {"TVisaInterfaceEx", binde<VisaBibliothek>, TESSEL_STANDIN_VISA, "viRead", visaZeitUm, visa, nullptr, visaArbeiter},
};
// clang-format on

// The acquisition families on a vendor library, whose card's state the frame tells.
std::vector<Zeile> karten()
{
    static const char* const familien[] = {"TME",      "TPMD",     "TDEDITEC",   "TETDL", "TQuancom",
                                           "TLabJack", "TOpenLayer", "TIDS",     "TUL"};
    std::vector<Zeile> r;
    for (const Zeile& z : zeilen)
        for (const char* f : familien)
            if (QByteArray(z.klasse).startsWith(f)) {
                r.push_back(z);
                break;
            }
    r.insert(r.end(), std::begin(instrumentZeilen), std::end(instrumentZeilen));
    return r;
}

class KartenZustandTest : public FehlTaktTest {};

// A card that fails, works again and fails again in one run: each change is told once, in the
// card's notice (failed, back, failed), and nothing else; no box is left saying it fails.
TEST_P(KartenZustandTest, EachChangeIsToldOnce)
{
    const Zeile& z = GetParam();
    const QString schluessel = QString::fromLatin1(z.schluessel ? z.schluessel : z.eintrag);
    // Each phase longer than the family waits before it takes failing reads for a failure (the
    // ETDL's analog input: 2 s).
    const uint64_t phase = QByteArray(z.klasse).startsWith("TETDL") ? 2100 : 400;
    schritte = 1 << 20;
    int stand = 0;
    TreiberLaufTest::lauf(z.klasse, z.einrichten, z.abwarten, nullptr, {QString::fromLatin1(z.eintrag)}, nullptr,
                          [&](uint64_t ms) {
                              for (; stand < 4 && ms >= uint64_t(stand) * phase; ++stand)
                                  if (stand % 2)
                                      hub().setResult(schluessel, z.fehler);
                                  else
                                      hub().clearResult(schluessel);
                              return ms < 4 * phase;
                          });
    const QStringList& gesagt = warnungen.zustaende;
    ASSERT_EQ(gesagt.size(), 3) << gesagt.join(u'\n').toStdString();
    EXPECT_EQ(warnungen.liste.size(), 3) << warnungen.liste.join(u'\n').toStdString();
    const QString geraet = gesagt[0].section(QStringLiteral(" | "), 1, 1);
    for (const QString& g : gesagt)
        EXPECT_EQ(g.section(QStringLiteral(" | "), 1, 1), geraet) << "one notice, keyed by the card";
    EXPECT_EQ(gesagt[1].section(QStringLiteral(" | "), 2), GeraetAntwortetWieder(geraet));
    EXPECT_NE(gesagt[2], gesagt[1]);
}

INSTANTIATE_TEST_SUITE_P(Treiber, KartenZustandTest, ::testing::ValuesIn(karten()), zeilenName);

// A card whose calls fail for a while (switched off, its outputs reset) while the circuit holds
// its outputs steady: once it works again, every output goes out again, then only changes. A
// module that components share gets every component's outputs again.
struct ZurueckZeile {
    const char* name;
    const char* klasse;
    const char* neben; // a second component on the same module, whose outputs are watched
    Binden binden;
    const char* standin;
    Einrichten einrichten;
    const char* schluessel; // what fails the card's reads
    long long fehler;
    const char* ausgabe;    // the output call watched
    int ausgaben;           // how many the first step sends
};

void PrintTo(const ZurueckZeile& z, std::ostream* os) { *os << z.name; }

// clang-format off
const ZurueckZeile zurueckZeilen[] = {
    {"ME4600", "TME4600", nullptr, meBinden, TESSEL_STANDIN_MEILHAUS, nullptr, "karten", 0, "me4000AOSingle(", 4},
    {"DELIB", "TDEDITEC_ReadDI", "TDEDITEC_WriteDO", binde<DelibBibliothek>, TESSEL_STANDIN_DELIB, [](TIOInterface& t) { delibModul(t, 14); }, "DapiDIGet8.fehler", 3, "DapiDOSet8(", 1},
    // The timeout's enable, renewed only every half timeout (30 s).
    {"DELIB_Timeout", "TDEDITEC_ReadDI", "TDEDITEC_Timeout", binde<DelibBibliothek>, TESSEL_STANDIN_DELIB, delibZeitModul, "DapiDIGet8.fehler", 3, "DapiSpecialCommand(201,2,2,", 1},
    {"OpenLayersCT", "TOpenLayer_CT", nullptr, binde<OpenLayersBibliothek>, TESSEL_STANDIN_OLDAAPI, openLayersBoard, "olDaReadEvents", 5, "olDaSetClockFrequency(", 1},
};
// clang-format on

class KarteZurueckTest : public ::testing::TestWithParam<ZurueckZeile>, protected TreiberLaufTest {
protected:
    void SetUp() override { binden(GetParam().binden, GetParam().standin); }
    void TearDown() override { loesen(); }
};

TEST_P(KarteZurueckTest, ACardBackGetsEveryOutput)
{
    const ZurueckZeile& z = GetParam();
    ausgaengeFest = true;
    schritte = 1 << 20;
    constexpr uint64_t Phase = 1000;
    int stand = -1;
    int geschrieben[3] = {};
    TreiberLaufTest::lauf(z.klasse, z.einrichten, nullptr, nullptr, {QString::fromLatin1(z.ausgabe)}, z.neben,
                          [&](uint64_t ms) {
                              for (; stand < 2 && ms >= uint64_t(stand + 1) * Phase; ++stand) {
                                  if (stand < 0)
                                      hub().setResponder([&](const QString& c) {
                                          if (c.startsWith(QLatin1String(z.ausgabe)))
                                              ++geschrieben[std::max(stand, 0)];
                                      });
                                  if (stand + 1 == 1)
                                      hub().setResult(QString::fromLatin1(z.schluessel), z.fehler);
                                  else if (stand + 1 == 2)
                                      hub().clearResult(QString::fromLatin1(z.schluessel));
                              }
                              return ms < 3 * Phase;
                          });
    hub().setResponder(nullptr);
    EXPECT_EQ(geschrieben[0], z.ausgaben) << "once at the start";
    EXPECT_EQ(geschrieben[1], 0) << "steady: nothing to write while the card fails";
    EXPECT_EQ(geschrieben[2], z.ausgaben) << "back: every output again, once";
    EXPECT_EQ(warnungen.zustaende.size(), 2) << warnungen.zustaende.join(u'\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Treiber, KarteZurueckTest, ::testing::ValuesIn(zurueckZeilen),
                         [](const ::testing::TestParamInfo<ZurueckZeile>& info) { return std::string(info.param.name); });

} // namespace
