/*
 * Checks the switch element TSchalter together with its pictures, its stream record and its dialog
 * TSchalterDlg. Input tests drive it by mouse, keys, wheel, hotkeys and web actions and read the
 * result with getStatus. Record tests write an element to bytes, read them into a fresh one and
 * compare fields or the bytes written again; others build old or damaged records by hand and
 * expect a proper result or EReadError. The dialog tests follow the path Fuellen, change of the
 * controls, Uebernehmen, and twice run the whole ShowDlg with a scripted user.
 */
#include "panel/elements/schalter.h"

#include "elements_testsupport.h"
#include "tests/core/streambytes_testhelper.h"
#include "base/hotkey.h"
#include "panel/elements/gradbtn.h"
#include "panel/elements/iagaloled.h"
#include "panel/elements/rohfeld.h"
#include "panel/elements/schalterdlg.h"
#include "panel/storedcolor.h"
#include "platform/clock.h"
#include "platform/inifile.h"
#include "tests/support/whenmodal.h"

#include <QApplication>
#include <QBuffer>
#include <QRadioButton>
#include <QGroupBox>
#include <QListWidget>
#include <QComboBox>
#include <QSpinBox>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>
#include <QtEndian>
#include <gtest/gtest.h>
#include <functional>
#include <random>

namespace {

// The version handed to the reader for records from the element's own writer. The tests of old
// layouts pass 1 or 2 instead.
constexpr uint8_t schTestVersion = 47;

QByteArray schTestRecord(TSchalter& e, uint8_t Version = schTestVersion)
{
    const QByteArray rec = ElRecord([&](TWriter& w) { e.WriteToStream(w); });
    // Seeds of the record reader's fuzz target: class 0, the version, the record.
    FuzzKorpusAblegen("schalter", QByteArray(1, '\0') + char(Version) + rec);
    return rec;
}

// Reads the record into e; true when exactly the record was read.
bool schTestLesen(TSchalter& e, const QByteArray& data, uint8_t Version = schTestVersion)
{
    return ElRead(data, [&](TReader& r) { e.ReadFromStream(r, Version); });
}

// Sends one wheel event straight to the element; it has been handled when this returns. delta is
// the vertical angle, and 120 is the usual notch of a wheel, positive for up.
void schTestRad(TSchalter& e, int delta)
{
    QWheelEvent ev(QPointF(5, 5), e.mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                   Qt::NoScrollPhase, false);
    QApplication::sendEvent(&e, &ev);
}

// The button's colours as designed: it holds them exchanged while it is down.
std::pair<QRgb, QRgb> schTestEntwurf(const TSchalter& e)
{
    const TGradBtn& b = *e.GButton;
    return b.Down() ? std::pair{b.EndColor(), b.BeginColor()} : std::pair{b.BeginColor(), b.EndColor()};
}

QByteArray schTestBmp(int w, int h, QRgb c)
{
    QImage bild(w, h, QImage::Format_RGB32);
    bild.fill(c);
    // One pixel in the corner differs, so the picture is not the same when mirrored or turned
    // upside down, and a reader that mixes up the rows is noticed.
    bild.setPixel(0, 0, qRgb(1, 2, 3));
    QByteArray out;
    QBuffer buf(&out);
    buf.open(QIODevice::WriteOnly);
    bild.save(&buf, "BMP");
    return out;
}

TEST(SchalterBilder, SizesOfTheKindTableForEveryColourAndTransparentCorners)
{
    for (uint8_t f = 0; f < FarbeAnzahl; ++f)
        for (uint8_t t = 0; t < SchalterTypAnzahl; ++t) {
            const TSchalterArt& a = SchalterArten[t];
            const QImage& aus = SchalterBild(TFarbe(f), TSchalterTyp(t), false);
            const QImage& ein = SchalterBild(TFarbe(f), TSchalterTyp(t), true);
            ASSERT_EQ(aus.size(), QSize(a.Breite, a.Hoehe)) << int(f) << "/" << int(t);
            ASSERT_EQ(ein.size(), aus.size());
            EXPECT_NE(ein, aus) << "on and off must look different: " << int(f) << "/" << int(t);
            // Picture numbers run in pairs from the base of the colour: kind 3 has its off picture
            // at Basis + 6 and its on picture at Basis + 7.
            EXPECT_EQ(SchalterBildNr(SchalterFarben[f].Basis + 2 * t), aus);
            EXPECT_EQ(SchalterBildNr(SchalterFarben[f].Basis + 2 * t + 1), ein);
            if (a.Transparent) {
                // The corner colour marks the background and is not part of the drawing.
                const QImage m = SchalterBildMaskiert(ein, true);
                EXPECT_EQ(qAlpha(m.pixel(0, 0)), 0);
                EXPECT_EQ(qAlpha(m.pixel(a.Breite / 2, a.Hoehe / 2)), 255) << int(t);
            }
        }
    EXPECT_TRUE(SchalterBilderBereit());
    // A number that belongs to no picture gives a null image, which callers can test for.
    EXPECT_TRUE(SchalterBildNr(12099).isNull());
    EXPECT_TRUE(SchalterBildNr(12122).isNull());
    EXPECT_TRUE(SchalterBildNr(12600).isNull());
}

TEST(Schalter, PushButtonIsOnOnlyWhileHeld)
{
    TSchalter e;
    e.SetTaster(true);
    EXPECT_EQ(e.FTyp, Druckschalter);
    // As a push button the element offers two hotkey actions instead of the five of a switch,
    // because toggling, on and off make no sense for a state that lasts only while held.
    EXPECT_EQ(*e.HotKeyActions, QStringList({QStringLiteral(" --- "), QStringLiteral("= PSH")}));
    QTest::mousePress(&e, Qt::LeftButton);
    EXPECT_TRUE(e.getStatus());
    QTest::mouseRelease(&e, Qt::LeftButton);
    EXPECT_FALSE(e.getStatus());
    // The right button has no effect, neither on press nor on release.
    QTest::mousePress(&e, Qt::RightButton);
    EXPECT_FALSE(e.getStatus());
    QTest::mouseRelease(&e, Qt::RightButton);

    for (Qt::Key k : {Qt::Key_Space, Qt::Key_PageUp, Qt::Key_PageDown, Qt::Key_End, Qt::Key_Home}) {
        QTest::keyPress(&e, k);
        EXPECT_TRUE(e.getStatus()) << k;
        // A repeated press comes with a release on X11; it does not let go.
        QKeyEvent wiederholt(QEvent::KeyRelease, k, Qt::NoModifier, QString(), true);
        QApplication::sendEvent(&e, &wiederholt);
        EXPECT_TRUE(e.getStatus()) << k;
        QTest::keyRelease(&e, k);
        EXPECT_FALSE(e.getStatus()) << k;
    }
    QTest::keyPress(&e, Qt::Key_A);
    EXPECT_FALSE(e.getStatus());
    // A wheel step has no release that could end the push, so a push button ignores it.
    schTestRad(e, 120);
    EXPECT_FALSE(e.getStatus());

    // The slot is arbitrary: HotKeyPressed finds the entry by its key. Action 1 is the index of
    // PSH in the list above.
    THotkey& h = *e.HotKeyList[3];
    h.TheKey = 'P';
    h.Action = 1;
    e.HotKeyPressed('P', {});
    EXPECT_TRUE(e.getStatus());
    e.HotKeyReleased('P', {});
    EXPECT_FALSE(e.getStatus());
    // Action 4 restores Default, also on a push button.
    e.Default = true;
    h.Action = 4;
    e.HotKeyPressed('P', {});
    // Unlike after action 1, the release does not take the state back, so the element stays on.
    e.HotKeyReleased('P', {});
    EXPECT_TRUE(e.getStatus());
}

TEST(Schalter, SwitchLatchesOnClicksKeysWheelAndHotkeys)
{
    TSchalter e;
    EXPECT_EQ(e.HotKeyActions->size(), 5);
    QTest::mouseClick(&e, Qt::LeftButton);
    EXPECT_TRUE(e.getStatus());
    QTest::mouseClick(&e, Qt::RightButton);
    EXPECT_TRUE(e.getStatus());
    QTest::mouseClick(&e, Qt::LeftButton);
    EXPECT_FALSE(e.getStatus());

    struct Fall {
        Qt::Key key;
        bool vorher, nachher;
    };
    // Space toggles, PageUp and End switch on, PageDown and Home switch off, and the remaining
    // keys leave the state alone. Each row sets its own starting state, so the rows do not depend
    // on each other. The rows that expect no change show that PageUp and Home set a state and do
    // not toggle it.
    const Fall faelle[] = {
        {Qt::Key_Space, false, true},   {Qt::Key_Space, true, false},   {Qt::Key_PageUp, false, true},
        {Qt::Key_End, false, true},     {Qt::Key_PageDown, true, false}, {Qt::Key_Home, true, false},
        {Qt::Key_PageUp, true, true},   {Qt::Key_Home, false, false},   {Qt::Key_A, true, true},
        {Qt::Key_Left, false, false},   {Qt::Key_Return, true, true},
    };
    for (const Fall& f : faelle) {
        e.setStatus(f.vorher);
        QTest::keyClick(&e, f.key);
        EXPECT_EQ(e.getStatus(), f.nachher) << f.key << " from " << f.vorher;
    }
    e.setStatus(false);
    schTestRad(e, 120);
    EXPECT_TRUE(e.getStatus());
    // A second step up finds the switch on already and must not toggle it off.
    schTestRad(e, 120);
    EXPECT_TRUE(e.getStatus());
    schTestRad(e, -120);
    EXPECT_FALSE(e.getStatus());

    THotkey& h = *e.HotKeyList[9];
    h.TheKey = 'Q';
    // Action, state before, state after. Action 1 inverts, 2 switches on, 3 switches off and 0
    // does nothing. 7 lies past the five entries of the action list and must be ignored as well.
    const std::tuple<int, bool, bool> hotkeys[] = {{1, false, true}, {1, true, false}, {2, false, true},
                                                   {3, true, false}, {0, true, true},  {7, false, false}};
    for (const auto& [aktion, vorher, nachher] : hotkeys) {
        h.Action = aktion;
        e.setStatus(vorher);
        e.HotKeyPressed('Q', {});
        e.HotKeyReleased('Q', {}); // a switch ignores the release
        EXPECT_EQ(e.getStatus(), nachher) << "action " << aktion;
    }
    e.Default = true;
    e.setStatus(false);
    h.Action = 4;
    e.HotKeyPressed('Q', {});
    EXPECT_TRUE(e.getStatus());
}

TEST(Schalter, WebPushReleasesAfterMoreThan250MsAcrossATickWrap)
{
    platform::ScopedFakeClock uhr;
    // Once in the middle of the count, once 100 ms before the 32-bit tick count wraps.
    for (int64_t vorlauf : {int64_t(5000), int64_t((int64_t(1) << 32) - 100 - 1000 - 5000)}) {
        uhr.clock.advanceMs(vorlauf);
        TSchalter e;
        e.SetTaster(true);
        e.OnWebAction(2);
        // A WebReset other than zero means that a release is pending; zero means there is none.
        EXPECT_NE(e.WebReset, 0u);
        EXPECT_TRUE(e.getStatus());
        uhr.clock.advanceMs(250);
        // getStatus does more than read: it is also the place where an expired push is released,
        // so the number and order of these calls matter. At exactly 250 ms the push still holds,
        // however often it is asked. At 251 ms the first call answers on and releases, and the
        // second one answers off.
        EXPECT_TRUE(e.getStatus());
        EXPECT_TRUE(e.getStatus());
        uhr.clock.advanceMs(1);
        EXPECT_TRUE(e.getStatus()) << "the call that releases still answers on";
        EXPECT_FALSE(e.getStatus());
        EXPECT_EQ(e.WebReset, 0u);
    }
    // A switch inverts; other actions do not touch the state.
    TSchalter s;
    s.OnWebAction(2);
    EXPECT_TRUE(s.getStatus());
    // A switch latches, so no release may be scheduled for it.
    EXPECT_EQ(s.WebReset, 0u);
    s.OnWebAction(3);
    s.OnWebAction(1);
    EXPECT_TRUE(s.getStatus());
    s.OnWebAction(2);
    EXPECT_FALSE(s.getStatus());
}

TEST(Schalter, StatusInTheSettingsOnlyForASwitch)
{
    QTemporaryDir dir;
    const QString datei = dir.filePath(QStringLiteral("a.EST"));
    const QString abschnitt = QStringLiteral("MainModul.S1");
    // Both elements carry the same name and so share one section. The checks that the push button
    // writes nothing therefore have to come before the switch saves.
    TSchalter taster;
    taster.Bezeichner = QStringLiteral("S1");
    taster.SetTaster(true);
    TSchalter schalter;
    schalter.Bezeichner = QStringLiteral("S1");
    {
        platform::IniFile ini(datei);
        taster.setStatus(true);
        taster.SaveSetting(ini, QStringLiteral("MainModul"));
        EXPECT_FALSE(ini.sectionExists(abschnitt));
        // The last argument is TestOnly. With nothing stored for it, a push button reports success
        // in both modes and keeps its state, while the switch below reports the missing entry when
        // only testing.
        EXPECT_TRUE(taster.LoadSetting(ini, QStringLiteral("MainModul"), true));
        EXPECT_TRUE(taster.LoadSetting(ini, QStringLiteral("MainModul"), false));
        EXPECT_TRUE(taster.getStatus());
        // Missing: Default, both ways.
        EXPECT_FALSE(schalter.LoadSetting(ini, QStringLiteral("MainModul"), true));
        for (bool d : {true, false}) {
            schalter.Default = d;
            // Starts from the opposite of Default, so that a load which does nothing would be
            // noticed.
            schalter.setStatus(!d);
            EXPECT_TRUE(schalter.LoadSetting(ini, QStringLiteral("MainModul"), false));
            EXPECT_EQ(schalter.getStatus(), d);
        }
        schalter.setStatus(true);
        schalter.SaveSetting(ini, QStringLiteral("MainModul"));
        EXPECT_TRUE(ini.readBool(abschnitt, QStringLiteral("Status"), false));
        schalter.setStatus(false);
        EXPECT_TRUE(schalter.LoadSetting(ini, QStringLiteral("MainModul"), true));
        EXPECT_FALSE(schalter.getStatus()) << "TestOnly changes nothing";
        schalter.LoadSetting(ini, QStringLiteral("MainModul"), false);
        EXPECT_TRUE(schalter.getStatus());
    }
}

TEST(Schalter, SizeFollowsTheTurnedPictureUnlessTheKindStretches)
{
    TSchalter e;
    const int rand = e.Rand();
    EXPECT_EQ(rand, 3);
    EXPECT_EQ(e.FTyp, Kippschalter2);
    // The picture measures 27 by 40 and the border adds 3 on each side, which makes 33 by 46.
    // After a quarter turn it is 46 by 33.
    EXPECT_EQ(e.size(), QSize(27 + 2 * rand, 40 + 2 * rand));
    // Rotation is a plain assignment; the turned pictures and the new size are checked after
    // setFarbe, which loads the pictures again.
    e.Rotation = 1;
    e.setFarbe(rot);
    EXPECT_EQ(e.EinBitmap.Bild.size(), QSize(40, 27));
    EXPECT_EQ(e.AusBitmap.Bild.size(), QSize(40, 27));
    EXPECT_EQ(e.size(), QSize(40 + 2 * rand, 27 + 2 * rand));
    EXPECT_FALSE(e.getHSkalierbar());
    for (TSchalterTyp t : {Wippe1, Wippe2, Wippe3, Wippe4}) {
        // The size is set before the kind on purpose: changing to a stretching kind must keep 77
        // by 91 and not fall back to the size of the picture.
        e.SetBounds(0, 0, 77, 91);
        e.setTyp(t);
        EXPECT_EQ(e.size(), QSize(77, 91)) << int(t);
        EXPECT_TRUE(e.getHSkalierbar() && e.getVSkalierbar());
        // The picture fills the drawing area.
        e.setStatus(true);
        const QImage bild = ElBild(e, qRgb(1, 2, 3));
        // Looks at the first and the last pixel inside the border, here 3,3 and 73,87. If either
        // still had the background colour, the picture would not have been stretched over the
        // whole area.
        EXPECT_NE(bild.pixel(rand, rand), qRgb(1, 2, 3));
        EXPECT_NE(bild.pixel(77 - rand - 1, 91 - rand - 1), qRgb(1, 2, 3));
    }
    for (int16_t flaeche : {1, 2, 3}) {
        // This kind takes its size from the picture while it shows face 0, as VersionsOneAndTwo
        // checks. With faces 1 to 3 it has to stretch all the same.
        e.setTyp(Drucktaster);
        e.SetSchalterTyp(flaeche);
        EXPECT_TRUE(e.getHSkalierbar() && e.getVSkalierbar());
    }
}

TEST(Schalter, EveryFacePaints)
{
    TSchalter e;
    e.Rotation = 0;
    e.setTyp(Drucktaster);
    for (int16_t flaeche = 0; flaeche < 4; ++flaeche) {
        e.SetSchalterTyp(flaeche);
        e.SetBounds(0, 0, 60, 50);
        e.setStatus(false);
        const QImage aus = e.grab().toImage();
        e.setStatus(true);
        const QImage ein = e.grab().toImage();
        EXPECT_NE(aus, ein) << "face " << flaeche;
    }
    // The loop ends with face 3 switched on, so the lamp must be lit and its border pressed in.
    EXPECT_TRUE(e.Lampe->LedOn());
    EXPECT_EQ(e.Lampe->OuterBorderStyle(), iablsDown);
}

// Fields 6 and 7 hold the designed colours whatever the state at writing and the Default at
// reading; the button shows them exchanged exactly while it is on.
TEST(Schalter, ButtonColoursComeBackRightForEveryStateAndDefault)
{
    const QRgb von = qRgb(10, 20, 30), bis = qRgb(200, 100, 50);
    for (bool zustand : {false, true})
        for (bool vorgabe : {false, true}) {
            TSchalter a;
            a.SetSchalterTyp(1);
            a.GButton->SetBeginColor(von);
            a.GButton->SetEndColor(bis);
            a.Default = vorgabe;
            a.setStatus(zustand);
            // With the state on, the button itself holds bis, von; the helper turns the pair round
            // again, so the same expectation fits all four combinations.
            EXPECT_EQ(schTestEntwurf(a), std::pair(von, bis));
            const QByteArray rec = schTestRecord(a);
            TSchalter b;
            ASSERT_TRUE(schTestLesen(b, rec));
            // The state at writing is not brought back: a freshly read element starts with
            // Default. Written while on with Default off, b therefore comes up off and shows von,
            // bis unexchanged.
            EXPECT_EQ(b.getStatus(), vorgabe);
            EXPECT_EQ(b.GButton->Down(), vorgabe);
            EXPECT_EQ(schTestEntwurf(b), std::pair(von, bis)) << zustand << vorgabe;
            // And again through a second record.
            TSchalter c;
            // b is in another state than a was whenever state and Default differ, so an exchange
            // done only once on the way would show up here.
            ASSERT_TRUE(schTestLesen(c, schTestRecord(b)));
            EXPECT_EQ(schTestEntwurf(c), std::pair(von, bis)) << zustand << vorgabe;
        }
}

TEST(Schalter, EveryFaceRoundTripsByteIdentical)
{
    for (int16_t flaeche = 0; flaeche < 4; ++flaeche) {
        TSchalter a;
        a.Rotation = 3;
        a.setTyp(Wippe3);
        a.setFarbe(blau);
        a.SetHint(QStringLiteral("Pumpe"));
        a.Default = true;
        a.SetSchalterTyp(flaeche);
        // The ampersand marks a shortcut when drawn, but has to survive as plain text in the
        // record.
        a.GButton->SetCaption(QStringLiteral("Ein&schalten"));
        a.GButton->SetGradientStyle(gsVertical);
        a.GButton->SetTextStyle(tsInset);
        QFont f(QStringLiteral("DejaVu Sans"));
        f.setPixelSize(13);
        f.setBold(true);
        f.setStrikeOut(true);
        a.GButton->setFont(f);
        a.GButton->SetFontColor(qRgb(1, 2, 3));
        a.HotKeyList[2]->TheKey = 'X';
        a.HotKeyList[2]->Action = 3;
        if (flaeche == 2) {
            // Two pictures of different size and colour, so that on and off cannot be mixed up
            // unnoticed. They are set after kind, colour and face, since setting those loads the
            // standard pictures.
            ASSERT_TRUE(a.EinBitmap.SetzeBmp(schTestBmp(13, 7, qRgb(200, 0, 0))));
            ASSERT_TRUE(a.AusBitmap.SetzeBmp(schTestBmp(5, 9, qRgb(0, 0, 200))));
            a.SetTransparent(true);
        }
        if (flaeche == 3) {
            a.Lampe->SetLedPlasticColor(qRgb(0, 128, 255));
            a.Lampe->SetLedClass(ialcTriangle);
            // Angles are in tenths of a degree, so this is a quarter turn.
            a.Lampe->SetAngle(900);
            a.Lampe->SetOuterBorderDepth(5);
        }
        a.setStatus(true);
        const QByteArray rec = schTestRecord(a);
        TSchalter b;
        ASSERT_TRUE(schTestLesen(b, rec)) << flaeche;
        const QByteArray wieder = schTestRecord(b);
        // Finds the first byte that differs, or the length of the shorter record if one is the
        // beginning of the other, for the message below.
        qsizetype erste = 0;
        while (erste < std::min(wieder.size(), rec.size()) && wieder[erste] == rec[erste])
            ++erste;
        EXPECT_EQ(wieder, rec) << "face " << flaeche << ", first difference at byte " << erste << " of " << rec.size()
                               << ": " << wieder.mid(erste, 12).toHex().toStdString() << " instead of "
                               << rec.mid(erste, 12).toHex().toStdString();
        EXPECT_EQ(b.SchalterTyp, flaeche);
        // isVisibleTo asks whether the child would be seen if b were shown. b is never shown here,
        // so isVisible would be false for every face.
        EXPECT_EQ(b.GButton->isVisibleTo(&b), flaeche == 1);
        EXPECT_EQ(b.Lampe->isVisibleTo(&b), flaeche == 3);
        EXPECT_EQ(b.Rotation, 3);
        EXPECT_EQ(b.FFarbe, blau);
        EXPECT_EQ(b.FTyp, Wippe3);
        EXPECT_EQ(b.HotKeyList[2]->Action, 3);
        if (flaeche == 2) {
            EXPECT_EQ(b.EinBitmap.Bild.size(), QSize(13, 7));
            EXPECT_EQ(b.AusBitmap.Bild.size(), QSize(5, 9));
            EXPECT_TRUE(b.EinBitmap.Transparent);
        }
        if (flaeche == 3) {
            EXPECT_EQ(b.Lampe->LedClass(), ialcTriangle);
            EXPECT_EQ(b.Lampe->Angle(), 900);
            EXPECT_EQ(b.Lampe->OuterBorderDepth(), 5);
            // On because Default was written as true, not because a was on when it was written.
            EXPECT_TRUE(b.Lampe->LedOn());
        }
    }
}

TEST(Schalter, OwnPicturesStartAsTheStandardOnesAndAreNeverEmpty)
{
    TSchalter a;
    a.setTyp(Drehschalter);
    a.SetSchalterTyp(2);
    const QByteArray rec = schTestRecord(a);
    TSchalter b;
    ASSERT_TRUE(schTestLesen(b, rec));
    // No picture was set, so the record must carry the standard drawings of the kind, in schwarz,
    // the colour a new element has. The conversion is needed because QImage compares unequal when
    // the formats differ.
    EXPECT_EQ(b.EinBitmap.Bild, SchalterBild(schwarz, Drehschalter, true).convertToFormat(QImage::Format_RGB32));
    EXPECT_EQ(b.AusBitmap.Bild, SchalterBild(schwarz, Drehschalter, false).convertToFormat(QImage::Format_RGB32));
}

// The records of the first two versions, as older files hold them.
TEST(Schalter, VersionsOneAndTwo)
{
    const auto basis = [](TWriter& w) {
        w.WriteInteger(int32_t(4)); // ZPos
        w.WriteBoolean(false);      // transparent
    };
    // Version 1 ends after colour, kind and Default. Everything later has to keep a sensible
    // value: face 0, and a size taken from the 33 by 33 picture plus the border.
    const QByteArray v1 = ElRecord([&](TWriter& w) {
        basis(w);
        RohByteSchreiben(w, gelb);
        RohByteSchreiben(w, Drucktaster);
        w.WriteBoolean(true);
    });
    TSchalter a;
    ASSERT_TRUE(schTestLesen(a, v1, 1));
    EXPECT_EQ(a.FFarbe, gelb);
    EXPECT_EQ(a.FTyp, Drucktaster);
    EXPECT_TRUE(a.Default);
    EXPECT_TRUE(a.getStatus());
    EXPECT_EQ(a.SchalterTyp, 0);
    EXPECT_EQ(a.size(), QSize(33 + 6, 33 + 6));

    const QByteArray v2 = ElRecord([&](TWriter& w) {
        basis(w);
        RohByteSchreiben(w, rot);
        RohByteSchreiben(w, Wippschalter);
        w.WriteBoolean(false);
        // In version 2 the face is only a yes or no: true selects the gradient button, face 1.
        w.WriteBoolean(true);
        w.WriteString(QStringLiteral("Los"));
        RohInt32Schreiben(w, ColorToStored(qRgb(1, 2, 3)));
        RohInt32Schreiben(w, ColorToStored(qRgb(4, 5, 6)));
        RohByteSchreiben(w, gsElliptic);
        RohByteSchreiben(w, tsRaised);
        // Width and height of the whole element; the border is not added again, as the check for
        // 70 by 30 shows.
        w.WriteInteger(int32_t(70));
        w.WriteInteger(int32_t(30));
        RohShortStringSchreiben(w, QStringLiteral("DejaVu Sans"), 31);
        RohInt16Schreiben(w, -12);
        // The style byte of the font; 2 is italic.
        RohByteSchreiben(w, 2);
        RohInt32Schreiben(w, ColorToStored(qRgb(7, 8, 9)));
    });
    TSchalter b;
    ASSERT_TRUE(schTestLesen(b, v2, 2));
    EXPECT_EQ(b.SchalterTyp, 1);
    EXPECT_TRUE(b.GButton->isVisibleTo(&b));
    EXPECT_EQ(b.GButton->Caption(), QStringLiteral("Los"));
    EXPECT_EQ(schTestEntwurf(b), std::pair(qRgb(1, 2, 3), qRgb(4, 5, 6)));
    EXPECT_EQ(b.GButton->GradientStyle(), gsElliptic);
    EXPECT_EQ(b.size(), QSize(70, 30));
    EXPECT_EQ(b.GButton->font().family(), QStringLiteral("DejaVu Sans"));
    EXPECT_TRUE(b.GButton->font().italic());
    EXPECT_EQ(b.GButton->FontColor(), qRgb(7, 8, 9));
    // Version 2 has no field for the rotation, so it must read as not turned.
    EXPECT_EQ(b.Rotation, 0);
}

// A record of the current layout written field by field, with the ordinals chosen.
struct SchTestFelder {
    uint8_t farbe = rot, typ = Drucktaster, verlauf = gsVertical, textstil = tsRaised;
    // Face 3 by default, because only then are the lamp fields part of the record and can be
    // varied.
    int16_t flaeche = 3;
    uint8_t rotation = 1, form = ialcTrapezium;
    int32_t lampenRand = 2;
};

QByteArray schTestFelder(const SchTestFelder& f)
{
    TSchalter basis;
    return ElRecord([&](TWriter& w) {
        // The qualified call writes just the part of the base class. The fields of the switch
        // follow by hand, in the order in which the reader takes them, so this function has to
        // change along with the layout.
        basis.TFP_Element::WriteToStream(w);
        RohByteSchreiben(w, f.farbe);
        RohByteSchreiben(w, f.typ);
        w.WriteBoolean(false);
        w.WriteBoolean(false);
        w.WriteString(QStringLiteral("x"));
        RohInt32Schreiben(w, 0);
        RohInt32Schreiben(w, 0xFFFFFF);
        RohByteSchreiben(w, f.verlauf);
        RohByteSchreiben(w, f.textstil);
        w.WriteInteger(int32_t(50));
        w.WriteInteger(int32_t(40));
        RohShortStringSchreiben(w, QStringLiteral("DejaVu Sans"), 31);
        RohInt16Schreiben(w, -11);
        RohByteSchreiben(w, 0);
        RohInt32Schreiben(w, 0);
        RohInt16Schreiben(w, f.flaeche);
        RohByteSchreiben(w, f.rotation);
        // The reader expects the lamp fields only for this face; written for another one they
        // would be left over as surplus bytes.
        if (f.flaeche == 3) {
            RohInt32Schreiben(w, 0xFF);
            RohByteSchreiben(w, f.form);
            w.WriteInteger(int32_t(0));
            w.WriteInteger(f.lampenRand);
        }
    });
}

TEST(Schalter, BadOrdinalsAreRefused)
{
    {
        TSchalter ok;
        // Proves that the unchanged defaults are accepted. Otherwise a refusal in the cases below
        // could come from some other field than the one they alter.
        ASSERT_TRUE(schTestLesen(ok, schTestFelder({})));
        EXPECT_EQ(ok.Lampe->LedClass(), ialcTrapezium);
        EXPECT_EQ(ok.Rotation, 1);
        EXPECT_EQ(ok.FFarbe, rot);
    }
    struct Fall {
        const char* name;
        std::function<void(SchTestFelder&)> aendern;
    };
    const Fall faelle[] = {
        {"colour", [](SchTestFelder& f) { f.farbe = 5; }},
        {"kind", [](SchTestFelder& f) { f.typ = 11; }},
        {"gradient", [](SchTestFelder& f) { f.verlauf = 6; }},
        {"text style", [](SchTestFelder& f) { f.textstil = 3; }},
        {"face", [](SchTestFelder& f) { f.flaeche = 4; }},
        {"negative face", [](SchTestFelder& f) { f.flaeche = -1; }},
        {"rotation", [](SchTestFelder& f) { f.rotation = 4; }},
        {"lamp shape", [](SchTestFelder& f) { f.form = 6; }},
        {"lamp border", [](SchTestFelder& f) { f.lampenRand = -1; }},
    };
    for (const Fall& fall : faelle) {
        SchTestFelder f;
        fall.aendern(f);
        // A fresh element for each case, so that nothing from a refused read can affect the next
        // one.
        TSchalter x;
        EXPECT_THROW(schTestLesen(x, schTestFelder(f)), EReadError) << fall.name;
    }
}

TEST(Schalter, PictureLengthsAreCheckedBeforeReading)
{
    TSchalter e;
    e.SetSchalterTyp(2);
    ASSERT_TRUE(e.EinBitmap.SetzeBmp(schTestBmp(4, 4, qRgb(9, 9, 9))));
    const QByteArray rec = schTestRecord(e);
    // A BMP file starts with the letters BM, followed by its total length as a 32-bit
    // little-endian number. The first hit is taken as the start of the first picture in the
    // record.
    const qsizetype bm = rec.indexOf(QByteArrayLiteral("BM"));
    ASSERT_GT(bm, 0);
    const uint32_t laenge = qFromLittleEndian<uint32_t>(rec.constData() + bm + 2);
    // Too short, too long and absurdly large. 53 is one byte less than the file header of 14 and
    // an info header of 40 take together, so it cannot hold a picture. The largest values must end
    // in EReadError and not in an attempt to read that much.
    for (uint32_t falsch : {uint32_t(0), uint32_t(53), laenge - 1, laenge + 1000, uint32_t(1) << 30, 0xFFFFFFFFu}) {
        QByteArray kaputt = rec;
        qToLittleEndian(falsch, kaputt.data() + bm + 2);
        TSchalter x;
        EXPECT_THROW(schTestLesen(x, kaputt), EReadError) << falsch;
    }
    QByteArray keinBmp = rec;
    // With the first letter gone the data is no BMP, and the intact length must not be enough to
    // accept it.
    keinBmp[bm] = 'X';
    TSchalter x;
    EXPECT_THROW(schTestLesen(x, keinBmp), EReadError);
}

// Every cut and many flipped bytes: the read either succeeds or refuses with EReadError.
TEST(Schalter, DamagedRecordsAreReadOrRefused)
{
    std::vector<QByteArray> records;
    for (int16_t flaeche = 0; flaeche < 4; ++flaeche) {
        TSchalter e;
        e.SetSchalterTyp(flaeche);
        records.push_back(StreamBytes([&](TWriter& w) { e.WriteToStream(w); }));
    }
    // A fixed seed makes the generator give the same sequence in every run, so a failure can be
    // repeated.
    std::mt19937 zufall(32);
    for (const QByteArray& rec : records) {
        const QByteArray& ohneEnde = rec;
        // Cuts at every third length, starting with the empty record. At least one byte is missing
        // each time, so here a read that succeeds counts as a failure.
        for (qsizetype n = 0; n < ohneEnde.size(); n += 3) {
            TSchalter x;
            EXPECT_THROW(ElRead(ohneEnde.left(n), [&](TReader& r) { x.ReadFromStream(r, schTestVersion); }), EReadError)
                << n;
        }
        for (int i = 0; i < 300; ++i) {
            QByteArray kaputt = ohneEnde;
            // Flips a single bit of one byte.
            kaputt[zufall() % kaputt.size()] ^= char(1 << (zufall() % 8));
            TSchalter x;
            // Both outcomes are fine, since a flipped bit can still give a valid value. Any other
            // type of exception leaves the try block and fails the test.
            try {
                ElRead(kaputt, [&](TReader& r) { x.ReadFromStream(r, schTestVersion); });
            } catch (const EReadError&) {
            }
        }
    }
}

// --- the dialog ---

TEST(SchalterDlg, PushButtonHasNoDefault)
{
    TSchalter e;
    e.SetTaster(true);
    e.Default = true;
    TSchalterDlg d(&e);
    d.Fuellen(e);
    // A push button is on only while held, so the dialog locks the choice and shows off, even
    // though the element comes with Default set. Taking over then clears it in the element too.
    EXPECT_FALSE(d.DefaultBox->isEnabled());
    EXPECT_TRUE(d.RB_DefOff->isChecked());
    d.Uebernehmen(e);
    EXPECT_FALSE(e.Default);

    TSchalter s;
    s.Default = true;
    TSchalterDlg d2(&s);
    d2.Fuellen(s);
    EXPECT_TRUE(d2.DefaultBox->isEnabled());
    EXPECT_TRUE(d2.RB_DefOn->isChecked());
}

TEST(SchalterDlg, TurnsAndTakeOver)
{
    TSchalter e;
    e.Rotation = 2;
    TSchalterDlg d(&e);
    d.Fuellen(e);
    // Four quarter turns lead back to the start, so the value has to wrap within 0 to 3.
    for (int i = 0; i < 4; ++i)
        d.BitBtn2Click();
    EXPECT_EQ(d.Rotation, 2);
    d.Rotation = 0;
    // The other button counts down and has to wrap from 0 to 3 instead of going negative.
    d.BitBtn1Click();
    EXPECT_EQ(d.Rotation, 3);
    // The list rows and the colour entries stand in the order of the enumerations, so their values
    // serve directly as indexes.
    d.Typ->setCurrentRow(Kippschalter2);
    d.Farbe->setCurrentIndex(gruen);
    d.Uebernehmen(e);
    EXPECT_EQ(e.Rotation, 3);
    EXPECT_EQ(e.FFarbe, gruen);
    EXPECT_EQ(e.EinBitmap.Bild.size(), QSize(40, 27));
    // Three quarter turns lay the 27 by 40 picture on its side, and the border adds 6 to each
    // dimension.
    EXPECT_EQ(e.size(), QSize(40 + 6, 27 + 6));
}

TEST(SchalterDlg, LampBorderResizesThePreview)
{
    TSchalter e;
    TSchalterDlg d(&e);
    d.Fuellen(e);
    d.SE_Rand->setValue(6);
    EXPECT_EQ(d.Lampe->OuterBorderDepth(), 6);
    EXPECT_EQ(d.Lampe->size(), QSize(95, 60));
    d.CB_Form->setCurrentIndex(2);
    EXPECT_EQ(d.Lampe->LedClass(), ialcHalfCircle);
    // Entry 3 is three quarter turns, 2700 tenths of a degree. The lamp may report that as -900,
    // and (-900 + 3600) % 3600 gives 2700 again.
    d.cbWinkel->setCurrentIndex(3);
    EXPECT_EQ((d.Lampe->Angle() + 3600) % 3600, 2700); // the lamp keeps angles within ±180°
    d.TypCombo->setCurrentIndex(3);
    d.Uebernehmen(e);
    EXPECT_EQ(e.SchalterTyp, 3);
    EXPECT_EQ(e.Lampe->LedClass(), ialcHalfCircle);
    EXPECT_EQ(e.Lampe->OuterBorderDepth(), 6);
    EXPECT_TRUE(e.Lampe->isVisibleTo(&e));
}

TEST(SchalterDlg, CancelKeepsTheElementButConfirmedHotkeys)
{
    // Has to be set up before the switch dialog opens, because the hotkey dialog appears from
    // inside it and blocks until it is answered.
    SkriptDialog hotkeys;
    hotkeys.Skript(
        [](TPropSheet& s) {
            // The row is found by its translated caption. Captions count from 1, so Hotkey 2 is
            // HotKeyList[1].
            auto* zeile = SkriptDialog::Zeile<THotkeyProp>(s, Translate(QStringLiteral("Hotkey")) + QStringLiteral(" 2"));
            ASSERT_NE(zeile, nullptr);
            zeile->SetKeyIndex(KeyCodeToKeyIndex('K'));
            zeile->SetAction(2);
        },
        true);
    TSchalter e;
    e.setTyp(Drehschalter);
    const QByteArray vorher = schTestRecord(e);
    // Arranged before ShowDlg, which does not return until the dialog is closed; the function then
    // runs while the dialog is open.
    WhenModal<TSchalterDlg>([](TSchalterDlg* d) {
        d->TypCombo->setCurrentIndex(3);
        d->Typ->setCurrentRow(Wippe1);
        d->RB_DefOn->setChecked(true);
        d->HotBtnClick();
        d->CancelBtn->click();
    });
    // ShowDlg returns 2 for cancel and 1 for OK.
    EXPECT_EQ(e.ShowDlg(), 2);
    EXPECT_EQ(e.SchalterTyp, 0);
    EXPECT_EQ(e.FTyp, Drehschalter);
    EXPECT_FALSE(e.Default);
    // The hotkey dialog was confirmed on its own, so its result stays although the switch dialog
    // is cancelled afterwards.
    EXPECT_EQ(e.HotKeyList[1]->TheKey, 'K');
    EXPECT_EQ(e.HotKeyList[1]->Action, 2);
    // Takes the two confirmed hotkey values out again. After that the record must equal the
    // earlier one byte for byte, which shows that cancelling left all other stored fields alone.
    e.HotKeyList[1]->TheKey = 0;
    e.HotKeyList[1]->Action = 0;
    EXPECT_EQ(schTestRecord(e), vorher);

    // The same element once more, now confirmed with OK, so that the values have to arrive in it.
    WhenModal<TSchalterDlg>([](TSchalterDlg* d) {
        d->TypCombo->setCurrentIndex(1);
        d->Text->setText(QStringLiteral("Start"));
        d->OkBtn->click();
    });
    EXPECT_EQ(e.ShowDlg(), 1);
    EXPECT_EQ(e.SchalterTyp, 1);
    EXPECT_EQ(e.GButton->Caption(), QStringLiteral("Start"));
    EXPECT_TRUE(e.GButton->isVisibleTo(&e));
}

TEST(SchalterDlg, FaceOnePreviewFollowsTheControls)
{
    TSchalter e;
    TSchalterDlg d(&e);
    d.Fuellen(e);
    // No Uebernehmen in this test: each change of a control has to reach the preview button at
    // once.
    d.Text->setText(QStringLiteral("Neu"));
    EXPECT_EQ(d.GradBtn1->Caption(), QStringLiteral("Neu"));
    d.cbVerlauf->setCurrentIndex(1);
    EXPECT_EQ(d.GradBtn1->GradientStyle(), gsVertical);
    d.cbFontFX->setCurrentIndex(2);
    EXPECT_EQ(d.GradBtn1->TextStyle(), tsInset);
    d.BoldBtn->setChecked(true);
    EXPECT_TRUE(d.GradBtn1->font().bold());
}

} // namespace
