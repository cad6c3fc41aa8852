/*
 * Shows today's weekday and time above the weekday and time of an alarm, and lets the alarm be
 * edited. The state is two fields: Alarm, whose fraction is the time of day, and WTag, the weekday
 * or 0 for every day. The property dialog, the web form, the settings file and the stream all end
 * in these two. AlarmSekunde splits the time into whole seconds for display and saving, and
 * SetAlarmZeit is the checked way back for the web form and the settings. Paint reads the clock
 * itself, so showing a new second takes no more than the invalidation in PaintTime.
 */
#include "panel/elements/wecker.h"

#include "base/hotkey.h"
#include "base/propdialog.h"
#include "base/proprows.h"
#include "base/publics.h"
#include "base/translate.h"
#include "base/typedstream.h"
#include "core/bauteil.h"
#include "core/timetext.h"
#include "panel/elements/rohfeld.h"
#include "panel/elements/schaltzeit.h"
#include "panel/storedcolor.h"
#include "panel/webausgabe.h"
#include "platform/clock.h"
#include "platform/inifile.h"

#include <QPainter>
#include <QtEndian>
#include <cmath>
#include <cstring>

TSchaltUhr::TSchaltUhr(QWidget* AOwner) : TFP_Element(AOwner)
{
    SetKlassenName(QStringLiteral("TSchaltUhr"));
    TFP_Element::SetBounds(x(), y(), 128, 48);
    // The base setter gives Color the same grey, so frame and face match from the start.
    SetHintergrundfarbe(qRgb(0xC0, 0xC0, 0xC0));
    BevelOuter = bvLowered;
    BevelWidth = 2;
    RunTimeEditable = true;
    SetHint(SprachText("Wecker", "Alarm clock", "Heure d´alarme"));
    // The position in this list is the value of WTag: 0 is every day, 1 Sunday, 7 Saturday. The
    // dialog's combo and the web form both rely on that order.
    for (const char* t : {"Täglich", "Sonntag", "Montag", "Dienstag", "Mittwoch", "Donnerstag", "Freitag", "Samstag"})
        TagStrings << Translate(QString::fromUtf8(t));
    // The base class streams the hotkeys without a count, so another number than five here would
    // shift everything read after them in stored records.
    for (int i = 0; i < 5; ++i) {
        auto h = std::make_unique<THotkey>();
        // The handler may capture this because HotKeyList, a part of the element, owns the hotkey.
        // Action 1 is the second entry of HotKeyActions.
        h->OnPressed = [this](THotkey* k) {
            if (k->Action == 1 && OnReset)
                OnReset(this);
        };
        HotKeyList.push_back(std::move(h));
    }
    HotKeyActions = std::make_unique<QStringList>(QStringList{QStringLiteral(" ---"), QStringLiteral("= RST")});
}

QString TSchaltUhr::GetTagS(int32_t Tag) { return TagText(Tag); }

int TSchaltUhr::AlarmSekunde() const
{
    // NaN and infinity have no time of day and count as midnight.
    if (!std::isfinite(Alarm))
        return 0;
    // floor and not truncation, so a negative value still gives a fraction from 0 up: -0.25
    // becomes 0.75, which is 18:00.
    const double bruch = Alarm - std::floor(Alarm);
    // Rounding can reach a full day: 0.999999 gives 86399.91, hence 86400, and the remainder turns
    // that into 0 instead of an hour 24.
    return int(std::lround(bruch * 86400.0) % 86400);
}

bool TSchaltUhr::SetAlarmZeit(int Stunde, int Minute, int Sekunde)
{
    // Tested before the assignment, so a refused time leaves Alarm as it was.
    if (Stunde < 0 || Stunde > 23 || Minute < 0 || Minute > 59 || Sekunde < 0 || Sekunde > 59)
        return false;
    // 07:30:00 gives 27000 / 86400 = 0.3125. Any whole days held in Alarm are dropped here;
    // OnWebSubmit puts them back.
    Alarm = ((Stunde * 60 + Minute) * 60 + Sekunde) / 86400.0;
    return true;
}

