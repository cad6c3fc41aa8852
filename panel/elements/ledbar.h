#pragma once
// The LED bar: 3 to 50 LEDs showing a value between two range ends as a lit bar or a single lit
// dot, with colour zones, a peak marker and separate rise (attack) and fall (decay) step timers.
// A new value invalidates only the LEDs whose state changed.

#include "panel/elements/pled.h"

#include <QTimer>
#include <array>
#include <cstdint>

enum TModus : uint8_t { Balken, Punkt };
enum TOrientation : uint8_t { LBoben, LBunten, LBrechts, LBlinks };

// Percent of W within Von..Bis, halves to even, kept to 0..100. Equal ends and a value that is
// not a number give 0, so a damaged range never divides by zero.
int32_t BalkenProzent(long double W, double Von, double Bis);
inline bool BalkenSenkrecht(TOrientation o) { return o == LBoben || o == LBunten; }

// The colour zones of a bar in its dialog: the base colour and three more, each from its limit
// in percent on. The rows edit copies; Uebernehmen writes them back after the dialog.
class TPropSheet;

// Sets the attack or decay timer of a bar to its interval; 0 stops it.
void BalkenTimerSetzen(QTimer& t, int ms);

class TBalkenZonenZeilen {
public:
    TBalkenZonenZeilen(TPropSheet& S, QRgb& Grund, QRgb& F1, QRgb& F2, QRgb& F3, int16_t& G1, int16_t& G2,
                       int16_t& G3);
    TBalkenZonenZeilen(const TBalkenZonenZeilen&) = delete;
    TBalkenZonenZeilen& operator=(const TBalkenZonenZeilen&) = delete;
    void Uebernehmen();

private:
    QRgb* fFarbZiel[4];
    int16_t* fGrenzZiel[3];
    QRgb fFarbe[4];
    int32_t fGrenze[3];
};

class TLEDBAR : public TFP_Element {
    Q_OBJECT
public:
    static constexpr int MaxLEDs = 50;

    explicit TLEDBAR(QWidget* AOwner = nullptr);

    void Paint(QPainter& Canvas) override;
    void WriteToStream(TWriter& w) override;
    void ReadFromStream(TReader& r, uint8_t Version) override;
    int32_t ShowDlg() override;

    // The value of a pass: kept, and shown at the screen's next frame; the highest value given
    // since the last frame moves the peak marker.
    void SetWert(long double W);
    void setProzent(int32_t p);
    int32_t getProzent() const { return fProzent; }
    void setLEDAnzahl(int32_t n);
    int32_t getLEDAnzahl() const { return fLEDAnzahl; }
    void setAttack(int32_t ms);
    void setDecay(int32_t ms);
    int32_t getAttack() const { return fAttack; }
    int32_t getDecay() const { return fDecay; }
    void setModus(TModus m);
    TModus getModus() const { return fModus; }
    void setPeakHold(bool b);
    bool getPeakHold() const { return fPeakHold; }
    void setOrientation(TOrientation o) { fOrientation = o; }
    TOrientation getOrientation() const { return fOrientation; }
    // Swaps width and height when the bar turns between vertical and horizontal.
    void Drehen(TOrientation Alt, TOrientation Neu);
    // The rectangle of the LED at 0-based position k (LED k + 1 of the table).
    QRect GetLEDRect(int k) const;
    bool LEDAn(int i) const { return LED[size_t(i)].an; } // 1-based

    // The timer handlers; tests call them in place of the timers.
    void DoAttack();
    void DoDecay();

    int16_t fLEDAbstand = 2;
    TLEDTyp fTyp = Rund;
    double fVon = 0;
    double fBis = 100;
    long double fWert = 0;
    int16_t PeakLED = 0;
    int16_t AktLED = 1;
    int16_t WertLED = 1;
    QRgb Farbe1, Farbe2, Farbe3, GrundFarbe;
    int16_t Grenze1 = 40, Grenze2 = 60, Grenze3 = 80;

protected:
    void BildAuffrischen() override;

private:
    struct TLedZustand {
        bool an = false;
        QRgb farbe = 0;
    };
    void wertZeigen();
    void SetLEDbar(int k);
    void zonenFarben();

    int16_t fLEDAnzahl = 10;
    int16_t fProzent = 0;
    TModus fModus = Balken;
    int16_t fAttack = 0;
    int16_t fDecay = 50;
    TOrientation fOrientation = LBoben;
    bool fPeakHold = true;
    std::array<TLedZustand, MaxLEDs + 1> LED{}; // 1..50
    long double fSpitze = 0;                    // the highest value since the last frame
    QTimer DecayTimer;
    QTimer AttackTimer;
};
