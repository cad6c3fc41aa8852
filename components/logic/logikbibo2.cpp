/*
 * Holds a fixed table that assigns component class names to palette pages, each page identified by
 * its library file name. RegisterLogikBauteile2 walks it after entering the classes and hands it
 * over page by page. The names are plain text, so the compiler does not notice one that matches no
 * registered class.
 */
#include "components/logic/logikbibo2.h"

const std::vector<TBiboSeite>& LogikBiboSeiten2()
{
    // Built on the first call and kept for the rest of the run, so the returned reference stays
    // valid for callers. A class added here needs a Register call with exactly the same spelling
    // in RegisterLogikBauteile2.
    static const std::vector<TBiboSeite> seiten = {
        {QStringLiteral("zaehler.bib"),
         {QStringLiteral("TBTCNT4"), QStringLiteral("TBTCNT8"), QStringLiteral("TBTCNT16"), QStringLiteral("TBTCNT4D"),
          QStringLiteral("TBTCNTL"), QStringLiteral("TBTCNTL8"), QStringLiteral("TBTCNTL16"), QStringLiteral("TBTCNTLD")}},
        {QStringLiteral("register.bib"),
         {QStringLiteral("TBTREG2"), QStringLiteral("TBTREG4"), QStringLiteral("TBTREG8"), QStringLiteral("TBTREG16"),
          QStringLiteral("TBTREG2_T"), QStringLiteral("TBTREG4_T"), QStringLiteral("TBTREG8_T"),
          QStringLiteral("TBTREG16_T")}},
        {QStringLiteral("schieber.bib"),
         {QStringLiteral("TBTSREG"), QStringLiteral("TBTSREG8"), QStringLiteral("TBTSREG16"), QStringLiteral("TBTSREGL"),
          QStringLiteral("TBTSREGL8"), QStringLiteral("TBTSREGL16")}},
        {QStringLiteral("mux.bib"),
         {QStringLiteral("TBTMUX2"), QStringLiteral("TBTMUX4"), QStringLiteral("TBTMUX8"), QStringLiteral("TBTMUX16"),
          QStringLiteral("TBTDMUX2"), QStringLiteral("TBTDMUX4"), QStringLiteral("TBTDMUX8"), QStringLiteral("TBTDMUX16"),
          QStringLiteral("TBTBustreiber")}},
        {QStringLiteral("dekoder.bib"),
         {QStringLiteral("TBTAdressdekoder"), QStringLiteral("TBTBCDDekoder"), QStringLiteral("TBTSeg7Decoder")}},
        {QStringLiteral("arithm.bib"),
         {QStringLiteral("TBTADD2"), QStringLiteral("TBTADD4"), QStringLiteral("TBTADD8"), QStringLiteral("TBTVGL4"),
          QStringLiteral("TBTVGL8")}},
        {QStringLiteral("Masse.bib"), {QStringLiteral("TBTMasse"), QStringLiteral("TBTVcc")}},
        {QStringLiteral("AMUX.bib"), {QStringLiteral("TBTRelais"), QStringLiteral("TBTRelais_2")}},
    };
    return seiten;
}
