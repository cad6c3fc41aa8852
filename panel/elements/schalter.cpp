/*
 * Implements a panel switch that can also act as a push button and shows its state with one of
 * four faces, chosen by SchalterTyp: pictures made from colour and kind (0), a gradient button
 * child (1), pictures carried in the record (2) or a lamp child (3). Operator input from mouse,
 * wheel, keys, hotkeys and web ends in setStatus, which changes FEingeschaltet and updates the
 * faces. setFarbe rebuilds the pictures, so colour, kind and rotation must be set before it and
 * loaded pictures after it. The two stream methods must keep the same field order.
 */
#include "panel/elements/schalter.h"

#include "base/hotkey.h"
#include "base/translate.h"
#include "base/typedstream.h"
#include "core/bauteil.h"
#include "panel/elements/bmpdrehen.h"
#include "panel/elements/gradbtn.h"
#include "panel/elements/iagaloled.h"
#include "panel/elements/rohfeld.h"
#include "panel/elements/schalterdlg.h"
#include "panel/storedcolor.h"
#include "platform/clock.h"
#include "platform/inifile.h"

#include <QBuffer>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <QtEndian>
#include <cstring>

namespace {

constexpr int schalterKopf = 14; // BMP file header: "BM", file size, reserved, pixel offset

EReadError schalterFehler(const QString& Text)
{
    return EReadError(QStringLiteral("TSchalter: ") + Text);
}

QByteArray schalterAlsBmp(const QImage& Bild)
{
    QByteArray out;
    QBuffer buf(&out);
    buf.open(QIODevice::WriteOnly);
    Bild.convertToFormat(QImage::Format_RGB32).save(&buf, "BMP");
    return out;
}

// One picture of the record: its own header's length, checked before anything is read.
QByteArray schalterBmpLesen(TReader& r)
{
    char kopf[schalterKopf];
    r.Read(kopf, schalterKopf);
    if (kopf[0] != 'B' || kopf[1] != 'M')
        throw schalterFehler(QStringLiteral("Bild ohne BMP-Kopf"));
    // The header gives the size of the whole file, of which 14 bytes are already read: a length of
    // 1000 leaves 986 to come. The lower limit of 54 keeps that rest positive and the upper one
    // bounds the buffer; both are tested before it is allocated.
    const uint32_t laenge = qFromLittleEndian<uint32_t>(kopf + 2);
    if (laenge < uint32_t(schalterKopf) + 40 || laenge > uint32_t(MaxSchalterBmpBytes))
        throw schalterFehler(QStringLiteral("Bild mit %1 Bytes").arg(laenge));
    r.CheckCount(qint64(laenge) - schalterKopf);
    QByteArray bmp(qsizetype(laenge), Qt::Uninitialized);
    std::memcpy(bmp.data(), kopf, schalterKopf);
    r.Read(bmp.data() + schalterKopf, int(laenge) - schalterKopf);
    QString fehler;
    if (!BitmapGueltig(bmp, &fehler))
        throw schalterFehler(fehler);
    return bmp;
}

// A typed size field; a negative one is refused, a large one kept to what an element may measure.
int typedGroesse(TReader& r)
{
    const int32_t v = r.ReadInteger();
    if (v < 0)
        throw schalterFehler(QStringLiteral("Größe %1").arg(v));
    return ElementGroesse(v);
}

} // namespace

// --- TSchalterBitmap ---

void TSchalterBitmap::Setze(const QImage& B)
{
    Bild = B;
    Bmp.clear(); // encoded when a record needs it
    fMaskiertGueltig = false;
}

bool TSchalterBitmap::SetzeBmp(const QByteArray& Bytes)
{
    // Both tests come before the first assignment, so a refused picture leaves the former one in
    // place. The bytes are kept as given, and WriteToStream writes them back instead of encoding
    // the picture again.
    if (!BitmapGueltig(Bytes))
        return false;
    QImage b = QImage::fromData(Bytes, "BMP");
    if (b.isNull())
        return false;
    Bild = b.convertToFormat(QImage::Format_RGB32);
    Bmp = Bytes;
    fMaskiertGueltig = false;
    return true;
}

const QImage& TSchalterBitmap::Maskiert() const
{
    // Transparent is a plain field that is set directly, so no setter marks the cache as stale;
    // the value used for the last masking is compared instead.
    if (!fMaskiertGueltig || fMaskiertTransparent != Transparent) {
        fMaskiert = SchalterBildMaskiert(Bild, Transparent);
        fMaskiertGueltig = true;
        fMaskiertTransparent = Transparent;
    }
    return fMaskiert;
}

