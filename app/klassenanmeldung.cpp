#include "app/klassenanmeldung.h"

#include "components/analog/analogregister.h"
#include "components/logic/logikregister.h"
#include "components/system/systemregister.h"
#include "core/klassenregister.h"
#include "drivers/daq/daqklassen.h"
#include "drivers/dmm/dmminterface.h"
#include "drivers/modules/modulklassen.h"
#include "drivers/net/netklassen.h"
#include "drivers/serial/cominterface.h"
#include "drivers/serial/ports/portklassen.h"
#include "drivers/serialdev/serialdevklassen.h"
#include "drivers/usb/usbklassen.h"
#include "panel/anzeigebauteile.h"
#include "panel/ledbauteile.h"
#include "panel/medienbauteile.h"
#include "panel/recorders/fpgraf.h"
#include "panel/schreiberbauteile.h"
#include "panel/stellerbauteile.h"
#include "panel/uhrenbauteile.h"
#include "panel/wertanzeigen.h"

void RegisterAlleKlassen()
{
    RegisterKernKlassen();
    RegisterLogikBauteile();
    // The text input and display; their panel elements come with the operator components.
    RegisterBauteile(StringFrontZeilen());
    RegisterAnalogBauteile();
    RegisterBedienBauteile(); // with their front-panel element classes
    RegisterWertAnzeigen();
    RegisterAnzeigeBauteile();
    RegisterStellerBauteile();
    RegisterMedienBauteile();
    RegisterFPGraf();
    RegisterSchreiberBauteile(); // the recorder components with their elements
    RegisterUhrenBauteile();     // stopwatch, alarm clock, time switches with their elements
    RegisterSystemBauteile();    // wall clock, stop, test point, jump target, keys sent
    // Driver rows with their palette pages.
    RegisterTreiber(SerialDevKlassen());
    RegisterNetTreiber();
    RegisterTreiber(UsbKlassen());
    RegisterTreiber(DaqKlassen());
    RegisterTreiber(ModulKlassen());
    RegisterTreiber(PortTreiberKlassen());
    RegisterTreiber(ComTreiberZeilen());
    RegisterTreiber(DMMTreiberZeilen());
}
