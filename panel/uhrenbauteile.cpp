/*
 * Builds the stopwatch, the alarm clock and the two time switches and ties each to its element on
 * the front panel. SetFrontplattenPointer hands the element over, and the methods reach it through
 * a QPointer that may be null. The stopwatch works in Simuliere, from input edges and the
 * performance counter; the alarm clock and the switches do their timing in Takt, in every 20th
 * call. The two switches share one class and differ only in their row of uhrArten. SaveStandby and
 * LoadStandby carry the stopwatch's time and the alarm's Triggered flag from run to run.
 */
#include "panel/uhrenbauteile.h"

#include "base/translate.h"
#include "core/bauteilhilfen.h"
#include "core/klassenregister.h"
#include "core/timetext.h"
#include "panel/design.h"
#include "panel/elementklassen.h"
#include "panel/elements/schaltuhren.h"
#include "panel/elements/stopuhr.h"
#include "panel/elements/wecker.h"
#include "platform/clock.h"
#include "platform/inifile.h"

#include <QDate>
#include <QPainter>
#include <QStringList>
#include <cmath>

namespace {

// The prefixes are the same in every language: settings and retained state are filed under the
// name. The ones of earlier versions, which followed the language, are still read.
const TZeitSchaltuhrArt uhrWoche{"TBTWochenSchaltuhr",
                                 "TWochenSchaltuhr",
                                 {"Wochen-\rschaltuhr", "Week timer", "Timer semaine"},
                                 "WTi",
                                 {"WSU", "WT", "TS"},
                                 18215};
const TZeitSchaltuhrArt uhrTag{"TBTTagesSchaltuhr",
                               "TTagesSchaltuhr",
                               {"Tages-\rschaltuhr", "Day timer", "Timer journalier"},
                               "DTi",
                               {"TSU", "DT", "TJ"},
                               18210};
const char* const uhrStoppuhrFrueher[] = {"SU", "SW", "CH"};
const char* const uhrWeckerFrueher[] = {"WK", "AC", "RV"};
// Both the registration in uhrZeilen and the lookup in ZeitSchaltuhrArt go through this table, so
// a further kind of switch needs its row here.
const TZeitSchaltuhrArt* const uhrArten[] = {&uhrWoche, &uhrTag};

std::vector<TBauteilZeile> uhrZeilen()
{
    std::vector<TBauteilZeile> z{{"TBTStopUhr", &NeuesBauteil<TBTStopUhr>, "uhren.bib"},
                                 {"TBTSchaltUhr", &NeuesBauteil<TBTSchaltUhr>, "uhren.bib"}};
    for (const TBauteilZeile& v : VariantenZeilen<TBTZeitSchaltuhr, uhrArten>("uhren.bib"))
        z.push_back(v);
    return z;
}

// The names are the ones the component constructors put into FrontplattenTyp; the two must stay in
// step.
const TElementZeile uhrElemente[] = {
    {"TStopUhr", &TKlassenRegister<TFP_Element, TDesign*>::Neu<TStopUhr>},
    {"TSchaltUhr", &TKlassenRegister<TFP_Element, TDesign*>::Neu<TSchaltUhr>},
    {"TWochenSchaltuhr", &TKlassenRegister<TFP_Element, TDesign*>::Neu<TWochenSchaltuhr>},
    {"TTagesSchaltuhr", &TKlassenRegister<TFP_Element, TDesign*>::Neu<TTagesSchaltuhr>},
};

QString uhrSprache(const char* const (&t)[3]) { return SprachText(t[0], t[1], t[2]); }

QStringList uhrPraefixe(const char* const (&t)[3]) { return PraefixeAllerSprachen(t[0], t[1], t[2]); }

// A clock face: a circle of Durchmesser pixels with hands and a centre dot; the alarm clock's
// has two bells.
void uhrSymbol(QPainter& p, const TIOBauteil& B, int Durchmesser, bool Glocken)
{
    const QPoint m((B.Gehaeuse.Left + B.Gehaeuse.Right) / 2, (B.Gehaeuse.Top + B.Gehaeuse.Bottom) / 2);
    const int r = Durchmesser / 2;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(SymbolFarbe(B), 2));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(m, r, r);
    // The hands stand at three o'clock: for a diameter of 60, r is 30, the long hand reaches 20
    // pixels up and the short one 15 to the right.
    p.drawLine(m, m + QPoint(0, -r * 2 / 3));
    p.drawLine(m, m + QPoint(r / 2, 0));
    if (Glocken) {
        // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock, so
        // each bell is the upper arc from 30 to 150 degrees.
        p.drawArc(QRect(m.x() - r - 4, m.y() - r - 6, r, r), 16 * 30, 16 * 120);
        p.drawArc(QRect(m.x() + 4, m.y() - r - 6, r, r), 16 * 30, 16 * 120);
    }
    p.setBrush(SymbolFarbe(B));
    p.drawEllipse(m, 2, 2);
    p.restore();
}

} // namespace

