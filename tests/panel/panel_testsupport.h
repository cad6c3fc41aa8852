#pragma once
// Shared by the front-panel tests: a test element class (registered as "TTestElement"), the
// front-panel globals restored after every test, and helpers for records, pictures and mouse
// input.

#include "base/hotkey.h"
#include "tests/core/streambytes_testhelper.h"
#include "base/publics.h"
#include "base/translate.h"
#include "base/typedstream.h"
#include "panel/design.h"
#include "panel/fp_element.h"
#include "panel/fpshared.h"
#include "tests/panel/bildtakt_testhelper.h"
#include "tests/support/whenmodal.h"

#include <QBuffer>
#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include "tests/support/qtprint.h"


// An element with two hotkeys, an action list, a field of its own in the record, and switches
// for the rules a class may have (fixed ratio, fixed width or height, refused sizes).
class TTestElement : public TFP_Element {
public:
    explicit TTestElement(QWidget* owner = nullptr) : TFP_Element(owner)
    {
        resize(40, 20);
        for (int i = 0; i < 2; ++i)
            HotKeyList.push_back(std::make_unique<THotkey>());
        HotKeyActions = std::make_unique<QStringList>(QStringList{QStringLiteral(" ---"), QStringLiteral("= TOG")});
    }

    void WriteToStream(TWriter& w) override
    {
        TFP_Element::WriteToStream(w);
        w.WriteInteger(Wert);
    }
    void ReadFromStream(TReader& r, uint8_t Version) override
    {
        TFP_Element::ReadFromStream(r, Version);
        Wert = r.ReadInteger();
    }
    int32_t ShowDlg() override
    {
        ++DlgAufrufe;
        if (OnDlg)
            OnDlg(*this);
        return DlgErgebnis;
    }
    void SetTransparent(bool B) override
    {
        ++TransparentAufrufe;
        TFP_Element::SetTransparent(B);
    }
    void setFrontplattenNr(int32_t FPNr) override
    {
        ++PanelAufrufe;
        TFP_Element::setFrontplattenNr(FPNr);
    }
    double WidthHeightRatio() const override { return Verhaeltnis; }
    bool getVSkalierbar() const override { return BreiteFrei; }
    bool getHSkalierbar() const override { return HoeheFrei; }
    void SetBounds(int l, int t, int w, int h) override
    {
        if (FesteGroesse.isValid())
            TFP_Element::SetBounds(l, t, FesteGroesse.width(), FesteGroesse.height());
        else
            TFP_Element::SetBounds(l, t, w, h);
    }
    void SetDefault() override { ++DefaultAufrufe; }

    int32_t Wert = 0;
    int DlgAufrufe = 0;
    int32_t DlgErgebnis = 0;
    std::function<void(TTestElement&)> OnDlg;
    int TransparentAufrufe = 0;
    int PanelAufrufe = 0;
    int DefaultAufrufe = 0;
    double Verhaeltnis = 0;
    bool BreiteFrei = true;
    bool HoeheFrei = true;
    QSize FesteGroesse; // valid: the element keeps this size whatever it is given
};

// The front-panel globals a test may change, restored afterwards; the insertion point starts at
// (32, 32), the grid at 16, no hidden panel.
class PanelGlobals {
public:
    PanelGlobals()
        : einfuege_(EinfuegePunkt), haupt_(HauptBezeichner), hidden_(HiddenPanel), raster_(RasterWeite),
          sichtbar_(RasterSichtbar), farbe_(FrontplattenFarbe), sprache_(SprachIndex), hint_(OnDesignHint),
          dezimal_(DecimalSeparator)
    {
        EinfuegePunkt = QPoint(32, 32);
        RasterWeite = 16;
        RasterSichtbar = false;
        HiddenPanel = nullptr;
        SprachIndex = 0;
    }
    ~PanelGlobals()
    {
        EinfuegePunkt = einfuege_;
        HauptBezeichner = haupt_;
        HiddenPanel = hidden_;
        RasterWeite = raster_;
        RasterSichtbar = sichtbar_;
        FrontplattenFarbe = farbe_;
        SprachIndex = sprache_;
        OnDesignHint = hint_;
        DecimalSeparator = dezimal_;
    }

private:
    QPoint einfuege_;
    QString haupt_;
    QWidget* hidden_;
    int32_t raster_;
    bool sichtbar_;
    QRgb farbe_;
    uint8_t sprache_;
    std::function<void(const QString&)> hint_;
    QChar dezimal_;
};

inline QRgb PanelPixel(QWidget& w, QPoint p) { return w.grab().toImage().pixel(p); }

// Mouse input with modifiers, sent to w at p (w's coordinates), through QTest.
inline void PanelPress(QWidget* w, QPoint p, Qt::KeyboardModifiers m = {}, Qt::MouseButton b = Qt::LeftButton)
{
    QTest::mouseEvent(QTest::MousePress, w, b, m, p);
}
inline void PanelMove(QWidget* w, QPoint p, Qt::KeyboardModifiers m = {})
{
    QTest::mouseEvent(QTest::MouseMove, w, Qt::NoButton, m, p);
}
inline void PanelRelease(QWidget* w, QPoint p, Qt::KeyboardModifiers m = {}, Qt::MouseButton b = Qt::LeftButton)
{
    QTest::mouseEvent(QTest::MouseRelease, w, b, m, p);
}
// A move without a button pressed (mouse tracking), which QTest would route through the cursor.
inline void PanelHover(QWidget* w, QPoint p)
{
    QMouseEvent e(QEvent::MouseMove, p, w->mapToGlobal(p), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &e);
}

template <class D>
void PanelWhenModal(std::function<void(D*)> action)
{
    WhenModal<D>(std::move(action));
}
