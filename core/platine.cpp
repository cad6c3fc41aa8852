/*
 * Keeps the objects of one circuit sheet in BauteilListe and draws, numbers, selects, edits and
 * deletes them. The order of that list carries meaning: the full view paints it from first to
 * last, and renumbering counts each class along it. Mouse events enter through LinksRunter,
 * MausBewegt, LinksHoch and RechtsRunter, which branch on EditMode and share ZiehenFlag and
 * TempVonPunkt. Where pins change, the component's pin segments are dropped, made again and
 * optimised. Renumbering and deletion can each be collected and finished once, by
 * NumerierungAbschliessen and WegAbschliessen.
 */
#include "core/platine.h"

#include "core/bauteil.h"
#include "core/bthardware.h"
#include "core/ddeserverdienst.h"
#include "core/dienste.h"
#include "core/grundbt.h"
#include "hardware/iointerface.h"
#include "core/makro.h"
#include "base/publics.h"
#include "core/segment.h"
#include "core/segmentindex.h"
#include "core/textmarke.h"
#include "base/translate.h"
#include "base/typedstream.h"

#include <QBuffer>
#include <QLine>
#include <QPainter>
#include <QRect>
#include <QTransform>
#include <algorithm>
#include <cmath>
#include <exception>
#include <typeindex>
#include <unordered_map>
#include <unordered_set>

namespace {

// A component's symbol ("&", "≥1", a counter's inscription) can be read from about 8 pixels; the
// common symbol is 60 units high. Smaller, components are drawn as their outlines in a few
// batched calls. Texts too small to read are left out by the painters themselves.
constexpr double platineSymbolPixel = 8.0;
constexpr double platineSymbolHoehe = 60.0;
// Drawn in full a component costs some ten microseconds: with more of them in view, outlines
// keep a paint of the sheet within a frame.
constexpr size_t platineVollMax = 1500;
// Pin ends and inversion spots are hit within this many units.
constexpr int32_t platineFangweite = 10;

const QColor platineRot(255, 0, 0);
const QColor platineSchwarz(0, 0, 0);
const QColor platineGrau(128, 128, 128);
const QColor platineSilber(192, 192, 192);

int32_t platineRunde(double x)
{
    return static_cast<int32_t>(std::nearbyint(x)); // halves to even, as the canvas rounds
}

// The square is half open: with a reach of 10 around 100, the coordinates 90 to 109 hit and 110
// does not.
bool platineImQuadrat(QPoint P, QPoint Mitte)
{
    return P.x() >= Mitte.x() - platineFangweite && P.x() < Mitte.x() + platineFangweite &&
           P.y() >= Mitte.y() - platineFangweite && P.y() < Mitte.y() + platineFangweite;
}

// An empty rectangle is not ignored here, its corners stretch the result like any other;
// TPlatine::MaxRect therefore leaves such rectangles out before it calls this.
TRect platineVereinigung(const TRect& a, const TRect& b)
{
    return {std::min(a.Left, b.Left), std::min(a.Top, b.Top), std::max(a.Right, b.Right),
            std::max(a.Bottom, b.Bottom)};
}

// dynamic_cast costs more than everything else in the loops over all objects (painting, mouse
// moves, renumbering); its answer depends on the class alone, so it is kept per class.
template <class Ziel>
bool platineIst(const TBauteil* b)
{
    // Each Ziel has its own three statics. The class asked about last is kept beside the table, so
    // a run of objects of one class costs one pointer comparison per object.
    static const std::type_info* letzte = nullptr;
    static bool letztesErgebnis = false;
    static std::unordered_map<const std::type_info*, bool> bekannt;
    // b must not be null, as typeid would throw std::bad_typeid; platineAls tests for that first.
    // The key is the address of the type_info: a class that had two of them would just get two
    // entries with the same answer.
    const std::type_info* t = &typeid(*b);
    if (t == letzte)
        return letztesErgebnis;
    const auto it = bekannt.find(t);
    const bool ja = it != bekannt.end() ? it->second
                                         : bekannt.emplace(t, dynamic_cast<const Ziel*>(b) != nullptr).first->second;
    letzte = t;
    letztesErgebnis = ja;
    return ja;
}

// Down the components' single base chain, where a static_cast is exact once the class is known.
template <class Ziel>
Ziel* platineAls(TBauteil* b)
{
    return b && platineIst<Ziel>(b) ? static_cast<Ziel*>(b) : nullptr;
}

template <class Ziel>
const Ziel* platineAls(const TBauteil* b)
{
    return b && platineIst<Ziel>(b) ? static_cast<const Ziel*>(b) : nullptr;
}

// The cached test comes first, so the dynamic_cast is paid only for classes that do offer the
// interface. As with platineIst, b must not be null.
TDDEServerDienst* platineDDEServer(TBauteil* b)
{
    return platineIst<TDDEServerDienst>(b) ? dynamic_cast<TDDEServerDienst*>(b) : nullptr;
}

// Compares addresses only and never looks into B. A list that does not hold B stays as it is.
template <class T>
void platineEntferne(std::vector<T*>& liste, const TBauteil* B)
{
    liste.erase(std::remove_if(liste.begin(), liste.end(),
                               [B](T* x) { return static_cast<const TBauteil*>(x) == B; }),
                liste.end());
}

} // namespace

// --- mapping ---

double EinheitInPixel(double Zoom)
{
    // At a zoom of 1 a unit is 16 / 254 = 0.063 pixels, at a zoom of 10 it is 0.63.
    return 16.0 * Zoom / 254.0;
}

int64_t ControlAusdehnung(int32_t Einheiten, double Zoom)
{
    // The factor is rounded to a whole number before the multiplication, and the division cuts off
    // the rest: 2540 units at a zoom of 1.03 give 2540 * 16 / 254 = 160, where EinheitInPixel
    // would lead to 164.8. The product is formed in 64 bits, since it can outgrow 32.
    return int64_t(Einheiten) * int64_t(std::nearbyint(16.0 * Zoom)) / 254;
}

double ZoomBegrenzen(double Zoom)
{
    if (Zoom > MaxZoom)
        return MaxZoom;
    // Written as a negation so that NaN, for which every comparison is false, ends at MinZoom as
    // well.
    if (!(Zoom >= MinZoom))
        return MinZoom;
    return Zoom;
}

QTransform PlatinenAbbildung(double Zoom)
{
    const double s = EinheitInPixel(Zoom);
    return QTransform::fromScale(s, s);
}

int32_t RasterAbstand(int32_t Raster, double Zoom)
{
    // Doubling would never get zero off the ground and the loop would not end. Paint draws no grid
    // for such a result.
    if (Raster <= 0)
        return Raster;
    const double s = EinheitInPixel(Zoom);
    int32_t d = Raster;
    // Doubles until the lines are at least 10 rounded pixels apart. A grid of 20 at a zoom of 2
    // goes 2.5, 5.0 and 10.1 pixels, so 80 is returned. The bound of 2^29 keeps the last doubling
    // inside 32 bits however small the scale is.
    while (std::nearbyint(d * s) < 10.0 && d < (1 << 29))
        d *= 2;
    return d;
}

QPoint VPunktAufRaster(QPoint P, int32_t Raster)
{
    if (Raster <= 0)
        return P;
    // Halves go to the even multiple: on a grid of 20, both 30 (1.5 steps) and 50 (2.5 steps)
    // become 40. A grid of zero or less leaves the point where it is.
    return QPoint(platineRunde(double(P.x()) / Raster) * Raster, platineRunde(double(P.y()) / Raster) * Raster);
}

