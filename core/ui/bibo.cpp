/*
 * Keeps a column of owned components, lays them out in board units, paints them and turns a click
 * into a small stream for the main window. Loading frees the old entries, reads the new ones,
 * moves outdated drivers to the end and computes the layout. The layout gives each component its
 * position and fills YList, which runs parallel to BauteilListe and which the hit tests search.
 * Layout and painting share the running height AktHoehe, so each pass has to begin with
 * Anfangshoehe. Painting repeats the layout first, because the width may have changed since.
 */
#include "core/ui/bibo.h"

#include "base/dateifehler.h"
#include "core/bauteil.h"
#include "core/bthardware.h"
#include "core/gradient.h"
#include "hardware/iointerface.h"
#include "hardware/hardwaredienste.h"
#include "core/klassenregister.h"
#include "core/makro.h"
#include "core/platine.h"
#include "base/publics.h"
#include "base/typedstream.h"
#include "hardware/ui/dialoghelpers.h"

#include <QBuffer>
#include <QFile>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <cmath>
#include <exception>
#include <memory>

namespace {

// More entries than any page ever held: a damaged count is refused before anything is made.
constexpr int32_t biboMaxEintraege = 10'000;
constexpr int32_t biboTextAbstand = 99;
constexpr int32_t biboBildStart = 20;
const QColor biboGrau(128, 128, 128);
const QColor biboSilber(192, 192, 192);
const QColor biboHintergrund(250, 250, 255);

// Sets a program-wide flag for a scope and puts the old value back however it ends.
class BiboFlagge {
public:
    // The old value is copied in the initialiser list, before the body sets the flag; nested
    // scopes therefore unwind to the value each of them found.
    explicit BiboFlagge(bool& f) : f_(f), alt_(f) { f_ = true; }
    ~BiboFlagge() { f_ = alt_; }
    BiboFlagge(const BiboFlagge&) = delete;
    BiboFlagge& operator=(const BiboFlagge&) = delete;

private:
    bool& f_;
    bool alt_;
};

const TIOBauteil* biboIO(const TBauteil* B)
{
    return dynamic_cast<const TIOBauteil*>(B);
}

QString biboName(const TBauteil* B)
{
    const TIOBauteil* io = biboIO(B);
    return io ? io->BiboName() : QString();
}

// The canvas writes text with its top-left corner at the given point.
void biboTextOben(QPainter& c, int x, int y, const QString& t)
{
    // drawText places the baseline at the given y, so the ascent is added to get from the top edge
    // to it.
    c.drawText(QPoint(x, y + c.fontMetrics().ascent()), t);
}

QString biboKlassenName(const TBauteil& B)
{
    // The class name is the key by which ErzeugeBauteil makes a component again, so a record
    // without one is refused before it reaches a handler.
    const QString& k = B.KlassenName();
    if (k.isEmpty())
        throw std::runtime_error(
            QStringLiteral("Klasse %1 nicht registriert").arg(QString::fromLatin1(typeid(B).name())).toStdString());
    return k;
}

} // namespace

TBibo::TBibo(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent); // the background fills everything
    resize(40, height());
}

TBibo::~TBibo()
{
    EintraegeFreigeben();
}

void TBibo::EintraegeFreigeben()
{
    // This points into the list, so it is cleared before the entries are deleted.
    MakroBauteil = nullptr;
    while (!BauteilListe.empty()) {
        delete BauteilListe.back();
        BauteilListe.pop_back();
    }
    YList.clear();
}

// --- mapping ---

QPoint TBibo::PlatinenPos(QPoint Pixel) const
{
    // The division undoes the scale that paintEvent sets on the painter, which lets the hit tests
    // compare mouse positions with layout values directly.
    const double s = EinheitInPixel(Zoom);
    return QPoint(int(std::lround(Pixel.x() / s)), int(std::lround(Pixel.y() / s)));
}

QPoint TBibo::BildschirmPos(QPoint P) const
{
    const double s = EinheitInPixel(Zoom);
    return QPoint(int(std::lround(P.x() * s)), int(std::lround(P.y() * s)));
}

int32_t TBibo::BoardBreite() const
{
    return PlatinenPos(QPoint(width(), 0)).x();
}

int32_t TBibo::BoardY(int y) const
{
    return PlatinenPos(QPoint(0, y)).y();
}

void TBibo::Anfangshoehe()
{
    AktHoehe = NurText ? 0 : biboBildStart;
}

void TBibo::HoeheSetzen()
{
    // The extent is limited while still 64 bits wide, so a very long page cannot overflow the int
    // that resize takes.
    const int64_t h = ControlAusdehnung(AktHoehe, Zoom);
    resize(width(), int(std::clamp<int64_t>(h, 0, QWIDGETSIZE_MAX)));
}

