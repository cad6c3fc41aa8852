/*
 * Lays out the elements of a front panel and lets the user edit them with the mouse and a popup
 * menu. Liste owns an entry for each element and its order is the stacking order, last on top;
 * Sizers holds a frame for each selected element, and while selected the element is a child of its
 * frame instead of the surface. Code that needs surface coordinates therefore deselects first or
 * adds the frame's position. Surfaces can be nested, so panel numbers, settings, web output and
 * web actions walk down through the contained TDesign elements. Elements of panels not in view
 * wait on HiddenPanel until MachElementeSichtbar brings them back.
 */
#include "panel/design.h"
#include "core/benoetigtedateien.h"

#include "base/publics.h"
#include "base/translate.h"
#include "base/typedstream.h"
#include "core/bauteil.h"
#include "core/bauteilhilfen.h"
#include "panel/elementklassen.h"
#include "panel/fpshared.h"
#include "panel/selectionframe.h"
#include "panel/storedcolor.h"
#include "panel/webausgabe.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QContextMenuEvent>
#include <QFileDevice>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QSet>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <exception>

// Receives the hint for the element under the mouse, or an empty string to clear it. ZeigeHintBox
// tests it before each call, so it may stay unset.
std::function<void(const QString& Text)> OnDesignHint;

namespace {

// Nearest integer, halves to the even neighbour.
int designRund(double x) { return int(std::nearbyint(x)); }

// Edges inclusive, as a press on the outermost pixel line still hits.
bool designTrifft(const QRect& r, QPoint p)
{
    // x() + width() lies one pixel beyond QRect::right(). With x = 10 and width = 20 the columns
    // 10 to 30 hit, while QRect::contains would stop at 29.
    return p.x() >= r.x() && p.x() <= r.x() + r.width() && p.y() >= r.y() && p.y() <= r.y() + r.height();
}

// A menu command must not let an error out into the event loop: it is shown, as the old
// platform's application object did with every unhandled error.
void designSicher(QWidget* parent, const std::function<void()>& befehl)
{
    // Only errors derived from std::exception are shown here; anything else thrown passes on to
    // the caller.
    try {
        befehl();
    } catch (const std::exception& e) {
        QMessageBox::critical(parent, SprachText("Fehler", "Error", "Erreur"), QString::fromUtf8(e.what()));
    }
}

// Compared with KlassenName() to tell purely visual elements from the rest. Saving, deleting and
// duplicating by menu apply to these classes only, so a new visual class has to be entered here as
// well as created by one of the menu commands.
const char* const designVisuelleKlassen[] = {"TBeschriftung", "TFlaeche", "TRahmen", "TSkale", "TLogo"};

} // namespace

// Lets CreateComponent build a surface by its class name, which is how one surface comes to sit
// inside another.
void RegisterDesignKlasse() { ElementKlassen().Register<TDesign>(QStringLiteral("TDesign")); }

QString ExtractProjectName(const QString& FileName)
{
    // Both separators count, whichever comes last. Without one both searches give -1, so the name
    // starts at 0 and the whole string is used.
    const qsizetype trenner = std::max(FileName.lastIndexOf(QLatin1Char('/')), FileName.lastIndexOf(QLatin1Char('\\')));
    QString name = FileName.mid(trenner + 1);
    // Only the last extension goes: "dir/netz.v1.abc" gives "NETZ.V1".
    const qsizetype punkt = name.lastIndexOf(QLatin1Char('.'));
    if (punkt >= 0)
        name.truncate(punkt);
    return name.toUpper();
}

TDesign::TDesign(QWidget* AOwner) : TFP_Element(AOwner)
{
    setGeometry(0, 0, 60, 90);
    // Moves without a pressed button have to arrive too: they drive the hints and serve a pending
    // TransparentRequest.
    setMouseTracking(true);
    CreatePopupMenu();
    // contextMenuEvent shows fAktivesPopup, while OnPopup always edits fPopup; the two are the
    // same menu from here on.
    fAktivesPopup = fPopup;
    fBand = new TBandOverlay(this, qRgb(0, 0, 0));
    SetisVisible(true);
    VersetzenErlaubt = false;
    HintergrundWieFrontplatte = true;
}

TDesign::~TDesign()
{
    // The elements may be parked on the hidden panel or sit in frames: free them here, before
    // the widget tree goes, and forget them without the bookkeeping of single deletes.
    for (TSizer* s : Sizers)
        s->Freigeben();
    Sizers.clear();
    // Each delete below emits destroyed and so calls elementVergessen. With the entries moved out
    // it finds an empty Liste and returns, and the vector being walked is not changed under the
    // loop.
    auto liste = std::move(Liste);
    Liste.clear();
    for (auto& e : liste)
        delete e->Komponente;
}

// Creates an element by class name, enters it at the top of the stacking order and puts it on the
// active front panel. The entry in Liste is the ownership: DeleteComponent, the destructor or
// elementVergessen ends it.
TFP_Element* TDesign::CreateComponent(const QString& Klasse)
{
    TFP_Element* el = ElementKlassen().Create(Klasse, this);
    Liste.push_back(std::make_unique<TElement>(TElement{el}));
    if (el->parentWidget() != this)
        el->setParent(this);
    setzeBearbeitbar(el, feditable);
    // setzeBearbeitbar has just set this flag to feditable; a new element gets true even outside
    // edit mode and keeps it until the next SetEditing.
    el->FUserEdit = true;
    el->setFrontplattenNr(fAktiveFrontplatte);
    // The entry is already in the list, so the first element gets 1, the same numbering
    // BelegeZPositionen uses.
    el->ZPos = int32_t(Liste.size());
    if (BisteVisuellesElement(el))
        el->ShowHint = false;
    // Covers elements destroyed by someone else. DeleteComponent and the destructor drop the entry
    // first, so for them this finds nothing.
    connect(el, &QObject::destroyed, this, [this](QObject* o) { elementVergessen(o); });
    el->show();
    return el;
}

// Runs while the element is being destroyed, from the QObject destructor, so o may serve only as
// an address to compare, not as a TFP_Element.
void TDesign::elementVergessen(QObject* o)
{
    // An element freed elsewhere (with the hidden panel, say) leaves no entry behind.
    const auto it = std::find_if(Liste.begin(), Liste.end(),
                                 [o](const auto& e) { return static_cast<QObject*>(e->Komponente) == o; });
    if (it == Liste.end())
        return;
    // The frame points to the TElement that is erased below, so it must leave Sizers first;
    // otherwise FindSizer would read a freed entry.
    for (qsizetype i = 0; i < Sizers.size(); ++i)
        if (Sizers[i]->Element == it->get()) {
            TSizer* s = Sizers.takeAt(i);
            s->Freigeben();
            s->hide();
            s->deleteLater();
            break;
        }
    Liste.erase(it);
}

// Switches one element between being edited and being operated. Disabled and transparent for the
// mouse, it lets presses through to its parent, which is the surface or, when selected, its frame.
void TDesign::setzeBearbeitbar(TFP_Element* el, bool edit)
{
    el->setEnabled(!edit);
    el->FUserEdit = edit;
    // In edit mode the surface and the frames take every mouse event over the elements.
    el->setAttribute(Qt::WA_TransparentForMouseEvents, edit);
}

void TDesign::umhaengen(QWidget* w, QWidget* neuerParent)
{
    // QWidget::setParent hides the widget, so its state is kept and restored. isHidden() reports
    // only an explicit hide: an element on a surface that is itself not showing still counts as
    // shown and appears along with its new parent.
    const bool versteckt = w->isHidden();
    w->setParent(neuerParent);
    w->setVisible(!versteckt);
}

void TDesign::DeleteComponent(TFP_Element* P)
{
    const int i = GetListenIndex(P);
    if (i < 0)
        return;
    // Deselecting first takes the element out of its frame, which would otherwise remain in Sizers
    // with a pointer to the erased entry. It leaves Liste alone, so i still holds.
    DeSelectBauteil(P);
    // The entry goes before the element, so the destroyed signal sent by the delete finds nothing
    // left to forget.
    Liste.erase(Liste.begin() + i);
    delete P;
}

