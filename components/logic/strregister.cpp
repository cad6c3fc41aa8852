/*
 * Lists the text and converter components as rows of class name, creating function and library
 * name. Each of the three functions builds its list anew and returns it by value, so a caller may
 * change its copy. No component is created here: a row holds just the address of the NeuesBauteil
 * instance for its class.
 */
#include "components/logic/logikregister.h"

#include "components/logic/intops.h"
#include "components/logic/strcrc.h"
#include "components/logic/strfront.h"
#include "components/logic/strinfo.h"
#include "components/logic/strspeicher.h"
#include "components/logic/strtext.h"
#include "components/logic/wandler.h"

// Rows in palette order.
std::vector<TBauteilZeile> StringZeilen()
{
    // The text and the template argument of a row name the same class and must be changed
    // together; the compiler checks the argument but not the text. The braces keep the written
    // order in the vector, so moving a row changes the palette.
    return {
        {"TBT_Str_Fest", &NeuesBauteil<TBT_Str_Fest>, "Strings.bib"},
        {"TBT_Str_Value", &NeuesBauteil<TBT_Str_Value>, "Strings.bib"},
        {"TBTStrFormat", &NeuesBauteil<TBTStrFormat>, "Strings.bib"},
        {"TBTStrPlus", &NeuesBauteil<TBTStrPlus>, "Strings.bib"},
        {"TBTStrCopy", &NeuesBauteil<TBTStrCopy>, "Strings.bib"},
        {"TBTStrInsert", &NeuesBauteil<TBTStrInsert>, "Strings.bib"},
        {"TBTStrDelete", &NeuesBauteil<TBTStrDelete>, "Strings.bib"},
        {"TBTStrReplace", &NeuesBauteil<TBTStrReplace>, "Strings.bib"},
        {"TBTStrTrim", &NeuesBauteil<TBTStrTrim>, "Strings.bib"},
        {"TBTStrUpper", &NeuesBauteil<TBTStrUpper>, "Strings.bib"},
        {"TBTStrLength", &NeuesBauteil<TBTStrLength>, "Strings.bib"},
        {"TBTStrPos", &NeuesBauteil<TBTStrPos>, "Strings.bib"},
        {"TBTStrIndex", &NeuesBauteil<TBTStrIndex>, "Strings.bib"},
        {"TBTStrCompare", &NeuesBauteil<TBTStrCompare>, "Strings.bib"},
        {"TBTStrChr", &NeuesBauteil<TBTStrChr>, "Strings.bib"},
        {"TBTStrASCII", &NeuesBauteil<TBTStrASCII>, "Strings.bib"},
        {"TBTStrParts", &NeuesBauteil<TBTStrParts>, "Strings.bib"},
        {"TBTStrCSV", &NeuesBauteil<TBTStrCSV>, "Strings.bib"},
        {"TBTStrBytes", &NeuesBauteil<TBTStrBytes>, "Strings.bib"},
        {"TBTStrCRC", &NeuesBauteil<TBTStrCRC>, "Strings.bib"},
        {"TBTStrBuffer", &NeuesBauteil<TBTStrBuffer>, "Strings.bib"},
        {"TBTStrHold", &NeuesBauteil<TBTStrHold>, "Strings.bib"},
        {"TBTStrMux", &NeuesBauteil<TBTStrMux>, "Strings.bib"},
        {"TBTStrInfo", &NeuesBauteil<TBTStrInfo>, "Strings.bib"},
    };
}

// These two classes derive from TBTFront and need a front-panel element, and they have a list of
// their own. Their library name is nevertheless the one used in StringZeilen.
std::vector<TBauteilZeile> StringFrontZeilen()
{
    return {
        {"TBTStrEdit", &NeuesBauteil<TBTStrEdit>, "Strings.bib"},
        {"TBTStrDisplay", &NeuesBauteil<TBTStrDisplay>, "Strings.bib"},
    };
}

// A new row also needs the header that declares its class among the includes above, because the
// class is named as a template argument.
std::vector<TBauteilZeile> WandlerZeilen()
{
    return {
        {"TBTADC", &NeuesBauteil<TBTADC>, "wandler.bib"},
        {"TBTDAC", &NeuesBauteil<TBTDAC>, "wandler.bib"},
        {"TBTIntConv", &NeuesBauteil<TBTIntConv>, "wandler.bib"},
        {"TBTIntOp", &NeuesBauteil<TBTIntOp>, "wandler.bib"},
        {"TBTIntToBytes", &NeuesBauteil<TBTIntToBytes>, "wandler.bib"},
        {"TBTIntFromBytes", &NeuesBauteil<TBTIntFromBytes>, "wandler.bib"},
        {"TBTIntBit", &NeuesBauteil<TBTIntBit>, "wandler.bib"},
        {"TBTIntCheckBit", &NeuesBauteil<TBTIntCheckBit>, "wandler.bib"},
    };
}
