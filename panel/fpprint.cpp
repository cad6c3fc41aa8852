/*
 * Writes a front-panel window's bounds, title, pages, options and print settings as a binary
 * record, reads them back, and draws the window's captured picture on a preview or a printer page.
 * Loading has two stages: RecordLesen fills and checks a separate record, then RecordAnwenden
 * changes the window. Writer and reader have to agree item by item, because the order of calls is
 * the format. For printing, GetFormImage has to run first; the preview then works out zoom and
 * offset, and DruckeFormImage prints with those same members.
 */
#include "panel/fpprint.h"

#include "base/publics.h"
#include "base/typedstream.h"
#include "panel/fpshared.h"
#include "core/ui/druckerwahl.h"
#include "panel/frontplatte.h"
#include "panel/previewdlg.h"
#include "panel/storedcolor.h"
#include "platform/ansicodepage.h"
#include "platform/winpath.h"

#include <QCheckBox>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QLayout>
#include <QLineEdit>
#include <QPageLayout>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QPrinterInfo>
#include <QScreen>
#include <QSignalBlocker>
#include <QSlider>
#include <QtEndian>
#include <cmath>

namespace {

constexpr int fppTitelLaenge = 50;

// Two bytes, low byte first on every host, so -2 is stored as FE FF. The reading overload below is
// its mirror.
void fppRaw16(TWriter& W, int16_t v)
{
    const int16_t le = qToLittleEndian(v);
    W.Write(&le, 2);
}

int16_t fppRaw16(TReader& R)
{
    int16_t v = 0;
    R.Read(&v, 2);
    return qFromLittleEndian(v);
}

[[noreturn]] void fppUngueltig() { throw EReadError(QString::fromUtf8(SInvalidPropertyValue)); }

// Clamps before narrowing: 40000 becomes 32767, where a bare cast would give -25536 and put the
// window far off to the left.
int16_t fppKappen(int v) { return int16_t(std::clamp(v, int(INT16_MIN), int(INT16_MAX))); }

// Halves round away from zero: 2.5 gives 3 and -2.5 gives -3.
int fppRund(double x) { return int(std::lround(x)); }

} // namespace

// ReadFrontplattenRecord reads in this same order. A new item belongs at the end, with a higher
// version tested in the reader, or older files would be read out of step.
void WriteFrontplattenRecord(TWriter& W, const TFrontplattenRecord& R)
{
    fppRaw16(W, R.Left);
    fppRaw16(W, R.Top);
    fppRaw16(W, R.Width);
    fppRaw16(W, R.Height);
    // A length byte and 50 characters of the ANSI code page; what is beyond the text means nothing.
    unsigned char titel[1 + fppTitelLaenge] = {};
    // Cut after the conversion, because the limit counts bytes in the ANSI code page and not
    // QString characters. This also keeps the copy inside the buffer.
    const QByteArray ansi = platform::toAnsi(R.Titel).left(fppTitelLaenge);
    titel[0] = uint8_t(ansi.size());
    std::copy(ansi.begin(), ansi.end(), titel + 1);
    // Always 51 bytes, however short the title; the zero fill makes equal titles give equal bytes.
    W.Write(titel, sizeof titel);

    // The count goes first, since the reader needs it to know how many strings follow.
    W.WriteInteger(int32_t(R.Seiten.size()));
    for (const QString& s : R.Seiten)
        W.WriteString(s);
    W.WriteInteger(R.TabIndex);
    for (bool b : {R.WillsteDlgBtn, R.WillsteOpenBtn, R.WillsteSaveBtn, R.WillsteHelpBtn, R.WillsteToolTitel,
                   R.WillsteSkalierbar, R.WillsteAutoSave})
        W.WriteBoolean(b);
    W.WriteString(R.HelpFilename);
    W.WriteBoolean(R.ShowHint);
    W.WriteBoolean(R.WillsteHintBtn);
    W.WriteBoolean(R.WillstePrintBtn);
    W.WriteBoolean(R.WillsteCopyBtn);
    W.WriteString(R.IconFilename);
    W.WriteBoolean(R.WillsteHWBtn);
    const int32_t farbe = qToLittleEndian(R.Farbe);
    W.Write(&farbe, 4);

    W.WriteBoolean(R.WillsteInternalBtn);
    // The print settings write their own items here, between WillsteInternalBtn and ToolbarMode;
    // DruckBlockLesen takes them up at the same place.
    R.DruckBlockSchreiben(W);
    W.WriteInteger(R.ToolbarMode);

    W.WriteString(R.WebServerProgramm);
    W.WriteInteger(R.WebPublishMode);
    W.WriteInteger(R.WebRefresh);

    W.WriteInteger(R.WindowState);
    W.WriteBoolean(R.FullScreen);
}

