/*
 * Checks the oscilloscope and logic analyser windows by feeding samples through Add() and counting
 * coloured pixels in what they draw. Each fixture shows a fresh window and processes events, so
 * the layout is settled before a test measures it. Expected positions come from the windows' own
 * conversion functions or from the same arithmetic repeated in the test. Printing goes through the
 * global DruckerUmleitung hook into a temporary PDF, whose bytes are searched for the document
 * title. Pictures of the windows are saved only when an environment variable names a folder.
 */
#include "core/ui/druckerwahl.h"
#include "panel/previewdlg.h"
#include "panel/recorders/analyser.h"
#include "panel/recorders/oszillograph.h"
#include "recorders_testsupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QPrinter>
#include <QPushButton>
#include <QSlider>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <memory>

namespace {

// Prints of the test go into a PDF file.
class PdfDruck {
public:
    // Installs the global hook with a pointer to this object, so it has to be created before
    // printing and stay in place until the PDF has been read.
    PdfDruck()
    {
        DruckerUmleitung = [this](QPrinter& p) {
            p.setOutputFormat(QPrinter::PdfFormat);
            p.setOutputFileName(datei());
        };
    }
    // Removes the hook before the folder member is destroyed, so no later print aims at a deleted
    // path.
    ~PdfDruck() { DruckerUmleitung = nullptr; }
    QString datei() const { return ordner.filePath(QStringLiteral("druck.pdf")); }
    // Returns an empty array when the file cannot be opened; a missing print then fails the
    // content checks of the caller.
    QByteArray inhalt() const
    {
        QFile f(datei());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

private:
    QTemporaryDir ordner;
};

// The PDF names its document title in UTF-16.
bool pdfTitel(const QByteArray& Pdf, const QString& Titel)
{
    // Builds big-endian UTF-16 by hand: a zero byte, then the character's low byte, so "OSC"
    // becomes 0 O 0 S 0 C. This holds only for characters below 256.
    QByteArray utf16;
    for (QChar c : Titel)
        utf16 += '\0', utf16 += char(c.unicode());
    // A PDF may also store the title as a plain string in parentheses, such as (OSC), so either
    // form counts.
    return Pdf.contains(utf16) || Pdf.contains("(" + Titel.toLatin1() + ")");
}

// Where the shots go when asked for.
QString schussOrdner() { return qEnvironmentVariable("TESSEL_SHOT_DIR"); }

// Saves a picture of the widget, or does nothing when no folder is set, so tests can call it
// unconditionally.
void schuss(QWidget& w, const char* Name)
{
    const QString o = schussOrdner();
    if (o.isEmpty())
        return;
    // Creates missing parent folders too, since saving a picture would fail without them.
    QDir().mkpath(o);
    w.grab().save(o + QLatin1Char('/') + QString::fromLatin1(Name));
}

// --- oscilloscope window ---

class Oszi : public ::testing::Test {
protected:
    Oszi()
    {
        o = std::make_unique<TOscillograph>();
        o->resize(470, 310);
        o->show();
        QCoreApplication::processEvents();
    }
    // The display as drawn now.
    QImage display()
    {
        // Draws straight into an image of the paint box's size, so the pixels do not depend on
        // when the window was last painted.
        QImage b(o->PB_Display->size(), QImage::Format_RGB32);
        QPainter p(&b);
        o->ZeichneDisplay(p, b.rect(), true);
        return b;
    }
    // Counts the pixels in the trace colour of the current style within r, so the count keeps
    // working when the style changes.
    int spur(const QImage& b, QRect r) { return Pixel(b, TOscillograph::Spur(o->FarbStil()), r); }
    std::unique_ptr<TOscillograph> o;
};

TEST_F(Oszi, Tables)
{
    // The ranges follow 1-2-5 steps, three to a decade from 1 µV: 18 is six decades up, giving 1
    // V, 19 gives 2 V, and 33 is eleven decades up, giving 100 kV. Negative indices fall back to 5
    // V.
    const struct {
        int Index;
        double Volt;
    } bereiche[] = {{-1, 5}, {-7, 5}, {0, 1e-6}, {1, 2e-6}, {2, 5e-6}, {18, 1}, {19, 2}, {21, 10}, {33, 1e5}};
    for (const auto& b : bereiche)
        EXPECT_DOUBLE_EQ(TOscillograph::getRangeFromIndex(b.Index), b.Volt) << b.Index;
    ASSERT_EQ(o->RangeACombo->count(), 34);
    EXPECT_EQ(o->RangeACombo->itemText(0), QStringLiteral("1 µV"));
    EXPECT_EQ(o->RangeACombo->itemText(18), QStringLiteral("1 V"));
    EXPECT_EQ(o->RangeACombo->itemText(33), QStringLiteral("100 kV"));
    const int zeiten[] = {1, 2, 5, 10, 20, 50, 100, 200, 500, 1000, 2000, 5000, 10000};
    ASSERT_EQ(o->CB_TimeBase->count(), 13);
    for (int i = 0; i < 13; ++i) {
        o->CB_TimeBase->setCurrentIndex(i);
        EXPECT_EQ(o->GetTimerInterval(), zeiten[i]) << i;
    }
    // Nothing selected must give the same interval as the first entry.
    o->CB_TimeBase->setCurrentIndex(-1);
    EXPECT_EQ(o->GetTimerInterval(), 1);
}

TEST_F(Oszi, ValuesBeyondTheDisplaySitOnePixelOutside)
{
    // Zero sits at half the height and one range unit is a tenth of it: at height 200 the value 1
    // lands on 100 - 20 = 80. Beyond five units the row is held at -1 or 201, just off the
    // display, so huge values cannot overflow the pixel number. NaN goes to -1.
    const struct {
        long double Wert;
        int Zeile;
    } faelle[] = {{0, 100}, {1, 80}, {-1, 120}, {5, 0}, {-5, 200}, {5.1L, -1}, {-5.1L, 201}, {1e30L, -1},
                  {-1e30L, 201}, {std::numeric_limits<long double>::quiet_NaN(), -1}};
    for (const auto& f : faelle)
        EXPECT_EQ(TOscillograph::ZeilePixel(f.Wert, 1.0, 200, 200), f.Zeile) << double(f.Wert);
    // The clamp is the paint box's height also when drawing smaller.
    EXPECT_EQ(TOscillograph::ZeilePixel(-6, 1.0, 50, 200), 55);
    // Here 25 + 50 * 5 = 275 is cut to 201, while -6 above gives 25 + 30 = 55 and stays, although
    // it is already outside the drawn height of 50.
    EXPECT_EQ(TOscillograph::ZeilePixel(-50, 1.0, 50, 200), 201);
}

TEST_F(Oszi, GapAfterTheNewestSampleAndLastPoint)
{
    o->AngeschlossenA = true;
    // Fills the whole sweep with zeros, so the trace lies on the middle row and a gap in it can be
    // found by counting there.
    for (int j = 0; j <= 100; ++j)
        o->Add(j, 0, 0, false);
    o->Add(100, 0, 20, false); // sample 100 far above: the last segment climbs to the top
    // Has to be the last call, because the most recent Add() decides which sample is the newest
    // and so where the gap opens.
    o->Add(50, 0, 0, false);   // newest sample 50
    const QImage b = display();
    const int W = b.width(), H = b.height();
    const int null = H / 2;
    const int d = TOscillograph::SpaltePixel(50, W), e = TOscillograph::SpaltePixel(51, W);
    // Looks strictly between the columns of samples 50 and 51; the two counts below prove that the
    // line exists on either side.
    EXPECT_EQ(spur(b, QRect(QPoint(d + 1, null), QPoint(e - 1, null))), 0);
    EXPECT_GT(spur(b, QRect(QPoint(TOscillograph::SpaltePixel(40, W), null), QPoint(d - 1, null))), 0);
    EXPECT_GT(spur(b, QRect(QPoint(e + 1, null), QPoint(TOscillograph::SpaltePixel(60, W), null))), 0);
    // The screen draws up to sample 100.
    const QRect oben(QPoint(TOscillograph::SpaltePixel(99, W), 0), QPoint(W - 1, null - 5));
    // The searched area ends five rows above the middle, so only the climbing last segment can
    // supply pixels, not the flat trace.
    EXPECT_GT(spur(b, oben), 0);

    // The print stops at sample 99: a page the window's size prints at scale 1.
    o->PrintZoom = 1;
    o->PrintBackground = true;
    QImage seite(o->size(), QImage::Format_RGB32);
    seite.fill(Qt::white);
    {
        QPainter p(&seite);
        o->Seite(p, false, true, false, seite.size());
    }
    const QRect druckOben(QPoint(TOscillograph::SpaltePixel(99, W) + 2, 0), QPoint(W - 2, null - 5));
    EXPECT_EQ(spur(seite, druckOben), 0);
    // Proves that the page does carry the trace in this colour; otherwise the zero above would say
    // nothing.
    EXPECT_GT(spur(seite, QRect(QPoint(2, null - 1), QPoint(W / 3, null + 1))), 0);
}

TEST_F(Oszi, UnconnectedChannelIsNotDrawn)
{
    for (int j = 0; j <= 100; ++j) {
        o->Add(j, 0, 3, false);
        o->Add(j, 1, -3, false);
    }
    // Both channels have received samples, so a missing trace can only come from the connection
    // flag.
    o->AngeschlossenA = false;
    o->AngeschlossenB = true;
    o->SetRangeA(1);
    o->SetRangeB(1);
    const QImage b = display();
    const int H = b.height();
    // With a height of 200, the values 3 and -3 at range 1 fall on rows 40 and 160, far enough
    // apart not to be confused.
    const int zeileA = TOscillograph::ZeilePixel(3, 1, H, H), zeileB = TOscillograph::ZeilePixel(-3, 1, H, H);
    EXPECT_EQ(spur(b, QRect(0, zeileA, b.width(), 1)), 0);
    EXPECT_GT(spur(b, QRect(0, zeileB, b.width(), 1)), b.width() / 2);
}

TEST_F(Oszi, ASlowSampleRedrawsOnlyItsBand)
{
    o->AngeschlossenA = true;
    // Draws the channels once first, so that the picture taken next is a valid state for
    // comparison.
    o->ZeichneKanaele();
    const QImage vorher = o->PB_Display->grab().toImage();
    const int W = o->PB_Display->width();
    o->Add(30, 0, 4, true);
    o->Add(31, 0, 4, true);
    const QImage nachher = o->PB_Display->grab().toImage();
    // Samples 30 and 31 affect the segments from 29 to 32. The band runs between those two
    // columns, with two pixels on each side for the line's width.
    const int links = TOscillograph::SpaltePixel(29, W) - 2, rechts = TOscillograph::SpaltePixel(32, W) + 2;
    int aussen = 0, innen = 0;
    // The conditional picks one of the two counters, and the comparison adds 1 to it for a pixel
    // that changed.
    for (int y = 0; y < vorher.height(); ++y)
        for (int x = 0; x < vorher.width(); ++x)
            (x < links || x > rechts ? aussen : innen) += vorher.pixel(x, y) != nachher.pixel(x, y);
    EXPECT_EQ(aussen, 0);
    EXPECT_GT(innen, 0);
    EXPECT_EQ(o->AktIndex, 31);
    EXPECT_EQ(o->Werte[0][31], 4.0f);
    // Channel and index outside: nothing.
    o->Add(101, 0, 1, false);
    o->Add(3, 2, 1, true);
    // Valid indices are 0 to 100 and valid channels 0 and 1, so neither call may store a value or
    // move the newest index.
    EXPECT_EQ(o->AktIndex, 31);
}

TEST_F(Oszi, ControlsAndStates)
{
    o->SetAufnahme(true);
    // The panel shows the recording state: red while a sweep runs, grey otherwise.
    EXPECT_EQ(o->P_Color->palette().color(QPalette::Window), QColor(255, 0, 0));
    o->CB_TimeBase->setCurrentIndex(4);
    o->CB_TimeBaseChange(); // a time-base change ends the sweep
    EXPECT_FALSE(o->fAufnahme);
    EXPECT_EQ(o->P_Color->palette().color(QPalette::Window), QColor(192, 192, 192));
    for (int i = 0; i < 5; ++i) {
        o->setTriggerIndex(i);
        // The start button belongs to trigger entry 1 here, whereas in the analyser it belongs to
        // entry 0.
        EXPECT_EQ(o->SB_Start->isVisible(), i == 1) << i;
    }
    // The button toggles: the first click hides the groups and narrows the tool panel to 27
    // pixels, the second restores 112.
    o->ToolBtnClick();
    EXPECT_FALSE(o->TriggerGroup->isVisible() || o->RangeGroup->isVisible());
    EXPECT_EQ(o->Panel2->width(), 27);
    o->ToolBtnClick();
    EXPECT_EQ(o->Panel2->width(), 112);
    o->SetFarbStil(7); // not a style: blue
    EXPECT_EQ(o->FarbStil(), TOscillograph::fsBlue);
    o->SetFarbStil(TOscillograph::fsGreen);
    EXPECT_EQ(o->P_Display->palette().color(QPalette::Window), QColor(0, 100, 100));
    o->RangeACombo->setCurrentIndex(12);
    o->RangeAComboChange();
    // Index 12 is four decades above 1 µV, hence 0.01 V; the change handler carries the selection
    // over into fRangeA.
    EXPECT_DOUBLE_EQ(o->fRangeA, 0.01);
}

TEST_F(Oszi, PrintsAsOSC)
{
    // Created before PrintNow(), since the hook has to be in place when the printer is set up.
    PdfDruck pdf;
    o->AngeschlossenA = true;
    o->Headline = QStringLiteral("Kopf");
    ASSERT_TRUE(o->PrintNow());
    const QByteArray d = pdf.inhalt();
    EXPECT_TRUE(d.startsWith("%PDF"));
    EXPECT_TRUE(pdfTitel(d, QStringLiteral("OSC")));
}

TEST_F(Oszi, PreviewCancelKeepsTheSettings)
{
    o->AngeschlossenA = true;
    o->AngeschlossenB = true;
    for (int j = 0; j <= 100; ++j) {
        o->Add(j, 0, 4 * std::sin(j / 8.0), false);
        o->Add(j, 1, 2 * std::cos(j / 5.0), false);
    }
    // Repeats the value sample 70 already had; its only effect is to make 70 the newest sample, so
    // the gap shows in the middle of the picture.
    o->Add(70, 0, 4 * std::sin(70 / 8.0), false);
    o->SetRangeA(1);
    o->SetRangeB(1);
    o->Headline = QStringLiteral("Sweep");
    o->Kommentar = QStringList{QStringLiteral("Kanal A: Sinus")};
    schuss(*o, "oszillograph.png");
    // Records that the handler ran. Without it the test would also pass if no preview ever opened,
    // as the settings would then be unchanged anyway.
    bool gesehen = false;
    WhenModal<TPreviewDlg>([&](TPreviewDlg* d) {
        gesehen = true;
        d->ZoomScroller->setValue(110);
        d->cb_Hintergrund->setChecked(true);
        // Lets the preview paint its new zoom and background before the picture is taken.
        QCoreApplication::processEvents();
        schuss(*d, "oszillograph_vorschau.png");
        d->CancelBtn->click();
    });
    const long double zoom = o->PrintZoom;
    o->PrintBtnClick();
    EXPECT_TRUE(gesehen);
    EXPECT_EQ(double(o->PrintZoom), double(zoom));
    EXPECT_EQ(o->Dlg, nullptr);
}

// --- logic analyser window ---

class AnalyserFenster : public ::testing::Test {
protected:
    AnalyserFenster()
    {
        a = std::make_unique<TMyAnalyser>();
        a->resize(470, 310);
        a->show();
        // Finishes the layout, on whose sizes the geometry checks rely.
        QCoreApplication::processEvents();
    }
    std::unique_ptr<TMyAnalyser> a;
};

TEST_F(AnalyserFenster, CursorLineOnlyForRightAndMiddleButton)
{
    QWidget* d = a->P_Display;
    QTest::mousePress(d, Qt::LeftButton, {}, QPoint(120, 40));
    EXPECT_FALSE(a->HasteXorLine);
    EXPECT_FALSE(a->CursorLinie->isVisible());
    QTest::mouseRelease(d, Qt::LeftButton, {}, QPoint(120, 40));
    QTest::mousePress(d, Qt::RightButton, {}, QPoint(120, 40));
    ASSERT_TRUE(a->HasteXorLine);
    EXPECT_TRUE(a->CursorLinie->isVisible());
    // The cursor is one pixel wide, covers the display's full height and stands at the x of the
    // press.
    EXPECT_EQ(a->CursorLinie->geometry(), QRect(120, 0, 1, d->height()));
    // Built by hand because the event must report the right button as held, and QTest::mouseMove
    // has no parameter for that.
    QMouseEvent bewegen(QEvent::MouseMove, QPointF(10, 40), d->mapToGlobal(QPointF(10, 40)), Qt::NoButton,
                        Qt::RightButton, Qt::NoModifier);
    QCoreApplication::sendEvent(d, &bewegen);
    // The move went to x = 10, but the traces begin at 60, so the line stops there.
    EXPECT_EQ(a->AlteLineXPos, 60); // never left of the traces
    QTest::mouseRelease(d, Qt::RightButton, {}, QPoint(10, 40));
    EXPECT_FALSE(a->HasteXorLine);
    EXPECT_FALSE(a->CursorLinie->isVisible());
    QTest::mousePress(d, Qt::MiddleButton, {}, QPoint(200, 40));
    EXPECT_EQ(a->AlteLineXPos, 200);
    // The line inverts what lies under it.
    const QImage b = d->grab().toImage();
    // Row 2 lies above the first trace, which starts at row 12, so the line crosses bare black
    // background there and must turn it white.
    EXPECT_EQ(b.pixel(200, 2) & 0xFFFFFF, 0xFFFFFFu);
    schuss(*a, "analyser_cursor.png");
}

TEST_F(AnalyserFenster, FillCoversTheDrawnWidthOfAnAllOneChannel)
{
    TKanalDisplay& k = *a->Kanal[0];
    k.Bits.fill(1);
    k.WillsteFuellen = true;
    const int W = k.width(), H = k.height();
    QImage b(k.size(), QImage::Format_RGB32);
    b.fill(Qt::black);
    {
        QPainter p(&b);
        k.Zeichne(p);
    }
    // Sample i is drawn at i * W / 101, so the last one, 99, ends short of the right edge: at W =
    // 404 that is x = 396.
    const int ende = int(std::nearbyint(99.0 * W / 101));
    // The filled area leaves out column 0 and the level line in row 0, hence (ende - 1) * (H - 1)
    // pixels: 395 columns at W = 404.
    EXPECT_EQ(Pixel(b, qRgb(255, 255, 255), QRect(QPoint(1, 1), QPoint(ende - 1, H - 1))), (ende - 1) * (H - 1));
    EXPECT_EQ(Pixel(b, qRgb(255, 255, 255), QRect(QPoint(ende, 0), QPoint(W - 1, H - 1))), 0);
    EXPECT_EQ(Pixel(b, qRgb(0, 255, 0), QRect(QPoint(ende + 1, 0), QPoint(W - 1, H - 1))), 0);

    // Without filling only the level line; a pulse fills its own phase only.
    k.WillsteFuellen = false;
    b.fill(Qt::black);
    {
        QPainter p(&b);
        k.Zeichne(p);
    }
    EXPECT_EQ(Pixel(b, qRgb(255, 255, 255)), 0);
    // A constant 1 puts the green line in the top row; two missing pixels at the ends are
    // tolerated.
    EXPECT_GT(Pixel(b, qRgb(0, 255, 0), QRect(0, 0, W, 1)), ende - 2);
    k.Bits.fill(0);
    for (int i = 20; i < 40; ++i)
        k.Bits[size_t(i)] = 1;
    k.WillsteFuellen = true;
    b.fill(Qt::black);
    {
        QPainter p(&b);
        k.Zeichne(p);
    }
    // The pulse covers bits 20 to 39, so its edges stand at the columns of 20 and 40. At W = 404
    // these are 80 and 160, and 79 columns between them are filled, the edges themselves staying
    // out.
    const int x20 = int(std::nearbyint(20.0 * W / 101)), x40 = int(std::nearbyint(40.0 * W / 101));
    EXPECT_EQ(Pixel(b, qRgb(255, 255, 255)), (x40 - x20 - 1) * (H - 1));
}

TEST_F(AnalyserFenster, HiddenToolsWidenTheTraces)
{
    const int breit = a->KanalWidth;
    EXPECT_EQ(breit, a->P_Display->width() - 60);
    a->ToolBtnClick();
    EXPECT_EQ(a->Panel2->width(), 27);
    // The tool panel shrinks from 122 to 27 pixels, and the traces gain exactly those 95.
    EXPECT_EQ(a->KanalWidth, breit + 122 - 27);
    EXPECT_EQ(a->Kanal[7]->width(), a->KanalWidth);
    schuss(*a, "analyser_ohne_werkzeuge.png");
}

TEST_F(AnalyserFenster, StartButtonOnlyInManualMode)
{
    for (int i = 0; i < a->TriggerCombo->count(); ++i) {
        a->setTriggerIndex(i);
        // Entry 0 is "Manuell"; the other triggers start a recording without this button.
        EXPECT_EQ(a->SB_Start->isVisible(), i == 0) << i;
    }
}

TEST_F(AnalyserFenster, LayoutListsAndClock)
{
    // Below a 12-pixel top margin, eight rows of 1.5 trace heights need twelve heights. A display
    // 252 high gives kh = 20.
    const int kh = (a->P_Display->height() - 12) / 12;
    EXPECT_EQ(a->KanalHeight, kh);
    // The row spacing is rounded before it is multiplied, so the rows stay equally far apart. With
    // kh = 20, row 3 starts at 3 * 30 + 12 = 102 and its label at 102 + 10 - 4 = 108.
    EXPECT_EQ(a->Kanal[3]->geometry(), QRect(60, 3 * int(std::nearbyint(1.5 * kh)) + 12, a->KanalWidth, kh));
    EXPECT_EQ(a->Text[3]->geometry(), QRect(2, a->Kanal[3]->y() + kh / 2 - 4, 50, 20));
    // Each factor is one less than a term of 1, 2, 4, 10, 20, 40 and so on, so the first entry
    // gives 0. The time base below uses the terms themselves.
    const int sys[] = {0, 1, 3, 9, 19, 39, 99, 199, 399, 999};
    for (int i = 0; i < 10; ++i) {
        a->CB_Systemtakt->setCurrentIndex(i);
        EXPECT_EQ(a->GetSytemTaktFaktor(), sys[i]);
    }
    const int zeit[] = {1, 2, 4, 10, 20, 40, 100};
    for (int i = 0; i < 7; ++i) {
        a->CB_TimeBase->setCurrentIndex(i);
        EXPECT_EQ(a->GetZeitBasisFaktor(), zeit[i]);
    }
    // Without a selection both functions return the value of their first entry.
    a->CB_Systemtakt->setCurrentIndex(-1);
    a->CB_TimeBase->setCurrentIndex(-1);
    EXPECT_EQ(a->GetSytemTaktFaktor(), 0);
    EXPECT_EQ(a->GetZeitBasisFaktor(), 1);

    // The trigger list changes with the names only when it is filled again.
    a->setTriggerIndex(4);
    a->Text[1]->setText(QStringLiteral("Clock"));
    EXPECT_EQ(a->TriggerCombo->itemText(4), QStringLiteral("Data 1"));
    a->FillTriggerCombo();
    EXPECT_EQ(a->TriggerCombo->itemText(4), QStringLiteral("Clock"));
    // Filling the list again must not lose the selection, although its entries are replaced.
    EXPECT_EQ(a->getTriggerIndex(), 4);
    EXPECT_EQ(a->TriggerCombo->itemText(0), QStringLiteral("Manuell"));

    // Each clock button ends a recording and enables its list.
    const struct {
        void (TMyAnalyser::*Klick)();
        bool Sys, Zeit;
    } knoepfe[] = {{&TMyAnalyser::RB_TimeClick, false, true},
                   {&TMyAnalyser::RB_ExtClick, false, false},
                   {&TMyAnalyser::RB_SystemClick, true, false}};
    for (const auto& k : knoepfe) {
        // Recording is switched on again for each button, so each has to end it by itself.
        a->SetAufnahme(true);
        (a.get()->*k.Klick)();
        EXPECT_FALSE(a->fAufnahme);
        EXPECT_EQ(a->CB_Systemtakt->isEnabled(), k.Sys);
        EXPECT_EQ(a->CB_TimeBase->isEnabled(), k.Zeit);
    }
}

TEST_F(AnalyserFenster, SamplesGoToBitsAndTheProgressBar)
{
    a->SetAufnahme(true);
    // Bit n of the value goes to channel n: 0b10000101 sets channels 0, 2 and 7 and leaves channel
    // 1 at 0.
    a->Add(0, 0b10000101);
    a->Add(49, 0b00000010);
    a->Add(100, 0xFF); // outside
    a->Add(-1, 0xFF);
    EXPECT_EQ(a->Kanal[0]->Bits[0], 1);
    EXPECT_EQ(a->Kanal[2]->Bits[0], 1);
    EXPECT_EQ(a->Kanal[7]->Bits[0], 1);
    EXPECT_EQ(a->Kanal[1]->Bits[0], 0);
    EXPECT_EQ(a->Kanal[1]->Bits[49], 1);
    // Progress is the last valid step plus one, so step 49 gives 50. The rejected steps 100 and -1
    // must not have moved it.
    EXPECT_EQ(a->Fortschritt, 50);
    QCoreApplication::processEvents();
    const QImage b = a->P_Fortschritt->grab().toImage();
    const int halb = b.width() / 2;
    // At 50 the left half of the bar is red and the right half is not; the columns right at the
    // boundary are left out of both counts.
    EXPECT_GT(Pixel(b, qRgb(255, 0, 0), QRect(0, 0, halb - 2, b.height())), 0);
    EXPECT_EQ(Pixel(b, qRgb(255, 0, 0), QRect(halb + 1, 0, b.width(), b.height())), 0);
    a->SetAufnahme(false);
    EXPECT_EQ(a->Fortschritt, 0);
}

TEST_F(AnalyserFenster, PrintsAsPlot)
{
    PdfDruck pdf;
    // Wider than the display on purpose, so printing also has to cope with a headline that does
    // not fit.
    a->Headline = QStringLiteral("Ein sehr langer Titel, der breiter ist als die Anzeige des Analysators selbst");
    a->Kommentar = QStringList{QStringLiteral("Zeile")};
    ASSERT_TRUE(a->PrintNow());
    EXPECT_TRUE(pdfTitel(pdf.inhalt(), QStringLiteral("Plot")));
}

TEST_F(AnalyserFenster, PreviewShot)
{
    for (int s = 0; s < 100; ++s)
        a->Add(s, (s / 3) ^ (s * 7));
    a->setFuellen(true);
    for (TLabel_D* l : a->Text) {
        QPalette p = l->palette();
        p.setColor(QPalette::WindowText, QColor(0, 255, 0));
        l->setPalette(p);
    }
    // Draws the stored samples with filling now switched on, before the picture is taken.
    a->ZeichneKanaele();
    QCoreApplication::processEvents();
    schuss(*a, "analyser.png");
    bool gesehen = false;
    WhenModal<TPreviewDlg>([&](TPreviewDlg* d) {
        gesehen = true;
        QCoreApplication::processEvents();
        schuss(*d, "analyser_vorschau.png");
        // Leaves with OK, which prints nothing; this test installs no PDF redirection, so a print
        // would go to a real printer.
        d->OKBtn->click();
    });
    a->PrintBtnClick();
    EXPECT_TRUE(gesehen);
}

} // namespace
