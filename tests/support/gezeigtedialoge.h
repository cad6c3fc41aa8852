#pragma once
// Notes every modal window and menu of the program that is shown while the object lives, by
// class and title: a test of a program's end sees that no dialog opened after it began.

#include <QApplication>
#include <QEvent>
#include <QMenu>
#include <QStringList>
#include <QWidget>

class GezeigteDialoge : public QObject {
public:
    GezeigteDialoge() { qApp->installEventFilter(this); }
    ~GezeigteDialoge() override { qApp->removeEventFilter(this); }
    GezeigteDialoge(const GezeigteDialoge&) = delete;
    GezeigteDialoge& operator=(const GezeigteDialoge&) = delete;

    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::Show)
            if (auto* w = qobject_cast<QWidget*>(o); w && w->isWindow() && (w->isModal() || qobject_cast<QMenu*>(w)))
                Liste << QString::fromLatin1(w->metaObject()->className()) + QStringLiteral(" \"") + w->windowTitle() +
                             QLatin1Char('"');
        return false;
    }

    QStringList Liste;
};
