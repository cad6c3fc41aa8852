/*
 * Takes eight palette pages of logic components as a whole through registration, storage, refusal
 * of foreign records and painting. The class names come from the pages themselves, so a class
 * added to one of them enters these tests without being named here; only the expected total has to
 * follow. Components are made by name through the registry, a new one for each use. The record
 * tests write and read through one memory buffer, so both sides must keep the same order.
 */
#include "components/logic/logikregister.h"
#include "core/bauteil.h"
#include "core/biboseiten.h"
#include "core/klassenregister.h"
#include "base/translate.h"
#include "base/typedstream.h"
#include "tests/core/guiapp_testhelper.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include <memory>
#include <typeinfo>

namespace {

// The caller owns the result. It is null when the registry yields nothing or something that is no
// TIOBauteil.
std::unique_ptr<TIOBauteil> logik2Erzeuge(const QString& klasse)
{
    // Has to come before Create, and runs again for each component made, so registering must bear
    // repetition.
    RegisterLogikBauteile();
    TBauteil* b = BauteilKlassen().Create(klasse);
    auto* io = dynamic_cast<TIOBauteil*>(b);
    // A failed cast leaves b without an owner, so it is freed here; deleting null does nothing.
    if (!io)
        delete b;
    return std::unique_ptr<TIOBauteil>(io);
}

// The pages of the counters, registers, shift registers, multiplexers, decoders, arithmetic,
// constant sources and relays, as the library's rows fill them.
std::vector<TBiboSeite> logik2BiboSeiten()
{
    // Registration comes first because the pages are read from what it fills.
    RegisterLogikBauteile();
    std::vector<TBiboSeite> seiten;
    for (const char* datei : {"zaehler.bib", "register.bib", "schieber.bib", "mux.bib", "dekoder.bib", "arithm.bib",
                              "Masse.bib", "AMUX.bib"})
        seiten.push_back({QString::fromLatin1(datei), BiboSeitenKlassen(QString::fromLatin1(datei))});
    return seiten;
}

// Joins the pages without dropping repeats, so that a class listed twice can still be noticed.
QStringList logik2AlleKlassen()
{
    QStringList alle;
    for (const TBiboSeite& s : logik2BiboSeiten())
        alle += s.Klassen;
    return alle;
}

TEST(LogikRegister2, EveryClassIsRegisteredAndOnAPalettePage)
{
    QStringList alle = logik2AlleKlassen();
    // Must be compared before removeDuplicates, which shortens the list itself.
    EXPECT_EQ(alle.size(), 43);
    EXPECT_EQ(alle.removeDuplicates(), 0);
    for (const QString& k : alle) {
        SCOPED_TRACE(k.toStdString());
        // The lower-case name checks that the lookup ignores case.
        auto b = logik2Erzeuge(k.toLower());
        ASSERT_NE(b, nullptr);
        EXPECT_FALSE(b->BiboName().isEmpty());
        EXPECT_TRUE(b->FrontplattenTyp.isEmpty());
        EXPECT_FALSE(b->WillsteTakt);
        EXPECT_GE(b->AusgangsAnz(), 1);
    }
}

// A page as the library file holds it: the 5-byte header, the count, and per entry the class
// name and the component's record; read back the way the palette reads it.
TEST(LogikRegister2, PalettePagesSaveAndLoad)
{
    for (const TBiboSeite& seite : logik2BiboSeiten()) {
        SCOPED_TRACE(seite.Datei.toStdString());
        QBuffer buf;
        buf.open(QIODevice::ReadWrite);
        std::vector<std::unique_ptr<TIOBauteil>> original;
        {
            // Of these five bytes the reading side uses only the fourth: 47 goes to ReadFromStream
            // as the version.
            const char kopf[5] = {2, 0, 0, 47, 0};
            buf.write(kopf, 5);
            TWriter w(buf);
            w.WriteInteger(int32_t(seite.Klassen.size()));
            for (const QString& k : seite.Klassen) {
                auto b = logik2Erzeuge(k);
                b->setName(QStringLiteral("N_") + k);
                // Only the last input is inverted, so a flag stored at the wrong pin shows up: of
                // three inputs, 0 and 1 must come back false and 2 true. A component without
                // inputs has no back().
                if (!b->E_Pin.empty())
                    b->E_Pin.back()->Invertiert = true;
                b->A_Pin.front()->Invertiert = true;
                b->SetPinTausch(true);
                b->RunTimeEditable = true;
                w.WriteString(k);
                b->WriteToStream(w);
                original.push_back(std::move(b));
            }
        }
        buf.seek(0);
        char kopf[5];
        // Moves the buffer past the header, so that the reader starts at the count.
        ASSERT_EQ(buf.read(kopf, 5), 5);
        const uint8_t version = uint8_t(kopf[3]);
        TReader r(buf);
        const int32_t n = r.ReadInteger();
        // Fatal, because the loop indexes original with i up to n.
        ASSERT_EQ(n, int32_t(original.size()));
        for (int32_t i = 0; i < n; ++i) {
            const QString k = r.ReadString();
            auto b = logik2Erzeuge(k);
            ASSERT_NE(b, nullptr);
            b->ReadFromStream(r, version);
            const TIOBauteil& o = *original[size_t(i)];
            SCOPED_TRACE(k.toStdString());
            EXPECT_EQ(typeid(*b), typeid(o));
            EXPECT_EQ(b->KlassenName(), k);
            EXPECT_EQ(b->getName(), o.getName());
            EXPECT_EQ(b->EingangsAnz(), o.EingangsAnz());
            EXPECT_EQ(b->AusgangsAnz(), o.AusgangsAnz());
            EXPECT_TRUE(b->PinTausch());
            EXPECT_TRUE(b->RunTimeEditable);
            EXPECT_TRUE(b->A_Pin.front()->Invertiert);
            for (size_t p = 0; p < b->E_Pin.size(); ++p) {
                EXPECT_EQ(b->E_Pin[p]->Text.str(), o.E_Pin[p]->Text.str());
                EXPECT_EQ(b->E_Pin[p]->Invertiert, p + 1 == b->E_Pin.size());
            }
            for (size_t p = 0; p < b->A_Pin.size(); ++p)
                EXPECT_EQ(b->A_Pin[p]->Text.str(), o.A_Pin[p]->Text.str());
        }
        // A record that reads less than it wrote leaves bytes behind, and before the last entry it
        // also shifts the next class name.
        EXPECT_TRUE(r.EndOfStream());
    }
}

// The pass reads pins by position, so a record that brings another layout is refused.
TEST(LogikRegister2, RecordWithAnotherPinLayoutIsRefused)
{
    for (const QString& k : logik2AlleKlassen()) {
        SCOPED_TRACE(k.toStdString());
        auto ziel = logik2Erzeuge(k);
        // A relay's record read into every other class, ground's into the relay.
        auto fremd = logik2Erzeuge(k == QStringLiteral("TBTRelais") ? QStringLiteral("TBTMasse")
                                                                    : QStringLiteral("TBTRelais"));
        QBuffer buf;
        buf.open(QIODevice::ReadWrite);
        {
            TWriter w(buf);
            fremd->WriteToStream(w);
            w.WriteInteger(0); // room for the address decoder's range
            w.WriteInteger(0);
        }
        buf.seek(0);
        TReader r(buf);
        EXPECT_THROW(ziel->ReadFromStream(r, 47), EReadError);
    }
}

TEST(LogikRegister2, EveryClassPaintsInEveryLanguage)
{
    ASSERT_TRUE(ensureTestGuiApplication());
    // The language is global and other tests share it. The checks in the loop are non-fatal, so a
    // failed one still reaches the restore at the end.
    const uint8_t sprache = SprachIndex;
    for (const QString& k : logik2AlleKlassen()) {
        SCOPED_TRACE(k.toStdString());
        auto b = logik2Erzeuge(k);
        b->Pos = QPoint(100, 100);
        b->BerechnePositionen();
        for (uint8_t s : {0, 1, 2}) {
            SprachIndex = s;
            // One flag drives both pin swap and selection, giving two pictures per language and
            // six per component, not all combinations.
            for (bool getauscht : {false, true}) {
                b->SetPinTausch(getauscht);
                b->Markieren(getauscht);
                QImage bild(900, 900, QImage::Format_ARGB32);
                bild.fill(Qt::white);
                // Declared after the image, so the painter is destroyed before the image it draws
                // on.
                QPainter p(&bild);
                // Clock wedges and symbols address their pins by position.
                EXPECT_NO_THROW(b->Paint(p)) << int(s);
            }
        }
    }
    SprachIndex = sprache;
}

} // namespace
