/*
 * Plots an x/y pair as a pen trace into an image, optionally fading it, and saves, copies or
 * prints the picture. newPosition maps the values to a pixel and draws a segment from the previous
 * one; the child widget shows the image and paints the pen marker over it. The painter for the
 * trace stays open between segments, so everything else that paints or replaces the image calls
 * stiftEnde first. Resizing starts an empty drawing. For a very large element the image is
 * postponed, with fPapierFaellig set, until papierBereit needs it.
 */
#include "panel/recorders/stiftplotter.h"

#include "base/dateifehler.h"
#include "base/hotkey.h"
#include "base/propdialog.h"
#include "base/proprows.h"
#include "base/publics.h"
#include "base/translate.h"
#include "base/typedstream.h"
#include "panel/design.h"
#include "core/ui/druckerwahl.h"
#include "panel/elementklassen.h"
#include "panel/fpprint.h"
#include "panel/previewdlg.h"
#include "panel/recorders/datenordner.h"
#include "panel/recorders/rohwerte.h"
#include "panel/storedcolor.h"
#include "platform/jpeg.h"

#include <QBuffer>
#include <QCheckBox>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDateTime>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPaintEvent>
#include <QPainter>
#include <QPrinter>
#include <QResizeEvent>
#include <QSaveFile>
#include <QSlider>
#include <cmath>

// The paint box: shows the drawing; the mouse goes to the element.
class StiftplotterFlaeche : public QWidget {
public:
    // Mouse events pass through to the element behind, which handles the context menu. The image
    // covers the whole area, so Qt need not clear it.
    explicit StiftplotterFlaeche(TStiftplotter* Owner) : QWidget(Owner), fOwner(Owner)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        // The grid in front is drawn over the drawing at every paint.
        fOwner->papierBereit();
        if (fOwner->RasterImVorderGrund)
            fOwner->ZeichneRaster();
        QPainter p(this);
        p.drawImage(event->rect(), fOwner->Puffer, event->rect());
        // The marker is painted on the widget and not into the image. Moving it leaves no trace,
        // and saved, copied or printed pictures do not contain it.
        if (!fOwner->Shape->isHidden() && event->rect().intersects(fOwner->Shape->geometry()))
            fOwner->Shape->Zeichne(p);
    }
    void resizeEvent(QResizeEvent* event) override
    {
        QWidget::resizeEvent(event);
        // anordnen calls the same method directly; whichever comes second finds the size unchanged
        // and returns.
        fOwner->flaecheGeaendert();
    }

private:
    TStiftplotter* fOwner;
};

namespace {

// Rounds halves to the even neighbour in the default rounding mode: 2.5 gives 2, 3.5 gives 4.
int stiftRund(long double v) { return int(std::nearbyint(double(v))); }

const TElementZeile stiftplotterElemente[] = {
    {"TStiftplotter", &TKlassenRegister<TFP_Element, TDesign*>::Neu<TStiftplotter>}};

} // namespace

// Hiding needs a repaint as much as showing, because the box then redraws the image where the
// marker was.
void TStiftMarke::setVisible(bool V)
{
    if (V == fSichtbar)
        return;
    fSichtbar = V;
    fFlaeche->update(fRect);
}

void TStiftMarke::setGeometry(int x, int y, int w, int h)
{
    const QRect neu(x, y, w, h);
    if (neu == fRect)
        return;
    if (fSichtbar) {
        // Both places are repainted: the old one to remove the marker, the new one to show it. A
        // hidden marker just stores its rectangle.
        fFlaeche->update(fRect);
        fFlaeche->update(neu);
    }
    fRect = neu;
}

void TStiftMarke::SetFarbe(QRgb c)
{
    if (c == fFarbe)
        return;
    fFarbe = c;
    if (fSichtbar)
        fFlaeche->update(fRect);
}

void TStiftMarke::Zeichne(QPainter& p) const
{
    p.setPen(Qt::black);
    p.setBrush(QColor::fromRgb(fFarbe));
    // The outline adds a pixel on the right and below; taking one off keeps it inside the
    // rectangle that is repainted when the marker moves.
    p.drawEllipse(fRect.adjusted(0, 0, -1, -1));
}

void RegisterStiftplotter() { ElementKlassen().Register(stiftplotterElemente); }