QPoint MachGerade(QPoint S, QPoint P, int32_t Raster)
{
    // The longer extent decides and a tie goes vertical: from (100, 100) towards (160, 130) the
    // end is (160, 100). S should lie on the grid already, as LeitungsKlick sees to, because the
    // snap below also moves the coordinate taken over from S and the line would then slant.
    const QPoint ende = std::abs(P.y() - S.y()) >= std::abs(P.x() - S.x()) ? QPoint(S.x(), P.y())
                                                                           : QPoint(P.x(), S.y());
    return VPunktAufRaster(ende, Raster);
}

bool RechteckeUeberlappen(const TRect& a, const TRect& b)
{
    // Touching edges do not count: 0 to 10 and 10 to 20 do not overlap.
    return a.Left < b.Right && b.Left < a.Right && a.Top < b.Bottom && b.Top < a.Bottom;
}

// --- TPlatine ---

TPlatine::TPlatine() : TDruckEinstellungen(120, 0.5L, true) {}

TPlatine::~TPlatine()
{
    // From here on BereichNeuZeichnen and Invalidate stay silent; otherwise each deletion below
    // would ask for a repaint of a sheet that is going away.
    NoPaint = true;
    TaktListe.clear();
    SimListe.clear();
    HardwareListe.clear();
    MakroListe.clear();
    SegmentListe.clear();
    AlleSegmente.clear();
    TouchList.clear();
    // From the end, through the deletion hooks, so the main window drops elements and tabs.
    fAbbau = true;
    // The last entry is read anew in each round, because deleting a component takes its pin
    // segments along and a hook may take more. With fAbbau set, deleteBauteil stops before it
    // renumbers the remaining objects or makes DDE servers for them.
    while (!BauteilListe.empty())
        deleteBauteil(BauteilListe.back());
}

// --- painting ---

QColor TPlatine::HintergrundFarbe() const
{
    return Haupt()->SimFlag ? QColor(234, 236, 239) : QColor(255, 255, 246);
}

bool TPlatine::RasterSichtbar() const
{
    return Haupt()->WillsteRaster && !Haupt()->SimFlag;
}

void TPlatine::Paint(QPainter& aCanvas, double Zoom, const QRect& PixelBereich)
{
    if (NoPaint || PixelBereich.isEmpty())
        return;
    const double s = EinheitInPixel(Zoom);
    aCanvas.save();
    aCanvas.fillRect(PixelBereich, HintergrundFarbe());

    // The far edges are left + width and top + height, since QRect::right() and bottom() lie one
    // pixel short of them.
    const double x0 = PixelBereich.left(), x1 = PixelBereich.left() + PixelBereich.width();
    const double y0 = PixelBereich.top(), y1 = PixelBereich.top() + PixelBereich.height();
    if (RasterSichtbar()) {
        const int32_t d = RasterAbstand(RasterMass, Zoom);
        if (d > 0) {
            aCanvas.setPen(QPen(QColor(230, 230, 230), 0));
            // Only the lines inside the area; they run across the whole sheet.
            const double breitePx = Breite * s, hoehePx = Hoehe * s;
            const double ya = std::max(y0, 0.0), yb = std::min(y1, hoehePx);
            const double xa = std::max(x0, 0.0), xb = std::min(x1, breitePx);
            // Starts at the last line on or before the left edge, not at the edge of the sheet. At
            // a zoom of 2 with d = 80, an area beginning at pixel 500 gives floor(500 / 0.126 /
            // 80) = 49. The counter has 64 bits so that k * d cannot overflow.
            for (int64_t k = std::max<int64_t>(0, int64_t(std::floor(x0 / s / d)));
                 k * d <= Breite && k * d * s <= x1; ++k)
                aCanvas.drawLine(QLineF(k * d * s, ya, k * d * s, yb));
            for (int64_t k = std::max<int64_t>(0, int64_t(std::floor(y0 / s / d)));
                 k * d <= Hoehe && k * d * s <= y1; ++k)
                aCanvas.drawLine(QLineF(xa, k * d * s, xb, k * d * s));
        }
    }

    // The grid above was drawn in pixels; from here on the canvas takes sheet units. The scale is
    // multiplied onto the transform the caller had set, and restore() takes it off again.
    aCanvas.setTransform(QTransform::fromScale(s, s), true);
    // Rounded outwards on all four sides, so that an object reaching into the area by a fraction
    // of a unit is still painted.
    const TRect sichtbar{int32_t(std::floor(x0 / s)), int32_t(std::floor(y0 / s)), int32_t(std::ceil(x1 / s)),
                         int32_t(std::ceil(y1 / s))};
    ZeichnePlatine(aCanvas, sichtbar);
    aCanvas.restore();
}

bool TPlatine::VollZeichnen(double Massstab, const TRect& Sichtbar) const
{
    // The limit is a scale of 8 / 60 = 0.133, which is a zoom of about 2.1 when nothing else
    // scales the canvas.
    if (Massstab * platineSymbolHoehe < platineSymbolPixel)
        return false;
    size_t n = 0;
    // Counts only TGrundBT objects in view, since the others paint themselves in either view. 1500
    // of them are still drawn in full; the 1501st ends the count at once.
    for (const TBauteil* b : BauteilListe)
        if (platineIst<TGrundBT>(b) && RechteckeUeberlappen(b->MaxRect(), Sichtbar) && ++n > platineVollMax)
            return false;
    return true;
}

void TPlatine::ZeichnePlatine(QPainter& aCanvas, const TRect& Sichtbar)
{
    // One unit of margin, because RechteckeUeberlappen takes touching edges as outside.
    const TRect clip = Sichtbar.Inflated(1);
    // Printing gets the full drawing at any scale and with any number of components.
    if (!PrintFlag && !VollZeichnen(aCanvas.worldTransform().m11(), clip)) {
        ZeichneUmrisse(aCanvas, clip);
        return;
    }
    for (TBauteil* b : BauteilListe) {
        // The object carries the sheet's flag only for the length of its own Paint, so that
        // painting it by another way later does not find it set.
        b->PrintFlag = PrintFlag;
        if (RechteckeUeberlappen(b->MaxRect(), clip))
            b->Paint(aCanvas);
        b->PrintFlag = false;
    }
}

