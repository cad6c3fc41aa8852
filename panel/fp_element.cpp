#include "panel/fp_element.h"

#include "base/format.h"
#include "base/hotkey.h"
#include "base/proprows.h"
#include "base/publics.h"
#include "base/translate.h"
#include "base/typedstream.h"
#include "hardware/ui/paneldlg.h"
#include "panel/fpshared.h"
#include "panel/storedcolor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QMouseEvent>
#include <QPainter>
#include <QRadioButton>
#include <QSpinBox>
#include <QtEndian>
#include <algorithm>
#include <charconv>
#include <limits>

namespace {

void fpElementBevelColors(int32_t bevel, QRgb& top, QRgb& bottom)
{
    top = bevel == bvLowered ? KnopfSchatten : KnopfLicht;
    bottom = bevel == bvLowered ? KnopfLicht : KnopfSchatten;
}

} // namespace

void ZeichneRahmen3D(QPainter& p, QRect& r, QRgb top, QRgb bottom, int32_t width)
{
    const int rings = std::min<int64_t>(std::max(width, 0), (std::max(r.width(), r.height()) + 1) / 2);
    for (int i = 0; i < rings && r.width() > 0 && r.height() > 0; ++i) {
        const int l = r.left(), t = r.top(), rr = r.right(), b = r.bottom();
        p.setPen(QColor::fromRgb(top));
        p.drawLine(l, b, l, t);
        p.drawLine(l, t, rr, t);
        p.setPen(QColor::fromRgb(bottom));
        p.drawLine(rr, t, rr, b);
        p.drawLine(rr, b, l, b);
        r.adjust(1, 1, -1, -1);
    }
}

TFP_Element::TFP_Element(QWidget* AOwner) : QWidget(AOwner), fHintergrundfarbe(FrontplattenFarbe), Color(FrontplattenFarbe)
{
    // The point is raised to the pattern first, so a reset point and an untouched one agree.
    EinfuegePunkt.rx() = std::max(EinfuegePunkt.x(), 32);
    EinfuegePunkt.ry() = std::max(EinfuegePunkt.y(), 32);
    move(EinfuegePunkt);
    EinfuegePunkt.rx() += 32;
    if (EinfuegePunkt.x() > 160) {
        EinfuegePunkt.rx() = 32;
        EinfuegePunkt.ry() += 32;
        if (EinfuegePunkt.y() > 160)
            EinfuegePunkt = QPoint(32, 32);
    }
    setFocusPolicy(Qt::ClickFocus); // no tab stop; a click gives the focus
    setAutoFillBackground(false);
    SetTransparent(false);
}

TFP_Element::~TFP_Element() = default;

QString TFP_Element::KlassenName() const
{
    return fKlassenName.isEmpty() ? QString::fromLatin1(metaObject()->className()) : fKlassenName;
}

void TFP_Element::WriteToStream(TWriter& w)
{
    w.WriteInteger(ZPos);
    w.WriteBoolean(GetTransparent());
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
    for (const auto& h : HotKeyList)
        h->WriteToStream(w);
    w.WriteInteger(WebIndex);
    w.WriteBoolean(GetWebPublished());
    w.WriteBoolean(WebShowCaption);
    WebZeilenSchreiben(w, WebHeader);
    WebZeilenSchreiben(w, WebFooter);
}

int ElementGroesse(int64_t Wert) { return int(std::clamp<int64_t>(Wert, 0, MaxElementGroesse)); }
int ElementLage(int64_t Wert) { return int(std::clamp<int64_t>(Wert, INT16_MIN, INT16_MAX)); }

void TFP_Element::ReadFromStream(TReader& r, uint8_t Version)
{
    ZPos = r.ReadInteger();
    SetTransparent(r.ReadBoolean());
    if (Version <= 2)
        return;
    const int32_t platte = r.ReadInteger();
    if (platte < 0) {
        setFrontplattenNr(platte + 10000);
        int16_t breite = 0, hoehe = 0;
        r.Read(&breite, 2);
        r.Read(&hoehe, 2);
        SetBounds(x(), y(), ElementGroesse(qFromLittleEndian(breite)), ElementGroesse(qFromLittleEndian(hoehe)));
    } else {
        setFrontplattenNr(platte);
    }
    fHint = r.ReadString();
    RunTimeEditable = r.ReadBoolean();
    if (Version <= 39)
        return;
    BorderWidth = r.ReadInteger();
    BevelWidth = r.ReadInteger();
    BevelInner = r.ReadInteger();
    BevelOuter = r.ReadInteger();
    fHintergrundfarbe = ColorFromStored(r.ReadInteger());
    Color = ColorFromStored(r.ReadInteger());
    RahmenWieFrontplatte = r.ReadBoolean();
    HintergrundWieFrontplatte = r.ReadBoolean();
    for (const auto& h : HotKeyList)
        h->ReadFromStream(r, Version);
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
    Zeilen.clear();
    const int32_t n = r.ReadInteger();
    if (n < 0)
        throw EReadError(QString::fromUtf8(SInvalidPropertyValue));
    // Every line comes from the stream, so a wrong count ends with the data, not with memory.
    for (int32_t i = 0; i < n; ++i)
        Zeilen.append(r.ReadString());
}

int32_t TFP_Element::ShowDlg() { return 0; }
void TFP_Element::SetDlgValues() {}
void TFP_Element::SetWebValues() {}

