/*
 * Implements a slider whose value is worked out from the position of its knob. BerechneBahn
 * derives the track ends SlideMin and SlideMax from the element's size, GetStellung and
 * SetStellung translate between the knob widget and a position along the track, and StellungToWert
 * and LinearWertToStellung between position and value. Mouse, wheel, keys, hotkeys and browser
 * actions end in moving the knob, so the track must be up to date before a position is set. The
 * knob forwards its mouse events to the slider, which keeps dragging in one place.
 */
#include "panel/elements/slider.h"

#include "base/hotkey.h"
#include "base/propdialog.h"
#include "base/proprows.h"
#include "base/translate.h"
#include "base/typedstream.h"
#include "panel/elements/rohfeld.h"
#include "panel/storedcolor.h"
#include "platform/inifile.h"
#include "platform/virtualkeys.h"

#include <QKeyEvent>
#include <QLinearGradient>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

namespace {


EReadError sliderFehler(const QString& Text) { return EReadError(QStringLiteral("TSlider: ") + Text); }

// Limits to the 16-bit range instead of wrapping: 40000 becomes 32767, where a bare cast would
// give -25536.
int16_t sliderKurz(int32_t v) { return int16_t(std::clamp(v, -32768, 32767)); }

} // namespace

// --- TSliderKnopf ---

TSliderKnopf::TSliderKnopf(TSlider* Slider) : QWidget(Slider), fSlider(Slider)
{
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TSliderKnopf::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QRect r = rect();
    QLinearGradient verlauf(0, 0, Senkrecht ? 0 : width(), Senkrecht ? height() : 0);
    verlauf.setColorAt(0, Qt::white);
    verlauf.setColorAt(1, QColor(0x80, 0x80, 0x80));
    p.fillRect(r, verlauf);
    // A raised bevel of two rings: light on top and left, shadow and black below and right.
    QRect b = r;
    ZeichneRahmen3D(p, b, KnopfLicht, qRgb(0, 0, 0), 1);
    ZeichneRahmen3D(p, b, KnopfLicht, KnopfSchatten, 1);
}

void TSliderKnopf::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    // Converted to the slider's coordinates, in which MausBewegung measures; the knob's own
    // coordinates would shift with it while it is dragged.
    fSlider->MausDruck(event->button(), mapToParent(event->position().toPoint()), true);
}

void TSliderKnopf::mouseMoveEvent(QMouseEvent* event)
{
    event->accept();
    fSlider->MausBewegung(mapToParent(event->position().toPoint()));
}

void TSliderKnopf::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    fSlider->MausLos(event->button());
}

// --- TSlider ---

TSlider::TSlider(QWidget* AOwner) : TFP_Element(AOwner), FSkalenFarbe(qRgb(0x80, 0x80, 0x80))
{
    BevelOuter = bvNone;
    BevelWidth = 1;
    BorderWidth = 2;
    Knopf = new TSliderKnopf(this);
    Knopf->resize(26, 10);
    TFP_Element::SetBounds(x(), y(), 32, 160);
    SetBisteDigital(false);
    HintergrundWieFrontplatte = true;
    // SetStellung limits to the track ends, so they must be computed before the knob is first
    // placed.
    BerechneBahn();
    knopfZentrieren();
    Default = 0;
    SetDefault();
    SetHint(SprachText("Einsteller", "Adjustor", "Ajusteur"));
    SetStellung(0);
    setFocusPolicy(Qt::StrongFocus);
    for (int i = 0; i < 10; ++i) {
        auto h = std::make_unique<THotkey>();
        h->OnPressed = [this](THotkey* k) { HotKey(k); };
        HotKeyList.push_back(std::move(h));
    }
    // The index in this list is the Action number HotKey switches on: 0 does nothing, 3 is the
    // centre, 4 the default.
    HotKeyActions = std::make_unique<QStringList>(
        QStringList{QStringLiteral(" ---"), QStringLiteral("= MIN"), QStringLiteral("= MAX"), QStringLiteral("= CTR"),
                    QStringLiteral("= RST"), QStringLiteral("= INC"), QStringLiteral("= DEC")});
}

