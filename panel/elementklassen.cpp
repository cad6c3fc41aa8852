/*
 * Holds the one registry, built on the first call.
 */
#include "panel/elementklassen.h"

TKlassenRegister<TFP_Element, TDesign*>& ElementKlassen()
{
    static TKlassenRegister<TFP_Element, TDesign*> r;
    return r;
}
