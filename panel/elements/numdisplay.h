#pragma once
// The numeric displays: a number (or a text) in a framed box with a unit behind it, in the number
// format of a TFormat, optionally scaled with a unit prefix (p, n, µ, m, k, M, G). Built for
// values in every pass: a new value, text, colour or power state is only kept, and at the
// screen's next frame the value is formatted once; every character sits in a cell of fixed
// width, and only the cells whose character changed are painted again. TLEDDisplay takes its
// text colour from its component; TTDisplay shows texts only.

#include "base/format.h"
#include "core/textelement.h"
#include "panel/fp_element.h"

#include <QFont>
#include <QString>
#include <cstdint>

// Text alignment as the record numbers it.
enum TAusrichtung : uint8_t { taLinks = 0, taRechts = 1, taMitte = 2 };

class TNumDisplay : public TFP_Element, public TTextAnzeigeElement {
    Q_OBJECT
public:
    static constexpr int MaxStellen = 12;

    explicit TNumDisplay(QWidget* AOwner = nullptr);

    void Paint(QPainter& Canvas) override;
    void WriteToStream(TWriter& w) override;
    void ReadFromStream(TReader& r, uint8_t Version) override;
    int32_t ShowDlg() override;
    void SetTransparent(bool B) override;
    void SetHintergrundfarbe(QRgb C) override;
    void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;

    const QString& UserText() const override { return fUserString; }
    void setUserText(const QString& Text) override;

    void setValue(double v);
    double getValue() const { return fValue; }
    void setPower(bool B);
    bool getPower() const { return fEingeschaltet; }
    void setVorkomma(int32_t n);
    void setNachkomma(int32_t n);
    void setFormat(TFormatOptions o);
    TFormatOptions getFormat() const { return AnzeigeFormat.Options; }
    void setEinheit(const QString& s);
    const QString& getEinheit() const { return fEinheit; }
    void setSchriftFarbe(QRgb C);
    // The cell widths for the font (and hexadecimal digits).
    void SetzeGroesse();
    // Formats the value (DisplayString) and invalidates the cells that changed; the frame clock
    // calls it after a new value.
    void DoDisplay();
    void AutoRangeWert();
    // The text and number area inside the frame.
    QRect InnenRect() const;

    QString fEinheit = QStringLiteral("V");
    double fValue = 0;
    QString altNumbers;
    QString altEinheit;
    bool fEingeschaltet = true;
    int zw = 0;
    int zwp = 0;
    QString fUserString;
    bool AutoRange = false;
    double ar_Value = 0;
    QString ar_Einheit;
    bool BisteLEDDisplay = false;
    QString DisplayString = QStringLiteral(" 0,00000");
    int16_t fVorkomma = 6;
    int16_t fNachkomma = 2;
    bool NurText = false;
    TFormat AnzeigeFormat;
    TAusrichtung Ausrichtung = taMitte;
    QFont Schrift;
    QRgb SchriftFarbe;

protected:
    void BildAuffrischen() override;
    virtual QString klasse() const { return QStringLiteral("TNumDisplay"); }

private:
    // Text, colour or power changed: everything is painted again at the next frame.
    void allesNeu();
};

class TLEDDisplay : public TNumDisplay {
    Q_OBJECT
public:
    explicit TLEDDisplay(QWidget* AOwner = nullptr);
    void WriteToStream(TWriter& w) override;
    void ReadFromStream(TReader& r, uint8_t Version) override;

    uint8_t Red = 0, Green = 0, Blue = 0;
    int32_t IntA = 0, IntB = 0, IntC = 0, IntD = 0;

protected:
    QString klasse() const override { return QStringLiteral("TLEDDisplay"); }
};

class TTDisplay : public TNumDisplay {
    Q_OBJECT
public:
    explicit TTDisplay(QWidget* AOwner = nullptr);

protected:
    QString klasse() const override { return QStringLiteral("TTDisplay"); }
};