TDSlider::TDSlider(QWidget* AOwner) : TSlider(AOwner) { SetBisteDigital(true); }

// At 32 by 160 with a Rand of 2 the groove runs from 5 to 154 and the track ends are 11 and 149.
// SlideMin + SlideMax equals the element's length, so an end counted from the bottom falls on the
// other end counted from the top. Paint and GetWebActions rely on this when they use SlideMax as
// the y of the vertical minimum.
void TSlider::BerechneBahn()
{
    const int rand = Rand();
    if (fSenkrecht) {
        SlideRect = {width() / 2 - 2, rand + 3, width() / 2 + 1, height() - rand - 4};
        SlideMin = sliderKurz(SlideRect.Top + 6);
        SlideMax = sliderKurz(SlideRect.Bottom - 5);
    } else {
        SlideRect = {rand + 3, height() / 2 - 2, width() - rand - 4, height() / 2 + 1};
        SlideMin = sliderKurz(SlideRect.Left + 6);
        SlideMax = sliderKurz(SlideRect.Right - 5);
    }
}

void TSlider::knopfZentrieren()
{
    if (fSenkrecht)
        Knopf->move(steller::Runde(width() / 2.0 - Knopf->width() / 2.0), Knopf->y());
    else
        Knopf->move(Knopf->x(), steller::Runde(height() / 2.0 - Knopf->height() / 2.0));
}

// The position is the knob's centre, counted from the left or, when vertical, from the bottom. In
// a height of 160 a knob 10 high at y 75 stands at 160 - 75 - 5 = 80, and SetStellung(80) gives y
// 75 again.
int32_t TSlider::GetStellung() const
{
    if (fSenkrecht)
        return height() - Knopf->y() - Knopf->height() / 2;
    return Knopf->x() + Knopf->width() / 2;
}

void TSlider::SetStellung(int32_t p)
{
    // An element too small for its margins has its ends reversed: height 20 with a Rand of 2 gives
    // 11 and 9. std::clamp needs the lower bound first, hence min and max.
    p = std::clamp<int32_t>(p, std::min(SlideMin, SlideMax), std::max(SlideMin, SlideMax));
    if (fSenkrecht)
        Knopf->move(Knopf->x(), height() - p - Knopf->height() / 2);
    else
        Knopf->move(p - Knopf->width() / 2, Knopf->y());
}

long double TSlider::GetWert() const
{
    // The key has to hold every quantity StellungToWert depends on; a new setting that affects the
    // value must be added here, or GetWert would go on returning the old result.
    const TWertMerk jetzt{GetStellung(), SlideMin, SlideMax, FMinWert, FMaxWert, SliderTyp, FGanzWert};
    if (!(jetzt == fWertMerk)) {
        fWertMerk = jetzt;
        fWertMerk.Wert = StellungToWert(jetzt.Stellung);
    }
    return fWertMerk.Wert;
}

// Both logarithmic curves use (10^t - 1) / 9, which is 0 at t = 0 and 1 at t = 1. With a range of
// 0 to 255 on a track from 11 to 149, position 80 is t = 0.5: linear gives 127.5, sLogAuf about
// 61.3 and sLogAb, the same curve turned round, about 193.7, before FGanzWert rounds.
long double TSlider::StellungToWert(int32_t p) const
{
    const long double min = FMinWert, max = FMaxWert, D = max - min;
    const int32_t bahn = SlideMax - SlideMin;
    // No range or no travel: every position is the minimum.
    if (D == 0 || bahn == 0)
        return min;
    const long double t = (long double)(p - SlideMin) / bahn;
    const long double a = D * t + min;
    long double v = a;
    if (SliderTyp == sLogAuf)
        v = D * (std::pow(10.0L, (a - min) / D) - 1) / 9 + min;
    else if (SliderTyp == sLogAb)
        v = max - D * (std::pow(10.0L, 1 - (a - min) / D) - 1) / 9;
    if (FGanzWert)
        v = std::nearbyint(v);
    return v;
}