// The far-out view: every drawn component as its box and pin stubs, batched by colour. Objects
// that draw themselves differently (macros, wires, labels) still paint in list order; a batch is
// flushed before each of them so nothing drawn later ends up underneath.
void TPlatine::ZeichneUmrisse(QPainter& aCanvas, const TRect& Sichtbar)
{
    struct Gruppe {
        QRgb Fuellung;
        bool Markiert;
        std::vector<QRect> Kaesten;
    };
    std::vector<Gruppe> gruppen;
    std::vector<QLine> stummel[3]; // red, black, silver
    const QColor stummelFarbe[3] = {platineRot, platineSchwarz, platineSilber};
    // Wires and their junction dots, black and red, batched like the stubs.
    std::vector<QLine> draehte[2];
    std::vector<QPoint> punkte[2];

    // Draws the batches from the bottom up: boxes, pin stubs, then wires and their dots. Groups
    // stay in the list once they are emptied, so their vectors refill without new memory; that is
    // why empty ones have to be skipped here.
    const auto leeren = [&] {
        for (Gruppe& g : gruppen) {
            if (g.Kaesten.empty())
                continue;
            aCanvas.setBrush(QColor::fromRgb(g.Fuellung));
            aCanvas.setPen(QPen(g.Markiert ? platineRot : platineGrau, 0));
            aCanvas.drawRects(g.Kaesten.data(), int(g.Kaesten.size()));
            g.Kaesten.clear();
        }
        for (int i = 0; i < 3; ++i) {
            if (stummel[i].empty())
                continue;
            aCanvas.setPen(QPen(stummelFarbe[i], 0));
            aCanvas.drawLines(stummel[i].data(), int(stummel[i].size()));
            stummel[i].clear();
        }
        for (int i = 0; i < 2; ++i) {
            const QColor& farbe = i ? platineRot : platineSchwarz;
            if (!draehte[i].empty()) {
                aCanvas.setPen(QPen(farbe, 3, Qt::SolidLine, Qt::RoundCap));
                aCanvas.drawLines(draehte[i].data(), int(draehte[i].size()));
                draehte[i].clear();
            }
            if (!punkte[i].empty()) {
                aCanvas.setPen(Qt::NoPen);
                aCanvas.setBrush(farbe);
                for (const QPoint& p : punkte[i])
                    aCanvas.drawEllipse(QRect(p.x() - 6, p.y() - 6, 13, 13));
                punkte[i].clear();
            }
        }
    };

    for (TBauteil* b : BauteilListe) {
        if (!RechteckeUeberlappen(b->MaxRect(), Sichtbar))
            continue;
        if (const auto* seg = platineAls<TSegment>(b)) {
            if (seg->IstPinSegment())
                continue; // drawn by its component
            // Used as an index into draehte and punkte: 1 is red, for a selected wire or one with
            // SegmentPot set during simulation, and 0 is black.
            const int rot = seg->istMarkiert() || (seg->Simulation && seg->SegmentPot);
            draehte[rot].emplace_back(seg->Start, seg->Stop);
            if (seg->StartLP)
                punkte[rot].push_back(seg->Start);
            if (seg->StopLP)
                punkte[rot].push_back(seg->Stop);
            continue;
        }
        auto* g = platineAls<TGrundBT>(b);
        if (!g) {
            leeren();
            b->Paint(aCanvas);
            continue;
        }
        const bool markiert = g->istMarkiert();
        QColor f = g->VerlaufsFarbe1;
        // The full view's two gradient colours shrink to their mean, channel by channel: 200 and
        // 100 give 150. Without FarbigZeichnen the first colour is taken as it is.
        if (FarbigZeichnen) {
            const QColor& f2 = g->VerlaufsFarbe2;
            f = QColor((f.red() + f2.red()) / 2, (f.green() + f2.green()) / 2, (f.blue() + f2.blue()) / 2);
        }
        const QRgb rgb = f.rgb();
        // A group is one fill colour in one selection state, because brush and pen are set once
        // for the whole batch.
        auto it = std::find_if(gruppen.begin(), gruppen.end(),
                               [&](const Gruppe& x) { return x.Fuellung == rgb && x.Markiert == markiert; });
        if (it == gruppen.end()) {
            gruppen.push_back({rgb, markiert, {}});
            it = gruppen.end() - 1;
        }
        const TRect& k = g->Gehaeuse;
        it->Kaesten.emplace_back(k.Left, k.Top, k.Width() - 1, k.Height() - 1);
        for (int seite = 0; seite < 2; ++seite) {
            const bool eingang = seite == 0;
            // The comparison is true for the row that stands on the left: the inputs normally, the
            // outputs when the pins are swapped.
            const int richtung = (eingang != g->PinTausch()) ? 1 : -1; // pins on the left point right
            for (const TBauteilPin* p : eingang ? g->E_Pin : g->A_Pin) {
                // 0 is red for a selected component; otherwise 1 is black for a pin with Belegt
                // set and 2 is silver for one without.
                const int farbe = markiert ? 0 : (p->Belegt ? 1 : 2);
                stummel[farbe].emplace_back(p->Pos, QPoint(p->Pos.x() + richtung * p->Laenge, p->Pos.y()));
            }
        }
    }
    leeren();
}

void TPlatine::BereichNeuZeichnen(const TRect& R)
{
    if (!NoPaint && OnNeuZeichnenBereich)
        OnNeuZeichnenBereich(R);
}

void TPlatine::NeuZeichnen(TBauteil* B)
{
    if (B)
        BereichNeuZeichnen(B->MaxRect());
}

void TPlatine::Invalidate()
{
    if (!NoPaint && OnNeuZeichnenAlles)
        OnNeuZeichnenAlles();
}

// --- the objects ---

TPlatine* TPlatine::InnereSchaltung(const TBauteil* B) const
{
    // A macro's Schaltung is its own nested circuit, once the main window has made it.
    if (!B || !B->Schaltung || B->Schaltung == this)
        return nullptr;
    return platineIst<TMakro>(B) ? B->Schaltung : nullptr;
}

bool TPlatine::IstSegment(const TBauteil* B) const
{
    return B && platineIst<TSegment>(B);
}

// The sheet owns B from here on and frees it through deleteBauteil. Null is ignored, and segments
// branch off to SegmentAufnehmen before anything below applies to them.
void TPlatine::BauteilAufnehmen(TBauteil* B)
{
    if (!B)
        return;
    if (auto* seg = platineAls<TSegment>(B)) {
        SegmentAufnehmen(seg);
        return;
    }
    // A macro that already has its nested circuit must keep it, because Schaltung is the only link
    // InnereSchaltung follows.
    if (!InnereSchaltung(B))
        B->Schaltung = this;
    // B has to be on the list before it is numbered: KlasseNeuNumerieren walks the list, and
    // AmEndeNumerieren expects B there and skips it.
    BauteilListe.push_back(B);
    if (auto* pin = platineAls<TBTPin>(B))
        pin->OnBezeichnungChanged = [this](TBTPin* p) { PinBezeichnungGeaendert(p); };
    if (auto* text = platineAls<TText>(B))
        text->OnNeuZeichnen = [this](TText* t) { NeuZeichnen(t); };
    if (auto* io = platineAls<TIOBauteil>(B)) {
        io->OnAnschluesse = [this](TIOBauteil* s) { AnschluesseGeaendert(s); };
        io->OnOptimieren = [this](TIOBauteil*) { OptimiereOhneMarkierte(); };
        AddAnschluesse(io);
        // Its pin segments share its selection, so a drag never leaves them behind.
        for (TSegment* s : SegmentIndex().PinSegmente(io))
            s->Markieren(io->istMarkiert());
        // While numbering is collected the class is only noted and counted once at the end.
        // Otherwise B just takes the next free number, without a walk that touches all its
        // siblings.
        if (fAufnahmeGesammelt)
            KlasseNeuNumerieren(typeid(*B));
        else
            AmEndeNumerieren(*io);
    }
    if (auto* m = platineAls<TMakro>(B))
        MakroEreignisseBinden(m);
    NeuZeichnen(B);
}

void TPlatine::AnschluesseGeaendert(TIOBauteil* B)
{
    DeleteAnschluesse(B);
    AddAnschluesse(B);
    OptimiereNurMarkierte();
    // The new pin segments were made selected for the optimisation; they follow the component.
    for (TSegment* s : SegmentIndex().PinSegmente(B))
        s->Markieren(B->istMarkiert());
    if (InnereSchaltung(B))
        NeuZeichnen(B);
    else
        Invalidate();
}

void TPlatine::PinBezeichnungGeaendert(TBTPin* P)
{
    NeuZeichnen(P);
    // On the sheet inside a macro, a pin component stands for a pin of the macro outside. The two
    // are matched by number, and the label is handed on with it.
    if (BenutztVonMakro)
        BenutztVonMakro->SetPinBezeichnung(P->PRIndex(), P->Bezeichnung);
}

int32_t TPlatine::GetPinAnzahl() const
{
    return int32_t(std::count_if(BauteilListe.begin(), BauteilListe.end(),
                                 [](const TBauteil* b) { return platineIst<TBTPin>(b); }));
}

TBTPin* TPlatine::GetBTPin(int32_t Nummer) const
{
    for (TBauteil* b : BauteilListe)
        if (auto* p = platineAls<TBTPin>(b); p && p->PRIndex() == Nummer)
            return p;
    return nullptr;
}

QString TPlatine::GetPinBezeichnung(int32_t Nummer) const
{
    const TBTPin* p = GetBTPin(Nummer);
    return p ? QString(p->Bezeichnung) : QString();
}

