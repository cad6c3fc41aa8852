/*
 * Connects class names with the code that creates the objects. The Register functions put table
 * rows into a registry and offer those with a page to the palette; ErzeugeBauteil later turns a
 * name into a component, choosing between a plain component class and a TBTHardware around a
 * driver. Registration must therefore come before the first creation by name. FehlendeKlassen
 * compares the registries with the lists of expected names.
 */
#include "core/klassenregister.h"

#include "core/biboseiten.h"

#include "core/bthardware.h"
#include "core/grundbt.h"
#include "hardware/iointerface.h"
#include "core/makro.h"
#include "core/segment.h"
#include "core/sprung.h"
#include "core/textmarke.h"

namespace {

// In the order the main window registers them (TELV_CSI8 and TModbusTCP come twice there).
const char* const klassenregisterBauteile[] = {
    "TBT_DDE_Server", "TBT_DDE_Client", "TBT_DDE_Client_Poke", "TBTLed", "TBTDuoLED", "TBTRGB_LED",
    "TBTLampe", "TBTLedBar", "TBTLeuchtbalken", "TBTNumDisplay", "TBTLEDDisplay", "TBTTextDisplay",
    "TBTHexDisplay", "TBT7Segment", "TBTCounter", "TBTZeiger", "TBTTabelle", "TBTGraf", "TBTXY",
    "TBT_Scope", "TBTProjektor", "TBTMediaPlayer", "TBTStiftplotter", "TBTBrowser", "TBTTaster",
    "TBTSchalter", "TBTDPoti", "TBTDSlider", "TBTHexInput", "TBTAuswahlliste", "TBTTastatur",
    "TBTRaendel", "TBTSetliste", "TBTPoti", "TBTSlider", "TBTNumEingabe", "TBTAnalogSchalter",
    "TBTAnalogSchalter2", "TBTAnalogTaster", "TBTAnalogTaster2", "TBTJoyst", "TBTStopUhr",
    "TBTSchaltUhr", "TBTTagesSchaltuhr", "TBTWochenSchaltuhr", "TBTSysTime", "TBTSysDate",
    "TBTInverter", "TBTAnd", "TBTOr", "TBTNand", "TBTNor", "TBTExor", "TBTTaktgeber", "TBTHiTakt",
    "TBTTaktgeber_ES", "TBTVCO", "TBTMonoFlop", "TBTMonoFlopDyn", "TBTOnOffDelay", "TBTPulse",
    "TBTVerzoegerung", "TBTRSFF", "TBTRSFFZ", "TBTRSFFF", "TBTJKFF", "TBTDFFZ", "TBTDFFF", "TBTADC",
    "TBTDAC", "TBTMasse", "TBTVcc", "TBTPowerOnReset", "TBTRandom", "TBTSound", "TBtSendMessage",
    "TBTStop", "TBTFPActivate", "TBTTestpunkt", "TBTJump", "TBTJumpTarget", "TBTRangeCheck", "TBTFest",
    "TText", "TBTStrDisplay", "TBTStrPlus", "TBTStrCopy", "TBTStrReplace", "TBTStrCompare",
    "TBTStrChr", "TBTStrASCII", "TBTStrInsert", "TBTStrLength", "TBTStrPos", "TBTStrTrim",
    "TBTStrUpper", "TBTStrIndex", "TBTStrDelete", "TBTStrBuffer", "TBTStrMux", "TBTStrHold",
    "TBTStrEdit", "TBTStrInfo", "TBTStrFormat", "TBTStrParts", "TBTStrBytes", "TBTStrCSV",
    "TBT_Str_Fest", "TBT_Str_Value", "TBTStrCRC", "TBTHotkey_Senden", "TBTHotkey_Empfangen",
    "TBT_I2C_Master", "TBTVerstaerker", "TBTGain", "TBTOffset", "TBTKorrekturtabelle", "TBTTrigger",
    "TBTRelais", "TBTRelais_2", "TBTSample", "TBTAnalogVgl", "TBTMittelwert", "TBTFktGenerator",
    "TBTRampenGenerator", "TBTLimiter", "TBTAnalogMux", "TBTAnalogDemux", "TBTFormel", "TBTAdd",
    "TBTSub", "TBTMul", "TBTDiv", "TBTIntegrierer", "TBTDifferenzierer", "TBTPT1", "TBTPT2", "TBTDT1",
    "TBT_P_Regler", "TBT_PI_Regler", "TBT_PID_Regler", "TBT_PD_Regler", "TBT_2_Punkt_Regler",
    "TBT_Spiel", "TBT_Totzone", "TBT_Inkretment", "TBT_AnalogDelay", "TBTMath", "TBTPolynom",
    "TBTMesswertRecorder", "TBTSampler", "TMakro", "TBT_Analyser", "TBTASCII_Display", "TBTCNT4",
    "TBTCNT8", "TBTCNT16", "TBTCNT4D", "TBTCNTL", "TBTCNTL8", "TBTCNTL16", "TBTCNTLD", "TBTSREG",
    "TBTSREG8", "TBTSREG16", "TBTSREGL", "TBTSREGL8", "TBTSREGL16", "TBTMUX2", "TBTMUX4", "TBTMUX8",
    "TBTMUX16", "TBTDMUX2", "TBTDMUX4", "TBTDMUX8", "TBTDMUX16", "TBTBCDDekoder", "TBTSeg7Decoder",
    "TBTBustreiber", "TBTAdressdekoder", "TBTREG2", "TBTREG4", "TBTREG8", "TBTREG16", "TBTREG2_T",
    "TBTREG4_T", "TBTREG8_T", "TBTREG16_T", "TBTADD2", "TBTADD4", "TBTADD8", "TBTVGL4", "TBTVGL8",
    "TBTRAM", "TBTROM", "TBTPin", "TBTFileRead", "TBTFileReadLine", "TBTFileWrite", "TBTIntConv",
    "TBTIntOp", "TBTIntToBytes", "TBTIntFromBytes", "TBTIntCheckBit", "TBTIntBit", "TBTFreqCount",
    "TBTEmailSenden", "TBTDLL", "TBTEXE", "TBTEXEPARAM", "TBTAudioTrigger",
};


} // namespace