// The inverse of StellungToWert. With sLogAuf and a range of 0 to 100, x = 25 becomes 100 *
// log10(3.25), about 51.2, which on a track from 11 to 149 is position 81.6 before rounding. A
// linear value outside the range gives a position off the track, which SetStellung limits.
int32_t TSlider::LinearWertToStellung(long double x) const
{
    const long double min = FMinWert, max = FMaxWert, D = max - min;
    if (D == 0 || !std::isfinite(double(x)))
        return SlideMin;
    if (FGanzWert)
        x = std::nearbyint(x);
    // Keeps the argument of the logarithm between 1 and 10; a value outside the range could make
    // it zero or negative. The limits are ordered first because a range may run downwards.
    if (SliderTyp != sLinear)
        x = std::clamp(x, std::min(min, max), std::max(min, max));
    if (SliderTyp == sLogAuf)
        x = D * std::log(9 / D * (x - min) + 1) / std::log(10.0L) + min;
    else if (SliderTyp == sLogAb)
        x = D * (1 - std::log(1 - (x - max) * 9 / D) / std::log(10.0L)) + min;
    return steller::Runde(double((x - min) / D * (SlideMax - SlideMin) + SlideMin));
}

// The knob stays where it is, so a new limit changes the value read from it; ReadFromStream
// therefore calls SetDefault at the end.
void TSlider::SetMaxWert(int16_t v)
{
    FMaxWert = v;
    update();
}

void TSlider::SetMinWert(int16_t v)
{
    FMinWert = v;
    BerechneBahn();
    update();
}

void TSlider::SetSkalenFarbe(QRgb c)
{
    FSkalenFarbe = c;
    update();
}

void TSlider::SetBisteDigital(bool b)
{
    // Digital fixes the range at 0 to 255 in whole steps; switching back clears only the flag and
    // leaves the range.
    fBisteDigital = b;
    if (b) {
        FMaxWert = 255;
        FMinWert = 0;
        FGanzWert = true;
        BerechneBahn();
    }
}

void TSlider::SetDefault() { SetWert(Default); }

void TSlider::groesseAnpassen()
{
    const long double wert = GetWert();
    BerechneBahn();
    SetWert(wert);
    knopfZentrieren();
}

void TSlider::resizeEvent(QResizeEvent* event)
{
    TFP_Element::resizeEvent(event);
    groesseAnpassen();
}

void TSlider::SetSenkrecht(bool b)
{
    if (b == fSenkrecht)
        return;
    // Read before fSenkrecht changes, since GetStellung measures along the other axis from then
    // on; it is set again once size, knob and track fit the new direction.
    const float wert = float(GetWert());
    fSenkrecht = b;
    Knopf->Senkrecht = b;
    Knopf->resize(b ? QSize(26, 10) : QSize(10, 26));
    TFP_Element::SetBounds(x(), y(), height(), width());
    knopfZentrieren();
    groesseAnpassen();
    update();
    SetWert(wert);
}

// --- Painting ---