// What one collected deletion has gathered. Folge gives the order of freeing and Menge the quick
// test for membership. Erledigt holds addresses of objects that no longer exist, so they may be
// compared but not followed.
struct TPlatine::TWegSammlung {
    std::vector<TBauteil*> Folge; // in the order they went
    std::unordered_set<const TBauteil*> Menge;
    // Freed already by an earlier WegAbschliessen of this deletion.
    std::unordered_set<const TBauteil*> Erledigt;
};

// Only compares addresses, so it may be asked about an object that has been freed in the meantime.
// OnDelete depends on that while it walks its own list of what to delete.
bool TPlatine::Vorgemerkt(const TBauteil* B) const
{
    return fWeg && (fWeg->Menge.count(B) != 0 || fWeg->Erledigt.count(B) != 0);
}

// Needs fWeg. B stays alive and on the sheet's lists until WegAbschliessen; only AktBauteil lets
// go of it at once.
void TPlatine::Vormerken(TBauteil* B)
{
    if (AktBauteil == B)
        AktBauteil = nullptr;
    fWeg->Folge.push_back(B);
    fWeg->Menge.insert(B);
}

void TPlatine::WegAbschliessen()
{
    if (!fWeg || fWeg->Folge.empty())
        return;
    std::vector<TBauteil*> folge;
    // Both containers are emptied before the first delete, so anything noted while the objects are
    // being freed starts a new batch and does not disturb the one being walked here.
    folge.swap(fWeg->Folge);
    std::unordered_set<const TBauteil*> menge;
    menge.swap(fWeg->Menge);
    const auto geht = [&](const TBauteil* b) { return menge.count(b) != 0; };
    // One sweep per list with a set lookup, where a search per object would grow with the square
    // of the selection. The sweeps come before the first delete, so no list holds a freed object
    // when a destructor or a redraw hook runs.
    std::erase_if(BauteilListe, geht);
    std::erase_if(SegmentListe, geht);
    std::erase_if(TaktListe, geht);
    std::erase_if(SimListe, geht);
    std::erase_if(HardwareListe, geht);
    std::erase_if(Sprungliste, geht);
    for (TBauteil* b : folge) {
        const TRect bereich = b->MaxRect();
        delete b;
        BereichNeuZeichnen(bereich);
    }
    // Keeps the freed addresses known to Vorgemerkt for the rest of this deletion, in case one of
    // them comes up again.
    fWeg->Erledigt.merge(menge);
}

// Has two ways through. With fWeg set, B is only noted, and WegAbschliessen frees it later;
// without it, B leaves the lists and is freed before the call returns. An object already noted, or
// not on this sheet when nothing is being collected, is left alone. The hook and the removal of
// the pin segments come first in both cases, while B is still whole.
void TPlatine::deleteBauteil(TBauteil* B)
{
    if (Vorgemerkt(B))
        return;
    // During a collected deletion this search is saved: the noted objects are still on the list,
    // and Vorgemerkt has already answered for them.
    if (!fWeg && platine_detail::BeidseitigSuchen(BauteilListe, B) == BauteilListe.end())
        return;
    if (auto* seg = platineAls<TSegment>(B)) {
        SegmentEntfernen(seg);
        return;
    }
    auto* io = platineAls<TIOBauteil>(B);
    if (io && OnEntferneBauteil) {
        // A macro pin's hook counts the pins left on the lists: they must be the real ones.
        if (fWeg && BenutztVonMakro && platineIst<TBTPin>(io))
            WegAbschliessen();
        OnEntferneBauteil(this, io);
    }
    if (io)
        DeleteAnschluesse(io); // its pin segments go with it
    if (fWeg) {
        if (Vorgemerkt(B))
            return; // the handler took it already
        Vormerken(B);
        if (io)
            KlasseNeuNumerieren(typeid(*B));
        else
            fNamenFaellig = true;
        return;
    }
    const auto it = platine_detail::BeidseitigSuchen(BauteilListe, B);
    if (it == BauteilListe.end())
        return; // the handler took it already
    BauteilListe.erase(it);
    // Nothing may keep pointing at it, whatever runs next.
    platineEntferne(TaktListe, B);
    platineEntferne(SimListe, B);
    platineEntferne(HardwareListe, B);
    platineEntferne(Sprungliste, B);
    if (AktBauteil == B)
        AktBauteil = nullptr;

    // The area and the class are taken now because neither can be asked of B after the delete.
    const TRect bereich = B->MaxRect();
    const std::type_info& klasse = typeid(*B); // type_info outlives the object
    delete B;
    BereichNeuZeichnen(bereich);
    if (fAbbau)
        return;
    // A removed TIOBauteil leaves a gap in the numbers of its class, so that class is counted
    // again. Any other object leaves the numbers alone and only the DDE names and servers are
    // renewed, at once or when the collecting ends.
    if (io) {
        KlasseNeuNumerieren(klasse);
    } else if (fAufnahmeGesammelt) {
        fNamenFaellig = true;
    } else {
        SetDDENames(DDEName);
        CreateDDEServers();
    }
}

void TPlatine::KlasseNeuNumerieren(const std::type_info& Klasse)
{
    if (fAufnahmeGesammelt) {
        // Addresses are compared here. Should one class get in twice, the table in
        // KlassenNeuNumerieren merges the two, as it is keyed by type_index.
        if (std::find(fGesammelteKlassen.begin(), fGesammelteKlassen.end(), &Klasse) == fGesammelteKlassen.end())
            fGesammelteKlassen.push_back(&Klasse);
        return;
    }
    // The order counts: the names of nested circuits are built from the new numbers, and
    // SetDDENames calls FreeServers on the DDE servers, which CreateDDEServers then makes again.
    PraefixNeuNumerieren(Klasse);
    SetDDENames(DDEName);
    CreateDDEServers();
}

// The short way for a component that was just appended. It takes the number of the last other one
// of its class plus one, or 1 if there is none: after 1, 2 and 3 it becomes 4. This holds only
// while numbers rise along the list, so a class whose objects were moved to the front or back is
// renumbered as a whole.
void TPlatine::AmEndeNumerieren(TIOBauteil& B)
{
    const std::type_info& klasse = typeid(B);
    if (std::any_of(fUmgestellteKlassen.begin(), fUmgestellteKlassen.end(),
                    [&klasse](const std::type_info* k) { return *k == klasse; })) {
        KlasseNeuNumerieren(klasse);
        return;
    }
    int32_t n = 1;
    for (auto it = BauteilListe.rbegin(); it != BauteilListe.rend(); ++it)
        if (*it && *it != &B && typeid(**it) == klasse) {
            n = static_cast<const TIOBauteil*>(*it)->PRIndex() + 1;
            break;
        }
    const bool anders = B.PRIndex() != n;
    B.setPRIndex(n);
    if (anders)
        NeuZeichnen(&B);
    if (TDienste& dienste = Dienste(); dienste.BauteilNumeriert)
        dienste.BauteilNumeriert(&B);
    DDENameWeitergeben(&B);
    if (DDEServerErlaubt())
        DDEServerAnlegen(&B);
}

// Can be nested. The returned state must go back into NumerierungAbschliessen, and only the caller
// that got false here does the collected work there.
bool TPlatine::NumerierungSammeln()
{
    const bool war = fAufnahmeGesammelt;
    fAufnahmeGesammelt = true;
    return war;
}

void TPlatine::NumerierungAbschliessen(bool WarGesammelt)
{
    fAufnahmeGesammelt = WarGesammelt;
    if (WarGesammelt)
        return;
    std::vector<const std::type_info*> klassen;
    klassen.swap(fGesammelteKlassen);
    // New numbers also change the names of nested circuits, so either reason is enough. Names and
    // servers are renewed once after all classes, not once per class.
    const bool namen = fNamenFaellig || !klassen.empty();
    fNamenFaellig = false;
    KlassenNeuNumerieren(klassen);
    if (namen) {
        SetDDENames(DDEName);
        CreateDDEServers();
    }
}

