/*
 * Checks the decorative elements of a control surface: label, shape, frame, scale and picture.
 * Most tests build an element or a hand-written record, read it with ReadFromStream for a given
 * version, and then look at fields, painted pixels or the rows of its dialog. The record helpers
 * write a valid base part followed by chosen raw fields, so values that a setter would correct can
 * be fed to the reader. Dialogs are driven by a script that has to be set before ShowDlg. The last
 * test paints whole pages and real dialogs into image files, on request only.
 */
#include "panel/elements/beschriftung.h"

#include "elements_testsupport.h"
#include "tests/fuzz/korpus_testhelper.h"
#include "base/publics.h"
#include "core/bauteil.h"
#include "hardware/ui/default_dlg.h"
#include "panel/design.h"
#include "panel/elementklassen.h"
#include "panel/elements/gradbtn.h"
#include "panel/elements/logo.h"
#include "panel/elements/rohfeld.h"
#include "panel/fpshared.h"
#include "panel/storedcolor.h"

#include <QApplication>
#include <QDir>
#include <QFontMetrics>
#include <QTest>
#include <QTimer>
#include <QPainter>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>

namespace {

const QRgb dekorTestWeiss = qRgb(255, 255, 255);

QImage dekorTestBild(TFP_Element& e) { return ElBild(e, dekorTestWeiss); }

// Pixel tests compare with white, so the element must paint its own background. The flag has to be
// off, or the colour of the panel would count instead of the colour set here.
void dekorTestWeisserGrund(TFP_Element& e)
{
    e.HintergrundWieFrontplatte = false;
    e.SetHintergrundfarbe(dekorTestWeiss);
}

// An element record as files before Version 40 hold it: the panel number without a size.
void dekorTestAlterKopf(TWriter& w)
{
    w.WriteInteger(int32_t(1)); // ZPos
    w.WriteBoolean(false);
    w.WriteInteger(int32_t(0)); // panel 0, no size
    // This text comes back as the hint of the element.
    w.WriteString(QStringLiteral("Alt"));
    w.WriteBoolean(false);
}

// The base part comes from a fresh T and is valid. Eigene then writes the fields of the class
// itself, in stream order and unchecked, which lets a test put a broken value in one chosen place.
template <class T> QByteArray dekorTestRecord(const std::function<void(TWriter&)>& Eigene)
{
    return ElRecord([&](TWriter& w) {
        T e;
        e.TFP_Element::WriteToStream(w);
        Eigene(w);
    });
}

// The order of the writes is the record's layout: divisions, start, step, orientation, width,
// height. The colour at the end belongs to records from Version 40 on.
QByteArray dekorTestSkale(int16_t Teile, int16_t Start, int16_t Schritt, uint8_t Orientierung, int16_t B = 200, int16_t H = 30)
{
    return dekorTestRecord<TSkale>([=](TWriter& w) {
        for (int16_t v : {Teile, Start, Schritt})
            RohInt16Schreiben(w, v);
        RohByteSchreiben(w, Orientierung);
        RohInt16Schreiben(w, B);
        RohInt16Schreiben(w, H);
        w.WriteInteger(int32_t(0));
    });
}

// Builds the label record for both kinds of text field: from Version 47 a string of free length,
// before that a field of one length byte and 60 characters. The other fields are the same for
// both.
QByteArray dekorTestLabel(int32_t Ausrichtung, int Version, int16_t Breite = 80)
{
    return ElRecord([&](TWriter& w) {
        TBeschriftung e;
        e.TFP_Element::WriteToStream(w);
        RohShortStringSchreiben(w, QStringLiteral("Arial"), 31);
        // A negative number gives the height of the characters in pixels, so -15 reads back as a
        // pixel size of 15.
        RohInt16Schreiben(w, -15);
        RohByteSchreiben(w, 1 | 4); // bold, underlined
        // The lowest byte is red, so 0x0000FF reads back as qRgb(255, 0, 0).
        RohInt32Schreiben(w, 0x0000FF);
        RohInt32Schreiben(w, Ausrichtung);
        if (Version >= 47)
            w.WriteString(QStringLiteral("Neu"));
        else
            RohShortStringSchreiben(w, QStringLiteral("Älter"), 60);
        RohInt16Schreiben(w, Breite);
        RohInt16Schreiben(w, 22);
    });
}

class DekorTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        RegisterDesignKlasse();
        RegisterDekorElemente();
    }
    // The panel colour is a global value. Setting it before each test keeps a change made
    // elsewhere from reaching the pictures compared here.
    void SetUp() override { FrontplattenFarbe = qRgb(0xEC, 0xE9, 0xD8); }

    SkriptDialog dlg;
};

TEST_F(DekorTest, TheSurfaceMakesThemFromItsMenuWithoutHintsAndNeverOnTheWeb)
{
    TDesign d;
    // The order of these five calls fixes the places in d.Liste that the checks below rely on.
    d.NeuerText();
    d.NeueFlaeche();
    d.NeuerRahmen();
    d.NeueBitmap();
    d.NeueSkale();
    ASSERT_EQ(d.Liste.size(), 5u);
    EXPECT_NE(dynamic_cast<TBeschriftung*>(d.Liste[0]->Komponente), nullptr);
    EXPECT_NE(dynamic_cast<TFlaeche*>(d.Liste[1]->Komponente), nullptr);
    EXPECT_NE(dynamic_cast<TRahmen*>(d.Liste[2]->Komponente), nullptr);
    EXPECT_NE(dynamic_cast<TLogo*>(d.Liste[3]->Komponente), nullptr);
    EXPECT_NE(dynamic_cast<TSkale*>(d.Liste[4]->Komponente), nullptr);
    for (const auto& e : d.Liste) {
        TFP_Element* el = e->Komponente;
        SCOPED_TRACE(el->KlassenName().toStdString());
        EXPECT_TRUE(TDesign::BisteVisuellesElement(el));
        EXPECT_FALSE(el->ShowHint);
        // Setting the field directly goes past any setter, so the answer of GetWebPublished must
        // come from the class and not from the stored flag.
        el->fWebPublished = true; // whatever a record said
        EXPECT_FALSE(el->GetWebPublished());
    }
    // The surface stream brings them back as the same classes.
    const QByteArray daten = ElRecord([&](TWriter& w) { d.AlleVisuellenFPElementeSpeichern(w); });
    TDesign zwei;
    EXPECT_TRUE(ElRead(daten, [&](TReader& r) { zwei.AlleVisuellenFPElementeLaden(r, 47); }));
    ASSERT_EQ(zwei.Liste.size(), 5u);
    EXPECT_NE(dynamic_cast<TSkale*>(zwei.Liste[4]->Komponente), nullptr);
    EXPECT_EQ(zwei.Liste[4]->Komponente->size(), QSize(200, 30));
}

