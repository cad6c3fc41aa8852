/*
 * Plots Y over X with one point for each pixel column of the plot area, inside a panel element
 * with menu, hotkeys, dialog, record and settings. XYKurve owns the points, HasteMW refers to the
 * slots of columns that have a value, and KurvenUpdate lists those slots in the curve that Graf
 * draws. ReplaceKurvenPunkt brings a value in, and calls Reset first when the number of columns no
 * longer fits. The range setters only store the limits; Reset or bereichZeigen then hands them to
 * Graf and repaints.
 */
#include "panel/recorders/fpxy.h"

#include "base/hotkey.h"
#include "base/propdialog.h"
#include "base/proprows.h"
#include "base/translate.h"
#include "base/typedstream.h"
#include "panel/design.h"
#include "panel/elementklassen.h"
#include "panel/recorders/graf.h"
#include "panel/recorders/kommentar.h"
#include "panel/recorders/kurve.h"
#include "panel/recorders/raster.h"
#include "panel/recorders/rohwerte.h"
#include "panel/recorders/skalen.h"
#include "panel/storedcolor.h"
#include "platform/inifile.h"

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QDateTime>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QResizeEvent>
#include <algorithm>
#include <cmath>

namespace {

// The position marker: a yellow circle.
class FpxyMarker : public QWidget {
public:
    explicit FpxyMarker(QWidget* parent) : QWidget(parent)
    {
        // The marker lies above the plot area and would otherwise catch mouse events meant for
        // what is below it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setGeometry(0, 0, 8, 8);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::black);
        p.setBrush(Qt::yellow);
        // Half a pixel inwards the outline fits whole: at 8 by 8 the ellipse runs from 0.5 to 7.5,
        // and a pen one pixel wide covers 0 to 8.
        p.drawEllipse(QRectF(0.5, 0.5, width() - 1, height() - 1));
    }
};

// A limit as the record keeps it; empty when the 48-bit format cannot hold it.
std::optional<long double> fpxyGrenze(long double x)
{
    // The way there and back rounds x to a value the record can hold, so a limit does not shift
    // when it is written and read again.
    const std::optional<TReal48> r = Real48Aus(x);
    if (!r)
        return std::nullopt;
    return Real48Wert(*r);
}

const TElementZeile fpxyElemente[] = {{"TFPXY", &TKlassenRegister<TFP_Element, TDesign*>::Neu<TFPXY>}};

} // namespace

void RegisterFPXY() { ElementKlassen().Register(fpxyElemente); }

