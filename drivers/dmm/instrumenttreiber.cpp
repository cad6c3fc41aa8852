/*
 * Turns the serial meter driver into drivers for other instruments by laying one constant row over
 * it. The template constructor runs after the base's and puts the row's model list, protocol and
 * names in place; later calls such as FindeModell and BiboName read the same row. Each driver
 * keeps only a reference, so a row must outlive its driver, which the static rows here do.
 */
#include "drivers/dmm/instrumenttreiber.h"

#include "base/propdialog.h"
#include "base/translate.h"
#include "drivers/dmm/serialmultimeter.h"

namespace {

QString instrumentSprache(const char* const (&t)[3]) { return SprachText(t[0], t[1], t[2]); }

// Names are compared whole, so the dots are plain characters and no wildcard: "Anemometer 8904"
// matches no entry and falls back to HyTec8711, not to HyTec8903.
const TModellName hygrotecModelle[] = {
    {"Hygrometer 8711", HyTec8711},   {"Anemometer 8903", HyTec8903},   {"Thermometer 8851", HyTec8851},
    {"Manometer 82...", HyTec82xxx},  {"Anemometer 89...", HyTec8903},  {"Hygrometer 87...", HyTec8711},
    {"Schallpegel 89...", HyTec82xxx}, {"pH/mV-Meter 86...", HyTec82xxx}, {"Thermometer 8856", HyTec8856},
};
const TModellName sartoriusModelle[] = {{"Sartorius-Waage", SartoriusWaage}};
const TModellName pceModelle[] = {{"PCE-910", PCE910}, {"PCE-T390", PCET390}};

const TInstrumentTreiberZeile hygrotecZeile = {
    "THygrotecInterface", "B+B", "HYG", "Hygrosens",
    {"B+B\rMessgeräte", "B+B\rmeter", "B+B\rvumètre"},
    {"Kanäle", "channels", "canaux"},
    {"Hygrometer 8711", "Hygrometer 8711", "Hygrometer 8711"},
    hygrotecModelle, HyTec8711, false, true, 0,
};

const TInstrumentTreiberZeile sartoriusZeile = {
    "TSartoriusInterface", "SAR", "SAR", "Sartorius",
    {"Sartorius-Waage", "Sartorius-Scales", "Balances Sartorius"},
    {"Sartorius-Waage", "Sartorius scales", "Balances Sartorius"},
    {"Sartorius-Waage", "Sartorius scale", "Balance Sartorius"},
    sartoriusModelle, SartoriusWaage, true, true, 18765,
};

// Null port names leave the base driver's port name alone. The constructor tests only the German
// entry, so the three must be set or null together.
const TInstrumentTreiberZeile pceZeile = {
    "TPCEInterface", "PCE", "PCE", "PCE",
    {"PCE\rMessgeräte", "PCE\rmeter", "PCE\rvumètre"},
    {nullptr, nullptr, nullptr},
    {"PCE", "PCE", "PCE"},
    pceModelle, PCE910, false, false, 0,
};

} // namespace

template <class Basis>
TInstrumentTreiber<Basis>::TInstrumentTreiber(const TInstrumentTreiberZeile& Zeile) : fZeile(Zeile)
{
    // The meter driver's constructor knew only its own list and protocol.
    this->Veraltet = Zeile.Veraltet;
    // A virtual call inside a constructor does not reach a further derived class, so this runs the
    // version below, which needs fZeile already bound.
    setDMMListe(this->DMMListe);
    if (Zeile.PortName[0])
        this->DMMPort->Name = instrumentSprache(Zeile.PortName);
    this->SetModell(Zeile.Vorgabe);
    this->Name = instrumentSprache(Zeile.StartName);
    this->OutputAnz = 0;
    this->SetBasisAdresse();
    if (Zeile.Hilfe)
        this->SetHelpContext(Zeile.Hilfe);
}

template <class Basis> void TInstrumentTreiber<Basis>::setDMMListe(QStringList& Liste)
{
    Liste.clear();
    for (const TModellName& m : fZeile.Modelle)
        Liste << QString::fromLatin1(m.Name);
}

// Starts from the fallback and lets an exact match replace it: with the PCE row "PCE-T390" gives
// PCET390, while "PCE-911" or an empty name stays PCE910.
template <class Basis> TModell TInstrumentTreiber<Basis>::FindeModell(const QString& Name)
{
    TModell m = fZeile.Vorgabe;
    if (fZeile.NurVorgabe)
        return m;
    for (const TModellName& n : fZeile.Modelle)
        if (Name == QLatin1String(n.Name))
            m = n.Modell;
    return m;
}

template <class Basis> void TInstrumentTreiber<Basis>::getKonfigData()
{
    Basis::getKonfigData();
    // Comes after the base call so that the row's title is set last; without a dialog of this type
    // the cast gives null and nothing changes.
    if (auto* dlg = dynamic_cast<TPropDialog*>(this->KonfigDlg.get()))
        dlg->Caption = QString::fromLatin1(fZeile.Titel);
}

template <class Basis> QString TInstrumentTreiber<Basis>::BiboName() { return instrumentSprache(fZeile.Bibo); }

// The template's bodies are in this file and the header declares these instances extern, so
// another base class needs a line in both places.
template class TInstrumentTreiber<TDMMInterface>;
template class TInstrumentTreiber<TDMMStringInterface>;

THygrotecInterface::THygrotecInterface() : TInstrumentTreiber(hygrotecZeile) {}

TSartoriusInterface::TSartoriusInterface() : TInstrumentTreiber(sartoriusZeile) {}

TPCEInterface::TPCEInterface() : TInstrumentTreiber(pceZeile) {}
