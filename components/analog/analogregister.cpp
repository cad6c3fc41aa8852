/*
 * Ties class names to factories and palette pages for the analog library. One table row holds the
 * class name, a function that creates the component and the page it belongs to.
 * RegisterAnalogBauteile hands over the table in one call and then adds three pages that list some
 * of the same classes by name. A new component needs its header included here and a row in the
 * table, and an entry on a further page only if it is of one of those kinds.
 */
#include "components/analog/analogregister.h"

#include "components/analog/analogmux.h"
#include "components/analog/arithmetik.h"
#include "components/analog/benutzerdll.h"
#include "components/analog/formel.h"
#include "components/analog/generatoren.h"
#include "components/analog/korrekturtabelle.h"
#include "components/analog/mathbauteile.h"
#include "components/analog/messglieder.h"
#include "components/analog/messwertrecorder.h"
#include "components/analog/regler.h"
#include "components/analog/sampler.h"
#include "components/analog/signalformer.h"
#include "components/analog/zeitglieder.h"
#include "core/biboseiten.h"
#include "core/klassenregister.h"

namespace {

// Each row gives the class twice, as text and as template argument. The compiler checks only the
// argument, so the text must be kept equal by hand. It is also the text a constructor passes to
// SetKlassenName, as TBTRandom and TBTAdd do.
const TBauteilZeile analogKlassen[] = {
    {"TBTAdd", &NeuesBauteil<TBTAdd>, "Math.bib"},
    {"TBTSub", &NeuesBauteil<TBTSub>, "Math.bib"},
    {"TBTMul", &NeuesBauteil<TBTMul>, "Math.bib"},
    {"TBTDiv", &NeuesBauteil<TBTDiv>, "Math.bib"},
    {"TBTFormel", &NeuesBauteil<TBTFormel>, "Math.bib"},
    {"TBTMath", &NeuesBauteil<TBTMath>, "Math.bib"},
    {"TBTPolynom", &NeuesBauteil<TBTPolynom>, "Math.bib"},
    {"TBTFest", &NeuesBauteil<TBTFest>, "Math.bib"},
    {"TBTGain", &NeuesBauteil<TBTGain>, "Math.bib"},
    {"TBTOffset", &NeuesBauteil<TBTOffset>, "Math.bib"},
    {"TBTKorrekturtabelle", &NeuesBauteil<TBTKorrekturtabelle>, "Math.bib"},
    {"TBTVerstaerker", &NeuesBauteil<TBTVerstaerker>, "analog.bib"},
    {"TBTLimiter", &NeuesBauteil<TBTLimiter>, "analog.bib"},
    {"TBTRangeCheck", &NeuesBauteil<TBTRangeCheck>, "analog.bib"},
    {"TBT_Totzone", &NeuesBauteil<TBT_Totzone>, "analog.bib"},
    {"TBT_Spiel", &NeuesBauteil<TBT_Spiel>, "analog.bib"},
    {"TBTAnalogVgl", &NeuesBauteil<TBTAnalogVgl>, "analog.bib"},
    {"TBTTrigger", &NeuesBauteil<TBTTrigger>, "analog.bib"},
    {"TBTSample", &NeuesBauteil<TBTSample>, "analog.bib"},
    {"TBTAnalogMux", &NeuesBauteil<TBTAnalogMux>, "analog.bib"},
    {"TBTAnalogDemux", &NeuesBauteil<TBTAnalogDemux>, "analog.bib"},
    {"TBT_Inkretment", &NeuesBauteil<TBT_Inkretment>, "analog.bib"},
    {"TBTRandom", &NeuesBauteil<TBTRandom>, "analog.bib"},
    {"TBTDLL", &NeuesBauteil<TBTDLL>, "diverses.bib"},
    {"TBTIntegrierer", &NeuesBauteil<TBTIntegrierer>, "Regler.bib"},
    {"TBTDifferenzierer", &NeuesBauteil<TBTDifferenzierer>, "Regler.bib"},
    {"TBTPT1", &NeuesBauteil<TBTPT1>, "Regler.bib"},
    {"TBTPT2", &NeuesBauteil<TBTPT2>, "Regler.bib"},
    {"TBTDT1", &NeuesBauteil<TBTDT1>, "Regler.bib"},
    {"TBT_P_Regler", &NeuesBauteil<TBT_P_Regler>, "Regler.bib"},
    {"TBT_PI_Regler", &NeuesBauteil<TBT_PI_Regler>, "Regler.bib"},
    {"TBT_PD_Regler", &NeuesBauteil<TBT_PD_Regler>, "Regler.bib"},
    {"TBT_PID_Regler", &NeuesBauteil<TBT_PID_Regler>, "Regler.bib"},
    {"TBT_2_Punkt_Regler", &NeuesBauteil<TBT_2_Punkt_Regler>, "Regler.bib"},
    {"TBTFktGenerator", &NeuesBauteil<TBTFktGenerator>, "Quellen.bib"},
    {"TBTPulse", &NeuesBauteil<TBTPulse>, "Quellen.bib"},
    {"TBTRampenGenerator", &NeuesBauteil<TBTRampenGenerator>, "Quellen.bib"},
    {"TBTMittelwert", &NeuesBauteil<TBTMittelwert>, "Regler.bib"},
    {"TBT_AnalogDelay", &NeuesBauteil<TBT_AnalogDelay>, "analog.bib"},
    {"TBTFreqCount", &NeuesBauteil<TBTFreqCount>, "analog.bib"},
    {"TBTMesswertRecorder", &NeuesBauteil<TBTMesswertRecorder>, "Files.bib"},
    {"TBTSampler", &NeuesBauteil<TBTSampler>, "Files.bib"},
};

} // namespace

void RegisterAnalogBauteile()
{
    // The array goes over whole, so a row added above needs no count changed. The pages below name
    // classes from this table, which is why it is entered first.
    RegisterBauteile(analogKlassen);
    // The analogue group's own pages show the signal shapers again by kind: comparators and
    // their kin, amplifiers and gain, analogue multiplexers (beside the relays the logic family
    // puts there). Each class stays on the page it was registered for as well.
    BiboSeiteHinzufuegen({QStringLiteral("Vergleicher.bib"),
                          {QStringLiteral("TBTAnalogVgl"), QStringLiteral("TBTRangeCheck"), QStringLiteral("TBTTrigger"),
                           QStringLiteral("TBT_2_Punkt_Regler")}});
    // TBTGain and TBTOffset are registered for Math.bib, TBTVerstaerker and TBTLimiter for
    // analog.bib; this page brings the four together.
    BiboSeiteHinzufuegen({QStringLiteral("Verstaerker.bib"),
                          {QStringLiteral("TBTVerstaerker"), QStringLiteral("TBTGain"), QStringLiteral("TBTOffset"),
                           QStringLiteral("TBTLimiter")}});
    // The classes are given as plain text here too: a name changed in the table has to be changed
    // in these lists as well.
    BiboSeiteHinzufuegen({QStringLiteral("AMUX.bib"), {QStringLiteral("TBTAnalogMux"), QStringLiteral("TBTAnalogDemux")}});
}