// --- TSchalter ---

TSchalter::TSchalter(QWidget* AOwner) : TFP_Element(AOwner)
{
    HintergrundWieFrontplatte = true;
    BorderWidth = 3;
    Lampe = new TIAgaloLED(this);
    Lampe->setEnabled(false);
    // The lamp lets the mouse through to the switch, whose own handlers then do the work. The
    // button takes the mouse itself and reports by signals, but it takes no focus, so key presses
    // still reach the switch.
    Lampe->setAttribute(Qt::WA_TransparentForMouseEvents);
    Lampe->setCursor(Qt::PointingHandCursor);
    Lampe->hide();
    GButton = new TGradBtn(this);
    GButton->SetBeginColor(qRgb(0xC0, 0xC0, 0xC0));
    GButton->SetEndColor(qRgb(0x80, 0x80, 0x80));
    GButton->SetGradientStyle(gsHorizontal);
    GButton->SetSwapColors(false);
    GButton->setFocusPolicy(Qt::NoFocus);
    GButton->SetBisteKnopf(true);
    GButton->SetCaption(QStringLiteral("Click"));
    GButton->setCursor(Qt::PointingHandCursor);
    GButton->hide();
    connect(GButton, &TGradBtn::mouseDown, this, &TSchalter::ButtonMouseDown);
    connect(GButton, &TGradBtn::mouseUp, this, &TSchalter::ButtonMouseUp);
    // The button's double click opens the dialog as the element's does.
    GButton->installEventFilter(this);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    SetHint(SprachText("Schalter", "Switch", "Interrupteur"));
    for (int i = 0; i < 10; ++i) {
        auto h = std::make_unique<THotkey>();
        h->OnPressed = [this](THotkey* k) { ToggleHotKeyDown(k); };
        h->OnReleased = [this](THotkey* k) { ToggleHotKeyUp(k); };
        HotKeyList.push_back(std::move(h));
    }
    HotKeyActions = std::make_unique<QStringList>();
    setFarbe(schwarz); // with the kind of the default, Kippschalter2
    const QImage& ein = EinBitmap.Bild;
    TFP_Element::SetBounds(x(), y(), ein.width() + 2 * Rand(), ein.height() + 2 * Rand());
    SetTaster(false);
}

TSchalter::~TSchalter() = default; // button and lamp go with their parent

void TSchalter::SetTaster(bool B)
{
    // An entry's position in the list is the action number that ToggleHotKeyDown switches on, so
    // the order must stay. Becoming a push button also changes the hint and the kind; the way back
    // leaves both as they are.
    fTaster = B;
    if (B) {
        SetHint(SprachText("Taster", "Push button", "Bouton-poussoir"));
        setTyp(Druckschalter);
    }
    if (B)
        *HotKeyActions = {QStringLiteral(" --- "), QStringLiteral("= PSH")};
    else
        *HotKeyActions = {QStringLiteral(" ---"), QStringLiteral("= TOG"), QStringLiteral("= ON"), QStringLiteral("= OFF"),
                          QStringLiteral("= RST")};
}

void TSchalter::setStatus(bool aStatus)
{
    // An unchanged state ends here without a repaint, so setting the same state again cannot
    // refresh a face.
    if (aStatus == FEingeschaltet)
        return;
    FEingeschaltet = aStatus;
    if (SchalterTyp == 1)
        GButton->SetDown(aStatus);
    update();
    if (SchalterTyp == 3) {
        Lampe->SetLedOn(aStatus);
        Lampe->SetOuterBorderStyle(aStatus ? iablsDown : iablsUp);
        Lampe->update();
    }
}

bool TSchalter::webStatus()
{
    // Returns the state from before the reset, so the call that ends a web push still reports it
    // as on. Across a wrap, a WebReset of 0xFFFFFFF0 and a tick count of 0x10 give a difference of
    // 32, and the push goes on.
    const bool status = FEingeschaltet;
    // Unsigned, so the difference stays right across a wrap of the tick count.
    if (uint32_t(platform::tickCount() - WebReset) > 250) {
        setStatus(false);
        WebReset = 0;
    }
    return status;
}