// Older versions end early or lack items in the middle: below 3 only bounds and title exist, below
// 40 the record stops after the colour, below 43 the three web items are missing, below 44 the
// window state and full-screen flag. Items neither read nor set here keep what Rec held on entry.
void ReadFrontplattenRecord(TReader& R, uint8_t Version, TFrontplattenRecord& Rec)
{
    Rec.Left = fppRaw16(R);
    Rec.Top = fppRaw16(R);
    Rec.Width = fppRaw16(R);
    Rec.Height = fppRaw16(R);
    unsigned char titel[1 + fppTitelLaenge];
    R.Read(titel, sizeof titel);
    // This has to precede the conversion: a length byte of 200 would make fromAnsi read beyond the
    // 51 bytes of the buffer.
    if (titel[0] > fppTitelLaenge)
        fppUngueltig();
    Rec.Titel = platform::fromAnsi(reinterpret_cast<const char*>(titel + 1), titel[0]);

    // These are fixed values, not the window's own. The print block, WillsteInternalBtn, the web
    // items and the window state are left as the caller filled them.
    if (Version < 3) {
        Rec.Seiten.clear();
        Rec.TabIndex = 0;
        Rec.WillsteDlgBtn = Rec.WillsteOpenBtn = Rec.WillsteSaveBtn = Rec.WillsteHelpBtn = false;
        Rec.WillsteToolTitel = Rec.WillsteHintBtn = Rec.WillstePrintBtn = Rec.WillsteCopyBtn = false;
        Rec.WillsteHWBtn = false;
        Rec.WillsteSkalierbar = Rec.WillsteAutoSave = true;
        Rec.ToolbarMode = 0;
        Rec.HelpFilename.clear();
        Rec.ShowHint = true;
        Rec.IconFilename.clear();
        Rec.Farbe = 14215660;
        return;
    }
    const int32_t n = R.ReadInteger();
    // Checked before the loop, so a damaged count cannot drive a huge number of string reads.
    if (n < 0 || n > MaxFrontplatten)
        fppUngueltig();
    Rec.Seiten.clear();
    for (int32_t i = 0; i < n; ++i)
        Rec.Seiten << R.ReadString();
    // With no pages the upper bound is still 1, so index 0 passes, matching the single page
    // RecordAnwenden then creates. With three pages, -1 to 2 pass.
    Rec.TabIndex = R.ReadInteger();
    // -1 (no tab selected) shows the first page; anything else must name a page.
    if (Rec.TabIndex < -1 || Rec.TabIndex >= std::max<int32_t>(n, 1))
        fppUngueltig();
    // The pointers stand in the order of the writer's list; swapping two would silently swap their
    // options.
    for (bool* b : {&Rec.WillsteDlgBtn, &Rec.WillsteOpenBtn, &Rec.WillsteSaveBtn, &Rec.WillsteHelpBtn,
                    &Rec.WillsteToolTitel, &Rec.WillsteSkalierbar, &Rec.WillsteAutoSave})
        *b = R.ReadBoolean();
    Rec.HelpFilename = R.ReadString();
    Rec.ShowHint = R.ReadBoolean();
    Rec.WillsteHintBtn = R.ReadBoolean();
    Rec.WillstePrintBtn = R.ReadBoolean();
    Rec.WillsteCopyBtn = R.ReadBoolean();
    Rec.IconFilename = R.ReadString();
    Rec.WillsteHWBtn = R.ReadBoolean();
    int32_t farbe = 0;
    R.Read(&farbe, 4);
    Rec.Farbe = qFromLittleEndian(farbe);
    if (Version < 40) {
        Rec.WillsteInternalBtn = false;
        return;
    }
    Rec.WillsteInternalBtn = R.ReadBoolean();
    Rec.DruckBlockLesen(R);
    Rec.ToolbarMode = R.ReadInteger();
    if (Version < 43) {
        Rec.WebServerProgramm =
            platform::resolveWinPath(platform::programDir(), QStringLiteral("TSWebServer\\TSWebServer10.exe"));
        Rec.WebPublishMode = 0;
        Rec.WebRefresh = 5;
    } else {
        Rec.WebServerProgramm = R.ReadString();
        Rec.WebPublishMode = R.ReadInteger();
        Rec.WebRefresh = R.ReadInteger();
    }
    if (Version < 44) {
        Rec.WindowState = 0;
        Rec.FullScreen = false;
        return;
    }
    Rec.WindowState = R.ReadInteger();
    Rec.FullScreen = R.ReadBoolean();
}