const TZeitSchaltuhrArt& ZeitSchaltuhrArt(std::string_view Klasse) { return VarianteVon(uhrArten, Klasse); }

void RegisterUhrenBauteile()
{
    static const std::vector<TBauteilZeile> zeilen = uhrZeilen();
    RegisterBauteile(zeilen);
    ElementKlassen().Register(uhrElemente);
}

// --- stopwatch ---

TBTStopUhr::TBTStopUhr()
{
    SetKlassenName(QStringLiteral("TBTStopUhr"));
    SetEingangsAnz(3);
    SetAusgangsAnz(2);
    FrontplattenTyp = QStringLiteral("TStopUhr");
    Praefix = QStringLiteral("Stp");
    HelpContext = 18200;
    ErsetzeEingangsnamen();
    ErsetzeAusgangsnamen();
}

QString TBTStopUhr::BiboName() const { return SprachText("Stoppuhr", "Stop watch", "Chronomètre"); }

QStringList TBTStopUhr::AltePraefixe() const { return uhrPraefixe(uhrStoppuhrFrueher); }

void TBTStopUhr::ErsetzeEingangsnamen()
{
    // The inputs act on the change from high to low, see Simuliere. The order here fixes the
    // indices 0, 1 and 2 used there.
    static const char* const namen[] = {"|RUN", "|STP", "|RST"};
    for (size_t i = 0; i < E_Pin.size() && i < std::size(namen); ++i)
        E_Pin[i]->Text = QString::fromLatin1(namen[i]);
}

void TBTStopUhr::ErsetzeAusgangsnamen()
{
    // Outputs are kept bottom first: "T" at the bottom, "$T" above it when there is one.
    if (!A_Pin.empty())
        A_Pin[0]->Text = QStringLiteral("T");
    if (A_Pin.size() > 1)
        A_Pin[1]->Text = QStringLiteral("$T");
}

void TBTStopUhr::ReadFromStream(TReader& r, uint8_t Version)
{
    TBTFront::ReadFromStream(r, Version);
    // Three inputs, and one or two outputs: a record without "$T" passes, which is why
    // textAusgeben checks the number of pins before it writes output 1.
    PinAnzahlPruefen(*this, 3, 1, 2);
    ErsetzeEingangsnamen();
    ErsetzeAusgangsnamen();
}

void TBTStopUhr::SetFrontplattenPointer(TFrontElement* P)
{
    TBTFront::SetFrontplattenPointer(P);
    // Null when P is no TStopUhr, and the QPointer turns null when the element is destroyed, so
    // test it before use.
    fUhr = dynamic_cast<TStopUhr*>(P);
}

void TBTStopUhr::ElementEinrichten(TFP_Element& E)
{
    if (auto* u = qobject_cast<TStopUhr*>(&E)) {
        // The lambdas capture this component, so they may be called only while it exists.
        u->OnStart = [this](TStopUhr*) { OnStart(); };
        u->OnStop = [this](TStopUhr*) { OnStop(); };
        u->OnReset = [this](TStopUhr*) { OnReset(); };
    }
}