namespace {

// Red and blue as two 16-bit lanes of one word, green alone: each lane's C * a + P * (255 - a)
// + 128 stays below 65536, and (t + (t >> 8)) >> 8 is the exact rounded quotient by 255.
struct StiftMisch {
    // rb and g hold the new colour's share with the rounding 128 already added, and b is the
    // weight of the old pixel. They are computed once per colour, which leaves one multiplication
    // and addition per lane for each pixel.
    uint32_t rb, g, b;
    StiftMisch(QRgb C, uint32_t a)
        : rb((C & 0x00FF00FFu) * a + 0x00800080u), g(((C >> 8) & 0xFFu) * a + 0x80u), b(255 - a)
    {
    }
    uint32_t operator()(uint32_t p) const
    {
        const uint32_t trb = (p & 0x00FF00FFu) * b + rb;
        const uint32_t tg = ((p >> 8) & 0xFFu) * b + g;
        // The mask stops the upper lane's bits from running into the lower one. For one channel
        // with C = 255, P = 0 and a = 128, t is 32768, and (32768 + 128) >> 8 gives 128.
        const uint32_t crb = ((trb + ((trb >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu;
        const uint32_t cg = ((tg + (tg >> 8)) >> 8) & 0xFFu;
        return 0xFF000000u | crb | (cg << 8);
    }
};

} // namespace

// The cap at 255 matters because the weight 255 - a is unsigned and would wrap round.
QRgb StiftplotterBlend(QRgb P, QRgb C, uint32_t a) { return StiftMisch(C, std::min<uint32_t>(a, 255))(P); }

void StiftplotterBlendBild(QImage& Bild, QRgb C, uint32_t a)
{
    // The loop reads four bytes per pixel, so other depths are left alone; a null image has depth
    // 0 and ends here too.
    if (a == 0 || Bild.depth() != 32)
        return;
    const StiftMisch misch(C, std::min<uint32_t>(a, 255));
    const int w = Bild.width();
    for (int y = 0; y < Bild.height(); ++y) {
        uint32_t* __restrict z = reinterpret_cast<uint32_t*>(Bild.scanLine(y));
        for (int x = 0; x < w; ++x)
            z[x] = misch(z[x]);
    }
}

TStiftplotter::TStiftplotter(QWidget* AOwner) : TFP_Element(AOwner), TDruckEinstellungen(120, 0.5L, false)
{
    BevelInner = bvLowered;
    BevelOuter = bvNone;
    BevelWidth = 1;
    BorderWidth = 0;
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(20);
    f.setBold(true);
    setFont(f);
    setFocusPolicy(Qt::NoFocus);
    PrintMittig = true;
    PrinterInt = -1;
    // The paint box has to exist before the marker, which repaints through it, and before the
    // sizing at the end of the constructor, which lays it out.
    Paintbox = new StiftplotterFlaeche(this);
    fMarke = std::make_unique<TStiftMarke>(Paintbox);
    Shape = fMarke.get();
    HintergrundWieFrontplatte = false;
    SetHintergrundfarbe(qRgb(255, 255, 255));
    SetHint(SprachText("Stiftplotter", "Pen plotter", "Plotteur"));

    PopupMenu = new QMenu(this);
    const struct {
        QString Text;
        int Tag;
    } punkte[] = {
        {Translate(QStringLiteral("Kopieren")), 1},
        {QStringLiteral("Reset"), 2},
        {SprachText("Speichern als...", "Save as...", "Sauvegarder..."), 3},
        {Translate(QStringLiteral("Drucken")) + QStringLiteral("..."), 4},
    };
    for (const auto& p : punkte) {
        // Copied for the lambda, which outlives the local menu table.
        const int tag = p.Tag;
        connect(PopupMenu->addAction(p.Text), &QAction::triggered, this, [this, tag] { OnPopupClick(tag); });
    }
    // An entry's position is the action number tested below: 1 resets, 2 saves, 3 prints, 4
    // copies; 0 does nothing.
    HotKeyActions = std::make_unique<QStringList>(QStringList{QStringLiteral(" ---"), QStringLiteral("= RST"),
                                                              QStringLiteral("= SAV"), QStringLiteral("= PRT"),
                                                              QStringLiteral("= CPY")});
    for (int i = 0; i < 10; ++i) {
        auto h = std::make_unique<THotkey>();
        h->OnPressed = [this](THotkey* k) {
            switch (k->Action) {
            case 1: Reset(); break;
            case 2: SaveAutomatic(); break;
            case 4: CopyToClipboard(); break;
            default: break;
            }
        };
        // Printing waits for the key's release, while the other actions run on the press.
        h->OnReleased = [this](THotkey* k) {
            if (k->Action == 3)
                PrintNow();
        };
        HotKeyList.push_back(std::move(h));
    }
    TFP_Element::SetBounds(x(), y(), 192, 192);
    // The element is not shown yet, so no resize event can be relied on to create the drawing.
    anordnen();
}

// A painter has to end before its image is destroyed, and the image is a member of this object.
TStiftplotter::~TStiftplotter() { stiftEnde(); }

void TStiftplotter::resizeEvent(QResizeEvent* event)
{
    TFP_Element::resizeEvent(event);
    anordnen();
}

// Also called directly: a hidden widget gets its resize events only when it is shown.
void TStiftplotter::anordnen()
{
    // The margin is taken off both sides; an element smaller than its margins gets an empty box
    // instead of a negative size.
    const int r = Rand();
    Paintbox->setGeometry(r, r, std::max(width() - 2 * r, 0), std::max(height() - 2 * r, 0));
    flaecheGeaendert();
}

void TStiftplotter::contextMenuEvent(QContextMenuEvent* event) { PopupMenu->popup(event->globalPos()); }

void TStiftplotter::flaecheGeaendert()
{
    // Resizing clears the drawing; moving does not come here.
    if (Paintbox->size() == fAltGroesse && (!Puffer.isNull() || fPapierFaellig))
        return;
    fAltGroesse = Paintbox->size();
    // The open pen still paints on the old image, which is replaced below.
    stiftEnde();
    if (ElementBildZuGross(fAltGroesse)) {
        // Frees the memory of a very large drawing until it is needed. The position becomes
        // invalid as well, so no segment can start from a point of the old size.
        Puffer = QImage();
        fPapierFaellig = true;
        PositionValid = false;
        Paintbox->update();
        return;
    }
    fPapierFaellig = false;
    // At least 1 by 1, because a painter cannot open a null image. The 32-bit format is what
    // StiftplotterBlendBild expects.
    Puffer = QImage(fAltGroesse.expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    Reset();
}

// Creates the postponed image. Callers that show, copy or draw on it come through here first;
// without a postponed image it does nothing.
void TStiftplotter::papierBereit()
{
    if (!fPapierFaellig)
        return;
    // Has to be cleared before Reset, which returns early while it is set.
    fPapierFaellig = false;
    Puffer = QImage(fAltGroesse.expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    Reset();
}

void TStiftplotter::SetTransparent(bool B) { TFP_Element::SetTransparent(B); }

void TStiftplotter::Paint(QPainter& Canvas) { TFP_Element::Paint(Canvas); }

QString TStiftplotter::grenzText(long double v, const QString& Einheit) const
{
    // Fifteen significant digits hide the binary remainder, so 0.1 reads as 0.1. The unit is
    // appended without a space, and the decimal sign follows the locale.
    QLocale l;
    l.setNumberOptions(QLocale::OmitGroupSeparator);
    return l.toString(double(v), 'g', 15) + Einheit;
}

// Runs at the end of every newPosition and skips work in two stages: equal limits and units need
// no new text, and equal texts need no new drawing.
void TStiftplotter::labelsBauen()
{
    const long double werte[4] = {xMin, xMax, yMin, yMax};
    if (fLabelsGebaut && std::equal(werte, werte + 4, fLabelWerte) && fLabelXEinheit == xEinheit &&
        fLabelYEinheit == yEinheit)
        return; // nothing changed: no text work in the pass
    fLabelsGebaut = true;
    std::copy(werte, werte + 4, fLabelWerte);
    fLabelXEinheit = xEinheit;
    fLabelYEinheit = yEinheit;
    xMinS = grenzText(xMin, xEinheit);
    yMinS = grenzText(yMin, yEinheit);
    xMaxS = grenzText(xMax, xEinheit);
    yMaxS = grenzText(yMax, yEinheit);
    if (xMinS == xMinSA && xMaxS == xMaxSA && yMinS == yMinSA && yMaxS == yMaxSA)
        return;
    xMinSA = xMinS;
    xMaxSA = xMaxS;
    yMinSA = yMinS;
    yMaxSA = yMaxS;
    // With fading the old labels fade away under the new ones.
    if (FadeTime == 0)
        Reset();
}

// Turns the current values into a pixel, draws the segment leading there and moves the marker.
// With W = H = 192 and both ranges 0 to 10, the values 5 and 2.5 give column 96 and row 144, since
// rows count downwards.
void TStiftplotter::newPosition()
{
    const long double W = Paintbox->width(), H = Paintbox->height();
    // The limits themselves are inside. An empty or reversed range holds no position, and a
    // value that is not a number lies in none.
    const bool imBereich = xValue >= xMin && xValue <= xMax && yValue >= yMin && yValue <= yMax && xMax > xMin &&
                           yMax > yMin;
    if (!imBereich) {
        // Leaving the range breaks the trace: the first new point after coming back is just a
        // start, with no line across the gap.
        PositionValid = false;
    } else {
        const QPoint neu(stiftRund(W * (xValue - xMin) / (xMax - xMin)), stiftRund(H - H * (yValue - yMin) / (yMax - yMin)));
        const QRgb farbe = qRgb(Red, Green, Blue);
        // Movements smaller than a pixel draw nothing.
        if (neu != AltPosition) {
            Position = neu;
            // A huge plotter gets its paper when first shown, blank; a line drawn before would
            // be lost with it, so none is drawn and no paper is made out of sight.
            const bool papier = !fPapierFaellig || Paintbox->isVisible();
            if (PenDown && PositionValid && papier) {
                // The pen's painter stays open between segments; whatever else paints the
                // drawing ends it first.
                if (!fStift.isActive()) {
                    // Goes before begin, because it may replace the image and its Reset would end
                    // the pen again.
                    papierBereit();
                    fStift.begin(&Puffer);
                    // The complement differs from farbe in every bit, which forces the pen to be
                    // set for a freshly opened painter.
                    fStiftFarbe = ~farbe;
                }
                if (farbe != fStiftFarbe || PenW != fStiftBreite) {
                    fStift.setPen(QPen(QColor::fromRgb(farbe), PenW, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
                    fStiftFarbe = farbe;
                    fStiftBreite = PenW;
                }
                fStift.drawLine(AltPosition, Position);
                ++Linien;
                // The rectangle the segment spans, wide enough for the pen.
                const int rand = 1 + PenW / 2;
                // Limits the repaint to the segment. With PenW = 5 the margin is 3, so a line from
                // (10, 20) to (14, 20) repaints columns 7 to 17 and rows 17 to 23.
                Paintbox->update(QRect(AltPosition, Position).normalized().adjusted(-rand, -rand, rand, rand));
            }
            // Seven pixels wide and starting three to the left and above, the marker has the
            // position as its middle pixel.
            if (!Shape->isHidden())
                Shape->setGeometry(Position.x() - 3, Position.y() - 3, 7, 7);
            // Also updated with the pen up, so a lowered pen starts from where it is now and not
            // from where it was lifted.
            AltPosition = Position;
            PositionValid = true;
        }
    }
    // Comes after the segment: new limits without fading reset the drawing, and the segment just
    // drawn under them goes too.
    labelsBauen();
    if (!Shape->isHidden())
        Shape->SetFarbe(qRgb(Red, Green, Blue));
}

void TStiftplotter::Reset()
{
    stiftEnde();
    // The next position is a new start, so no line joins the cleared trace to the new one.
    PositionValid = false;
    if (fPapierFaellig)
        return; // cleared when it is made
    Puffer.fill(Qt::black);
    {
        QPainter p(&Puffer);
        p.setPen(QPen(QColor::fromRgb(RasterFarbe), 2));
        p.setBrush(QColor::fromRgb(HintergrundWieFrontplatte ? FrontplattenFarbe : fHintergrundfarbe));
        p.drawRect(QRect(QPoint(1, 1), QPoint(Paintbox->width(), Paintbox->height())));
    }
    // Grid and labels go over the fresh background; they are part of the image like the trace
    // itself.
    ZeichneRaster();
    ++Neuaufbauten;
    Paintbox->update();
}

// Draws into the image, over whatever is there. Reset, FadeOut and, with the grid in front, each
// paint of the box call it, so it has to give the same pixels every time.
void TStiftplotter::ZeichneRaster()
{
    const int w = Paintbox->width() - 1, h = Paintbox->height() - 1;
    if (w <= 0 || h <= 0 || fPapierFaellig)
        return;
    stiftEnde();
    QPainter p(&Puffer);
    const QColor farbe = QColor::fromRgb(RasterFarbe);
    p.setPen(QPen(farbe, 2));
    if (NullLinieY)
        p.drawLine(stiftRund(w / 2.0L), 0, stiftRund(w / 2.0L), h);
    if (NullLinieX)
        p.drawLine(0, stiftRund(h / 2.0L), w, stiftRund(h / 2.0L));
    p.setPen(QPen(farbe, 0));
    switch (RasterType) {
    case rtKartesisch:
        // Twenty steps of 5 percent: with w = 200 a line falls on every tenth column, both edges
        // included.
        for (int i = 0; i <= 20; ++i) {
            const int x = stiftRund(w * i / 20.0L), y = stiftRund(h * i / 20.0L);
            p.drawLine(x, 0, x, h);
            p.drawLine(0, y, w, y);
        }
        break;
    case rtPolar:
        p.setBrush(Qt::NoBrush);
        // Eleven ellipses shrink towards the centre. With w = 200, i = 5 spans columns 50 to 150,
        // and i = 10 has both corners at 100.
        for (int i = 0; i <= 10; ++i)
            p.drawEllipse(QRect(QPoint(stiftRund(w * i / 20.0L), stiftRund(h * i / 20.0L)),
                                QPoint(stiftRund(w - w * i / 20.0L), stiftRund(h - h * i / 20.0L))));
        break;
    case rtOhne: break;
    }
    // ZeichneMessbereich opens its own painter on the same image, and an image takes one painter
    // at a time.
    p.end();
    ZeichneMessbereich();
}

void TStiftplotter::ZeichneMessbereich()
{
    const int W = Paintbox->width(), H = Paintbox->height();
    if (fPapierFaellig)
        return;
    stiftEnde();
    QPainter p(&Puffer);
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(12);
    p.setFont(f);
    p.setPen(QColor::fromRgb(TextFarbe));
    // The filled background lets a repeated label replace the one below it instead of mixing with
    // lines and older text.
    p.setBackgroundMode(Qt::OpaqueMode);
    p.setBackground(QColor::fromRgb(HintergrundWieFrontplatte ? FrontplattenFarbe : fHintergrundfarbe));
    const QFontMetrics fm(f, &Puffer);
    // Takes y as the top of the text, whereas drawText expects the baseline.
    const auto text = [&](int x, int y, const QString& s) { p.drawText(x, y + fm.ascent(), s); };
    if (EinheitLinks)
        text(3, H / 2 + 3, xMinS);
    if (EinheitRechts)
        text(W - fm.horizontalAdvance(xMaxS) - 3, H / 2 + 3, xMaxS);
    if (EinheitOben)
        text(W / 2 + 3, 3, yMaxS);
    if (EinheitUnten)
        text(W / 2 + 3, H - fm.height() - 3, yMinS);
}

// Each call moves all pixels towards the background by FadeTime/255. At 51, a fifth, a black trace
// on white goes from 0 to 51 and then to 92. Grid and labels are drawn again afterwards, because
// they faded as well.
void TStiftplotter::FadeOut()
{
    if (FadeTime == 0 || fPapierFaellig)
        return;
    stiftEnde();
    StiftplotterBlendBild(Puffer, HintergrundWieFrontplatte ? FrontplattenFarbe : fHintergrundfarbe,
                          std::min<uint32_t>(FadeTime, 255));
    ZeichneRaster();
    Paintbox->update();
}

QImage TStiftplotter::GetBitmapfromPaintbox() const
{
    // Making a postponed image changes no setting, so it is done even in this const method.
    const_cast<TStiftplotter*>(this)->papierBereit();
    // A deep copy, which later segments or fading do not alter.
    return Puffer.copy();
}

// Does nothing when no pen is open, so callers need not check. The next segment opens it again and
// sets its pen.
void TStiftplotter::stiftEnde()
{
    if (fStift.isActive())
        fStift.end();
}

// Encodes the picture in memory before touching the file, so an encoder failure leaves an existing
// file as it was. Fehler may be null; it is filled in only on failure.
bool TStiftplotter::SaveToFile(const QString& Filename, QString* Fehler)
{
    Saving = true;
    const QImage bild = GetBitmapfromPaintbox();
    QByteArray daten;
    QString grund;
    bool ok = true;
    if (ExportFormat == exJPG) {
        ok = platform::JpegKodieren(reinterpret_cast<const uint32_t*>(bild.constBits()), bild.width(), bild.height(),
                                    int(bild.bytesPerLine()), platform::JpegStandardQualitaet, daten, &grund);
    } else {
        QBuffer b(&daten);
        b.open(QIODevice::WriteOnly);
        ok = bild.save(&b, "BMP");
        if (!ok)
            grund = QStringLiteral("BMP");
    }
    if (ok) {
        QSaveFile f(Filename);
        // QSaveFile writes to a temporary file, and commit puts it in place of the target. If an
        // earlier step fails, commit is skipped and the old file remains.
        ok = f.open(QIODevice::WriteOnly) && f.write(daten) == daten.size() && f.commit();
        if (!ok)
            grund = DateiFehlerGrund(f);
    }
    Saving = false;
    if (!ok && Fehler)
        *Fehler = QStringLiteral("%1: %2").arg(Filename, grund);
    return ok;
}

QString TStiftplotter::AutoSaveName() const
{
    QString name = Hint() + QLatin1Char(' ') + DatumZeitFuerDatei(QDateTime::currentDateTime());
    // Windows does not allow a colon in file names, and the hint may contain one.
    name.replace(QLatin1Char(':'), QLatin1Char('.'));
    return name + (ExportFormat == exJPG ? QStringLiteral(".JPG") : QStringLiteral(".BMP"));
}

bool TStiftplotter::SaveAutomatic()
{
    const QString name = AutoSaveName();
    const QString pfad = DatenDatei(name);
    if (pfad.isEmpty()) {
        // A refused name is remembered, so trying the same one again shows no second message.
        if (fAbgelehnt != name) {
            fAbgelehnt = name;
            SchreiberMeldung(this, SprachText("Die Datei \"%1\" läge nicht im Ordner Data und wird nicht geschrieben.",
                                              "The file \"%1\" would not lie in the Data folder and is not written.",
                                              "Le fichier \"%1\" ne serait pas dans le dossier Data et n'est pas écrit.")
                                       .arg(name));
        }
        return false;
    }
    QString fehler;
    if (SaveToFile(pfad, &fehler))
        return true;
    SchreiberMeldung(this, SprachText("Bild nicht gespeichert: %1", "Picture not saved: %1", "Image non sauvegardée: %1")
                               .arg(fehler));
    return false;
}

void TStiftplotter::CopyToClipboard() { QGuiApplication::clipboard()->setImage(GetBitmapfromPaintbox()); }

// The numbers are the tags given to the menu entries in the constructor.
void TStiftplotter::OnPopupClick(int Tag)
{
    switch (Tag) {
    case 1: CopyToClipboard(); break;
    case 2: Reset(); break;
    case 3: {
        const bool jpg = ExportFormat == exJPG;
        const QString f = QFileDialog::getSaveFileName(this, QString(), jpg ? QStringLiteral("*.JPG") : QStringLiteral("*.BMP"),
                                                       jpg ? QStringLiteral("JPEG (*.JPG)") : QStringLiteral("Bitmap (*.BMP)"));
        QString fehler;
        // An empty name means the dialog was cancelled.
        if (!f.isEmpty() && !SaveToFile(f, &fehler))
            SchreiberMeldung(this, SprachText("Bild nicht gespeichert: %1", "Picture not saved: %1",
                                              "Image non sauvegardée: %1")
                                       .arg(fehler));
        break;
    }
    case 4: PrintBtnClick(); break;
    default: break;
    }
}

// Draws the headline, picture and comment lines for preview and printer alike. The preview works
// out the offset and keeps it in PrintVerschiebung, and printing takes it from there. Offsets
// count in element pixels and not page pixels, which is why one value suits both scales.
void TStiftplotter::DruckSeite(QPainter& Canvas, QSize Flaeche, bool Vorschau)
{
    const double w = std::max(1, width()), h = std::max(1, height());
    const double n = Kommentar.size();
    float skala; // single precision, as the page mapping holds it
    if (!Vorschau) {
        // The tighter direction sets the scale. A 200 by 200 element without comments on a 2000 by
        // 3000 page has ratios 10 and 15, so a zoom of 0.5 gives 5. When the height decides, ten
        // units are reserved per comment line.
        if (Flaeche.width() / w >= Flaeche.height() / h)
            skala = float(Flaeche.height() / (10 * n + h) * double(PrintZoom));
        else
            skala = float(Flaeche.width() / w * double(PrintZoom));
        PrintOffset = PrintVerschiebung;
    } else {
        const double pw = Flaeche.width(), ph = Flaeche.height();
        if (ph / h > pw / w)
            skala = float(pw / w * double(PrintZoom));
        else
            skala = float(ph / (10 * n + h + 12) * double(PrintZoom));
        // Tested before the divisions below; written this way it also catches a scale that is not
        // a number.
        if (!(skala > 0))
            return;
        const QPoint dlgWeg = Dlg ? Dlg->Verschiebung : PrintDlgVerschiebung;
        // The dialog's shift is in preview pixels: 50 of them at scale 0.5 are 100 element pixels.
        PrintOffset = QPoint(stiftRund(dlgWeg.x() / skala), stiftRund(dlgWeg.y() / skala));
        Canvas.fillRect(QRect(QPoint(0, 0), Flaeche), Qt::white);
        if (Dlg ? Dlg->CB_Mitte->isChecked() : PrintMittig) {
            // For pw = 400, scale 0.5 and w = 200 this gives 300 element pixels. The matching 150
            // preview pixels are written back, so the stored shift agrees with the centred
            // picture.
            PrintOffset = QPoint(stiftRund(pw / 2 / skala - w / 2), stiftRund(ph / 2 / skala - h / 2));
            const QPoint weg(stiftRund(PrintOffset.x() * double(skala)), stiftRund(PrintOffset.y() * double(skala)));
            if (Dlg)
                Dlg->Verschiebung = weg;
            else
                PrintDlgVerschiebung = weg;
        }
        PrintVerschiebung = PrintOffset;
    }
    if (!(skala > 0))
        return;
    // Isotropic mapping with extents 100 : round(scale x 100).
    const double s = std::nearbyint(double(skala) * 100) / 100;
    Canvas.save();
    Canvas.scale(s, s);
    // Set after the scale, so the offset is enlarged together with the drawing.
    Canvas.translate(PrintOffset);
    Canvas.setPen(QPen(Qt::black, 1));
    QFont f(QStringLiteral("Arial"));
    f.setBold(true);
    f.setPixelSize(12);
    Canvas.setFont(f);
    {
        const QFontMetrics fm(f);
        // The row is negative: the headline stands above the picture, in the space the offset
        // leaves.
        Canvas.drawText(int(w - fm.horizontalAdvance(Headline)) / 2, -stiftRund(1.5 * fm.height()) + fm.ascent(), Headline);
    }
    f.setBold(false);
    f.setPixelSize(10);
    Canvas.setFont(f);
    const QFontMetrics fm(f);
    for (qsizetype i = 0; i < Kommentar.size(); ++i)
        Canvas.drawText(0, int(h) + int(i) * fm.height() + fm.ascent(), Kommentar[i]);
    const QImage bild = GetBitmapfromPaintbox();
    Canvas.drawImage(QRect(0, 0, bild.width(), bild.height()), bild);
    Canvas.restore();
}

void TStiftplotter::PrintBtnClick()
{
    TPreviewDlg dlg(this);
    // The page drawing and the callbacks reach the local dialog through this pointer, so it has to
    // be set before they run and cleared before the dialog goes.
    Dlg = &dlg;
    dlg.EinstellungenZeigen(*this);
    // DruckSeite uses neither option, so both are switched off.
    dlg.CB_SW->setEnabled(false);
    dlg.cb_Hintergrund->setEnabled(false);
    dlg.fOnPaint = [this](QPainter& c, QSize s) { DruckSeite(c, s, true); };
    dlg.fOnBeschriftungChange = [this] {
        Headline = Dlg->HeadlineEdit->text();
        Kommentar = Dlg->Kommentar();
    };
    dlg.fOnZoomChange = [this] { PrintZoom = PrintZoomAusPosition(Dlg->ZoomScroller->value()); };
    // The dialog changes these settings while it is open, and its drawing overwrites the offset;
    // the copies bring them back on cancel.
    const long double zoom = PrintZoom;
    const QString kopf = Headline;
    const QStringList zeilen = Kommentar;
    const QPoint weg = PrintVerschiebung;
    // The first preview already draws with PrintZoom, before the slider has reported any change.
    PrintZoom = PrintZoomAusPosition(dlg.ZoomScroller->value());
    const int ergebnis = dlg.exec();
    if (ergebnis != mrCancel) {
        dlg.EinstellungenUebernehmen(*this);
        PrintZoom = PrintZoomAusPosition(dlg.ZoomScroller->value());
        // The place on the page comes from the preview's drawing.
        QImage seite(dlg.pvPaintBox->Seite().size().expandedTo(QSize(1, 1)), QImage::Format_RGB32);
        {
            QPainter p(&seite);
            // Drawn into a throwaway image for its side effect: it computes PrintVerschiebung for
            // the final zoom and settings, even if the preview has not painted since.
            DruckSeite(p, seite.size(), true);
        }
        PrintDlgVerschiebung = dlg.Verschiebung;
    } else {
        PrintZoom = zoom;
        Headline = kopf;
        Kommentar = zeilen;
        PrintVerschiebung = weg;
    }
    // The callbacks use Dlg, so they are removed before it becomes null.
    dlg.fOnPaint = nullptr;
    dlg.fOnBeschriftungChange = nullptr;
    dlg.fOnZoomChange = nullptr;
    Dlg = nullptr;
    // Any other accepted result keeps the settings without printing.
    if (ergebnis == mrYes)
        PrintNow();
}

// Prints with the stored zoom and offset, without a dialog. Printing is reset on both ways out,
// and a failure when the painter ends is returned as false.
bool TStiftplotter::PrintNow()
{
    QPrinter drucker(QPrinter::HighResolution);
    DruckerWaehlen(drucker, PrinterInt, PrinterOrient);
    drucker.setDocName(QStringLiteral("Plot"));
    Printing = true;
    QPainter p;
    if (!DruckBeginnen(p, drucker, this)) {
        Printing = false;
        return false;
    }
    DruckSeite(p, QSize(p.device()->width(), p.device()->height()), false);
    const bool ok = p.end();
    Printing = false;
    return ok;
}

int32_t TStiftplotter::ShowDlg()
{
    Default_Dlg->Caption = Hint();
    Default_Dlg->HelpContext = 18081;
    TPropSheet& s = Default_Dlg->PropScrollBox();
    // These copies are taken over only when the dialog returns 1. The other settings are handed to
    // the sheet by address.
    int32_t raster = RasterType, format = ExportFormat;
    QRgb hintergrund = fHintergrundfarbe;
    QString hinweis = Hint();
    s.AddEditProp(Translate(QStringLiteral("Einheit")) + QStringLiteral(" [X]"), &xEinheit, 0, 64);
    s.AddEditProp(Translate(QStringLiteral("Einheit")) + QStringLiteral(" [Y]"), &yEinheit, 0, 64);
    s.AddCaptionProp(Translate(QStringLiteral("Bereich")));
    s.AddCheckProp(Translate(QStringLiteral("Oben")), &EinheitOben);
    s.AddCheckProp(Translate(QStringLiteral("Unten")), &EinheitUnten);
    s.AddCheckProp(Translate(QStringLiteral("Links")), &EinheitLinks);
    s.AddCheckProp(Translate(QStringLiteral("Rechts")), &EinheitRechts);
    s.AddCaptionProp(Translate(QStringLiteral("Raster")));
    s.AddComboProp(Translate(QStringLiteral("Raster")), &raster,
                   {Translate(QStringLiteral("Kein")), Translate(QStringLiteral("Kartesisch")),
                    Translate(QStringLiteral("Polar"))},
                   120);
    s.AddCheckProp(Translate(QStringLiteral("Mittellinie")) + QStringLiteral(" [X]"), &NullLinieX);
    s.AddCheckProp(Translate(QStringLiteral("Mittellinie")) + QStringLiteral(" [Y]"), &NullLinieY);
    s.AddCheckProp(Translate(QStringLiteral("Raster im Vordergrund")), &RasterImVorderGrund);
    s.AddCaptionProp(Translate(QStringLiteral("Farbe")));
    s.AddColorProp(Translate(QStringLiteral("Raster")), &RasterFarbe);
    s.AddColorProp(Translate(QStringLiteral("Text")), &TextFarbe);
    s.AddColorProp(Translate(QStringLiteral("Hintergrund")), &hintergrund);
    s.AddCaptionProp(Translate(QStringLiteral("Export")));
    s.AddComboProp(QStringLiteral("Format"), &format, {QStringLiteral("JPEG (*.JPG)"), QStringLiteral("BITMAP (*.BMP)")}, 120);
    s.AddCaptionProp(Translate(QStringLiteral("Hotkeys")));
    for (size_t i = 0; i < HotKeyList.size(); ++i)
        s.AddHotKeyProp(Translate(QStringLiteral("Hotkey")) + QStringLiteral(" %1").arg(i + 1), HotKeyList[i].get(),
                        HotKeyActions.get());
    s.AddCaptionProp(Translate(QStringLiteral("Optionen")));
    s.AddEditProp(Translate(QStringLiteral("Hinweistext")), &hinweis, 0, 120);
    // The switch for editing at run time is offered only when FUserEdit is set.
    if (FUserEdit)
        s.AddCheckProp(Translate(QStringLiteral("Zur Laufzeit einstellbar")), &RunTimeEditable);
    const int32_t ergebnis = Default_Dlg->ShowModal();
    if (ergebnis == 1) {
        SetHint(hinweis);
        SetHintergrundfarbe(hintergrund);
        // The list position becomes the enum value, limited to its three entries.
        RasterType = TRasterType(std::clamp(raster, 0, 2));
        ExportFormat = TExportFormat(std::clamp(format, 0, 1));
        // Grid, colours and labels are part of the image, so it has to be drawn anew, which also
        // clears the trace.
        Reset();
    }
    update();
    return ergebnis;
}

// The order and width of the fields are the file format and have to match ReadFromStream. Sizes
// take 16 bits and colours 4 raw bytes; EinheitRechts comes before EinheitLinks.
void TStiftplotter::WriteToStream(TWriter& w)
{
    TFP_Element::WriteToStream(w);
    RohInt16Schreiben(w, int16_t(width()));
    RohInt16Schreiben(w, int16_t(height()));
    w.WriteBoolean(RasterImVorderGrund);
    w.WriteBoolean(NullLinieX);
    w.WriteBoolean(NullLinieY);
    RohInt32Schreiben(w, ColorToStored(TextFarbe));
    RohInt32Schreiben(w, ColorToStored(fHintergrundfarbe));
    RohInt32Schreiben(w, ColorToStored(RasterFarbe));
    w.WriteString(xMinS);
    w.WriteString(xMaxS);
    w.WriteString(yMinS);
    w.WriteString(yMaxS);
    w.WriteString(xEinheit);
    w.WriteString(yEinheit);
    w.WriteInteger(int32_t(RasterType));
    w.WriteInteger(int32_t(ExportFormat));
    w.WriteBoolean(EinheitOben);
    w.WriteBoolean(EinheitUnten);
    w.WriteBoolean(EinheitRechts);
    w.WriteBoolean(EinheitLinks);
    DruckBlockSchreiben(w);
}

// Reads the plotter's own fields into local variables and assigns them after the checks, so an
// invalid grid style or export format throws before they change. The base part and the size have
// been applied by then.
void TStiftplotter::ReadFromStream(TReader& r, uint8_t Version)
{
    TFP_Element::ReadFromStream(r, Version);
    const int16_t breite = RohInt16Lesen(r);
    const int16_t hoehe = RohInt16Lesen(r);
    TFP_Element::SetBounds(x(), y(), ElementGroesse(breite), ElementGroesse(hoehe));
    anordnen();
    // Declarators in one statement are evaluated from left to right, so these reads follow the
    // order of the stream.
    const bool vorne = r.ReadBoolean(), nullX = r.ReadBoolean(), nullY = r.ReadBoolean();
    const int32_t text = RohInt32Lesen(r), hintergrund = RohInt32Lesen(r), raster = RohInt32Lesen(r);
    const QString x0 = r.ReadString(), x1 = r.ReadString(), y0 = r.ReadString(), y1 = r.ReadString();
    const QString ex = r.ReadString(), ey = r.ReadString();
    const int32_t art = r.ReadInteger(), format = r.ReadInteger();
    if (art < rtOhne || art > rtPolar)
        throw EReadError(SprachText("Stiftplotter: ungültige Rasterart %1", "Pen plotter: invalid grid style %1",
                                    "Plotteur: type de grille invalide %1")
                             .arg(art));
    if (format < exJPG || format > exBMP)
        throw EReadError(SprachText("Stiftplotter: ungültiges Exportformat %1", "Pen plotter: invalid export format %1",
                                    "Plotteur: format d'exportation invalide %1")
                             .arg(format));
    const bool oben = r.ReadBoolean(), unten = r.ReadBoolean(), rechts = r.ReadBoolean(), links = r.ReadBoolean();
    DruckBlockLesen(r); // checks its comment count before taking anything
    RasterImVorderGrund = vorne;
    NullLinieX = nullX;
    NullLinieY = nullY;
    TextFarbe = ColorFromStored(text);
    fHintergrundfarbe = ColorFromStored(hintergrund); // no repaint yet
    RasterFarbe = ColorFromStored(raster);
    xMinS = x0;
    xMaxS = x1;
    yMinS = y0;
    yMaxS = y1;
    xEinheit = ex;
    yEinheit = ey;
    RasterType = TRasterType(art);
    ExportFormat = TExportFormat(format);
    EinheitOben = oben;
    EinheitUnten = unten;
    EinheitRechts = rechts;
    EinheitLinks = links;
    // The stored texts serve for the drawing below; the next newPosition builds them again from
    // the current limits and units.
    fLabelsGebaut = false;
    // Comes last, so a single redraw shows all the values read.
    Reset();
}