TEST_F(DekorTest, ANewScaleDrawsItsTicksWhereTheDivisionsFall)
{
    TSkale s;
    dekorTestWeisserGrund(s);
    ASSERT_EQ(s.size(), QSize(200, 30));
    ASSERT_EQ(s.Rand(), 0);
    const QImage bild = dekorTestBild(s);
    std::set<int> kurz, lang, erwartetKurz, erwartetLang;
    // Row 25 lies near the foot of the ticks and crosses short and long ones alike. Row 5 is
    // reached by the long ones only, so lang is a part of kurz.
    for (int x = 0; x < 200; ++x) {
        if (bild.pixel(x, 25) == qRgb(0, 0, 0))
            kurz.insert(x);
        if (bild.pixel(x, 5) == qRgb(0, 0, 0))
            lang.insert(x);
    }
    // Twenty divisions need 21 ticks, spread over 199 pixels because the last one must still fall
    // on column 199. The division drops the remainder: tick 2 is at 199 / 20 = 9, tick 3 at 398 /
    // 20 = 19. The first tick is long and then each fifth after it.
    for (int i = 1; i <= 21; ++i) {
        erwartetKurz.insert(199 * (i - 1) / 20);
        if (i == 1 || i == 6 || i == 11 || i == 16 || i == 21) {
            erwartetLang.insert(199 * (i - 1) / 20);
            EXPECT_TRUE(s.LangerStrich(i));
        } else {
            EXPECT_FALSE(s.LangerStrich(i));
        }
    }
    EXPECT_EQ(kurz, erwartetKurz);
    EXPECT_EQ(lang, erwartetLang);
    EXPECT_EQ(*std::next(kurz.begin()), 9);
    EXPECT_EQ(*std::next(kurz.begin(), 2), 19);
    EXPECT_EQ(*kurz.rbegin(), 199);
}

TEST_F(DekorTest, ScaleDialogTurnsTheElementBetweenThePairsOfOrientations)
{
    // A new scale lies flat at 200 by 30. The items 0 and 1 stand upright and exchange width and
    // height; 2 and 3 lie flat, and so the size stays.
    const struct {
        int Index;
        QSize Groesse;
    } faelle[] = {{0, {30, 200}}, {1, {30, 200}}, {2, {200, 30}}, {3, {200, 30}}};
    for (const auto& f : faelle) {
        TSkale s;
        // In edit mode the dialog has one more row, "Zur Laufzeit einstellbar", which is why it
        // appears in the list of names at the end.
        s.FUserEdit = true;
        dlg.Skript([&](TPropSheet& sheet) { SkriptDialog::Zeile<TComboProp>(sheet, QStringLiteral("Orientierung"))->SetItemIndex(f.Index); }, true);
        EXPECT_EQ(s.ShowDlg(), 1);
        EXPECT_EQ(s.size(), f.Groesse) << f.Index;
        EXPECT_EQ(s.getOrientierung(), TOrientierung(f.Index));
    }
    EXPECT_EQ(dlg.caption, QStringLiteral("Skale"));
    // The scale keeps a background of its own by default.
    EXPECT_EQ(dlg.namen,
              (QStringList{"Orientierung", "Teilungen", "Abstand", "Start", "Farbe", "Hintergrund", "Zur Laufzeit einstellbar"}));
}

TEST_F(DekorTest, ScaleDialogRowsInEveryLanguage)
{
    const struct {
        uint8_t Sprache;
        QStringList Namen;
        const char* Caption;
    } faelle[] = {
        {0, {"Orientierung", "Teilungen", "Abstand", "Start", "Farbe", "Hintergrund"}, "Skale"},
        {1, {"Orientation", "Divisions", "Distance", "Start", "Colour", "Background"}, "Scale"},
        {2, {"Orientation", "Divisions", "Distance", "Début", "Couleur", "Arrière plan"}, "Echelle"},
    };
    for (const auto& f : faelle) {
        ElSprache sprache(f.Sprache);
        TSkale s;
        s.HintergrundWieFrontplatte = false; // its own background: the row shows
        // An empty script with a cancelled dialog changes nothing; it serves to collect the
        // caption and the row names.
        dlg.Skript({}, false);
        s.ShowDlg();
        EXPECT_EQ(dlg.caption, QString::fromUtf8(f.Caption));
        QStringList erwartet;
        for (const QString& n : f.Namen)
            erwartet << n;
        // The French table may word a row its own way; what must hold is that none is missing.
        for (const QString& n : dlg.namen)
            EXPECT_FALSE(n.startsWith(QStringLiteral("???"))) << n.toStdString();
        if (f.Sprache < 2)
            EXPECT_EQ(dlg.namen, erwartet);
    }
}

