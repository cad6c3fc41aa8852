#include "components/analog/analogregister.h"

#include "components/analog/arithmetik.h"
#include "core/biboseiten.h"
#include "core/klassenregister.h"

void RegisterAnalogBauteile()
{
    TKlassenRegister<TBauteil>& r = BauteilKlassen();
    r.Register<TBTAdd>(QStringLiteral("TBTAdd"));
    r.Register<TBTSub>(QStringLiteral("TBTSub"));
    r.Register<TBTMul>(QStringLiteral("TBTMul"));
    r.Register<TBTDiv>(QStringLiteral("TBTDiv"));
    BiboSeiteHinzufuegen({QStringLiteral("Math.bib"), {QStringLiteral("TBTAdd"), QStringLiteral("TBTSub"),
                                                       QStringLiteral("TBTMul"), QStringLiteral("TBTDiv")}});
}