void TSlider::Paint(QPainter& Canvas)
{
    TFP_Element::Paint(Canvas);
    const int rand = Rand();
    const int32_t N = fSkalenteile;
    if (SkalenTyp != steller::stKeine && N > 0) {
        Canvas.setPen(QColor::fromRgb(FSkalenFarbe));
        const double Ds = SlideMin - SlideMax;
        const int e = (fSenkrecht ? width() : height()) - rand - 1;
        int32_t zaehler = 0;
        for (int32_t j = 0; j <= N; ++j) {
            // For the logarithmic scales L is the inverse of the value curve, so on a slider of
            // the same characteristic the strokes fall on equal steps of the value. Stroke 5 of 10
            // has L of about 0.74; on a vertical track from 11 to 149 stLogAuf puts it at y 46.8
            // before rounding, where sLogAuf yields half the range.
            const double L = std::log10(9.0 * j / N + 1);
            int pos;
            switch (SkalenTyp) {
            case steller::stLogAuf: pos = fSenkrecht ? steller::Runde(SlideMax + L * Ds) : steller::Runde(SlideMin - L * Ds); break;
            case steller::stLogAb: pos = fSenkrecht ? steller::Runde(SlideMin - L * Ds) : steller::Runde(SlideMax + L * Ds); break;
            default: pos = steller::Runde(SlideMax + j * Ds / N); break;
            }
            const bool lang = steller::LangerStrich(j, zaehler, fGrossStrich, fGrossSchritt);
            const int a = lang ? rand + 1 : rand + 1 + e / 6;
            const int b = lang ? e : e - e / 6;
            if (fSenkrecht)
                Canvas.drawLine(a, pos, b, pos);
            else
                Canvas.drawLine(pos, a, pos, b);
        }
    }
    const QRect rille(SlideRect.Left, SlideRect.Top, SlideRect.Width() + 1, SlideRect.Height() + 1);
    Canvas.fillRect(rille, hasFocus() ? QColor(0x80, 0x80, 0x80) : QColor(0xC0, 0xC0, 0xC0));
    Canvas.setPen(Qt::black);
    Canvas.drawLine(rille.topLeft(), rille.topRight());
    Canvas.drawLine(rille.topLeft(), rille.bottomLeft());
    Canvas.setPen(Qt::white);
    Canvas.drawLine(rille.bottomLeft(), rille.bottomRight());
    Canvas.drawLine(rille.topRight(), rille.bottomRight());
    if (hasFocus())
        DrawFocus(Canvas);
}

// --- Operator input ---

void TSlider::MausDruck(Qt::MouseButton Button, QPoint, bool AufKnopf)
{
    // On the knob the drag starts at once. Beside it the knob does not jump to the pointer;
    // MausBewegung starts the drag when the pointer comes within 4 pixels of the knob's centre.
    if (Button == Qt::LeftButton) {
        if (AufKnopf)
            Ziehen = true;
        else
            WaitForTouch = true;
    }
    if (isEnabled() && isVisible())
        setFocus(Qt::MouseFocusReason);
    // A pause left over from an earlier drag would swallow the first moves of this one.
    RastCount = 0;
}

void TSlider::MausBewegung(QPoint P)
{
    // After a catch at the centre the next 10 moves are dropped, which holds the knob there for a
    // moment.
    if (RastCount > 0) {
        --RastCount;
        return;
    }
    int32_t zeiger = fSenkrecht ? height() - P.y() : P.x();
    if (Ziehen) {
        const int32_t c = fSenkrecht ? SlideMax + (SlideMin - SlideMax) / 2 : SlideMin + (SlideMax - SlideMin) / 2;
        if (WillsteMittelRaste) {
            const int32_t knopf = GetStellung();
            // Catches a move that reaches or crosses the centre from either side. The knob must
            // lie strictly beside it, so one that already stands on the centre can be dragged
            // away.
            if ((zeiger >= c && knopf < c) || (zeiger <= c && knopf > c)) {
                zeiger = c;
                RastCount = 10;
            }
        }
        // Going through the value and back snaps the knob to whole values when FGanzWert is set.
        // With a linear range of 0 to 10 on a track from 11 to 149, pointer position 20 gives
        // 0.65, rounded to 1, and the knob goes to 24.8 before rounding.
        SetStellung(LinearWertToStellung(StellungToWert(zeiger)));
    } else if (WaitForTouch && std::abs(zeiger - GetStellung()) < 5) {
        WaitForTouch = false;
        Ziehen = true;
    }
}

void TSlider::MausLos(Qt::MouseButton Button)
{
    if (isEnabled() && isVisible())
        setFocus(Qt::MouseFocusReason);
    if (Button == Qt::LeftButton)
        Ziehen = false;
    WaitForTouch = false;
}

void TSlider::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    const QPoint p = event->position().toPoint();
    MausDruck(event->button(), p, Knopf->geometry().contains(p));
}