TFPXY::TFPXY(QWidget* AOwner) : TFP_Element(AOwner)
{
    PopupMenu = new QMenu(this);
    const struct {
        QString Text;
        int Tag;
    } punkte[] = {
        {QStringLiteral("Reset"), 1},
        {QString(), 0},
        {Translate(QStringLiteral("Eigenschaften")) + QStringLiteral("..."), 4},
        {QString(), 0},
        {SprachText("Drucken...", "Print...", "Imprimer..."), 2},
        {SprachText("Zwischenablage", "Clipboard", "Presse-papiers"), 3},
    };
    for (const auto& p : punkte) {
        // Tag 0 stands for a separator; the other tags are the cases of OnPopupClick.
        if (p.Tag == 0) {
            PopupMenu->addSeparator();
            continue;
        }
        // The lambda takes its own copy of the tag, because punkte no longer exists when a menu
        // entry is chosen.
        const int tag = p.Tag;
        connect(PopupMenu->addAction(p.Text), &QAction::triggered, this, [this, tag] { OnPopupClick(tag); });
    }
    BevelOuter = bvLowered;
    BevelWidth = 1;

    Graf = new TGraf(this);
    Graf->fOnZoomChanged = [] {};
    Graf->SetTimeMode(tmNone);
    Graf->Raster->NoZoom = true;
    Graf->neueKurve()->Farbe = QColor(255, 0, 0);
    Graf->Raster->yunten = YVon;
    Graf->Raster->yoben = YBis;
    Graf->Raster->xlinks = XVon;
    Graf->Raster->xrechts = XBis;
    Graf->xEinheit->setText(XEinheit);
    Graf->yEinheit->setText(YEinheit);
    QPalette silber = Graf->palette();
    silber.setColor(QPalette::Window, QColor(0xC0, 0xC0, 0xC0));
    Graf->setPalette(silber);
    Graf->setAutoFillBackground(true);
    // Milliseconds since the Unix epoch divided by 86400000 give days, with the time of day as the
    // fraction; 25569 then moves the zero of the day count. 43200000 ms become 0.5 and so 25569.5.
    Graf->SetStartZeit(QDateTime::currentDateTime().toMSecsSinceEpoch() / 86400000.0 + 25569.0);
    Graf->PrintZoom = 0.5L;
    Graf->PrintZoomPos = 120;
    Graf->PrintMittig = true;
    Graf->PrinterInt = -1;
    setMinimumSize(115, 92);

    // As a child of the plot area the marker is placed in that area's own pixels, which SetShape
    // relies on, and is cut off at its edge.
    Shape = new FpxyMarker(Graf->Raster);
    Shape->raise();
    TFP_Element::SetBounds(x(), y(), 320, 192);
    anordnen();
    Graf->setRange(double(XVon), double(XBis), double(YVon), double(YBis));
    SetHint(SprachText("XY-Schreiber", "XY-Plotter", "Plotteur-XY"));
    HintergrundWieFrontplatte = false;
    SetHintergrundfarbe(qRgb(255, 255, 255));

    HotKeyActions = std::make_unique<QStringList>(QStringList{QStringLiteral(" ---"), QStringLiteral("= RST"),
                                                              QStringLiteral("= ADD"), QStringLiteral("= CPY"),
                                                              QStringLiteral("= PRT")});
    for (int i = 0; i < 10; ++i) {
        auto h = std::make_unique<THotkey>();
        h->OnPressed = [this](THotkey* k) {
            // The numbers are the positions in HotKeyActions. Printing, number 4, waits for the
            // release and has no case here.
            switch (k->Action) {
            case 1: Reset(); break;
            case 2:
                // The key leaves adding to the owner of the callback and does nothing while none
                // is set.
                if (OnAdd)
                    OnAdd(this);
                break;
            case 3: Graf->CopyToClipBoard(); break;
            default: break;
            }
        };
        h->OnReleased = [this](THotkey* k) {
            if (k->Action == 4)
                Graf->PrintNow();
        };
        HotKeyList.push_back(std::move(h));
    }
}

// Points, lists, marker and menu go with the element.
TFPXY::~TFPXY() = default;

void TFPXY::resizeEvent(QResizeEvent* event)
{
    TFP_Element::resizeEvent(event);
    anordnen();
}

// Also called directly: a hidden widget gets its resize events only when it is shown, and the
// column count is the plot area's width now.
void TFPXY::anordnen()
{
    const int r = Rand();
    const QSize alt = Graf->size();
    Graf->setGeometry(r, r, std::max(width() - 2 * r, 0), std::max(height() - 2 * r, 0));
    // sendEvent returns after Graf has handled the event, so MWAnz can be asked straight away. A
    // visible Graf already gets a resize event from setGeometry when its size changes, so it may
    // see two.
    QResizeEvent e(Graf->size(), alt);
    QCoreApplication::sendEvent(Graf, &e);
}

void TFPXY::contextMenuEvent(QContextMenuEvent* event) { PopupMenu->popup(event->globalPos()); }

// The count follows the layout and can be 0, so callers fetch it anew and test it.
int TFPXY::MWAnz() const { return Graf->Display->width(); }

double TFPXY::GetXWert(int i) const
{
    const int n = MWAnz();
    if (n <= 0)
        return double(XVon);
    // With limits 0 and 10 and 200 columns, column 50 gives 2.5 and the last one, 199, gives 9.95;
    // XBis itself is not reached.
    return double(XVon + i * (XBis - XVon) / n);
}

int TFPXY::GetXIndex(double X) const
{
    const int n = MWAnz();
    // An empty or reversed range has no columns: no point is taken, nothing divides by zero.
    if (n <= 0 || !(XBis > XVon))
        return -1;
    const long double x = X;
    // Written as a negation so that NaN, which fails both comparisons, is turned away as well.
    if (!(x >= XVon && x <= XBis))
        return -1;
    // With limits 0 and 10 and 200 columns each column is 0.05 wide: 2.52 gives 50.4 and so column
    // 50. An X of 10 gives 200, one past the last column, so the caller must still compare with n.
    return int(std::nearbyint((x - XVon) / ((XBis - XVon) / n)));
}

