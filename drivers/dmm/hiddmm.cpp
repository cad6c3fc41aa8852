/*
 * Feeds the readings of a multimeter on a USB-HID device into a circuit as input pins. The port
 * owns the protocol object, while the driver opens the device and hands its handle on, so the
 * meter's HUSB has to follow the driver's handle. A model name is turned into a protocol number by
 * FindeModell, and multimeterErsetzen builds the matching object and pins. A fresh object does not
 * read until meterStarten gives it the device, which happens at the start of a run, when the
 * device returns and when the dialog is confirmed during a run.
 */
#include "drivers/dmm/hiddmm.h"

#include "base/propdialog.h"
#include "base/translate.h"
#include "base/typedstream.h"
#include "drivers/dmm/hidmodelle.h"
#include "drivers/dmm/meterpins.h"
#include "platform/clock.h"

#include <QTimer>

namespace {

constexpr int kHIDHilfe = 36000;

} // namespace

THIDDMMInPort::THIDDMMInPort()
{
    Name = SprachText("DMM-Kanäle", "DMM channels", "Canaux DMM");
    loeschePinListe();
    // Placeholder until the driver has created a meter and calls setKanalPins.
    neuerPin(SprachText("DMM-Kanal", "DMM channel", "Canal DMM"), QStringLiteral("Kx"), 0, 5.0L, true);
    setIstEingang(true);
}

THIDDMMInPort::~THIDDMMInPort()
{
    if (Multimeter)
        Multimeter->Anhalten();
}

long double THIDDMMInPort::Fehlerwert() const
{
    const THIDMultimeter* m = Multimeter.get();
    // Besides a missing reading and an overload, a display that shows no number also raises the
    // error pin.
    if (!m || !m->Ready.load() || m->Ueberlauf() || m->Anzeigefehler())
        return 5.0L;
    return 0.0L;
}

long double THIDDMMInPort::getInput(int index)
{
    return MeterEingang(Multimeter.get(), index, [this] { return Fehlerwert(); });
}

int64_t THIDDMMInPort::getTimeCount(int) { return platform::perfCounter(); }

void THIDDMMInPort::SetUSBHandle(THIDHandle Handle)
{
    THIDPort::SetUSBHandle(Handle);
    // The meter keeps its own copy of the handle; without this line it would go on using the
    // previous one.
    if (Multimeter)
        Multimeter->HUSB = Handle;
}

void THIDDMMInPort::setKanalPins() { MeterPinsAnlegen(*this, Multimeter.get()); }

// ---------------------------------------------------------------------------------------------

THID_DMM::THID_DMM()
{
    Overlapped = false;
    auto port = std::make_unique<THIDDMMInPort>();
    DMMPort = port.get();
    setDMMListe(DMMListe);
    // The meter comes before setKanalPins, which builds the pins from it, and before
    // SetBasisAdresse, which gives it the handle.
    DMMPort->Multimeter.reset(CreateMultimeter(hidmulti::M3890D));
    Name = QStringLiteral("Multimeter M-3890D USB");
    DMMPort->setKanalPins();
    neuerPort(std::move(port));
    OutputAnz = 0;
    getPinListe();
    SetBasisAdresse();
    SetHelpContext(kHIDHilfe);
}

THID_DMM::~THID_DMM()
{
    // The meter is stopped before it is freed.
    if (THIDMultimeter* m = Multimeter())
        m->Anhalten();
    DMMPort->Multimeter.reset();
}

THIDMultimeter* THID_DMM::CreateMultimeter(hidmulti::TModell Modell) { return hidmulti::NeuesMultimeter(Modell); }

void THID_DMM::setDMMListe(QStringList& Liste) { Liste = hidmulti::ModellNamenListe(); }

hidmulti::TModell THID_DMM::FindeModell(const QString& Name)
{
    hidmulti::TModell m = hidmulti::M3890D;
    const auto namen = hidmulti::ModellNamen();
    // Both lists are walked with one index and must have the same order; the shorter one ends the
    // loop. Without a break the last equal name wins.
    for (int i = 0; i < DMMListe.size() && i < int(namen.size()); ++i)
        if (DMMListe[i] == Name)
            m = namen[size_t(i)].Modell;
    return m;
}

void THID_DMM::SetModell(hidmulti::TModell m)
{
    fModell = m;
    multimeterErsetzen();
}