void TSchalter::setFarbe(TFarbe aFarbe)
{
    FFarbe = aFarbe;
    // Both pictures are made anew, which drops any loaded from a record, and their transparency
    // goes back to that of the kind. If the face cannot be stretched, the element takes the
    // picture's size plus the frame: a picture of 40 by 60 with a Rand() of 3 gives 46 by 66.
    const TSchalterArt& art = SchalterArten[FTyp];
    EinBitmap.Setze(SchalterBildGedreht(SchalterBild(FFarbe, FTyp, true), Rotation));
    AusBitmap.Setze(SchalterBildGedreht(SchalterBild(FFarbe, FTyp, false), Rotation));
    EinBitmap.Transparent = art.Transparent;
    AusBitmap.Transparent = art.Transparent;
    if (!(getHSkalierbar() && getVSkalierbar()))
        TFP_Element::SetBounds(x(), y(), EinBitmap.Bild.width() + 2 * Rand(), EinBitmap.Bild.height() + 2 * Rand());
    update();
}

void TSchalter::setTyp(TSchalterTyp aTyp)
{
    FTyp = aTyp;
    setFarbe(FFarbe);
}

void TSchalter::SetSchalterTyp(int16_t Typ)
{
    SchalterTyp = Typ;
    sichtbarkeit();
}

void TSchalter::sichtbarkeit()
{
    GButton->setVisible(SchalterTyp == 1);
    Lampe->setVisible(SchalterTyp == 3);
    flaechenAusrichten();
}

void TSchalter::flaechenAusrichten()
{
    // isVisibleTo(this) is true even while the switch itself is not shown yet; isVisible() would
    // be false then and leave the child at its old size.
    if (GButton->isVisibleTo(this))
        GButton->setGeometry(rect());
    if (Lampe->isVisibleTo(this))
        Lampe->SetBounds(0, 0, width(), height());
}

void TSchalter::resizeEvent(QResizeEvent* event)
{
    TFP_Element::resizeEvent(event);
    flaechenAusrichten();
}

void TSchalter::SetDefault() { setStatus(Default); }

bool TSchalter::getHSkalierbar() const
{
    // Among the kinds of face 0 only Wippe1 to Wippe4 can be stretched, and the test relies on
    // these enumerators lying side by side. The other faces fit any size.
    if (SchalterTyp == 0)
        return FTyp >= Wippe1 && FTyp <= Wippe4;
    return true;
}

bool TSchalter::getVSkalierbar() const { return getHSkalierbar(); }

void TSchalter::SetTransparent(bool B)
{
    TFP_Element::SetTransparent(B);
    if (SchalterTyp != 0 && SchalterTyp != 2)
        return;
    // Pictures of face 0 stay masked whatever B says, while those of face 2 follow it: B false
    // gives true for the one and false for the other. Maskiert notices the change by itself.
    for (TSchalterBitmap* b : {&EinBitmap, &AusBitmap})
        if (!b->Empty())
            b->Transparent = B || SchalterTyp == 0;
}

bool TSchalter::GetTransparent() const { return TFP_Element::GetTransparent(); }

void TSchalter::ShowPanelDlg()
{
    TFP_Element::ShowPanelDlg();
    // Face 2 is left out because setFarbe would replace its loaded pictures.
    if (SchalterTyp != 2)
        setFarbe(FFarbe);
}

void TSchalter::Paint(QPainter& Canvas)
{
    TFP_Element::Paint(Canvas);
    const int rand = Rand();
    const QRect r(rand, rand, width() - 2 * rand, height() - 2 * rand);
    switch (SchalterTyp) {
    case 0: {
        const QImage& bild = (getStatus() ? EinBitmap : AusBitmap).Maskiert();
        if (getHSkalierbar() || getVSkalierbar())
            Canvas.drawImage(r, bild);
        else
            Canvas.drawImage(QPoint(rand, rand), bild);
        break;
    }
    case 2:
        Canvas.drawImage(r, (getStatus() ? EinBitmap : AusBitmap).Maskiert());
        break;
    case 3:
        Lampe->TransparentBitmap = BKBitmap;
        break;
    default:
        break; // the button paints itself
    }
    if (hasFocus())
        DrawFocus(Canvas);
}

// --- Operator input ---

void TSchalter::druecken(bool an)
{
    // A push button goes on whatever an says, and loslassen turns it off again. A switch takes an
    // and keeps it after the release, so callers pass the inverted state to toggle it.
    if (fTaster)
        setStatus(true);
    else
        setStatus(an);
}