void TFPXY::Reset()
{
    const int n = MWAnz();
    // The references are dropped before the points they refer to. The curve keeps its old pointers
    // until KurvenUpdate runs below, so nothing may draw in between.
    HasteMW.assign(size_t(std::max(n, 0)), nullptr);
    XYKurve.clear();
    for (int i = 0; i < n; ++i)
        XYKurve.push_back({GetXWert(i), 0});
    // qDeleteAll deletes the comments but leaves their pointers in the list, so clear() has to
    // follow.
    qDeleteAll(Graf->Raster->KommentarListe);
    Graf->Raster->KommentarListe.clear();
    KurvenUpdate();
    bereichZeigen();
}

void TFPXY::bereichZeigen()
{
    Graf->setRange(double(XVon), double(XBis), double(YVon), double(YBis));
    Graf->Raster->update();
    Graf->XScale->update();
    Graf->YScale->update();
}

void TFPXY::AddKurvenPunkt(double X, double Y)
{
    XYKurve.push_back({X, Y});
}

void TFPXY::ReplaceKurvenPunkt(double X, double Y)
{
    const int n = MWAnz();
    if (size_t(std::max(n, 0)) != XYKurve.size())
        Reset(); // resized since: the columns are other columns now
    const int i = GetXIndex(X);
    if (i < 0 || i >= n)
        return;
    TKurvenpunkt& p = XYKurve[size_t(i)];
    // A fresh slot already holds Y 0, so only the HasteMW test lets a first value of 0 through. An
    // equal Y in a column already taken skips the rebuild and the repaint, and the old X stays.
    if (HasteMW[size_t(i)] && p.yValue == Y)
        return;
    p.xValue = X;
    p.yValue = Y;
    HasteMW[size_t(i)] = &p;
    KurvenUpdate();
    Graf->Raster->update();
    ++NeuZeichnungen;
}

void TFPXY::KurvenUpdate()
{
    if (Graf->KurvenListe.isEmpty())
        return;
    std::vector<TKurvenpunkt*>& l = Graf->KurvenListe[0]->PunktListe;
    // Filled in column order, the list runs from left to right however the values arrived; columns
    // without a value are left out. The list only borrows the points.
    l.clear();
    for (TKurvenpunkt* p : HasteMW)
        if (p)
            l.push_back(p);
}

void TFPXY::SetShape(double X, double Y)
{
    // A position far outside the plot area leaves the marker just beyond its edge.
    const int px = std::clamp(Graf->Raster->xPixelPos(X), -16, Graf->Raster->width() + 16);
    const int py = std::clamp(Graf->Raster->yPixelPos(Y), -16, Graf->Raster->height() + 16);
    // The marker is 8 wide, so pixel 100 puts its left edge at 100 - 4 + 2 = 98. At the lower
    // bound of -16 it lies between -18 and -10, out of view.
    Shape->move(px - Shape->width() / 2 + 2, py - Shape->height() / 2 + 2);
}

void TFPXY::SetXBereich(long double Von, long double Bis)
{
    // Each limit is taken on its own: one that does not fit the 48-bit format keeps its old value
    // while the other still changes. The order of the two is not checked here; GetXIndex takes no
    // point in a reversed range.
    if (const auto v = fpxyGrenze(Von))
        XVon = *v;
    if (const auto b = fpxyGrenze(Bis))
        XBis = *b;
}

void TFPXY::SetYBereich(long double Von, long double Bis)
{
    if (const auto v = fpxyGrenze(Von))
        YVon = *v;
    if (const auto b = fpxyGrenze(Bis))
        YBis = *b;
}

void TFPXY::SetEinheiten(const QString& X, const QString& Y)
{
    // Ten characters is also the length the dialog allows: "Millimeters/s" is cut to "Millimeter".
    XEinheit = X.left(10);
    YEinheit = Y.left(10);
    Graf->xEinheit->setText(XEinheit);
    Graf->yEinheit->setText(YEinheit);
}

void TFPXY::OnPopupClick(int Tag)
{
    // The tags come from the menu table in the constructor. Printing from the menu opens the
    // preview, while the hotkey prints directly.
    switch (Tag) {
    case 1: Reset(); break;
    case 2: Graf->Preview(); break;
    case 3: Graf->CopyToClipBoard(); break;
    case 4: ShowDlg(); break;
    default: break;
    }
}

