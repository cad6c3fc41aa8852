/*
 * Runs a sorted list of switching times against the wall clock and keeps the resulting on/off
 * state, for a weekly and a daily variant that differ by one table row. A new program can arrive
 * from the element stream, the dialog, the settings file or a submitted web form. The last three
 * recompute the state through StatusInit, which marks the entries already past and leaves Alarm on
 * the next one. StatusUeberwachen then moves on from there as time passes, sharing Alarm, Jetzt,
 * JetztAlt, TagAlt and the per-entry SchonAusgefuehrt flags with it.
 */
#include "panel/elements/schaltuhren.h"

#include "base/publics.h"
#include "base/translate.h"
#include "base/typedstream.h"
#include "core/bauteil.h"
#include "core/timetext.h"
#include "panel/elements/rohfeld.h"
#include "panel/elements/wochenuhrdlg.h"
#include "panel/storedcolor.h"
#include "panel/webausgabe.h"
#include "platform/clock.h"
#include "platform/inifile.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPainter>
#include <memory>

namespace {

// The element keeps a reference to its row rather than a copy, so the rows must live as long as
// the program does. The boolean decides whether weekdays are compared, stored and shown.
const TSchaltuhrArt schaltuhrWoche{"TWochenSchaltuhr", true, {"Wochenschaltuhr", "Week timer", "Timer semaine"}, 18215};
const TSchaltuhrArt schaltuhrTag{"TTagesSchaltuhr", false, {"Tagesschaltuhr", "Day timer", "Timer journalier"}, 18210};

// A field of a submitted line as a 16-bit value; false when it is no whole number in range.
bool schaltuhrFeld(const QString& s, uint16_t& Wert)
{
    // The range is tested on the int before narrowing. Without that, "65544" would wrap to 8 and
    // pass as a plausible hour.
    bool ok = false;
    const int v = s.trimmed().toInt(&ok);
    if (!ok || v < 0 || v > 0xFFFF)
        return false;
    Wert = uint16_t(v);
    return true;
}

} // namespace

// Art is held by reference in fArt and read throughout the element's life, so a temporary must not
// be passed here.
TZeitSchaltuhr::TZeitSchaltuhr(const TSchaltuhrArt& Art, QWidget* AOwner) : TFP_Element(AOwner), fArt(Art)
{
    SetKlassenName(QString::fromLatin1(Art.Klasse));
    TFP_Element::SetBounds(x(), y(), 128, 48);
    SetHintergrundfarbe(qRgb(0xC0, 0xC0, 0xC0));
    BevelOuter = bvLowered;
    BevelWidth = 2;
    RunTimeEditable = true;
    SetHint(SprachText(Art.Hint[0], Art.Hint[1], Art.Hint[2]));
}

TWochenSchaltuhr::TWochenSchaltuhr(QWidget* AOwner) : TZeitSchaltuhr(schaltuhrWoche, AOwner) {}
TTagesSchaltuhr::TTagesSchaltuhr(QWidget* AOwner) : TZeitSchaltuhr(schaltuhrTag, AOwner) {}

// The weekday is tested for the weekly switch alone, since daily entries carry Day 0 when they
// come from the settings file or the web form.
bool TZeitSchaltuhr::EintragGueltig(const TSchaltZeit& Z) const
{
    return Z.gueltig() && (!Woche() || (Z.Day >= 1 && Z.Day <= 7));
}

void TZeitSchaltuhr::Paint(QPainter& Canvas)
{
    Canvas.save();
    UhrGrundMalen(*this, Canvas);
    // Two text lines share the height inside the border, less 4 pixels of spacing. At height 48
    // with a border of 4, for example, each line gets (48 - 8 - 4) / 2 = 18 pixels. A face too
    // small for text shows just its background.
    const int h = (height() - 2 * Rand() - 4) / 2;
    if (h > 0) {
        const platform::LocalTime t = platform::localTime();
        Canvas.setFont(SchriftMitHoehe(QStringLiteral("Arial"), h));
        Canvas.setPen(QColor::fromRgb(ZeichenFarbe));
        const QFontMetrics m(Canvas.font());
        const int x = Rand() + height() / 6 + 2;
        // drawText expects the baseline, so the ascent is added to the top edge of each line.
        Canvas.drawText(x, Rand() + 2 + m.ascent(), DatumText(t.year, t.month, t.day));
        Canvas.drawText(x, height() / 2 + m.ascent(), UhrzeitText(t.hour, t.minute, t.second));
    }
    Canvas.restore();
}