void TSchalter::loslassen()
{
    if (fTaster)
        setStatus(false);
}

void TSchalter::ButtonMouseDown(Qt::MouseButton Button)
{
    if (Button != Qt::LeftButton)
        return;
    if (isEnabled() && isVisible())
        setFocus(Qt::MouseFocusReason);
    druecken(!FEingeschaltet);
}

void TSchalter::ButtonMouseUp(Qt::MouseButton Button)
{
    if (Button == Qt::LeftButton)
        loslassen();
}

void TSchalter::mousePressEvent(QMouseEvent* event)
{
    TFP_Element::mousePressEvent(event);
    if (isEnabled() && isVisible())
        setFocus(Qt::MouseFocusReason);
    // Accepted, so Qt keeps the mouse with this element until the release, as a capture does.
    event->accept();
    if (event->button() == Qt::LeftButton)
        druecken(!FEingeschaltet);
}

void TSchalter::mouseReleaseEvent(QMouseEvent* event)
{
    TFP_Element::mouseReleaseEvent(event);
    event->accept();
    if (event->button() == Qt::LeftButton)
        loslassen();
}

void TSchalter::wheelEvent(QWheelEvent* event)
{
    const int d = event->angleDelta().y();
    // Sets by direction instead of toggling: up is on, down is off. A push button ignores the
    // wheel, as no release would follow.
    if (!fTaster && d != 0)
        setStatus(d > 0);
    event->accept();
}

void TSchalter::keyPressEvent(QKeyEvent* event)
{
    namespace vk = platform::vk;
    const uint16_t key = platform::VirtualKeyFromQt(event->key(), event->modifiers(), event->nativeScanCode());
    // Space, Prior, Next, End and Home have neighbouring virtual key codes, so one range test
    // covers all five. On a switch Space toggles, Prior and End turn on, Next and Home turn off;
    // on a push button each of them is a push.
    if (key < vk::Space || key > vk::Home) {
        TFP_Element::keyPressEvent(event);
        return;
    }
    if (fTaster)
        setStatus(true);
    else if (key == vk::Space)
        setStatus(!FEingeschaltet);
    else
        setStatus(key == vk::Prior || key == vk::End);
    event->accept();
}

void TSchalter::keyReleaseEvent(QKeyEvent* event)
{
    namespace vk = platform::vk;
    const uint16_t key = platform::VirtualKeyFromQt(event->key(), event->modifiers(), event->nativeScanCode());
    if (key < vk::Space || key > vk::Home) {
        TFP_Element::keyReleaseEvent(event);
        return;
    }
    // X11 sends a release with every repeated press; only the real one lets go.
    if (!event->isAutoRepeat())
        loslassen();
    event->accept();
}

void TSchalter::ToggleHotKeyDown(THotkey* Sender)
{
    // Action 1 means toggle for a switch and push for a push button, so it goes through druecken
    // and has its counterpart in ToggleHotKeyUp. The others set a fixed state and need no release.
    switch (Sender->Action) {
    case 1:
        druecken(!FEingeschaltet);
        break;
    case 2:
        setStatus(true);
        break;
    case 3:
        setStatus(false);
        break;
    case 4:
        SetDefault();
        break;
    default:
        break;
    }
}

void TSchalter::ToggleHotKeyUp(THotkey* Sender)
{
    if (Sender->Action == 1)
        loslassen();
}

// --- Settings and web ---

void TSchalter::SaveSetting(platform::IniFile& f, const QString& S)
{
    // A push button's state lasts only as long as the push, so none is stored, and LoadSetting
    // reports success for it without reading.
    if (!fTaster)
        f.writeBool(S + QLatin1Char('.') + Bezeichner, QStringLiteral("Status"), getStatus());
}

bool TSchalter::LoadSetting(platform::IniFile& f, const QString& S, bool TestOnly)
{
    if (fTaster)
        return true;
    const QString abschnitt = S + QLatin1Char('.') + Bezeichner;
    // A test only asks whether the entry exists and leaves the state alone. A real load falls back
    // to Default when the entry is missing and still returns true.
    if (TestOnly)
        return f.valueExists(abschnitt, QStringLiteral("Status"));
    setStatus(f.readBool(abschnitt, QStringLiteral("Status"), Default));
    return true;
}

void TSchalter::GetWebStatus(QStringList& WebContent)
{
    SaveWebPicture();
    WebContent << GetWebImageLink(WebBildAdresse(QLatin1Char('/')), Hint(), 2);
}

