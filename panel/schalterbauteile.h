#pragma once
// The operator components that bring discrete input from the panel into the circuit: the six
// switch and push-button components (one class, a row each), the keyboard and the set list.
// Each keeps a typed pointer to its element, taken when it is bound; without an element they
// drive their outputs to 0 (the set list to "nothing selected").

#include "core/grundbt.h"
#include "panel/bedienbauteil.h"

#include <QPointer>
#include <QString>
#include <cstdint>
#include <string_view>

class TSchalter;
class TSetliste;
class TTastatur;

// Enters these components and their element classes into the registries.
void RegisterSchalterBauteile();

enum class TSchalterVerhalten : uint8_t {
    Logisch,   // no inputs, one output: the state
    Wahl,      // inputs "E0", "E1": the output follows E1 while on, E0 otherwise
    Verteilung // one input: to "A1" while on, to "A0" otherwise
};

struct TSchalterBauteilArt {
    const char* Klasse;
    const char* Bibo[3];   // library name, German / English / French; CR breaks the line
    const char* Praefix[3];
    int32_t HelpContext;
    bool Taster;           // the element is a push button
    TSchalterVerhalten Verhalten;
};

// The row of a switch or push-button class; EClassNotFound for another name.
const TSchalterBauteilArt& SchalterBauteilArt(std::string_view Klasse);

class TBTSchalterBauteil final : public TBTFront, public TElementEinrichtung {
public:
    explicit TBTSchalterBauteil(const TSchalterBauteilArt& Art);

    void Paint(QPainter& aCanvas) override;
    void ReadFromStream(TReader& r, uint8_t Version) override;
    void Simuliere() override;
    void Reset() override;
    void ErsetzeEingangsnamen() override;
    void ErsetzeAusgangsnamen() override;
    QString BiboName() const override;
    // The prefix follows the language: the state kept under another language's name is found.
    QStringList AltePraefixe() const override;
    void ZeichnePinStatus(QPainter& aCanvas) override;
    void SetFrontplattenPointer(TFrontElement* P) override;
    void ElementEinrichten(TFP_Element& E) override;

    const TSchalterBauteilArt& Art() const { return fArt; }
    TSchalter* Schalter() const;

    bool Zustand = false;
    bool isOn = false;

private:
    bool status() const;

    const TSchalterBauteilArt& fArt;
    QPointer<TSchalter> fSchalter;
};

class TBTTastatur final : public TBTFront {
public:
    TBTTastatur();
    void Paint(QPainter& aCanvas) override;
    void ReadFromStream(TReader& r, uint8_t Version) override;
    void Simuliere() override;
    void Reset() override;
    void ErsetzeEingangsnamen() override;
    void ErsetzeAusgangsnamen() override;
    QString BiboName() const override;
    void SetFrontplattenPointer(TFrontElement* P) override;
    TTastatur* Tastatur() const;

    bool CLRAlt = true;

private:
    QPointer<TTastatur> fTastatur;
};

class TBTSetliste final : public TBTFront {
public:
    TBTSetliste();
    void Paint(QPainter& aCanvas) override;
    void ReadFromStream(TReader& r, uint8_t Version) override;
    void SimulationStart() override;
    void Simuliere() override;
    void ErsetzeAusgangsnamen() override;
    QString BiboName() const override;
    void SetFrontplattenPointer(TFrontElement* P) override;
    TSetliste* Setliste() const;

private:
    QPointer<TSetliste> fSetliste;
    // The text of the selected entry, taken anew only when the selection or the list changed.
    int32_t fIndex = -2;
    uint32_t fStand = 0;
    QString fText;
};
