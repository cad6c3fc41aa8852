#pragma once
// The one-digit selector: a large digit 0..F (or 0..9) over a "-" and a "+" button. The digit
// wraps at both ends; the operator steps it with the buttons, the wheel, Page Up/Down, End, Home,
// ten hotkeys and the web page. The value is kept as "Value" in the settings files.

#include "panel/fp_element.h"

#include <QChar>
#include <QRgb>
#include <cstdint>

class QToolButton;

class THexInput : public TFP_Element {
    Q_OBJECT
public:
    explicit THexInput(QWidget* AOwner = nullptr);

    void Paint(QPainter& Canvas) override;
    void WriteToStream(TWriter& w) override;
    void ReadFromStream(TReader& r, uint8_t Version) override;
    int32_t ShowDlg() override;
    void SetTransparent(bool B) override;
    void SetDefault() override;
    bool getVSkalierbar() const override { return true; }
    bool getHSkalierbar() const override { return true; }
    void SaveSetting(platform::IniFile& f, const QString& S) override;
    // A stored value outside 0..15 is not taken; the element keeps its value.
    bool LoadSetting(platform::IniFile& f, const QString& S, bool TestOnly) override;
    double WidthHeightRatio() const override { return 0; }
    void GetDetailedContent(QStringList& WebContent) override;
    void GetWebStatus(QStringList& WebContent) override;
    void GetWebActions(QStringList& WebContent) override;
    // 4 is "+", 5 is "-"; nothing else is taken.
    void OnWebAction(int32_t Action) override;

    // -1 becomes the top value, the limit (10 or 16) becomes 0; other values are kept as given.
    void SetStand(int32_t i);
    void SetZeichenFarbe(QRgb c);
    void PlusClick();
    void MinusClick();
    void HotKey(THotkey* Sender);
    // Lays out the two buttons.
    void Anordnen();

    QToolButton* BPlus = nullptr;  // owned child
    QToolButton* BMinus = nullptr; // owned child
    int32_t FStand = 0;
    QRgb FZeichenFarbe;
    int32_t Default = 0;
    bool Range9 = false;
    QChar DisplayChar = QLatin1Char('0');

protected:
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void knopfFarben();
};
