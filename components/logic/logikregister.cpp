#include "components/logic/logikregister.h"
#include "components/logic/logikregister2.h"

#include "components/logic/flipflop.h"
#include "components/logic/gatter.h"
#include "components/logic/hotkeybauteile.h"
#include "components/logic/monoflop.h"
#include "components/logic/takt.h"
#include "core/klassenregister.h"

void RegisterLogikBauteile()
{
    TKlassenRegister<TBauteil>& r = BauteilKlassen();
    // Gates
    r.Register<TBTAnd>(QStringLiteral("TBTAnd"));
    r.Register<TBTNand>(QStringLiteral("TBTNand"));
    r.Register<TBTOr>(QStringLiteral("TBTOr"));
    r.Register<TBTNor>(QStringLiteral("TBTNor"));
    r.Register<TBTExor>(QStringLiteral("TBTExor"));
    r.Register<TBTInverter>(QStringLiteral("TBTInverter"));
    // Clocks
    r.Register<TBTTaktgeber>(QStringLiteral("TBTTaktgeber"));
    r.Register<TBTTaktgeber_ES>(QStringLiteral("TBTTaktgeber_ES"));
    r.Register<TBTHiTakt>(QStringLiteral("TBTHiTakt"));
    r.Register<TBTVCO>(QStringLiteral("TBTVCO"));
    // Flip-flops
    r.Register<TBTRSFF>(QStringLiteral("TBTRSFF"));
    r.Register<TBTRSFFZ>(QStringLiteral("TBTRSFFZ"));
    r.Register<TBTRSFFF>(QStringLiteral("TBTRSFFF"));
    r.Register<TBTJKFF>(QStringLiteral("TBTJKFF"));
    r.Register<TBTDFFZ>(QStringLiteral("TBTDFFZ"));
    r.Register<TBTDFFF>(QStringLiteral("TBTDFFF"));
    // Monoflops, delays, power-on reset
    r.Register<TBTMonoFlop>(QStringLiteral("TBTMonoFlop"));
    r.Register<TBTMonoFlopDyn>(QStringLiteral("TBTMonoFlopDyn"));
    r.Register<TBTOnOffDelay>(QStringLiteral("TBTOnOffDelay"));
    r.Register<TBTVerzoegerung>(QStringLiteral("TBTVerzoegerung"));
    r.Register<TBTPowerOnReset>(QStringLiteral("TBTPowerOnReset"));
    // Hotkey receiver and panel activation
    r.Register<TBTHotkey_Empfangen>(QStringLiteral("TBTHotkey_Empfangen"));
    r.Register<TBTFPActivate>(QStringLiteral("TBTFPActivate"));
    // Counters, registers, multiplexers, decoders, arithmetic, sources, relays
    RegisterLogikBauteile2();
}
