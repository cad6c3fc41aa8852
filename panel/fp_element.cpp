/*
 * Gives panel elements their common behaviour: frame and ground, the stored record, shared
 * property rows, hotkeys and web output. A new value is announced through bildAnmelden;
 * bildAuffrischenJetzt later turns the request into BildAuffrischen, which by default asks for a
 * repaint that ends in Paint. The paints of the element and of the widgets below it are counted in
 * fGemalt, and SaveWebPicture uses that count to reuse a picture already written. Rendering for
 * the web sets fWebMalt so that it does not count itself. The record is written in the newest
 * layout, while reading stops early for older versions and leaves later fields as they were.
 */
#include "panel/fp_element.h"

#include "base/format.h"
#include "base/propdialog.h"
#include "base/hotkey.h"
#include "base/proprows.h"
#include "base/publics.h"
#include "base/translate.h"
#include "base/typedstream.h"
#include "hardware/ui/paneldlg.h"
#include "core/bauteil.h"
#include "panel/bildtakt.h"
#include "panel/design.h"
#include "panel/fpshared.h"
#include "panel/webausgabe.h"
#include "panel/storedcolor.h"

#include <QCheckBox>
#include <QChildEvent>
#include <QFileInfo>
#include <QComboBox>
#include <QMouseEvent>
#include <QPainter>
#include <QRadioButton>
#include <QSpinBox>
#include <QtEndian>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace {

// Lowered puts the shadow on the top and left edges and the light on the others; any other value
// gives the raised look. Paint leaves out bvNone before it comes here.
void fpElementBevelColors(int32_t bevel, QRgb& top, QRgb& bottom)
{
    top = bevel == bvLowered ? KnopfSchatten : KnopfLicht;
    bottom = bevel == bvLowered ? KnopfLicht : KnopfSchatten;
}

} // namespace

// Draws nested rings one pixel wide and leaves in r what remains inside, so calls can follow one
// another for bevel and border. A rectangle of 5 x 9 takes at most (5 + 1) / 2 = 3 rings and ends
// invalid, which callers must test before filling. A negative width gives no ring.
void ZeichneRahmen3D(QPainter& p, QRect& r, QRgb top, QRgb bottom, int32_t width)
{
    // As many rings as fit before the rectangle is used up.
    const int64_t rings = std::max<int64_t>(0, std::min<int64_t>(width, (std::min(r.width(), r.height()) + 1) / 2));
    // Only the rings that cross what the painter reaches are drawn: a wide frame of a large
    // element costs what shows. Ring i lies on the rectangle r shrunk by i on each side.
    QRect sicht = p.device() ? p.worldTransform().inverted().mapRect(QRect(0, 0, p.device()->width(), p.device()->height()))
                             : r;
    if (p.hasClipping())
        sicht &= p.clipBoundingRect().toAlignedRect();
    // Two pixels of slack keep rounding in the mapping from dropping a ring at the edge of the
    // view.
    sicht.adjust(-2, -2, 2, 2);
    // Calculated in 64 bits, since differences between far-apart edges can exceed an int.
    const int64_t l = r.left(), t = r.top(), rr = r.right(), b = r.bottom();
    const int64_t vl = sicht.left(), vt = sicht.top(), vr = sicht.right(), vb = sicht.bottom();
    // Before the first ring drawn the view lies wholly inside the ring; after the last the ring
    // lies beside the view.
    const int64_t erster = std::max<int64_t>(0, std::min({vl - l, rr - vr, vt - t, b - vb}));
    // With a view of 100 to 199 both ways in a rectangle of 0 to 999 and 500 rings, the first ring
    // is 100 and the last min(499, 199, 899) = 199, so 100 rings are drawn. If the last is below
    // the first, the loop draws nothing.
    const int64_t letzter = std::min({rings - 1, vr - l, rr - vl, vb - t, b - vt});
    for (int64_t i = erster; i <= letzter; ++i) {
        const int li = int(l + i), ti = int(t + i), ri = int(rr - i), bi = int(b - i);
        p.setPen(QColor::fromRgb(top));
        p.drawLine(li, bi, li, ti);
        p.drawLine(li, ti, ri, ti);
        // Drawn second, the bottom colour takes the two corners both colours share, top right and
        // bottom left.
        p.setPen(QColor::fromRgb(bottom));
        p.drawLine(ri, ti, ri, bi);
        p.drawLine(ri, bi, li, bi);
    }
    // Shrinks by all rings, also those skipped as out of view; the inside must not depend on what
    // is being repainted.
    r.adjust(int(rings), int(rings), -int(rings), -int(rings));
}