void TSlider::mouseMoveEvent(QMouseEvent* event)
{
    event->accept();
    MausBewegung(event->position().toPoint());
}

void TSlider::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    MausLos(event->button());
}

void TSlider::Schritt(int32_t Richtung)
{
    // With more pixels than whole values, a step of one pixel could round back to the same value,
    // so the step is taken in values. A range of 0 to 10 on 138 pixels steps by 1; 0 to 255 steps
    // by one pixel, about 1.85 values when linear.
    if (FGanzWert && std::abs(SlideMax - SlideMin) > std::abs(int32_t(FMaxWert) - FMinWert))
        SetLinearWert(GetLinearWert() + Richtung);
    else
        SetStellung(GetStellung() + Richtung);
}

void TSlider::wheelEvent(QWheelEvent* event)
{
    const int d = event->angleDelta().y();
    // One step per event whatever the angle; a purely horizontal turn has a y of 0 and moves
    // nothing.
    if (d != 0)
        Schritt(d > 0 ? 1 : -1);
    event->accept();
}

void TSlider::keyPressEvent(QKeyEvent* event)
{
    namespace vk = platform::vk;
    switch (steller::StellTaste(*event)) {
    case vk::Prior: Schritt(1); break;
    case vk::Next: Schritt(-1); break;
    case vk::End: SetStellung(SlideMax); break;
    case vk::Home: SetStellung(SlideMin); break;
    default: TFP_Element::keyPressEvent(event); return;
    }
    event->accept();
}

void TSlider::HotKey(THotkey* Sender)
{
    switch (Sender->Action) {
    case 1: SetStellung(SlideMin); break;
    case 2: SetStellung(SlideMax); break;
    case 3: SetStellung(SlideMin + (SlideMax - SlideMin) / 2); break;
    case 4: SetWert(Default); break;
    case 5: Schritt(1); break;
    case 6: Schritt(-1); break;
    default: break;
    }
}

// --- Dialog ---

void TSlider::melden(const QString& Text)
{
    LetzteMeldung = Text;
    QMessageBox box(QMessageBox::Warning, Hint(), Text, QMessageBox::Ok, this);
    box.exec();
}