// --- loading ---

void TBibo::BiboLaden(const QString& FileName)
{
    Datei = FileName;
    EintraegeFreigeben();
    // The layout centres entries in WBibo, so the width must be known before ReadFromFile places
    // them.
    WBibo = BoardBreite();
    Anfangshoehe();
    QFile f(FileName);
    if (!f.open(QIODevice::ReadOnly))
        throw EReadError(QStringLiteral("Datei %1 kann nicht geöffnet werden (%2)").arg(FileName, DateiFehlerGrund(f)));
    // Driver ports take the pin records stored with them for the whole file.
    BiboFlagge lesen(BiboLesen);
    try {
        ReadFromFile(f);
    } catch (...) {
        LadenAbschliessen(); // what was read so far is shown
        throw;
    }
    LadenAbschliessen();
}

void TBibo::BiboLadenAusStream(QIODevice& aStream, const QString& Name)
{
    Datei = Name;
    EintraegeFreigeben();
    WBibo = BoardBreite();
    Anfangshoehe();
    BiboFlagge lesen(BiboLesen);
    try {
        ReadFromFile(aStream);
    } catch (...) {
        LadenAbschliessen();
        throw;
    }
    LadenAbschliessen();
}

void TBibo::LadenAbschliessen()
{
    // Outdated drivers go behind all others: walking from the end, each one is moved to the end.
    for (size_t i = BauteilListe.size(); i-- > 0;) {
        // Moving an entry to the end shifts only places already visited, so the index stays valid.
        // The outdated entries end up in reverse order: A, x1, B, x2 becomes A, B, x2, x1.
        TBauteil* b = BauteilListe[i];
        if (!IstVeraltet(b))
            continue;
        BauteilListe.erase(BauteilListe.begin() + std::ptrdiff_t(i));
        BauteilListe.push_back(b);
    }
    // The hit tests go by the new order before the next paint, too.
    PositionenBerechnen();
    if (!NoPaint)
        update();
}

void TBibo::ReadFromFile(QIODevice& aStream)
{
    aStream.seek(0);
    // An empty stream counts as a page without entries, not as an error.
    if (aStream.size() <= 1)
        return;
    TReader R(aStream, 2000);
    if (OnLeseDateiKennung)
        OnLeseDateiKennung(aStream, R);
    // The identification must have been consumed by now; the handler above does that and sets
    // DateiVersion, on which the reading of each record depends.
    const int32_t n = R.ReadInteger();
    if (n < 0 || n > biboMaxEintraege)
        throw EReadError(QStringLiteral("Ungültige Anzahl der Bibliothekseinträge (%1)").arg(n));
    try {
        for (int32_t i = 0; i < n; ++i) {
            const QString klasse = R.ReadString();
            // The pointer owns the component until its record is complete, so a failed read frees
            // it and the list holds only fully read entries.
            std::unique_ptr<TBauteil> b = ErzeugeBauteil(klasse);
            try {
                // Entries keep their default names, whatever the library stored.
                BiboFlagge import(ImportModus);
                b->ReadFromStream(R, DateiVersion);
            } catch (const EReadError& e) {
                // Only read errors gain the class name and the entry number, counted from 1; other
                // exceptions pass through unchanged.
                throw EReadError(QStringLiteral("%1 (%2, Eintrag %3)").arg(e.message(), klasse).arg(i + 1));
            }
            BauteilListe.push_back(b.release());
        }
    } catch (...) {
        // The entries read so far stay in the list, so they need positions and YList values before
        // the error goes on.
        PositionenBerechnen();
        throw;
    }
    PositionenBerechnen();
}

// --- layout ---

void TBibo::PositionenBerechnen()
{
    YList.clear();
    Anfangshoehe();
    for (TBauteil* b : BauteilListe)
        SetzeBiboPos(b);
    HoeheSetzen();
}

void TBibo::SetzeBiboPos(TBauteil* B)
{
    const TRect r = B->MaxRect();
    // Centres the entry 20 units right of the middle, and 30 more when it has both input and
    // output pins. With a page 400 wide and an entry 100 wide, x is 170 or 200.
    int32_t x = WBibo / 2 - r.Width() / 2 + 20;
    auto* io = dynamic_cast<TIOBauteil*>(B);
    if (io && !io->E_Pin.empty() && !io->A_Pin.empty())
        x += 30;
    // Moves by the difference from the present position, so a repeated layout at the same width
    // leaves the entry where it is.
    B->verschieben(QPoint(x, AktHoehe) - B->Pos); // the pins follow
    if (NurText) {
        AktHoehe += biboTextAbstand;
        YList.push_back(AktHoehe);
    } else {
        // An entry 100 high at the start height 20 gets the YList value 20 + 100 + 75 = 195, and
        // the next one begins at 240.
        AktHoehe += r.Height() + 30 + 45;
        YList.push_back(AktHoehe);
        AktHoehe += 45;
    }
    // The palette shows no open pins.
    if (io)
        for (const auto* liste : {&io->E_Pin, &io->A_Pin})
            for (TBauteilPin* p : *liste)
                p->Belegt = true;
}

