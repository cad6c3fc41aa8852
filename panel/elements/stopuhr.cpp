/*
 * Turns the difference of two counter readings into a text and draws it, the seconds part large
 * and the milliseconds smaller. It measures nothing itself: Startzeit, Messzeit and Running are
 * set from outside, PaintTime makes TimeString from them and invalidates the changed cells, and
 * Paint draws whatever TimeString holds. Menu and hotkeys both end in Aktion, which only passes
 * the wish on to a callback. zellenMelden and Paint compute the same geometry separately, so a
 * change to one has to be made in the other.
 */
#include "panel/elements/stopuhr.h"

#include "base/hotkey.h"
#include "base/propdialog.h"
#include "base/publics.h"
#include "base/proprows.h"
#include "base/translate.h"
#include "base/typedstream.h"
#include "core/bauteil.h"
#include "panel/elements/rohfeld.h"
#include "panel/elements/schaltzeit.h"
#include "panel/storedcolor.h"
#include "platform/clock.h"

#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QMenu>
#include <QPainter>
#include <cmath>

TStopUhr::TStopUhr(QWidget* AOwner) : TFP_Element(AOwner)
{
    SetKlassenName(QStringLiteral("TStopUhr"));
    TFP_Element::SetBounds(x(), y(), 128, 32);
    SetHintergrundfarbe(qRgb(0xC0, 0xC0, 0xC0));
    BevelOuter = bvLowered;
    BevelWidth = 2;
    SetHint(SprachText("Stoppuhr", "Stop watch", "Chronomètre"));
    Menue = new QMenu(this);
    Menue->addAction(QStringLiteral("Start"), this, [this] { Aktion(1); });
    Menue->addAction(QStringLiteral("Stop"), this, [this] { Aktion(2); });
    Menue->addSeparator();
    Menue->addAction(QStringLiteral("Reset"), this, [this] { Aktion(3); });
    for (int i = 0; i < 10; ++i) {
        auto h = std::make_unique<THotkey>();
        h->OnPressed = [this](THotkey* k) { Aktion(k->Action); };
        HotKeyList.push_back(std::move(h));
    }
    // The positions match the numbers Aktion takes: 1 is RUN, 2 is STP, 3 is RST. Entry 0 stands
    // for no action.
    HotKeyActions = std::make_unique<QStringList>(
        QStringList{QStringLiteral(" ---"), QStringLiteral("= RUN"), QStringLiteral("= STP"), QStringLiteral("= RST")});
}

void TStopUhr::contextMenuEvent(QContextMenuEvent* event) { Menue->popup(event->globalPos()); }

void TStopUhr::Aktion(int32_t Nummer)
{
    // Any other number, such as 0, gives no callback. The second test matters because calling an
    // empty std::function throws.
    const TStopUhrEvent* e = Nummer == 1 ? &OnStart : Nummer == 2 ? &OnStop : Nummer == 3 ? &OnReset : nullptr;
    if (e && *e)
        (*e)(this);
}

int64_t TStopUhr::Frequenz() { return QPCFrequenz > 0 ? QPCFrequenz : platform::perfFrequency(); }

// Whole seconds and the remainder are converted separately. With f = 10,000,000 and d = 25,000,000
// the first part gives 2000, the second 5,000,000 * 1000 / f = 500, together 2500 ms. A Messzeit
// before Startzeit gives 0.
int64_t TStopUhr::Millisekunden() const
{
    const int64_t d = Messzeit - Startzeit;
    const int64_t f = Frequenz();
    if (d <= 0 || f <= 0)
        return 0;
    // Split so that no product leaves 64 bits, however long the interval.
    return d / f * 1000 + d % f * 1000 / f;
}

// 3,723,456 ms gives 1 hour, 2 minutes, 3 seconds and a rest of 456, so "01:02:03:456". Hours are
// not wrapped and take a third digit from 100 on.
QString TStopUhr::textAus(int64_t ms, bool laufend)
{
    const int64_t h = ms / 3'600'000;
    const int64_t m = (ms - h * 3'600'000) / 60'000;
    const int64_t s = ms / 1000 % 60;
    const int64_t rest = ms % 1000;
    QString t = QStringLiteral("%1:%2:%3:%4")
                    .arg(h, 2, 10, QLatin1Char('0'))
                    .arg(m, 2, 10, QLatin1Char('0'))
                    .arg(s, 2, 10, QLatin1Char('0'))
                    .arg(rest, 3, 10, QLatin1Char('0'));
    // While running, the last two digits are shown as zeros: "01:02:03:456" becomes
    // "01:02:03:400". Counting from the end keeps this right for longer hours.
    if (laufend)
        t.replace(t.size() - 2, 2, QStringLiteral("00"));
    return t;
}

QString TStopUhr::GetTimeString()
{
    const int64_t ms = Millisekunden();
    if (ms / 3'600'000 >= 99 && OnStop)
        OnStop(this);
    return textAus(ms, Running);
}

