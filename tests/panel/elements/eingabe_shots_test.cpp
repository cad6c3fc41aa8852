// Pictures of the selection list (closed and open), the numeric and the text input (committed
// and while typing) and their web detail forms as a browser shows them, written as PNG files
// into $TESSEL_SHOTS_DIR (skipped without it), in German and in English. The open list is a
// window of its own: run under a display server (xvfb-run) for it to be in the picture.

#include "panel/elements/auswahlliste.h"
#include "panel/elements/eingabefeld.h"

#include "elements_testsupport.h"
#include "base/publics.h"
#include "panel/webausgabe.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Empty when the variable is not set, which the test takes as the signal to skip.
QString esShotsOrdner() { return qEnvironmentVariable("TESSEL_SHOTS_DIR"); }

// The suffix is added here and also selects the format, since QPixmap::save goes by the file name.
QString esDatei(const QString& name) { return QDir(esShotsOrdner()).filePath(name + QStringLiteral(".png")); }

// The panel with two selection lists, a numeric and a text input, each committed once and once
// with typed text that is not yet committed.
struct EsTafel {
    // Builds the whole panel in the given language, including the commits and the typing, so the
    // caller only has to show it. The children are created before show() and therefore appear
    // together with the panel.
    explicit EsTafel(const QString& sprache)
    {
        tafel.setAutoFillBackground(true);
        QPalette pal = tafel.palette();
        pal.setColor(QPalette::Window, QColor::fromRgb(FrontplattenFarbe));
        tafel.setPalette(pal);
        tafel.resize(420, 200);
        const auto beschriftung = [&](const QString& text, int y) {
            // The label belongs to the panel through its parent and is deleted with it.
            auto* l = new QLabel(text, &tafel);
            l->setGeometry(10, y, 170, 21);
        };
        const bool de = sprache == QLatin1String("de");
        beschriftung(de ? QStringLiteral("Auswahlliste") : QStringLiteral("Selection list"), 10);
        liste = new TAuswahlliste(&tafel);
        liste->SetEintraege(de ? QStringList{QStringLiteral("Aus"), QStringLiteral("Stufe 1"), QStringLiteral("Stufe 2"),
                                             QStringLiteral("Automatik")}
                               : QStringList{QStringLiteral("Off"), QStringLiteral("Level 1"), QStringLiteral("Level 2"),
                                             QStringLiteral("Automatic")});
        liste->SetBounds(190, 10, 140, 21);
        liste->Waehle(1);
        liste->ComboChange();
        // Kept in a local only: this list appears in the panel picture with its own colours, while
        // the popup and the web page use the first one.
        auto* liste2 = new TAuswahlliste(&tafel);
        liste2->SetEintraege({QStringLiteral("9600"), QStringLiteral("19200"), QStringLiteral("115200")});
        liste2->SetZeichenFarbe(qRgb(0xFF, 0xFF, 0));
        liste2->SetHintergrundfarbe(qRgb(0, 0, 0x80));
        liste2->SetBounds(340, 10, 70, 21);
        liste2->Waehle(2);
        beschriftung(de ? QStringLiteral("Zahl bestätigt") : QStringLiteral("Number committed"), 50);
        zahl = new TNumEingabe(&tafel);
        zahl->SetBounds(190, 50, 96, 21);
        zahl->Edit->setText(QStringLiteral("3,5"));
        // Setting the text of the inner line edit is not yet a commit; ButtonClick makes it one.
        zahl->ButtonClick();
        beschriftung(de ? QStringLiteral("Zahl beim Tippen") : QStringLiteral("Number while typing"), 80);
        auto* tippen = new TNumEingabe(&tafel);
        tippen->SetBounds(190, 80, 96, 21);
        // Key events go through the line edit as real typing does, whereas setText would not emit
        // textEdited. No ButtonClick follows, so the number stays uncommitted.
        QTest::keyClicks(tippen->Edit, QStringLiteral("12,7"));
        beschriftung(de ? QStringLiteral("Text bestätigt") : QStringLiteral("Text committed"), 120);
        text = new TFP_Str_Edit(&tafel);
        text->SetBounds(190, 120, 160, 21);
        text->Edit->setText(de ? QStringLiteral("Probe A-17") : QStringLiteral("Sample A-17"));
        text->ButtonClick();
        beschriftung(de ? QStringLiteral("Text beim Tippen") : QStringLiteral("Text while typing"), 150);
        auto* tippen2 = new TFP_Str_Edit(&tafel);
        tippen2->SetBounds(190, 150, 160, 21);
        tippen2->Edit->setText(de ? QStringLiteral("Probe ") : QStringLiteral("Sample "));
        // Unlike the number being typed, this input gets a committed text first. The keys that
        // follow make the shown text differ from it.
        tippen2->ButtonClick();
        QTest::keyClicks(tippen2->Edit, QStringLiteral("B-"));
    }
    // Owns the widgets behind the pointers below, which are valid only as long as this object
    // lives.
    QWidget tafel;
    TAuswahlliste* liste = nullptr;
    TNumEingabe* zahl = nullptr;
    TFP_Str_Edit* text = nullptr;
};