// The scale is logarithmic, so equal slider steps multiply the zoom by equal factors: position 50
// gives about 3.16, position 150 about 0.316.
double PrintZoomAusPosition(int32_t Position) { return std::pow(10.0, (100 - Position) / 100.0); }

// PrintVerschiebung is in unscaled picture pixels, DlgVerschiebung in pixels of the preview box.
// That is why an offset found in the small box also fits a printer page of much higher resolution.
// With Vorschau false, PrintMittig is ignored and neither offset is changed.
void ZeichneFrontplattenBild(QPainter& Canvas, const QImage& Bild, QSize Fenster, QSize Flaeche, bool Vorschau,
                             double PrintZoom, bool PrintMittig, QPoint& PrintVerschiebung, QPoint& DlgVerschiebung,
                             const QString& Headline, const QStringList& Kommentar)
{
    if (Bild.isNull() || Fenster.width() <= 0 || Fenster.height() <= 0)
        return;
    // The tighter direction decides: a window of 800 x 600 on an area of 1600 x 900 gives min(1.5,
    // 2) = 1.5, and a zoom of 0.5 makes c 0.75.
    const double d = std::min(double(Flaeche.height()) / Fenster.height(), double(Flaeche.width()) / Fenster.width());
    const double c = d * PrintZoom;
    int x0 = PrintVerschiebung.x(), y0 = PrintVerschiebung.y();
    if (Vorschau) {
        Canvas.fillRect(QRect(QPoint(0, 0), Flaeche), Qt::white);
        if (PrintMittig) {
            // The centre is worked out in picture pixels. With those numbers and an 800 x 600
            // picture, x0 = 1600 / 2 / 0.75 - 400, rounded 667, and y0 = 300.
            x0 = fppRund(Flaeche.width() / 2.0 / c - Bild.width() / 2.0);
            y0 = fppRund(Flaeche.height() / 2.0 / c - Bild.height() / 2.0);
            // Back in box pixels this is 500 and 225, leaving equal margins around the 600 x 450
            // picture. With centring switched off, a paint starts from the offset stored here.
            DlgVerschiebung = QPoint(fppRund(c * x0), fppRund(c * y0));
        } else {
            x0 = fppRund(DlgVerschiebung.x() / c);
            y0 = fppRund(DlgVerschiebung.y() / c);
        }
        PrintVerschiebung = QPoint(x0, y0);
    }
    const QRect ziel(fppRund(c * x0), fppRund(c * y0), fppRund(c * Bild.width()), fppRund(c * Bild.height()));
    // Paired with the restore at the end, so the caller's pen, font and render hints come back
    // unchanged.
    Canvas.save();
    Canvas.setRenderHint(QPainter::SmoothPixmapTransform);
    Canvas.drawImage(ziel, Bild);

    Canvas.setPen(Qt::black);
    if (!Headline.isEmpty()) {
        QFont f(QStringLiteral("Arial"));
        f.setBold(true);
        // Text scales with the picture. Qt needs a pixel size above zero, and a small c would
        // round to 0.
        f.setPixelSize(std::max(1, fppRund(c * 20)));
        Canvas.setFont(f);
        // Metrics are taken for the painter's own device, as a printer measures text differently
        // from the screen.
        const QFontMetrics fm(f, Canvas.device());
        const int hoehe = fm.height();
        const int breite = fm.horizontalAdvance(Headline);
        // The headline's top lies one and a half line heights above the picture, leaving half a
        // line free. drawText expects the baseline, hence the added ascent.
        const int oben = ziel.top() - fppRund(1.5 * hoehe);
        Canvas.drawText(ziel.left() + (ziel.width() - breite) / 2, oben + fm.ascent(), Headline);
    }
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(std::max(1, fppRund(c * 12)));
    Canvas.setFont(f);
    const QFontMetrics fm(f, Canvas.device());
    for (qsizetype i = 0; i < Kommentar.size(); ++i) {
        // The first line starts one line height below the picture, the second two, and so on.
        const int y = fppRund(c * (y0 + Bild.height()) + double(i + 1) * fm.height());
        Canvas.drawText(ziel.left(), y + fm.ascent(), Kommentar[i]);
    }
    Canvas.restore();
}