void TZeitSchaltuhr::PaintTime()
{
    // The border does not change with the time, so it is left out of the repaint.
    const int r = Rand();
    update(r, r, width() - 2 * r, height() - 2 * r);
}

void TZeitSchaltuhr::jetztSetzen(const platform::LocalTime& t)
{
    Jetzt.H = uint16_t(t.hour);
    Jetzt.M = uint16_t(t.minute);
    Jetzt.S = uint16_t(t.second);
    // The daily switch uses 0 here to match the Day of its entries, so that comparisons are
    // decided by the time of day.
    Jetzt.Day = Woche() ? uint16_t(t.dayOfWeek) : 0;
    Jetzt.Einschalten = false;
}

void TZeitSchaltuhr::StatusInit() { statusInit(platform::localTime()); }

// Replays the cycle up to t. With a daily program of 08:00 on and 20:00 off, a start at 12:00
// passes the first entry, so Status becomes on, and stops at the second with Alarm 1. At 06:00
// nothing has passed, so Status comes from the 20:00 entry and Alarm is 0. The entries must be in
// ascending order for this to work.
void TZeitSchaltuhr::statusInit(const platform::LocalTime& t)
{
    for (TSchaltZeit& z : Schaltzeiten)
        z.SchonAusgefuehrt = false;
    // Set before the empty check, so that an empty program also records the day and is not
    // initialised again on each call. With no entries, Status keeps its previous value.
    TagAlt = uint16_t(t.dayOfWeek);
    if (Schaltzeiten.empty())
        return;
    jetztSetzen(t);
    JetztAlt = Jetzt;
    Alarm = 0;
    if (Schaltzeiten.front().frueher(Jetzt)) {
        for (size_t i = 0; i < Schaltzeiten.size(); ++i) {
            // Set before the test, so Alarm ends on the first entry still to come. If all have
            // passed, it stays on the last one, whose executed flag holds StatusUeberwachen back
            // until the next initialisation.
            Alarm = int32_t(i);
            TSchaltZeit& z = Schaltzeiten[i];
            if (!z.frueher(Jetzt))
                break;
            Status = z.Einschalten;
            z.SchonAusgefuehrt = true;
        }
    } else {
        // Nothing has come yet this cycle: the state the last entry left over from the last one.
        Status = Schaltzeiten.back().Einschalten;
        Alarm = 0;
    }
}

void TZeitSchaltuhr::StatusUeberwachen()
{
    // The clock is read once, so all rounds of the loop judge the entries against the same moment.
    const platform::LocalTime t = platform::localTime();
    // Every round executes one entry not executed before, so the loop ends within the list.
    for (size_t runde = 0; runde <= Schaltzeiten.size() + 1; ++runde) {
        // A new day clears the executed flags; otherwise a daily program would run through once
        // and then stand still. statusInit stores the new day in TagAlt, so this happens at most
        // once per call.
        if (t.dayOfWeek != TagAlt)
            statusInit(t);
        if (Schaltzeiten.empty())
            return;
        jetztSetzen(t);
        // The clock went back, or this is still the second of the last call.
        if (Jetzt.frueher(JetztAlt))
            statusInit(t);
        JetztAlt = Jetzt;
        // Schaltzeiten may have become shorter since Alarm was set, so the index is checked before
        // use.
        if (Alarm < 0 || size_t(Alarm) >= Schaltzeiten.size())
            Alarm = 0;
        TSchaltZeit& z = Schaltzeiten[size_t(Alarm)];
        // Stops at an entry that is done, belongs to another weekday or is still ahead. Later
        // entries need no look because the list is in order.
        if (z.SchonAusgefuehrt || (Woche() && z.Day != t.dayOfWeek) || Jetzt.frueher(z))
            return;
        Status = z.Einschalten;
        z.SchonAusgefuehrt = true;
        // Wraps after the last entry: with two entries, index 1 is followed by 0. That entry's
        // flag is still set, so the next round ends the loop instead of starting the cycle again.
        Alarm = (Alarm + 1) % int32_t(Schaltzeiten.size());
    }
}