void TSchaltUhr::Paint(QPainter& Canvas)
{
    Canvas.save();
    UhrGrundMalen(*this, Canvas);
    // Text height of one of two lines, after the frame and 4 spare pixels. With a height of 48 and
    // a frame of 2 this is (48 - 4 - 4) / 2 = 20; x0 is then 12 and x1 is 46.
    const int h = (height() - 2 * Rand() - 4) / 2;
    if (h > 0) {
        const platform::LocalTime t = platform::localTime();
        Canvas.setFont(SchriftMitHoehe(QStringLiteral("Arial"), h));
        const QFontMetrics m(Canvas.font());
        const int x0 = Rand() + height() / 6 + 2;
        const int x1 = x0 + int(std::lrint(1.7 * h));
        const int a = AlarmSekunde();
        Canvas.setPen(QColor::fromRgb(AlarmFarbe));
        // drawText takes the baseline, so the font's ascent is added to the top of the lower half.
        const int yUnten = height() / 2 + m.ascent();
        // An alarm for every day shows its time without a weekday.
        if (WTag > 0)
            Canvas.drawText(x0, yUnten, GetTagS(WTag) + QLatin1String(", "));
        Canvas.drawText(x1, yUnten, UhrzeitText(a / 3600, a / 60 % 60, a % 60));
        Canvas.setPen(QColor::fromRgb(ZeichenFarbe));
        const int yOben = Rand() + 2 + m.ascent();
        Canvas.drawText(x0, yOben, GetTagS(t.dayOfWeek) + QLatin1String(", "));
        Canvas.drawText(x1, yOben, UhrzeitText(t.hour, t.minute, t.second));
    }
    Canvas.restore();
}

void TSchaltUhr::PaintTime()
{
    // With 128 x 48 and a frame of 2 this covers columns 2 to 125 and rows 2 to 22, which leaves
    // the alarm's line out.
    const int r = Rand();
    update(QRect(QPoint(r, r), QPoint(width() - r - 1, (height() - r) / 2 - 1)));
}

void TSchaltUhr::WriteToStream(TWriter& w)
{
    // ReadFromStream takes the fields in exactly this order, the base record first.
    TFP_Element::WriteToStream(w);
    RohInt16Schreiben(w, int16_t(width()));
    RohInt16Schreiben(w, int16_t(height()));
    RohInt32Schreiben(w, ColorToStored(ZeichenFarbe));
    RohInt32Schreiben(w, ColorToStored(fHintergrundfarbe));
    RohInt32Schreiben(w, ColorToStored(AlarmFarbe));
    // The alarm is stored as the eight bytes of the double, low byte first on any machine, so it
    // comes back bit for bit.
    uint64_t bits;
    std::memcpy(&bits, &Alarm, 8);
    uint8_t b[8];
    qToLittleEndian(bits, b);
    w.Write(b, 8);
    w.WriteInteger(WTag);
}

void TSchaltUhr::ReadFromStream(TReader& r, uint8_t Version)
{
    // The base part takes effect at once. The fields of this class go into locals first, so a
    // record refused below leaves alarm, weekday and colours of this class unassigned.
    TFP_Element::ReadFromStream(r, Version);
    const int breite = RohGroesseLesen(r, KlassenName());
    const int hoehe = RohGroesseLesen(r, KlassenName());
    const QRgb zeichen = ColorFromStored(RohInt32Lesen(r));
    const QRgb grund = ColorFromStored(RohInt32Lesen(r));
    const QRgb alarmFarbe = ColorFromStored(RohInt32Lesen(r));
    uint8_t b[8];
    r.Read(b, 8);
    const uint64_t bits = qFromLittleEndian<uint64_t>(b);
    double alarm;
    std::memcpy(&alarm, &bits, 8);
    if (!std::isfinite(alarm))
        throw EReadError(QStringLiteral("%1: ungültige Weckzeit").arg(KlassenName()));
    // Version 1 ends before the weekday; such an alarm rings every day.
    const int32_t tag = Version > 1 ? r.ReadInteger() : 0;
    if (tag < 0 || tag > 7)
        throw EReadError(QStringLiteral("%1: ungültiger Wochentag (%2)").arg(KlassenName()).arg(tag));
    // This size replaces the one the base record may have set; the position stays.
    SetBounds(x(), y(), breite, hoehe);
    ZeichenFarbe = zeichen;
    SetHintergrundfarbe(grund);
    AlarmFarbe = alarmFarbe;
    Alarm = alarm;
    WTag = tag;
    update();
}

