#pragma once
// A wheel turn held during a driver's step (hardware/passrahmen.h) is given back to its window
// as a new event; the window hands it to the widget under the pointer. Qt passes a turn that the
// program hands over on to no parent, only the window system's own, so a part of an element that
// takes no wheel (a fader's knob) would swallow it. This passes it on as Qt does with the window
// system's: to the parents, one after the other, while none takes it. Installed as
// HardwareDienste().RadWeitergeben.

class QObject;
class QWheelEvent;

void RadWeitergeben(QObject* Ziel, const QWheelEvent& Rad);