// The order and widths of these fields are the stored format and must match ReadFromStream
// exactly.
void TZeitSchaltuhr::WriteToStream(TWriter& w)
{
    TFP_Element::WriteToStream(w);
    RohInt16Schreiben(w, int16_t(width()));
    RohInt16Schreiben(w, int16_t(height()));
    RohInt32Schreiben(w, ColorToStored(ZeichenFarbe));
    RohInt32Schreiben(w, ColorToStored(fHintergrundfarbe));
    w.WriteInteger(Tag);
    w.WriteInteger(int32_t(Schaltzeiten.size()));
    for (const TSchaltZeit& z : Schaltzeiten)
        z.WriteToStream(w);
}

void TZeitSchaltuhr::ReadFromStream(TReader& r, uint8_t Version)
{
    TFP_Element::ReadFromStream(r, Version);
    const int breite = RohGroesseLesen(r, KlassenName());
    const int hoehe = RohGroesseLesen(r, KlassenName());
    const QRgb zeichen = ColorFromStored(RohInt32Lesen(r));
    const QRgb grund = ColorFromStored(RohInt32Lesen(r));
    const int32_t tag = r.ReadInteger();
    const int32_t n = r.ReadInteger();
    // The count is bounded before the list is resized, so a damaged record cannot ask for a huge
    // allocation.
    if (n < 0 || n > MaxSchaltzeiten)
        throw EReadError(QStringLiteral("%1: ungültige Anzahl Schaltzeiten (%2)").arg(KlassenName()).arg(n));
    r.CheckCount(qint64(n) * 9);
    TSchaltzeitListe liste;
    liste.resize(size_t(n));
    for (TSchaltZeit& z : liste) {
        z.ReadFromStream(r);
        if (!EintragGueltig(z))
            throw EReadError(QStringLiteral("%1: ungültiger Wochentag (%2)").arg(KlassenName()).arg(z.Day));
    }
    // This element's own fields are assigned after the whole record has been read and checked. An
    // exception above leaves its size, colours and program untouched, though the base class part
    // has already been read.
    SetBounds(x(), y(), breite, hoehe);
    ZeichenFarbe = zeichen;
    SetHintergrundfarbe(grund);
    Tag = tag;
    Schaltzeiten = std::move(liste);
    update();
}

int32_t TZeitSchaltuhr::ShowDlg()
{
    auto dlg = std::make_unique<TWochenUhr_Dlg>(this);
    dlg->SetMitTag(Woche());
    dlg->setWindowTitle(Hint());
    dlg->setProperty("HelpContext", fArt.HelpContext);
    dlg->SetZeichenFarbe(ZeichenFarbe);
    dlg->SetHintergrund(fHintergrundfarbe);
    for (const TSchaltZeit& z : Schaltzeiten) {
        // The dialog edits copies, so cancelling leaves the running program as it was.
        TSchaltZeit kopie;
        kopie.assign(z);
        dlg->Schaltzeiten.push_back(kopie);
    }
    dlg->HintEdit->setText(Hint());
    // Filled even when the box is hidden, because accepting the dialog writes its state back to
    // RunTimeEditable.
    dlg->cb_Editierbar->setChecked(RunTimeEditable);
    dlg->cb_Editierbar->setVisible(FUserEdit);
    dlg->Vorbereiten();
    const int32_t ergebnis = dlg->exec() == QDialog::Accepted ? 1 : 2;
    if (ergebnis == 1) {
        RunTimeEditable = dlg->cb_Editierbar->isChecked();
        SetHint(dlg->HintEdit->text());
        ZeichenFarbe = dlg->ZeichenFarbe();
        SetHintergrundfarbe(dlg->Hintergrund());
        Schaltzeiten.clear();
        for (const TSchaltZeit& z : dlg->Schaltzeiten) {
            TSchaltZeit kopie;
            kopie.assign(z);
            Schaltzeiten.push_back(kopie);
        }
        // The replaced list needs fresh executed flags and a matching Alarm, and the state must
        // follow the new program at once.
        StatusInit();
    }
    update();
    return ergebnis;
}