// Copies an element by writing it into a buffer and reading that into a new one of the same class.
// Returns nullptr when P is not on this surface; the original ends up deselected and the copy is
// not selected.
TFP_Element* TDesign::DublicateComponent(TFP_Element* P)
{
    if (GetListenIndex(P) < 0)
        return nullptr;
    // Inside a frame x() and y() are relative to the frame; deselected, they are the surface
    // position that the offset of 4 below starts from.
    DeSelectBauteil(P);
    TFP_Element* neu = CreateComponent(P->KlassenName());
    QByteArray daten;
    QBuffer puffer(&daten);
    puffer.open(QIODevice::ReadWrite);
    {
        TWriter w(puffer, 2000);
        P->WriteToStream(w);
        // The writer collects its output, so it has to be flushed before the buffer is read back.
        w.FlushBuffer();
    }
    puffer.seek(0);
    {
        TReader r(puffer, 2000);
        // 255 is the highest value a uint8_t version can have, so tests for older formats such as
        // Version < 40 do not apply to a record written a moment ago.
        neu->ReadFromStream(r, 255);
    }
    neu->move(P->x() + 4, P->y() + 4);
    // The copy is not selected, so this lifts only elements that still are, and they land above
    // the copy. In any case it numbers ZPos again from the list order, whatever the record brought
    // along.
    NachVorn();
    return neu;
}

int TDesign::GetListenIndex(const TFP_Element* FBt) const
{
    for (size_t i = 0; i < Liste.size(); ++i)
        if (Liste[i]->Komponente == FBt)
            return int(i);
    return -1;
}

int TDesign::FindElement(QPoint ClickPoint) const
{
    // From the end, because the last entry lies on top and should win where elements overlap.
    for (int i = int(Liste.size()) - 1; i >= 0; --i) {
        const TFP_Element* el = elementAt(i);
        // A selected element is hit by its frame, which reaches 6 pixels further on each side.
        // Others count only while they are children of this surface, which leaves out those parked
        // on the hidden panel.
        if (const TSizer* s = FindSizer(el)) {
            if (designTrifft(s->geometry(), ClickPoint))
                return i;
        } else if (el->parentWidget() == this && designTrifft(el->geometry(), ClickPoint)) {
            return i;
        }
    }
    return -1;
}

bool TDesign::BisteVisuellesElement(const TFP_Element* FP)
{
    const QString name = FP->KlassenName();
    return std::any_of(std::begin(designVisuelleKlassen), std::end(designVisuelleKlassen),
                       [&](const char* k) { return name == QLatin1String(k); });
}

void TDesign::NeuerText() { CreateComponent(QStringLiteral("TBeschriftung")); }
void TDesign::NeueFlaeche() { CreateComponent(QStringLiteral("TFlaeche")); }
void TDesign::NeuerRahmen() { CreateComponent(QStringLiteral("TRahmen")); }
void TDesign::NeueBitmap() { CreateComponent(QStringLiteral("TLogo")); }
void TDesign::NeueSkale() { CreateComponent(QStringLiteral("TSkale")); }

void TDesign::AlleVisuellenFPElementeLoeschen()
{
    // Backwards, since DeleteComponent erases entry i and moves only the later ones, which are
    // already done.
    for (int i = int(Liste.size()) - 1; i >= 0; --i)
        if (BisteVisuellesElement(elementAt(i)))
            DeleteComponent(elementAt(i));
}