void TSchalter::OnWebAction(int32_t Action)
{
    if (Action != 2) {
        TFP_Element::OnWebAction(Action);
        return;
    }
    if (fTaster) {
        // A web click brings no release, so the push is stamped with the tick count, and webStatus
        // ends it once more than 250 ticks have passed.
        setStatus(true);
        const uint32_t jetzt = platform::tickCount();
        WebReset = jetzt ? jetzt : 1; // 0 means no push pending
    } else {
        setStatus(!FEingeschaltet);
    }
}

// --- Record ---

void TSchalter::WriteToStream(TWriter& w)
{
    // The layout is the same for all faces up to Rotation; only then follow the pictures of face 2
    // or the lamp of face 3. The flag for face 1 repeats what SchalterTyp says later, because
    // ReadFromStream takes SchalterTyp only above Version 2 and has just the flag at Version 2.
    TFP_Element::WriteToStream(w);
    RohByteSchreiben(w, FFarbe);
    RohByteSchreiben(w, FTyp);
    w.WriteBoolean(Default);
    w.WriteBoolean(SchalterTyp == 1);
    w.WriteString(GButton->Caption());
    // The button holds its colours exchanged while it is down; written in the designed order.
    const bool getauscht = GButton->Down();
    const QRgb erste = getauscht ? GButton->EndColor() : GButton->BeginColor();
    const QRgb zweite = getauscht ? GButton->BeginColor() : GButton->EndColor();
    RohInt32Schreiben(w, ColorToStored(erste));
    RohInt32Schreiben(w, ColorToStored(zweite));
    RohByteSchreiben(w, GButton->GradientStyle());
    RohByteSchreiben(w, GButton->TextStyle());
    w.WriteInteger(int32_t(width()));
    w.WriteInteger(int32_t(height()));
    const QFont f = GButton->font();
    RohShortStringSchreiben(w, f.family(), 31);
    RohInt16Schreiben(w, int16_t(SchriftHoehe(f)));
    // One bit per style: bold and underlined gives 1 + 4 = 5.
    RohByteSchreiben(w, uint8_t((f.bold() ? 1 : 0) | (f.italic() ? 2 : 0) | (f.underline() ? 4 : 0) |
                                (f.strikeOut() ? 8 : 0)));
    RohInt32Schreiben(w, ColorToStored(GButton->FontColor()));
    RohInt16Schreiben(w, SchalterTyp);
    RohByteSchreiben(w, Rotation);
    if (SchalterTyp == 2) {
        for (TSchalterBitmap* b : {&EinBitmap, &AusBitmap}) {
            if (b->Bmp.isEmpty())
                b->Bmp = schalterAlsBmp(b->Bild);
            w.FlushBuffer();
            w.Write(b->Bmp.constData(), int(b->Bmp.size()));
        }
        w.FlushBuffer();
    }
    if (SchalterTyp == 3) {
        RohInt32Schreiben(w, ColorToStored(Lampe->LedPlasticColor()));
        RohByteSchreiben(w, Lampe->LedClass());
        w.WriteInteger(int32_t(Lampe->Angle()));
        w.WriteInteger(int32_t(Lampe->OuterBorderDepth()));
    }
}