TPlatine::TStapel::TStapel(TPlatine& P)
    : fP(P), fWar(P.NumerierungSammeln()), fAusnahmen(std::uncaught_exceptions())
{
}

// Finishing can throw, hence noexcept(false). When the scope is being left by an exception, a
// second one escaping from here would end the program, so it is swallowed. The count is compared
// with the one at construction, so a batch opened while some earlier exception is already
// unwinding still reports its own errors.
TPlatine::TStapel::~TStapel() noexcept(false)
{
    if (std::uncaught_exceptions() <= fAusnahmen) {
        fP.NumerierungAbschliessen(fWar);
        return;
    }
    try {
        fP.NumerierungAbschliessen(fWar);
    } catch (...) {
    }
}

void TPlatine::PraefixNeuNumerieren(const std::type_info& Klasse)
{
    KlassenNeuNumerieren({&Klasse});
}

// Numbers the objects of the given classes from 1 along the list, each class for itself: for the
// order A, B, A the numbers are 1, 1, 2. An empty list of classes does nothing.
void TPlatine::KlassenNeuNumerieren(const std::vector<const std::type_info*>& Klassen)
{
    if (Klassen.empty())
        return;
    // After this run numbers and list order agree again for these classes, so AmEndeNumerieren may
    // use its short way for them.
    std::erase_if(fUmgestellteKlassen, [&Klassen](const std::type_info* u) {
        return std::any_of(Klassen.begin(), Klassen.end(), [u](const std::type_info* k) { return *k == *u; });
    });
    // The next number of each class; one class alone needs no table.
    std::unordered_map<std::type_index, int32_t> naechste;
    for (const std::type_info* k : Klassen)
        naechste.emplace(*k, 0);
    const std::type_info& einzige = *Klassen.front();
    const bool eine = naechste.size() == 1;
    int32_t einzigeN = 0;
    TDienste& dienste = Dienste();
    for (TBauteil* b : BauteilListe) {
        const std::type_info& t = typeid(*b);
        int32_t* n = nullptr;
        if (eine) {
            if (t != einzige)
                continue;
            n = &einzigeN;
        } else {
            const auto it = naechste.find(t);
            if (it == naechste.end())
                continue;
            n = &it->second;
        }
        auto* io = platineAls<TIOBauteil>(b);
        if (!io)
            continue;
        // The counter moves on for every component, whether or not its number changes; the
        // comparison only saves the repaint.
        const bool anders = io->PRIndex() != ++*n;
        io->setPRIndex(*n);
        if (anders)
            NeuZeichnen(io); // the number is drawn on the box
        if (dienste.BauteilNumeriert)
            dienste.BauteilNumeriert(io);
    }
}

// --- selection ---

void TPlatine::BtMarkieren(TBauteil* B, bool Status)
{
    // An unchanged state causes neither a repaint nor a call of the hook. Objects that arrive on
    // the sheet already selected therefore need EinfuegenBeginnen to call ElementMarkieren for
    // them.
    if (!B || B->istMarkiert() == Status)
        return;
    B->Markieren(Status);
    if (auto* io = platineAls<TIOBauteil>(B)) {
        TDienste& dienste = Dienste();
        if (dienste.ElementMarkieren && (io->FrontplattenPointer() || InnereSchaltung(io)))
            dienste.ElementMarkieren(io, Status);
    }
    NeuZeichnen(B);
}

void TPlatine::AllesMarkieren(bool Status)
{
    for (size_t i = 0; i < BauteilListe.size(); ++i)
        BtMarkieren(BauteilListe[i], Status);
}

// Segments are left out, so a selected component with its selected pin segments counts as one.
int32_t TPlatine::AnzahlMarkierte() const
{
    int32_t n = 0;
    for (const TBauteil* b : BauteilListe)
        n += b->istMarkiert() && !IstSegment(b);
    return n;
}

// Null stands both for no selected object and for more than one; segments do not count.
TBauteil* TPlatine::MarkiertesBauteil() const
{
    TBauteil* gefunden = nullptr;
    for (TBauteil* b : BauteilListe) {
        if (!b->istMarkiert() || IstSegment(b))
            continue;
        if (gefunden)
            return nullptr;
        gefunden = b;
    }
    return gefunden;
}

TRect TPlatine::MaxRect(bool nurMarkierte) const
{
    TRect r;
    bool erstes = true;
    for (const TBauteil* b : BauteilListe) {
        if (nurMarkierte && !b->istMarkiert())
            continue;
        const TRect m = b->MaxRect();
        // An object without area would pull the union towards wherever it stands. If nothing is
        // left, the result is a default TRect.
        if (m.Width() <= 0 || m.Height() <= 0)
            continue;
        r = erstes ? m : platineVereinigung(r, m);
        erstes = false;
    }
    return r;
}

bool TPlatine::HatObjekte(bool nurMarkierte) const
{
    if (!nurMarkierte)
        return !BauteilListe.empty();
    return std::any_of(BauteilListe.begin(), BauteilListe.end(), [](const TBauteil* b) { return b->istMarkiert(); });
}

// --- commands ---

void TPlatine::MeldeAktTools()
{
    if (OnAktTools)
        OnAktTools(this);
}

// Deletes the selection as one batch: list sweeps, numbers, DDE names and the repaint each happen
// once at the end. The web server hooks bracket the whole, and the wires are optimised first,
// while the selection still stands.
void TPlatine::OnDelete()
{
    TDienste& dienste = Dienste();
    if (dienste.WebServerTrennen)
        dienste.WebServerTrennen();
    if (!NoPaint)
        OptimiereOhneMarkierte();
    const bool altNoPaint = NoPaint;
    NoPaint = true;
    // Gathered beforehand, because the deletions and their hooks may change BauteilListe under a
    // loop running over it.
    std::vector<TBauteil*> weg;
    for (TBauteil* b : BauteilListe) {
        // A pin segment goes only with its component.
        const auto* seg = platineAls<TSegment>(b);
        if (b->istMarkiert() && !(seg && seg->IstPinSegment()))
            weg.push_back(b);
    }
    const bool warGesammelt = NumerierungSammeln();
    // Inside a deletion already under way (a hook deleting more) the outer one finishes.
    const bool eigeneSammlung = !fWeg;
    if (eigeneSammlung)
        fWeg = std::make_unique<TWegSammlung>();
    // The objects must be off the list before the numbering is finished, because it counts
    // whatever the list holds: when number 2 of three goes, the third has to become 2.
    const auto abschliessen = [&] {
        if (eigeneSammlung) {
            WegAbschliessen();
            fWeg.reset();
        }
        NumerierungAbschliessen(warGesammelt);
    };
    try {
        for (TBauteil* b : weg) {
            if (Vorgemerkt(b))
                continue; // an earlier deletion took it with it
            MakroPinAktualisieren = platineIst<TBTPin>(b);
            deleteBauteil(b);
            MakroPinAktualisieren = false;
        }
    } catch (...) {
        MakroPinAktualisieren = false;
        abschliessen();
        throw;
    }
    abschliessen();
    NoPaint = altNoPaint;
    Invalidate();
    MeldeAktTools();
    if (dienste.WebServerVerbinden)
        dienste.WebServerVerbinden();
}

// Must run before the list is reordered. If number 1 of three comes to the front, the list reads
// 2, 3, 1, and the short way in AmEndeNumerieren would give the next component 2 again. The
// numbers themselves are not touched here; the class is renumbered when a component of it is next
// added or deleted.
void TPlatine::KlassenUmgestellt()
{
    for (const TBauteil* b : BauteilListe) {
        if (!b->istMarkiert() || !platineIst<TIOBauteil>(b))
            continue;
        const std::type_info& k = typeid(*b);
        if (std::none_of(fUmgestellteKlassen.begin(), fUmgestellteKlassen.end(),
                         [&k](const std::type_info* u) { return *u == k; }))
            fUmgestellteKlassen.push_back(&k);
    }
}