TEST_F(DekorTest, AScaleFromADamagedRecordDividesByNothing)
{
    // The number of divisions is the divisor for the tick positions, so 0 or less must draw no
    // tick at all. A step of 0 or less only takes away the long ticks. With 32767 divisions on 200
    // columns the ticks lie closer than the pixels, and step 1 makes them all long.
    const struct {
        const char* Name;
        int16_t Teile, Schritt;
        bool Striche, Lange;
    } faelle[] = {
        {"no divisions", 0, 5, false, false},
        {"negative divisions", -3, 5, false, false},
        {"long step 0", 20, 0, true, false},
        {"negative long step", 20, -5, true, false},
        {"many divisions", 32767, 1, true, true},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.Name);
        TSkale s;
        ASSERT_TRUE(ElRead(dekorTestSkale(f.Teile, 1, f.Schritt, oben), [&](TReader& r) { s.ReadFromStream(r, 47); }));
        EXPECT_EQ(s.getTeile(), f.Teile); // stored as read
        dekorTestWeisserGrund(s);
        const QImage bild = dekorTestBild(s);
        bool kurz = false, lang = false;
        for (int x = 0; x < 200; ++x) {
            kurz = kurz || bild.pixel(x, 25) != dekorTestWeiss;
            lang = lang || bild.pixel(x, 5) != dekorTestWeiss;
        }
        EXPECT_EQ(kurz, f.Striche);
        EXPECT_EQ(lang, f.Lange);
        // The dialog's setters bring the numbers back into 1 .. 100.
        dlg.Skript({}, false);
        // The numbers end up within their limits although the script cancels the dialog, so
        // opening it is enough to change a scale with damaged values.
        s.ShowDlg();
        EXPECT_GE(s.getTeile(), 1);
        EXPECT_LE(s.getTeile(), 100);
        EXPECT_GE(s.getGSchritt(), 1);
    }
}

TEST_F(DekorTest, RecordsWithUnknownKindsOrNegativeSizesAreRefusedNamingTheClass)
{
    // Layout of a shape: kind, fill colour, pen colour, pen width, width, height.
    const auto flaeche = [](uint8_t Form, int16_t B) {
        return dekorTestRecord<TFlaeche>([=](TWriter& w) {
            RohByteSchreiben(w, Form);
            RohInt32Schreiben(w, 0);
            RohInt32Schreiben(w, 0);
            RohInt16Schreiben(w, 1);
            RohInt16Schreiben(w, B);
            RohInt16Schreiben(w, 10);
        });
    };
    // A frame stores its size first and the kind and style after it, the other way round from the
    // shape.
    const auto rahmen = [](uint8_t Form, uint8_t Stil, int16_t H) {
        return dekorTestRecord<TRahmen>([=](TWriter& w) {
            RohInt16Schreiben(w, 10);
            RohInt16Schreiben(w, H);
            RohByteSchreiben(w, Form);
            RohByteSchreiben(w, Stil);
        });
    };
    // A picture stores its file name in a field of 255 characters, followed by the size.
    const auto logo = [](int16_t B) {
        return dekorTestRecord<TLogo>([=](TWriter& w) {
            RohShortStringSchreiben(w, QString(), 255);
            RohInt16Schreiben(w, B);
            RohInt16Schreiben(w, 10);
        });
    };
    // Each row has one wrong field and is correct otherwise. The kinds lie just past the last
    // valid number: shapes and frames go from 0 to 5, styles from 0 to 1, orientations from 0 to
    // 3. The shape with the negative width uses the valid kind 5, so that only its width can be
    // the reason.
    const struct {
        const char* Name;
        std::function<TFP_Element*()> Neu;
        QByteArray Daten;
        const char* Klasse;
    } faelle[] = {
        {"shape kind 6", [] { return new TFlaeche; }, flaeche(6, 10), "TFlaeche"},
        {"shape of negative width", [] { return new TFlaeche; }, flaeche(5, -1), "TFlaeche"},
        {"bevel shape 6", [] { return new TRahmen; }, rahmen(6, 0, 10), "TRahmen"},
        {"bevel style 2", [] { return new TRahmen; }, rahmen(0, 2, 10), "TRahmen"},
        {"frame of negative height", [] { return new TRahmen; }, rahmen(0, 0, -7), "TRahmen"},
        {"orientation 4", [] { return new TSkale; }, dekorTestSkale(20, 1, 5, 4), "TSkale"},
        {"scale of negative height", [] { return new TSkale; }, dekorTestSkale(20, 1, 5, oben, 200, -30), "TSkale"},
        {"label of negative width", [] { return new TBeschriftung; }, dekorTestLabel(0, 47, -80), "TBeschriftung"},
        {"picture of negative width", [] { return new TLogo; }, logo(-10), "TLogo"},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.Name);
        std::unique_ptr<TFP_Element> e(f.Neu());
        // The exception is caught by hand because its text matters too: it must name the class
        // whose record is damaged.
        try {
            ElRead(f.Daten, [&](TReader& r) { e->ReadFromStream(r, 47); });
            ADD_FAILURE() << "no error";
        } catch (const EReadError& fehler) {
            EXPECT_TRUE(fehler.message().contains(QLatin1String(f.Klasse))) << fehler.message().toStdString();
        }
    }

    // A ShortString whose length byte says more than its field holds.
    QByteArray zuLang = dekorTestLabel(0, 46);
    // The search text is the length byte 5 together with the five characters in the 8-bit code
    // page, so the position found is that of the length byte itself.
    const qsizetype feld = zuLang.indexOf(QByteArray("\x05\xC4lter", 6));
    // A failed search returns -1, and writing there would fall outside the array.
    ASSERT_GT(feld, 0);
    // The field holds 60 characters, so 61 is the smallest length that does not fit.
    zuLang[feld] = char(61);
    TBeschriftung b;
    EXPECT_THROW(ElRead(zuLang, [&](TReader& r) { b.ReadFromStream(r, 46); }), EReadError);
}