TFP_Element::TFP_Element(QWidget* AOwner) : QWidget(AOwner), fHintergrundfarbe(FrontplattenFarbe), Color(FrontplattenFarbe)
{
    // The point is raised to the pattern first, so a reset point and an untouched one agree.
    EinfuegePunkt.rx() = std::max(EinfuegePunkt.x(), 32);
    EinfuegePunkt.ry() = std::max(EinfuegePunkt.y(), 32);
    // New elements are placed in steps of 32 pixels so that they do not cover each other: x runs
    // 32, 64, 96, 128, 160, then the next row begins. After five rows the 26th element is back at
    // 32, 32.
    move(EinfuegePunkt);
    EinfuegePunkt.rx() += 32;
    if (EinfuegePunkt.x() > 160) {
        EinfuegePunkt.rx() = 32;
        EinfuegePunkt.ry() += 32;
        if (EinfuegePunkt.y() > 160)
            EinfuegePunkt = QPoint(32, 32);
    }
    setFocusPolicy(Qt::ClickFocus); // no tab stop; a click gives the focus
    // Paint fills the ground itself, and a transparent element must let the panel show.
    setAutoFillBackground(false);
    SetTransparent(false);
}

TFP_Element::~TFP_Element() = default;

QString TFP_Element::KlassenName() const
{
    // Without a name of its own the element goes by its Qt class name.
    return fKlassenName.isEmpty() ? QString::fromLatin1(metaObject()->className()) : fKlassenName;
}

void TFP_Element::WriteToStream(TWriter& w)
{
    w.WriteInteger(ZPos);
    w.WriteBoolean(GetTransparent());
    // Taking off 10000 makes the stored number negative, and that sign marks the layout in which
    // the size follows. Panel 3 is stored as -9997.
    w.WriteInteger(fFrontplattenNr - 10000);
    const int16_t breite = qToLittleEndian(static_cast<int16_t>(width()));
    const int16_t hoehe = qToLittleEndian(static_cast<int16_t>(height()));
    w.Write(&breite, 2);
    w.Write(&hoehe, 2);
    w.WriteString(fHint);
    w.WriteBoolean(RunTimeEditable);
    w.WriteInteger(BorderWidth);
    w.WriteInteger(BevelWidth);
    w.WriteInteger(BevelInner);
    w.WriteInteger(BevelOuter);
    w.WriteInteger(ColorToStored(fHintergrundfarbe));
    w.WriteInteger(ColorToStored(Color));
    w.WriteBoolean(RahmenWieFrontplatte);
    w.WriteBoolean(HintergrundWieFrontplatte);
    // No count is written. The reader fills the hotkeys it already has, so the constructor must
    // create as many as were written.
    for (const auto& h : HotKeyList)
        h->WriteToStream(w);
    w.WriteInteger(WebIndex);
    // The effective state is stored and not the bare flag: an element that GetWebPublished holds
    // back is stored as not published.
    w.WriteBoolean(GetWebPublished());
    w.WriteBoolean(WebShowCaption);
    WebZeilenSchreiben(w, WebHeader);
    WebZeilenSchreiben(w, WebFooter);
}

// Negative sizes from a record become 0, and large ones stop at the limit.
int ElementGroesse(int64_t Wert) { return int(std::clamp<int64_t>(Wert, 0, MaxElementGroesse)); }
int ElementLage(int64_t Wert) { return int(std::clamp<int64_t>(Wert, INT16_MIN, INT16_MAX)); }

