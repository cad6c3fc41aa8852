#pragma once
// The light bar: a bar of light segments lit from one end up to a length proportional to the
// value, in up to four colours by threshold, as a filled bar or a moving dot. The end follows the
// value with separate rise (attack) and fall (decay) step timers; a move invalidates only the
// stretch of the bar between the old and the new end.

#include "panel/elements/ledbar.h"

class TLeuchtbalken : public TFP_Element {
    Q_OBJECT
public:
    explicit TLeuchtbalken(QWidget* AOwner = nullptr);

    void Paint(QPainter& Canvas) override;
    void WriteToStream(TWriter& w) override;
    void ReadFromStream(TReader& r, uint8_t Version) override;
    int32_t ShowDlg() override;
    bool getVSkalierbar() const override { return true; }
    bool getHSkalierbar() const override { return true; }
    // A vertical bar keeps its height, a horizontal one its width, at 4k + 1 pixels.
    void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;

    // The value of a pass: kept, and shown at the screen's next frame.
    void SetWert(long double W);
    void setProzent(int32_t p);
    int32_t getProzent() const { return fProzent; }
    void setAttack(int32_t ms);
    void setDecay(int32_t ms);
    int32_t getAttack() const { return fAttack; }
    int32_t getDecay() const { return fDecay; }
    void setModus(TModus m);
    TModus getModus() const { return fModus; }
    void setOrientation(TOrientation o);
    TOrientation getOrientation() const { return fOrientation; }
    // The coordinate along the bar of p percent.
    int position(int32_t p) const;
    // Moves the drawn end to L (invalidates what changes).
    void SetLeuchtbalken(int L);

    void DoAttack();
    void DoDecay();

    double fVon = 0;
    double fBis = 100;
    long double fWert = 0;
    int16_t AltAusschlag = 0;
    int16_t AktAusschlag = 1;
    int16_t WertAusschlag = 1;
    QRgb Farbe1, Farbe2, Farbe3, GrundFarbe;
    int16_t Grenze1 = 40, Grenze2 = 60, Grenze3 = 80;

protected:
    void BildAuffrischen() override;

private:
    void wertZeigen();
    bool steigend(int Ziel) const; // whether Ziel lies towards 100 % from the current end
    QRect spanne(int a, int b) const;
    QRgb zonenFarbe() const;

    int16_t fProzent = 0;
    TModus fModus = Balken;
    int16_t fAttack = 0;
    int16_t fDecay = 50;
    TOrientation fOrientation = LBoben;
    QRgb fGemaltZone = 0;
    QTimer DecayTimer;
    QTimer AttackTimer;
};