void TFPXY::SimPrepare() { Reset(); }

void TFPXY::SetHintergrundfarbe(QRgb C)
{
    TFP_Element::SetHintergrundfarbe(C);
    QPalette p = Graf->Display->palette();
    // Only the display is compared, since YScale is given the same palette along with it.
    if (p.color(QPalette::Window).rgb() == QColor::fromRgb(C).rgb())
        return; // asked on every paint
    p.setColor(QPalette::Window, QColor::fromRgb(C));
    Graf->Display->setPalette(p);
    Graf->YScale->setPalette(p);
}

int32_t TFPXY::ShowDlg()
{
    Default_Dlg->Caption = Hint();
    Default_Dlg->HelpContext = 0;
    TPropSheet& s = Default_Dlg->PropScrollBox();
    // Limits, units, colours and hint are edited in local copies, the limits as text, so a result
    // other than 1 leaves them unchanged. The hotkeys are handed over directly.
    QString xVon = RealToStr(XVon), xBis = RealToStr(XBis), yVon = RealToStr(YVon), yBis = RealToStr(YBis);
    QString xEinheit = XEinheit, yEinheit = YEinheit;
    QRgb hintergrund = fHintergrundfarbe, raster = Graf->Raster->Farbe.rgb(), null = Graf->Raster->NullFarbe.rgb();
    QRgb text = Graf->yEinheit->palette().color(QPalette::WindowText).rgb();
    s.AddCaptionProp(Translate(QStringLiteral("Bereich")) + QStringLiteral(" X"));
    s.AddRangeProp(Translate(QStringLiteral("Bereich")), &xVon, &xBis, 0);
    s.AddEditProp(Translate(QStringLiteral("Einheit")), &xEinheit, 10, 64);
    s.AddCaptionProp(Translate(QStringLiteral("Bereich")) + QStringLiteral(" Y"));
    s.AddRangeProp(Translate(QStringLiteral("Bereich")), &yVon, &yBis, 0);
    s.AddEditProp(Translate(QStringLiteral("Einheit")), &yEinheit, 10, 64);
    s.AddCaptionProp(Translate(QStringLiteral("Farbe")));
    s.AddColorProp(Translate(QStringLiteral("Hintergrund")), &hintergrund);
    s.AddColorProp(Translate(QStringLiteral("Raster")), &raster);
    s.AddColorProp(Translate(QStringLiteral("Nulllinien")), &null);
    s.AddColorProp(Translate(QStringLiteral("Text")), &text);
    s.AddCaptionProp(Translate(QStringLiteral("Hotkeys")));
    for (size_t i = 0; i < HotKeyList.size(); ++i)
        s.AddHotKeyProp(Translate(QStringLiteral("Hotkey")) + QStringLiteral(" %1").arg(i + 1), HotKeyList[i].get(),
                        HotKeyActions.get());
    s.AddCaptionProp(Translate(QStringLiteral("Optionen")));
    QString hinweis = Hint();
    s.AddEditProp(Translate(QStringLiteral("Hinweistext")), &hinweis, 0, 140);
    const int32_t ergebnis = Default_Dlg->ShowModal();
    if (ergebnis != 1)
        return ergebnis;
    SetHint(hinweis);
    SetHintergrundfarbe(hintergrund);
    Graf->Raster->Farbe = QColor::fromRgb(raster);
    Graf->Raster->NullFarbe = QColor::fromRgb(null);
    SetEinheiten(xEinheit, yEinheit);
    // Typed limits go through the setters and so get the same 48-bit rounding as others.
    SetXBereich(StrToReal(xVon), StrToReal(xBis));
    SetYBereich(StrToReal(yVon), StrToReal(yBis));
    Graf->TextFarbeSetzen(text);
    // Reset also drops the plotted points, so accepting the dialog starts with an empty curve even
    // if only a colour was changed.
    Reset(); // sets the range and repaints plot area and scales
    return ergebnis;
}

