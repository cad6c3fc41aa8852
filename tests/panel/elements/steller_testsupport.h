#pragma once
// Mouse, wheel and key input sent straight to an adjuster element or one of its children, and
// the record helpers with the seeds of the adjusters' fuzz target.

#include "elements_testsupport.h"
#include "tests/core/streambytes_testhelper.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>

inline void StMaus(QWidget* w, QEvent::Type Art, QPoint P, Qt::MouseButton Knopf = Qt::LeftButton)
{
    const Qt::MouseButtons gedrueckt = Art == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(Knopf);
    QMouseEvent ev(Art, QPointF(P), w->mapToGlobal(QPointF(P)), Art == QEvent::MouseMove ? Qt::NoButton : Knopf,
                   gedrueckt, Qt::NoModifier);
    QApplication::sendEvent(w, &ev);
}

inline void StRad(QWidget* w, int Delta, Qt::KeyboardModifiers Mod = Qt::NoModifier)
{
    QWheelEvent ev(QPointF(2, 2), w->mapToGlobal(QPointF(2, 2)), QPoint(), QPoint(0, Delta), Qt::NoButton, Mod,
                   Qt::NoScrollPhase, false);
    QApplication::sendEvent(w, &ev);
}

inline void StTaste(QWidget* w, Qt::Key Taste, Qt::KeyboardModifiers Mod = Qt::NoModifier)
{
    QKeyEvent ev(QEvent::KeyPress, Taste, Mod);
    QApplication::sendEvent(w, &ev);
}

// The record of e (with the element record), kept as a seed of the fuzz target: class Art.
inline QByteArray StRecord(TFP_Element& e, uint8_t Art, uint8_t Version = 47)
{
    const QByteArray rec = ElRecord([&](TWriter& w) { e.WriteToStream(w); });
    FuzzKorpusAblegen("stellerelemente", QByteArray(1, char(Art)) + char(Version) + rec);
    return rec;
}

inline bool StLesen(TFP_Element& e, const QByteArray& data, uint8_t Version = 47)
{
    return ElRead(data, [&](TReader& r) { e.ReadFromStream(r, Version); });
}

// The record written without the sentinel, so it can be compared byte for byte.
inline QByteArray StBytes(TFP_Element& e)
{
    QByteArray rec = ElRecord([&](TWriter& w) { e.WriteToStream(w); });
    return rec;
}