void TPlatine::btBringToFront()
{
    KlassenUmgestellt();
    // Later in the list means painted later, so the selected objects go to the end. Both groups
    // keep their order: with A and C selected, A b C d becomes b d A C.
    std::stable_partition(BauteilListe.begin(), BauteilListe.end(), [](const TBauteil* b) { return !b->istMarkiert(); });
    for (TBauteil* b : BauteilListe)
        if (b->istMarkiert())
            NeuZeichnen(b);
}

void TPlatine::btSendToBack()
{
    // Each selected one in list order is put in front, so they end up reversed.
    KlassenUmgestellt();
    // With A and C selected, A b C d is first parted into A C b d; the reversal then makes it C A
    // b d.
    const auto grenze =
        std::stable_partition(BauteilListe.begin(), BauteilListe.end(), [](const TBauteil* b) { return b->istMarkiert(); });
    std::reverse(BauteilListe.begin(), grenze);
    for (auto it = BauteilListe.begin(); it != grenze; ++it)
        NeuZeichnen(*it);
}

void TPlatine::OnEigenschaften()
{
    const auto it = std::find_if(BauteilListe.begin(), BauteilListe.end(),
                                 [](const TBauteil* b) { return b->istMarkiert() && b->HasteDialog; });
    if (it == BauteilListe.end())
        return;
    TBauteil* vorlage = *it;
    if (vorlage->ShowDlg() != 1)
        return;
    // A dialog may move pins without changing their number (the pins were not rebuilt then):
    // the pin segments go where the pins are now.
    if (auto* io = platineAls<TIOBauteil>(vorlage)) {
        // A pin counts as displaced if it has no segment or if its segment starts anywhere but at
        // the pin's position.
        bool versetzt = false;
        for (const auto* liste : {&io->E_Pin, &io->A_Pin})
            for (const TBauteilPin* p : *liste)
                versetzt |= !p->S || p->S->Start != p->Pos;
        if (versetzt) {
            DeleteAnschluesse(io);
            for (const auto* liste : {&io->E_Pin, &io->A_Pin})
                for (TBauteilPin* p : *liste)
                    p->Belegt = false;
            AddAnschluesse(io);
            OptimiereNurMarkierte();
        }
    }
    Invalidate(); // the dialog may have changed its size or pins
    if (AnzahlMarkierte() <= 1)
        return;
    // If no Frage hook is set, the settings stay with the one component whose dialog was shown.
    const auto& frage = Dienste().Frage;
    if (frage && frage(Translate(QStringLiteral("Eigenschaften")),
                       Translate(QStringLiteral("Sämtliche Eigenschaften für gewählte Objekte übernehmen?"))))
        EigenschaftenUebernehmen(vorlage);
}

// Copies the settings by way of the stream format: the template is written once into memory and
// read back into each later selected object of exactly its class. Each target then returns to its
// old place and gets new pin segments, and the optimisation runs once for all of them.
void TPlatine::EigenschaftenUebernehmen(TBauteil* Vorlage)
{
    const auto pos = std::find(BauteilListe.begin(), BauteilListe.end(), Vorlage);
    if (pos == BauteilListe.end())
        return;
    QBuffer satz;
    satz.open(QIODevice::ReadWrite);
    {
        TWriter w(satz);
        Vorlage->WriteToStream(w);
        // Without this, the end of the record could still sit in the writer's buffer when the
        // first reader starts.
        w.FlushBuffer();
    }
    const std::type_info& klasse = typeid(*Vorlage);
    // Begins behind the template, which OnEigenschaften chose as the first selected object with a
    // dialog.
    for (size_t i = size_t(pos - BauteilListe.begin()) + 1; i < BauteilListe.size(); ++i) {
        TBauteil* b = BauteilListe[i];
        // Only its own class can read the record.
        if (!b->istMarkiert() || IstSegment(b) || typeid(*b) != klasse)
            continue;
        // The record carries the template's position too, so the object's own is kept for the
        // shift back.
        const QPoint alt = b->Pos;
        if (auto* hw = platineAls<TBTHardware>(b))
            hw->Hardware.reset(); // the record names the driver anew
        satz.seek(0);
        {
            // Pins renewed while the record is read stand at the template's place for a while;
            // the sheet must not wire them there (they are done below, where they end up).
            auto* io = platineAls<TIOBauteil>(b);
            // Swapping with empty functions silences both hooks during the read. They are put back
            // on the throwing path as well, or the component would stay cut off from the sheet.
            TIOBauteil::TBauteilEvent anschluesse, optimieren;
            if (io) {
                std::swap(anschluesse, io->OnAnschluesse);
                std::swap(optimieren, io->OnOptimieren);
            }
            TReader r(satz);
            try {
                b->ReadFromStream(r, 255);
            } catch (...) {
                if (io) {
                    io->OnAnschluesse = std::move(anschluesse);
                    io->OnOptimieren = std::move(optimieren);
                }
                throw;
            }
            if (io) {
                io->OnAnschluesse = std::move(anschluesse);
                io->OnOptimieren = std::move(optimieren);
            }
        }
        // Moves by the difference: an object from (300, 100) that took over (100, 100) is shifted
        // by (200, 0).
        if (b->Pos != alt)
            b->verschieben(alt - b->Pos);
        if (auto* io = platineAls<TIOBauteil>(b)) {
            io->BerechnePositionen();
            // The record may have moved or renewed the pins: new pin segments where they are
            // now, connected afresh below.
            DeleteAnschluesse(io);
            for (const auto* liste : {&io->E_Pin, &io->A_Pin})
                for (TBauteilPin* p : *liste)
                    p->Belegt = false;
            AddAnschluesse(io);
        }
    }
    OptimiereNurMarkierte();
    Invalidate();
}

// Swaps the sides of the first selected component only and then returns; kannsteTauschen answers
// true just when exactly one is selected.
void TPlatine::OnTauschen()
{
    for (TBauteil* b : BauteilListe) {
        auto* io = platineAls<TIOBauteil>(b);
        if (!io || !io->istMarkiert())
            continue;
        io->SetPinTausch(!io->PinTausch());
        DeleteAnschluesse(io);
        AddAnschluesse(io);
        for (const auto* liste : {&io->E_Pin, &io->A_Pin})
            for (TBauteilPin* p : *liste)
                p->Belegt = false;
        OptimiereNurMarkierte();
        Invalidate();
        return;
    }
}

bool TPlatine::kannsteKopieren() const
{
    return HatObjekte(true);
}

bool TPlatine::kannsteEinfuegen() const
{
    return AblageStream && AblageStream->size() > 0;
}

// With several objects selected, all but the segments must be of exactly the same class, since
// EigenschaftenUebernehmen reads one record into them.
bool TPlatine::kannsteEigenschaften() const
{
    const int32_t n = AnzahlMarkierte();
    if (n == 0)
        return false;
    const auto dlg = std::find_if(BauteilListe.begin(), BauteilListe.end(),
                                  [](const TBauteil* b) { return b->istMarkiert() && b->HasteDialog; });
    if (dlg == BauteilListe.end())
        return false;
    if (n == 1)
        return true;
    const std::type_info& klasse = typeid(**dlg);
    return std::all_of(BauteilListe.begin(), BauteilListe.end(), [&](const TBauteil* b) {
        return !b->istMarkiert() || IstSegment(b) || typeid(*b) == klasse;
    });
}