void TFP_Element::ReadFromStream(TReader& r, uint8_t Version)
{
    ZPos = r.ReadInteger();
    SetTransparent(r.ReadBoolean());
    // The oldest records end after stacking position and transparency.
    if (Version <= 2)
        return;
    const int32_t platte = r.ReadInteger();
    if (platte < 0) {
        setFrontplattenNr(platte + 10000);
        int16_t breite = 0, hoehe = 0;
        r.Read(&breite, 2);
        r.Read(&hoehe, 2);
        // The record holds a size and no position, so the element stays where it is.
        SetBounds(x(), y(), ElementGroesse(qFromLittleEndian(breite)), ElementGroesse(qFromLittleEndian(hoehe)));
    } else {
        // An older record names the panel itself; one of 10000 or more could not be written
        // again (the current record stores the number less 10000, below zero).
        if (platte >= 10000)
            throw EReadError(QStringLiteral("%1: ungültige Frontplattennummer (%2)").arg(KlassenName()).arg(platte));
        setFrontplattenNr(platte);
    }
    fHint = r.ReadString();
    RunTimeEditable = r.ReadBoolean();
    // Records up to version 39 carry no frame, colour or hotkey data.
    if (Version <= 39)
        return;
    BorderWidth = r.ReadInteger();
    BevelWidth = r.ReadInteger();
    BevelInner = r.ReadInteger();
    BevelOuter = r.ReadInteger();
    // Assigned directly: SetHintergrundfarbe would carry the value over into Color, which has its
    // own field in the record.
    fHintergrundfarbe = ColorFromStored(r.ReadInteger());
    Color = ColorFromStored(r.ReadInteger());
    RahmenWieFrontplatte = r.ReadBoolean();
    HintergrundWieFrontplatte = r.ReadBoolean();
    for (const auto& h : HotKeyList)
        h->ReadFromStream(r, Version);
    // Before version 43 there were no web fields; the stacking position serves as the sorting
    // index.
    if (Version < 43) {
        WebIndex = ZPos;
        return;
    }
    WebIndex = r.ReadInteger();
    fWebPublished = r.ReadBoolean();
    WebShowCaption = r.ReadBoolean();
    WebZeilenLesen(r, WebHeader);
    WebZeilenLesen(r, WebFooter);
}

void TFP_Element::WebZeilenSchreiben(TWriter& w, const QStringList& Zeilen)
{
    w.WriteInteger(int32_t(Zeilen.size()));
    for (const QString& s : Zeilen)
        w.WriteString(s);
}

void TFP_Element::WebZeilenLesen(TReader& r, QStringList& Zeilen)
{
    // Lines from an earlier reading must not stay in front of the new ones.
    Zeilen.clear();
    const int32_t n = r.ReadInteger();
    if (n < 0)
        throw EReadError(QString::fromUtf8(SInvalidPropertyValue));
    // Every line comes from the stream, so a wrong count ends with the data, not with memory.
    for (int32_t i = 0; i < n; ++i)
        Zeilen.append(r.ReadString());
}

// The result 1 stands for OK, so 0 tells callers that nothing was accepted.
int32_t TFP_Element::ShowDlg() { return 0; }
void TFP_Element::SetDlgValues() {}
void TFP_Element::SetWebValues() {}

void TFP_Element::ShowPanelDlg()
{
    if (!PanelDlg)
        return; // made with the other shared dialogs at start; none in a program without windows
    TPanelDlg& d = *PanelDlg;
    // The dialog is shared, so its plain title is kept and put back after closing, whatever the
    // result. Otherwise names would pile up in it.
    const QString caption = d.windowTitle();
    d.setWindowTitle(caption + QStringLiteral(" - ") + fHint + QLatin1Char(' ') + Bezeichner);
    d.cb_Transparent->setChecked(GetTransparent());
    d.cb_Inner->setCurrentIndex(BevelInner);
    d.cb_Outer->setCurrentIndex(BevelOuter);
    d.se_Border->setValue(BorderWidth);
    d.se_Bevel->setValue(BevelWidth);
    d.ColorShape->SetColor(Color);
    d.BK_Shape->SetColor(fHintergrundfarbe);
    (RahmenWieFrontplatte ? d.rb_Anpassen : d.rb_Individuell)->setChecked(true);
    (HintergrundWieFrontplatte ? d.rb_BK_Anpassen : d.rb_BK_Individuell)->setChecked(true);
    if (d.exec() == 1) {
        SetTransparent(d.cb_Transparent->isChecked());
        // The combo index is used as the bevel constant, so both must keep the same order. An
        // index of -1, when nothing is chosen, leaves the field alone.
        const auto bevel = [](int index, int32_t& field) {
            if (index >= bvNone && index <= bvRaised)
                field = index;
        };
        bevel(d.cb_Inner->currentIndex(), BevelInner);
        bevel(d.cb_Outer->currentIndex(), BevelOuter);
        BorderWidth = d.se_Border->value();
        BevelWidth = d.se_Bevel->value();
        HintergrundWieFrontplatte = d.rb_BK_Anpassen->isChecked();
        SetHintergrundfarbe(d.BK_Shape->Color());
        RahmenWieFrontplatte = d.rb_Anpassen->isChecked();
        // Must come after SetHintergrundfarbe, which overwrites Color when the background changes;
        // the other way round the chosen frame colour would be lost.
        Color = d.ColorShape->Color();
    }
    d.setWindowTitle(caption);
    update();
}

