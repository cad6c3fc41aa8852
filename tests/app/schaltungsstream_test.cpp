/*
 * Builds circuits in the main window, writes them to macro and project files, reads them back and
 * compares objects, surfaces and file bytes. Macros come from pins that are placed, saved as a
 * .mak file and, once the project is emptied, imported again. The helpers place components, list a
 * circuit without its pin segments and read a file back. Order matters, since the tests find
 * objects by their place in the component list. Further tests compare the decoration of an empty
 * surface and feed damaged project files to the loader.
 */
#include "core/schaltungsstream.h"

#include "app_testsupport.h"
#include "components/logic/gatter.h"
#include "core/dienste.h"
#include "core/klassenregister.h"
#include "core/makro.h"
#include "core/platine.h"
#include "core/segment.h"
#include "base/typedstream.h"
#include "panel/design.h"
#include "panel/elements/beschriftung.h"

#include <QBuffer>
#include <QFile>
#include <gtest/gtest.h>

#include <random>

namespace {

// verschieben takes an offset, not a target, so the difference to the position the constructor
// gave brings the component to p. The circuit is handed the raw pointer and nothing here deletes
// it; the returned one serves for setting fields.
template <class T>
T* schStreamNeu(TPlatine& s, QPoint p)
{
    auto* b = new T;
    b->verschieben(p - b->Pos);
    s.BauteilAufnehmen(b);
    return b;
}

// Keeps the order of BauteilListe, so back() is the object taken up last and fixed indexes work. A
// segment stays in unless it is a pin segment; for other components the cast gives null and they
// pass.
std::vector<TBauteil*> schStreamObjekte(const TPlatine& s)
{
    std::vector<TBauteil*> o;
    for (TBauteil* b : s.BauteilListe)
        if (auto* seg = dynamic_cast<TSegment*>(b); !seg || !seg->IstPinSegment())
            o.push_back(b);
    return o;
}

QByteArray schStreamLies(const QString& datei)
{
    QFile f(datei);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class SchaltungsStreamTest : public AppTest {};

TEST_F(SchaltungsStreamTest, AProjectWithAMacroSavesAndLoadsWithItsInsideAndSurface)
{
    TestForm1& f = zeige();
    // A macro file of three pin components, imported into a project beside a gate.
    auto* e = schStreamNeu<TBTPin>(*f.HauptSchaltung, QPoint(200, 200));
    schStreamNeu<TBTPin>(*f.HauptSchaltung, QPoint(200, 400));
    auto* a = schStreamNeu<TBTPin>(*f.HauptSchaltung, QPoint(800, 300));
    e->Bezeichnung = QStringLiteral("EIN");
    a->Bezeichnung = QStringLiteral("AUS");
    // The base name of this file becomes the macro's name: Teiler.mak gives "Teiler" after
    // loading.
    const QString makroDatei = ordner.datei(QStringLiteral("Teiler.mak"));
    ASSERT_TRUE(f.SaveProjectFile(makroDatei));
    f.ProjektLeeren();

    // The gate goes in before the import, so it stands at index 0 with the macro behind it. The
    // back() below and the indexes after loading rest on that order.
    schStreamNeu<TBTAnd>(*f.HauptSchaltung, QPoint(400, 400));
    ASSERT_TRUE(f.ImportMacro(makroDatei, false, f.HauptSchaltung));
    auto* m = dynamic_cast<TMakro*>(schStreamObjekte(*f.HauptSchaltung).back());
    ASSERT_NE(m, nullptr);
    m->verschieben(QPoint(1600, 1600) - m->Pos);
    ASSERT_NE(m->Designer, nullptr);
    AlsDesign(m->Designer)->SetBounds(30, 40, 200, 150);
    const QString projekt = ordner.datei(QStringLiteral("MitMakro.prj"));
    ASSERT_TRUE(f.SaveProjectFile(projekt)) << (f.Boxen.empty() ? "" : f.Boxen[0].Text.toStdString());

    f.NewProject();
    ASSERT_TRUE(f.HauptSchaltung->BauteilListe.empty());
    ASSERT_TRUE(f.LoadProjectFile(projekt, false)) << (f.Boxen.empty() ? "" : f.Boxen[0].Text.toStdString());

    const auto objekte = schStreamObjekte(*f.HauptSchaltung);
    ASSERT_EQ(objekte.size(), 2u);
    EXPECT_NE(dynamic_cast<TBTAnd*>(objekte[0]), nullptr);
    auto* n = dynamic_cast<TMakro*>(objekte[1]);
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(QString(n->Name), QStringLiteral("Teiler"));
    EXPECT_EQ(n->Pos, QPoint(1600, 1600));
    EXPECT_EQ(n->PinAnzahl(), 4);
    EXPECT_EQ(QString(n->E_Pin[0]->Text), QStringLiteral("EIN"));
    EXPECT_EQ(QString(n->A_Pin[0]->Text), QStringLiteral("AUS"));
    TPlatine* innen = f.HauptSchaltung->InnereSchaltung(n);
    ASSERT_NE(innen, nullptr);
    EXPECT_EQ(innen->BenutztVonMakro, n);
    EXPECT_EQ(innen->BenutztVonSchaltung, f.HauptSchaltung);
    EXPECT_EQ(schStreamObjekte(*innen).size(), 3u);
    ASSERT_NE(n->Designer, nullptr);
    EXPECT_EQ(n->ParentDesigner, frontplatte->MainModul);
    EXPECT_EQ(AlsDesign(n->Designer)->geometry(), QRect(30, 40, 200, 150));

    // Written again, the project is the same file.
    const QString wieder = ordner.datei(QStringLiteral("Wieder.prj"));
    // Comparing whole files covers what the checks above don't name: a value that reading changed,
    // or another order of objects, can show up here.
    ASSERT_TRUE(f.SaveProjectFile(wieder));
    EXPECT_EQ(schStreamLies(wieder), schStreamLies(projekt));
}

TEST_F(SchaltungsStreamTest, CopyAndPasteOfAMacroGivesASecondMacroWithItsOwnInsideAndSurface)
{
    TestForm1& f = zeige();
    auto* e = schStreamNeu<TBTPin>(*f.HauptSchaltung, QPoint(200, 200));
    schStreamNeu<TBTPin>(*f.HauptSchaltung, QPoint(200, 400));
    e->Bezeichnung = QStringLiteral("EIN");
    const QString makroDatei = ordner.datei(QStringLiteral("Paar.mak"));
    ASSERT_TRUE(f.SaveProjectFile(makroDatei));
    f.ProjektLeeren();
    ASSERT_TRUE(f.ImportMacro(makroDatei, false, f.HauptSchaltung));
    auto* m = dynamic_cast<TMakro*>(schStreamObjekte(*f.HauptSchaltung).back());
    ASSERT_NE(m, nullptr);

    // Clears all marks first, so that the copy takes the macro and nothing else.
    f.HauptSchaltung->AllesMarkieren(false);
    f.HauptSchaltung->BtMarkieren(m, true);
    f.HauptSchaltung->OnKopieren();
    f.HauptSchaltung->OnPaste(*f.AblageStream, uint8_t(AktuelleDateiVersion));
    EXPECT_EQ(f.HauptSchaltung->EditMode, emPaste);
    f.HauptSchaltung->VerschiebenEnde(false);

    const auto objekte = schStreamObjekte(*f.HauptSchaltung);
    ASSERT_EQ(objekte.size(), 2u);
    auto* kopie = dynamic_cast<TMakro*>(objekte[1]);
    ASSERT_NE(kopie, nullptr);
    EXPECT_EQ(kopie->PRIndex(), 2);
    EXPECT_EQ(kopie->PinAnzahl(), m->PinAnzahl());
    EXPECT_EQ(QString(kopie->E_Pin[0]->Text), QStringLiteral("EIN"));
    TPlatine* innen = f.HauptSchaltung->InnereSchaltung(kopie);
    ASSERT_NE(innen, nullptr);
    // The copy needs an inner circuit of its own: with a shared one, a change inside one macro
    // would change the other too.
    EXPECT_NE(innen, f.HauptSchaltung->InnereSchaltung(m));
    EXPECT_EQ(schStreamObjekte(*innen).size(), 2u);
    ASSERT_NE(kopie->Designer, nullptr);
    EXPECT_NE(kopie->Designer, m->Designer);
    EXPECT_EQ(AlsDesign(kopie->Designer)->geometry(), AlsDesign(m->Designer)->geometry());
}

TEST_F(SchaltungsStreamTest, AMacroImportedByHandFollowsTheMouseAndLandsWhereClicked)
{
    TestForm1& f = zeige();
    schStreamNeu<TBTPin>(*f.HauptSchaltung, QPoint(200, 200));
    schStreamNeu<TBTPin>(*f.HauptSchaltung, QPoint(200, 400));
    const QString makroDatei = ordner.datei(QStringLiteral("Hand.mak"));
    ASSERT_TRUE(f.SaveProjectFile(makroDatei));
    f.ProjektLeeren();
    // Known content for the clipboard, set before the import so that an overwritten clipboard is
    // noticed at the end.
    f.AblageStream->buffer() = QByteArray("bleibt");

    // The second argument is true here and false in the other imports: the macro then arrives
    // marked and in paste mode, still to be placed.
    ASSERT_TRUE(f.ImportMacro(makroDatei, true, f.HauptSchaltung));
    auto* m = dynamic_cast<TMakro*>(schStreamObjekte(*f.HauptSchaltung).back());
    ASSERT_NE(m, nullptr);
    EXPECT_TRUE(m->istMarkiert());
    EXPECT_EQ(f.HauptSchaltung->EditMode, emPaste);
    // Wherever the file had it, it goes where the mouse goes and stays where the user clicks.
    const auto mitte = [&] {
        const TRect r = m->MaxRect();
        return QPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
    };
    const QPoint ziel(2400, 1800);
    f.HauptSchaltung->MausBewegt(ziel);
    f.HauptSchaltung->LinksHoch(nullptr);
    EXPECT_EQ(f.HauptSchaltung->EditMode, emStandard);
    // manhattanLength adds the distances in x and y, so 40 in total is allowed: a centre at (2420,
    // 1820) still passes, one at (2421, 1820) gives 41 and fails.
    EXPECT_LE((mitte() - ziel).manhattanLength(), 2 * 20) << mitte().x() << "," << mitte().y();
    // The clipboard is not the way: what the user copied before stays.
    EXPECT_EQ(f.AblageStream->data(), QByteArray("bleibt"));
}

TEST_F(SchaltungsStreamTest, AMacroWithoutSurfaceWritesTheDecorationOfAFreshEmptySurface)
{
    starte();
    // A macro's surface always sits on another one.
    TDesign eltern;
    TDesign& leer = *new TDesign(&eltern);
    QByteArray erwartet, headless;
    {
        // The block ends the writer before its buffer, and both before the bytes are compared.
        QBuffer b(&erwartet);
        b.open(QIODevice::WriteOnly);
        TWriter W(b);
        leer.AlleVisuellenFPElementeSpeichern(W);
    }
    {
        QBuffer b(&headless);
        b.open(QIODevice::WriteOnly);
        TWriter W(b);
        LeeresMakroDekorSchreiben(W);
    }
    EXPECT_EQ(headless.toHex(' '), erwartet.toHex(' '));
    // And a fresh surface's place in the macro block.
    const TMakroFlaeche f;
    // f is default-made, so a fresh surface and the defaults of TMakroFlaeche must agree. Whoever
    // changes one has to change the other, or these lines fail.
    EXPECT_EQ(QRect(f.Left, f.Top, f.Width, f.Height), leer.geometry());
    EXPECT_EQ(f.ZPos, leer.ZPos);
    EXPECT_EQ(f.Transparent, leer.GetTransparent());
    EXPECT_EQ(f.FrontplattenNr, leer.FrontplattenNR());
}

} // namespace

namespace {

// A project with a macro, the five decorative classes on the panel and two on the macro's area.
QString schStreamDekorProjekt(TestForm1& f, TFrontplatte& fp, const QString& Datei)
{
    schStreamNeu<TBTPin>(*f.HauptSchaltung, QPoint(200, 200));
    schStreamNeu<TBTPin>(*f.HauptSchaltung, QPoint(800, 300));
    const QString makroDatei = Datei + QStringLiteral(".mak");
    // EXPECT, since gtest's ASSERT macros return without a value and can't stand in a function
    // that returns a QString. The empty name returned below tells the caller of a failure instead.
    EXPECT_TRUE(f.SaveProjectFile(makroDatei));
    f.ProjektLeeren();
    EXPECT_TRUE(f.ImportMacro(makroDatei, false, f.HauptSchaltung));
    auto* m = dynamic_cast<TMakro*>(schStreamObjekte(*f.HauptSchaltung).back());
    EXPECT_NE(m, nullptr);
    if (!m || !m->Designer)
        return {};
    auto* text = dynamic_cast<TBeschriftung*>(fp.MainModul->CreateComponent(QStringLiteral("TBeschriftung")));
    // The Ä lies outside ASCII, so the reload also tests how the file keeps such characters.
    text->TextString = QStringLiteral("Kessel Ä");
    text->SetBounds(10, 10, 90, 24);
    for (const char* k : {"TFlaeche", "TRahmen", "TLogo", "TSkale"})
        fp.MainModul->CreateComponent(QString::fromLatin1(k));
    TDesign* innen = AlsDesign(m->Designer);
    auto* skale = dynamic_cast<TSkale*>(innen->CreateComponent(QStringLiteral("TSkale")));
    skale->setTeile(8);
    skale->setOrientierung(links);
    skale->SetBounds(5, 5, 30, 120);
    innen->CreateComponent(QStringLiteral("TRahmen"));
    EXPECT_TRUE(f.SaveProjectFile(Datei)) << (f.Boxen.empty() ? "" : f.Boxen[0].Text.toStdString());
    return Datei;
}

// Other components on the surface are skipped and the order of the rest is kept, so comparing the
// result checks order and number as well as classes.
QStringList schStreamDekorKlassen(const TDesign* d)
{
    QStringList l;
    for (const auto& e : d->Liste)
        if (TDesign::BisteVisuellesElement(e->Komponente))
            l << e->Komponente->KlassenName();
    return l;
}

} // namespace

TEST_F(SchaltungsStreamTest, DecorativeElementsOfThePanelAndOfAMacroAreaRoundTripThroughAProject)
{
    TestForm1& f = zeige();
    const QString projekt = schStreamDekorProjekt(f, *frontplatte, ordner.datei(QStringLiteral("Dekor.prj")));
    ASSERT_FALSE(projekt.isEmpty());

    f.NewProject();
    EXPECT_TRUE(schStreamDekorKlassen(frontplatte->MainModul).isEmpty());
    ASSERT_TRUE(f.LoadProjectFile(projekt, false)) << (f.Boxen.empty() ? "" : f.Boxen[0].Text.toStdString());
    EXPECT_EQ(schStreamDekorKlassen(frontplatte->MainModul),
              (QStringList{"TBeschriftung", "TFlaeche", "TRahmen", "TLogo", "TSkale"}));
    TBeschriftung* text = nullptr;
    for (const auto& e : frontplatte->MainModul->Liste)
        if (auto* b = dynamic_cast<TBeschriftung*>(e->Komponente))
            text = b;
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->TextString, QStringLiteral("Kessel Ä"));
    EXPECT_EQ(text->geometry(), QRect(10, 10, 90, 24));

