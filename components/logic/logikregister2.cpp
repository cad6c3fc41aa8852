/*
 * Enters classes into the component registry under their names and then adds the palette pages
 * that offer them. Each Register call ties a C++ type to a text name, and LogikBiboSeiten2 refers
 * to the classes by that same text. The classes go in before the pages, so the names on a page are
 * already registered when it arrives. A changed spelling has to be changed in both lists.
 */
#include "components/logic/logikregister2.h"

#include "components/logic/addierer.h"
#include "components/logic/dekoder.h"
#include "components/logic/logikbibo2.h"
#include "components/logic/masse.h"
#include "components/logic/mux.h"
#include "components/logic/registerbausteine.h"
#include "components/logic/relais.h"
#include "components/logic/schieberegister.h"
#include "components/logic/zaehler.h"
#include "core/klassenregister.h"

void RegisterLogikBauteile2()
{
    // Held as a reference, so the entries go into the registry that BauteilKlassen returns; a copy
    // would be lost at the end of the function.
    TKlassenRegister<TBauteil>& r = BauteilKlassen();
    // Constant sources
    r.Register<TBTMasse>(QStringLiteral("TBTMasse"));
    // The constructor of TBTVcc passes the same text to SetKlassenName, so the object carries the
    // name it is registered under.
    r.Register<TBTVcc>(QStringLiteral("TBTVcc"));
    // Relays
    r.Register<TBTRelais>(QStringLiteral("TBTRelais"));
    r.Register<TBTRelais_2>(QStringLiteral("TBTRelais_2"));
    // Counters
    r.Register<TBTCNT4>(QStringLiteral("TBTCNT4"));
    r.Register<TBTCNT8>(QStringLiteral("TBTCNT8"));
    r.Register<TBTCNT16>(QStringLiteral("TBTCNT16"));
    r.Register<TBTCNT4D>(QStringLiteral("TBTCNT4D"));
    r.Register<TBTCNTL>(QStringLiteral("TBTCNTL"));
    r.Register<TBTCNTL8>(QStringLiteral("TBTCNTL8"));
    r.Register<TBTCNTL16>(QStringLiteral("TBTCNTL16"));
    r.Register<TBTCNTLD>(QStringLiteral("TBTCNTLD"));
    // Shift registers
    r.Register<TBTSREG>(QStringLiteral("TBTSREG"));
    r.Register<TBTSREG8>(QStringLiteral("TBTSREG8"));
    r.Register<TBTSREG16>(QStringLiteral("TBTSREG16"));
    r.Register<TBTSREGL>(QStringLiteral("TBTSREGL"));
    r.Register<TBTSREGL8>(QStringLiteral("TBTSREGL8"));
    r.Register<TBTSREGL16>(QStringLiteral("TBTSREGL16"));
    // Multiplexers, demultiplexers, decoders, bus driver
    r.Register<TBTMUX2>(QStringLiteral("TBTMUX2"));
    r.Register<TBTMUX4>(QStringLiteral("TBTMUX4"));
    r.Register<TBTMUX8>(QStringLiteral("TBTMUX8"));
    r.Register<TBTMUX16>(QStringLiteral("TBTMUX16"));
    r.Register<TBTDMUX2>(QStringLiteral("TBTDMUX2"));
    r.Register<TBTDMUX4>(QStringLiteral("TBTDMUX4"));
    r.Register<TBTDMUX8>(QStringLiteral("TBTDMUX8"));
    r.Register<TBTDMUX16>(QStringLiteral("TBTDMUX16"));
    r.Register<TBTBCDDekoder>(QStringLiteral("TBTBCDDekoder"));
    r.Register<TBTSeg7Decoder>(QStringLiteral("TBTSeg7Decoder"));
    r.Register<TBTBustreiber>(QStringLiteral("TBTBustreiber"));
    r.Register<TBTAdressdekoder>(QStringLiteral("TBTAdressdekoder"));
    // Registers and latches
    r.Register<TBTREG2>(QStringLiteral("TBTREG2"));
    r.Register<TBTREG4>(QStringLiteral("TBTREG4"));
    r.Register<TBTREG8>(QStringLiteral("TBTREG8"));
    r.Register<TBTREG16>(QStringLiteral("TBTREG16"));
    r.Register<TBTREG2_T>(QStringLiteral("TBTREG2_T"));
    r.Register<TBTREG4_T>(QStringLiteral("TBTREG4_T"));
    r.Register<TBTREG8_T>(QStringLiteral("TBTREG8_T"));
    r.Register<TBTREG16_T>(QStringLiteral("TBTREG16_T"));
    // Adders and comparators
    r.Register<TBTADD2>(QStringLiteral("TBTADD2"));
    r.Register<TBTADD4>(QStringLiteral("TBTADD4"));
    r.Register<TBTADD8>(QStringLiteral("TBTADD8"));
    r.Register<TBTVGL4>(QStringLiteral("TBTVGL4"));
    r.Register<TBTVGL8>(QStringLiteral("TBTVGL8"));
    // Every name on these pages has been registered above. A class registered here but left off
    // the pages would get no palette entry from this loop.
    for (const TBiboSeite& seite : LogikBiboSeiten2())
        BiboSeiteHinzufuegen(seite);
}