TStopUhr* TBTStopUhr::StopUhr() const { return fUhr.data(); }

void TBTStopUhr::textAusgeben()
{
    TStopUhr* u = fUhr.data();
    if (!u || A_Pin.size() < 2)
        return;
    SetString(1, u->TimeString);
    // Remembers which text went out; Simuliere compares against it.
    fTextStand = u->TextStand;
}

void TBTStopUhr::zeitGerundetAusgeben()
{
    TStopUhr* u = fUhr.data();
    const long double s = u ? (long double)(u->Messzeit - u->Startzeit) / TStopUhr::Frequenz() : 0;
    // Rounds to whole milliseconds: 1.23456 s becomes 1234.56, then 1235, then 1.235. Without an
    // element the output is 0.
    SetExtended(0, std::nearbyint(s * 1000) / 1000);
}

void TBTStopUhr::Simuliere()
{
    // Each input acts on its falling edge. The order matters when several fall in one pass: start,
    // stop and reset together leave the watch stopped at zero.
    const bool r = GetBoolean(0), s = GetBoolean(1), x = GetBoolean(2);
    if (StartAlt && !r)
        OnStart();
    if (StopAlt && !s)
        OnStop();
    if (ResetAlt && !x)
        OnReset();
    TStopUhr* u = fUhr.data();
    if (u && u->Running) {
        u->Messzeit = platform::perfCounter();
        u->PaintTime();
        // While the watch runs, "T" carries the unrounded quotient; OnStop replaces it with the
        // value rounded to milliseconds.
        SetExtended(0, (long double)(u->Messzeit - u->Startzeit) / TStopUhr::Frequenz());
        // The text output is written only when the text changed: a text pin parses its number.
        if (u->TextStand != fTextStand)
            textAusgeben();
    }
    // Stored only after the comparisons, or no edge would ever be seen. The fields begin as false,
    // so an input that is low from the start triggers nothing.
    StartAlt = r;
    StopAlt = s;
    ResetAlt = x;
}

void TBTStopUhr::OnStart()
{
    TStopUhr* u = fUhr.data();
    if (!u)
        return;
    if (!u->Running) {
        // The time measured so far is kept.
        const int64_t jetzt = platform::perfCounter();
        // Moves the start forward by the length of the pause. With Startzeit 100, Messzeit 400 and
        // a counter of 1000, the start becomes 700 and the difference stays 300.
        u->Startzeit = jetzt - (u->Messzeit - u->Startzeit);
        u->Messzeit = jetzt;
    }
    u->Running = true;
    u->PaintTime();
    u->update();
}

void TBTStopUhr::OnStop()
{
    TStopUhr* u = fUhr.data();
    if (!u || !u->Running)
        return;
    // Takes a last reading, so the time since the previous pass counts too. A watch that is
    // already stopped returns above and keeps its time.
    u->Messzeit = platform::perfCounter();
    u->Running = false;
    u->PaintTime();
    u->update();
    zeitGerundetAusgeben();
    textAusgeben();
}

void TBTStopUhr::Reset()
{
    if (TStopUhr* u = fUhr.data()) {
        // Equal counters mean a measured time of zero. OnStart carries the difference over, so the
        // next start then counts from zero.
        u->Messzeit = u->Startzeit;
        u->Running = false;
        u->PaintTime();
        u->update();
    }
    SetExtended(0, 0);
    textAusgeben();
}

void TBTStopUhr::OnReset()
{
    Reset();
    if (TStopUhr* u = fUhr.data()) {
        u->PaintTime();
        u->update();
    }
}