void TZeitSchaltuhr::SaveSetting(platform::IniFile& f, const QString& S)
{
    const QString a = S + QLatin1Char('.') + Bezeichner;
    f.writeInteger(a, QStringLiteral("ActionCount"), int32_t(Schaltzeiten.size()));
    for (size_t i = 0; i < Schaltzeiten.size(); ++i) {
        const TSchaltZeit& z = Schaltzeiten[i];
        // Keys count from 1, giving Hour1, Minute1 and so on. LoadSetting relies on the same names
        // and on ActionCount as the upper limit.
        const QString n = QString::number(i + 1);
        f.writeInteger(a, QLatin1String("Hour") + n, z.H);
        f.writeInteger(a, QLatin1String("Minute") + n, z.M);
        f.writeInteger(a, QLatin1String("Second") + n, z.S);
        if (Woche())
            f.writeInteger(a, QLatin1String("Day") + n, z.Day);
        f.writeBool(a, QLatin1String("Action") + n, z.Einschalten);
    }
}

bool TZeitSchaltuhr::LoadSetting(platform::IniFile& f, const QString& S, bool TestOnly)
{
    const QString a = S + QLatin1Char('.') + Bezeichner;
    // Without TestOnly a missing count reads as 0 and loads an empty program, so it takes the test
    // pass to tell an absent program from an empty one.
    if (TestOnly && !f.valueExists(a, QStringLiteral("ActionCount")))
        return false;
    const int32_t n = f.readInteger(a, QStringLiteral("ActionCount"), 0);
    if (n < 0 || n > MaxSchaltzeiten)
        return false;
    // The test covers the count and the presence of the keys, not their values. A later real load
    // can therefore still be refused.
    if (TestOnly) {
        for (int32_t i = 1; i <= n; ++i) {
            const QString k = QString::number(i);
            for (const char* name : {"Hour", "Minute", "Second", "Day", "Action"}) {
                if (!Woche() && qstrcmp(name, "Day") == 0)
                    continue;
                if (!f.valueExists(a, QLatin1String(name) + k))
                    return false;
            }
        }
        return true;
    }
    TSchaltzeitListe liste;
    liste.reserve(size_t(n));
    for (int32_t i = 1; i <= n; ++i) {
        const QString k = QString::number(i);
        const auto wert = [&](const char* name) {
            const int32_t v = f.readInteger(a, QLatin1String(name) + k, 0);
            // Out-of-range numbers become 0xFFFF instead of being cut to 16 bits, where 65544
            // would turn into the valid hour 8.
            return v < 0 || v > 0xFFFF ? uint16_t(0xFFFF) : uint16_t(v);
        };
        TSchaltZeit z;
        z.H = wert("Hour");
        z.M = wert("Minute");
        z.S = wert("Second");
        z.Day = Woche() ? wert("Day") : 0;
        z.Einschalten = f.readBool(a, QLatin1String("Action") + k, false);
        if (!EintragGueltig(z))
            return false; // a hand-edited file: the program stays as it was
        liste.push_back(z);
    }
    Schaltzeiten = std::move(liste);
    StatusInit();
    update();
    return true;
}

