#pragma once
// The value display components: the pointer instrument, the LED bar and the light bar for analog
// levels, the numeric display and its LED variant for numbers or text, the text display that
// picks one of sixteen texts by a 4-bit code, and the counter whose element counts pulses. Each
// keeps a typed pointer to its element and writes to it only what changed.

#include "core/grundbt.h"
#include "panel/bedienbauteil.h"

#include <QPointer>
#include <QString>
#include <array>
#include <cstdint>

class TCounter;
class TLEDBAR;
class TLeuchtbalken;
class TMeter;
class TNumDisplay;

// Enters the seven components and the element classes of the value displays (meter, numeric,
// LED and text displays, LED bar, light bar, counter) into the registries.
void RegisterWertAnzeigen();

class TBTNumDisplay : public TBTFront {
public:
    TBTNumDisplay();
    void Paint(QPainter& aCanvas) override;
    void ReadFromStream(TReader& r, uint8_t Version) override;
    void Simuliere() override;
    void Reset() override;
    void ErsetzeEingangsnamen() override;
    void ErsetzeAusgangsnamen() override;
    QString BiboName() const override;
    void ZeichnePinStatus(QPainter& aCanvas) override;
    void SetFrontplattenPointer(TFrontElement* P) override;
    TNumDisplay* Anzeige() const;

    QString sAlt;

protected:
    // The value of input i as text or number, as the display format asks.
    void WertZeigen(TNumDisplay& d, int32_t i);
    QPointer<TNumDisplay> fAnzeige;
};

class TBTLEDDisplay final : public TBTNumDisplay {
public:
    TBTLEDDisplay();
    void Simuliere() override;
    void ErsetzeEingangsnamen() override;
    void ReadFromStream(TReader& r, uint8_t Version) override;
    QString BiboName() const override;
};

class TBTZeiger final : public TBTFront {
public:
    TBTZeiger();
    void Paint(QPainter& aCanvas) override;
    void ReadFromStream(TReader& r, uint8_t Version) override;
    void Simuliere() override;
    void Reset() override;
    void ErsetzeEingangsnamen() override;
    void ErsetzeAusgangsnamen() override;
    QString BiboName() const override;
    void SetFrontplattenPointer(TFrontElement* P) override;
    TMeter* Meter() const;

    long double AltWert = -1.0E8L;

private:
    QPointer<TMeter> fMeter;
};

class TBTLedBar final : public TBTFront {
public:
    TBTLedBar();
    void Paint(QPainter& aCanvas) override;
    void ReadFromStream(TReader& r, uint8_t Version) override;
    void Simuliere() override;
    void Reset() override;
    void ErsetzeEingangsnamen() override;
    void ErsetzeAusgangsnamen() override;
    QString BiboName() const override;
    void SetFrontplattenPointer(TFrontElement* P) override;
    TLEDBAR* Bar() const;

    long double AltWert = -1.0E8L;

private:
    QPointer<TLEDBAR> fBar;
};

class TBTLeuchtbalken final : public TBTFront {
public:
    TBTLeuchtbalken();
    void Paint(QPainter& aCanvas) override;
    void ReadFromStream(TReader& r, uint8_t Version) override;
    void Simuliere() override;
    void Reset() override;
    void ErsetzeEingangsnamen() override;
    void ErsetzeAusgangsnamen() override;
    QString BiboName() const override;
    void SetFrontplattenPointer(TFrontElement* P) override;
    TLeuchtbalken* Balken() const;

    long double AltWert = -1.0E8L;

private:
    QPointer<TLeuchtbalken> fBalken;
};

class TBTTextDisplay final : public TBTFront, public TElementEinrichtung {
public:
    static constexpr int MaxTextLaenge = 50;

    TBTTextDisplay();
    void Paint(QPainter& aCanvas) override;
    void WriteToStream(TWriter& w) override;
    void ReadFromStream(TReader& r, uint8_t Version) override;
    int32_t ShowDlg() override;
    void Simuliere() override;
    void Reset() override;
    void ErsetzeEingangsnamen() override;
    void ErsetzeAusgangsnamen() override;
    QString BiboName() const override;
    void SetFrontplattenPointer(TFrontElement* P) override;
    // The element shows texts only.
    void ElementEinrichten(TFP_Element& E) override;
    TNumDisplay* Anzeige() const;

    std::array<QString, 16> TextStrings;

private:
    QPointer<TNumDisplay> fAnzeige;
};

class TBTCounter final : public TBTFront {
public:
    TBTCounter();
    void Paint(QPainter& aCanvas) override;
    void ReadFromStream(TReader& r, uint8_t Version) override;
    void Simuliere() override;
    void Reset() override;
    void SetAusgangsAnz(int32_t Anz) override;
    void ErsetzeEingangsnamen() override;
    void ErsetzeAusgangsnamen() override;
    QString BiboName() const override;
    void ZeichnePinStatus(QPainter& aCanvas) override;
    void SetFrontplattenPointer(TFrontElement* P) override;
    TCounter* Zaehler() const;

    bool Z_UP_Alt = false;
    bool Z_DN_Alt = false;
    bool StartFlag = true;
    QString sAlt;

private:
    QPointer<TCounter> fZaehler;
};