TEST_F(DekorTest, LabelTextComesFromTheFieldOfItsVersion)
{
    TBeschriftung alt, neu;
    ASSERT_TRUE(ElRead(dekorTestLabel(1, 46), [&](TReader& r) { alt.ReadFromStream(r, 46); }));
    ASSERT_TRUE(ElRead(dekorTestLabel(1, 47), [&](TReader& r) { neu.ReadFromStream(r, 47); }));
    EXPECT_EQ(alt.TextString, QStringLiteral("Älter")); // the 61-byte field, in the 8-bit code page
    EXPECT_EQ(neu.TextString, QStringLiteral("Neu"));
    for (TBeschriftung* b : {&alt, &neu}) {
        // The stored number 1 means right-aligned. The dialog counts differently: its item 1 is
        // centred.
        EXPECT_EQ(b->Ausrichtung, TBeschriftung::Rechts);
        EXPECT_EQ(b->size(), QSize(80, 22));
        EXPECT_EQ(b->Schrift.family(), QStringLiteral("Arial"));
        EXPECT_EQ(b->Schrift.pixelSize(), 15);
        EXPECT_TRUE(b->Schrift.bold());
        EXPECT_TRUE(b->Schrift.underline());
        EXPECT_FALSE(b->Schrift.italic());
        EXPECT_EQ(b->SchriftFarbe, qRgb(255, 0, 0));
    }

    // An alignment outside 0 .. 2, or one from Version 2, is ignored.
    for (int version : {47, 2}) {
        TBeschriftung b;
        // The label is set to centred beforehand so that an ignored value can be told from one
        // that was read. If the 1 in the Version 2 record were used, the label would become
        // right-aligned.
        b.Ausrichtung = TBeschriftung::Zentriert;
        const QByteArray d = version == 2 ? ElRecord([](TWriter& w) {
            // A Version 2 record starts with just a number and one flag before the font; the panel
            // number and the hint of later records are not there.
            w.WriteInteger(int32_t(0));
            w.WriteBoolean(false);
            RohShortStringSchreiben(w, QStringLiteral("Arial"), 31);
            RohInt16Schreiben(w, -12);
            RohByteSchreiben(w, 0);
            RohInt32Schreiben(w, 0);
            RohInt32Schreiben(w, 1);
            RohShortStringSchreiben(w, QStringLiteral("x"), 60);
            RohInt16Schreiben(w, 60);
            RohInt16Schreiben(w, 20);
        })
                                          : dekorTestLabel(7, 47);
        ASSERT_TRUE(ElRead(d, [&](TReader& r) { b.ReadFromStream(r, uint8_t(version)); })) << version;
        EXPECT_EQ(b.Ausrichtung, TBeschriftung::Zentriert) << version;
    }
}

TEST_F(DekorTest, LabelAlignmentPlacesTheTextInsideTheFrame)
{
    TBeschriftung b;
    b.resize(120, 30);
    b.BorderWidth = 3;
    b.TextString = QStringLiteral("Druck");
    // The expected positions are worked out from the label's own font, so they hold whichever font
    // the system really supplies.
    const QFontMetrics fm(b.Schrift);
    const int breite = fm.horizontalAdvance(b.TextString);
    b.Ausrichtung = TBeschriftung::Rechts;
    // With a frame of 3 the text ends at column 117 and not at the edge of the element.
    EXPECT_EQ(b.TextPosition().x() + breite, 120 - 3);
    b.Ausrichtung = TBeschriftung::Links;
    EXPECT_EQ(b.TextPosition().x(), 3);
    b.Ausrichtung = TBeschriftung::Zentriert;
    EXPECT_EQ(b.TextPosition().x(), (120 - breite) / 2);
    // Height is centred in the same way for all alignments, from the line height of the font and
    // not from the letters in the text.
    EXPECT_EQ(b.TextPosition().y(), (30 - fm.height()) / 2);

    // Right-aligned ink stays left of the frame, and a text too long is clipped by it.
    dekorTestWeisserGrund(b);
    b.Ausrichtung = TBeschriftung::Rechts;
    b.TextString = QStringLiteral("Ein sehr langer Text, länger als das Element");
    const QImage bild = dekorTestBild(b);
    // The rows run from 3 to 26 and the columns from 117 to 119, which is the right side of the
    // frame without its corners.
    for (int y = 3; y < 27; ++y)
        for (int x = 117; x < 120; ++x)
            EXPECT_EQ(bild.pixel(x, y), b.Color) << x << "," << y; // the frame, not text
}

TEST_F(DekorTest, LabelDialogSetsTextFontAndAlignment)
{
    TBeschriftung b;
    b.FUserEdit = true;
    dlg.Skript(
        [](TPropSheet& s) {
            SkriptDialog::Zeile<TEditProp>(s, QStringLiteral("Text"))->SetText(QStringLiteral("Kessel"));
            // Item numbers in this list are not the numbers in the record: item 1 is centred,
            // while a stored 1 is right-aligned.
            SkriptDialog::Zeile<TComboProp>(s, QStringLiteral("Ausrichtung"))->SetItemIndex(1);
            SkriptDialog::Zeile<TCheckProp>(s, QStringLiteral("Zur Laufzeit einstellbar"))->SetChecked(true);
        },
        true);
    EXPECT_EQ(b.ShowDlg(), 1);
    EXPECT_EQ(b.TextString, QStringLiteral("Kessel"));
    EXPECT_EQ(b.Ausrichtung, TBeschriftung::Zentriert);
    EXPECT_TRUE(b.RunTimeEditable);
    EXPECT_EQ(dlg.caption, QStringLiteral("Text"));
    EXPECT_EQ(dlg.namen, (QStringList{"Text", "Schriftart", "Stil", "Farbe", "Ausrichtung", "Zur Laufzeit einstellbar"}));

    // At run time, with a background of its own: the colour row, no check row.
    b.FUserEdit = false;
    b.HintergrundWieFrontplatte = false;
    // The script is empty and the dialog cancelled, so the text set by the first dialog has to be
    // unchanged afterwards.
    dlg.Skript({}, false);
    b.ShowDlg();
    EXPECT_EQ(dlg.namen, (QStringList{"Text", "Schriftart", "Stil", "Farbe", "Hintergrund", "Ausrichtung"}));
    EXPECT_EQ(b.TextString, QStringLiteral("Kessel"));
}