void TBTStopUhr::SaveStandby(platform::IniFile& f, const QString& S)
{
    const TStopUhr* u = fUhr.data();
    if (!u)
        return;
    const QString sektion = StandbySektion(*this, S);
    // Only the difference is saved, because the counter values themselves mean nothing after a
    // restart of the machine.
    const uint64_t dauer = uint64_t(u->Messzeit - u->Startzeit);
    f.writeBool(sektion, QStringLiteral("Running"), u->Running);
    // The 64-bit count is split into two 32-bit halves: 2^32 + 5 gives TimeH 1 and TimeL 5. A low
    // half of 0xFFFFFFFF is written as -1, and the reader's cast to uint32_t restores it.
    f.writeInteger(sektion, QStringLiteral("TimeH"), int32_t(uint32_t(dauer >> 32)));
    f.writeInteger(sektion, QStringLiteral("TimeL"), int32_t(uint32_t(dauer)));
}

bool TBTStopUhr::LoadStandby(platform::IniFile& f, const QString& S, bool)
{
    TStopUhr* u = fUhr.data();
    if (!u)
        return false;
    const QString sektion = StandbySektion(*this, S);
    const int64_t jetzt = platform::perfCounter();
    const uint32_t h = uint32_t(f.readInteger(sektion, QStringLiteral("TimeH"), 0));
    const uint32_t l = uint32_t(f.readInteger(sektion, QStringLiteral("TimeL"), 0));
    // The halves are joined as unsigned numbers; a sign-extended low half would overwrite the high
    // one with ones.
    int64_t dauer = int64_t((uint64_t(h) << 32) | l);
    // A damaged file's negative time or one beyond a century of counts is no measurement.
    if (dauer < 0 || dauer > int64_t(100) * 365 * 86400 * TStopUhr::Frequenz())
        dauer = 0;
    // Sets the saved duration against the present counter, so the time between the runs is not
    // counted.
    u->Startzeit = jetzt - dauer;
    u->Messzeit = jetzt;
    zeitGerundetAusgeben();
    textAusgeben();
    // If the watch was running, the next Simuliere simply goes on from the restored start; OnStart
    // is not needed.
    u->Running = f.readBool(sektion, QStringLiteral("Running"), false);
    u->PaintTime();
    u->update();
    return true;
}

void TBTStopUhr::Paint(QPainter& aCanvas)
{
    TGrundBT::Paint(aCanvas);
    uhrSymbol(aCanvas, *this, 60, false);
}

// --- alarm clock ---

TBTSchaltUhr::TBTSchaltUhr()
{
    SetKlassenName(QStringLiteral("TBTSchaltUhr"));
    SetEingangsAnz(1);
    SetAusgangsAnz(1);
    FrontplattenTyp = QStringLiteral("TSchaltUhr");
    Praefix = QStringLiteral("Ti");
    HelpContext = 18205;
    // Asks for the Takt calls that drive the alarm check.
    WillsteTakt = true;
    Triggered = false;
    ErsetzeEingangsnamen();
    ErsetzeAusgangsnamen();
}

QString TBTSchaltUhr::BiboName() const { return SprachText("Wecker", "Alarm clock", "Réveil"); }

QStringList TBTSchaltUhr::AltePraefixe() const { return uhrPraefixe(uhrWeckerFrueher); }

void TBTSchaltUhr::ErsetzeEingangsnamen()
{
    if (!E_Pin.empty())
        E_Pin[0]->Text = QStringLiteral("|RST");
}

void TBTSchaltUhr::ErsetzeAusgangsnamen()
{
    if (!A_Pin.empty())
        A_Pin[0]->Text = QStringLiteral("Q");
}

void TBTSchaltUhr::ReadFromStream(TReader& r, uint8_t Version)
{
    TBTFront::ReadFromStream(r, Version);
    PinAnzahlPruefen(*this, 1, 1);
    ErsetzeEingangsnamen();
    ErsetzeAusgangsnamen();
}

void TBTSchaltUhr::SetFrontplattenPointer(TFrontElement* P)
{
    TBTFront::SetFrontplattenPointer(P);
    fWecker = dynamic_cast<TSchaltUhr*>(P);
}