int32_t TSlider::ShowDlg()
{
    Default_Dlg->Caption = Hint();
    Default_Dlg->HelpContext = fBisteDigital ? 18115 : 18155;
    TPropSheet& s = Default_Dlg->PropScrollBox();
    QString von = RealToStr(FMinWert), bis = RealToStr(FMaxWert), vorgabe = RealToStr(Default);
    int32_t typ = SliderTyp, skalenTyp = SkalenTyp;
    int32_t teile = fSkalenteile, abstand = fGrossSchritt, start = fGrossStrich;
    bool senkrecht = fSenkrecht;
    QString hinweis = Hint();
    QRgb grund = fHintergrundfarbe;
    const auto tr = [](const char* t) { return Translate(QString::fromUtf8(t)); };
    const auto paar = [&](const char* a, const char* b) { return tr(a) + QLatin1Char(' ') + tr(b); };
    if (!fBisteDigital)
        s.AddRangeProp(tr("Bereich"), &von, &bis, 20);
    s.AddCheckProp(tr("Ganze Werte"), &FGanzWert);
    s.AddEditProp(tr("Vorgabe"), &vorgabe, 0, 64);
    s.AddComboProp(tr("Charakteristik"), &typ,
                   {tr("Linear"), paar("Logarithmisch", "Auf"), paar("Logarithmisch", "Ab")}, 0);
    s.AddCheckProp(tr("Senkrecht"), &senkrecht);
    s.AddCaptionProp(tr("Knopf"));
    s.AddCheckProp(tr("Mittelstellung einrastend"), &WillsteMittelRaste);
    s.AddCaptionProp(tr("Skale"));
    s.AddColorProp(tr("Farbe"), &FSkalenFarbe);
    s.AddSpinProp(tr("Teilungen"), &teile, 1, 100, 64);
    s.AddSpinProp(tr("Abstand"), &abstand, 1, 100, 64);
    s.AddSpinProp(tr("Start"), &start, 1, 100, 64);
    s.AddComboProp(tr("Charakteristik"), &skalenTyp,
                   {tr("Keine"), tr("Linear"), paar("Logarithmisch", "Auf"), paar("Logarithmisch", "Ab")}, 0);
    steller::EndZeilen(*this, s, &hinweis, &grund);
    const int32_t ergebnis = Default_Dlg->ShowModal();
    SetHint(hinweis);
    SetHintergrundfarbe(grund);
    SliderTyp = TSliderType(std::clamp(typ, 0, 2));
    SkalenTyp = steller::TSkalenTyp(std::clamp(skalenTyp, 0, steller::SkalenTypAnzahl - 1));
    // Every text is converted before anything is taken, so a wrong one changes nothing; a range
    // without width would leave no value for any position and is refused too.
    bool okVon = true, okBis = true, okVorgabe = true;
    // A digital slider has no range row, so its limits come from the fields and their ok flags
    // stay true.
    const int32_t min = fBisteDigital ? FMinWert : von.trimmed().toInt(&okVon);
    const int32_t max = fBisteDigital ? FMaxWert : bis.trimmed().toInt(&okBis);
    const int32_t vor = vorgabe.trimmed().toInt(&okVorgabe);
    const auto passt = [](int32_t v) { return v >= -32768 && v <= 32767; };
    if (!okVon || !okBis || !okVorgabe || !passt(min) || !passt(max)) {
        melden(Translate(QStringLiteral("Ungültiger Wert")));
    } else if (min == max) {
        melden(Translate(QStringLiteral("Ungültiger Wert")) + QStringLiteral(": ") + tr("Bereich"));
    } else {
        SetMinWert(int16_t(min));
        SetMaxWert(int16_t(max));
        // vor needs no 16-bit test, because the clamp brings it between the tested limits: 150
        // becomes 100 for a range of 0 to 100, and also for one from 100 down to 0.
        Default = int16_t(std::clamp(vor, std::min(min, max), std::max(min, max)));
    }
    if (FUserEdit)
        SetDefault();
    fSkalenteile = int16_t(teile);
    fGrossSchritt = int16_t(abstand);
    fGrossStrich = int16_t(start);
    SetSenkrecht(senkrecht);
    groesseAnpassen();
    update();
    return ergebnis;
}

// --- Settings, web, record ---

void TSlider::SaveSetting(platform::IniFile& f, const QString& S)
{
    // Stores the value, not the pixel position, which would mean something else at another element
    // size.
    f.writeFloat(S + QLatin1Char('.') + Bezeichner, QStringLiteral("Value"), double(GetWert()));
}

bool TSlider::LoadSetting(platform::IniFile& f, const QString& S, bool TestOnly)
{
    const QString abschnitt = S + QLatin1Char('.') + Bezeichner;
    if (TestOnly)
        return f.valueExists(abschnitt, QStringLiteral("Value"));
    SetWert(f.readFloat(abschnitt, QStringLiteral("Value"), Default));
    return true;
}

void TSlider::GetDetailedContent(QStringList& WebContent) { steller::DetailSeite(*this, WebContent); }

void TSlider::GetWebStatus(QStringList& WebContent) { GetWebActions(WebContent); }

void TSlider::GetWebActions(QStringList& WebContent)
{
    steller::KarteAnfang(*this, WebContent);
    // Gives 21 equal fields for 0 % to 100 % in steps of 5. On a vertical track from 11 to 149,
    // field 10 covers y 83 to 77 and carries the number 110.
    const double c = (SlideMax - SlideMin) / 21.0;
    for (int i = 0; i <= 20; ++i) {
        TRect r;
        if (fSenkrecht)
            r = {0, SlideMax - steller::Runde(c * i), width(), SlideMax - steller::Runde(c * (i + 1))};
        else
            r = {steller::Runde(c * i) + SlideMin, 0, steller::Runde(c * (i + 1)) + SlideMin, height()};
        WebContent << GetWebAreaRect(100 + i, r, QString::number(5 * i) + QLatin1Char('%'));
    }
    steller::KarteEnde(WebContent);
}