TEST_F(DekorTest, ShapeKindFiveIsACircleListedFirst)
{
    TFlaeche f;
    const QByteArray d = dekorTestRecord<TFlaeche>([](TWriter& w) {
        // The kind is written as a plain number because the test is about what a 5 in a file
        // means.
        RohByteSchreiben(w, 5);
        RohInt32Schreiben(w, 0x00FF00); // fill green
        RohInt32Schreiben(w, 0x000000);
        RohInt16Schreiben(w, 1);
        RohInt16Schreiben(w, 60);
        RohInt16Schreiben(w, 40);
    });
    ASSERT_TRUE(ElRead(d, [&](TReader& r) { f.ReadFromStream(r, 47); }));
    EXPECT_EQ(f.Form, stCircle);
    EXPECT_EQ(f.size(), QSize(60, 40));
    dekorTestWeisserGrund(f);
    // The circle takes the shorter side as its diameter: 40 in an element of 60 by 40, so it
    // reaches from about x = 10 to x = 50. Columns 5 and 55 lie beside it. The point (12, 3) is 18
    // and 17 away from the centre, about 25 in all, and so outside the radius of 20.
    const QImage bild = dekorTestBild(f);
    EXPECT_EQ(bild.pixel(30, 20), qRgb(0, 255, 0));    // the centre
    EXPECT_EQ(bild.pixel(5, 20), dekorTestWeiss);     // left of the circle: 40 across, centred
    EXPECT_EQ(bild.pixel(55, 20), dekorTestWeiss);
    EXPECT_EQ(bild.pixel(12, 3), dekorTestWeiss);     // outside the round edge

    for (uint8_t sprache : {0, 1}) {
        ElSprache s(sprache);
        dlg.Skript(
            [&](TPropSheet& sheet) {
                // The row is looked up by its translated name, since the loop changes the language
                // of the dialog.
                auto* stil = SkriptDialog::Zeile<TComboProp>(sheet, Translate(QStringLiteral("Stil")));
                ASSERT_NE(stil, nullptr);
                // The circle is the last kind in the record but the first item in the list, so the
                // dialog has to translate between the two numberings.
                EXPECT_EQ(stil->ItemIndex(), 0);
                EXPECT_EQ(stil->Items().at(0), sprache ? QStringLiteral("Circle") : QStringLiteral("Kreis"));
                EXPECT_EQ(stil->Items().size(), 6);
            },
            false);
        f.ShowDlg();
        EXPECT_EQ(dlg.caption, sprache ? QStringLiteral("Shape") : QStringLiteral("Fläche"));
    }

    // Picking "Quadrat, abgerundet" and a pen width.
    dlg.Skript(
        [](TPropSheet& s) {
            // Item 5 leads to the rounded square, though a 5 in a record is the circle.
            SkriptDialog::Zeile<TComboProp>(s, QStringLiteral("Stil"))->SetItemIndex(5);
            SkriptDialog::Zeile<TSpinProp>(s, QStringLiteral("Stiftbreite"))->SetValue(4);
        },
        true);
    f.ShowDlg();
    EXPECT_EQ(f.Form, stRoundSquare);
    EXPECT_EQ(f.Stiftbreite, 4);
}

TEST_F(DekorTest, FrameShapeFourStyleOneIsARaisedLeftLine)
{
    TRahmen r;
    const QByteArray d = dekorTestRecord<TRahmen>([](TWriter& w) {
        RohInt16Schreiben(w, 20);
        RohInt16Schreiben(w, 50);
        RohByteSchreiben(w, 4);
        RohByteSchreiben(w, 1);
    });
    ASSERT_TRUE(ElRead(d, [&](TReader& rd) { r.ReadFromStream(rd, 47); }));
    EXPECT_EQ(r.Form, bsLeftLine);
    EXPECT_EQ(r.Stil, bsRaised);
    EXPECT_EQ(r.size(), QSize(20, 50));
    dekorTestWeisserGrund(r);
    // The call before this one already made the element use its own background, so only the colour
    // changes here. On white the light half of the line could not be told from the ground.
    r.SetHintergrundfarbe(qRgb(0, 0, 0)); // so that the light line shows
    const QImage bild = dekorTestBild(r);
    // The line is two pixels wide, light and then shadow, and runs the full height. Column 2 and
    // the far side must still be background.
    for (int y : {0, 25, 49}) {
        EXPECT_EQ(bild.pixel(0, y), KnopfLicht);
        EXPECT_EQ(bild.pixel(1, y), KnopfSchatten);
        EXPECT_EQ(bild.pixel(2, y), qRgb(0, 0, 0));
        EXPECT_EQ(bild.pixel(19, y), qRgb(0, 0, 0));
    }

    dlg.Skript(
        [](TPropSheet& s) {
            auto* stil = SkriptDialog::Zeile<TComboProp>(s, QStringLiteral("Stil"));
            auto* linie = SkriptDialog::Zeile<TComboProp>(s, QStringLiteral("Linie"));
            EXPECT_EQ(stil->Items().at(stil->ItemIndex()), QStringLiteral("Linie Links"));
            EXPECT_EQ(linie->Items().at(linie->ItemIndex()), QStringLiteral("Erhöhung"));
            // Both rows are changed and the dialog is then cancelled, so the frame may take over
            // neither of them.
            stil->SetItemIndex(1); // "Panel": the box
            linie->SetItemIndex(1);
        },
        false);
    r.ShowDlg();
    EXPECT_EQ(r.Form, bsLeftLine); // cancelled: nothing applied
    dlg.Skript(
        [](TPropSheet& s) {
            // The item numbers differ from the stored ones here as well: item 1 of "Stil" is the
            // box, and item 1 of "Linie" is lowered, whereas a stored style of 1 is raised.
            SkriptDialog::Zeile<TComboProp>(s, QStringLiteral("Stil"))->SetItemIndex(1);
            SkriptDialog::Zeile<TComboProp>(s, QStringLiteral("Linie"))->SetItemIndex(1);
        },
        true);
    r.ShowDlg();
    EXPECT_EQ(r.Form, bsBox);
    EXPECT_EQ(r.Stil, bsLowered);
    EXPECT_EQ(dlg.caption, QStringLiteral("Rahmen"));
    const QImage box = dekorTestBild(r);
    EXPECT_EQ(box.pixel(0, 10), KnopfSchatten); // lowered: the dark edge top and left
    EXPECT_EQ(box.pixel(19, 10), KnopfLicht);
}

