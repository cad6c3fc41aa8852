#pragma once
// Drivers of instruments that are read like a serial meter but have model lists of their own:
// the B+B instruments (THygrotecInterface), the Sartorius balance (TSartoriusInterface) and the
// PCE handheld meters (TPCEInterface, with the display text pin). Each is a row: names, palette
// name, dialog caption, its models and the model any other stored name falls back to; port,
// pins, dialog, record and run are those of the meter driver it configures.

#include "drivers/dmm/dmminterface.h"
#include "drivers/dmm/modelle.h"

#include <span>

struct TInstrumentTreiberZeile {
    const char* Klasse;
    const char* Praefix;
    const char* Beschriftung;
    const char* Titel;           // the dialog's caption
    const char* Bibo[3];         // palette name, German, English, French
    const char* PortName[3];     // nullptr: the meter driver's
    const char* StartName[3];    // Name after creation
    std::span<const TModellName> Modelle;
    TModell Vorgabe;             // the protocol of a name not in the list
    bool NurVorgabe;             // every name gives Vorgabe
    bool Veraltet;
    int Hilfe;                   // 0: the meter driver's
};

template <class Basis>
class TInstrumentTreiber : public Basis {
public:
    explicit TInstrumentTreiber(const TInstrumentTreiberZeile& Zeile);
    QString ClassName() const override { return QString::fromLatin1(fZeile.Klasse); }
    void setDMMListe(QStringList& Liste) override;
    // The last equal name of the list; the row's Vorgabe for any other.
    TModell FindeModell(const QString& Name) override;
    void getKonfigData() override;
    QString Praefix() override { return QString::fromLatin1(fZeile.Praefix); }
    QString Beschriftung() override { return QString::fromLatin1(fZeile.Beschriftung); }
    QString BiboName() override;

private:
    const TInstrumentTreiberZeile& fZeile;
};

extern template class TInstrumentTreiber<TDMMInterface>;
extern template class TInstrumentTreiber<TDMMStringInterface>;

class THygrotecInterface : public TInstrumentTreiber<TDMMInterface> {
public:
    THygrotecInterface();
};

class TSartoriusInterface : public TInstrumentTreiber<TDMMInterface> {
public:
    TSartoriusInterface();
};

class TPCEInterface : public TInstrumentTreiber<TDMMStringInterface> {
public:
    TPCEInterface();
};