// Renders what lies behind the element into BKBitmap, in the element's own coordinates.
void TFP_Element::GetBKBitmap()
{
    // A selected element sits in its frame; what lies behind it is the surface under the frame.
    QWidget* unten = this;
    QPoint versatz = pos();
    QWidget* flaeche = parentWidget();
    if (flaeche && flaeche->inherits("TSizer") && flaeche->parentWidget()) {
        // The frame takes the element's place among the siblings, and its offset is added so that
        // versatz counts from the surface both stand on.
        unten = flaeche;
        versatz += flaeche->pos();
        flaeche = flaeche->parentWidget();
    }
    // At least one pixel, because a painter cannot work on an empty image.
    BKBitmap = QImage(size().expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
    BKBitmap.fill(Qt::transparent);
    if (!flaeche)
        return;
    QPainter p(&BKBitmap);
    const QRect bereich(versatz, size());
    // Only the background of the part under the element; the children follow one by one, since not
    // all of them lie behind it.
    flaeche->render(&p, QPoint(), QRegion(bereich), QWidget::DrawWindowBackground);
    // Then the siblings below, in stacking order; those above are not behind it.
    for (QObject* o : flaeche->children()) {
        // Going on would also draw the element itself and what covers it.
        if (o == unten)
            break;
        auto* w = qobject_cast<QWidget*>(o);
        if (!w || w->isHidden() || !w->geometry().intersects(bereich))
            continue;
        // Placed relative to the element: a sibling at x = 50 behind an element at x = 40 lands at
        // 10.
        w->render(&p, w->pos() - versatz, QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
    }
}

void TFP_Element::SetTransparent(bool B)
{
    fBisteTransparent = B;
    update();
}

bool TFP_Element::GetTransparent() const { return fBisteTransparent; }
void TFP_Element::SetDefault() {}
void TFP_Element::SimPrepare() {}
bool TFP_Element::getVSkalierbar() const { return true; }
bool TFP_Element::getHSkalierbar() const { return true; }
void TFP_Element::setFrontplattenNr(int32_t FPNr) { fFrontplattenNr = FPNr; }
void TFP_Element::SaveSetting(platform::IniFile&, const QString&) {}
// An element without settings has nothing that could fail, so loading and testing both succeed.
bool TFP_Element::LoadSetting(platform::IniFile&, const QString&, bool) { return true; }

bool TFP_Element::ConfirmExistance(const QString& S, const QString& Section)
{
    // The name is stored even when the comparison fails. GetControlIDS, and with it links and
    // picture names, depends on this having run.
    fControlIDS = S + QLatin1Char('.') + Bezeichner;
    return fControlIDS == Section;
}

double TFP_Element::WidthHeightRatio() const { return 0; }

void TFP_Element::SetHintergrundfarbe(QRgb C)
{
    // This early return also ends a cycle: Paint comes here through FarbenWieFrontplatte, and an
    // update on every call would request the next paint without end.
    if (C == fHintergrundfarbe)
        return;
    fHintergrundfarbe = C;
    update();
    // The frame colour follows the background; a caller that wants another one sets Color
    // afterwards.
    Color = C;
}

void TFP_Element::HotKeyPressed(uint16_t Key, platform::TShiftState Shift)
{
    // The event goes to all hotkeys, so one key can set off several of them.
    for (const auto& h : HotKeyList)
        h->HandleKeyDownEvent(Key, Shift);
}

void TFP_Element::HotKeyReleased(uint16_t Key, platform::TShiftState Shift)
{
    for (const auto& h : HotKeyList)
        h->HandleKeyUpEvent(Key, Shift);
}

bool TFP_Element::GetWebPublished() const { return fWebPublished && !TDesign::BisteVisuellesElement(this); }

void TFP_Element::SetBounds(int ALeft, int ATop, int AWidth, int AHeight)
{
    setGeometry(ALeft, ATop, AWidth, AHeight);
}

void TFP_Element::FarbenWieFrontplatte()
{
    // Runs in each opaque Paint, so a new panel colour is taken over at the next repaint without
    // the element being told.
    if (RahmenWieFrontplatte && Color != FrontplattenFarbe)
        Color = FrontplattenFarbe;
    if (HintergrundWieFrontplatte)
        SetHintergrundfarbe(FrontplattenFarbe);
}

void TFP_Element::Paint(QPainter& Canvas)
{
    // On the hidden panel even a transparent element paints its ground.
    if (GetTransparent() && parentWidget() != HiddenPanel)
        return; // the panel and the elements behind show through
    FarbenWieFrontplatte();

    QRect r = rect();
    QRgb top, bottom;
    Canvas.save();
    Canvas.setRenderHint(QPainter::Antialiasing, false);
    if (BevelOuter != bvNone) {
        fpElementBevelColors(BevelOuter, top, bottom);
        // Each frame call shrinks r, so the order outer bevel, border, inner bevel is the order
        // from outside to inside.
        ZeichneRahmen3D(Canvas, r, top, bottom, BevelWidth);
    }
    // The same colour on all sides makes a flat border.
    ZeichneRahmen3D(Canvas, r, Color, Color, BorderWidth);
    if (BevelInner != bvNone) {
        fpElementBevelColors(BevelInner, top, bottom);
        ZeichneRahmen3D(Canvas, r, top, bottom, BevelWidth);
    }
    // r is invalid when the frames have used up the element.
    if (r.isValid())
        Canvas.fillRect(r, QColor::fromRgb(Color));

    const QRgb hintergrund = fHintergrundfarbe;
    const int rand = Rand();
    // Rand() adds the widths the rings above were given: at a width of 128 and a sum of 2 this
    // covers columns 2 to 125.
    const QRect innen(QPoint(rand, rand), QPoint(width() - rand - 1, height() - rand - 1));
    if (innen.isValid())
        Canvas.fillRect(innen, QColor::fromRgb(hintergrund));
    Canvas.restore();
}

int32_t TFP_Element::Rand() const
{
    // Records are taken as stored, so the sum must not overflow.
    int64_t r = BorderWidth;
    // The bevel width counts once for each bevel present: a border of 1 and two bevels of 2 make
    // 5.
    if (BevelOuter != bvNone)
        r += BevelWidth;
    if (BevelInner != bvNone)
        r += BevelWidth;
    return int32_t(std::clamp<int64_t>(r, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

void TFP_Element::DrawFocus(QPainter& Canvas) const
{
    Canvas.save();
    // A pen width of 0 stays one pixel wide under any scaling.
    Canvas.setPen(QPen(Qt::red, 0));
    Canvas.setBrush(Qt::red);
    const QPoint ecken[3] = {QPoint(3, 0), QPoint(5, 5), QPoint(0, 3)};
    Canvas.drawPolygon(ecken, 3);
    Canvas.restore();
}

QString TFP_Element::RealToStr(long double E) { return NumberToText(E); }

// Reads a number with decimal comma or point and gives 0 for text that does not begin with one.
// What follows the number is ignored, so "12 V" gives 12 and "-2,5e3" gives -2500.
long double TFP_Element::StrToReal(const QString& s)
{
    QString t = s;
    const qsizetype komma = t.indexOf(QLatin1Char(','));
    // Just the first comma becomes a point. A second one ends the number: "1,234,5" is read as
    // 1.234.
    if (komma >= 0)
        t[komma] = QLatin1Char('.');
    const QByteArray a = t.trimmed().toLatin1();
    const char* p = a.constData();
    const char* ende = p + a.size();
    bool negativ = false;
    // from_chars does not accept a leading plus, so the sign is taken off here and applied at the
    // end.
    if (p < ende && (*p == '+' || *p == '-'))
        negativ = *p++ == '-';
    // Only a plain decimal number: no "inf", "nan" or hexadecimal forms.
    if (p == ende || !((*p >= '0' && *p <= '9') || *p == '.'))
        return 0;
    long double v = 0;
    if (std::from_chars(p, ende, v, std::chars_format::general).ec != std::errc())
        return 0; // out of range
    return negativ ? -v : v;
}

QString TFP_Element::GetControlIDS() const
{
    QString s = fControlIDS;
    // Works on a copy; fControlIDS itself keeps the full name.
    return s.remove(HauptBezeichner + QLatin1Char('.'));
}

void TFP_Element::FPEDblClick()
{
    // Outside of editing, a double click opens the dialog only for elements released for run-time
    // changes.
    if (FUserEdit || RunTimeEditable) {
        ShowDlg();
        update();
    }
}

// These rows receive the addresses of the members, not of local copies, so a derived dialog that
// adds them has nothing to copy back.
void TFP_Element::AddElementEndRows(TPropSheet& Sheet)
{
    if (!HotKeyList.empty()) {
        Sheet.AddCaptionProp(Translate(QStringLiteral("Hotkeys")));
        const QString name = Translate(QStringLiteral("Hotkey"));
        for (size_t n = 0; n < HotKeyList.size(); ++n)
            Sheet.AddHotKeyProp(name + QLatin1Char(' ') + QString::number(n + 1), HotKeyList[n].get(),
                                HotKeyActions.get());
    }
    if (!HintergrundWieFrontplatte && !GetTransparent())
        Sheet.AddColorProp(Translate(QStringLiteral("Hintergrund")), &fHintergrundfarbe);
    if (FUserEdit)
        Sheet.AddCheckProp(Translate(QStringLiteral("Zur Laufzeit einstellbar")), &RunTimeEditable);
}

void TFP_Element::bildAnmelden()
{
    // The flag is also what SaveWebPicture looks at to learn that a value is waiting to be shown.
    fBildAngefordert = true;
    TBildTakt::Instanz().Anmelden(*this);
}

void TFP_Element::bildAuffrischenJetzt()
{
    if (!fBildAngefordert)
        return;
    // Cleared first, so that a request made during the refresh is kept for the next one. A second
    // call without a new request does nothing.
    fBildAngefordert = false;
    BildAuffrischen();
}

void TFP_Element::BildAuffrischen() { update(); }

void TFP_Element::paintEvent(QPaintEvent*)
{
    // Rendering for the web is no change of the look; counted, it would make each saved picture
    // look outdated.
    if (!fWebMalt)
        ++fGemalt;
    QPainter p(this);
    Paint(p);
}

void TFP_Element::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        FPEDblClick();
    QWidget::mouseDoubleClickEvent(event);
}

void TFP_Element::focusInEvent(QFocusEvent* event)
{
    // The base handling comes first; the repaint lets an element show or remove its focus mark.
    QWidget::focusInEvent(event);
    update();
}

void TFP_Element::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    update();
}

// Web output --------------------------------------------------------------------------------------

struct TFP_Element::TWebBildStand {
    QString Datei;       // where the picture was written last
    QImage Bild;         // what was written there
    uint32_t Gemalt = 0; // the paint count it was taken at
    // Whether the element was shown then. The paint count proves an unchanged look just for an
    // element shown both then and now.
    bool Sichtbar = false;
};

void TFP_Element::GetWebContent(QStringList& WebContent)
{
    if (WebShowCaption)
        GetWebCaption(WebContent);
    WebContent += WebHeader;
    GetWebStatus(WebContent);
    WebContent += WebFooter;
}

void TFP_Element::GetDetailedContent(QStringList& WebContent)
{
    GetWebCaption(WebContent);
    WebContent += WebHeader;
    // Saved before the page refers to it. The page reloads itself every 3 seconds and so comes
    // through here again.
    SaveWebPicture();
    WebContent << QLatin1String("<meta http-equiv=\"refresh\" content=\"3\"><img src=\"") + WebBildAdresse(QLatin1Char('/')) +
                      QLatin1String("\" Alt=\"") + WebText(Hint()) + QLatin1String("\"> ");
    GetWebActions(WebContent);
    WebContent += WebFooter;
}

void TFP_Element::GetWebStatus(QStringList& WebContent)
{
    SaveWebPicture();
    // Action 1 returns as OnWebAction, which saves the picture anew.
    WebContent << GetWebImageLink(WebBildAdresse(QLatin1Char('\\')), Hint(), 1);
    GetWebActions(WebContent);
}

void TFP_Element::GetWebCaption(QStringList& WebContent)
{
    const auto zelle = [&](const QString& text) {
        WebContent << QLatin1String("<th><div align=\"left\"><FONT SIZE=\"2\">") + WebText(text) + QLatin1String("</div></th>");
    };
    WebContent << QStringLiteral("</BR><table border=\"0\" width=\"100%\" bgcolor=#CCCCCC><colgroup><col width=\"40\">"
                                 "<col width=\"100\"><col width=\"150\"></colgroup><tr>");
    // While the simulation runs, name and component stay hidden; two empty cells keep the hint in
    // the third column.
    if (SimLaeuft) {
        zelle({});
        zelle({});
    } else {
        zelle(Bezeichner);
        if (Bauteil)
            zelle(Bauteil->getName());
    }
    zelle(Hint());
    WebContent << QStringLiteral("</tr></table></BR>");
}

void TFP_Element::GetWebActions(QStringList&) {}

void TFP_Element::OnWebAction(int32_t Action)
{
    if (Action == 1)
        SaveWebPicture();
}

void TFP_Element::OnWebSubmit(const QString&) {}

void TFP_Element::PaintWebBitmap(QImage& TheBitmap)
{
    // Holds for the whole rendering, since the children paint within it and eventFilter would
    // count them.
    fWebMalt = true;
    render(&TheBitmap, QPoint(), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
    fWebMalt = false;
}

// Fills the shared dialog that ShowWebDlg then shows, so it has to be called first. The rows are
// tied directly to the web fields.
void TFP_Element::PrepareWebDlg()
{
    Default_Dlg->Caption = fHint;
    TPropSheet& s = Default_Dlg->PropScrollBox();
    s.AddCaptionProp(QStringLiteral("Web"));
    s.AddCheckProp(Translate(QStringLiteral("Veröffentlichen")), &fWebPublished);
    s.AddCheckProp(Translate(QStringLiteral("Titel")), &WebShowCaption);
    s.AddSpinProp(Translate(QStringLiteral("Sortierung")), &WebIndex, -1, 10000, 60);
    s.AddMemoProp(QLatin1String("HTML (") + Translate(QStringLiteral("Kopf")) + QLatin1Char(')'), &WebHeader, 250, 150);
    s.AddMemoProp(QLatin1String("HTML (") + Translate(QStringLiteral("Fuss")) + QLatin1Char(')'), &WebFooter, 250, 150);
}

int32_t TFP_Element::ShowWebDlg()
{
    Default_Dlg->HelpContext = 48100;
    const int32_t ergebnis = Default_Dlg->ShowModal();
    // Derived elements take over their own web values after OK, not after a cancel.
    if (ergebnis == 1)
        SetWebValues();
    return ergebnis;
}

QString TFP_Element::WebActionLink(int32_t Action) const
{
    return QStringLiteral("HREF=\"/Details?ClientNo=%1&FPLNo=%2&Control=%3&Action=%4\"")
        .arg(WebClientNr)
        .arg(fFrontplattenNr)
        .arg(WebUrlText(GetControlIDS()))
        .arg(Action);
}

QString TFP_Element::GetWebImageLink(const QString& Src, const QString& Alt, int32_t Action) const
{
    return QLatin1String("<A ") + WebActionLink(Action) + QLatin1String("><IMG BORDER=\"0\" SRC=\"") + WebText(Src) +
           QLatin1String("\" Alt=\"") + WebText(Alt) + QLatin1String("\"></A> ");
}

namespace {

QString fpElementArea(const char* shape, const QString& coords, const QString& link, const QString& Text)
{
    const QString t = WebText(Text);
    return QLatin1String("<area shape=\"") + QLatin1String(shape) + QLatin1String("\" coords=\"") + coords +
           QLatin1String("\" ") + link + QLatin1String("alt=\"") + t + QLatin1String("\" title=\"") + t +
           QLatin1String("\">");
}

} // namespace

QString TFP_Element::GetWebAreaRect(int32_t Action, const TRect& R, const QString& Text) const
{
    // Pixels of the picture in the order left, top, right, bottom, as an HTML rectangle area
    // expects them.
    const QString c = QStringLiteral("%1,%2,%3,%4").arg(R.Left).arg(R.Top).arg(R.Right).arg(R.Bottom);
    return fpElementArea("rect", c, WebActionLink(Action), Text);
}

QString TFP_Element::GetWebAreaPoly(int32_t Action, const QPoint (&Points)[3], const QString& Text) const
{
    const QString c = QStringLiteral("%1,%2,%3,%4,%5,%6")
                          .arg(Points[0].x()).arg(Points[0].y())
                          .arg(Points[1].x()).arg(Points[1].y())
                          .arg(Points[2].x()).arg(Points[2].y());
    return fpElementArea("poly", c, WebActionLink(Action), Text);
}

TRect TFP_Element::GetChildRect(const QWidget* Control) const
{
    // mapTo needs an ancestor, so a null or foreign widget gives the default rectangle.
    if (!Control || !isAncestorOf(Control))
        return {};
    const QPoint p = Control->mapTo(this, QPoint(0, 0));
    // Right and bottom lie one past the last pixel: a child of 20 x 8 at 10, 5 gives 10, 5, 30,
    // 13.
    return {p.x(), p.y(), p.x() + Control->width(), p.y() + Control->height()};
}

void TFP_Element::WebAddComboOptions(QStringList& WebContent, const QComboBox& aCombobox, QChar aID) const
{
    // Halves to even, as the page widths always were.
    const long breite = std::lrint(aCombobox.width() * 1.5);
    WebContent << QStringLiteral("<select style=\"width:%1px;\" name=\"Client%2.FPL%3.%4\">")
                      .arg(breite)
                      .arg(WebClientNr)
                      .arg(fFrontplattenNr)
                      .arg(WebText(GetControlIDS()));
    // The option value is this letter followed by the index, so a submitted value names both the
    // control's part and the choice.
    const QString id = WebText(QString(aID));
    for (int i = 0; i < aCombobox.count(); ++i)
        WebContent << QLatin1String("<option VALUE=\"") + id + QString::number(i) +
                          QLatin1String(i == aCombobox.currentIndex() ? "\"selected>" : "\">") + WebText(aCombobox.itemText(i));
    WebContent << QLatin1String("</select> ") + WebText(aCombobox.toolTip()) + QLatin1String("</BR>");
}

QString TFP_Element::WebBildName() const
{
    // Every program that publishes writes into the one TempFiles folder: the client number keeps
    // their pictures apart where two panels have elements of the same name.
    return QString::number(WebClientNr) + QLatin1Char('.') + ::WebBildName(GetControlIDS());
}

QString TFP_Element::WebBildAdresse(QChar Trenner) const
{
    return Trenner + QLatin1String("TempFiles") + Trenner + WebUrlText(WebBildName()) + QLatin1String(".jpg");
}

// Writes the element's picture for the web pages unless the file already shows the present look.
// True means that a current file is there.
bool TFP_Element::SaveWebPicture()
{
    const QString datei = WebTempDatei(WebBildName() + QLatin1String(".JPG"));
    // Without a file name or without any area there is nothing to write.
    if (datei.isEmpty() || width() <= 0 || height() <= 0)
        return false;
    if (!fWebBild)
        fWebBild = std::make_unique<TWebBildStand>();
    TWebBildStand& s = *fWebBild;
    // A value given since the last frame may have changed the look before any paint counted it.
    const bool neuerWert = fBildAngefordert;
    // Brings a waiting value into the look before the picture is taken. It clears
    // fBildAngefordert, so the flag had to be read beforehand.
    bildAuffrischenJetzt();
    const bool sichtbar = isVisible();
    // The file is looked up each time because it can vanish from the folder while the element
    // still remembers it.
    const bool gleicheDatei = s.Datei == datei && QFileInfo::exists(datei);
    // A shown element repaints whenever its look changes; one that is not shown is compared
    // with what was written, which still saves the encoding.
    if (!neuerWert && gleicheDatei && sichtbar && s.Sichtbar && s.Gemalt == fGemalt && s.Bild.size() == size())
        return true;
    QImage bild(size(), QImage::Format_ARGB32_Premultiplied);
    bild.fill(Qt::transparent);
    PaintWebBitmap(bild);
    // Noted even if the file is kept below, so the next call can return before rendering.
    s.Gemalt = fGemalt;
    s.Sichtbar = sichtbar;
    if (gleicheDatei && bild == s.Bild)
        return true;
    if (!WebJpegSchreiben(bild, datei)) {
        // Forgetting the name forces the next call to write again; otherwise an incomplete file
        // could pass as current.
        s.Datei.clear();
        return false;
    }
    s.Datei = datei;
    s.Bild = std::move(bild);
    return true;
}

bool TFP_Element::WebPublishPossible()
{
    if (GetWebPublished())
        return true;
    // Asks GetWebPublished as if the flag were set, then restores it: the answer tells whether
    // publishing would take effect.
    const bool vorher = fWebPublished;
    fWebPublished = true;
    const bool moeglich = GetWebPublished();
    fWebPublished = vorher;
    return moeglich;
}

// Every widget below the element is watched, however deep (a chart draws its curves three
// levels down), also those added later: each of their paints is a change of the look.
void TFP_Element::beobachten(QObject* o)
{
    // Children can also be plain objects such as layouts, which do not paint.
    auto* w = qobject_cast<QWidget*>(o);
    if (!w)
        return;
    w->installEventFilter(this); // installed again, it is still one filter
    // The search goes through all levels, because a widget can arrive with children already below
    // it.
    for (QWidget* k : w->findChildren<QWidget*>())
        k->installEventFilter(this);
}

bool TFP_Element::event(QEvent* event)
{
    // Direct children are reported here; those added deeper down reach eventFilter through the
    // filters set in beobachten.
    if (event->type() == QEvent::ChildAdded)
        beobachten(static_cast<QChildEvent*>(event)->child());
    return QWidget::event(event);
}

bool TFP_Element::eventFilter(QObject* watched, QEvent* event)
{
    // Children paint without passing through paintEvent of this class, so their paints are counted
    // here. An element that overrides this filter must hand events on to it, or a changed child
    // goes unnoticed and an old picture stays in use.
    if (event->type() == QEvent::Paint && !fWebMalt)
        ++fGemalt;
    else if (event->type() == QEvent::ChildAdded && watched != this)
        beobachten(static_cast<QChildEvent*>(event)->child());
    // The events are observed and passed on, not consumed.
    return QWidget::eventFilter(watched, event);
}