// Gives the smallest rectangle around all elements, parked ones included, with Right and Bottom
// just past the last pixel. Elements at (10,20) sized 30x40 and (50,5) sized 10x10 give 10, 5, 60,
// 60. An empty surface gives an empty TRect, and the selection is lost on the way.
TRect TDesign::GetMaxRect()
{
    // The geometry of a selected element is relative to its frame, about (6,6), and would spoil
    // the minimum.
    Deselect(-1);
    if (Liste.empty())
        return {};
    TRect r{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
    for (const auto& e : Liste) {
        const QRect g = e->Komponente->geometry();
        r.Left = std::min(r.Left, g.x());
        r.Top = std::min(r.Top, g.y());
        r.Right = std::max(r.Right, g.x() + g.width());
        r.Bottom = std::max(r.Bottom, g.y() + g.height());
    }
    return r;
}

// A surface that holds nothing but empty surfaces counts as empty too; any other element makes it
// non-empty.
bool TDesign::isEmpty() const
{
    return std::all_of(Liste.begin(), Liste.end(), [](const auto& e) {
        const auto* d = qobject_cast<const TDesign*>(e->Komponente);
        return d && d->isEmpty();
    });
}

void TDesign::SetisVisible(bool Value)
{
    fisVisible = Value;
    setVisible(Value);
    // Nested surfaces are shown only when they hold something, so showing the outer one does not
    // bring up blank areas.
    for (const auto& e : Liste)
        if (auto* d = qobject_cast<TDesign*>(e->Komponente))
            d->SetisVisible(Value && !d->isEmpty());
}

// Puts a frame around the element and makes the element its child; Deselect is the reverse.
// Indices out of range, elements already selected, hidden or not directly on this surface are
// ignored, so callers need not check first.
void TDesign::select(int aIndex)
{
    if (aIndex < 0 || aIndex >= int(Liste.size()))
        return;
    TFP_Element* el = elementAt(aIndex);
    if (Selected(el) || el->parentWidget() != this || el->isHidden())
        return;
    auto* s = new TSizer(this);
    s->Farbe = fHintergrundfarbe;
    s->OnChange = [this](TSizer* x) { SizerChange(x); };
    s->OnSetMoving = [this](TSizer* x) { setMoving(x); };
    s->OnResetMoving = [this](TSizer* x) { ResetMoving(x); };
    s->MachTransparent = [this](TSizer*) { MachTransparent(); };
    s->OnDeselect = [this](TSizer* x) { WMDeselect(x->Element); };
    s->OnAnderesElementMarkieren = [this](TSizer* x, QPoint p) { return WMAnderesElementMarkieren(x->Element, p); };
    s->OnMausBewegung = [this](QPoint p) {
        // Moves over a frame do not reach the surface's mouseMoveEvent, so the pending
        // transparency and the hint are served from here as well.
        if (TransparentRequest)
            MachTransparent();
        if (feditable)
            ZeigeHintBox(p);
    };
    // The frame keeps a plain pointer to the entry. It survives sorting and regrouping of Liste,
    // because only the unique_ptrs move and the TElement stays where it is.
    s->Element = Liste[size_t(aIndex)].get();
    // The frame stands out 6 pixels on each side: an element at (20,30) sized 50x40 gets a frame
    // at (14,24) sized 62x52 and sits at (6,6) inside it. Every conversion between frame and
    // surface position uses the same 6.
    s->setGeometry(el->x() - 6, el->y() - 6, el->width() + 12, el->height() + 12);
    s->stackUnder(el); // the frame takes the element's place in the stacking order
    umhaengen(el, s);
    el->move(6, 6);
    s->show();
    Sizers.append(s);
    // Only a single selected element can be resized; with more, all frames can only be moved.
    for (TSizer* f : Sizers)
        f->setSizeable(Sizers.size() == 1);
    update();
}

bool TDesign::Selected(const TFP_Element* aElement) const { return FindSizer(aElement) != nullptr; }

TSizer* TDesign::FindSizer(const TFP_Element* aElement) const
{
    for (TSizer* s : Sizers)
        if (s->Element && s->Element->Komponente == aElement)
            return s;
    return nullptr;
}

void TDesign::DeSelectBauteil(const TFP_Element* aElement)
{
    if (TSizer* s = FindSizer(aElement))
        Deselect(int(Sizers.indexOf(s)));
}

// Releases the frame at aIndex, or all frames for a negative index; an index past the end does
// nothing but the update of the resize state. Liste is not touched, so indices into it remain
// valid.
void TDesign::Deselect(int aIndex)
{
    const auto loslassen = [this](TSizer* s) {
        TFP_Element* el = s->Element ? s->Element->Komponente : nullptr;
        // The element must leave before the frame is deleted, since Qt deletes children with their
        // parent. The test passes over an element that has been moved to another parent meanwhile.
        if (el && el->parentWidget() == s) {
            umhaengen(el, this);
            // The surface position is the frame's position plus the margin, which also takes over
            // whatever the frame was moved by.
            el->move(s->pos() + QPoint(6, 6));
            el->stackUnder(s);
        }
        // The frame may be in the middle of its own mouse handler: it goes later.
        s->Freigeben();
        s->hide();
        s->deleteLater();
    };
    // Each frame is taken out of Sizers before it is released, so FindSizer no longer reports the
    // element as selected while it is being moved back.
    if (aIndex >= 0) {
        if (aIndex < Sizers.size())
            loslassen(Sizers.takeAt(aIndex));
    } else {
        while (!Sizers.isEmpty())
            loslassen(Sizers.takeFirst());
    }
    for (TSizer* f : Sizers)
        f->setSizeable(Sizers.size() == 1);
}

bool TDesign::KlasseEinheitlich() const
{
    // No selection counts as uniform; OnPopup asks only when at least one element is selected.
    if (Sizers.isEmpty())
        return true;
    const QString erste = Sizers.first()->Element->Komponente->KlassenName();
    return std::all_of(Sizers.begin(), Sizers.end(),
                       [&](const TSizer* s) { return s->Element->Komponente->KlassenName() == erste; });
}

void TDesign::WMDeselect(PElement P)
{
    if (P)
        DeSelectBauteil(P->Komponente);
}

// Called by a frame when p, in surface coordinates, may belong to another element. If one not yet
// selected lies there, it takes the place of P in the selection and true is returned; other
// selected elements stay as they are.
bool TDesign::WMAnderesElementMarkieren(PElement P, QPoint p)
{
    const int i = FindElement(p);
    if (i < 0 || !P)
        return false;
    TFP_Element* anderes = elementAt(i);
    if (anderes == P->Komponente || Selected(anderes))
        return false;
    // The calling frame may still be in its mouse handler; Deselect puts off its deletion, so it
    // can return normally.
    DeSelectBauteil(P->Komponente);
    select(i);
    return true;
}

// Writes x, y and then the element's own record, the order ReadFromStream expects. For an element
// that is not on this surface nothing is written at all.
void TDesign::WriteToStream(TFP_Element* FBt, TWriter& W)
{
    if (GetListenIndex(FBt) < 0)
        return;
    // A selected element is written where it stands on the surface.
    const TSizer* s = FindSizer(FBt);
    const QPoint p = s ? s->pos() + QPoint(6, 6) : FBt->pos();
    W.WriteInteger(int32_t(p.x()));
    W.WriteInteger(int32_t(p.y()));
    FBt->WriteToStream(W);
}

void TDesign::ReadFromStream(TFP_Element* FBt, TReader& R, uint8_t Version, std::optional<bool> AusDatei)
{
    if (GetListenIndex(FBt) < 0)
        return;
    // The move below is in surface coordinates, so the element must not sit in a frame.
    DeSelectBauteil(FBt);
    const int32_t links = R.ReadInteger();
    const int32_t oben = R.ReadInteger();
    FBt->move(ElementLage(links), ElementLage(oben));
    FBt->ReadFromStream(R, Version);
    // Without a hint from the caller the kind of stream decides: a QFileDevice is a file, a memory
    // buffer is not.
    const bool datei = AusDatei ? *AusDatei : qobject_cast<QFileDevice*>(&R.stream()) != nullptr;
    // An element that does not come from a file joins the panel of this surface, whatever number
    // its record left in it.
    if (!datei)
        FBt->setFrontplattenNr(fFrontplattenNr);
}

void TDesign::AlleVisuellenFPElementeSpeichern(TWriter& W)
{
    // The reader relies on this count, so it has to use the same test as the loop that follows.
    W.WriteInteger(int32_t(std::count_if(Liste.begin(), Liste.end(),
                                         [](const auto& e) { return BisteVisuellesElement(e->Komponente); })));
    for (const auto& e : Liste)
        if (BisteVisuellesElement(e->Komponente)) {
            W.WriteString(e->Komponente->KlassenName());
            WriteToStream(e->Komponente, W);
        }
    // From here the surface's own values, in exactly the order in which
    // AlleVisuellenFPElementeLaden reads them. A new value belongs at the end, with its own
    // version check there.
    W.WriteInteger(BorderWidth);
    W.WriteInteger(BevelWidth);
    W.WriteInteger(BevelInner);
    W.WriteInteger(BevelOuter);
    W.WriteInteger(ColorToStored(fHintergrundfarbe));
    W.WriteInteger(ColorToStored(Color));
    W.WriteBoolean(RahmenWieFrontplatte);
    W.WriteBoolean(HintergrundWieFrontplatte);
    W.WriteInteger(WebIndex);
    W.WriteBoolean(GetWebPublished());
    W.WriteBoolean(WebShowCaption);
    WebZeilenSchreiben(W, WebHeader);
    WebZeilenSchreiben(W, WebFooter);
}

void TDesign::AlleVisuellenFPElementeLaden(TReader& R, uint8_t Version)
{
    const int32_t n = R.ReadInteger();
    // A negative count can only come from a damaged stream; without the check the loop would be
    // skipped and the values after it read from the wrong place.
    if (n < 0)
        throw EReadError(QString::fromUtf8(SInvalidPropertyValue));
    for (int32_t i = 0; i < n; ++i) {
        const QString klasse = R.ReadString();
        ReadFromStream(CreateComponent(klasse), R, Version);
    }
    // Streams before version 40 end after the elements; the surface keeps its present colours and
    // borders.
    if (Version < 40)
        return;
    BorderWidth = R.ReadInteger();
    BevelWidth = R.ReadInteger();
    BevelInner = R.ReadInteger();
    BevelOuter = R.ReadInteger();
    fHintergrundfarbe = ColorFromStored(R.ReadInteger());
    Color = ColorFromStored(R.ReadInteger());
    RahmenWieFrontplatte = R.ReadBoolean();
    HintergrundWieFrontplatte = R.ReadBoolean();
    if (Version < 43) {
        // Before version 43 no web values were stored. The stacking position gives a usable order,
        // and the other web settings stay as they are.
        WebIndex = ZPos;
        return;
    }
    WebIndex = R.ReadInteger();
    fWebPublished = R.ReadBoolean();
    WebShowCaption = R.ReadBoolean();
    WebZeilenLesen(R, WebHeader);
    WebZeilenLesen(R, WebFooter);
}

void TDesign::SetzeZPositionen()
{
    setUpdatesEnabled(false);
    // Sorts the list by ZPos, then raises the widgets one after the other, so the last one ends on
    // top. The sort is stable: elements with equal ZPos keep their order.
    std::stable_sort(Liste.begin(), Liste.end(),
                     [](const auto& a, const auto& b) { return a->Komponente->ZPos < b->Komponente->ZPos; });
    for (const auto& e : Liste) {
        // For a selected element the frame is raised, since raising the element would only order
        // it within the frame.
        QWidget* w = FindSizer(e->Komponente);
        (w ? w : e->Komponente)->raise();
    }
    setUpdatesEnabled(true);
}

// The counterpart of SetzeZPositionen: takes the list order as given and numbers ZPos from 1.
void TDesign::BelegeZPositionen()
{
    for (size_t i = 0; i < Liste.size(); ++i)
        Liste[i]->Komponente->ZPos = int32_t(i + 1);
}

void TDesign::setAktiveFrontPlatte(int FplNr)
{
    fAktiveFrontplatte = FplNr;
    // Nested surfaces need the number as well, because MachTransparent and CreateComponent use it
    // there.
    for (const auto& e : Liste)
        if (auto* d = qobject_cast<TDesign*>(e->Komponente))
            d->setAktiveFrontPlatte(FplNr);
    // A surface whose parent is another surface does not sort its elements itself: they come and
    // go with it.
    if (!qobject_cast<TDesign*>(parentWidget()))
        MachElementeSichtbar(FplNr);
}

// Shows the elements of panel Fpl in two passes: the others are parked on HiddenPanel, then those
// of Fpl are brought back. Without a HiddenPanel nothing is parked.
void TDesign::MachElementeSichtbar(int Fpl)
{
    if (HiddenPanel) {
        for (int i = int(Liste.size()) - 1; i >= 0; --i) {
            TFP_Element* el = elementAt(i);
            if (el->fFrontplattenNr != Fpl && el->parentWidget() != HiddenPanel) {
                DeSelectBauteil(el); // a frame is never left empty
                umhaengen(el, HiddenPanel);
            }
        }
    }
    for (const auto& e : Liste) {
        TFP_Element* el = e->Komponente;
        // A selected element has its frame as parent, not this surface; without the last test it
        // would be pulled out of the frame.
        if (el->fFrontplattenNr == Fpl && el->parentWidget() != this && !Selected(el))
            umhaengen(el, this);
    }
    // Elements that return arrive in the order of the loop, so the stacking is restored from ZPos.
    SetzeZPositionen();
}

// Only the panel number changes here. The elements leave the view when the surface next sorts by
// panel, in MachElementeSichtbar.
void TDesign::ElementeVersetzen(int NeueFPL)
{
    for (TSizer* s : Sizers)
        s->Element->Komponente->setFrontplattenNr(NeueFPL);
    Deselect(-1);
}

void TDesign::setFrontplattenNr(int32_t FPNr)
{
    // A nested surface takes its contents along, so moving it to another panel moves everything on
    // it.
    TFP_Element::setFrontplattenNr(FPNr);
    for (const auto& e : Liste)
        e->Komponente->setFrontplattenNr(FPNr);
}

QString TDesign::GetNewTabName() const
{
    // The number follows from the tab count: with two tabs the name is "Front panel 3", without a
    // tab control it ends in 1.
    return SprachText("Frontplatte ", "Front panel ", "Panneau de contrôle ") +
           QString::number((aTabControl ? aTabControl->TabCount() : 0) + 1);
}

void TDesign::NeueFrontplatte()
{
    // At the limit, or without tabs, the command does nothing.
    if (!aTabControl || aTabControl->TabCount() >= MaxFrontplatten)
        return;
    aTabControl->AddTab(GetNewTabName());
    aTabControl->SetTabIndex(aTabControl->TabCount() - 1);
    aTabControl->TabChange(this);
}

void TDesign::AufNeueFrontplatteSetzen()
{
    // Tested before the elements are renumbered: otherwise they would go to a panel that
    // NeueFrontplatte then refuses to create.
    if (!aTabControl || aTabControl->TabCount() >= MaxFrontplatten)
        return;
    // The count before adding is the index of the tab to come: with tabs 0 to 2 the elements get
    // 3, and NeueFrontplatte adds tab 3. Swapping the two lines would number them one too high.
    ElementeVersetzen(aTabControl->TabCount());
    NeueFrontplatte();
}

// The tags are set in OnPopup: -2 moves the selection to a new panel, -1 is the separator, and 0
// or more is the index of the tab to move to.
void TDesign::FPLMenuKlick(int Tag)
{
    if (Tag == -2) {
        AufNeueFrontplatteSetzen();
        return;
    }
    if (Tag < 0)
        return;
    ElementeVersetzen(Tag);
    if (aTabControl) {
        aTabControl->SetTabIndex(Tag);
        aTabControl->TabChange(this);
    }
}

void TDesign::SetEditing(bool editable)
{
    feditable = editable;
    // Frames and rubber band exist only while editing, so leaving edit mode clears them before the
    // elements take the mouse again.
    if (!editable) {
        Deselect(-1);
        rect_aus();
        fBandLaeuft = false;
    }
    for (const auto& e : Liste)
        setzeBearbeitbar(e->Komponente, editable);
}

void TDesign::Paint(QPainter& Canvas)
{
    TFP_Element::Paint(Canvas);
    QWidget* p = parentWidget();
    // The grid is drawn by the outermost surface only, while editing is possible; a step below 2
    // would fill the whole area.
    if (!RasterSichtbar || RasterWeite < 2 || qobject_cast<TDesign*>(p) || qobject_cast<TSizer*>(p) ||
        CompiledFlag || SimLaeuft)
        return;
    Canvas.save();
    Canvas.setPen(QPen(QColor::fromRgb(RasterFarbe), 0));
    const QPoint o = GetRasterOffset();
    // One line more than fits makes up for the offset. With width 100, step 8 and offset -7, k =
    // 12 draws at 89 and only k = 13 at 97 fills the rest.
    for (int k = 0; k <= width() / RasterWeite + 1; ++k)
        Canvas.drawLine(o.x() + k * RasterWeite, 0, o.x() + k * RasterWeite, height());
    for (int k = 0; k <= height() / RasterWeite + 1; ++k)
        Canvas.drawLine(0, o.y() + k * RasterWeite, width(), o.y() + k * RasterWeite);
    Canvas.restore();
}

// Distance from the left and top edge to the nearest grid line, added up through the parents so
// that nested surfaces share the outer grid. A surface at x = 13 with a step of 8 gives -5.
QPoint TDesign::GetRasterOffset() const
{
    // The remainder below would divide by zero.
    if (RasterWeite == 0)
        return {};
    QPoint o(-(x() % RasterWeite), -(y() % RasterWeite));
    if (auto* d = qobject_cast<TDesign*>(parentWidget()))
        o += d->GetRasterOffset();
    else if (auto* s = qobject_cast<TSizer*>(parentWidget()))
        o += s->GetRasterOffset();
    return o;
}

void TDesign::MachTransparent()
{
    // Cleared before the work, so a request raised while it runs is still pending afterwards.
    TransparentRequest = false;
    for (const auto& e : Liste) {
        TFP_Element* el = e->Komponente;
        if (!el->GetTransparent())
            continue;
        // The visibility is set anew after the background is taken: for a selected element through
        // its frame, for others according to whether they belong to the active panel.
        el->GetBKBitmap();
        if (TSizer* s = FindSizer(el))
            s->show();
        else
            el->setVisible(el->fFrontplattenNr == fAktiveFrontplatte);
    }
    for (const auto& e : Liste)
        if (auto* d = qobject_cast<TDesign*>(e->Komponente))
            d->MachTransparent();
    update();
}

// Aligns by Richtung: 0 left edge, 1 right edge, 2 top, 3 bottom, 4 horizontal centre, 5 vertical
// centre. A single element goes to the nearest grid line; with several, the last one selected
// stays put and the others line up with it.
void TDesign::Ausrichten(uint8_t Richtung)
{
    if (Sizers.isEmpty())
        return;
    if (Sizers.size() == 1) {
        if (RasterWeite < 2)
            return;
        TFP_Element* el = Sizers.first()->Element->Komponente;
        // Out of the frame first, so that position and bounds are those on the surface; the
        // element is selected again at the end.
        Deselect(0);
        const double g = RasterWeite;
        int L = el->x(), T = el->y();
        const int W = el->width(), H = el->height();
        switch (Richtung) {
        case 0:
            L = designRund(L / g) * RasterWeite;
            break;
        case 1:
            // The edge is rounded, not the position: L = 13, W = 30 and a step of 8 give 43 / 8 =
            // 5.375, so the right edge goes to 40 and L becomes 10.
            L = designRund((L + W) / g) * RasterWeite - W;
            break;
        case 2:
            T = designRund(T / g) * RasterWeite;
            break;
        case 3:
            T = designRund((T + H) / g) * RasterWeite - H;
            break;
        case 4:
            // The centre is rounded to the grid and half the width taken off again: L = 13, W = 31
            // and a step of 8 give 28.5 / 8, so 4 * 8 = 32, less 16, and L becomes 16.
            L = designRund((L + W / 2.0) / g) * RasterWeite - designRund(W / 2.0);
            break;
        case 5:
            T = designRund((T + H / 2.0) / g) * RasterWeite - designRund(H / 2.0);
            break;
        default:
            break;
        }
        el->SetBounds(L, T, W, H);
        MachTransparent();
        select(GetListenIndex(el));
        return;
    }
    TFP_Element* bezug = Sizers.last()->Element->Komponente;
    // The reference leaves the selection, so it is not aligned to itself and its coordinates read
    // below are those of the surface.
    Deselect(int(Sizers.size()) - 1);
    int wert = 0;
    switch (Richtung) {
    case 0:
        wert = bezug->x();
        break;
    case 1:
        wert = bezug->x() + bezug->width();
        break;
    case 2:
        wert = bezug->y();
        break;
    case 3:
        wert = bezug->y() + bezug->height();
        break;
    case 4:
        wert = bezug->x() + bezug->width() / 2;
        break;
    case 5:
        wert = bezug->y() + bezug->height() / 2;
        break;
    default:
        break;
    }
    while (!Sizers.isEmpty()) {
        TSizer* s = Sizers.first();
        // Normally this deselects the element and so shortens Sizers. The test after it covers a
        // frame that is still there, without which the loop would not end. Comparing the address
        // is sound because a released frame is deleted only later, by the event loop.
        ComponentAusrichten(s->Element->Komponente, wert, Richtung);
        if (!Sizers.isEmpty() && Sizers.first() == s)
            Deselect(0);
    }
    MachTransparent();
}

// Position is the line to align with, and Richtung tells which edge or centre goes there. For the
// right edge at 100 a width of 30 gives L = 70. The element is left deselected.
void TDesign::ComponentAusrichten(TFP_Element* P, int Position, uint8_t Richtung)
{
    if (GetListenIndex(P) < 0)
        return;
    DeSelectBauteil(P);
    int L = P->x(), T = P->y();
    const int W = P->width(), H = P->height();
    switch (Richtung) {
    case 0:
        L = Position;
        break;
    case 1:
        L = Position - W;
        break;
    case 2:
        T = Position;
        break;
    case 3:
        T = Position - H;
        break;
    case 4:
        L = Position - W / 2;
        break;
    case 5:
        T = Position - H / 2;
        break;
    default:
        break;
    }
    P->SetBounds(L, T, W, H);
}

// Moves the selected elements to the end of the list, both groups keeping their order: of A, B, C,
// D with B and D selected comes A, C, B, D.
void TDesign::NachVorn()
{
    std::vector<std::unique_ptr<TElement>> gewaehlt, rest;
    for (auto& e : Liste)
        (Selected(e->Komponente) ? gewaehlt : rest).push_back(std::move(e));
    for (auto& e : gewaehlt) {
        // FindSizer goes by the entries the frames point to and not by Liste, so it works while
        // the list is taken apart.
        FindSizer(e->Komponente)->raise();
        rest.push_back(std::move(e));
    }
    Liste = std::move(rest);
    BelegeZPositionen();
}

void TDesign::NachHinten()
{
    std::vector<std::unique_ptr<TElement>> neu, rest;
    for (auto& e : Liste)
        (Selected(e->Komponente) ? neu : rest).push_back(std::move(e));
    // The lowest one last, so the stacking keeps the order of the list.
    for (auto it = neu.rbegin(); it != neu.rend(); ++it)
        FindSizer((*it)->Komponente)->lower();
    for (auto& e : rest)
        neu.push_back(std::move(e));
    Liste = std::move(neu);
    BelegeZPositionen();
}

// The order of the entries is fixed: OnPopup switches them by position, separators counted. An
// entry added in between shifts the indices there.
void TDesign::CreatePopupMenu()
{
    fPopup = new QMenu(this);
    const auto eintrag = [this](const QString& text, std::function<void()> aktion) {
        QAction* a = fPopup->addAction(text);
        // Every command runs through designSicher, so an error in it ends in a message. The action
        // is captured by value, since the parameter is gone when the menu is used.
        connect(a, &QAction::triggered, this, [this, aktion] { designSicher(this, aktion); });
    };
    eintrag(SprachText("Eigenschaften...", "Properties...", "Propriétés..."), [this] { EigenschaftenKlick(); });
    eintrag(SprachText("Rahmen && Hintergrund...", "Frame && Background...", "Cadre && Fond..."),
            [this] { TransparentKlick(); });
    eintrag(QStringLiteral("Web..."), [this] { WebKlick(); });
    fPopup->addSeparator();
    eintrag(SprachText("Nach vorne holen", "To front", "Vers l´avant"), [this] { NachVorn(); });
    eintrag(SprachText("Nach hinten setzen", "To back", "Vers l´arrière"), [this] { NachHinten(); });
    fPopup->addSeparator();
    eintrag(SprachText("Neuer Text", "Add label", "Ajouter texte"), [this] { NeuerText(); });
    eintrag(SprachText("Neue Fläche", "Add shape", "Ajouter forme"), [this] { NeueFlaeche(); });
    eintrag(SprachText("Neuer Rahmen", "Add frame", "Ajouter cadre"), [this] { NeuerRahmen(); });
    eintrag(SprachText("Neue Bitmap", "Add bitmap", "Ajouter image"), [this] { NeueBitmap(); });
    eintrag(SprachText("Neue Skale", "Add scale", "Ajouter échelle"), [this] { NeueSkale(); });
    fPopup->addSeparator();
    eintrag(SprachText("Löschen", "Delete", "Effacer"), [this] { DeleteKlick(); });
    fPopup->addSeparator();
    eintrag(SprachText("Duplizieren", "Dublicate", "Dupliquer"), [this] { DublicateKlick(); });
    fPopup->addSeparator();
    connect(fPopup, &QMenu::aboutToShow, this, [this] { OnPopup(); });
}

void TDesign::OnPopup()
{
    // A press on the empty surface turns the clamping on for any button, and mouseReleaseEvent
    // returns before resetting it for the right one, so it ends here.
    fClipAktiv = false;
    const QList<QAction*> a = fPopup->actions();
    const qsizetype n = Sizers.size();
    const bool alleVisuell = n >= 1 && std::all_of(Sizers.begin(), Sizers.end(), [](const TSizer* s) {
                                 return BisteVisuellesElement(s->Element->Komponente);
                             });
    // Positions from CreatePopupMenu: 0 properties, 1 frame and background, 2 web, 4 to front, 5
    // to back, 13 delete, 15 duplicate. Properties work with no selection, for the panel itself,
    // or with elements of one class other than TDesign.
    a[0]->setEnabled(n == 0 || (KlasseEinheitlich() &&
                                Sizers.first()->Element->Komponente->KlassenName() != QLatin1String("TDesign")));
    a[1]->setEnabled(n < 2);
    a[2]->setEnabled(n == 1 && Sizers.first()->Element->Komponente->WebPublishPossible());
    a[4]->setEnabled(n >= 1);
    a[5]->setEnabled(n >= 1);
    // Elements of other classes can be neither deleted nor duplicated from this menu, so one of
    // them in the selection blocks both.
    a[13]->setEnabled(alleVisuell);
    a[15]->setEnabled(alleVisuell);

    // Removes what the previous opening added, found by object name. The loop runs over the list
    // copied above, so removing from the menu does not disturb it.
    for (QAction* alt : a)
        if (alt->objectName() == QLatin1String("NEUEFP") || alt->objectName() == QLatin1String("FPLSUB") ||
            alt->objectName() == QLatin1String("ELEMENT")) {
            fPopup->removeAction(alt);
            if (QMenu* m = alt->menu())
                m->deleteLater();
            alt->deleteLater();
        }
    // A single element's own actions that need no run (a recorder's print and save), after a
    // separator of their own; the element keeps them.
    for (QAction* alt : fPopup->actions())
        if (alt->property("Elementaktion").toBool())
            fPopup->removeAction(alt);
    if (n == 1) {
        const QList<QAction*> eigene = Sizers.first()->Element->Komponente->EntwurfsAktionen();
        if (!eigene.isEmpty()) {
            fPopup->addSeparator()->setObjectName(QStringLiteral("ELEMENT"));
            for (QAction* e : eigene) {
                // Marks the borrowed action, so the next opening takes it out of the menu without
                // deleting it.
                e->setProperty("Elementaktion", true);
                fPopup->addAction(e);
            }
        }
    }
    if (!aTabControl)
        return;
    const QString neueText = SprachText("Neue Frontplatte hinzufügen", "Add new front panel",
                                           "Ajouter nouveau panneau de contrôle");
    QAction* neu = fPopup->addAction(neueText);
    neu->setObjectName(QStringLiteral("NEUEFP"));
    connect(neu, &QAction::triggered, this, [this] { designSicher(this, [this] { NeueFrontplatte(); }); });

    auto* sub = new QMenu(SprachText("Auf andere Frontplatte setzen...", "Move to front panel...",
                                        "Déplacer vers panneau de contrôle..."),
                          fPopup);
    const auto eintrag = [this, sub](const QString& text, int tag) {
        QAction* e = sub->addAction(text);
        // The tag is the tab index, or one of the negative values explained at FPLMenuKlick.
        e->setData(tag);
        connect(e, &QAction::triggered, this, [this, tag] { designSicher(this, [this, tag] { FPLMenuKlick(tag); }); });
    };
    eintrag(neueText, -2);
    sub->addSeparator()->setData(-1);
    for (int i = 0; i < aTabControl->TabCount(); ++i)
        eintrag(aTabControl->TabCaption(i), i);
    QAction* subAktion = fPopup->addMenu(sub);
    subAktion->setObjectName(QStringLiteral("FPLSUB"));
    subAktion->setEnabled(n >= 1 && VersetzenErlaubt);
}

// Fits the width to the height where the class prescribes a ratio; 0 or less means none. The
// border is left out of the ratio: height 56, border 3 and ratio 2 give (56 - 6) * 2 + 6 = 106.
void TDesign::verhaeltnisAnpassen(TFP_Element* el)
{
    const double rho = el->WidthHeightRatio();
    if (rho > 0) {
        const int rand2 = 2 * el->Rand();
        el->SetBounds(el->x(), el->y(), designRund((el->height() - rand2) * rho) + rand2, el->height());
        // The frame follows with its margin of 6 on both sides; x and y remain, as they are
        // relative to the frame.
        if (TSizer* s = FindSizer(el))
            s->resize(el->width() + 12, el->height() + 12);
    }
    el->update();
}

void TDesign::EigenschaftenKlick()
{
    // With nothing selected the command is meant for the panel and goes to the owner's handler, if
    // one is set.
    if (Sizers.isEmpty()) {
        if (OnFPSetupClick)
            OnFPSetupClick(this);
        return;
    }
    TFP_Element* erstes = Sizers.first()->Element->Komponente;
    verhaeltnisAnpassen(erstes);
    // 1 means the dialog was confirmed; only then are the values offered to the rest of the
    // selection.
    if (erstes->ShowDlg() == 1)
        AuswahlUebernehmen(erstes);
    Deselect(-1);
}

// After a question, copies all properties of the edited element to the other selected ones of the
// same class. With a single selection it does nothing and asks nothing.
void TDesign::AuswahlUebernehmen(TFP_Element* erstes)
{
    if (Sizers.size() > 1 &&
        QMessageBox::question(this, SprachText("Eigenschaften", "Properties", "Propriétés"),
                              SprachText("Sämtliche Eigenschaften für gewählte Objekte übernehmen?",
                                            "Assign all properties to selected objects?",
                                            "Assignez toutes les propriétés aux objets choisis?"),
                              QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes) {
        QByteArray daten;
        QBuffer puffer(&daten);
        puffer.open(QIODevice::ReadWrite);
        {
            TWriter w(puffer, 2000);
            erstes->WriteToStream(w);
            w.FlushBuffer();
        }
        for (TSizer* s : Sizers) {
            TFP_Element* el = s->Element->Komponente;
            // Only a record of its own class can be read into an element.
            if (el == erstes || el->KlassenName() != erstes->KlassenName())
                continue;
            // The one record is read anew for each element, so the buffer goes back to its start
            // every time.
            puffer.seek(0);
            {
                TReader r(puffer, 2000);
                el->ReadFromStream(r, 255);
            }
            verhaeltnisAnpassen(el);
            el->update();
        }
    }
}

void TDesign::TransparentKlick()
{
    if (Sizers.isEmpty()) {
        ShowPanelDlg();
        return;
    }
    TFP_Element* el = Sizers.first()->Element->Komponente;
    el->ShowPanelDlg();
    verhaeltnisAnpassen(el);
    // A changed background or transparency also affects elements that show what lies behind them.
    MachTransparent();
    el->update();
}

void TDesign::DeleteKlick()
{
    while (!Sizers.isEmpty()) {
        TSizer* s = Sizers.first();
        // DeleteComponent takes the frame out of Sizers, which moves the loop on; the test below
        // covers an element that is not in the list.
        DeleteComponent(s->Element->Komponente);
        if (!Sizers.isEmpty() && Sizers.first() == s)
            Deselect(0);
    }
}

void TDesign::DublicateKlick()
{
    while (!Sizers.isEmpty()) {
        TSizer* s = Sizers.first();
        // The original is deselected and the copy not selected, so the loop ends after one copy of
        // each and does not copy the copies.
        DublicateComponent(s->Element->Komponente);
        if (!Sizers.isEmpty() && Sizers.first() == s)
            Deselect(0);
    }
}

// Called by the frame being dragged, with the wanted step in deltaX and deltaY. The step is first
// cut down for all frames, then all are moved by the same amount, so the selection keeps its
// arrangement.
void TDesign::SizerChange(TSizer* Sender)
{
    int dx = Sender->deltaX, dy = Sender->deltaY;
    for (const TSizer* s : Sizers) {
        // A frame may stand out by its margin, so the element itself stops at the edge: at x = -2
        // a step of -10 becomes -4, the frame lands on -6 and the element on 0.
        if (s->x() + dx < -6)
            dx = -6 - s->x();
        if (s->y() + dy < -6)
            dy = -6 - s->y();
        // Only a step further out is stopped, so a frame beyond the edge can come back.
        if (dx > 0 && s->x() + s->width() + dx > width() + 6)
            dx = 0;
        if (dy > 0 && s->y() + s->height() + dy > height() + 6)
            dy = 0;
    }
    // Written back, so that the sender finds the step really made.
    Sender->deltaX = dx;
    Sender->deltaY = dy;
    if (dx == 0 && dy == 0)
        return;
    wasMoved = true;
    // While dragging, the background is taken anew unless the step is 0 or exactly one grid step
    // to the right or down; ResetMoving brings all of them up to date at the end.
    const auto ungerade = [](int d) { return d != 0 && d != RasterWeite; };
    for (TSizer* s : Sizers) {
        s->move(s->pos() + QPoint(dx, dy));
        TFP_Element* el = s->Element->Komponente;
        if (el->GetTransparent() && (ungerade(dx) || ungerade(dy)))
            el->GetBKBitmap();
    }
    update();
}

void TDesign::setMoving(TSizer*)
{
    wasMoved = false;
    for (TSizer* s : Sizers) {
        s->isMoving = true;
        s->update();
    }
    EinfuegePunkt = QPoint(32, 32);
}

void TDesign::ResetMoving(TSizer*)
{
    for (TSizer* s : Sizers) {
        s->isMoving = false;
        s->update();
    }
    // A click without movement leaves the backgrounds as they were and saves the work.
    if (wasMoved) {
        MachTransparent();
        wasMoved = false;
    }
}

void TDesign::ZeigeHintBox(QPoint P)
{
    if (!OnDesignHint)
        return;
    // While a frame is being moved or resized, or the mouse is on one of its handles, the hint is
    // cleared instead of shown.
    const bool rahmenAktiv = std::any_of(Sizers.begin(), Sizers.end(), [](const TSizer* s) {
        return s->isMoving || s->SizeMode != 0 || s->MausAufChanger;
    });
    const int i = FindElement(P);
    if (rahmenAktiv || i < 0) {
        OnDesignHint(QString());
        return;
    }
    const TFP_Element* el = elementAt(i);
    const QString text = el->isHidden() ? QString() : el->Hint() + QLatin1Char(' ') + el->Bezeichner;
    // Hint and name are joined by a space, so a single space means both are empty. Then, as for a
    // hidden element, the receiver is not called.
    if (!text.isEmpty() && text != QLatin1String(" "))
        OnDesignHint(text);
}

void TDesign::SetDefault()
{
    for (const auto& e : Liste)
        e->Komponente->SetDefault();
}

void TDesign::SimPrepare()
{
    for (const auto& e : Liste)
        e->Komponente->SimPrepare();
}

void TDesign::HotKeyPressed(uint16_t Key, platform::TShiftState Shift)
{
    // From the top down; each element gets the key, none can keep it from the others.
    for (int i = int(Liste.size()) - 1; i >= 0; --i)
        elementAt(i)->HotKeyPressed(Key, Shift);
}

void TDesign::HotKeyReleased(uint16_t Key, platform::TShiftState Shift)
{
    for (int i = int(Liste.size()) - 1; i >= 0; --i)
        elementAt(i)->HotKeyReleased(Key, Shift);
}

// The section names of all elements directly on this surface, folded so that they can be compared
// regardless of case.
QSet<QString> TDesign::elementSektionen(const QString& Pfad) const
{
    QSet<QString> s;
    for (int i = 0; i < int(Liste.size()); ++i)
        s.insert((Pfad + QLatin1Char('.') + elementAt(i)->Bezeichner).toCaseFolded());
    return s;
}

void TDesign::SaveSetting(platform::IniFile& f, const QString& S)
{
    // The path grows with each nested surface: S = "A" and the name "B" give "A.B". A surface
    // without a name adds nothing and passes S on.
    const QString pfad = (Bezeichner.isEmpty() ? S : S + QLatin1Char('.')) + Bezeichner;
    // Collected only when the first element with old prefixes turns up, then reused for the
    // others.
    std::optional<QSet<QString>> vergeben;
    for (int i = int(Liste.size()) - 1; i >= 0; --i) {
        TFP_Element* e = elementAt(i);
        e->SaveSetting(f, pfad);
        if (e->Bauteil && !e->Bauteil->AltePraefixe().isEmpty()) {
            if (!vergeben)
                vergeben = elementSektionen(pfad);
            // After the element has saved under its present name. The names in use are handed
            // over, since an old section name may by now belong to another element.
            AlteSektionenEntfernen(f, *e->Bauteil, pfad, *vergeben);
        }
    }
}

bool TDesign::LoadSetting(platform::IniFile& f, const QString& S, bool TestOnly)
{
    const QString pfad = (Bezeichner.isEmpty() ? S : S + QLatin1Char('.')) + Bezeichner;
    // Settings of components renamed since the file was written are taken over first, so the
    // test load finds them too.
    std::optional<QSet<QString>> vergeben;
    for (int i = int(Liste.size()) - 1; i >= 0; --i) {
        TFP_Element* e = elementAt(i);
        if (e->Bauteil && !e->Bauteil->AltePraefixe().isEmpty()) {
            if (!vergeben)
                vergeben = elementSektionen(pfad);
            // Runs for a test load as well, and therefore can change f even when TestOnly is set.
            AlteSektionUebernehmen(f, *e->Bauteil, pfad, *vergeben, [&](platform::IniFile& p) { e->SaveSetting(p, pfad); });
        }
    }
    bool alle = true;
    // The call stands before the && so that every element is loaded even after one has failed; the
    // other way round the first failure would skip the rest.
    for (int i = int(Liste.size()) - 1; i >= 0; --i)
        alle = elementAt(i)->LoadSetting(f, pfad, TestOnly) && alle;
    return alle;
}

bool TDesign::ConfirmExistance(const QString& S, const QString& Section)
{
    const QString pfad = (Bezeichner.isEmpty() ? S : S + QLatin1Char('.')) + Bezeichner;
    // Besides searching, this sets the path that identifies the surface in web output and web
    // actions.
    fControlIDS = pfad;
    bool gefunden = false;
    // Called first for the same reason as in LoadSetting: each element must see the call, even
    // after a match.
    for (int i = int(Liste.size()) - 1; i >= 0; --i)
        gefunden = elementAt(i)->ConfirmExistance(pfad, Section) || gefunden;
    return gefunden;
}

TSizer* TDesign::sizerUnter(QPoint p) const
{
    // The frame selected last is looked at first.
    for (qsizetype i = Sizers.size() - 1; i >= 0; --i)
        if (Sizers[i]->geometry().contains(p))
            return Sizers[i];
    return nullptr;
}

void TDesign::rect_ein()
{
    fBand->Zeige(theRect);
    altRect = theRect;
    // Says that the band is on screen. mouseReleaseEvent selects by band only then, so a plain
    // click selects nothing this way.
    HasteRect = true;
}

void TDesign::rect_aus()
{
    if (!HasteRect)
        return;
    fBand->Verberge();
    HasteRect = false;
}

void TDesign::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    fWeitergabe = nullptr;
    if (!feditable)
        return;
    const QPoint p = event->position().toPoint();
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    MausPos = p;
    const int i = FindElement(p);
    // Without Shift the press replaces the selection, with Shift it adds to it. No band is
    // started: a drag from here moves the element.
    if (i >= 0) {
        if (!shift)
            Deselect(-1);
        select(i);
        fBandLaeuft = false;
        return;
    }
    if (!Sizers.isEmpty() && !shift)
        Deselect(-1);
    update();
    MachTransparent();
    // The band starts with both corners on the press; mouseMoveEvent moves only the second one, so
    // it can also run to the left or up.
    theRect = {p.x(), p.y(), p.x(), p.y()};
    fBandLaeuft = event->button() == Qt::LeftButton;
    fClipAktiv = true;
}

void TDesign::mouseMoveEvent(QMouseEvent* event)
{
    event->accept();
    if (TransparentRequest)
        MachTransparent();
    if (!feditable)
        return;
    QPoint p = event->position().toPoint();
    if (fClipAktiv) {
        // While a band may be drawn, the position stays within the surface. The inner max keeps
        // the upper limit from dropping below 2 on a tiny surface, as std::clamp requires.
        p.rx() = std::clamp(p.x(), 2, std::max(2, width() - 5));
        p.ry() = std::clamp(p.y(), 2, std::max(2, height() - 5));
    }
    if (!(event->buttons() & Qt::LeftButton)) {
        ZeigeHintBox(p);
        return;
    }
    if (fBandLaeuft) {
        theRect.Right = p.x();
        theRect.Bottom = p.y();
        rect_ein();
        return;
    }
    // The press selected an element: the drag goes on with its frame, as if the press had been
    // on the frame.
    if (!fWeitergabe)
        fWeitergabe = sizerUnter(p);
    // The frame stays the receiver until the button is released, even when the pointer leaves it.
    // The position is converted into its coordinates, as it would get them from a press of its
    // own.
    if (fWeitergabe && !fWeitergabe->Freigegeben()) {
        QMouseEvent weiter(QEvent::MouseMove, fWeitergabe->mapFromParent(event->position()), event->scenePosition(),
                           event->globalPosition(), Qt::NoButton, event->buttons(), event->modifiers());
        QCoreApplication::sendEvent(fWeitergabe, &weiter);
    }
}

void TDesign::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    if (!feditable)
        return;
    // The frame has to see the release as well, or it would go on dragging.
    if (fWeitergabe && !fWeitergabe->Freigegeben()) {
        QMouseEvent weiter(QEvent::MouseButtonRelease, fWeitergabe->mapFromParent(event->position()),
                           event->scenePosition(), event->globalPosition(), event->button(), event->buttons(),
                           event->modifiers());
        QCoreApplication::sendEvent(fWeitergabe, &weiter);
    }
    fWeitergabe = nullptr;
    if (event->button() == Qt::RightButton)
        return;
    if (HasteRect) {
        rect_aus();
        // QRect counts the second corner as inside, so one pixel is taken off: from (10,20) to
        // (50,40) the band is 40 wide and 20 high. A band without extent becomes a null rectangle,
        // which intersects nothing.
        const QRect band = QRect(QPoint(theRect.Left, theRect.Top), QPoint(theRect.Right, theRect.Bottom))
                               .normalized()
                               .adjusted(0, 0, -1, -1);
        // Touching is enough, the element need not lie fully inside. select changes only Sizers,
        // so the index holds, and it passes over elements that are selected, hidden or parked.
        for (size_t i = 0; i < Liste.size(); ++i) {
            TFP_Element* el = Liste[i]->Komponente;
            if (qobject_cast<TDesign*>(el) && el->parentWidget() != this)
                continue;
            QRect g = el->geometry();
            // Inside its frame an element has frame coordinates; adding the frame's position gives
            // those of the surface, in which the band is measured.
            if (const TSizer* s = FindSizer(el))
                g.translate(s->pos());
            if (g.intersects(band))
                select(int(i));
        }
    }
    fBandLaeuft = false;
    fClipAktiv = false;
    if (DesignerNeuZeichnen) {
        DesignerNeuZeichnen = false;
        update();
    }
}

