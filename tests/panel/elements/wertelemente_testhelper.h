#pragma once
// What a shown widget repaints: the regions of its paint events, collected while the object
// lives; its window is shown and settles (Beruhigen) before the step under test. Both steps run
// the frame clock's next frame first, as values given reach the pictures there. And the element
// record of older file versions, for the version gates of the element classes.

#include <QApplication>
#include <QEvent>
#include <QObject>
#include <QPaintEvent>
#include <QRegion>
#include <QTest>
#include <QWidget>

#include "base/typedstream.h"
#include "tests/panel/bildtakt_testhelper.h"
#include <QtEndian>
#include <cstdint>

class Malbereiche : public QObject {
public:
    explicit Malbereiche(QWidget& w) : fWidget(w)
    {
        w.installEventFilter(this);
        w.window()->show();
        w.show();
        Beruhigen();
    }
    ~Malbereiche() override { fWidget.removeEventFilter(this); }

    // Delivers what is pending (the screen's next frame included) and forgets it.
    void Beruhigen()
    {
        NaechstesBild();
        for (int i = 0; i < 3; ++i)
            QApplication::processEvents();
        Region = QRegion();
        Anzahl = 0;
    }
    // Delivers the pending paints, after the screen's next frame, into Region.
    void Ausliefern()
    {
        NaechstesBild();
        for (int i = 0; i < 3; ++i)
            QApplication::processEvents();
    }

    QRegion Region;
    int Anzahl = 0;

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (o == &fWidget && e->type() == QEvent::Paint) {
            Region += static_cast<QPaintEvent*>(e)->region();
            ++Anzahl;
        }
        return false;
    }

private:
    QWidget& fWidget;
};

// The element record as version 2 (place and transparency) or 3 to 39 (panel with the size, hint
// and run-time flag) wrote it.
inline void AlterElementSatz(TWriter& w, uint8_t Version, int16_t Breite, int16_t Hoehe)
{
    w.WriteInteger(int32_t(0));
    w.WriteBoolean(false);
    if (Version <= 2)
        return;
    w.WriteInteger(int32_t(-10000)); // panel 0, the size follows
    const int16_t b = qToLittleEndian(Breite), h = qToLittleEndian(Hoehe);
    w.Write(&b, 2);
    w.Write(&h, 2);
    w.WriteString(QString());
    w.WriteBoolean(false);
}
