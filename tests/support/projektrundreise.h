#pragma once
// A stored project loaded and saved again: the second file must equal the first byte for byte.

#include "core/projekt.h"

#include <QFile>
#include <QString>
#include <gtest/gtest.h>

// Loads `gespeichert` into `p`, saves it as `nochmal` and compares the two files.
inline void ProjektRundreise(TProjekt& p, const QString& gespeichert, const QString& nochmal)
{
    QString fehler;
    ASSERT_TRUE(p.Laden(gespeichert, &fehler)) << fehler.toStdString();
    ASSERT_TRUE(p.Speichern(nochmal, &fehler)) << fehler.toStdString();
    QFile fa(gespeichert), fb(nochmal);
    ASSERT_TRUE(fa.open(QIODevice::ReadOnly) && fb.open(QIODevice::ReadOnly));
    EXPECT_EQ(fa.readAll(), fb.readAll());
}