void TDesign::contextMenuEvent(QContextMenuEvent* event)
{
    if (!fAktivesPopup || !feditable) {
        // Ignored, the event goes on to the parent widget, so outside edit mode the surface leaves
        // the context menu to others.
        event->ignore();
        return;
    }
    fAktivesPopup->exec(event->globalPos());
}

// Web output ------------------------------------------------------------------------------------

void TDesign::WebKlick()
{
    if (Sizers.isEmpty())
        return;
    TFP_Element* erstes = Sizers.first()->Element->Komponente;
    verhaeltnisAnpassen(erstes);
    erstes->update();
    erstes->PrepareWebDlg();
    if (erstes->ShowWebDlg() == 1) {
        // Before the copying, so that the other elements take over the record with the final
        // index.
        WebIndizesNeu(erstes);
        AuswahlUebernehmen(erstes);
    }
    Deselect(-1);
}

std::vector<TFP_Element*> TDesign::nachWebIndex() const
{
    std::vector<TFP_Element*> v;
    v.reserve(Liste.size());
    for (const auto& e : Liste)
        v.push_back(e->Komponente);
    // Elements with the same WebIndex stay in list order, so the output does not jump about.
    std::stable_sort(v.begin(), v.end(), [](const TFP_Element* a, const TFP_Element* b) { return a->WebIndex < b->WebIndex; });
    return v;
}

