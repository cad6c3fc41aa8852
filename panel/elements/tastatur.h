#pragma once
// The ASCII input field: the operator types into a memo; the element keeps the code of the last
// character typed (low 8 bits) and a strobe that is set from a character key's press until a key
// is released. The keyboard component reads both in every pass.

#include "panel/fp_element.h"

#include <QRgb>
#include <cstdint>

class QPlainTextEdit;

class TTastatur : public TFP_Element {
    Q_OBJECT
public:
    explicit TTastatur(QWidget* AOwner = nullptr);
    ~TTastatur() override;

    void WriteToStream(TWriter& w) override;
    void ReadFromStream(TReader& r, uint8_t Version) override;
    int32_t ShowDlg() override;
    void SaveSetting(platform::IniFile& f, const QString& S) override;
    bool LoadSetting(platform::IniFile& f, const QString& S, bool TestOnly) override;
    void SetHintergrundfarbe(QRgb C) override;
    void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;

    // The memo's typed character and its key release.
    void KeyPressed(QChar Key);
    void KeyUp();
    bool TasteGedrueckt() const { return CLK; }

    QPlainTextEdit* Eingabe = nullptr; // owned child, fills the element
    uint8_t Zeichen = 0;
    bool CLK = false;
    QRgb SchriftFarbe;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void schriftFarbeSetzen(QRgb C);
};
