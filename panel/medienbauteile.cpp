/*
 * Lets circuit signals control a slide projector, a media player and a web browser on the front
 * panel. In a simulation pass a component reads its inputs, compares them with the values
 * remembered from earlier passes and calls its element when something changed; the player and the
 * browser also report back through their outputs. Their command inputs act on the fall from high
 * to low, so a level that stays low gives its command once. Reset changes the remembered values so
 * that the next pass applies inputs that have not moved since.
 */
#include "panel/medienbauteile.h"

#include "base/translate.h"
#include "core/bauteilhilfen.h"
#include "core/klassenregister.h"
#include "panel/design.h"
#include "panel/elementklassen.h"
#include "panel/elements/fpbrowser.h"
#include "panel/elements/mediaplayer.h"
#include "panel/elements/projektor.h"
#include "panel/medienmotor.h"

#include <QPainter>
#include <cmath>

namespace {

const TBauteilZeile medienKlassen[] = {
    {"TBTProjektor", &NeuesBauteil<TBTProjektor>, "anzeigen.bib"},
    {"TBTMediaPlayer", &NeuesBauteil<TBTMediaPlayer>, "anzeigen.bib"},
    {"TBTBrowser", &NeuesBauteil<TBTBrowser>, "anzeigen.bib"},
};

// These names are the ones the constructors put into FrontplattenTyp, so the two must change
// together.
const TElementZeile medienElemente[] = {
    {"TProjektor", &TKlassenRegister<TFP_Element, TDesign*>::Neu<TProjektor>},
    {"TMediPlayer", &TKlassenRegister<TFP_Element, TDesign*>::Neu<TMediPlayer>},
    {"TFP_Browser", &TKlassenRegister<TFP_Element, TDesign*>::Neu<TFP_Browser>},
};

// Browser outputs from the top: address, title, busy (outputs are kept bottom first).
constexpr int32_t browserAusUrl = 2;
constexpr int32_t browserAusName = 1;
constexpr int32_t browserAusBusy = 0;

// A falling edge: the level differs from the memory, the memory takes it, and it is low.
bool medienFaellt(bool& Alt, bool Jetzt)
{
    // The memory follows both edges, but a rise returns false. For the levels high, low, low,
    // high, low with a high memory at the start, the result is true at the second and the fifth.
    if (Alt == Jetzt)
        return false;
    Alt = Jetzt;
    return !Jetzt;
}

} // namespace

void RegisterMedienBauteile()
{
    RegisterBauteile(medienKlassen);
    ElementKlassen().Register(medienElemente);
}

// --- symbol ---

void TBTStapelSymbol::Paint(QPainter& aCanvas)
{
    TGrundBT::Paint(aCanvas);
    aCanvas.save();
    aCanvas.setPen(QPen(QColor(0x80, 0x80, 0x80), 2));
    aCanvas.setBrush(Qt::white);
    const int cx = (Gehaeuse.Left + Gehaeuse.Right) / 2;
    const int cy = (Gehaeuse.Top + Gehaeuse.Bottom) / 2;
    // Three sheets of 30 by 24 are drawn, each 8 further left and 7 lower and covering part of the
    // one before. The stack reaches from cx - 23 to cx + 23 and from cy - 19 to cy + 19, so it is
    // centred in the box.
    int x = cx - 7;
    int y = cy - 19;
    for (int i = 0; i < 3; ++i) {
        aCanvas.drawRect(x, y, 30, 24);
        x -= 8;
        y += 7;
    }
    aCanvas.restore();
}

// --- TBTProjektor ---

TBTProjektor::TBTProjektor()
{
    SetKlassenName(QStringLiteral("TBTProjektor"));
    SetEingangsAnz(1);
    SetAusgangsAnz(0);
    FestePins = true;
    FrontplattenTyp = QStringLiteral("TProjektor");
    Praefix = QStringLiteral("PJ");
    HelpContext = 18085;
    // From now on animated GIFs move in every projector.
    ProjektorGifAnimiert = true;
}