// Makes room for the edited element at the index it was given, then numbers the published ones
// from 1. With A = 1, B = 2, C = 3 and C set to 2, B moves to 3 and the result is A, C, B.
// Unpublished elements get no new number.
void TDesign::WebIndizesNeu(const TFP_Element* Bearbeitet)
{
    for (const auto& e : Liste) {
        TFP_Element* el = e->Komponente;
        // The last condition keeps the increment from overflowing.
        if (el != Bearbeitet && el->WebIndex >= Bearbeitet->WebIndex && el->WebIndex < INT32_MAX)
            ++el->WebIndex;
    }
    int32_t n = 0;
    // nachWebIndex returns a sorted copy, so changing the indices in the loop does not affect its
    // order.
    for (TFP_Element* el : nachWebIndex())
        if (el->GetWebPublished())
            el->WebIndex = ++n;
}

bool TDesign::GetWebPublished() const
{
    // A surface with a setup handler counts as published in any case; others only when something
    // on them is.
    if (OnFPSetupClick)
        return true;
    return std::any_of(Liste.begin(), Liste.end(), [](const auto& e) { return e->Komponente->GetWebPublished(); });
}

void TDesign::GetWebCaption(QStringList& WebContent)
{
    const auto zelle = [&](const QString& text) {
        WebContent << QLatin1String("<th><div align=\"left\"><FONT SIZE=\"2\"><FONT COLOR=#FFFFFF>") + WebText(text) +
                          QLatin1String("</div></th>");
    };
    if (WebShowCaption)
        WebContent << QStringLiteral("</BR></BR>");
    WebContent << QStringLiteral("<table border=\"0\" width=\"100%\" bgcolor=#666666><colgroup><col width=\"40\">"
                                 "<col width=\"100\"><col width=\"150\"></colgroup><tr>");
    zelle({});
    // The identifier is shown only while the simulation is not running.
    zelle(SimLaeuft ? QString() : GetControlIDS());
    zelle(Bezeichner);
    WebContent << QStringLiteral("</tr></table>");
}