void THID_DMM::multimeterErsetzen()
{
    if (THIDMultimeter* alt = Multimeter())
        alt->Anhalten();
    // The new object is built before reset frees the old one, so both exist for a moment; the old
    // one must already be stopped by then.
    DMMPort->Multimeter.reset(CreateMultimeter(fModell));
    DMMPort->setKanalPins();
    getPinListe();
}

void THID_DMM::SetBasisAdresse()
{
    THIDInterface::SetBasisAdresse();
    if (THIDMultimeter* m = Multimeter())
        m->HUSB = HUSB();
}

void THID_DMM::meterStarten() { Multimeter()->Starten(HUSB()); }

void THID_DMM::SimStart()
{
    // The base class goes first because it opens the device whose handle meterStarten passes on.
    THIDInterface::SimStart();
    meterStarten();
}

void THID_DMM::SimStop()
{
    // Reverse order of SimStart: the meter stops using the device before the base class ends the
    // run.
    Multimeter()->Anhalten();
    THIDInterface::SimStop();
}

void THID_DMM::GeraetGetrennt()
{
    // Also when another driver on the same device saw it go: the values are 0 at once. The
    // protocol object keeps ticking without a device until the device is back.
    Multimeter()->GeraetWeg();
}

QString THID_DMM::BiboName()
{
    return SprachIndex == 2 ? QStringLiteral("Multimètre\r(USB)") : QStringLiteral("Multimeter\r(USB)");
}

void THID_DMM::getKonfigData()
{
    THIDInterface::getKonfigData();
    // The rows depend on the vendor and product numbers of the current meter, so they are built
    // anew at each dialog, unlike the model names.
    GeraeteZeilen(uint16_t(Multimeter()->mmVendorID), uint16_t(Multimeter()->mmProductID), TreiberStrings, TreiberInt);
    if (ModellStrings.isEmpty())
        ModellStrings = DMMListe;
    auto* dlg = dynamic_cast<TPropDialog*>(KonfigDlg.get());
    if (dlg) {
        dlg->Caption = QStringLiteral("DMM (USB)");
        dlg->PinBtnVisible = false;
        dlg->PinPortListe = &PortListe;
    }
    // The model names are not sorted here, so a row equals the index in DMMListe. An unknown name
    // leaves ModellInt unchanged.
    for (int i = 0; i < ModellStrings.size(); ++i)
        if (ModellStrings[i] == Name)
            ModellInt = i;
    if (dlg && !Simulieren && !BisteCompiler)
        dlg->PropScrollBox().AddComboProp(Translate(QStringLiteral("Gerät")), &ModellInt, ModellStrings, 250);
    if (dlg)
        dlg->PropScrollBox().AddComboProp(Translate(QStringLiteral("Treiber")) + QStringLiteral(" [HID]"), &TreiberInt,
                                          TreiberStrings, 400);
}

void THID_DMM::setKonfigData()
{
    // Has to come before the comparison with WantedDevice below, which decides whether another
    // device is opened.
    WunschAusZeile(TreiberInt);
    if (ModellStrings.isEmpty())
        ModellStrings = DMMListe;
    if (ModellInt >= 0 && ModellInt < ModellStrings.size()) {
        if (!Simulieren && !BisteCompiler)
            fModell = FindeModell(ModellStrings[ModellInt]);
        Name = ModellStrings[ModellInt];
    }
    multimeterErsetzen();
    if (SimGestartet) {
        // Confirmed during a run: the new protocol object reads the wanted device at once.
        const QByteArray offen = HUSB() ? HUSB()->Pfad() : QByteArray();
        // With device A open and B wanted, A is closed and B opened. With A still wanted, the open
        // handle is kept. An empty path stands for no open device.
        if (offen != WantedDevice.Driver) {
            CloseDriver();
            WunschGeraetOeffnen();
        }
        // Needed in both cases, since multimeterErsetzen has just made a meter that was never
        // started.
        meterStarten();
    }
    THIDInterface::setKonfigData();
}

void THID_DMM::writeToStream(TWriter& w)
{
    GeraeteSatzSchreiben(w);
}

void THID_DMM::readFromStream(TReader& r)
{
    GeraeteSatzLesen(r);
    // The model is found again from the name, so this must follow the reading of the record; an
    // unknown name gives M3890D.
    fModell = FindeModell(Name);
    multimeterErsetzen();
}