namespace {

// Null stands both for none selected and for more than one, so swapping and editing are offered
// only for a clear choice.
const TIOBauteil* platineEinzigesMitPins(const std::vector<TBauteil*>& liste)
{
    const TIOBauteil* gefunden = nullptr;
    for (const TBauteil* b : liste) {
        const auto* io = platineAls<TIOBauteil>(b);
        if (!io || !io->istMarkiert())
            continue;
        if (gefunden)
            return nullptr;
        gefunden = io;
    }
    return gefunden;
}

} // namespace

bool TPlatine::kannsteTauschen() const
{
    return platineEinzigesMitPins(BauteilListe) != nullptr;
}

bool TPlatine::kannsteBearbeiten() const
{
    const TIOBauteil* b = platineEinzigesMitPins(BauteilListe);
    return b && InnereSchaltung(b);
}

// --- DDE naming ---

void TPlatine::SetDDENames(const QString& Name)
{
    DDEName = Name;
    for (TBauteil* b : BauteilListe)
        DDENameWeitergeben(b);
}

// A nested circuit's name is the outer name, an underscore, the prefix and the number: on the
// sheet MAIN, a macro with prefix M and number 2 names its circuit MAIN_M2. The call goes down
// through all levels. It ends with FreeServers, so the caller has to see that the servers are made
// again.
void TPlatine::DDENameWeitergeben(TBauteil* B)
{
    if (TPlatine* innen = InnereSchaltung(B)) {
        const auto* m = static_cast<const TIOBauteil*>(B);
        innen->SetDDENames(DDEName + QLatin1Char('_') + m->Praefix + QString::number(m->PRIndex()));
    }
    if (auto* server = platineDDEServer(B)) {
        server->DDEString = DDEName;
        server->FreeServers();
    }
}

bool TPlatine::DDEServerErlaubt() const
{
    // A macro's circuit not yet named by its outer circuit has no items to make.
    return !((BenutztVonSchaltung || BenutztVonMakro) && DDEName == QLatin1String("MAIN"));
}

void TPlatine::CreateDDEServers()
{
    if (!DDEServerErlaubt())
        return;
    for (TBauteil* b : BauteilListe)
        DDEServerAnlegen(b);
}

void TPlatine::DDEServerAnlegen(TBauteil* B)
{
    if (auto* server = platineDDEServer(B))
        server->CreateServers();
    // The inner sheet asks DDEServerErlaubt() for itself, which is why the names have to be handed
    // down before the servers are made.
    if (TPlatine* innen = InnereSchaltung(B))
        innen->CreateDDEServers();
}

// --- editing by mouse ---

TBauteilPin* TPlatine::AnschlussBei(QPoint P, TIOBauteil** Besitzer) const
{
    // The first hit in list order wins, with the inputs of a component tried before its outputs.
    // Besitzer may be null and is written only on a hit.
    for (TBauteil* b : BauteilListe) {
        auto* io = platineAls<TIOBauteil>(b);
        if (!io)
            continue;
        for (const auto* liste : {&io->E_Pin, &io->A_Pin})
            for (TBauteilPin* p : *liste)
                if (platineImQuadrat(P, p->Pos)) {
                    if (Besitzer)
                        *Besitzer = io;
                    return p;
                }
    }
    return nullptr;
}

// The spot lies on the edge of the box at the height of the pin, not at the pin's outer end, which
// AnschlussBei looks for. Macros with a nested circuit have no such spots. Besitzer may be null
// and is written only on a hit.
TBauteilPin* TPlatine::InvertierungBei(QPoint P, TIOBauteil** Besitzer) const
{
    for (TBauteil* b : BauteilListe) {
        auto* io = platineAls<TIOBauteil>(b);
        if (!io || InnereSchaltung(io))
            continue;
        for (int seite = 0; seite < 2; ++seite) {
            const bool eingang = seite == 0;
            // Inputs meet the box on its left edge, outputs on its right, unless swapped.
            const int32_t kante = (eingang != io->PinTausch()) ? io->Gehaeuse.Left : io->Gehaeuse.Right;
            for (TBauteilPin* p : eingang ? io->E_Pin : io->A_Pin)
                if (platineImQuadrat(P, QPoint(kante, p->Pos.y()))) {
                    if (Besitzer)
                        *Besitzer = io;
                    return p;
                }
        }
    }
    return nullptr;
}

int32_t TPlatine::CursorNummer(QPoint P) const
{
    switch (EditMode) {
    case emStandard:
        if (InvertierungBei(P))
            return 16;
        return IstMausAufAnschluss(P) ? 14 : 0;
    case emLine:
        return -1;
    case emZoom:
        return 1;
    case emPaste:
        return 4;
    case emText:
        return 15;
    }
    return 0;
}

TPlatine::TPinKlick TPlatine::PinKlick(QPoint P)
{
    if (EditMode != emStandard)
        return pkNichts;
    // A pin end wins over the inversion spot that may lie within reach of it.
    if (IstMausAufAnschluss(P)) {
        EditMode = emLine;
        if (OnModeChange)
            OnModeChange(this);
        return pkLeitung;
    }
    TIOBauteil* besitzer = nullptr;
    if (TBauteilPin* p = InvertierungBei(P, &besitzer)) {
        p->Invertiert = !p->Invertiert;
        NeuZeichnen(besitzer);
        return pkInvertiert;
    }
    return pkNichts;
}

bool TPlatine::KlickMarkieren(QPoint Pixel, const QTransform& Abbildung, bool Shift)
{
    bool getroffen = false;
    for (size_t i = 0; i < BauteilListe.size(); ++i) {
        TBauteil* b = BauteilListe[i];
        if (!b->angeklickt(Pixel, Abbildung))
            continue;
        getroffen = true;
        if (Shift) {
            // With Shift, every object under the point changes its state and the rest of the
            // selection stays.
            BtMarkieren(b, !b->istMarkiert());
        } else if (!b->istMarkiert()) {
            // So the last unselected hit in list order (the topmost) wins; a click on a selected
            // object keeps the whole selection for the drag.
            AllesMarkieren(false);
            BtMarkieren(b, true);
        }
    }
    return getroffen;
}

void TPlatine::RechteckMarkieren(const TRect& R)
{
    for (size_t i = 0; i < BauteilListe.size(); ++i) {
        TBauteil* b = BauteilListe[i];
        // Pin segments are selected with their component.
        if (const auto* seg = platineAls<TSegment>(b); seg && seg->IstPinSegment())
            continue;
        // Partly covered is enough. This only adds to the selection; LinksRunter has cleared the
        // old one beforehand unless Shift was held.
        if (RechteckeUeberlappen(b->MaxRect(), R))
            BtMarkieren(b, true);
    }
}

QString TPlatine::HinweisBei(QPoint Pixel, const QTransform& Abbildung) const
{
    for (const TBauteil* b : BauteilListe)
        if (b->angeklickt(Pixel, Abbildung))
            return b->HintText();
    return {};
}

void TPlatine::VerschiebenBeginnen(QPoint P)
{
    ZiehenFlag = true;
    TempVonPunkt = P;
    FirstVerschiebeFlag = true;
    WurdeVerschoben = false;
    // The bands must have been gathered before this call, as LinksRunter does, or the drag runs
    // without them.
    GummibandAktiv = !GummibandPoints.empty();
}