// Has two uses. With Control set, only the element of that identifier delivers its detailed
// content, searched for through nested surfaces. With Control empty, all published elements
// deliver theirs in WebIndex order. A negative FPLNo takes elements of every panel.
void TDesign::GetWebContent(int32_t FPLNo, const QString& Control, QStringList& aStringList)
{
    for (TFP_Element* el : nachWebIndex()) {
        if (!el->GetWebPublished() || (FPLNo >= 0 && el->FrontplattenNR() != FPLNo))
            continue;
        auto* flaeche = AlsDesign(el);
        if (!Control.isEmpty()) {
            if (el->GetControlIDS() == Control)
                el->GetDetailedContent(aStringList);
            if (flaeche)
                flaeche->GetWebContent(FPLNo, Control, aStringList);
        } else if (flaeche) {
            if (flaeche->WebShowCaption)
                flaeche->GetWebCaption(aStringList);
            aStringList += flaeche->WebHeader;
            // The surface itself has passed the panel filter, so its contents are taken without
            // one.
            flaeche->GetWebContent(-1, {}, aStringList);
            aStringList += flaeche->WebFooter;
            if (flaeche->WebShowCaption)
                aStringList << QStringLiteral("<HR>");
        } else {
            if (el->WebShowCaption)
                aStringList << QStringLiteral("</BR>");
            el->GetWebContent(aStringList);
        }
    }
}

