/*
 * Builds one table of class rows for the logic library, each row a class name, the function that
 * creates it and its palette file, and passes the table to RegisterBauteile. Classes with a single
 * form are listed here; families with variants bring their rows from functions of their own.
 * LogikKlassen builds the table on first use and afterwards returns a view of the same vector.
 */
#include "components/logic/logikregister.h"

#include "components/logic/addierer.h"
#include "components/logic/dekoder.h"
#include "components/logic/flipflop.h"
#include "components/logic/gatter.h"
#include "components/logic/hotkeybauteile.h"
#include "components/logic/i2cmaster.h"
#include "components/logic/masse.h"
#include "components/logic/monoflop.h"
#include "components/logic/mux.h"
#include "components/logic/relais.h"
#include "components/logic/speicher.h"
#include "components/logic/takt.h"

namespace {

// Rows in palette order within each page.
std::vector<TBauteilZeile> logikTabelle()
{
    // The vector starts with single classes and grows below in steps, because some pages mix
    // listed rows with family rows and the order of appending is the palette order.
    std::vector<TBauteilZeile> z = {
        {"TBTAnd", &NeuesBauteil<TBTAnd>, "gatter.bib"},
        {"TBTNand", &NeuesBauteil<TBTNand>, "gatter.bib"},
        {"TBTOr", &NeuesBauteil<TBTOr>, "gatter.bib"},
        {"TBTNor", &NeuesBauteil<TBTNor>, "gatter.bib"},
        {"TBTExor", &NeuesBauteil<TBTExor>, "gatter.bib"},
        {"TBTInverter", &NeuesBauteil<TBTInverter>, "gatter.bib"},
        {"TBTRSFF", &NeuesBauteil<TBTRSFF>, "flipflop.bib"},
        {"TBTRSFFZ", &NeuesBauteil<TBTRSFFZ>, "flipflop.bib"},
        {"TBTRSFFF", &NeuesBauteil<TBTRSFFF>, "flipflop.bib"},
        {"TBTJKFF", &NeuesBauteil<TBTJKFF>, "flipflop.bib"},
        {"TBTDFFZ", &NeuesBauteil<TBTDFFZ>, "flipflop.bib"},
        {"TBTDFFF", &NeuesBauteil<TBTDFFF>, "flipflop.bib"},
        {"TBTTaktgeber", &NeuesBauteil<TBTTaktgeber>, "timer.bib"},
        {"TBTTaktgeber_ES", &NeuesBauteil<TBTTaktgeber_ES>, "timer.bib"},
        {"TBTHiTakt", &NeuesBauteil<TBTHiTakt>, "timer.bib"},
        {"TBTVCO", &NeuesBauteil<TBTVCO>, "timer.bib"},
        {"TBTMonoFlop", &NeuesBauteil<TBTMonoFlop>, "timer.bib"},
        {"TBTMonoFlopDyn", &NeuesBauteil<TBTMonoFlopDyn>, "timer.bib"},
        {"TBTOnOffDelay", &NeuesBauteil<TBTOnOffDelay>, "timer.bib"},
        {"TBTVerzoegerung", &NeuesBauteil<TBTVerzoegerung>, "timer.bib"},
        {"TBTPowerOnReset", &NeuesBauteil<TBTPowerOnReset>, "timer.bib"},
        {"TBTHotkey_Empfangen", &NeuesBauteil<TBTHotkey_Empfangen>, "Hotkeys.bib"},
        {"TBTFPActivate", &NeuesBauteil<TBTFPActivate>, "Hotkeys.bib"},
    };
    // The demultiplexer rows follow the multiplexer rows, and TBTBustreiber follows both, the
    // order that LogikBiboSeiten2 gives for mux.bib.
    for (const std::vector<TBauteilZeile>& familie :
         {ZaehlerZeilen(), RegisterZeilen(), SchieberegisterZeilen(), MultiplexerZeilen(), DemultiplexerZeilen()})
        z.insert(z.end(), familie.begin(), familie.end());
    z.insert(z.end(), {
                          {"TBTBustreiber", &NeuesBauteil<TBTBustreiber>, "mux.bib"},
                          {"TBTAdressdekoder", &NeuesBauteil<TBTAdressdekoder>, "dekoder.bib"},
                          {"TBTBCDDekoder", &NeuesBauteil<TBTBCDDekoder>, "dekoder.bib"},
                          {"TBTSeg7Decoder", &NeuesBauteil<TBTSeg7Decoder>, "dekoder.bib"},
                      });
    // Adders come before comparators, as on the page arithm.bib in LogikBiboSeiten2.
    for (const std::vector<TBauteilZeile>& familie : {AddiererZeilen(), VergleicherZeilen()})
        z.insert(z.end(), familie.begin(), familie.end());
    z.insert(z.end(), {
                          {"TBTMasse", &NeuesBauteil<TBTMasse>, "Masse.bib"},
                          {"TBTVcc", &NeuesBauteil<TBTVcc>, "Masse.bib"},
                          {"TBTRelais", &NeuesBauteil<TBTRelais>, "AMUX.bib"},
                          {"TBTRelais_2", &NeuesBauteil<TBTRelais_2>, "AMUX.bib"},
                          {"TBTRAM", &NeuesBauteil<TBTRAM>, "ramrom.bib"},
                          {"TBTROM", &NeuesBauteil<TBTROM>, "ramrom.bib"},
                          {"TBT_I2C_Master", &NeuesBauteil<TBT_I2C_Master>, "digital.bib"},
                      });
    // StringFrontZeilen is not appended here, so the text input and display get no row from this
    // table.
    for (const std::vector<TBauteilZeile>& familie : {StringZeilen(), WandlerZeilen()})
        z.insert(z.end(), familie.begin(), familie.end());
    return z;
}

} // namespace

std::span<const TBauteilZeile> LogikKlassen()
{
    // The span returned below points into this vector. Being static, the vector outlives the call;
    // a local one would leave the caller with a dangling view. Rows must not be added to it later,
    // since growth can move the elements.
    static const std::vector<TBauteilZeile> tabelle = logikTabelle();
    return tabelle;
}

void RegisterLogikBauteile() { RegisterBauteile(LogikKlassen()); }