bool TPlatine::Verschieben(QPoint P)
{
    // Only whole grid steps are carried out, and TempVonPunkt moves on by the step made, not to
    // the mouse. On a grid of 20, a first move of 8 does nothing and a further 8 adds up to 16,
    // which rounds to one step; the remainder of -4 counts in the next move.
    const QPoint delta = VPunktAufRaster(P - TempVonPunkt, RasterMass);
    const TRect alt = MaxRect(true);
    // The frame around the whole selection is tested before anything moves, so either every
    // selected object moves or none does.
    const TRect neu{alt.Left + delta.x(), alt.Top + delta.y(), alt.Right + delta.x(), alt.Bottom + delta.y()};
    if (neu.Left < 0 || neu.Top < 0 || neu.Right > Breite || neu.Bottom > Hoehe)
        return false; // the next mouse move tries again
    if (delta.isNull())
        return false;
    WurdeVerschoben = true;
    if (FirstVerschiebeFlag)
        OptimiereOhneMarkierte(); // the wires left behind are tidied before the selection goes
    FirstVerschiebeFlag = false;
    BereichNeuZeichnen(alt.Inflated(50));
    for (size_t i = 0; i < BauteilListe.size(); ++i)
        if (BauteilListe[i]->istMarkiert())
            BauteilListe[i]->verschieben(delta);
    BereichNeuZeichnen(neu.Inflated(50));
    for (TGummibandPoint& g : GummibandPoints)
        g.NewPos += delta;
    // Once switched off, the bands stay off until the next VerschiebenBeginnen, and
    // VerschiebenEnde makes no wires from them. Reading the first one needs no further test,
    // because GummibandAktiv is only set when there are bands.
    if (GummibandAktiv && !GummibandPoints.front().Gueltig())
        GummibandAktiv = false;
    TempVonPunkt += delta;
    return true;
}

void TPlatine::VerschiebenEnde(bool RechteMaustaste)
{
    if (GummibandAktiv && WurdeVerschoben) {
        // Each band that stayed straight becomes a wire to where the dragged end is now.
        const std::vector<TGummibandPoint> baender = GummibandPoints;
        for (const TGummibandPoint& g : baender) {
            if (!g.Gueltig())
                continue;
            auto* s = new TSegment;
            s->Start = g.Pos;
            s->Stop = g.NewPos;
            // Selected, so that the optimisation directly below, which works on the selection,
            // takes it in.
            s->Markieren(true);
            SegmentAufnehmen(s);
            OptimiereNurMarkierte();
        }
    }
    if (RechteMaustaste)
        OnDelete(); // a right click ends a paste by deleting what was pasted
    else
        OptimiereNurMarkierte(); // the moved wires join what they touch now
    // Decided here while EditMode and BiboPaste still tell how the object came in, but acted on
    // only at the very end, so the dialog opens on a sheet whose drag state is already cleared.
    bool hardwareDialog = false;
    if (EditMode == emPaste) {
        EditMode = AltEditMode;
        // A driver taken from the palette asks for its settings at once.
        hardwareDialog = BiboPaste && !RechteMaustaste && !BauteilListe.empty() &&
                         platineIst<TBTHardware>(BauteilListe.back());
    }
    ZiehenFlag = false;
    FirstVerschiebeFlag = false;
    GummibandAktiv = false;
    GummibandPoints.clear();
    BiboPaste = false;
    if (hardwareDialog)
        OnEigenschaften();
}

void TPlatine::EinfuegenBeginnen()
{
    // A second call would store emPaste as the mode to return to, and the sheet would not get out
    // of pasting.
    if (EditMode == emPaste)
        return;
    AltEditMode = EditMode;
    EditMode = emPaste;
    const TRect r = MaxRect(true);
    // The selection is held by its middle: a frame from (100, 200) to (300, 400) is gripped at
    // (200, 300).
    VerschiebenBeginnen(QPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2));
    // Selected anew through the sheet, so their front-panel elements are selected too.
    TDienste& dienste = Dienste();
    if (dienste.ElementMarkieren)
        for (TBauteil* b : BauteilListe) {
            auto* io = platineAls<TIOBauteil>(b);
            if (io && io->istMarkiert() && (io->FrontplattenPointer() || InnereSchaltung(io)))
                dienste.ElementMarkieren(io, true);
        }
}

void TPlatine::LeitungsKlick(QPoint P)
{
    // ZiehenFlag tells the first click from those that follow. The first only sets the snapped
    // start; each later one lays a segment and makes its end the next start.
    if (!ZiehenFlag) {
        AllesMarkieren(false);
        TempVonPunkt = VPunktAufRaster(P, RasterMass);
        TempNachPunkt = TempVonPunkt;
        ZiehenFlag = true;
        return;
    }
    // The polyline goes on from the straightened end.
    const QPoint ende = MachGerade(TempVonPunkt, P, RasterMass);
    NeuesSegment(TempVonPunkt, ende);
    TempVonPunkt = ende;
    TempNachPunkt = ende;
}

// Leaves in two steps: the first right click gives up the wire being drawn, and the next one, with
// no wire under way, returns to emStandard.
void TPlatine::LeitungsRechtsKlick()
{
    if (ZiehenFlag) {
        ZiehenFlag = false; // the wire is dropped, the mode stays
        return;
    }
    EditMode = emStandard;
    if (OnModeChange)
        OnModeChange(this);
}

TPlatine::TMausAktion TPlatine::LinksRunter(QPoint P, QPoint Pixel, const QTransform& Abbildung, bool Shift)
{
    // Must come before the switch, as it may change EditMode: a click on a pin end turns
    // emStandard into emLine, and the same click then starts the wire there.
    PinKlick(P);
    switch (EditMode) {
    case emStandard:
        if (KlickMarkieren(Pixel, Abbildung, Shift)) {
            // Gathered before the drag starts, because VerschiebenBeginnen looks at whether there
            // are any bands.
            GummibandSammeln();
            VerschiebenBeginnen(P);
            return maZiehen;
        }
        if (!Shift)
            AllesMarkieren(false);
        return maRechteck;
    case emLine:
        LeitungsKlick(P);
        return maLeitung;
    case emZoom:
        return maRechteck;
    case emText:
        TextSetzen(P);
        break;
    case emPaste:
        break;
    }
    return maNichts;
}

TText* TPlatine::TextSetzen(QPoint P)
{
    auto* t = new TText;
    // Set before the sheet takes the text in, so that the repaint asked for there covers the right
    // place.
    t->Pos = VPunktAufRaster(P, RasterMass);
    BauteilAufnehmen(t);
    AllesMarkieren(false);
    BtMarkieren(t, true);
    NeuZeichnen(t);
    t->ShowDlg();
    EditMode = emStandard;
    if (OnModeChange)
        OnModeChange(this);
    return t;
}

void TPlatine::RechtsRunter(QPoint Pixel, const QTransform& Abbildung, bool Shift)
{
    // Selects before the popup is requested, so that the menu's commands find the object under the
    // mouse selected.
    if (EditMode == emStandard)
        KlickMarkieren(Pixel, Abbildung, Shift);
    // Text mode is left before the switch, so the same right click goes on to request the popup.
    if (EditMode == emText)
        EditMode = emStandard;
    switch (EditMode) {
    case emStandard:
        if (OnPopupRequest)
            OnPopupRequest(this);
        break;
    case emLine:
        LeitungsRechtsKlick();
        break;
    case emPaste:
        VerschiebenEnde(true);
        break;
    case emZoom:
    case emText:
        break;
    }
}

void TPlatine::MausBewegt(QPoint P)
{
    // Without a drag nothing follows the mouse here; drawing a selection rectangle does not set
    // ZiehenFlag.
    if (!ZiehenFlag)
        return;
    if (EditMode == emStandard || EditMode == emPaste)
        Verschieben(P);
    else if (EditMode == emLine)
        TempNachPunkt = MachGerade(TempVonPunkt, P, RasterMass);
}

void TPlatine::LinksHoch(const TRect* Rechteck)
{
    // In emLine a wire is led by clicks, so letting go of the button must leave ZiehenFlag set for
    // the next one.
    if (EditMode != emStandard && EditMode != emPaste)
        return;
    // Null means that no rectangle was drawn. The selection is extended before a drag is ended.
    if (Rechteck)
        RechteckMarkieren(*Rechteck);
    if (ZiehenFlag)
        VerschiebenEnde(false);
}