void TFP_Element::ShowPanelDlg()
{
    if (!PanelDlg)
        return; // made with the other shared dialogs at start; none in a program without windows
    TPanelDlg& d = *PanelDlg;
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
        Color = d.ColorShape->Color();
    }
    d.setWindowTitle(caption);
    update();
}

void TFP_Element::GetBKBitmap()
{
    // A selected element sits in its frame; what lies behind it is the surface under the frame.
    QWidget* unten = this;
    QPoint versatz = pos();
    QWidget* flaeche = parentWidget();
    if (flaeche && flaeche->inherits("TSizer") && flaeche->parentWidget()) {
        unten = flaeche;
        versatz += flaeche->pos();
        flaeche = flaeche->parentWidget();
    }
    BKBitmap = QImage(size().expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
    BKBitmap.fill(Qt::transparent);
    if (!flaeche)
        return;
    QPainter p(&BKBitmap);
    const QRect bereich(versatz, size());
    flaeche->render(&p, QPoint(), QRegion(bereich), QWidget::DrawWindowBackground);
    // Then the siblings below, in stacking order; those above are not behind it.
    for (QObject* o : flaeche->children()) {
        if (o == unten)
            break;
        auto* w = qobject_cast<QWidget*>(o);
        if (!w || w->isHidden() || !w->geometry().intersects(bereich))
            continue;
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
bool TFP_Element::LoadSetting(platform::IniFile&, const QString&, bool) { return true; }

bool TFP_Element::ConfirmExistance(const QString& S, const QString& Section)
{
    fControlIDS = S + QLatin1Char('.') + Bezeichner;
    return fControlIDS == Section;
}

double TFP_Element::WidthHeightRatio() const { return 0; }

void TFP_Element::SetHintergrundfarbe(QRgb C)
{
    if (C == fHintergrundfarbe)
        return;
    fHintergrundfarbe = C;
    update();
    Color = C;
}

void TFP_Element::HotKeyPressed(uint16_t Key, platform::TShiftState Shift)
{
    for (const auto& h : HotKeyList)
        h->HandleKeyDownEvent(Key, Shift);
}

void TFP_Element::HotKeyReleased(uint16_t Key, platform::TShiftState Shift)
{
    for (const auto& h : HotKeyList)
        h->HandleKeyUpEvent(Key, Shift);
}

bool TFP_Element::GetWebPublished() const { return fWebPublished; }

void TFP_Element::SetBounds(int ALeft, int ATop, int AWidth, int AHeight)
{
    setGeometry(ALeft, ATop, AWidth, AHeight);
}

void TFP_Element::Paint(QPainter& Canvas)
{
    if (GetTransparent() && parentWidget() != HiddenPanel)
        return; // the panel and the elements behind show through
    if (RahmenWieFrontplatte && Color != FrontplattenFarbe)
        Color = FrontplattenFarbe;

    QRect r = rect();
    QRgb top, bottom;
    Canvas.save();
    Canvas.setRenderHint(QPainter::Antialiasing, false);
    if (BevelOuter != bvNone) {
        fpElementBevelColors(BevelOuter, top, bottom);
        ZeichneRahmen3D(Canvas, r, top, bottom, BevelWidth);
    }
    ZeichneRahmen3D(Canvas, r, Color, Color, BorderWidth);
    if (BevelInner != bvNone) {
        fpElementBevelColors(BevelInner, top, bottom);
        ZeichneRahmen3D(Canvas, r, top, bottom, BevelWidth);
    }
    if (r.isValid())
        Canvas.fillRect(r, QColor::fromRgb(Color));

    const QRgb hintergrund = HintergrundWieFrontplatte ? FrontplattenFarbe : fHintergrundfarbe;
    SetHintergrundfarbe(hintergrund);
    const int rand = Rand();
    const QRect innen(QPoint(rand, rand), QPoint(width() - rand - 1, height() - rand - 1));
    if (innen.isValid())
        Canvas.fillRect(innen, QColor::fromRgb(hintergrund));
    Canvas.restore();
}

int32_t TFP_Element::Rand() const
{
    // Records are taken as stored, so the sum must not overflow.
    int64_t r = BorderWidth;
    if (BevelOuter != bvNone)
        r += BevelWidth;
    if (BevelInner != bvNone)
        r += BevelWidth;
    return int32_t(std::clamp<int64_t>(r, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

void TFP_Element::DrawFocus(QPainter& Canvas) const
{
    Canvas.save();
    Canvas.setPen(QPen(Qt::red, 0));
    Canvas.setBrush(Qt::red);
    const QPoint ecken[3] = {QPoint(3, 0), QPoint(5, 5), QPoint(0, 3)};
    Canvas.drawPolygon(ecken, 3);
    Canvas.restore();
}

QString TFP_Element::RealToStr(long double E) { return NumberToText(E); }

long double TFP_Element::StrToReal(const QString& s)
{
    QString t = s;
    const qsizetype komma = t.indexOf(QLatin1Char(','));
    if (komma >= 0)
        t[komma] = QLatin1Char('.');
    const QByteArray a = t.trimmed().toLatin1();
    const char* p = a.constData();
    const char* ende = p + a.size();
    bool negativ = false;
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
    return s.remove(HauptBezeichner + QLatin1Char('.'));
}

void TFP_Element::FPEDblClick()
{
    if (FUserEdit || RunTimeEditable) {
        ShowDlg();
        update();
    }
}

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

void TFP_Element::paintEvent(QPaintEvent*)
{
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
    QWidget::focusInEvent(event);
    update();
}

void TFP_Element::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    update();
}