// --- queries ---

bool TBibo::IstVeraltet(const TBauteil* B)
{
    // A hardware entry without a driver object counts as current, so callers must still test
    // Hardware before using it.
    const auto* hw = dynamic_cast<const TBTHardware*>(B);
    return hw && hw->Hardware && hw->Hardware->Veraltet;
}

QString TBibo::GetSListBeschriftung(const TBauteil* B)
{
    const QString s = biboName(B);
    const qsizetype k = s.indexOf(QLatin1Char('\r'));
    if (k < 0)
        return s;
    return s.left(k) + QLatin1Char(' ') + s.mid(k + 1);
}

TBauteil* TBibo::BauteilanPosition(int x, int y) const
{
    const int32_t by = BoardY(y);
    // Relies on YList rising from entry to entry: the first value above the point decides. With
    // 195 as the first value, y 194 hits the first entry and y 195 the second; below the last
    // value there is no hit.
    for (size_t i = 0; i < YList.size() && i < BauteilListe.size(); ++i)
        if (YList[i] > by)
            return BauteilListe[i];
    return nullptr;
}

bool TBibo::ClickToHelpRect(int x, int y) const
{
    const QPoint p = PlatinenPos(QPoint(x, y));
    for (const int32_t c : YList)
        if (TRect{0, c - 45, 45, c}.Contains(p))
            return true;
    return false;
}

bool TBibo::ClickToInfoRect(int x, int y) const
{
    const QPoint p = PlatinenPos(QPoint(x, y));
    // Tests the square above each help box whatever the entry is; Klick checks that it is
    // hardware.
    for (const int32_t c : YList)
        if (TRect{0, c - 90, 45, c - 45}.Contains(p))
            return true;
    return false;
}

// --- painting ---

void TBibo::paintEvent(QPaintEvent*)
{
    if (NoPaint)
        return;
    // A short page is stretched past its parent's height, so that the background covers the whole
    // visible column.
    if (QWidget* p = parentWidget(); p && height() < p->height())
        resize(width(), p->height() + 10);

    QPainter c(this);
    const TRect alles{0, 0, width(), height()};
    if (isEnabled())
        GradientFillRect(c, alles, biboHintergrund, ScaleColor(biboHintergrund, 0.91), false, true);
    else
        c.fillRect(alles.toQRect(), biboSilber); // during a run

    const double s = EinheitInPixel(Zoom);
    c.setTransform(QTransform::fromScale(s, s));
    c.setRenderHint(QPainter::TextAntialiasing);

    WBibo = BoardBreite();
    YList.clear();
    Anfangshoehe();
    for (TBauteil* b : BauteilListe)
        SetzeBiboPos(b);
    // The layout loop left AktHoehe at the end of the column; in text mode the rows below add to
    // it and must start from the top again.
    Anfangshoehe();

    QFont nameSchrift = SchriftMitHoehe(QStringLiteral("Arial"), 44);
    nameSchrift.setBold(false);
    nameSchrift.setItalic(false);
    QFont boxSchrift = nameSchrift;
    boxSchrift.setBold(true);
    boxSchrift.setItalic(true);

    for (TBauteil* b : BauteilListe) {
        QColor schrift;
        if (NurText) {
            // 95 here and the 4 added under the line make the 99 of biboTextAbstand, so painted
            // rows keep step with YList.
            AktHoehe += 95;
            schrift = Qt::black;
        } else {
            // A component may change pen, font or transformation while painting; the name and
            // boxes below need the state restored.
            c.save();
            b->Paint(c);
            c.restore();
            const TRect r = b->MaxRect();
            // Bottom minus Top plus the position's y is the lower edge as if the drawing began at
            // the position, which is how SetzeBiboPos counts, even when MaxRect begins above or
            // below it.
            AktHoehe = r.Bottom + (b->Pos.y() - r.Top) + 75;
            schrift = biboGrau;
        }
        const bool hardware = dynamic_cast<const TBTHardware*>(b) != nullptr;
        const bool veraltet = IstVeraltet(b);
        // In either mode hardware is black when current and grey when outdated; other entries keep
        // the colour chosen above.
        if (hardware)
            schrift = veraltet ? biboGrau : QColor(Qt::black);

        c.setPen(QPen(biboGrau, 3));
        c.drawLine(QPoint(0, AktHoehe + 4), QPoint(WBibo, AktHoehe + 4));
        AktHoehe += 4;

        c.setBackgroundMode(Qt::TransparentMode);
        c.setBrush(Qt::NoBrush);
        c.setFont(nameSchrift);
        c.setPen(schrift);
        const QFontMetrics fm = c.fontMetrics();
        const auto mittig = [&](const QString& t, int y) {
            // Centres in the width less 40 units: a text 100 wide on a page of 400 starts at x
            // 130.
            biboTextOben(c, (WBibo - fm.horizontalAdvance(t) - 40) / 2, y, t);
        };
        const QString name = biboName(b);
        const qsizetype k = name.indexOf(QLatin1Char('\r'));
        if (k < 0) {
            mittig(name, AktHoehe - 70);
        } else {
            // A name with a line break takes two rows, starting 85 and 50 units above the running
            // height; a single row starts at 70.
            mittig(name.left(k), AktHoehe - 85);
            mittig(name.mid(k + 1, 250), AktHoehe - 50);
        }

        // A pen of width 0 is drawn one pixel wide at any zoom.
        c.setPen(QPen(biboGrau, 0));
        c.drawRect(QRect(0, AktHoehe - 45, 45, 45));
        c.setFont(boxSchrift);
        biboTextOben(c, 14, AktHoehe - 45, QStringLiteral("?"));
        if (hardware && !veraltet) {
            c.drawRect(QRect(0, AktHoehe - 90, 45, 45));
            biboTextOben(c, 20, AktHoehe - 90, QStringLiteral("i"));
        }
    }
}

