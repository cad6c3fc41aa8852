#pragma once
// The plastic lamp: a 3-D lamp whose colour follows an applied voltage. Below the rated voltage
// it dims (never below 30 % of its colour), above it it brightens towards white.

#include "panel/fp_element.h"

#include <QRgb>

class TIAgaloLED;

class TPLampe : public TFP_Element {
    Q_OBJECT
public:
    explicit TPLampe(QWidget* AOwner = nullptr);
    ~TPLampe() override;

    void Paint(QPainter& Canvas) override;
    void WriteToStream(TWriter& w) override;
    void ReadFromStream(TReader& r, uint8_t Version) override;
    int32_t ShowDlg() override;
    void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;
    void Resize() {}

    // Called by the lamp component in every pass: the voltage is kept, and at the screen's next
    // frame the lamp takes its colour, unless the voltage is the one it shows.
    void SetIstSpannung(long double U);
    // A rated voltage of 0 or below, above 1e300 or not a number is refused: the lamp keeps the
    // old one.
    void SetNennSpannung(long double U);
    long double NennSpannung() const { return fNennSpannung; }
    long double IstSpannung() const { return fIstSpannung; }
    void setStatus(bool on);
    bool Eingeschaltet() const { return FEingeschaltet; }

    bool FEingeschaltet = false;
    long double fNennSpannung = 5.0L;
    long double fIstSpannung = 5.0L;
    long double AltSpannung = 0.0L;
    QRgb Farbe;
    TIAgaloLED* Lampe = nullptr; // owned child

protected:
    void BildAuffrischen() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void ausrichten();
    void spannungZeigen(long double U);

    long double fNeueSpannung = 0.0L;
    bool fAusgerichtet = true; // the lamp fills the element
};
