// Pictures of the switch element, its dialog, the keyboard field and the set list, written as
// PNG files into $TESSEL_SHOTS_DIR (skipped without it), in German and in English.

#include "panel/elements/schalter.h"

#include "elements_testsupport.h"
#include "base/publics.h"
#include "panel/elements/gradbtn.h"
#include "panel/elements/iagaloled.h"
#include "panel/elements/schalterdlg.h"
#include "panel/elements/setliste.h"
#include "panel/elements/tastatur.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Empty when the variable is unset, which both tests take as the sign to skip.
QString schShotsOrdner() { return qEnvironmentVariable("TESSEL_SHOTS_DIR"); }

// ASSERT_TRUE returns from the function it stands in, so this helper has to return void. A picture
// that cannot be saved fails the test but does not end it: the caller goes on with the next one.
void schShotSpeichern(QWidget& w, const QString& name)
{
    const QString datei = QDir(schShotsOrdner()).filePath(name + QStringLiteral(".png"));
    ASSERT_TRUE(w.grab().save(datei)) << datei.toStdString();
}

TEST(SchalterShots, AllKindsColoursAndFaces)
{
    if (schShotsOrdner().isEmpty())
        GTEST_SKIP() << "TESSEL_SHOTS_DIR not set";
    QDir().mkpath(schShotsOrdner());
    for (uint8_t sprache : {0, 1}) {
        // Has to exist before the labels, captions and dialogs of this pass are made, since their
        // texts depend on the language.
        ElSprache s(sprache);
        const QString suffix = sprache == 0 ? QStringLiteral("_de") : QStringLiteral("_en");

        // Every kind in every colour, off and on, with the kind names of this language.
        QWidget tafel;
        tafel.setAutoFillBackground(true);
        QPalette pal = tafel.palette();
        pal.setColor(QPalette::Window, QColor::fromRgb(FrontplattenFarbe));
        tafel.setPalette(pal);
        int y = 10;
        for (uint8_t t = 0; t < SchalterTypAnzahl; ++t) {
            const TSchalterArt& art = SchalterArten[t];
            auto* l = new QLabel(SprachText(art.De, art.En, art.Fr), &tafel);
            l->setGeometry(10, y, 230, 20);
            int x = 250, hoehe = 0;
            for (uint8_t f = 0; f < FarbeAnzahl; ++f)
                for (bool an : {false, true}) {
                    auto* e = new TSchalter(&tafel);
                    e->setTyp(TSchalterTyp(t));
                    e->setFarbe(TFarbe(f));
                    // Stretching kinds do not take the size of their picture, so they get half of
                    // it plus 6, which is the border of 3 on both sides. SetBounds also puts the
                    // element at 0,0; move has to come after it.
                    if (art.Skaliert)
                        e->SetBounds(0, 0, art.Breite / 2 + 6, art.Hoehe / 2 + 6);
                    e->move(x, y);
                    e->setStatus(an);
                    x += e->width() + 8;
                    // The tallest element of the row decides where the next row starts.
                    hoehe = std::max(hoehe, e->height());
                }
            y += hoehe + 10;
        }
        tafel.resize(1000, y);
        schShotSpeichern(tafel, QStringLiteral("schalter_arten_farben") + suffix);

        // Each face off and on, as switch and as push button.
        QWidget flaechen;
        flaechen.setAutoFillBackground(true);
        flaechen.setPalette(pal);
        for (int16_t face = 0; face < 4; ++face)
            for (int an = 0; an < 2; ++an) {
                auto* e = new TSchalter(&flaechen);
                e->setTyp(Drucktaster);
                e->setFarbe(rot);
                e->SetSchalterTyp(face);
                if (face == 1)
                    e->GButton->SetCaption(SprachText("Pumpe", "Pump", "Pompe"));
                if (face == 2) {
                    QImage ein(60, 40, QImage::Format_RGB32), aus(60, 40, QImage::Format_RGB32);
                    ein.fill(qRgb(0, 180, 0));
                    aus.fill(qRgb(90, 90, 90));
                    QPainter p(&ein);
                    p.drawText(ein.rect(), Qt::AlignCenter, QStringLiteral("EIN"));
                    // The painter is ended before the image is handed on, so that no active
                    // painter is left on it when the element takes it.
                    p.end();
                    QPainter q(&aus);
                    q.drawText(aus.rect(), Qt::AlignCenter, QStringLiteral("AUS"));
                    q.end();
                    e->EinBitmap.Setze(ein);
                    e->AusBitmap.Setze(aus);
                    e->SetTransparent(false);
                }
                if (face == 3)
                    e->Lampe->SetLedPlasticColor(qRgb(255, 160, 0));
                if (face != 0)
                    e->SetBounds(0, 0, 70, 50);
                // The last column starts at 10 + 3 * 90 = 280 and the second row at 80. With 70 by
                // 50 elements that ends at 350 and 130, inside the 370 by 140 sheet.
                e->move(10 + face * 90, 10 + an * 70);
                e->setStatus(an != 0);
            }
        flaechen.resize(370, 140);
        schShotSpeichern(flaechen, QStringLiteral("schalter_flaechen") + suffix);

        // The dialog on each of its pages.
        for (int16_t face = 0; face < 4; ++face) {
            TSchalter e;
            e.SetSchalterTyp(face);
            // Declared after the element, so the dialog is destroyed before the element whose
            // pointer it was given.
            TSchalterDlg d(&e);
            d.Fuellen(e);
            // The preview is asked to draw again after the state is set, so that the picture shows
            // the switch turned on.
            d.VorschauStatus = true;
            d.ZeigeVorschau();
            d.show();
            // Lets the pending show and layout events run before the picture is taken.
            QApplication::processEvents();
            schShotSpeichern(d, QStringLiteral("schalterdlg_flaeche%1").arg(face) + suffix);
        }
    }
}

TEST(SchalterShots, KeyboardFieldAndSetList)
{
    if (schShotsOrdner().isEmpty())
        GTEST_SKIP() << "TESSEL_SHOTS_DIR not set";
    QDir().mkpath(schShotsOrdner());
    QTemporaryDir dir;
    // Empty files are enough here, as the list is only shown. One extension is in lower case.
    for (const char* n : {"Morgen.EST", "Abend.EST", "nacht.est"}) {
        QFile f(dir.filePath(QString::fromLatin1(n)));
        f.open(QIODevice::WriteOnly);
    }
    // ProjektPfad is shared by the whole program. It is put back after the loop, and no statement
    // in between leaves the test early: a failed save returns only from the helper.
    const QString alt = ProjektPfad;
    ProjektPfad = dir.path();
    for (uint8_t sprache : {0, 1}) {
        ElSprache s(sprache);
        const QString suffix = sprache == 0 ? QStringLiteral("_de") : QStringLiteral("_en");
        QWidget w;
        w.setAutoFillBackground(true);
        auto* t = new TTastatur(&w);
        t->move(10, 10);
        t->Eingabe->setPlainText(QStringLiteral("Hallo Tessel"));
        auto* l = new TSetliste(&w);
        l->move(160, 10);
        l->FillList();
        // The index is zero based, so this selects the second entry; the list has to be filled
        // first.
        l->SetItemIndex(1);
        w.resize(270, 150);
        w.show();
        QApplication::processEvents();
        schShotSpeichern(w, QStringLiteral("tastatur_setliste") + suffix);
    }
    ProjektPfad = alt;
}

} // namespace
