#pragma once
// The D2XX bindings (and the UIO88's) on the stand-in library, shared by the FTDI drivers' tests
// and the answer tables that put a module behind it. Needs TESSEL_STANDIN_FTD2XX.

#include "drivers/usb/elvusb.h"
#include "drivers/usb/ftdi.h"
#include "drivers/usb/ftdimodule.h"
#include "platform/vendorlib.h"
#include "tests/support/standin.h"

#include <array>
#include <memory>

namespace usbtest {

inline std::array<platform::VendorLibrary*, 3> ftdiBindungen()
{
    return {&FtdiBibliothek(), &FtdiBasicBibliothek(), &Uio88Bibliothek()};
}

// The stand-in's hub cleared and every binding pointed at the stand-in.
inline void ftdiAufStandin()
{
    standin::hub().reset();
    for (platform::VendorLibrary* lib : ftdiBindungen()) {
        lib->unload();
        lib->setPath(QStringLiteral(TESSEL_STANDIN_FTD2XX));
    }
}

// Every binding unloaded and pointed at nothing, the device list and the hub cleared.
inline void ftdiLoesen()
{
    for (platform::VendorLibrary* lib : ftdiBindungen()) {
        lib->unload();
        lib->setPath(QString());
    }
    FtdiDeviceList.clear();
    FtdiDeviceCount = 0;
    standin::hub().reset();
}

// A Top16 driver on module 1 asking the analog input of `kanal` at gain 0, named after its
// channel so its log lines tell whose they are.
inline std::unique_ptr<TTop16> top16AufKanal(int kanal)
{
    auto t = std::make_unique<TTop16>();
    t->BasisAdresse = 1;
    t->Name = QStringLiteral("Top16 #%1").arg(kanal);
    t->Channel = kanal;
    t->SetRequestType(rqAIN);
    return t;
}

} // namespace usbtest
