#include "components/logic/logikregister.h"
#include "components/logic/logikregister2.h"

#include "components/logic/flipflop.h"
#include "components/logic/gatter.h"
#include "components/logic/hotkeybauteile.h"
#include "components/logic/monoflop.h"
#include "components/logic/takt.h"
#include "core/biboseiten.h"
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
    // Their palette pages
    const auto seite = [](const char* Datei, std::initializer_list<const char*> Klassen) {
        TBiboSeite s{QString::fromLatin1(Datei), {}};
        for (const char* k : Klassen)
            s.Klassen.push_back(QString::fromLatin1(k));
        BiboSeiteHinzufuegen(s);
    };
    seite("gatter.bib", {"TBTAnd", "TBTNand", "TBTOr", "TBTNor", "TBTExor", "TBTInverter"});
    seite("flipflop.bib", {"TBTRSFF", "TBTRSFFZ", "TBTRSFFF", "TBTJKFF", "TBTDFFZ", "TBTDFFF"});
    seite("timer.bib", {"TBTTaktgeber", "TBTTaktgeber_ES", "TBTHiTakt", "TBTVCO", "TBTMonoFlop", "TBTMonoFlopDyn",
                        "TBTOnOffDelay", "TBTVerzoegerung", "TBTPowerOnReset"});
    seite("Hotkeys.bib", {"TBTHotkey_Empfangen", "TBTFPActivate"});
    // Counters, registers, multiplexers, decoders, arithmetic, sources, relays
    RegisterLogikBauteile2();
}