void TBTSchaltUhr::ElementEinrichten(TFP_Element& E)
{
    if (auto* w = qobject_cast<TSchaltUhr*>(&E))
        w->OnReset = [this](TSchaltUhr*) { OnReset(); };
}

TSchaltUhr* TBTSchaltUhr::Wecker() const { return fWecker.data(); }

void TBTSchaltUhr::Reset()
{
    if (TSchaltUhr* w = fWecker.data())
        ElementEinrichten(*w);
    Teiler = 0;
    SetBoolean(0, false);
    RSTAlt = false;
    // Cuts the time to the whole second and starts the check window there, so earlier alarm
    // moments are ignored. Left at 0, the window would reach back to 1970 and an alarm of the past
    // week would fire at the first check.
    LetztePruefung = platform::localTime().utcMs / 1000 * 1000;
    Triggered = false;
}

void TBTSchaltUhr::OnReset() { Reset(); }

void TBTSchaltUhr::Simuliere()
{
    const bool a = GetBoolean(0);
    // A falling edge clears the output. Reset also clears RSTAlt, so the present level is stored
    // after it.
    if (RSTAlt && !a)
        Reset();
    RSTAlt = a;
}

void TBTSchaltUhr::Takt()
{
    // Nineteen calls only count; the twentieth sets Teiler back and does the work.
    if (++Teiler < 20)
        return;
    Teiler = 0;
    if (TSchaltUhr* w = fWecker.data())
        w->PaintTime();
    Pruefen();
}

void TBTSchaltUhr::Pruefen()
{
    const TSchaltUhr* w = fWecker.data();
    const platform::LocalTime jetzt = platform::localTime();
    // Rounds down to the whole second, also for negative times: 12345 becomes 12000 and -1 becomes
    // -1000. A plain remainder would round negative values up.
    const int64_t nun = jetzt.utcMs - ((jetzt.utcMs % 1000) + 1000) % 1000;
    const int64_t zuletzt = LetztePruefung;
    // Renewed before the early return, so after the clock is set back the window begins at the new
    // time and an alarm still ahead fires when it is reached.
    LetztePruefung = nun;
    // Moments, not times of day: a clock set back fires nothing, the autumn hour shown twice
    // fires nothing twice, and an alarm in the hour skipped in spring comes at the jump.
    if (!w || nun <= zuletzt)
        return;
    const int a = w->AlarmSekunde();
    const QDate heute(jetzt.year, jetzt.month, jetzt.day);
    const platform::LocalTime vorher = platform::localTimeAt(zuletzt);
    // Begins on the day of the last check but at most seven days back, which limits the loop to
    // eight days after a long gap. That still covers each weekday, and today's weekday twice, in
    // case today's alarm is not yet due.
    QDate tag = std::max(QDate(vorher.year, vorher.month, vorher.day), heute.addDays(-7));
    for (; tag <= heute; tag = tag.addDays(1)) {
        // Qt numbers Monday 1 to Sunday 7; this turns it into Sunday 1, Monday 2 up to Saturday 7,
        // as WTag counts. A WTag of 0 matches every day.
        const int wochentag = tag.dayOfWeek() % 7 + 1;
        if (w->WTag > 0 && w->WTag != wochentag)
            continue;
        // Splits the second of the day: 27015 gives 7 hours, 30 minutes and 15 seconds.
        const int64_t moment =
            platform::utcMsOfLocal(tag.year(), tag.month(), tag.day(), a / 3600, a / 60 % 60, a % 60);
        // The window excludes its start and includes its end, so a moment on the boundary of two
        // checks fires once. The output then stays high until a reset.
        if (moment > zuletzt && moment <= nun) {
            SetBoolean(0, true);
            Triggered = true;
        }
    }
}

