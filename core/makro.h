#pragma once
// A macro packs a whole circuit into one component. Its own circuit hangs at Schaltung (not the
// circuit the macro is placed on); the pins of the macro are the pin components (TBTPin) inside
// that circuit. Macro pin N (from 1) is input E_Pin[N-1] while N <= EingangsAnz, otherwise
// output A_Pin[N-EingangsAnz-1]; the circuit joins the nets inside and outside along that
// mapping. The project (core/projekt.h) creates and owns the inner circuit; the panel area
// belongs to the project's panel part.

#include "core/grundbt.h"
#include "core/kurztext.h"
#include "core/makroflaeche.h"

#include <QByteArray>

#include <functional>
#include <memory>
#include <vector>

class TFrontElement;
class TPlatine;

class TMakro : public TIOBauteil {
public:
    // What a stand-alone program must carry along for this one.
    void BenoetigteDateien(TBenoetigteDateien& D) const override;
    using TMakroEvent = std::function<void(TMakro* Sender)>;
    // The circuit holding the macro reads and writes the nested part (panel area, inner circuit,
    // panel elements) right behind the macro's own record.
    using TMakroReadEvent = std::function<void(TMakro* Sender, TReader& R, uint8_t Version)>;
    using TMakroWriteEvent = std::function<void(TMakro* Sender, TWriter& W)>;

    TMakro();
    ~TMakro() override;

    void Paint(QPainter& aCanvas) override;
    int32_t ShowDlg() override;
    void WriteToStream(TWriter& w) override;
    void ReadFromStream(TReader& r, uint8_t Version) override;
    QString HintText() const override;
    QString BiboName() const override;
    // Its pins are the macro pins inside, however many there are.
    TPinAnzahl PinGrenze() const override { return {MaxPinAnzahl, MaxPinAnzahl}; }

    // Odd counts are raised by one: the first half of the pins are inputs, the second outputs.
    void SetPinAnzahl(int32_t i);
    int32_t PinAnzahl() const { return fPinAnzahl; }
    // Labels macro pin Pin (from 1); S is cut to 10 characters. A pin outside the macro raises
    // EListError.
    void SetPinBezeichnung(int32_t Pin, const QString& S);

    // Called by the circuit's periodic redraw.
    void ZeichneZustand(QPainter& aCanvas);
    void ZeichnePinStatus(QPainter& aCanvas);
    void DrawPinStatus(QPainter& aCanvas, const TBauteilPin& P, bool Status, bool BisteEingang);

    TMakroEvent OnNeuerName; // after the name was edited
    TMakroReadEvent OnRead;
    TMakroWriteEvent OnWrite;
    // The macro's panel area and the surface that holds it, as elements of the front-panel
    // layer; owned by the panel.
    TFrontElement* Designer = nullptr;
    TFrontElement* ParentDesigner = nullptr;
    TKurzText<10> Name;
    // For the state display: the output that drives the net at each macro input / output (none
    // when nothing drives it). Rebuilt by the circuit before every run; not owned.
    std::vector<TBauteilPin*> Hilo_E;
    std::vector<TBauteilPin*> Hilo_A;
    bool SListFlag = false; // already counted while the parts list is built
    QString Filename;       // the macro file the macro was made from
    // The inner circuit a circuit read outside a project made for the macro (a paste, tests);
    // in a project, the project owns it instead.
    std::unique_ptr<TPlatine> EigeneSchaltung;
    // Without a panel area the macro keeps the area's values and decoration as they were read,
    // so it is written back unchanged.
    TMakroFlaeche Flaeche;
    QByteArray DekorBytes;

private:
    int32_t fPinAnzahl = 0;
};

// A macro pin: one input with no label, no outputs. Its number (PRIndex, given by the circuit)
// is the number of the macro pin it stands for; its label becomes that pin's label.
class TBTPin : public TGrundBT {
public:
    using TBTPinEvent = std::function<void(TBTPin* Sender)>;

    TBTPin();

    void Paint(QPainter& aCanvas) override;
    void Simuliere() override;
    void ErsetzeEingangsnamen() override;
    void ErsetzeAusgangsnamen() override;
    int32_t ShowDlg() override;
    void WriteToStream(TWriter& w) override;
    void ReadFromStream(TReader& r, uint8_t Version) override;
    void ZeichnePinStatus(QPainter& aCanvas) override;
    QString HintText() const override;
    QString BiboName() const override;

    TBTPinEvent OnBezeichnungChanged; // after the label was edited
    TKurzText<5> Bezeichnung;
};

// What a project does once a macro's inner circuit is read or its pin components change:
// as many macro pins as pin components inside (made even), pin N labelled with the label of the
// pin component numbered N, empty when there is none.
void MakroPinsAbgleichen(TMakro& Makro, const std::vector<TBauteil*>& InnereBauteile);