TBTProjektor::~TBTProjektor() = default;

TProjektor* TBTProjektor::Projektor() const { return fProjektor.data(); }

QString TBTProjektor::BiboName() const
{
    return SprachText("Diaprojektor", "Slide projector", "Projecteur\rSlide-Show");
}

void TBTProjektor::ErsetzeEingangsnamen()
{
    for (TBauteilPin* p : E_Pin)
        p->Text = QString();
}

void TBTProjektor::SetFrontplattenPointer(TFrontElement* P)
{
    TBTFront::SetFrontplattenPointer(P);
    // Null for an element of another class; the input is then still followed, but no picture is
    // set.
    fProjektor = dynamic_cast<TProjektor*>(P);
}

void TBTProjektor::Reset()
{
    // The limited input lies between 0 and 1000 and can't equal -1, so the first pass after a
    // reset sets the picture in any case.
    AltWert = -1.0L;
    if (TProjektor* p = fProjektor.data())
        p->SetPictureIndex(0);
}

void TBTProjektor::Simuliere()
{
    long double x = GetDigitalExtended(0);
    if (x > 1000)
        x = 1000;
    // Written as a negated comparison so that a value that is not a number also becomes 0; it
    // passes the upper test unchanged. The limits also keep the conversion to int32_t below in
    // range.
    if (!(x >= 0))
        x = 0;
    if (x == AltWert)
        return;
    AltWert = x;
    // The fraction is cut off: 2.9 selects picture 2. AltWert keeps the fraction, so a step from
    // 2.1 to 2.9 sets picture 2 again.
    if (TProjektor* p = fProjektor.data())
        p->SetPictureIndex(int32_t(x));
}

// --- TBTMediaPlayer ---

TBTMediaPlayer::TBTMediaPlayer()
{
    SetKlassenName(QStringLiteral("TBTMediaPlayer"));
    SetEingangsAnz(4);
    SetAusgangsAnz(1);
    FestePins = true;
    FrontplattenTyp = QStringLiteral("TMediPlayer");
    Praefix = QStringLiteral("MPL");
    HelpContext = 18087;
}

TBTMediaPlayer::~TBTMediaPlayer() = default;

TMediPlayer* TBTMediaPlayer::Player() const { return fPlayer.data(); }

QString TBTMediaPlayer::BiboName() const
{
    return SprachText("Medienwiedergabe", "Media player", "Lecteur Media");
}

void TBTMediaPlayer::ErsetzeEingangsnamen()
{
    if (E_Pin.size() != 4)
        return;
    E_Pin[0]->Text = QStringLiteral("|RUN");
    E_Pin[1]->Text = QStringLiteral("|STP");
    E_Pin[2]->Text = QStringLiteral("|RST");
    E_Pin[3]->Text = QStringLiteral("POS");
}

void TBTMediaPlayer::ErsetzeAusgangsnamen()
{
    if (A_Pin.size() == 1)
        A_Pin[0]->Text = QStringLiteral("POS");
}

void TBTMediaPlayer::SetFrontplattenPointer(TFrontElement* P)
{
    TBTFront::SetFrontplattenPointer(P);
    fPlayer = dynamic_cast<TMediPlayer*>(P);
}

void TBTMediaPlayer::Paint(QPainter& aCanvas)
{
    TGrundBT::Paint(aCanvas);
    ZeichneBeschriftung(aCanvas, QStringLiteral("Media"), FunctionColor);
}

QString TBTMediaPlayer::Datei() const
{
    const TMediPlayer* p = fPlayer.data();
    return p ? p->FileName : QString();
}

// The wanted position in percent, limited to 0 to 100, so positionieren stays within the length of
// the medium.
long double TBTMediaPlayer::posEingang() const
{
    long double p = GetExtended(3);
    if (!(p >= 0)) // below 0, and not a number
        p = 0;
    if (p > 100)
        p = 100;
    return p;
}