// The window's part ----------------------------------------------------------------------------

// The window's options as the record holds them: what is written, and the defaults a record of an
// older version keeps for the items it lacks.
void TFrontplatte::RecordOptionenEintragen(TFrontplattenRecord& r) const
{
    r.WillsteDlgBtn = WillsteDlgBtn;
    r.WillsteOpenBtn = WillsteOpenBtn;
    r.WillsteSaveBtn = WillsteSaveBtn;
    r.WillsteHelpBtn = WillsteHelpBtn;
    r.WillsteToolTitel = WillsteToolTitel;
    r.WillsteSkalierbar = WillsteSkalierbar;
    r.WillsteAutoSave = WillsteAutoSave;
    r.HelpFilename = HelpFilename;
    r.ShowHint = fShowHint;
    r.WillsteHintBtn = WillsteHintBtn;
    r.WillstePrintBtn = WillstePrintBtn;
    r.WillsteCopyBtn = WillsteCopyBtn;
    r.IconFilename = fIconFilename;
    r.WillsteHWBtn = WillsteHWBtn;
    r.Farbe = ColorToStored(FrontplattenFarbe);
    r.WillsteInternalBtn = WillsteInternalBtn;
    // Assigns just the shared base part, so all print settings go over at once; RecordAnwenden
    // does the same in the other direction.
    static_cast<TDruckEinstellungen&>(r) = *this;
    r.ToolbarMode = ToolbarMode;
    r.WebServerProgramm = WebServerProgramm;
    r.WebPublishMode = fWebPublishMode;
    r.WebRefresh = WebRefresh;
    r.WindowState = FensterZustand();
    r.FullScreen = FullScreen;
}

void TFrontplatte::WriteToStream(TWriter& W)
{
    TFrontplattenRecord r;
    RecordFuellen(r);
    WriteFrontplattenRecord(W, r);
}

// Page captions are appended, so r has to arrive with an empty page list.
void TFrontplatte::RecordFuellen(TFrontplattenRecord& r) const
{
    const QRect g = AussenGeometrie();
    r.Left = fppKappen(g.x());
    r.Top = fppKappen(g.y());
    r.Width = fppKappen(g.width());
    r.Height = fppKappen(g.height());
    r.Titel = TitelZeile;
    for (int i = 0; i < TabCount(); ++i)
        r.Seiten << TabCaption(i);
    r.TabIndex = TabIndex();
    RecordOptionenEintragen(r);
}