TEST_F(DekorTest, EveryFrameShapeAndStylePaintsInsideTheElement)
{
    // Goes through each shape with both styles at sizes where edge arithmetic can slip: nothing at
    // all, a single pixel, and a width with room for just one double line. No colours are
    // compared; the painting has to come through. An empty element is resized but not painted, as
    // there is no image to paint on.
    for (int form = bsBox; form <= bsRightLine; ++form)
        for (int stil = bsLowered; stil <= bsRaised; ++stil)
            for (QSize s : {QSize(0, 0), QSize(1, 1), QSize(2, 30), QSize(40, 30)}) {
                TRahmen r;
                r.Form = TBevelShape(form);
                r.Stil = TBevelStyle(stil);
                r.resize(s);
                if (!s.isEmpty())
                    dekorTestBild(r);
            }
}

// Records of every class, written, read and written again: the same bytes, and the fields kept.
TEST_F(DekorTest, RecordsRoundTripByteForByte)
{
    // The position in this table is the class number written to the fuzz corpus further down, so a
    // new class belongs at the end.
    const std::function<TFP_Element*()> faelle[] = {
        [] {
            auto* b = new TBeschriftung;
            b->TextString = QStringLiteral("Grüße; ein Text");
            b->Schrift = SchriftMitHoehe(QStringLiteral("Liberation Serif"), -17);
            b->Schrift.setItalic(true);
            b->SchriftFarbe = qRgb(1, 2, 3);
            b->Ausrichtung = TBeschriftung::Zentriert;
            b->resize(133, 27);
            return b;
        },
        [] {
            auto* f = new TFlaeche;
            f->Form = stRoundRect;
            f->Fuellfarbe = qRgb(9, 8, 7);
            f->Stiftfarbe = qRgb(200, 100, 0);
            f->Stiftbreite = 3;
            f->resize(70, 35);
            return f;
        },
        [] {
            auto* r = new TRahmen;
            r->Form = bsBottomLine;
            r->Stil = bsRaised;
            r->resize(150, 4);
            return r;
        },
        [] {
            auto* s = new TSkale;
            s->setTeile(7);
            s->setGStart(2);
            s->setGSchritt(3);
            s->setOrientierung(links);
            s->Farbe = qRgb(0, 0, 255);
            s->resize(25, 170);
            return s;
        },
        [] {
            auto* l = new TLogo;
            // The file does not exist. Reading the record must cope with that and keep the name.
            l->BitmapDatei = QStringLiteral("C:\\Bilder\\fehlt.bmp");
            l->BorderWidth = 2;
            return l;
        },
    };
    char art = 0;
    for (const auto& neu : faelle) {
        std::unique_ptr<TFP_Element> a(neu());
        SCOPED_TRACE(a->KlassenName().toStdString());
        // Hint and bevel are set on the first object only. The copies b and c can have them solely
        // from the record.
        a->SetHint(QStringLiteral("Hinweis"));
        a->BevelOuter = bvRaised;
        const QByteArray eins = ElRecord([&](TWriter& w) { a->WriteToStream(w); });
        // An entry starts with the class number and the version, then comes the record. Counting
        // from 0, the label is 0, the scale 3 and the picture 4.
        FuzzKorpusAblegen("dekorelemente", QByteArray(1, art++) + char(47) + eins);
        std::unique_ptr<TFP_Element> b(neu());
        ASSERT_TRUE(ElRead(eins, [&](TReader& r) { b->ReadFromStream(r, 47); }));
        const QByteArray zwei = ElRecord([&](TWriter& w) { b->WriteToStream(w); });
        std::unique_ptr<TFP_Element> c(neu());
        ASSERT_TRUE(ElRead(zwei, [&](TReader& r) { c->ReadFromStream(r, 47); }));
        const QByteArray drei = ElRecord([&](TWriter& w) { c->WriteToStream(w); });
        // A picture's name is resolved on reading; from then on it stays.
        if (!dynamic_cast<TLogo*>(a.get()))
            EXPECT_EQ(eins, zwei);
        // The second round is compared for all classes, including the picture, whose name has
        // settled by then.
        EXPECT_EQ(zwei, drei);
        EXPECT_EQ(c->size(), b->size());
        EXPECT_EQ(c->Hint(), QStringLiteral("Hinweis"));
    }
}

