#pragma once
// The component that puts one hardware driver into a circuit. It owns the driver and mirrors its
// pins: component input i is driver output i; component output k (index into A_Pin) is driver
// input AusgangsAnz-1-k, so the topmost output on the box is driver input 0.
//
// Older files gave every hardware component a class of its own; FindeHardwareKlasse maps those
// names to the drivers that replaced them, and the loaders create a TBTHardware for them.

#include "core/grundbt.h"
#include "core/kurztext.h"

#include <memory>

class TIOInterface;

class TBTHardware : public TGrundBT {
public:
    // What a stand-alone program must carry along for this one.
    void BenoetigteDateien(TBenoetigteDateien& D) const override;
    // A component without a driver yet, as for the stream name "TBTHardware": the record
    // names the driver.
    TBTHardware();
    // HW: a driver class name or an old hardware component class name (FindeHardwareKlasse).
    // The driver is created from the driver registry; an unregistered driver class raises
    // EClassNotFound.
    explicit TBTHardware(const QString& HW);
    ~TBTHardware() override;

    void Paint(QPainter& aCanvas) override;
    void Simuliere() override;
    void Reset() override;
    void SimulationStop() override;
    void ErsetzeEingangsnamen() override;
    void ErsetzeAusgangsnamen() override;
    int32_t ShowDlg() override;
    void WriteToStream(TWriter& w) override;
    void ReadFromStream(TReader& r, uint8_t Version) override;
    void DrawZustand(QPainter& aCanvas, const TBauteilPin& P, bool Status, bool BisteEingang) override;
    QString HintText() const override;
    QString BiboName() const override;
    QString getName() const override;
    void setName(const QString& aName) override;
    // The record's counts stand until the driver record behind it sets the driver's own.
    TPinAnzahl PinGrenze() const override { return {MaxPinAnzahl, MaxPinAnzahl}; }

    // Takes a driver into a component that has none yet (the developer's "Create" of a driver
    // class): prefix, caption, pins and help topic as on creation.
    void SetzeTreiber(std::unique_ptr<TIOInterface> treiber);

    std::unique_ptr<TIOInterface> Hardware; // none until the record or SetzeTreiber gives one
    TKurzText<40> Beschriftung;

    // Whether the pin levels differ from those last drawn; Paint notes them as drawn.
    bool PegelGeaendert() const { return pegelBild() != fGezeichnetePegel; }
    void PegelGezeichnet() { fGezeichnetePegel = pegelBild(); }

private:
    void treiberUebernehmen();
    // The pin levels folded into one word (a change in more than 64 pins may rarely cancel out;
    // the next change redraws).
    uint64_t pegelBild() const;
    uint64_t fGezeichnetePegel = ~uint64_t(0);
    // The name a record gave before its driver was created; the driver takes it once it exists.
    QString fNameOhneTreiber;
    bool fNameWartet = false;
};

// The driver class that replaces an old hardware component class, compared without regard to
// case; "TIOInterface" for "TBTHardware" (a component whose record names its driver); empty when
// the name is not an old hardware name.
QString FindeHardwareKlasse(const QString& name);

// The class whose help topic describes the component: its driver's for a hardware component.
QString HilfeKlasse(const TBauteil& b);

// The old names and their drivers, in table order.
struct THardwareAltName {
    const char* AlterName;
    const char* TreiberKlasse;
};
const THardwareAltName* HardwareAltNamen(int& anzahl);