void TDesign::GetDetailedContent(QStringList& WebContent)
{
    TFP_Element::GetDetailedContent(WebContent);
    GetWebContent(-1, {}, WebContent);
}

void TDesign::DoWebAction(const QString& Control, int32_t Action)
{
    constexpr qsizetype maxLaenge = 1000;
    for (QStringView item : QStringView(Control).split(QLatin1Char('&'))) {
        // Name and value together are cut to maxLaenge characters before anything is searched in
        // them.
        item = item.left(maxLaenge);
        const qsizetype start = item.indexOf(QLatin1String("MainModul"));
        // Drops whatever stands before the identifier; at 0 there is nothing to drop.
        if (start > 0)
            item = item.mid(start);
        const qsizetype gleich = item.indexOf(QLatin1Char('='));
        // "MainModul.A=5&MainModul.B" gives two calls: the first with the value "5", the second
        // with an empty one.
        if (gleich < 0)
            webAktion(item.toString(), {}, Action);
        else
            webAktion(item.left(gleich).toString(), item.mid(gleich + 1, maxLaenge).toString(), Action);
    }
}

void TDesign::webAktion(const QString& Name, const QString& Wert, int32_t Action)
{
    // An action may change the list (a class could remove an element); the copy stays valid.
    std::vector<QPointer<TFP_Element>> elemente;
    elemente.reserve(Liste.size());
    for (const auto& e : Liste)
        elemente.emplace_back(e->Komponente);
    for (const QPointer<TFP_Element>& el : elemente) {
        if (!el)
            continue;
        if (el->GetControlIDS() == Name && el->GetWebPublished()) {
            // Action 12 hands over the submitted value; with any other number only the number is
            // passed and Wert is not used.
            if (Action == 12)
                el->OnWebSubmit(Wert);
            else
                el->OnWebAction(Action);
        }
        if (auto* flaeche = AlsDesign(el.data()))
            flaeche->webAktion(Name, Wert, Action);
    }
}

namespace {

// Nested surfaces (macro areas) are walked the same way.
void designBenoetigt(const TFrontElement& E, TBenoetigteDateien& D)
{
    // The cast holds because the only caller passes a TDesign itself.
    const auto& d = static_cast<const TDesign&>(E);
    for (const auto& e : d.Liste)
        if (e->Komponente)
            e->Komponente->BenoetigteDateien(D);
}


} // namespace

void TDesign::BenoetigteDateien(TBenoetigteDateien& D) const { designBenoetigt(*this, D); }