void TFPXY::WriteToStream(TWriter& w)
{
    TFP_Element::WriteToStream(w);
    RohInt16Schreiben(w, int16_t(width()));
    RohInt16Schreiben(w, int16_t(height()));
    // Y stands before X, and the limits before their unit; ReadFromStream depends on this order.
    RohReal48Schreiben(w, YVon);
    RohReal48Schreiben(w, YBis);
    RohKurztextSchreiben(w, YEinheit);
    RohReal48Schreiben(w, XVon);
    RohReal48Schreiben(w, XBis);
    RohKurztextSchreiben(w, XEinheit);
    w.WriteInteger(ColorToStored(Graf->Raster->Farbe.rgb()));
    w.WriteInteger(ColorToStored(Graf->Raster->NullFarbe.rgb()));
    w.WriteInteger(ColorToStored(Graf->yEinheit->palette().color(QPalette::WindowText).rgb()));
    Graf->DruckBlockSchreiben(w);
}

void TFPXY::ReadFromStream(TReader& r, uint8_t Version)
{
    TFP_Element::ReadFromStream(r, Version);
    const int16_t breite = RohInt16Lesen(r);
    const int16_t hoehe = RohInt16Lesen(r);
    YVon = RohReal48Lesen(r);
    YBis = RohReal48Lesen(r);
    const QString yEinheit = RohKurztextLesen(r);
    XVon = RohReal48Lesen(r);
    XBis = RohReal48Lesen(r);
    const QString xEinheit = RohKurztextLesen(r);
    // The record has the Y unit first, but SetEinheiten takes the X unit first.
    SetEinheiten(xEinheit, yEinheit);
    Graf->setRange(double(XVon), double(XBis), double(YVon), double(YBis));
    TFP_Element::SetBounds(x(), y(), ElementGroesse(breite), ElementGroesse(hoehe));
    anordnen();
    // Older records end before the colours and the print block, so nothing more may be read for
    // them.
    if (Version >= 40) {
        // Initialisers within one declaration run from left to right, which keeps the order of the
        // record. The colours are applied only after the print block has been read.
        const int32_t raster = r.ReadInteger(), null = r.ReadInteger(), text = r.ReadInteger();
        Graf->DruckBlockLesen(r); // checks its comment count before taking anything
        Graf->Raster->Farbe = QColor::fromRgb(ColorFromStored(raster));
        Graf->Raster->NullFarbe = QColor::fromRgb(ColorFromStored(null));
        Graf->TextFarbeSetzen(ColorFromStored(text));
    }
}

void TFPXY::SaveSetting(platform::IniFile& f, const QString& S)
{
    const QString s = S + QLatin1Char('.') + Bezeichner;
    f.writeFloat(s, QStringLiteral("yRangeLow"), double(YVon));
    f.writeFloat(s, QStringLiteral("yRangeHigh"), double(YBis));
    f.writeString(s, QStringLiteral("yRangeUnit"), YEinheit);
    f.writeFloat(s, QStringLiteral("xRangeLow"), double(XVon));
    f.writeFloat(s, QStringLiteral("xRangeHigh"), double(XBis));
    f.writeString(s, QStringLiteral("xRangeUnit"), XEinheit);
}

bool TFPXY::LoadSetting(platform::IniFile& f, const QString& S, bool TestOnly)
{
    const QString s = S + QLatin1Char('.') + Bezeichner;
    // The test only looks for the six keys that SaveSetting writes and changes nothing.
    if (TestOnly) {
        for (const char* k : {"yRangeLow", "yRangeHigh", "yRangeUnit", "xRangeLow", "xRangeHigh", "xRangeUnit"})
            if (!f.valueExists(s, QString::fromLatin1(k)))
                return false;
        return true;
    }
    // A missing key yields the present value, so that limit stays. The values pass through the
    // setters and are rounded like typed ones.
    SetYBereich(f.readFloat(s, QStringLiteral("yRangeLow"), double(YVon)),
                f.readFloat(s, QStringLiteral("yRangeHigh"), double(YBis)));
    SetXBereich(f.readFloat(s, QStringLiteral("xRangeLow"), double(XVon)),
                f.readFloat(s, QStringLiteral("xRangeHigh"), double(XBis)));
    SetEinheiten(f.readString(s, QStringLiteral("xRangeUnit"), XEinheit),
                 f.readString(s, QStringLiteral("yRangeUnit"), YEinheit));
    // Needed because the range setters do not touch Graf, which would go on showing the old
    // limits.
    bereichZeigen();
    return true;
}