// The registry is built on the first call, so it can be filled from any place without depending on
// the order of static initialisation. ErzeugeBauteil looks only here, so classes put into another
// registry cannot be created through it.
TKlassenRegister<TBauteil>& BauteilKlassen()
{
    static TKlassenRegister<TBauteil> r;
    return r;
}

// Each row gives the lookup name, the function that creates the object and, optionally, a palette
// page. A row without a page, such as TSegment, can be created by name but is not offered to the
// palette from here. Changing a name string breaks the lookup for data that still holds the old
// one.
const TBauteilZeile kernKlassen[] = {
    {"TBauteil", &NeuesBauteil<TBauteil>},
    {"TIOBauteil", &NeuesBauteil<TIOBauteil>},
    {"TGrundBT", &NeuesBauteil<TGrundBT>},
    {"TMakro", &NeuesBauteil<TMakro>},
    // Macro pins and jump labels are placed from the palette like any component.
    {"TBTPin", &NeuesBauteil<TBTPin>, "diverses.bib"},
    // Wires and labels: projects and the clipboard name them like components.
    {"TSegment", &NeuesBauteil<TSegment>},
    {"TText", &NeuesBauteil<TText>},
    {"TBTJump", &NeuesBauteil<TBTJump>, "diverses.bib"},
};

void RegisterBauteile(std::span<const TBauteilZeile> Zeilen, TKlassenRegister<TBauteil>& Bauteile)
{
    Bauteile.Register(Zeilen);
    // Each row with a page is passed on singly, in table order. The page list is not part of the
    // registry given as a parameter, so filling a separate registry adds to the pages as well.
    for (const TBauteilZeile& z : Zeilen)
        if (z.Seite)
            BiboSeiteHinzufuegen({QString::fromLatin1(z.Seite), {QString::fromLatin1(z.Klasse)}});
}

// Driver classes can stand on palette pages beside components because ErzeugeBauteil accepts a
// driver's name and wraps the driver in a TBTHardware.
void RegisterTreiber(std::span<const TTreiberZeile> Zeilen, TKlassenRegister<TIOInterface>& Treiber)
{
    Treiber.Register(Zeilen);
    for (const TTreiberZeile& z : Zeilen)
        if (z.Seite)
            BiboSeiteHinzufuegen({QString::fromLatin1(z.Seite), {QString::fromLatin1(z.Klasse)}});
}

void RegisterKernKlassen(TKlassenRegister<TBauteil>& Bauteile, TKlassenRegister<TIOInterface>& Treiber)
{
    // TBTHardware is not registered: FindeHardwareKlasse knows its stream name.
    RegisterBauteile(kernKlassen, Bauteile);
    RegisterTreiberBasis(Treiber);
}

// The list is made from the table once, on the first call; the reference stays valid until the
// program ends.
const QStringList& VorgeseheneBauteilKlassen()
{
    static const QStringList l = KlassenNamenListe(klassenregisterBauteile);
    return l;
}

// Lists components first, then drivers, each in the order of its own list. The comparison goes one
// way: a class that is registered but not expected, such as TSegment, is not reported. With only
// the core classes registered, TBTLed and many others appear here.
QStringList FehlendeKlassen(const TKlassenRegister<TBauteil>& Bauteile, const TKlassenRegister<TIOInterface>& Treiber)
{
    QStringList fehlend;
    for (const QString& n : VorgeseheneBauteilKlassen())
        if (!Bauteile.Contains(n))
            fehlend.append(n);
    for (const QString& n : VorgeseheneTreiberKlassen())
        if (!Treiber.Contains(n))
            fehlend.append(n);
    return fehlend;
}

std::unique_ptr<TBauteil> ErzeugeBauteil(const QString& KlassenName)
{
    // An old hardware name is tested first and wins even if a component class is registered under
    // it. A driver's own name counts only when no component class shares it; otherwise the
    // component is created. TBTHardware itself also takes this branch, since FindeHardwareKlasse
    // answers TIOInterface for it. The constructor raises EClassNotFound when the driver is not
    // registered.
    if (!FindeHardwareKlasse(KlassenName).isEmpty()
        || (TreiberKlassen().Contains(KlassenName) && !BauteilKlassen().Contains(KlassenName)))
        return std::make_unique<TBTHardware>(KlassenName);
    // Create hands over a bare pointer; the unique_ptr takes ownership at once.
    return std::unique_ptr<TBauteil>(BauteilKlassen().Create(KlassenName));
}