QString TBTSchaltUhr::HintText() const
{
    QString s = TBTFront::HintText() + QLatin1Char('\r');
    if (const TSchaltUhr* w = fWecker.data()) {
        const QString tag = TSchaltUhr::GetTagS(w->WTag);
        if (!tag.isEmpty())
            s += tag + QLatin1String(". ");
        // Uses the same split of the second of the day as Pruefen.
        const int a = w->AlarmSekunde();
        s += UhrzeitText(a / 3600, a / 60 % 60, a % 60);
    }
    return s;
}

void TBTSchaltUhr::SaveStandby(platform::IniFile& f, const QString& S)
{
    f.writeBool(StandbySektion(*this, S), QStringLiteral("Triggered"), Triggered);
}

bool TBTSchaltUhr::LoadStandby(platform::IniFile& f, const QString& S, bool)
{
    Triggered = f.readBool(StandbySektion(*this, S), QStringLiteral("Triggered"), false);
    // The output has to follow the restored flag, since Pruefen raises it only for a new alarm
    // moment.
    SetBoolean(0, Triggered);
    return true;
}

void TBTSchaltUhr::Paint(QPainter& aCanvas)
{
    TGrundBT::Paint(aCanvas);
    uhrSymbol(aCanvas, *this, 32, true);
}

// --- weekly and daily time switches ---

TBTZeitSchaltuhr::TBTZeitSchaltuhr(const TZeitSchaltuhrArt& Art) : fArt(Art)
{
    // fArt is kept as a reference, so the row must outlive the component; uhrWoche and uhrTag
    // exist for the whole program.
    SetKlassenName(QString::fromLatin1(Art.Klasse));
    SetEingangsAnz(0);
    SetAusgangsAnz(1);
    FrontplattenTyp = QString::fromLatin1(Art.Element);
    Praefix = QString::fromLatin1(Art.Praefix);
    HelpContext = Art.HelpContext;
    WillsteTakt = true;
    ErsetzeAusgangsnamen();
}

QString TBTZeitSchaltuhr::BiboName() const { return uhrSprache(fArt.Bibo); }

QStringList TBTZeitSchaltuhr::AltePraefixe() const { return uhrPraefixe(fArt.Frueher); }

void TBTZeitSchaltuhr::ErsetzeAusgangsnamen()
{
    if (!A_Pin.empty())
        A_Pin[0]->Text = QStringLiteral("Q");
}

void TBTZeitSchaltuhr::ReadFromStream(TReader& r, uint8_t Version)
{
    TBTFront::ReadFromStream(r, Version);
    PinAnzahlPruefen(*this, 0, 1);
    ErsetzeAusgangsnamen();
}

void TBTZeitSchaltuhr::SetFrontplattenPointer(TFrontElement* P)
{
    TBTFront::SetFrontplattenPointer(P);
    fUhr = dynamic_cast<TZeitSchaltuhr*>(P);
}

TZeitSchaltuhr* TBTZeitSchaltuhr::Schaltuhr() const { return fUhr.data(); }

void TBTZeitSchaltuhr::Reset()
{
    Teiler = 0;
    TZeitSchaltuhr* u = fUhr.data();
    // StatusInit comes first, so the output shows the fresh state at once instead of after 20
    // clock passes. Without an element it is false.
    if (u)
        u->StatusInit();
    SetBoolean(0, u && u->Status);
}

void TBTZeitSchaltuhr::Takt()
{
    // Compares before counting up: Teiler runs from 0 to 19, and the twentieth call gets through.
    if (Teiler++ != 19)
        return;
    Teiler = 0;
    if (TZeitSchaltuhr* u = fUhr.data()) {
        u->PaintTime();
        // The status is brought up to date before it is put out; the other order would show it a
        // second late.
        u->StatusUeberwachen();
        SetBoolean(0, u->Status);
    }
}

void TBTZeitSchaltuhr::Paint(QPainter& aCanvas)
{
    TGrundBT::Paint(aCanvas);
    uhrSymbol(aCanvas, *this, 32, false);
}
