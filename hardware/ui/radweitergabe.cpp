#include "hardware/ui/radweitergabe.h"

#include <QApplication>
#include <QWheelEvent>
#include <QWidget>

void RadWeitergeben(QObject* Ziel, const QWheelEvent& Rad)
{
    // Handed over as taken: a widget that has no use for the turn ignores it, a disabled one
    // refuses it. True when An took it.
    const auto geben = [&Rad](QObject* An, QPointF Pos) {
        QWheelEvent e(Pos, Rad.globalPosition(), Rad.pixelDelta(), Rad.angleDelta(), Rad.buttons(), Rad.modifiers(),
                      Rad.phase(), Rad.inverted(), Rad.source(), Rad.pointingDevice());
        e.setTimestamp(Rad.timestamp());
        return QCoreApplication::sendEvent(An, &e) && e.isAccepted();
    };
    auto* w = qobject_cast<QWidget*>(Ziel);
    if (!w) {
        geben(Ziel, Rad.position());
        return;
    }
    // While a popup is open, nothing outside it gets the wheel.
    if (const QWidget* popup = QApplication::activePopupWidget(); popup && w->window() != popup)
        return;
    QPointF pos = Rad.position();
    while (w && !geben(w, pos) && !w->isWindow() && !w->testAttribute(Qt::WA_NoMousePropagation)) {
        pos += w->pos();
        w = w->parentWidget();
    }
}
