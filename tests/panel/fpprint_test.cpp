/*
 * Checks the front panel window's stored record and its ways out: preview, printing, PDF and
 * clipboard. RecordBis writes the record by hand as a given version had it, and lies reads it into
 * the window fp and returns the bytes left over. Reading also sets variables outside the window,
 * such as HauptBezeichner and FrontplattenFarbe. The print tests route the output into a PDF file
 * and drive the modal preview from callbacks armed before the call that opens it.
 */
#include "panel/fpprint.h"

#include "panel/previewdlg.h"
#include "platform/ansicodepage.h"
#include "frontplatte_testsupport.h"

#include <QPushButton>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScreen>
#include <QSlider>
#include <QToolButton>
#include <QtEndian>

namespace {

// The window record up to Version, item by item as the project format lists them, with values
// a new window does not have.
QByteArray RecordBis(uint8_t Version, const QByteArray& titel = "Anlage")
{
    // Stops at the gates 3, 40, 43 and 44, as newer versions just append items to the older
    // layout. The values differ from a new window's where that helps to see that they were read.
    return StreamBytes([&](TWriter& w) {
        // Left, top, width and height as raw 16-bit numbers without type tags: 8 bytes, so the
        // title begins at offset 8.
        for (int16_t v : {int16_t(11), int16_t(22), int16_t(333), int16_t(244)}) {
            const int16_t le = qToLittleEndian(v);
            w.Write(&le, 2);
        }
        // The title has a fixed field of 51 bytes, one for the length and 50 for characters,
        // padded with zeros. titel may therefore have at most 50 bytes. The tagged items start at
        // 8 + 51 = 59.
        unsigned char t[51] = {};
        t[0] = uint8_t(titel.size());
        std::copy(titel.begin(), titel.end(), t + 1);
        w.Write(t, 51);
        if (Version < 3)
            return;
        // Number of tabs, their captions and then the active tab, which has to be below the
        // number.
        w.WriteInteger(int32_t(2));
        w.WriteString(QStringLiteral("Eins"));
        w.WriteString(QStringLiteral("Zwei"));
        w.WriteInteger(int32_t(1));
        for (bool b : {false, false, true, true, true, true, true}) // Dlg, Open, Save, Help, ToolTitel, Skalierbar, AutoSave
            w.WriteBoolean(b);
        w.WriteString(QStringLiteral("hilfe.pdf"));
        w.WriteBoolean(false); // hints
        w.WriteBoolean(true);  // hint button
        w.WriteBoolean(false); // print button
        w.WriteBoolean(false); // copy button
        w.WriteString(QString());
        w.WriteBoolean(true); // hardware button
        // Four raw bytes without a tag, red in the lowest one: this is qRgb(0x12, 0x34, 0x56).
        const int32_t farbe = qToLittleEndian(int32_t(0x00563412));
        w.Write(&farbe, 4);
        if (Version < 40)
            return;
        w.WriteBoolean(true);
        // The place on the page (5, 6), the place in the preview (7, 8) and the slider position
        // 150.
        for (int32_t v : {5, 6, 7, 8, 150})
            w.WriteInteger(v);
        // Deliberately not what slider position 150 would yield, which is about 0.316. So it shows
        // that the zoom comes from the record and is not worked out from the position.
        w.WriteFloat(0.5L);
        w.WriteString(QStringLiteral("Kopf"));
        // Black and white, centred, with background; the middle one differs so that a shift by one
        // shows.
        for (bool b : {true, false, true})
            w.WriteBoolean(b);
        w.WriteInteger(int32_t(3));
        w.WriteInteger(int32_t(1));
        // Number of comment lines, followed by the lines; the 2 after them is the toolbar mode.
        w.WriteInteger(int32_t(2));
        w.WriteString(QStringLiteral("a"));
        w.WriteString(QStringLiteral("b"));
        w.WriteInteger(int32_t(2));
        if (Version < 43)
            return;
        // Server program, publish mode and refresh time, in this order.
        w.WriteString(QStringLiteral("/opt/ws"));
        w.WriteInteger(int32_t(2));
        w.WriteInteger(int32_t(9));
        if (Version < 44)
            return;
        w.WriteInteger(int32_t(0));
        w.WriteBoolean(true);
    });
}

class FpPrintTest : public FensterTest {
protected:
    // Returns the number of bytes not read; 0 means the reader took exactly the items of that
    // version.
    qint64 lies(const QByteArray& daten, uint8_t version)
    {
        return ReadBytes(daten, [&](TReader& r) { fp->ReadFromStream(r, version); });
    }
    // Values the older records must leave alone.
    void vorbelegen()
    {
        fp->PrintZoomPos = 77;
        fp->Headline = QStringLiteral("alt");
        fp->SetWebPublishMode(2);
        fp->WebRefresh = 30;
        fp->WebServerProgramm = QStringLiteral("/alt/ws");
        fp->WillsteInternalBtn = true;
    }
};

// The zoom is 10 to the power (100 - position) / 100, so equal steps of the slider multiply by
// equal factors: the middle is 1, the ends are 10 and 0.1, and position 50 is the root of 10,
// about 3.16.
TEST(PrintZoom, FollowsTheSliderOnALogScale)
{
    EXPECT_DOUBLE_EQ(PrintZoomAusPosition(100), 1.0);
    EXPECT_DOUBLE_EQ(PrintZoomAusPosition(0), 10.0);
    EXPECT_DOUBLE_EQ(PrintZoomAusPosition(200), 0.1);
    EXPECT_NEAR(PrintZoomAusPosition(50), std::sqrt(10.0), 1e-12);
}

// The versions lie on both sides of the gates: 2 and 39 below 3 and 40, 42 below 43, then 43 and
// 44 themselves. Values set by vorbelegen show for each step whether the reader left a field,
// reset it or read it.
TEST_F(FpPrintTest, OldRecordsStopAtTheirVersionsGates)
{
    for (uint8_t v : {2, 39, 40, 42, 43, 44}) {
        // A new window for each version, so that nothing from the step before can pass for a value
        // read now.
        fp = std::make_unique<TFrontplatte>();
        vorbelegen();
        ASSERT_EQ(lies(RecordBis(v), v), 0) << int(v); // every item of the version, no more
        EXPECT_EQ(fp->TitelZeile, QStringLiteral("Anlage"));
        EXPECT_EQ(fp->MainModul->Bezeichner, QStringLiteral("Anlage"));
        EXPECT_EQ(HauptBezeichner, QStringLiteral("Anlage"));
        EXPECT_EQ(fp->NormalSize, (TRect{11, 22, 333, 244}));
        // Without the tab and button items the window has its defaults: one tab, saving and
        // scaling on, the optional buttons off.
        if (v < 3) {
            EXPECT_EQ(fp->TabCount(), 1);
            EXPECT_EQ(fp->TabCaption(0), QStringLiteral("Frontplatte 1"));
            EXPECT_TRUE(fp->WillsteSkalierbar && fp->WillsteAutoSave);
            EXPECT_FALSE(fp->WillsteDlgBtn || fp->WillsteOpenBtn || fp->WillsteSaveBtn || fp->WillsteHelpBtn ||
                         fp->WillsteHintBtn || fp->WillstePrintBtn || fp->WillsteCopyBtn || fp->WillsteHWBtn);
            EXPECT_TRUE(fp->FormShowHint());
            EXPECT_EQ(FrontplattenFarbe, qRgb(236, 233, 216));
            EXPECT_TRUE(fp->WillsteInternalBtn); // nothing more is touched
        } else {
            EXPECT_EQ(fp->TabCount(), 2);
            EXPECT_EQ(fp->TabCaption(1), QStringLiteral("Zwei"));
            EXPECT_EQ(fp->TabIndex(), 1);
            EXPECT_TRUE(fp->WillsteSaveBtn && fp->WillsteAutoSave && fp->WillsteHintBtn && fp->WillsteHWBtn);
            EXPECT_FALSE(fp->WillsteDlgBtn || fp->WillstePrintBtn);
            EXPECT_FALSE(fp->FormShowHint());
            EXPECT_FALSE(fp->HintBtn->isChecked());
            EXPECT_EQ(fp->HelpFilename, QStringLiteral("hilfe.pdf"));
            EXPECT_EQ(FrontplattenFarbe, qRgb(0x12, 0x34, 0x56));
        }
        // From 3 to 39 the flag preset to true is cleared, whereas version 2 leaves it as it was.
        if (v >= 3 && v < 40) {
            EXPECT_FALSE(fp->WillsteInternalBtn);
        }
        if (v < 40) {
            EXPECT_EQ(fp->PrintZoomPos, 77);
            EXPECT_EQ(fp->WebPublishMode(), 2); // below 40 the web fields are not touched
            continue;
        }
        EXPECT_EQ(fp->PrintVerschiebung, QPoint(5, 6));
        EXPECT_EQ(fp->PrintDlgVerschiebung, QPoint(7, 8));
        EXPECT_EQ(fp->PrintZoomPos, 150);
        EXPECT_EQ(fp->PrintZoom, 0.5);
        EXPECT_EQ(fp->Headline, QStringLiteral("Kopf"));
        EXPECT_TRUE(fp->PrintBW && fp->PrintBackground);
        EXPECT_FALSE(fp->PrintMittig);
        EXPECT_EQ(fp->PrinterInt, 3);
        EXPECT_EQ(fp->PrinterOrient, 1);
        EXPECT_EQ(fp->Kommentar, (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
        EXPECT_EQ(fp->ToolbarMode, tm_Closed);
        // Three ways for the web fields: untouched below 40, set to defaults from 40 to 42, read
        // from 43 on. The preset mode 2 and refresh 30 must therefore turn into 0 and 5 here.
        if (v < 43) {
            // A project of version 42 connects to nothing.
            EXPECT_EQ(fp->WebPublishMode(), 0);
            EXPECT_EQ(fp->WebRefresh, 5);
            EXPECT_TRUE(fp->WebServerProgramm.endsWith(QStringLiteral("TSWebServer10.exe")));
        } else {
            EXPECT_EQ(fp->WebPublishMode(), 2);
            EXPECT_EQ(fp->WebRefresh, 9);
            EXPECT_EQ(fp->WebServerProgramm, QStringLiteral("/opt/ws"));
        }
        EXPECT_EQ(fp->FullScreen, v >= 44);
    }
}

TEST_F(FpPrintTest, TheWindowIsKeptToTheScreenArea)
{
    // 31056 x 25964 pixels would be gigabytes of backing store.
    TFrontplattenRecord r;
    // The record is filled in directly, as a real window could not be brought to such a size for
    // writing.
    r.Left = 10;
    r.Top = 20;
    r.Width = 31056;
    r.Height = 25964;
    r.Seiten = {QStringLiteral("Eins")};
    ASSERT_EQ(lies(StreamBytes([&](TWriter& w) { WriteFrontplattenRecord(w, r); }), 44), 0);
    const QSize platz = QGuiApplication::primaryScreen()->availableVirtualSize();
    // Just the size is limited; the place 10, 20 stays. The last two numbers of NormalSize are
    // width and height, not right and bottom.
    EXPECT_EQ(fp->NormalSize, (TRect{10, 20, platz.width(), platz.height()}));
    // frameGeometry includes the title bar and borders, so the limit holds for what is on the
    // screen, not for the client area alone.
    EXPECT_LE(fp->frameGeometry().width(), platz.width());
    EXPECT_LE(fp->frameGeometry().height(), platz.height());
}

// Tests the last number allowed and the first one refused, which pins the limit exactly and not
// merely its existence.
TEST_F(FpPrintTest, NoMorePagesThanAWindowHas)
{
    // A few bytes a page: a damaged record must not make tens of thousands of tabs.
    for (const int seiten : {MaxFrontplatten, MaxFrontplatten + 1}) {
        fp = std::make_unique<TFrontplatte>();
        TFrontplattenRecord r;
        r.Width = 300;
        r.Height = 200;
        for (int i = 0; i < seiten; ++i)
            r.Seiten << QString::number(i + 1);
        const QByteArray daten = StreamBytes([&](TWriter& w) { WriteFrontplattenRecord(w, r); });
        if (seiten > MaxFrontplatten) {
            // The number has to be checked before tabs are made, as the window must still have its
            // single tab after the error.
            EXPECT_THROW(lies(daten, 44), EReadError);
            EXPECT_EQ(fp->TabCount(), 1) << "a refused record leaves the window as it was";
        } else {
            ASSERT_EQ(lies(daten, 44), 0);
            EXPECT_EQ(fp->TabCount(), seiten);
            EXPECT_EQ(fp->TabCaption(seiten - 1), QString::number(seiten));
        }
    }
}

// Sets fields to values a new window lacks, writes them, and reads them into a fresh window, so
// that nothing can survive in the object itself.
TEST_F(FpPrintTest, TheRecordComesBackAsItWasWritten)
{
    fp->setGeometry(40, 50, 420, 300);
    fp->NormalSize = {40, 50, 420, 300};
    seiten(3);
    fp->TabControl1->setTabText(2, QStringLiteral("Dritte"));
    zeigeSeite(2);
    fp->TitelZeile = QStringLiteral("Prüfstand");
    fp->WillsteHelpBtn = fp->WillsteHWBtn = fp->WillsteInternalBtn = true;
    fp->WillsteCopyBtn = false;
    fp->HelpFilename = QStringLiteral("/doc/h.pdf");
    fp->SetFormShowHint(false);
    FrontplattenFarbe = qRgb(10, 20, 30);
    fp->PrintVerschiebung = {3, 4};
    fp->PrintDlgVerschiebung = {-5, 6};
    fp->PrintZoomPos = 120;
    fp->PrintZoom = PrintZoomAusPosition(120);
    fp->Headline = QStringLiteral("Überschrift");
    // The empty line in the middle must come back as a line of its own; a reader or writer that
    // skips empty text would return two lines.
    fp->Kommentar = {QStringLiteral("eins"), QString(), QStringLiteral("drei")};
    fp->PrinterInt = 2;
    fp->PrinterOrient = 1;
    fp->ToolbarMode = tm_Auto;
    fp->SetWebPublishMode(1);
    fp->WebRefresh = 12;
    fp->WebServerProgramm = QStringLiteral("/opt/tsweb");
    const QByteArray daten = StreamBytes([&](TWriter& w) { fp->WriteToStream(w); });

    fp = std::make_unique<TFrontplatte>();
    ASSERT_EQ(lies(daten, 44), 0);
    EXPECT_EQ(fp->NormalSize, (TRect{40, 50, 420, 300}));
    EXPECT_EQ(fp->TitelZeile, QStringLiteral("Prüfstand"));
    EXPECT_EQ(fp->windowTitle(), QStringLiteral("Prüfstand"));
    EXPECT_EQ(fp->TabCount(), 3);
    EXPECT_EQ(fp->TabCaption(2), QStringLiteral("Dritte"));
    // The active tab has to arrive in two places, the tab bar and MainModul, which would otherwise
    // act on a different page from the one shown.
    EXPECT_EQ(fp->TabIndex(), 2);
    EXPECT_EQ(fp->MainModul->AktiveFrontplatte(), 2);
    EXPECT_TRUE(fp->WillsteHelpBtn && fp->WillsteHWBtn && fp->WillsteInternalBtn);
    EXPECT_FALSE(fp->WillsteCopyBtn);
    EXPECT_EQ(fp->HelpFilename, QStringLiteral("/doc/h.pdf"));
    EXPECT_FALSE(fp->FormShowHint());
    EXPECT_EQ(FrontplattenFarbe, qRgb(10, 20, 30));
    EXPECT_EQ(fp->PrintVerschiebung, QPoint(3, 4));
    EXPECT_EQ(fp->PrintDlgVerschiebung, QPoint(-5, 6));
    EXPECT_EQ(fp->PrintZoomPos, 120);
    EXPECT_DOUBLE_EQ(fp->PrintZoom, PrintZoomAusPosition(120));
    EXPECT_EQ(fp->Headline, QStringLiteral("Überschrift"));
    EXPECT_EQ(fp->Kommentar, (QStringList{QStringLiteral("eins"), QString(), QStringLiteral("drei")}));
    EXPECT_EQ(fp->PrinterInt, 2);
    EXPECT_EQ(fp->PrinterOrient, 1);
    EXPECT_EQ(fp->ToolbarMode, tm_Auto);
    EXPECT_EQ(fp->WebPublishMode(), 1);
    EXPECT_EQ(fp->WebRefresh, 12);
    EXPECT_EQ(fp->WebServerProgramm, QStringLiteral("/opt/tsweb"));
}

// The title has 60 characters and is cut to the 50 of its field. Its first letter has no place in
// the code page and becomes "?", still one byte, so the cut counts alike in characters and bytes.
TEST_F(FpPrintTest, TheTitleIsStoredAsFiftyAnsiCharacters)
{
    fp->TitelZeile = QStringLiteral("Ł") + QString(59, QLatin1Char('x'));
    const QByteArray daten = StreamBytes([&](TWriter& w) { fp->WriteToStream(w); });
    // Guards the fixed offsets below: the length is at 8, the text from 9 to 58, and the next item
    // at 59.
    ASSERT_GT(daten.size(), 8 + 51);
    EXPECT_EQ(uint8_t(daten[8]), 50);
    EXPECT_EQ(daten.mid(9, 50), QByteArray("?") + QByteArray(49, 'x'));
    // The first item after the title: the page count.
    EXPECT_EQ(uint8_t(daten[8 + 51]), uint8_t(vaInt8));

    fp = std::make_unique<TFrontplatte>();
    ASSERT_EQ(lies(daten, 44), 0);
    EXPECT_EQ(fp->TitelZeile, QStringLiteral("?") + QString(49, QLatin1Char('x')));
}

// The reader has to take in and check the whole record before it changes the window. Otherwise a
// project that fails halfway would leave a mixture of old and new settings.
TEST_F(FpPrintTest, ABrokenRecordIsRefusedAndChangesNothing)
{
    struct Fall {
        const char* was;
        QByteArray daten;
    };
    QByteArray langerTitel = RecordBis(44);
    // Offset 8 is the title's length byte; 51 is one more than the field can hold.
    langerTitel[8] = char(51);
    // The version 2 record ends right after the title, so items of choice can be appended as the
    // start of a newer one.
    QByteArray negativ = RecordBis(2);
    negativ += StreamBytes([](TWriter& w) { w.WriteInteger(int32_t(-1)); });
    QByteArray indexDanach = RecordBis(2);
    indexDanach += StreamBytes([](TWriter& w) {
        w.WriteInteger(int32_t(1));
        w.WriteString(QStringLiteral("Eins"));
        // One page has just the index 0, so 1 is the first index out of range.
        w.WriteInteger(int32_t(1));
    });
    const Fall faelle[] = {{"title length", langerTitel},
                           {"page count", negativ},
                           {"tab index", indexDanach},
                           {"cut short", RecordBis(44).left(70)}};
    for (const Fall& f : faelle) {
        fp = std::make_unique<TFrontplatte>();
        fp->TitelZeile = QStringLiteral("bleibt");
        fp->PrintZoomPos = 77;
        EXPECT_THROW(lies(f.daten, 44), EReadError) << f.was;
        EXPECT_EQ(fp->TitelZeile, QStringLiteral("bleibt")) << f.was;
        EXPECT_EQ(fp->TabCount(), 1) << f.was;
        EXPECT_EQ(fp->PrintZoomPos, 77) << f.was;
    }
}

// The picture is scaled so the window fits the page, then by the zoom; the preview centres it
// and leaves its place for the printer.
TEST(FrontplattenBild, FitsThePageAndKeepsThePreviewsPlace)
{
    // On the page the scale is the smaller of 1000 / 100 = 10 and 1400 / 50 = 28. The picture
    // becomes 1000 x 500, which is why (995, 495) is red and (500, 505) white.
    QImage bild(100, 50, QImage::Format_RGB32);
    bild.fill(Qt::red);
    QImage seite(1000, 1400, QImage::Format_RGB32);
    seite.fill(Qt::white);
    QPoint verschiebung, dlg;
    {
        QPainter p(&seite);
        ZeichneFrontplattenBild(p, bild, QSize(100, 50), seite.size(), false, 1.0, true, verschiebung, dlg,
                                QString(), {QStringLiteral("Zeile")});
    }
    EXPECT_EQ(seite.pixel(995, 495), qRgb(255, 0, 0));
    EXPECT_EQ(seite.pixel(500, 505), qRgb(255, 255, 255));
    EXPECT_EQ(dlg, QPoint()); // printing moves nothing

    QImage box(200, 280, QImage::Format_RGB32);
    // Black at first, so that a white pixel later proves that the preview clears its box itself.
    box.fill(Qt::black);
    {
        QPainter p(&box);
        ZeichneFrontplattenBild(p, bild, QSize(100, 50), box.size(), true, 1.0, true, verschiebung, dlg,
                                QStringLiteral("Titel"), {});
    }
    // The scale is 2 here and the picture 200 x 100, centred at (280 - 100) / 2 = 90 from the top.
    // dlg holds that in preview pixels; verschiebung holds it divided by the scale, 45, so that it
    // does not depend on the size of box or page.
    EXPECT_EQ(verschiebung, QPoint(0, 45));
    EXPECT_EQ(dlg, QPoint(0, 90));
    EXPECT_EQ(box.pixel(100, 140), qRgb(255, 0, 0));
    EXPECT_EQ(box.pixel(100, 10), qRgb(255, 255, 255)); // the box is white first

    // Not centred: the dialog's offset, at half the zoom.
    dlg = QPoint(20, 30);
    {
        QPainter p(&box);
        ZeichneFrontplattenBild(p, bild, QSize(100, 50), box.size(), true, 0.5, false, verschiebung, dlg, QString(),
                                {});
    }
    // Half the zoom makes the scale 2 * 0.5 = 1, so both offsets are equal and the picture starts
    // at exactly (20, 30).
    EXPECT_EQ(verschiebung, QPoint(20, 30));
    EXPECT_EQ(box.pixel(21, 31), qRgb(255, 0, 0));
    EXPECT_EQ(box.pixel(19, 31), qRgb(255, 255, 255));
}

TEST_F(FpPrintTest, PrintingFromThePreviewGivesOnePdfPageWithThePanel)
{
    element(0, {20, 20, 120, 60});
    fp->show();
    // Has to come before the print, as it directs the output to the file whose pages are counted
    // below.
    const QString pdf = druckNachPdf();
    PanelWhenModal<TPreviewDlg>([this](TPreviewDlg* d) {
        // fp->Dlg points to the preview just while it is open and is null again afterwards; code
        // that uses it must allow for both.
        EXPECT_EQ(fp->Dlg, d);
        EXPECT_TRUE(d->CB_SW->isHidden());
        EXPECT_TRUE(d->cb_Hintergrund->isHidden());
        d->HeadlineEdit->setText(QStringLiteral("Anlage 3"));
        // mrYes ends the preview with printing, and takes over the caption typed here as well.
        d->done(mrYes);
    });
    fp->PrintBtnClick();
    EXPECT_EQ(fp->Dlg, nullptr);
    // The picture of the window taken for the preview has to be released again; it is as large as
    // the window.
    EXPECT_TRUE(fp->FormImage.isNull());
    EXPECT_EQ(fp->Headline, QStringLiteral("Anlage 3"));
    EXPECT_EQ(PdfSeiten(pdf), 1);
    QFile f(pdf);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().contains("/Subtype /Image")); // the panel's picture
}

// Goes through three endings: cancel, cancel after confirming the caption dialog, and OK. Settings
// differ in when they are taken: some at the end of the preview, some at once.
TEST_F(FpPrintTest, CancellingThePreviewKeepsItsSettings)
{
    fp->show();
    fp->Headline = QStringLiteral("vorher");
    PanelWhenModal<TPreviewDlg>([](TPreviewDlg* d) {
        // Moving the slider changes fp->PrintZoom immediately through the dialog's event, while
        // PrintZoomPos waits for OK. After Cancel the two therefore disagree: position 100, zoom
        // 0.1.
        d->ZoomScroller->setValue(200);
        d->CB_Mitte->setChecked(false);
        d->SetOrientation(1);
        d->Verschiebung = QPoint(33, 44);
        d->HeadlineEdit->setText(QStringLiteral("neu"));
        d->Memo1->setPlainText(QStringLiteral("Zeile 1\nZeile 2"));
        d->done(mrCancel);
    });
    fp->PrintBtnClick();
    EXPECT_EQ(fp->PrintZoomPos, 100);
    EXPECT_TRUE(fp->PrintMittig);
    EXPECT_EQ(fp->PrinterOrient, 0);
    // Taken over by the dialog's events as they happened.
    EXPECT_DOUBLE_EQ(fp->PrintZoom, 0.1);
    // Typed but never confirmed in the caption dialog.
    EXPECT_EQ(fp->Headline, QStringLiteral("vorher"));
    EXPECT_TRUE(fp->Kommentar.isEmpty());

    // Confirming the caption dialog takes the caption over at once.
    PanelWhenModal<TPreviewDlg>([](TPreviewDlg* d) {
        // Armed from inside the first callback, because TextBtnClick opens a second modal dialog
        // on top of the preview and does not return before that one is closed.
        PanelWhenModal<TprTextDlg>([](TprTextDlg* t) {
            t->HeadlineEdit->setText(QStringLiteral("neu"));
            t->Memo1->setPlainText(QStringLiteral("Zeile 1\nZeile 2"));
            t->OKBtn->click();
        });
        d->TextBtnClick();
        // The preview is cancelled, yet the caption stays: the inner dialog's OK had already
        // stored it in the window.
        d->done(mrCancel);
    });
    fp->PrintBtnClick();
    EXPECT_EQ(fp->Headline, QStringLiteral("neu"));
    EXPECT_EQ(fp->Kommentar, (QStringList{QStringLiteral("Zeile 1"), QStringLiteral("Zeile 2")}));

    PanelWhenModal<TPreviewDlg>([](TPreviewDlg* d) {
        d->ZoomScroller->setValue(0);
        d->CB_Mitte->setChecked(false);
        d->Verschiebung = QPoint(33, 44);
        // With OK, position, centring and the preview's offset are taken over, and position 0
        // gives the largest zoom, 10.
        d->done(mrOk);
    });
    fp->PrintBtnClick();
    EXPECT_EQ(fp->PrintZoomPos, 0);
    EXPECT_DOUBLE_EQ(fp->PrintZoom, 10.0);
    EXPECT_FALSE(fp->PrintMittig);
    EXPECT_EQ(fp->PrintDlgVerschiebung, QPoint(33, 44));
}

TEST_F(FpPrintTest, CopyingPutsTheWindowOnTheClipboardAndFoldsTheToolbar)
{
    element(0, {20, 20, 120, 60});
    fp->show();
    fp->CopyBtnClick();
    const QImage bild = QGuiApplication::clipboard()->image();
    // The picture is in device pixels, so on a screen with a scale factor it is larger than the
    // window's logical size.
    EXPECT_EQ(bild.size(), fp->size() * fp->devicePixelRatio());
    // Copying folds the toolbar to 2 pixels; the timer opens it to 25 again. The handler is called
    // directly so that the test need not wait for the timer.
    EXPECT_EQ(fp->NewToolPanel->height(), 2);
    EXPECT_TRUE(fp->FormImage.isNull());
    fp->Timer1Timer();
    EXPECT_EQ(fp->NewToolPanel->height(), 25);
}

// With TESSEL_SCREENSHOT_DIR set, the window with a few elements is saved there as pictures, in
// edit and in run mode, and printed into a PDF file.
TEST_F(FpPrintTest, Screenshot)
{
    const QString ziel = qEnvironmentVariable("TESSEL_SCREENSHOT_DIR");
    // Writes files, so it is skipped unless a target directory is named in the environment.
    if (ziel.isEmpty())
        GTEST_SKIP() << "TESSEL_SCREENSHOT_DIR not set";
    const QDir aus(ziel);
    seiten(3);
    fp->TabControl1->setTabText(0, QStringLiteral("Kessel"));
    for (QRect g : {QRect(24, 24, 96, 48), QRect(144, 24, 64, 64), QRect(24, 112, 184, 32), QRect(240, 48, 120, 120)})
        element(0, g)->SetHintergrundfarbe(qRgb(0xF0, 0xF0, 0xF0));
    element(1, {30, 30, 80, 40});
    RasterSichtbar = true;
    fp->SB_ZeichneRaster->setChecked(true);
    fp->show();
    zeigeSeite(0);
    // Selects an element for the edit picture; it is deselected before the run picture.
    fp->MainModul->select(1);
    // Keeps the event loop running for a moment, so that pending layout and paint events are done
    // before the window is grabbed.
    QTest::qWait(50);
    EXPECT_TRUE(fp->grab().save(aus.filePath(QStringLiteral("frontplatte-edit.png"))));
    fp->MainModul->Deselect(-1);
    SimLaeuft = true;
    fp->SetSimulieren(true);
    QTest::qWait(50);
    EXPECT_TRUE(fp->grab().save(aus.filePath(QStringLiteral("frontplatte-run.png"))));
    fp->Headline = QStringLiteral("Kessel 3");
    fp->Kommentar = {QStringLiteral("Prüfung vom Montag"), QStringLiteral("zweite Zeile")};
    fp->PrintVerschiebung = QPoint(40, 60);
    const QString pdf = aus.filePath(QStringLiteral("frontplatte.pdf"));
    // Called with the printer before the job, so the output goes to a file and not to a device.
    fp->OnDruckerEinrichten = [pdf](QPrinter& p) {
        p.setOutputFormat(QPrinter::PdfFormat);
        p.setOutputFileName(pdf);
    };
    // Prints through the window's message handler, with the caption, comment and offset set above.
    // No preview callback is armed on this path, so nothing here would close a modal dialog.
    fp->wm_FPActivate(FrontplatteDruckenBit | 1);
    EXPECT_EQ(PdfSeiten(pdf), 1);
}

} // namespace