void TZeitSchaltuhr::GetDetailedContent(QStringList& WebContent)
{
    if (!RunTimeEditable) {
        GetWebContent(WebContent);
        return;
    }
    GetWebCaption(WebContent);
    WebContent << QStringLiteral("</BR>");
    for (const TSchaltZeit& z : Schaltzeiten)
        WebContent << WebText(SchaltzeitText(z, Woche())) + QLatin1String("</BR>");
    WebContent << QStringLiteral("</BR>");
    WebContent << (Woche() ? QStringLiteral("H;M;S;D;STAT</BR>") : QStringLiteral("H;M;S;STAT</BR>"));
    WebContent << QStringLiteral("<form action=\"/Submit\">");
    WebContent << QStringLiteral("<textarea name=\"Client%1.FPL%2.%3\" cols=\"20\" rows=\"10\" wrap=\"off\">")
                      .arg(WebClientNr)
                      .arg(fFrontplattenNr)
                      .arg(WebText(GetControlIDS()));
    // Field order and the 1/0 state must match what OnWebSubmit parses, as the browser sends this
    // text back.
    for (const TSchaltZeit& z : Schaltzeiten) {
        WebContent << QString::number(z.H) + QLatin1Char(';');
        WebContent << QString::number(z.M) + QLatin1Char(';');
        WebContent << QString::number(z.S) + QLatin1Char(';');
        if (Woche())
            WebContent << QString::number(z.Day) + QLatin1Char(';');
        WebContent << QString(z.Einschalten ? QLatin1Char('1') : QLatin1Char('0'));
        WebContent << QStringLiteral("\r");
    }
    WebContent << QStringLiteral("</textarea></BR>");
    WebContent << QLatin1String("<input type=\"submit\" value=\"") + WebText(Translate(QStringLiteral("Absenden"))) +
                      QLatin1String("\">");
    WebContent << QStringLiteral("</form>");
}

void TZeitSchaltuhr::OnWebSubmit(const QString& Value)
{
    // Changing the program from a browser is changing the element's settings.
    if (!RunTimeEditable)
        return;
    // Lines end at CR (with the LF a browser sends after it) or at a lone LF.
    QStringList zeilen;
    QString zeile;
    for (qsizetype i = 0; i < Value.size(); ++i) {
        const QChar c = Value[i];
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            if (c == QLatin1Char('\r') && i + 1 < Value.size() && Value[i + 1] == QLatin1Char('\n'))
                ++i;
            if (!zeile.isEmpty())
                zeilen << zeile;
            zeile.clear();
        } else {
            zeile += c;
        }
    }
    if (!zeile.isEmpty())
        zeilen << zeile;
    // An empty submission passes this check and the loop below, and so clears the program.
    if (zeilen.size() > MaxSchaltzeiten)
        return;
    const int felderSoll = Woche() ? 5 : 4;
    TSchaltzeitListe neu;
    for (const QString& l : zeilen) {
        QStringList felder;
        const QStringList teile = l.split(QLatin1Char(';'));
        for (qsizetype k = 0; k < teile.size(); ++k) {
            // Empty fields are dropped, so a daily line "7;30;0;1;" with a closing semicolon still
            // counts as four fields.
            const QString f = k + 1 < teile.size() ? teile[k].trimmed() : teile[k];
            if (!f.isEmpty())
                felder << f;
        }
        // A line without its fields carries nothing of its own: the submission is refused.
        if (felder.size() != felderSoll)
            return;
        uint16_t w[5] = {};
        for (int k = 0; k < felderSoll; ++k)
            if (!schaltuhrFeld(felder[k], w[k]))
                return;
        TSchaltZeit z;
        z.H = w[0];
        z.M = w[1];
        z.S = w[2];
        z.Day = Woche() ? w[3] : 0;
        // The state is the last field in both formats, index 4 with a weekday and 3 without; any
        // non-zero number means on.
        z.Einschalten = w[felderSoll - 1] != 0;
        if (!EintragGueltig(z))
            return;
        neu.push_back(z);
    }
    Schaltzeiten = std::move(neu);
    // A browser user may enter lines in any order, so sorting has to come before StatusInit, which
    // stops at the first entry not yet past.
    SortiereSchaltzeiten(Schaltzeiten);
    StatusInit();
    update();
}