void TStopUhr::PaintTime()
{
    const int64_t ms = Millisekunden();
    // ms was read before the callback and Running is read after it. If the callback clears
    // Running, the rest of this call shows the same reading with its full milliseconds.
    if (ms / 3'600'000 >= 99 && OnStop)
        OnStop(this); // the component stops the watch (and paints again)
    // While running, 12,345 and 12,399 both become 12,300, so the second call returns below
    // without building a text.
    const int64_t gezeigt = Running ? ms - ms % 100 : ms;
    if (gezeigt == fGezeigt && Running == fGezeigtLaufend)
        return;
    fGezeigt = gezeigt;
    fGezeigtLaufend = Running;
    const QString neu = textAus(ms, Running);
    if (neu == TimeString && neu == TimeStringAlt)
        return;
    TimeString = neu;
    ++TextStand;
    if (TimeString == TimeStringAlt)
        return;
    // Compares TimeString with TimeStringAlt, so the old text may be replaced only afterwards.
    zellenMelden();
    TimeStringAlt = TimeString;
}

void TStopUhr::zellenMelden()
{
    const int h0 = height() - 2 * Rand() - 4;
    if (h0 <= 0)
        return;
    // The fonts are looked up again only when the usable height changes. The small one has three
    // quarters of it: 24 pixels give 18.
    if (h0 != fFontHoehe) {
        fFontHoehe = h0;
        fGross = SchriftMitHoehe(QStringLiteral("Arial"), h0);
        fKlein = SchriftMitHoehe(QStringLiteral("Arial"), int(std::lrint(3.0 * h0 / 4.0)));
    }
    const QFontMetrics gross(fGross);
    const int links = Rand() + height() / 12 + 2;
    const int oben = Rand() + 2;
    for (qsizetype i = 0; i < TimeString.size(); ++i) {
        if (i < TimeStringAlt.size() && TimeString[i] == TimeStringAlt[i])
            continue;
        // Indexes 0 to 7 are "hh:mm:ss" in the large font, 8 is the colon and 9 the tenths digit
        // in the small one. From "00:00:05:300" to "00:00:05:400" only the cell of index 9 is
        // invalidated.
        if (i < 8) {
            const int x = links + gross.horizontalAdvance(TimeString.left(i));
            update(QRect(x, oben, gross.horizontalAdvance(TimeString[i]), gross.height()));
        } else if (i == 9) {
            // The width of an "l" is the gap between the two parts, as in Paint.
            const int w = gross.horizontalAdvance(TimeString.left(8)) + gross.horizontalAdvance(QLatin1Char('l'));
            const QFontMetrics klein(fKlein);
            const int x = links + w + klein.horizontalAdvance(QLatin1Char(':'));
            update(QRect(x, oben, klein.horizontalAdvance(TimeString[i]), klein.height()));
        }
        // The separator and the last two digits change only with a full repaint.
    }
}

void TStopUhr::Paint(QPainter& Canvas)
{
    Canvas.save();
    UhrGrundMalen(*this, Canvas);
    const int h0 = height() - 2 * Rand() - 4;
    if (h0 > 0) {
        Canvas.setPen(QColor::fromRgb(ZeichenFarbe));
        const QFont gross = SchriftMitHoehe(QStringLiteral("Arial"), h0);
        const QFontMetrics m(gross);
        Canvas.setFont(gross);
        const int links = Rand() + height() / 12 + 2;
        const int oben = Rand() + 2;
        // drawText takes the baseline, so the ascent is added to the upper edge. The small part
        // below does the same with its own ascent, which aligns both parts at the top.
        Canvas.drawText(links, oben + m.ascent(), TimeString.left(8));
        const int w = m.horizontalAdvance(TimeString.left(8)) + m.horizontalAdvance(QLatin1Char('l'));
        const QFont klein = SchriftMitHoehe(QStringLiteral("Arial"), int(std::lrint(3.0 * h0 / 4.0)));
        Canvas.setFont(klein);
        Canvas.drawText(links + w, oben + QFontMetrics(klein).ascent(), TimeString.mid(8, 4));
    }
    Canvas.restore();
}

void TStopUhr::WriteToStream(TWriter& w)
{
    TFP_Element::WriteToStream(w);
    RohInt16Schreiben(w, int16_t(width()));
    RohInt16Schreiben(w, int16_t(height()));
    RohInt32Schreiben(w, ColorToStored(ZeichenFarbe));
    RohInt32Schreiben(w, ColorToStored(fHintergrundfarbe));
}

// Reads the fields in the order WriteToStream puts them; the position stays, only the size comes
// from the record.
void TStopUhr::ReadFromStream(TReader& r, uint8_t Version)
{
    TFP_Element::ReadFromStream(r, Version);
    const int breite = RohGroesseLesen(r, KlassenName());
    const int hoehe = RohGroesseLesen(r, KlassenName());
    ZeichenFarbe = ColorFromStored(RohInt32Lesen(r));
    SetHintergrundfarbe(ColorFromStored(RohInt32Lesen(r)));
    SetBounds(x(), y(), breite, hoehe);
    update();
}

int32_t TStopUhr::ShowDlg()
{
    Default_Dlg->Caption = Hint();
    Default_Dlg->HelpContext = 18200;
    TPropSheet& s = Default_Dlg->PropScrollBox();
    // The dialog edits these copies, and they are taken over only for result 1. The hotkey rows
    // get the THotkey objects themselves.
    QRgb zeichen = ZeichenFarbe, grund = fHintergrundfarbe;
    QString hinweis = Hint();
    bool editierbar = RunTimeEditable;
    s.AddColorProp(SprachText("Farbe", "Colour", "Couleur"), &zeichen);
    // Without this row grund keeps its old value, so setting it again after the dialog changes no
    // colour.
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
        ZeichenFarbe = zeichen;
        SetHintergrundfarbe(grund);
        SetHint(hinweis);
        RunTimeEditable = editierbar;
    }
    update();
    return ergebnis;
}
