#pragma once
// The character displays: the hex display shows one hexadecimal digit; the ASCII display is a
// read-only text terminal that takes one character code at a time. The terminal collects what
// the pass writes and hands it to its text area at display rate, so a character costs the pass
// next to nothing; its text keeps at most MaxZeilen lines.

#include "panel/fp_element.h"

#include <QChar>
#include <QRgb>
#include <QString>
#include <QTimer>
#include <cstdint>

class QPlainTextEdit;

class THexDisplay : public TFP_Element {
    Q_OBJECT
public:
    explicit THexDisplay(QWidget* AOwner = nullptr);

    void Paint(QPainter& Canvas) override;
    void WriteToStream(TWriter& w) override;
    void ReadFromStream(TReader& r, uint8_t Version) override;
    int32_t ShowDlg() override;
    bool getVSkalierbar() const override { return true; }
    bool getHSkalierbar() const override { return true; }
    double WidthHeightRatio() const override { return 0; }

    void SetStand(uint32_t i);
    void SetZeichenFarbe(QRgb C);
    uint32_t Stand() const { return FStand; }
    QRgb ZeichenFarbe() const { return FZeichenFarbe; }
    // The character for a value: "0".."9", "A".."F"; none for any other value.
    static QChar HexZeichen(uint32_t Wert);

    uint32_t FStand = 0;
    QRgb FZeichenFarbe;
    // The character last chosen for painting; a value without one keeps it.
    QChar DisplayChar;
};

class TASCII_Display : public TFP_Element {
    Q_OBJECT
public:
    static constexpr int MaxZeilen = 500;

    explicit TASCII_Display(QWidget* AOwner = nullptr);
    ~TASCII_Display() override;

    void WriteToStream(TWriter& w) override;
    void ReadFromStream(TReader& r, uint8_t Version) override;
    int32_t ShowDlg() override;
    void SetHintergrundfarbe(QRgb C) override;
    void GetDetailedContent(QStringList& WebContent) override;
    void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;

    // One character code from the pass (code page 1252); control codes act as described in
    // the class comment of the component: 13 new line, 18 clear, 7 beep, 0, 8 and 10 nothing.
    void WriteChar(uint8_t Code);
    // Empties the text: one empty line stays.
    void Leeren();
    // Hands what the pass wrote to the text area now (the display timer does it otherwise).
    void Uebernehmen();
    // The text's lines, with everything written so far.
    QStringList Zeilen();

    QPlainTextEdit* TheMemo = nullptr;
    QRgb SchriftFarbe;
    // Beeps asked for by code 7.
    uint32_t Pieptoene = 0;

protected:
    void resizeEvent(QResizeEvent* event) override;
    // A double click on the text opens the dialog as one on the element does.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void schriftFarbeSetzen(QRgb C);
    void memoAusrichten();
    void anzeigen();

    // Text written since the last hand-over; lines end in '\n'.
    QString fPuffer;
    int fPufferZeilen = 0;
    bool fLeerenAusstehend = false;
    QTimer fAnzeigeTakt;
};
