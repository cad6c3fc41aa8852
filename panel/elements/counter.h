#pragma once
// The counter display: a whole-number count of 1 to 8 digits in a row of equal cells with
// leading zeros, wrap-around at both ends, a preset, ten hotkeys and the count kept in the
// run-time settings ("Count"). A new count invalidates only the cells whose digit changed.

#include "panel/fp_element.h"

#include <QString>
#include <cstdint>

class TCounter;

// The digit row, a child filling the element's client area.
class TZiffern : public QWidget {
public:
    explicit TZiffern(TCounter* Zaehler);

    // Left edge of cell i (0-based).
    int ZiffPos(int i) const;
    void Paint(QPainter& Canvas);
    void DoZiffern();

    int16_t fStellen = 4;
    int32_t fZaehlerStand = 0;
    int32_t Vorgabe = 0;
    QString altZiffern;
    bool ZiffernTransparent = false;
    QRgb ZiffernFarbe;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TCounter* fZaehler;
};

class TCounter : public TFP_Element {
    Q_OBJECT
public:
    explicit TCounter(QWidget* AOwner = nullptr);

    void WriteToStream(TWriter& w) override;
    void ReadFromStream(TReader& r, uint8_t Version) override;
    int32_t ShowDlg() override;
    void SetTransparent(bool B) override;
    void SetDefault() override;
    bool getVSkalierbar() const override { return true; }
    bool getHSkalierbar() const override { return true; }
    void SaveSetting(platform::IniFile& f, const QString& S) override;
    bool LoadSetting(platform::IniFile& f, const QString& S, bool TestOnly) override;

    // The count at once; the digits follow at the screen's next frame.
    void setStand(int32_t v);
    int32_t getStand() const { return Ziffern->fZaehlerStand; }
    void CountUp();
    void CountDown();
    void setStellen(int32_t n);
    int32_t getStellen() const { return Ziffern->fStellen; }
    // The largest count the digits show: 9, 99, ... 99999999.
    int32_t MaxStand() const;
    // Lays out the digits for the height; the width follows.
    void Anpassen();

    TZiffern* Ziffern;
    // The last message the element showed (a refused preset).
    QString LetzteMeldung;

protected:
    void BildAuffrischen() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void hotkeyGedrueckt(THotkey* h);
    void melden(const QString& Text);
    bool fAnpassen = false;
};