// --- clicks ---

void TBibo::mousePressEvent(QMouseEvent* e)
{
    const QPoint p = e->position().toPoint();
    // An exception must not leave through the event loop.
    try {
        Klick(e->button(), p.x(), p.y());
    } catch (const std::exception& ex) {
        BiboStream = nullptr;
        IOWarnung(QStringLiteral("Tessel"), FehlerText(ex));
    }
}

void TBibo::Klick(Qt::MouseButton Button, int x, int y)
{
    // The box tests come before the selection, since both boxes lie within the entry's own area
    // and a click there must not pick the component.
    TBauteil* b = BauteilanPosition(x, y);
    if (!b)
        return;
    if (ClickToHelpRect(x, y)) {
        ShowHelpContext(b->HelpContext, HilfeKlasse(*b));
        return;
    }
    if (auto* hw = dynamic_cast<TBTHardware*>(b); hw && ClickToInfoRect(x, y)) {
        // For an outdated driver the click ends here without a dialog, although no box is drawn
        // there.
        if (!IstVeraltet(hw) && hw->Hardware)
            hw->Hardware->ShowHerstellerDlg();
        return;
    }

    MakroBauteil = nullptr;
    QBuffer stream;
    stream.open(QIODevice::ReadWrite);
    {
        TWriter w(stream, 2000);
        w.WriteInteger(int32_t(1));
        w.WriteString(biboKlassenName(*b));
        // The record as if the entry lay at the origin; the paste puts it under the mouse.
        const QPoint alt = b->Pos;
        b->verschieben(-alt);
        try {
            b->WriteToStream(w);
        } catch (...) {
            b->verschieben(alt);
            throw;
        }
        // The entry itself was moved to the origin, so it has to go back on both paths, or the
        // palette would draw it in the wrong place.
        b->verschieben(alt);
        w.WriteBoolean(false); // no front-panel element data: the paste makes a new element
        // The writer buffers its output; the flush must come before the rewind so that the handler
        // finds the whole record.
        w.FlushBuffer();
    }
    stream.seek(0);

    BiboStream = &stream;
    // The buffer lives only in this call, so the pointer to it is cleared on every way out,
    // including an exception from a handler.
    struct Weg {
        TBibo* t;
        ~Weg() { t->BiboStream = nullptr; }
    } weg{this};
    if (auto* m = dynamic_cast<TMakro*>(b)) {
        // Set for any mouse button, while the event follows only a left click. A macro does not
        // reach OnBiboSelect, even when no macro handler is bound.
        MakroBauteil = m;
        if (Button == Qt::LeftButton && OnMakroSelect)
            OnMakroSelect(this);
    } else if (Button == Qt::LeftButton && OnBiboSelect) {
        OnBiboSelect(this);
    }
}