int32_t TSchaltUhr::ShowDlg()
{
    Default_Dlg->Caption = Hint();
    Default_Dlg->HelpContext = 18205;
    TPropSheet& s = Default_Dlg->PropScrollBox();
    // The rows work on these copies, and only a result of 1 brings them back into the element.
    double alarm = Alarm;
    int32_t tag = WTag;
    QRgb zeichen = ZeichenFarbe, alarmFarbe = AlarmFarbe, grund = fHintergrundfarbe;
    QString hinweis = Hint();
    bool editierbar = RunTimeEditable;
    s.AddCaptionProp(SprachText("Alarm", "Alarm", "Alarme"));
    s.AddDayTimeProp(SprachText("Zeit", "Time", "Heure"), &alarm);
    s.AddComboProp(SprachText("Wochentag", "Day of week", "Jour ouvrable"), &tag, TagStrings, 120);
    s.AddCaptionProp(SprachText("Farbe", "Colour", "Couleur"));
    s.AddColorProp(SprachText("Zeit", "Time", "Heure"), &zeichen);
    s.AddColorProp(SprachText("Alarm", "Alarm", "Alarme"), &alarmFarbe);
    // A background that follows the panel, or that a transparent element does not paint, is not
    // offered for choice.
    if (!HintergrundWieFrontplatte && !GetTransparent())
        s.AddColorProp(SprachText("Hintergrund", "Background", "Fond"), &grund);
    s.AddCaptionProp(SprachText("Hotkeys", "Hotkeys", "Raccourci"));
    const QString name = SprachText("Hotkey", "Hotkey", "Raccourci");
    for (size_t n = 0; n < HotKeyList.size(); ++n)
        s.AddHotKeyProp(name + QLatin1Char(' ') + QString::number(n + 1), HotKeyList[n].get(), HotKeyActions.get());
    s.AddCaptionProp(SprachText("Optionen", "Options", "Options"));
    s.AddEditProp(SprachText("Hinweistext", "Hint", "Commentaire"), &hinweis, 0, 190);
    if (FUserEdit)
        s.AddCheckProp(SprachText("Zur Laufzeit einstellbar", "Configurable at run-time", "Configurable en mode-RUN"),
                       &editierbar);
    const int32_t ergebnis = Default_Dlg->ShowModal();
    if (ergebnis == 1) {
        Alarm = alarm;
        // WTag indexes TagStrings, so a value outside the list keeps the old weekday.
        if (tag >= 0 && tag <= 7)
            WTag = tag;
        ZeichenFarbe = zeichen;
        AlarmFarbe = alarmFarbe;
        SetHintergrundfarbe(grund);
        SetHint(hinweis);
        RunTimeEditable = editierbar;
    }
    update();
    return ergebnis;
}

void TSchaltUhr::SaveSetting(platform::IniFile& f, const QString& S)
{
    const QString a = S + QLatin1Char('.') + Bezeichner;
    // The time is saved in parts, 27000 seconds as 7, 30 and 0. The whole days of Alarm are not
    // saved.
    const int s = AlarmSekunde();
    f.writeInteger(a, QStringLiteral("Hour"), s / 3600);
    f.writeInteger(a, QStringLiteral("Minute"), s / 60 % 60);
    f.writeInteger(a, QStringLiteral("Second"), s % 60);
    f.writeInteger(a, QStringLiteral("Day"), WTag);
}

