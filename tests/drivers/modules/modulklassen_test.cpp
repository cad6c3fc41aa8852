/*
 * Runs each row of ModulKlassen through the class register: the row's name must create an object
 * of that class, a row with a palette page must be listed there, and its record, read into a
 * second object, must come out as the same bytes again.
 */
#include "drivers/modules/modulklassen.h"

#include "base/typedstream.h"
#include "core/biboseiten.h"
#include "hardware/iointerface.h"
#include "tests/core/streambytes_testhelper.h"
#include "tests/support/serialkit.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// A driver of each row: made by its name, on its palette page, reads back what it wrote.
TEST(ModulKlassen, EveryRowMakesItsClassAndReadsItsOwnRecord)
{
    serialkit::ComPortSandbox box;
    for (const TTreiberZeile& z : ModulKlassen()) {
        const QString klasse = QString::fromLatin1(z.Klasse);
        std::unique_ptr<TIOInterface> a(TreiberKlassen().Create(klasse));
        ASSERT_TRUE(a) << z.Klasse;
        EXPECT_EQ(a->ClassName(), klasse);
        // A row with a null Seite has no page to look up; only its creation and record are tested.
        if (z.Seite) {
            EXPECT_TRUE(BiboSeitenKlassen(QString::fromLatin1(z.Seite)).contains(klasse)) << z.Klasse;
        }
        const QByteArray bytes = StreamBytes([&](TWriter& w) { a->writeToStream(w); });
        std::unique_ptr<TIOInterface> b(TreiberKlassen().Create(klasse));
        EXPECT_EQ(ReadBytes(bytes, [&](TReader& r) { b->readFromStream(r); }), 0) << z.Klasse;
        EXPECT_EQ(StreamBytes([&](TWriter& w) { b->writeToStream(w); }), bytes) << z.Klasse;
    }
}

} // namespace