// The element's detail lines as a page, shown by headless Chromium.
void esWebSeite(TFP_Element& e, const QString& name)
{
    // A missing browser counts as a failure but only ends this function, so the test still writes
    // the remaining panel pictures.
    const QString chromium = QStandardPaths::findExecutable(QStringLiteral("chromium"));
    if (chromium.isEmpty()) {
        ADD_FAILURE() << "chromium is not installed (scripts/deps.sh)";
        return;
    }
    QStringList zeilen;
    e.GetDetailedContent(zeilen);
    // Holds the page and the browser profile and is removed on return. It is declared before the
    // process, so it outlives it.
    QTemporaryDir dir;
    const QString html = dir.filePath(QStringLiteral("seite.html"));
    QFile f(html);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The declared charset has to match the toUtf8() below, or umlauts in the element's texts
    // would come out garbled.
    f.write("<!DOCTYPE html><html><head><meta charset=\"UTF-8\"></head><body>\n");
    f.write(zeilen.join(QLatin1Char('\n')).toUtf8());
    f.write("\n</body></html>\n");
    // Closing flushes the buffered text; the browser is another process and would otherwise find
    // an incomplete page.
    f.close();
    QProcess p;
    // The profile directory of its own keeps the run apart from a browser that is already open.
    // The window size determines the size of the picture.
    p.start(chromium, {QStringLiteral("--headless"), QStringLiteral("--no-sandbox"), QStringLiteral("--disable-gpu"),
                       QStringLiteral("--no-first-run"), QStringLiteral("--hide-scrollbars"),
                       QStringLiteral("--user-data-dir=") + dir.filePath(QStringLiteral("profil")),
                       QStringLiteral("--window-size=520,160"), QStringLiteral("--screenshot=") + esDatei(name),
                       QUrl::fromLocalFile(html).toString()});
    // Waits up to 60 seconds; false means a timeout or a failed start. A finished process does not
    // prove that a picture was written, so the file is checked as well.
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_TRUE(QFile::exists(esDatei(name))) << p.readAllStandardError().toStdString();
}

TEST(EingabeShots, ListsAndInputsOnThePanelAndTheWeb)
{
    if (esShotsOrdner().isEmpty())
        GTEST_SKIP() << "TESSEL_SHOTS_DIR not set";
    QDir().mkpath(esShotsOrdner());
    // The separator is global, so the old value is kept for the end of the test.
    const QChar trennerAlt = DecimalSeparator;
    // 0 is German and 1 is English. Each pass builds a new panel and writes five pictures, told
    // apart by the suffix de or en.
    for (uint8_t sprache : {0, 1}) {
        ElSprache s(sprache);
        // Set before the panel is built, because its constructor already commits and types
        // numbers.
        DecimalSeparator = sprache == 0 ? QLatin1Char(',') : QLatin1Char('.');
        const QString kurz = sprache == 0 ? QStringLiteral("de") : QStringLiteral("en");
        EsTafel t(kurz);
        t.tafel.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&t.tafel));
        QTest::qWait(50);
        // grab() renders the panel and its child widgets directly, without reading the screen.
        ASSERT_TRUE(t.tafel.grab().save(esDatei(QStringLiteral("eingabe_panel_") + kurz)));
        // The open list lies over the panel in a window of its own: the screen shows both.
        t.liste->Combobox->showPopup();
        // Gives the popup time to appear on the screen before it is read.
        QTest::qWait(300);
        QScreen* schirm = QGuiApplication::primaryScreen();
        const QPoint links = t.tafel.mapToGlobal(QPoint(0, 0));
        // Window 0 stands for the whole screen, cut to the panel's rectangle. Whatever part of the
        // open list reaches beyond the panel is not in the picture.
        const QPixmap bild = schirm->grabWindow(0, links.x(), links.y(), t.tafel.width(), t.tafel.height());
        ASSERT_TRUE(bild.save(esDatei(QStringLiteral("eingabe_liste_offen_") + kurz)));
        t.liste->Combobox->hidePopup();
        // The names are set before esWebSeite, which fetches the detail lines at once. The same
        // holds for the two inputs below.
        t.liste->Bezeichner = QStringLiteral("LI1");
        t.liste->fControlIDS = QStringLiteral("MainModul.LI1");
        esWebSeite(*t.liste, QStringLiteral("eingabe_web_liste_") + kurz);
        t.zahl->Bezeichner = QStringLiteral("NE1");
        t.zahl->fControlIDS = QStringLiteral("MainModul.NE1");
        esWebSeite(*t.zahl, QStringLiteral("eingabe_web_zahl_") + kurz);
        t.text->Bezeichner = QStringLiteral("TE1");
        t.text->fControlIDS = QStringLiteral("MainModul.TE1");
        esWebSeite(*t.text, QStringLiteral("eingabe_web_text_") + kurz);
    }
    DecimalSeparator = trennerAlt;
}

} // namespace
