#pragma once
// The operator components that take a choice or a number typed on the panel: the selection list
// (the chosen entry as its index on "Z", or as a binary code on as many data outputs as the list
// needs, always with its text on "$") and the numeric input (the confirmed number on "A", written
// when the element commits, not in the pass).

#include "core/grundbt.h"

#include <QPointer>
#include <QString>
#include <cstdint>

class TAuswahlliste;
class TNumEingabe;

// Enters these components and the element classes of the selection list, the numeric and the
// text input into the registries.
void RegisterEingabeBauteile();

class TBTAuswahlliste final : public TBTFront {
public:
    // Data outputs enough for the most entries a list may hold (2^17), and "$".
    static constexpr int32_t MaxAusgaenge = 18;

    TBTAuswahlliste();
    ~TBTAuswahlliste() override;

    QString BiboName() const override;
    void ErsetzeAusgangsnamen() override;
    void Paint(QPainter& aCanvas) override;
    void ReadFromStream(TReader& r, uint8_t Version) override;
    TPinAnzahl PinGrenze() const override { return {0, MaxAusgaenge}; }
    int32_t ShowDlg() override;
    void Reset() override;
    void Simuliere() override;
    void SetFrontplattenPointer(TFrontElement* P) override;

    // In digital mode the data outputs follow the entries: the fewest (at least two) whose code
    // covers them all.
    void ComboItemCountChange();
    bool Analog() const { return AusgangsAnz() == 2; }
    TAuswahlliste* Liste() const;

    // The index last written; a value no index has until the first pass of a run.
    int32_t StandAlt = 0;

private:
    QPointer<TAuswahlliste> fListe;
};

class TBTNumEingabe final : public TBTFront {
public:
    TBTNumEingabe();
    ~TBTNumEingabe() override;

    QString BiboName() const override;
    // The prefix follows the language: the value kept under another language's name is found.
    QStringList AltePraefixe() const override;
    void ErsetzeAusgangsnamen() override;
    void Paint(QPainter& aCanvas) override;
    void ReadFromStream(TReader& r, uint8_t Version) override;
    // Binds the element's commit to "A", then commits what stands in the field.
    void Reset() override;
    void ZeichnePinStatus(QPainter& aCanvas) override;
    void SetFrontplattenPointer(TFrontElement* P) override;

    // The element committed: "A" := its value.
    void OnSetWert();
    TNumEingabe* Feld() const;

    QString sAlt; // the field text last drawn on the symbol

private:
    QPointer<TNumEingabe> fFeld;
};