void TSchalter::ReadFromStream(TReader& r, uint8_t Version)
{
    // Fields come in stages: colour, kind and default state in every record, button, size and font
    // from Version 2, face, rotation and the pictures or lamp from Version 3. Where an older
    // record ends, the remaining members keep their values.
    TFP_Element::ReadFromStream(r, Version);
    const uint8_t farbe = RohByteLesen(r);
    const uint8_t typ = RohByteLesen(r);
    // Tested before the cast, since setFarbe uses the kind as an index into SchalterArten.
    if (farbe >= FarbeAnzahl || typ >= SchalterTypAnzahl)
        throw schalterFehler(QStringLiteral("Farbe %1 oder Art %2 unbekannt").arg(farbe).arg(typ));
    Default = r.ReadBoolean();
    FTyp = TSchalterTyp(typ);
    setFarbe(TFarbe(farbe));
    setStatus(Default);
    if (Version > 1) {
        const bool knopf = r.ReadBoolean();
        const QString caption = r.ReadString();
        const QRgb erste = ColorFromStored(RohInt32Lesen(r));
        const QRgb zweite = ColorFromStored(RohInt32Lesen(r));
        const uint8_t verlauf = RohByteLesen(r);
        const uint8_t textStil = RohByteLesen(r);
        if (verlauf >= GradientStyleAnzahl || textStil > tsInset)
            throw schalterFehler(QStringLiteral("Verlauf %1 oder Schriftstil %2 unbekannt").arg(verlauf).arg(textStil));
        const int breite = typedGroesse(r);
        const int hoehe = typedGroesse(r);
        const QString schrift = RohShortStringLesen(r, 31, QStringLiteral("TSchalter"));
        const int16_t schriftHoehe = RohInt16Lesen(r);
        const uint8_t schriftStil = RohByteLesen(r);
        const QRgb schriftFarbe = ColorFromStored(RohInt32Lesen(r));
        if (knopf)
            SchalterTyp = 1;
        GButton->SetCaption(caption);
        // The record holds the designed colours; the button exchanges them itself while it is
        // down, which the state set at the end brings about.
        GButton->SetDown(false);
        GButton->SetBeginColor(erste);
        GButton->SetEndColor(zweite);
        GButton->SetGradientStyle(TGradientStyle(verlauf));
        GButton->SetTextStyle(TTextStyle(textStil));
        TFP_Element::SetBounds(x(), y(), breite, hoehe);
        GButton->SetTxtHiliteClr(GButton->BeginColor());
        GButton->SetTxtShadowClr(GButton->EndColor());
        QFont f = SchriftMitHoehe(schrift, schriftHoehe);
        f.setBold(schriftStil & 1);
        f.setItalic(schriftStil & 2);
        f.setUnderline(schriftStil & 4);
        f.setStrikeOut(schriftStil & 8);
        GButton->setFont(f);
        GButton->SetFontColor(schriftFarbe);
    }
    if (Version > 2) {
        const int16_t flaeche = RohInt16Lesen(r);
        const uint8_t rotation = RohByteLesen(r);
        if (flaeche < 0 || flaeche > 3 || rotation > 3)
            throw schalterFehler(QStringLiteral("Darstellung %1 oder Drehung %2 unbekannt").arg(flaeche).arg(rotation));
        SchalterTyp = flaeche;
        Rotation = rotation;
        // Needs the face and rotation just set: rotation turns the pictures, and the face decides
        // through getHSkalierbar whether the stored size stays or gives way to the picture's. It
        // must run before the loaded pictures are set, or it would overwrite them.
        setFarbe(FFarbe);
        if (SchalterTyp == 2) {
            // Both are read in full before either is set, so a broken second picture raises while
            // the old ones are still in place.
            const QByteArray ein = schalterBmpLesen(r);
            const QByteArray aus = schalterBmpLesen(r);
            if (!EinBitmap.SetzeBmp(ein) || !AusBitmap.SetzeBmp(aus))
                throw schalterFehler(QStringLiteral("Bild nicht lesbar"));
            // setFarbe left the transparency of the kind in both pictures; this applies the
            // element's own setting to the loaded ones.
            SetTransparent(GetTransparent());
        }
        if (SchalterTyp == 3) {
            const QRgb plastik = ColorFromStored(RohInt32Lesen(r));
            const uint8_t form = RohByteLesen(r);
            const int32_t winkel = r.ReadInteger();
            const int32_t rand = r.ReadInteger();
            if (form > ialcTrapezium || rand < 0 || rand > 1000)
                throw schalterFehler(QStringLiteral("Lampenform %1 oder Rand %2 unbekannt").arg(form).arg(rand));
            Lampe->SetLedPlasticColor(plastik);
            Lampe->SetLedClass(TIALedClass(form));
            Lampe->SetAngle(winkel);
            Lampe->SetOuterBorderDepth(rand);
        }
    }
    sichtbarkeit();
    // Inverted twice, so every face shows the state.
    const bool status = FEingeschaltet;
    // setStatus ignores an unchanged value, so the first call is there to make the second take
    // effect. With status true and face 1, the button set up above thus ends down.
    setStatus(!status);
    setStatus(status);
    update();
}

int32_t TSchalter::ShowDlg()
{
    TSchalterDlg dlg(this);
    dlg.Fuellen(*this);
    const int32_t ergebnis = dlg.exec();
    // Only a result of 1 takes the dialog's values over.
    if (ergebnis == 1)
        dlg.Uebernehmen(*this);
    update();
    return ergebnis;
}