void TFrontplatte::ReadFromStream(TReader& R, uint8_t Version)
{
    // Read the whole record first: one that breaks off leaves the window as it was.
    TFrontplattenRecord r;
    RecordLesen(R, Version, r);
    RecordAnwenden(r);
}

void TFrontplatte::RecordLesen(TReader& R, uint8_t Version, TFrontplattenRecord& Rec) const
{
    // Has to come before the read, which leaves items untouched that an older version lacks.
    RecordOptionenEintragen(Rec);
    ReadFrontplattenRecord(R, Version, Rec);
    // A window larger than the screen area shows nothing more, only costs its backing store.
    if (const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen()) {
        const QSize platz = s->availableVirtualSize();
        Rec.Width = int16_t(std::min<int>(Rec.Width, platz.width()));
        Rec.Height = int16_t(std::min<int>(Rec.Height, platz.height()));
    }
}

// Expects a record that has already been checked. Tabs are rebuilt before the index is set, and
// the bounds are set before the window state.
void TFrontplatte::RecordAnwenden(const TFrontplattenRecord& r)
{
    SetzeAussenGeometrie({r.Left, r.Top, r.Width, r.Height});
    // Here NormalSize carries width and height in Right and Bottom; ReadWindowOptions relies on
    // the same convention.
    NormalSize = {r.Left, r.Top, r.Width, r.Height};
    TitelZeile = r.Titel;
    setWindowTitle(TitelZeile);
    MainModul->Bezeichner = TitelZeile;
    HauptBezeichner = TitelZeile;
    AlleTabsEntfernen();
    if (r.Seiten.isEmpty())
        AddTab(MainModul->GetNewTabName());
    TabsAnfuegen(r.Seiten.size(), [&r](qsizetype i) { return r.Seiten[i]; });
    // An index of -1 becomes the first page.
    SetTabIndex(std::max(r.TabIndex, 0));
    WillsteDlgBtn = r.WillsteDlgBtn;
    WillsteOpenBtn = r.WillsteOpenBtn;
    WillsteSaveBtn = r.WillsteSaveBtn;
    WillsteHelpBtn = r.WillsteHelpBtn;
    WillsteToolTitel = r.WillsteToolTitel;
    WillsteSkalierbar = r.WillsteSkalierbar;
    WillsteAutoSave = r.WillsteAutoSave;
    HelpFilename = r.HelpFilename;
    SetFormShowHint(r.ShowHint);
    WillsteHintBtn = r.WillsteHintBtn;
    WillstePrintBtn = r.WillstePrintBtn;
    WillsteCopyBtn = r.WillsteCopyBtn;
    SetIconFilename(r.IconFilename);
    WillsteHWBtn = r.WillsteHWBtn;
    FrontplattenFarbe = ColorFromStored(r.Farbe);
    WillsteInternalBtn = r.WillsteInternalBtn;
    static_cast<TDruckEinstellungen&>(*this) = r;
    // Unknown ordinals take the value a new window has.
    ToolbarMode = r.ToolbarMode >= tm_open && r.ToolbarMode <= tm_Closed ? TToolbarMode(r.ToolbarMode) : tm_open;
    WebServerProgramm = r.WebServerProgramm;
    SetWebPublishMode(r.WebPublishMode >= 0 && r.WebPublishMode <= 2 ? r.WebPublishMode : 0);
    WebRefresh = r.WebRefresh;
    SetzeFensterZustand(r.WindowState >= 0 && r.WindowState <= 2 ? r.WindowState : 0);
    FullScreen = r.FullScreen;

    // The elements were read before this record: those of the other pages go out of sight now.
    if (AktiverDesigner == MainModul || !AktiverDesigner)
        MainModul->setAktiveFrontPlatte(TabIndex());
    TabControl1Change();
    SetSimulieren(fSimulieren);
    AktiviereDesigner(AktiverDesigner ? AktiverDesigner.data() : MainModul);
}