void TSlider::OnWebAction(int32_t Action)
{
    if (Action < 100 || Action > 120) {
        TFP_Element::OnWebAction(Action);
        return;
    }
    // Divides by 20, not by the 21 fields, so that the first and last field reach the track ends
    // exactly: action 110 on a track from 11 to 149 gives 6.9 * 10 + 11 = 80.
    SetStellung(steller::Runde((SlideMax - SlideMin) / 20.0 * (Action - 100) + SlideMin));
}

void TSlider::WriteToStream(TWriter& w)
{
    // The order is the contract with ReadFromStream: maximum before minimum, height before width,
    // raw fields first and typed ones after them.
    TFP_Element::WriteToStream(w);
    RohInt32Schreiben(w, ColorToStored(FSkalenFarbe));
    RohInt32Schreiben(w, ColorToStored(fHintergrundfarbe));
    RohByteSchreiben(w, FGanzWert ? 1 : 0);
    RohInt16Schreiben(w, FMaxWert);
    RohInt16Schreiben(w, FMinWert);
    RohByteSchreiben(w, fSenkrecht ? 1 : 0);
    RohInt16Schreiben(w, int16_t(height()));
    RohInt16Schreiben(w, int16_t(width()));
    w.WriteInteger(int32_t(Default));
    w.WriteInteger(int32_t(SliderTyp));
    w.WriteInteger(int32_t(SkalenTyp));
    w.WriteInteger(int32_t(fSkalenteile));
    w.WriteInteger(int32_t(fGrossStrich));
    w.WriteInteger(int32_t(fGrossSchritt));
    w.WriteBoolean(WillsteMittelRaste);
}

void TSlider::ReadFromStream(TReader& r, uint8_t Version)
{
    TFP_Element::ReadFromStream(r, Version);
    const QString klasse = QStringLiteral("TSlider");
    const QRgb skalenFarbe = ColorFromStored(RohInt32Lesen(r));
    const QRgb grund = ColorFromStored(RohInt32Lesen(r));
    const bool ganz = RohByteLesen(r) != 0;
    const int16_t max = RohInt16Lesen(r);
    const int16_t min = RohInt16Lesen(r);
    const bool senkrecht = RohByteLesen(r) != 0;
    const int hoehe = RohGroesseLesen(r, klasse);
    const int breite = RohGroesseLesen(r, klasse);
    const int32_t vorgabe = r.ReadInteger();
    // Records up to version 2 are read only as far as the default; characteristic, scale and
    // centre catch then keep their present settings.
    if (Version > 2) {
        SliderTyp = TSliderType(steller::TypedOrdinalLesen(r, sLogAb, klasse, "Charakteristik"));
        SkalenTyp = steller::TSkalenTyp(steller::TypedOrdinalLesen(r, steller::SkalenTypAnzahl - 1, klasse, "Skale"));
        const int32_t teile = r.ReadInteger();
        if (teile > 1000)
            throw sliderFehler(QStringLiteral("%1 Teilungen").arg(teile));
        fSkalenteile = int16_t(teile);
        fGrossStrich = sliderKurz(r.ReadInteger());
        fGrossSchritt = sliderKurz(r.ReadInteger());
        WillsteMittelRaste = r.ReadBoolean();
    }
    FGanzWert = ganz;
    Default = sliderKurz(vorgabe);
    SetSkalenFarbe(skalenFarbe);
    SetHintergrundfarbe(grund);
    SetMaxWert(max);
    SetMinWert(min);
    SetSenkrecht(senkrecht);
    // Must follow SetSenkrecht, which swaps width and height when the direction changes and would
    // turn the stored size round.
    TFP_Element::SetBounds(x(), y(), breite, hoehe);
    BerechneBahn();
    knopfZentrieren();
    // Comes last, because the knob's place for the default depends on the limits, the direction
    // and the track set above.
    SetDefault();
}
