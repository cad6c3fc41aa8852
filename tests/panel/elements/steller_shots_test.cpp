// Pictures of the adjusters and the knob's dialog, written as PNG files into $TESSEL_SHOTS_DIR
// (skipped without it), in German and in English.

#include "elements_testsupport.h"
#include "base/publics.h"
#include "hardware/ui/default_dlg.h"
#include "panel/elements/hexinput.h"
#include "panel/elements/joystick.h"
#include "panel/elements/poti.h"
#include "panel/elements/raendel.h"
#include "panel/elements/slider.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Saves a picture of the modal dialog that opens next and closes it. It must be called before the
// dialog is opened, because the opening call blocks; the timer then fires inside the dialog's own
// event loop. Without a dialog it keeps arming itself as long as events are processed.
void stShotDialog(const QString& Datei)
{
    // The file name is captured by value, since the caller's string may be gone when the timer
    // fires.
    QTimer::singleShot(50, [Datei] {
        QWidget* d = QApplication::activeModalWidget();
        // The dialog may not be up after 50 ms. The retry just starts a new timer and returns, so
        // the calls do not nest.
        if (!d) {
            stShotDialog(Datei);
            return;
        }
        EXPECT_TRUE(d->grab().save(Datei));
        // Closing ends the modal loop, and the ShowDlg that opened the dialog can return.
        d->close();
    });
}

TEST(StellerShots, AdjustersAndTheKnobDialog)
{
    const QString ordner = qEnvironmentVariable("TESSEL_SHOTS_DIR");
    if (ordner.isEmpty())
        GTEST_SKIP() << "TESSEL_SHOTS_DIR not set";
    QDir().mkpath(ordner);
    const QDir aus(ordner);
    for (uint8_t sprache : {0, 1}) {
        // The language has to be set before the widgets are made, since the label texts are
        // translated while the panel is being filled.
        ElSprache s(sprache);
        const QString k = sprache ? QStringLiteral("en") : QStringLiteral("de");
        QWidget tafel;
        tafel.resize(900, 560);
        tafel.setAutoFillBackground(true);
        QPalette pal = tafel.palette();
        pal.setColor(QPalette::Window, QColor::fromRgb(FrontplattenFarbe));
        tafel.setPalette(pal);
        const QStringList namen = {QStringLiteral("Metallisch Silber"), QStringLiteral("Plastik Grau"),
                                   QStringLiteral("Plastik Blau"),     QStringLiteral("Plastik Grün"),
                                   QStringLiteral("Plastik Rot"),      QStringLiteral("Plastik Gelb"),
                                   QStringLiteral("Metallisch Blau"),  QStringLiteral("Metallisch Grün"),
                                   QStringLiteral("Metallisch Rot"),   QStringLiteral("Metallisch Gelb")};
        // One knob for each of the ten looks, 88 pixels apart. The scale types repeat as 1, 2, 3,
        // 1 and so on, and the positions rise from 0 to 180 in steps of 20, so the pointers differ
        // too.
        for (int i = 0; i < 10; ++i) {
            auto* p = new TPoti(&tafel);
            p->SetKnopfID(i);
            p->SkalenTyp = steller::TSkalenTyp(1 + i % 3);
            p->fSkalenteile = 10;
            p->fGrossSchritt = 2;
            p->setGeometry(10 + i * 88, 10, 80, 80);
            p->SetStellung(20 * i);
            // Colour and material are translated as separate words and set on two lines; each name
            // therefore needs exactly one space.
            const QStringList w = namen[i].split(QLatin1Char(' '));
            auto* l = new QLabel(Translate(w[0]) + QLatin1Char('\n') + Translate(w[1]), &tafel);
            l->setAlignment(Qt::AlignHCenter);
            l->setGeometry(5 + i * 88, 92, 90, 32);
        }
        const TSliderType gesetze[] = {sLinear, sLogAuf, sLogAb};
        // Pairs of a vertical and a horizontal slider share a scale type, but the laws are given
        // to the vertical ones. Their values are 60, 110 and 160, those of the horizontal ones 40,
        // 100 and 160.
        for (int i = 0; i < 3; ++i) {
            auto* sl = new TSlider(&tafel);
            sl->SkalenTyp = steller::TSkalenTyp(1 + i);
            sl->SliderTyp = gesetze[i];
            sl->move(10 + i * 45, 140);
            sl->SetWert(60 + 50 * i);
            auto* h = new TSlider(&tafel);
            h->SetSenkrecht(false);
            h->SkalenTyp = steller::TSkalenTyp(1 + i);
            h->move(160, 140 + i * 45);
            h->SetWert(40 + 60 * i);
        }
        for (int i = 0; i < 4; ++i) {
            auto* h = new THexInput(&tafel);
            h->setGeometry(350 + i * 50, 150, 40, 60);
            h->Range9 = i == 1;
            // The four inputs show 3, 9, 11 and 15, so the last two need a hexadecimal letter.
            h->SetStand(i == 1 ? 9 : 4 * i + 3);
            if (i == 3)
                h->SetTransparent(true);
        }
        auto* j = new TFPJoystick(&tafel);
        j->move(570, 140);
        j->SetWert({50, -50});
        for (int i = 0; i < 3; ++i) {
            auto* r = new TFPRaendel(&tafel);
            r->move(700 + i * 30, 140);
            if (i == 2) {
                r->Waagerecht = true;
                r->SetBounds(700, 200, 48, 20);
            }
            // The wheels are turned by 0, 1 and 2 steps, so that their pictures differ.
            for (int n = 0; n < i; ++n)
                r->StepUp();
        }
        auto* l = new QLabel(QStringLiteral("Sprache: ") + k, &tafel);
        l->setGeometry(700, 520, 180, 20);
        tafel.show();
        // Lets the shown panel handle its pending events before it is grabbed.
        QCoreApplication::processEvents();
        EXPECT_TRUE(tafel.grab().save(aus.filePath(QStringLiteral("steller-%1.png").arg(k))));

        TDefault_Dlg dialog;
        SetDefaultDlg(&dialog);
        TPoti p;
        p.FUserEdit = true;
        // Armed first, since ShowDlg returns only after the dialog has been closed.
        stShotDialog(aus.filePath(QStringLiteral("poti-dialog-%1.png").arg(k)));
        p.ShowDlg();
        // The dialog is a local of this pass, so the global pointer must be cleared before it is
        // destroyed.
        SetDefaultDlg(nullptr);
    }
}

} // namespace