// activate() applies the new tool panel height at once instead of waiting for the event loop, and
// HiddenPanel is out of sight only while the picture is taken.
void TFrontplatte::GetFormImage()
{
    NewToolPanel->setFixedHeight(2);
    if (layout())
        layout()->activate();
    HiddenPanel->hide();
    FormImage = grab().toImage();
    HiddenPanel->show();
}

// Afterwards DruckeFormImage returns false and the preview draws nothing until a new capture.
void TFrontplatte::FreeFormImage() { FormImage = QImage(); }

// The leading :: is needed, because this method's name hides the free function.
void TFrontplatte::DruckerWaehlen(QPrinter& Drucker) const
{
    ::DruckerWaehlen(Drucker, PrinterInt, PrinterOrient);
}

// False means there is no picture, printing did not start, or the painter could not finish.
bool TFrontplatte::DruckeFormImage()
{
    if (FormImage.isNull())
        return false;
    QPrinter drucker(QPrinter::HighResolution);
    DruckerWaehlen(drucker);
    drucker.setDocName(QStringLiteral("FPL"));
    // Runs after the printer is chosen and before painting begins, while page settings can still
    // be changed.
    if (OnDruckerEinrichten)
        OnDruckerEinrichten(drucker);
    QPainter p;
    if (!DruckBeginnen(p, drucker, this))
        return false;
    const QSize seite(p.device()->width(), p.device()->height());
    ZeichneFrontplattenBild(p, FormImage, AussenGeometrie().size(), seite, false, PrintZoom, PrintMittig,
                            PrintVerschiebung, PrintDlgVerschiebung, Headline, Kommentar);
    return p.end();
}

void TFrontplatte::DruckVorschau()
{
    TPreviewDlg dlg(this);
    // Points to a local object, so it has to be cleared before this method returns.
    Dlg = &dlg;
    dlg.EinstellungenZeigen(*this);
    // Neither changes how a panel is drawn.
    dlg.CB_SW->hide();
    dlg.cb_Hintergrund->hide();
    PrintZoom = PrintZoomAusPosition(dlg.ZoomScroller->value());
    const QSize fenster = AussenGeometrie().size();
    // Zoom and centring are read at each paint, so changes show with the next repaint. Each paint
    // also updates PrintVerschiebung.
    dlg.fOnPaint = [this, &dlg, fenster](QPainter& p, QSize box) {
        // The box centres on itself, so the offset it keeps is that of its own "centre".
        ZeichneFrontplattenBild(p, FormImage, fenster, box, true, PrintZoom, dlg.CB_Mitte->isChecked(),
                                PrintVerschiebung, dlg.Verschiebung, Headline, Kommentar);
    };
    dlg.fOnBeschriftungChange = [this, &dlg] {
        Headline = dlg.HeadlineEdit->text();
        Kommentar = dlg.Kommentar();
    };
    dlg.fOnZoomChange = [this, &dlg] { PrintZoom = PrintZoomAusPosition(dlg.ZoomScroller->value()); };

    const int ergebnis = dlg.exec();
    // Both results take over the dialog's settings; mrYes also prints, further down, once the
    // dialog's pointer and callbacks are cleared.
    if (ergebnis == mrOk || ergebnis == mrYes)
        dlg.EinstellungenUebernehmen(*this);
    // The callbacks refer to dlg, so they are dropped before it goes out of scope.
    dlg.fOnPaint = nullptr;
    dlg.fOnBeschriftungChange = nullptr;
    dlg.fOnZoomChange = nullptr;
    Dlg = nullptr;
    if (ergebnis == mrYes)
        DruckeFormImage();
}