    auto* m = dynamic_cast<TMakro*>(schStreamObjekte(*f.HauptSchaltung).back());
    ASSERT_NE(m, nullptr);
    TDesign* innen = AlsDesign(m->Designer);
    ASSERT_NE(innen, nullptr);
    EXPECT_EQ(schStreamDekorKlassen(innen), (QStringList{"TSkale", "TRahmen"}));
    auto* skale = dynamic_cast<TSkale*>(innen->Liste[0]->Komponente);
    ASSERT_NE(skale, nullptr);
    EXPECT_EQ(skale->getTeile(), 8);
    EXPECT_EQ(skale->getOrientierung(), links);
    EXPECT_EQ(skale->geometry(), QRect(5, 5, 30, 120));

    const QString wieder = ordner.datei(QStringLiteral("DekorWieder.prj"));
    ASSERT_TRUE(f.SaveProjectFile(wieder));
    EXPECT_EQ(schStreamLies(wieder), schStreamLies(projekt));
}

// Flipped bytes and cut ends of such a project: each file is read whole or refused with a
// message (run it under the sanitizer build for what goes unseen).
TEST_F(SchaltungsStreamTest, RandomDamageToAProjectWithDecorativeElementsIsReadOrRefused)
{
    TestForm1& f = zeige();
    const QString projekt = schStreamDekorProjekt(f, *frontplatte, ordner.datei(QStringLiteral("Heil.prj")));
    ASSERT_FALSE(projekt.isEmpty());
    const QByteArray heil = schStreamLies(projekt);
    // An unreadable file would give 0 bytes. The size also keeps the modulo below from dividing by
    // zero and the cut of up to 15 bytes from going below zero.
    ASSERT_GT(heil.size(), 1000);

    // The fixed seed gives the same numbers in each run, so a failing round can be repeated.
    std::mt19937 zufall(4711);
    int abgelehnt = 0;
    const QString pfad = ordner.datei(QStringLiteral("kaputt.prj"));
    for (int runde = 0; runde < 150; ++runde) {
        QByteArray d = heil;
        switch (runde % 3) {
        case 0:
            // One to four bytes get random values: a remainder of 3 makes n 4. A new value may
            // happen to equal the old one.
            for (int k = 0, n = 1 + int(zufall() % 4); k < n; ++k)
                d[qsizetype(zufall() % d.size())] = char(zufall() & 0xFF);
            break;
        // The remainder is less than the size, so at least one byte goes; 0 leaves an empty file.
        case 1: d.truncate(qsizetype(zufall() % d.size())); break;
        default:
            // 1 shifted by 0 to 7 places flips exactly one bit. The cut then takes 0 to 15 bytes,
            // so the length may stay as it was.
            d[qsizetype(zufall() % d.size())] ^= char(1 << (zufall() % 8));
            d.truncate(d.size() - qsizetype(zufall() % 16));
            break;
        }
        {
            // The block closes the file before the loader opens it, and Truncate keeps the end of
            // a longer earlier round from staying behind a shorter one.
            QFile datei(pfad);
            ASSERT_TRUE(datei.open(QIODevice::WriteOnly | QIODevice::Truncate));
            datei.write(d);
        }
        // Cleared each round, so that a message found below belongs to this file.
        f.Boxen.clear();
        // Either outcome is accepted, as a damaged file may still load. A refusal has one
        // condition: a message must have been shown.
        if (!f.LoadProjectFile(pfad, false)) {
            ++abgelehnt;
            EXPECT_FALSE(f.Boxen.empty()) << runde;
        }
    }
    // Without a single refusal the message check in the loop would not have run at all.
    EXPECT_GT(abgelehnt, 0);
}