void TBTMediaPlayer::positionieren(long double p)
{
    // The percentage is turned into the motor's own units: at a length of 200000, 25 % gives
    // 50000.
    if (TMediPlayer* e = fPlayer.data())
        if (TMedienMotor* m = e->ThePlayer())
            m->SetPosition(int64_t(std::nearbyint(p * (static_cast<long double>(m->Length()) / 100))));
    // Noted even without a motor; otherwise Simuliere would see a difference in every pass and
    // call this again.
    AltPos = p;
}

void TBTMediaPlayer::Reset()
{
    if (TMediPlayer* e = fPlayer.data())
        e->OnReset = [this](TMediPlayer*) { OnReset(); };
    // Shifting AltPos makes a position input that has not moved since the last positioning look
    // changed, so the next pass applies it again. Inverting the three memories does the same for
    // the commands: an input remembered as low and still low counts as a new fall, while one that
    // stayed high causes nothing.
    AltPos -= 50;
    AltRun = !AltRun;
    AltStop = !AltStop;
    AltReset = !AltReset;
}

void TBTMediaPlayer::OnReset()
{
    // The input is read first and the position set after the stop, so stopping can't undo it.
    // Simuliere keeps the same order for its reset input.
    const long double p = posEingang();
    if (TMediPlayer* e = fPlayer.data())
        if (TMedienMotor* m = e->ThePlayer())
            m->Stop();
    positionieren(p);
}

void TBTMediaPlayer::Simuliere()
{
    const bool r = GetBoolean(0);
    const bool s = GetBoolean(1);
    const bool x = GetBoolean(2);
    const long double p = posEingang();
    TMediPlayer* e = fPlayer.data();
    // Null without an element or when the element has no motor; the commands below are then
    // skipped.
    TMedienMotor* m = e ? e->ThePlayer() : nullptr;
    if (AltRun && !r && m)
        m->Play();
    // Tested after the start, so when both inputs fall in one pass the player ends up stopped.
    if (AltStop && !s && m)
        m->Stop();
    if (AltReset && !x) {
        if (m)
            m->Stop();
        positionieren(p);
    }
    // The memories are updated after the three tests and also without a motor, so a fall seen then
    // is used up and not made good later.
    AltRun = r;
    AltStop = s;
    AltReset = x;
    // Nothing loaded has no length: the position reads 0 %.
    const int64_t laenge = m ? m->Length() : 0;
    // Position 50000 of 200000 gives 25. The conversion to long double is needed because dividing
    // the integers would give 0 for any position short of the end.
    SetExtended(0, laenge > 0 ? static_cast<long double>(m->Position()) / laenge * 100 : 0.0L);
    // After a reset edge AltPos already equals p, so the position is not set twice. A move made
    // here shows at the output in the next pass, as the output was written before it.
    if (p != AltPos)
        positionieren(p);
}

// --- TBTBrowser ---

TBTBrowser::TBTBrowser()
{
    SetKlassenName(QStringLiteral("TBTBrowser"));
    SetEingangsAnz(6);
    SetAusgangsAnz(3);
    FestePins = true;
    FrontplattenTyp = QStringLiteral("TFP_Browser");
    Praefix = QStringLiteral("www");
    HelpContext = 18088;
}

TBTBrowser::~TBTBrowser() = default;

TFP_Browser* TBTBrowser::Browser() const { return fBrowser.data(); }

QString TBTBrowser::BiboName() const { return QStringLiteral("Browser"); }

void TBTBrowser::ErsetzeEingangsnamen()
{
    if (E_Pin.size() != 6)
        return;
    // The order is the input numbering that Simuliere uses: 0 address, 1 refresh, 2 navigate, 3
    // forward, 4 back, 5 home.
    static const char* const namen[] = {"$URL", "|RFR", "|NAV", "|FWD", "|BCK", "|HME"};
    for (size_t i = 0; i < 6; ++i)
        E_Pin[i]->Text = QLatin1String(namen[i]);
}