bool TSchaltUhr::LoadSetting(platform::IniFile& f, const QString& S, bool TestOnly)
{
    const QString a = S + QLatin1Char('.') + Bezeichner;
    // A test asks whether all four keys exist; it reads no value and changes nothing.
    if (TestOnly) {
        for (const char* k : {"Hour", "Minute", "Second", "Day"})
            if (!f.valueExists(a, QLatin1String(k)))
                return false;
        return true;
    }
    // The weekday is checked before the time is set and stored after it, so a refused setting
    // changes neither of the two.
    const int tag = f.readInteger(a, QStringLiteral("Day"), 0);
    if (tag < 0 || tag > 7)
        return false;
    if (!SetAlarmZeit(f.readInteger(a, QStringLiteral("Hour"), 0), f.readInteger(a, QStringLiteral("Minute"), 0),
                      f.readInteger(a, QStringLiteral("Second"), 0)))
        return false;
    WTag = tag;
    update();
    return true;
}

void TSchaltUhr::GetDetailedContent(QStringList& WebContent)
{
    // Without run-time editing the ordinary page content takes the place of the form.
    if (!RunTimeEditable) {
        GetWebContent(WebContent);
        return;
    }
    GetWebCaption(WebContent);
    WebContent << QStringLiteral("</BR>");
    WebContent << WebText(Translate(QStringLiteral("Alarm"))) + QLatin1String(" (H:M:S-") +
                      WebText(Translate(QStringLiteral("Wochentag"))) + QLatin1String(")");
    WebContent << QStringLiteral("<form action=\"/Submit\">");
    // All four lists share this name, and the text also closes the select tag. The letter in the
    // option value, as in H7 or D3, tells OnWebSubmit which part was sent.
    const QString name = QStringLiteral("name=\"Client%1.FPL%2.%3\">").arg(WebClientNr).arg(fFrontplattenNr).arg(WebText(GetControlIDS()));
    const int a = AlarmSekunde();
    // Writes the options 0 to bis inclusive and leaves the select open; the caller adds the
    // closing tag.
    const auto auswahl = [&](const QString& vor, QChar id, int bis, int gewaehlt, const QStringList* texte) {
        WebContent << vor + QLatin1String("<select ") + name;
        for (int i = 0; i <= bis; ++i)
            WebContent << QStringLiteral("<option VALUE=\"%1%2\"").arg(id).arg(i) +
                              QLatin1String(i == gewaehlt ? "selected>" : ">") +
                              (texte ? WebText(texte->value(i)) : QString::number(i));
    };
    auswahl(QString(), QLatin1Char('H'), 23, a / 3600, nullptr);
    WebContent << QStringLiteral("</select>");
    auswahl(QStringLiteral(":"), QLatin1Char('M'), 59, a / 60 % 60, nullptr);
    WebContent << QStringLiteral("</select>");
    auswahl(QStringLiteral(":"), QLatin1Char('S'), 59, a % 60, nullptr);
    WebContent << QStringLiteral("</select>");
    auswahl(QStringLiteral("-"), QLatin1Char('D'), 7, WTag, &TagStrings);
    WebContent << QStringLiteral("</select></BR></BR>");
    WebContent << QLatin1String("<input type=\"submit\" value=\"") + WebText(Translate(QStringLiteral("Absenden"))) +
                      QLatin1String("\">");
    WebContent << QStringLiteral("</form>");
}

void TSchaltUhr::OnWebSubmit(const QString& Value)
{
    // Submissions are tested here again, independent of whether the form was shown. The empty test
    // also protects the access to Value[0] below.
    if (!RunTimeEditable || Value.isEmpty())
        return;
    bool ok = false;
    const int v = Value.mid(1, 1000).trimmed().toInt(&ok);
    if (!ok)
        return;
    const int a = AlarmSekunde();
    // A submission carries one part; the others come from the present alarm. M45 turns 07:30:00
    // into 07:45:00.
    int h = a / 3600, m = a / 60 % 60, s = a % 60;
    switch (Value[0].unicode()) {
    case 'D':
        if (v < 0 || v > 7)
            return;
        WTag = v;
        update();
        return;
    case 'H': h = v; break;
    case 'M': m = v; break;
    case 'S': s = v; break;
    default: return;
    }
    // The date part and the rest of the time stay; a value no clock shows changes nothing.
    const double datum = std::isfinite(Alarm) ? std::floor(Alarm) : 0.0;
    // The range check for hour, minute and second lies in SetAlarmZeit: H24 parses well but is
    // refused there.
    if (SetAlarmZeit(h, m, s)) {
        Alarm += datum;
        update();
    }
}