TEST_F(DekorTest, OlderRecordsReadAtTheirVersionGates)
{
    // Before Version 40 the scale has no colour and the element record no size.
    TSkale s;
    // An unusual colour set in advance shows that reading a record without a colour leaves this
    // field alone.
    s.Farbe = qRgb(1, 1, 1);
    const QByteArray v39 = ElRecord([](TWriter& w) {
        dekorTestAlterKopf(w);
        // Divisions, start and step, in that order.
        for (int16_t v : {10, 2, 4})
            RohInt16Schreiben(w, v);
        RohByteSchreiben(w, unten);
        RohInt16Schreiben(w, 150);
        RohInt16Schreiben(w, 40);
    });
    // Class 3 is the scale, and 0x27 is Version 39.
    FuzzKorpusAblegen("dekorelemente", QByteArray("\x03\x27") + v39);
    ASSERT_TRUE(ElRead(v39, [&](TReader& r) { s.ReadFromStream(r, 39); }));
    EXPECT_EQ(s.getTeile(), 10);
    EXPECT_EQ(s.getGStart(), 2);
    EXPECT_EQ(s.getGSchritt(), 4);
    EXPECT_EQ(s.getOrientierung(), unten);
    EXPECT_EQ(s.size(), QSize(150, 40));
    EXPECT_EQ(s.Farbe, qRgb(1, 1, 1));
    EXPECT_EQ(s.Hint(), QStringLiteral("Alt"));

    // What an old record gave is written in today's form and reads back the same.
    const QByteArray heute = ElRecord([&](TWriter& w) { s.WriteToStream(w); });
    TSkale t;
    ASSERT_TRUE(ElRead(heute, [&](TReader& r) { t.ReadFromStream(r, 47); }));
    EXPECT_EQ(ElRecord([&](TWriter& w) { t.WriteToStream(w); }), heute);

    TBeschriftung b;
    // The length must be given because the first byte is zero; taken as a plain C string, the
    // prefix would be empty. 0x2E is Version 46.
    FuzzKorpusAblegen("dekorelemente", QByteArray("\x00\x2E", 2) + dekorTestLabel(2, 46));
    ASSERT_TRUE(ElRead(dekorTestLabel(2, 46), [&](TReader& r) { b.ReadFromStream(r, 46); }));
    // The text came from the old field in the 8-bit code page and is now written in the newer
    // form, so its umlaut has to survive the change between the two.
    const QByteArray label = ElRecord([&](TWriter& w) { b.WriteToStream(w); });
    TBeschriftung c;
    ASSERT_TRUE(ElRead(label, [&](TReader& r) { c.ReadFromStream(r, 47); }));
    EXPECT_EQ(c.TextString, QStringLiteral("Älter"));
    EXPECT_EQ(ElRecord([&](TWriter& w) { c.WriteToStream(w); }), label);
}

TEST_F(DekorTest, ShortStringsFillTheirFieldWithZerosInTheCodePage)
{
    const QByteArray d = ElRecord([](TWriter& w) { RohShortStringSchreiben(w, QStringLiteral("Größe"), 31); });
    // One length byte and 31 characters make 32 bytes, with zeros after the text.
    QByteArray erwartet(32, '\0');
    erwartet[0] = 5;
    // The literal is split because a hexadecimal escape takes in all hex digits that follow it,
    // and the "e" would be read as one of them.
    erwartet.replace(1, 5, QByteArray("Gr\xF6\xDF" "e"));
    EXPECT_TRUE(d.startsWith(erwartet));
    // Longer than the field: cut to it.
    const QByteArray lang = ElRecord([](TWriter& w) { RohShortStringSchreiben(w, QString(40, QLatin1Char('x')), 31); });
    EXPECT_EQ(uint8_t(lang[0]), 31);
    QString gelesen;
    EXPECT_TRUE(ElRead(lang, [&](TReader& r) { gelesen = RohShortStringLesen(r, 31, QStringLiteral("T")); }));
    EXPECT_EQ(gelesen, QString(31, QLatin1Char('x')));
}

} // namespace

