#pragma once
// Runs action on the topmost modal dialog of type D as soon as it is up. A dialog that never
// comes up fails the test instead of hanging it: after many turns every modal window is closed.

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>

template <class D>
void WhenModal(std::function<void(D*)> action, int turnsLeft = 2000)
{
    QTimer::singleShot(turnsLeft == 2000 ? 0 : 5, [action, turnsLeft] {
        if (auto* d = dynamic_cast<D*>(QApplication::activeModalWidget())) {
            action(d);
            return;
        }
        if (turnsLeft <= 0) {
            ADD_FAILURE() << "the expected modal dialog did not come up";
            while (QWidget* w = QApplication::activeModalWidget())
                w->close();
            return;
        }
        WhenModal<D>(action, turnsLeft - 1);
    });
}