void TBTBrowser::ErsetzeAusgangsnamen()
{
    if (A_Pin.size() != 3)
        return;
    A_Pin[browserAusUrl]->Text = QStringLiteral("$URL");
    A_Pin[browserAusName]->Text = QStringLiteral("$NME");
    A_Pin[browserAusBusy]->Text = QStringLiteral("/BSY");
}

void TBTBrowser::SetFrontplattenPointer(TFrontElement* P)
{
    TBTFront::SetFrontplattenPointer(P);
    fBrowser = dynamic_cast<TFP_Browser*>(P);
}

void TBTBrowser::Reset()
{
    // With AltURL empty, an address still present at the input counts as new and is loaded again
    // in the next idle pass.
    AltURL.clear();
    // A load this component started and that still runs is aborted; nothing waits for it. The
    // page the element opened by itself (with the project, or typed by the user) goes on
    // loading when a run starts.
    if (TFP_Browser* b = fBrowser.data(); b && b->Busy() && fEigeneLadung)
        b->Abbrechen();
    fEigeneLadung = false;
}

// Starts at most one load in a pass. A changed address comes first, then home, refresh, navigate,
// forward and back; each branch returns, so the memories of the later inputs stay as they were. If
// home and refresh fall together, refresh gets its turn after the home page has loaded, provided
// its input is still low.
void TBTBrowser::Simuliere()
{
    TFP_Browser* b = fBrowser.data();
    if (!b || !b->TheBrowser())
        return;
    // The address and title follow the page whenever they change, also the title that comes
    // as a load ends.
    if (b->Stand() != fStand) {
        // Noted even if the address is empty; the outputs then keep their last texts.
        fStand = b->Stand();
        if (!b->LocationURL().isEmpty()) {
            SetString(browserAusUrl, b->LocationURL());
            // A page without a title shows its address as the title.
            SetString(browserAusName, b->LocationName().isEmpty() ? b->LocationURL() : b->LocationName());
            b->CurrentURL = b->LocationURL();
        }
    }
    // The inputs are not read during a load. A command input that falls meanwhile and is still low
    // afterwards is then seen as an edge; one that has gone high again is missed.
    if (b->Busy()) {
        SetExtended(browserAusBusy, 5.0L);
        return;
    }
    const QString u = GetString(0);
    SetExtended(browserAusBusy, 0.0L);
    if (u != AltURL) {
        // AltURL keeps the old address here, so the same address coming back after a gap does not
        // load again.
        if (u.isEmpty())
            return;
        AltURL = u;
        // Tells Reset that this load was started by the component and may be aborted; the branches
        // below set it for the same reason.
        fEigeneLadung = true;
        // A refused address is reported once by the element and not tried again this run.
        b->Navigate(u);
        return;
    }
    if (medienFaellt(HmeAlt, GetBoolean(5))) {
        SetExtended(browserAusBusy, 5.0L);
        fEigeneLadung = true;
        b->Navigate(b->HomeUrl);
        return;
    }
    const bool rfr = GetBoolean(1);
    const bool nav = GetBoolean(2);
    const bool fwd = GetBoolean(3);
    const bool bck = GetBoolean(4);
    if (medienFaellt(RfrAlt, rfr)) {
        SetExtended(browserAusBusy, 5.0L);
        fEigeneLadung = true;
        b->Refresh();
        return;
    }
    // Loads the address at the input even if it has not changed, which the comparison with AltURL
    // would not do. With an empty address the edge is used up without a load.
    if (medienFaellt(NavAlt, nav)) {
        if (u.isEmpty())
            return;
        SetExtended(browserAusBusy, 5.0L);
        fEigeneLadung = true;
        b->Navigate(u);
        return;
    }
    if (medienFaellt(FwdAlt, fwd)) {
        SetExtended(browserAusBusy, 5.0L);
        fEigeneLadung = true;
        b->GoForward();
        return;
    }
    if (medienFaellt(BckAlt, bck)) {
        SetExtended(browserAusBusy, 5.0L);
        fEigeneLadung = true;
        b->GoBack();
    }
}