namespace {

// Grabs the properties dialog as soon as it is up, then closes it.
void dekorTestDialogBild(const QString& Datei)
{
    // Has to be called before ShowDlg, which does not return while the dialog is open; the timer
    // fires inside the dialog's own event loop. If no modal window is up yet, it tries again after
    // another 50 milliseconds. The file name is captured by value because the caller's string may
    // be gone by then. Closing the dialog at the end is what lets ShowDlg return.
    QTimer::singleShot(50, [Datei] {
        QWidget* d = QApplication::activeModalWidget();
        if (!d) {
            dekorTestDialogBild(Datei);
            return;
        }
        EXPECT_TRUE(d->grab().save(Datei));
        d->close();
    });
}

// A page with every shape, frame, orientation, picture and button face, in one language.
void dekorTestSeite(const QDir& Aus, const QString& Sprache)
{
    TDesign seite;
    seite.SetEditing(false);
    seite.resize(900, 560);
    // Puts a label on the page at the given rectangle; the other groups use it for their captions.
    const auto text = [&](const QString& t, QRect g, TBeschriftung::TAusrichtung a = TBeschriftung::Links) {
        auto* b = static_cast<TBeschriftung*>(seite.CreateComponent(QStringLiteral("TBeschriftung")));
        b->TextString = t;
        b->Ausrichtung = a;
        b->SetBounds(g.x(), g.y(), g.width(), g.height());
    };
    // The names follow the numbering of TShapeType, since the loop uses the same index for the
    // shape and for its caption.
    const char* formen[] = {"Rechteck", "Quadrat", "Rechteck, abgerundet", "Quadrat, abgerundet", "Ellipse", "Kreis"};
    for (int i = 0; i < 6; ++i) {
        auto* f = static_cast<TFlaeche*>(seite.CreateComponent(QStringLiteral("TFlaeche")));
        f->Form = TShapeType(i);
        // The green part falls from 230 to 80 over the six shapes, and the pen width goes through
        // 1, 2, 3 twice, so that neighbours are easy to tell apart.
        f->Fuellfarbe = qRgb(255, 230 - 30 * i, 120);
        f->Stiftbreite = int16_t(1 + i % 3);
        // With a step of 145 the sixth shape starts at 735 and ends at 865, inside the page width
        // of 900.
        f->SetBounds(10 + i * 145, 30, 130, 70);
        text(Translate(QString::fromUtf8(formen[i])), QRect(10 + i * 145, 10, 140, 18));
    }
    const char* rahmen[] = {"Panel", "Rahmen", "Oben", "Unten", "Links", "Rechts"};
    for (int stil = 0; stil < 2; ++stil)
        for (int i = 0; i < 6; ++i) {
            auto* r = static_cast<TRahmen*>(seite.CreateComponent(QStringLiteral("TRahmen")));
            r->Form = TBevelShape(i);
            r->Stil = TBevelStyle(stil);
            r->SetBounds(10 + i * 145, 140 + stil * 60, 100, 40);
            // Both styles share one row of captions, so it is written in the first round only.
            if (stil == 0)
                text(Translate(QString::fromUtf8(rahmen[i])), QRect(10 + i * 145, 118, 140, 18));
        }
    text(Translate(QStringLiteral("Vertiefung")), QRect(760, 190, 130, 18), TBeschriftung::Rechts);
    text(Translate(QStringLiteral("Erhöhung")), QRect(760, 250, 130, 18), TBeschriftung::Rechts);
    // The two upright orientations must come first, because i < 2 decides about the size and place
    // below. The upright scales stand side by side at x = 10 and 50, the flat ones lie below each
    // other at y = 290 and 330.
    const TOrientierung richtungen[] = {rechts, links, oben, unten};
    for (int i = 0; i < 4; ++i) {
        auto* s = static_cast<TSkale*>(seite.CreateComponent(QStringLiteral("TSkale")));
        s->setOrientierung(richtungen[i]);
        const bool senkrecht = i < 2;
        s->BorderWidth = 1;
        s->SetBounds(senkrecht ? 10 + i * 40 : 100, senkrecht ? 290 : 290 + (i - 2) * 40, senkrecht ? 30 : 200, senkrecht ? 200 : 30);
    }
    auto* bild = static_cast<TLogo*>(seite.CreateComponent(QStringLiteral("TLogo")));
    bild->BitmapDatei = QStringLiteral(TESSEL_TEST_DATA "/logo/bild.png");
    // Setting the file name alone does not load the picture here; the load is called separately.
    bild->LadeBitmap();
    bild->SetBounds(330, 290, 120, 80);
    auto* platzhalter = static_cast<TLogo*>(seite.CreateComponent(QStringLiteral("TLogo")));
    platzhalter->BorderWidth = 2;
    // Shows how a picture looks when its file is missing. It is only moved and not given a size,
    // so it appears in the size it has by itself.
    platzhalter->BitmapDatei = QStringLiteral("fehlt.bmp");
    platzhalter->LadeBitmap();
    platzhalter->move(470, 290);
    for (int i = 0; i < GradientStyleAnzahl; ++i)
        for (int gedrueckt = 0; gedrueckt < 2; ++gedrueckt) {
            // The page is the parent and deletes the button with itself.
            auto* k = new TGradBtn(&seite);
            k->SetGradientStyle(TGradientStyle(i));
            k->SetTextStyle(TTextStyle(i % 3));
            k->SetCaption(QStringLiteral("&Knopf %1").arg(i));
            k->SetBtnFrameSize(2);
            // Three styles stand below each other, each as a released and a pressed button 90
            // apart, and the next three start 200 further right. Style 4 pressed is at x = 330 +
            // 90 + 200 = 620 and y = 400 + 35 = 435.
            k->move(330 + gedrueckt * 90 + (i / 3) * 200, 400 + (i % 3) * 35);
            k->show(); // the surface is visible from its start
            if (gedrueckt)
                QTest::mousePress(k, Qt::LeftButton, {}, QPoint(5, 5));
        }
    text(QStringLiteral("Sprache: ") + Sprache, QRect(600, 300, 200, 20), TBeschriftung::Zentriert);
    seite.show();
    // Lets the waiting show and paint events run before the picture is taken.
    QCoreApplication::processEvents();
    EXPECT_TRUE(seite.grab().save(Aus.filePath(QStringLiteral("dekor-%1.png").arg(Sprache))));
}

} // namespace

TEST_F(DekorTest, Screenshot)
{
    // The pictures are for looking at and nothing compares them, so an ordinary run without this
    // variable skips the test.
    const QString ziel = qEnvironmentVariable("TESSEL_SCREENSHOT_DIR");
    if (ziel.isEmpty())
        GTEST_SKIP() << "TESSEL_SCREENSHOT_DIR not set";
    const QDir aus(ziel);
    for (uint8_t sprache : {0, 1}) {
        ElSprache s(sprache);
        const QString kuerzel = sprache ? QStringLiteral("en") : QStringLiteral("de");
        dekorTestSeite(aus, kuerzel);
        // The script dialog shows no window that could be grabbed, so a real one takes its place
        // for this part.
        TDefault_Dlg dialog;
        SetDefaultDlg(&dialog);
        TSkale skale;
        skale.FUserEdit = true;
        // The grab is armed first, because the next call blocks until the dialog is closed.
        dekorTestDialogBild(aus.filePath(QStringLiteral("skale-dialog-%1.png").arg(kuerzel)));
        skale.ShowDlg();
        // The dialog is a local object of this loop, so the global pointer to it must be cleared
        // before it is destroyed.
        SetDefaultDlg(nullptr);
    }
}
