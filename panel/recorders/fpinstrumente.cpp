/*
 * Carries hotkeys, web requests, dialog input and stored settings over to a docked oscilloscope or
 * logic analyser window, as calls on that window's own lists, buttons and click handlers. Both
 * element classes follow one pattern and share the helpers in the unnamed namespace, some of them
 * templates that find the same member names in either window. Scope and Analyser hold the docked
 * window and are tested before use. On the web path GetWebStatus saves the picture and writes its
 * map, and OnWebAction takes back the action codes; GetDetailedContent writes a form whose list
 * values start with a code letter that OnWebSubmit decodes. Letters and numbers on both sides must
 * change together.
 */
#include "panel/recorders/fpinstrumente.h"

#include "base/hotkey.h"
#include "base/propdialog.h"
#include "base/proprows.h"
#include "base/translate.h"
#include "base/typedstream.h"
#include "panel/design.h"
#include "panel/elementklassen.h"
#include "panel/recorders/analyser.h"
#include "panel/recorders/oszillograph.h"
#include "panel/recorders/rohwerte.h"
#include "panel/storedcolor.h"
#include "panel/webausgabe.h"
#include "platform/inifile.h"

#include <QComboBox>
#include <QRadioButton>
#include <QToolButton>
#include <cmath>

namespace {

// Pairs each class name with the function that makes the element; RegisterFPInstrumente hands the
// whole table over.
const TElementZeile instrumentElemente[] = {
    {"TFP_Scope", &TKlassenRegister<TFP_Element, TDesign*>::Neu<TFP_Scope>},
    {"TFP_Analyser", &TKlassenRegister<TFP_Element, TDesign*>::Neu<TFP_Analyser>},
};

// These codes go out in the areas instrumentKartenEnde writes and are the cases
// instrumentWebAktion answers. The area of the whole element uses 1 instead, which
// instrumentWebAktion does not know and so leaves to TFP_Element.
constexpr int32_t instrumentAktionKante = 4;
constexpr int32_t instrumentAktionStart = 6;
constexpr int32_t instrumentAktionWerkzeug = 16;

// Ten hotkeys without a key, bound to the element's down and up handlers.
template <class E>
void instrumentHotkeys(E& El, const QStringList& Aktionen)
{
    // The position of a text is the action number the handlers switch on: in the scope's list "=
    // A+" stands at 1 and "= PRT" at 10. A text inserted in the middle shifts those behind it, so
    // HotKeyDown and HotKeyUp have to follow. E is the concrete class because each element class
    // declares these two handlers itself, not as overrides.
    El.HotKeyActions = std::make_unique<QStringList>(Aktionen);
    for (int i = 0; i < 10; ++i) {
        auto h = std::make_unique<THotkey>();
        // k->Action is read when the key is pressed, not now, so an action assigned later works
        // without binding again. El is held by reference, and the hotkeys live in El's own
        // HotKeyList.
        h->OnPressed = [&El](THotkey* k) { El.HotKeyDown(k->Action); };
        h->OnReleased = [&El](THotkey* k) { El.HotKeyUp(k->Action); };
        El.HotKeyList.push_back(std::move(h));
    }
}

// The window fills the element inside its frame.
void instrumentFuellen(TFP_Element& El, QWidget* W)
{
    if (!W)
        return;
    const int r = El.Rand();
    // The border comes off on both sides: with a border of 2, an element 320 wide gives a window
    // 316 wide that starts at 2. An element narrower than its two borders gives 0 instead of a
    // negative size.
    W->setGeometry(r, r, std::max(El.width() - 2 * r, 0), std::max(El.height() - 2 * r, 0));
}

// A list step within its items; the change handler runs even when the index stays.
void instrumentSchritt(QComboBox* c, int Schritt)
{
    // Stepping stops at the ends: with 5 items, index 4 and a step of 1 give 5, which is clamped
    // back to 4. The inner max keeps the upper bound at 0 for an empty list, because std::clamp is
    // undefined when the upper bound lies below the lower one.
    const int i = std::clamp(c->currentIndex() + Schritt, 0, std::max(c->count() - 1, 0));
    c->setCurrentIndex(i);
}

// The picture with its image map up to the areas.
void instrumentBildZeilen(TFP_Element& El, QStringList& WebContent)
{
    // The map gets the same name that the picture's usemap refers to. It is left open here;
    // instrumentKartenEnde adds the areas and the closing tag, so the two belong together.
    const QString id = WebText(El.WebBildName());
    WebContent << QLatin1String("<img src=\"") + WebText(El.WebBildAdresse(QLatin1Char('\\'))) +
                      QLatin1String("\" border=\"0\" alt=\"") + WebText(El.Hint()) + QLatin1String("\" usemap=\"#") + id +
                      QLatin1String("\">");
    WebContent << QLatin1String("<map name=\"") + id + QLatin1String("\">");
}

// A null button means that the page does not offer it, and its area is left out.
void instrumentKartenEnde(TFP_Element& El, QStringList& WebContent, QToolButton* Start, QToolButton* Kante,
                          QToolButton* Werkzeug)
{
    if (Start)
        WebContent << El.GetWebAreaRect(instrumentAktionStart, El.GetChildRect(Start), Start->toolTip());
    if (Kante)
        WebContent << El.GetWebAreaRect(instrumentAktionKante, El.GetChildRect(Kante), Kante->toolTip());
    if (Werkzeug)
        WebContent << El.GetWebAreaRect(instrumentAktionWerkzeug, El.GetChildRect(Werkzeug), Werkzeug->toolTip());
    // Where areas overlap, HTML gives the click to the one listed first. This area covers the
    // buttons too, so it has to come last or no button could be hit.
    WebContent << El.GetWebAreaRect(1, {0, 0, El.width(), El.height()}, El.Hint());
    WebContent << QStringLiteral("</map>");
}

// The item a submitted value names: the number after its code letter (0 when there is none);
// -1 when the list has no such item.
int instrumentEintrag(const QString& Value, int Anzahl)
{
    // For a list of 5 items "T3" gives 3, "T" and "Tx" give 0, "T7" and "T-1" give -1. A number
    // too large for int fails in toInt and therefore counts as 0 as well. In an empty list even 0
    // is out of range, so callers must test for a negative result.
    bool zahl = false;
    int i = Value.mid(1).toInt(&zahl);
    if (!zahl)
        i = 0;
    return i >= 0 && i < Anzahl ? i : -1;
}

QString instrumentAbsenden()
{
    return QLatin1String("<input type=\"submit\" value=\"") + WebText(Translate(QStringLiteral("Absenden"))) +
           QLatin1String("\">");
}

// Attributes for the form fields that are written by hand and not by WebAddComboOptions. The field
// is one and a half times as wide as the given list, so 80 pixels become 120. The control ids are
// filled in last: a percent sign followed by a digit in that text could otherwise be taken for a
// place marker by a later arg call.
QString instrumentFeldName(const TFP_Element& El, const QComboBox& Breite)
{
    return QStringLiteral("style=\"width:%1px;\" name=\"Client%2.FPL%3.%4\"")
        .arg(std::lrint(Breite.width() * 1.5))
        .arg(WebClientNr)
        .arg(El.fFrontplattenNr)
        .arg(WebText(El.GetControlIDS()));
}


// The picture lines and the area of every button the window shows; the start button only in
// the trigger mode that offers it (StartModus). Without a window: the picture alone.
template <class W> void instrumentWebKarte(TFP_Element& El, QStringList& WebContent, W* w, int StartModus)
{
    // The conditions for the start and edge buttons must match those in instrumentWebAktion, which
    // decides whether a click has an effect. W can be either window type, since both have the
    // members used here.
    instrumentBildZeilen(El, WebContent);
    if (!w) {
        // Still needed without a window: it writes the area of the whole element and closes the
        // map opened above.
        instrumentKartenEnde(El, WebContent, nullptr, nullptr, nullptr);
        return;
    }
    instrumentKartenEnde(El, WebContent, w->getTriggerIndex() == StartModus ? w->SB_Start : nullptr,
                         w->ToolsVisible() ? w->TriggerBtn : nullptr, w->ToolBtn);
}

// Only what the panel offers: the edge button while the tools show, start in the mode that
// shows it, the tool button. False for every other action.
template <class W> bool instrumentWebAktion(W& w, int32_t Action, int StartModus)
{
    // The page in the browser may be older than the state of the window, so the conditions are
    // tested again when the click arrives. A known code returns true even if its button is not
    // offered now; with false the caller would pass it on to TFP_Element.
    switch (Action) {
    case instrumentAktionKante:
        if (w.ToolsVisible())
            w.TriggerBtnClick();
        return true;
    case instrumentAktionStart:
        if (w.getTriggerIndex() == StartModus)
            w.SB_StartClick();
        return true;
    case instrumentAktionWerkzeug: w.ToolBtnClick(); return true;
    default: return false;
    }
}
} // namespace

// Has to run before either element is looked up by its name in ElementKlassen().
void RegisterFPInstrumente() { ElementKlassen().Register(instrumentElemente); }

// --- oscilloscope element ---

TFP_Scope::TFP_Scope(QWidget* AOwner) : TFP_Element(AOwner)
{
    BevelOuter = bvLowered;
    BevelWidth = 1;
    SetHint(SprachText("2-Kanal-Scope", "2-Channel-Scope", "Oscilloscope\n2 canaux"));
    instrumentHotkeys(*this, {QStringLiteral(" ---"), QStringLiteral("= A+"), QStringLiteral("= A-"),
                              QStringLiteral("= B+"), QStringLiteral("= B-"), QStringLiteral("= T+"),
                              QStringLiteral("= T-"), QStringLiteral("= TGS"), QStringLiteral("= TGD"),
                              QStringLiteral("= TRG"), QStringLiteral("= PRT")});
    TFP_Element::SetBounds(x(), y(), 320, 192);
}

void TFP_Scope::Andocken(TOscillograph* S)
{
    // Scope is a QPointer and becomes null by itself when the window is destroyed elsewhere, which
    // is why the other methods test it on each call.
    Scope = S;
    if (!S)
        return;
    // As a child the window is deleted together with the element. setParent hides a widget, so
    // show() has to follow, and the geometry is set in between so that the window appears in its
    // final size.
    S->setParent(this);
    instrumentFuellen(*this, S);
    S->show();
}

void TFP_Scope::resizeEvent(QResizeEvent* event)
{
    TFP_Element::resizeEvent(event);
    instrumentFuellen(*this, Scope.data());
}

void TFP_Scope::HotKeyDown(int Aktion)
{
    TOscillograph* s = Scope.data();
    if (!s)
        return;
    // For the ranges and the time base the plus key steps towards the start of the list: "= A+" is
    // action 1 and moves RangeACombo from index 3 to 2. The matching change handler is called
    // after each step so that the window takes over the new index.
    switch (Aktion) {
    case 1: instrumentSchritt(s->RangeACombo, -1); s->RangeAComboChange(); break;
    case 2: instrumentSchritt(s->RangeACombo, 1); s->RangeAComboChange(); break;
    case 3: instrumentSchritt(s->RangeBCombo, -1); s->RangeBComboChange(); break;
    case 4: instrumentSchritt(s->RangeBCombo, 1); s->RangeBComboChange(); break;
    case 5: instrumentSchritt(s->CB_TimeBase, -1); s->CB_TimeBaseChange(); break;
    case 6: instrumentSchritt(s->CB_TimeBase, 1); s->CB_TimeBaseChange(); break;
    case 7: {
        const int n = s->TriggerCombo->count();
        // The trigger list wraps round: with 5 items index 4 leads to 0, and so does an unset
        // index of -1. The test of n avoids a remainder by zero on an empty list.
        s->TriggerCombo->setCurrentIndex(n > 0 ? (s->TriggerCombo->currentIndex() + 1) % n : -1);
        s->TriggerComboChange();
        break;
    }
    case 8: s->TriggerBtnClick(); break;
    case 9: s->SB_StartClick(); break;
    default: break;
    }
}

void TFP_Scope::HotKeyUp(int Aktion)
{
    // Printing waits for the release of the key. HotKeyDown has no case for 10, so the press alone
    // does nothing.
    if (Aktion == 10)
        if (TOscillograph* s = Scope.data())
            s->PrintNow();
}

void TFP_Scope::WriteToStream(TWriter& w)
{
    TFP_Element::WriteToStream(w);
    // ReadFromStream takes the two 16-bit values back in this order, width first, after the base
    // class part. Each can hold up to 32767.
    RohInt16Schreiben(w, int16_t(width()));
    RohInt16Schreiben(w, int16_t(height()));
}

void TFP_Scope::ReadFromStream(TReader& r, uint8_t Version)
{
    TFP_Element::ReadFromStream(r, Version);
    // Two statements fix the order of the reads. As arguments of a single call they could be
    // evaluated in either order, and width and height could change places.
    const int16_t breite = RohInt16Lesen(r);
    const int16_t hoehe = RohInt16Lesen(r);
    TFP_Element::SetBounds(x(), y(), ElementGroesse(breite), ElementGroesse(hoehe));
}

int32_t TFP_Scope::ShowDlg()
{
    Default_Dlg->Caption = Hint();
    Default_Dlg->HelpContext = 0;
    TPropSheet& s = Default_Dlg->PropScrollBox();
    // The dialog edits stil and hinweis through pointers, so both must live until ShowModal has
    // returned. Without a docked window the choice starts at fsBlue.
    int32_t stil = Scope ? Scope->FarbStil() : TOscillograph::fsBlue;
    s.AddCaptionProp(Translate(QStringLiteral("Farbe")));
    s.AddComboProp(Translate(QStringLiteral("Anzeige")), &stil,
                   {Translate(QStringLiteral("Blau")), Translate(QStringLiteral("Grün")), Translate(QStringLiteral("Gelb"))},
                   80);
    s.AddCaptionProp(Translate(QStringLiteral("Hotkeys")));
    // The rows count from 1, the list from 0. Each row gets the hotkey itself and not a copy, so
    // nothing has to be carried back after the dialog.
    for (size_t i = 0; i < HotKeyList.size(); ++i)
        s.AddHotKeyProp(Translate(QStringLiteral("Hotkey")) + QStringLiteral(" %1").arg(i + 1), HotKeyList[i].get(),
                        HotKeyActions.get());
    s.AddCaptionProp(Translate(QStringLiteral("Optionen")));
    QString hinweis = Hint();
    s.AddEditProp(Translate(QStringLiteral("Hinweistext")), &hinweis, 0, 200);
    if (FUserEdit)
        s.AddCheckProp(Translate(QStringLiteral("Zur Laufzeit einstellbar")), &RunTimeEditable);
    const int32_t ergebnis = Default_Dlg->ShowModal();
    // Only result 1 takes over hint and colour style. The window is fetched from Scope again
    // because it may have gone while the dialog was open.
    if (ergebnis == 1) {
        SetHint(hinweis);
        if (TOscillograph* o = Scope.data())
            o->SetFarbStil(stil);
    }
    return ergebnis;
}

namespace {
// LoadSetting tests for these keys, so they must be the ones SaveSetting writes. A name that is
// never written would make the test fail each time.
const char* const scopeSchluessel[] = {"TimebaseIndex", "TriggerSignal", "TriggerPositiv", "RangeAIndex",
                                       "RangeBIndex",   "ToolsVisible",  "Triggervoltage"};
} // namespace

void TFP_Scope::SaveSetting(platform::IniFile& f, const QString& S)
{
    TOscillograph* o = Scope.data();
    if (!o)
        return;
    // The section is the caller's prefix and the Bezeichner joined by a dot: "P" and "Scope1" give
    // "P.Scope1". LoadSetting has to build it in the same way.
    const QString s = S + QLatin1Char('.') + Bezeichner;
    f.writeInteger(s, QStringLiteral("TimebaseIndex"), o->CB_TimeBase->currentIndex());
    f.writeInteger(s, QStringLiteral("TriggerSignal"), o->getTriggerIndex());
    f.writeBool(s, QStringLiteral("TriggerPositiv"), o->fTriggerPositiv);
    f.writeInteger(s, QStringLiteral("RangeAIndex"), o->RangeACombo->currentIndex());
    f.writeInteger(s, QStringLiteral("RangeBIndex"), o->RangeBCombo->currentIndex());
    f.writeBool(s, QStringLiteral("ToolsVisible"), o->ToolsVisible());
    f.writeFloat(s, QStringLiteral("Triggervoltage"), double(o->TriggerSchwelle));
}

bool TFP_Scope::LoadSetting(platform::IniFile& f, const QString& S, bool TestOnly)
{
    const QString s = S + QLatin1Char('.') + Bezeichner;
    // The test needs no docked window and changes nothing; it succeeds only if the section holds
    // all seven keys.
    if (TestOnly) {
        for (const char* k : scopeSchluessel)
            if (!f.valueExists(s, QString::fromLatin1(k)))
                return false;
        return true;
    }
    TOscillograph* o = Scope.data();
    if (!o)
        return false;
    // Each read passes the present value as its default, so a key the file lacks leaves that
    // setting as it is.
    o->CB_TimeBase->setCurrentIndex(f.readInteger(s, QStringLiteral("TimebaseIndex"), o->CB_TimeBase->currentIndex()));
    o->setTriggerIndex(f.readInteger(s, QStringLiteral("TriggerSignal"), o->getTriggerIndex()));
    o->setTriggerPositiv(f.readBool(s, QStringLiteral("TriggerPositiv"), o->fTriggerPositiv));
    o->RangeACombo->setCurrentIndex(f.readInteger(s, QStringLiteral("RangeAIndex"), o->RangeACombo->currentIndex()));
    o->RangeBCombo->setCurrentIndex(f.readInteger(s, QStringLiteral("RangeBIndex"), o->RangeBCombo->currentIndex()));
    o->setToolsVisible(f.readBool(s, QStringLiteral("ToolsVisible"), o->ToolsVisible()));
    o->TriggerSchwelle = f.readFloat(s, QStringLiteral("Triggervoltage"), double(o->TriggerSchwelle));
    // The ranges are derived from the list indexes, so these calls must come after the lists are
    // set; earlier they would use the old indexes.
    o->SetRangeA(TOscillograph::getRangeFromIndex(o->RangeACombo->currentIndex()));
    o->SetRangeB(TOscillograph::getRangeFromIndex(o->RangeBCombo->currentIndex()));
    return true;
}

// The 1 is the trigger index at which the start button is offered; OnWebAction has to pass the
// same number.
void TFP_Scope::GetWebActions(QStringList& WebContent) { instrumentWebKarte(*this, WebContent, Scope.data(), 1); }

void TFP_Scope::GetWebStatus(QStringList& WebContent)
{
    SaveWebPicture();
    GetWebActions(WebContent);
}

void TFP_Scope::OnWebAction(int32_t Action)
{
    // Start in mode "MAN".
    if (!Scope || !instrumentWebAktion(*Scope, Action, 1))
        TFP_Element::OnWebAction(Action);
}

void TFP_Scope::GetDetailedContent(QStringList& WebContent)
{
    TOscillograph* o = Scope.data();
    // OnWebSubmit drops values under the same two conditions, so the form appears only when its
    // input would be accepted.
    if (!RunTimeEditable || !o) {
        TFP_Element::GetDetailedContent(WebContent);
        return;
    }
    GetWebCaption(WebContent);
    WebContent << QStringLiteral("</BR>") << QStringLiteral("<form action=\"/Submit\">");
    // T, I, A and B mark which list a value belongs to; OnWebSubmit compares with the same four
    // letters.
    WebAddComboOptions(WebContent, *o->TriggerCombo, QLatin1Char('T'));
    // The threshold is the one field without a code letter. It goes out through RealToStr and
    // comes back as bare text that OnWebSubmit reads with StrToReal. Its width is taken from the
    // trigger list.
    WebContent << QLatin1String("<input ") + instrumentFeldName(*this, *o->TriggerCombo) +
                      QLatin1String(" type=\"text\" size=\"30\" maxlength=\"30\" Value=\"") +
                      WebText(RealToStr(o->TriggerSchwelle)) + QLatin1String("\"> ") + WebText(o->SchwelleBtn->toolTip()) +
                      QLatin1String("</BR>");
    WebAddComboOptions(WebContent, *o->CB_TimeBase, QLatin1Char('I'));
    WebContent << QStringLiteral("<HR>");
    WebAddComboOptions(WebContent, *o->RangeACombo, QLatin1Char('A'));
    WebAddComboOptions(WebContent, *o->RangeBCombo, QLatin1Char('B'));
    WebContent << QStringLiteral("<HR>") << QStringLiteral("</BR>") << instrumentAbsenden() << QStringLiteral("</form>");
}

void TFP_Scope::OnWebSubmit(const QString& Value)
{
    TOscillograph* o = Scope.data();
    if (!o || !RunTimeEditable || Value.isEmpty())
        return;
    const QChar c = Value.at(0);
    // The first character picks the list: "A3" means item 3 of RangeACombo, and "I" alone means
    // item 0 of CB_TimeBase. Text that starts with any other character, such as "2.5", is read as
    // the trigger threshold.
    QComboBox* liste = c == QLatin1Char('A')   ? o->RangeACombo
                       : c == QLatin1Char('B') ? o->RangeBCombo
                       : c == QLatin1Char('I') ? o->CB_TimeBase
                       : c == QLatin1Char('T') ? o->TriggerCombo
                                               : nullptr;
    if (!liste) {
        o->TriggerSchwelle = StrToReal(Value);
    } else {
        // An index outside the list ends the call before anything has changed, so no repaint is
        // requested either.
        const int i = instrumentEintrag(Value, liste->count());
        if (i < 0)
            return;
        liste->setCurrentIndex(i);
        if (liste == o->RangeACombo)
            o->RangeAComboChange();
        else if (liste == o->RangeBCombo)
            o->RangeBComboChange();
        else if (liste == o->CB_TimeBase)
            o->CB_TimeBaseChange();
        else
            o->TriggerComboChange();
    }
    update();
}

// --- logic analyser element ---

TFP_Analyser::TFP_Analyser(QWidget* AOwner) : TFP_Element(AOwner)
{
    BevelOuter = bvLowered;
    BevelWidth = 1;
    TFP_Element::SetHintergrundfarbe(qRgb(0, 0, 0));
    // One text fewer than in the scope, so printing is action 9 here and not 10; HotKeyUp tests
    // for that number.
    instrumentHotkeys(*this, {QStringLiteral(" ---"), QStringLiteral("= T+"), QStringLiteral("= T-"),
                              QStringLiteral("= SYS"), QStringLiteral("= TME"), QStringLiteral("= EXT"),
                              QStringLiteral("= TGD"), QStringLiteral("= TGS"), QStringLiteral("= TRG"),
                              QStringLiteral("= PRT")});
    SetHint(SprachText("8-Kanal-Analyser", "Logic analyser", "Analyseur\nlogique"));
    TFP_Element::SetBounds(x(), y(), 320, 192);
}

void TFP_Analyser::Andocken(TMyAnalyser* A)
{
    Analyser = A;
    if (!A)
        return;
    // Same order as in TFP_Scope: parent, size, then show(), because setParent hides the window.
    A->setParent(this);
    instrumentFuellen(*this, A);
    A->show();
}

void TFP_Analyser::resizeEvent(QResizeEvent* event)
{
    TFP_Element::resizeEvent(event);
    instrumentFuellen(*this, Analyser.data());
}

void TFP_Analyser::HotKeyDown(int Aktion)
{
    TMyAnalyser* a = Analyser.data();
    if (!a)
        return;
    // Moves the list that belongs to the clock source switched on; if that is RB_Ext, neither
    // branch applies and the key has no effect. Plus steps forward here, so action 1 moves index 2
    // to 3, opposite to the scope.
    const auto takt = [a](int Schritt) {
        // The clock lists move without their change handlers.
        if (a->RB_System->isChecked())
            instrumentSchritt(a->CB_Systemtakt, Schritt);
        else if (a->RB_Time->isChecked())
            instrumentSchritt(a->CB_TimeBase, Schritt);
    };
    switch (Aktion) {
    case 1: takt(1); break;
    case 2: takt(-1); break;
    // setChecked does not emit clicked, so the click handler is called by hand once the button is
    // switched.
    case 3: a->RB_System->setChecked(true); a->RB_SystemClick(); break;
    case 4: a->RB_Time->setChecked(true); a->RB_TimeClick(); break;
    case 5: a->RB_Ext->setChecked(true); a->RB_ExtClick(); break;
    case 6: a->TriggerBtnClick(); break;
    case 7: {
        const int n = a->TriggerCombo->count();
        // Wraps like the trigger key of the scope, but counts from getTriggerIndex() instead of
        // the list's current index.
        a->TriggerCombo->setCurrentIndex(n > 0 ? (a->getTriggerIndex() + 1) % n : -1);
        a->TriggerComboChange();
        break;
    }
    case 8: a->SB_StartClick(); break;
    default: break;
    }
}

void TFP_Analyser::HotKeyUp(int Aktion)
{
    if (Aktion == 9)
        if (TMyAnalyser* a = Analyser.data())
            a->PrintNow();
}

void TFP_Analyser::WriteToStream(TWriter& w)
{
    TFP_Element::WriteToStream(w);
    RohInt16Schreiben(w, int16_t(width()));
    RohInt16Schreiben(w, int16_t(height()));
}

void TFP_Analyser::ReadFromStream(TReader& r, uint8_t Version)
{
    TFP_Element::ReadFromStream(r, Version);
    // Records up to version 2 hold no size. Nothing may be read for them here, or the reader would
    // run into the data that follows, so they get 400 by 300.
    int breite = 400, hoehe = 300;
    if (Version > 2) {
        breite = RohInt16Lesen(r);
        hoehe = RohInt16Lesen(r);
    }
    TFP_Element::SetBounds(x(), y(), ElementGroesse(breite), ElementGroesse(hoehe));
}

int32_t TFP_Analyser::ShowDlg()
{
    TMyAnalyser* a = Analyser.data();
    Default_Dlg->Caption = Hint();
    Default_Dlg->HelpContext = 0;
    TPropSheet& s = Default_Dlg->PropScrollBox();
    // The dialog keeps pointers into both arrays, which must live until ShowModal has returned.
    // Without a docked window the rows start with "Data 0" to "Data 7" in green.
    std::array<QString, 8> namen;
    std::array<QRgb, 8> farben{};
    for (size_t i = 0; i < 8; ++i) {
        namen[i] = a ? a->Text[i]->text() : QStringLiteral("Data ") + QString::number(i);
        farben[i] = a ? a->Kanal[i]->Farbe.rgb() : qRgb(0, 255, 0);
    }
    const QString kanal = Translate(QStringLiteral("Kanal")) + QLatin1Char(' ');
    s.AddCaptionProp(Translate(QStringLiteral("Name")));
    for (size_t i = 0; i < 8; ++i)
        s.AddEditProp(kanal + QString::number(i), &namen[i], 0, 100);
    s.AddCaptionProp(Translate(QStringLiteral("Farbe")));
    for (size_t i = 0; i < 8; ++i)
        s.AddColorProp(kanal + QString::number(i), &farben[i]);
    // The row appears only if the element neither follows the background of the panel nor is
    // transparent. It edits the member itself, not a copy.
    if (!HintergrundWieFrontplatte && !GetTransparent())
        s.AddColorProp(Translate(QStringLiteral("Hintergrund")), &fHintergrundfarbe);
    s.AddCaptionProp(Translate(QStringLiteral("Hotkeys")));
    for (size_t i = 0; i < HotKeyList.size(); ++i)
        s.AddHotKeyProp(Translate(QStringLiteral("Hotkey")) + QStringLiteral(" %1").arg(i + 1), HotKeyList[i].get(),
                        HotKeyActions.get());
    s.AddCaptionProp(Translate(QStringLiteral("Optionen")));
    QString hinweis = Hint();
    s.AddEditProp(Translate(QStringLiteral("Hinweistext")), &hinweis, 0, 200);
    if (FUserEdit)
        s.AddCheckProp(Translate(QStringLiteral("Zur Laufzeit einstellbar")), &RunTimeEditable);
    const int32_t ergebnis = Default_Dlg->ShowModal();
    if (ergebnis != 1)
        return ergebnis;
    SetHint(hinweis);
    // The dialog has worked on the member directly; this call also brings the colour to the
    // display of the docked window.
    SetHintergrundfarbe(fHintergrundfarbe);
    if (a) {
        for (size_t i = 0; i < 8; ++i) {
            a->Kanal[i]->Farbe = QColor::fromRgb(farben[i]);
            a->Kanal[i]->update();
            a->Text[i]->setText(namen[i]);
            // The palette is copied and only its text colour changed, so the label keeps its other
            // colours while it takes on the colour of its channel.
            QPalette p = a->Text[i]->palette();
            p.setColor(QPalette::WindowText, QColor::fromRgb(farben[i]));
            a->Text[i]->setPalette(p);
        }
    }
    return ergebnis;
}

void TFP_Analyser::SetHintergrundfarbe(QRgb C)
{
    if (TMyAnalyser* a = Analyser.data()) {
        QPalette p = a->P_Display->palette();
        // fromRgb ignores the alpha part and rgb() returns it as 255, so 0x000000FF is compared as
        // 0xFF0000FF. Compared raw, a C without alpha would look different on each call.
        if (p.color(QPalette::Window).rgb() != QColor::fromRgb(C).rgb()) {
            p.setColor(QPalette::Window, QColor::fromRgb(C));
            a->P_Display->setPalette(p);
        }
    }
    TFP_Element::SetHintergrundfarbe(C);
}

void TFP_Analyser::SaveSetting(platform::IniFile& f, const QString& S)
{
    TMyAnalyser* a = Analyser.data();
    if (!a)
        return;
    const QString s = S + QLatin1Char('.') + Bezeichner;
    f.writeBool(s, QStringLiteral("TriggerPositiv"), a->fTriggerPositiv);
    f.writeBool(s, QStringLiteral("ToolsVisible"), a->ToolsVisible());
    f.writeInteger(s, QStringLiteral("TriggerSignal"), a->getTriggerIndex());
    f.writeBool(s, QStringLiteral("SysClock"), a->RB_System->isChecked());
    f.writeBool(s, QStringLiteral("TimeClock"), a->RB_Time->isChecked());
    f.writeBool(s, QStringLiteral("ExtClock"), a->RB_Ext->isChecked());
    f.writeInteger(s, QStringLiteral("SysClockIndex"), a->CB_Systemtakt->currentIndex());
    f.writeInteger(s, QStringLiteral("TimeClockIndex"), a->CB_TimeBase->currentIndex());
    // Gives ChName0 to ChName7 and ChColour0 to ChColour7. Colours are kept in the form of
    // ColorToStored, so they must be read back through ColorFromStored.
    for (size_t i = 0; i < 8; ++i) {
        f.writeString(s, QStringLiteral("ChName%1").arg(i), a->Text[i]->text());
        f.writeInteger(s, QStringLiteral("ChColour%1").arg(i), ColorToStored(a->Kanal[i]->Farbe.rgb()));
    }
}

bool TFP_Analyser::LoadSetting(platform::IniFile& f, const QString& S, bool TestOnly)
{
    const QString s = S + QLatin1Char('.') + Bezeichner;
    // All 24 keys must exist: eight fixed ones, and a name and a colour for each of the eight
    // channels.
    if (TestOnly) {
        for (const char* k : {"TriggerPositiv", "ToolsVisible", "TriggerSignal", "SysClock", "TimeClock", "ExtClock",
                              "SysClockIndex", "TimeClockIndex"})
            if (!f.valueExists(s, QString::fromLatin1(k)))
                return false;
        for (int i = 0; i < 8; ++i)
            if (!f.valueExists(s, QStringLiteral("ChName%1").arg(i)) || !f.valueExists(s, QStringLiteral("ChColour%1").arg(i)))
                return false;
        return true;
    }
    TMyAnalyser* a = Analyser.data();
    if (!a)
        return false;
    a->setTriggerPositiv(f.readBool(s, QStringLiteral("TriggerPositiv"), a->fTriggerPositiv));
    a->setToolsVisible(f.readBool(s, QStringLiteral("ToolsVisible"), a->ToolsVisible()));
    a->setTriggerIndex(f.readInteger(s, QStringLiteral("TriggerSignal"), a->getTriggerIndex()));
    const struct {
        const char* Schluessel;
        QRadioButton* Knopf;
        void (TMyAnalyser::*Klick)();
    } knoepfe[] = {{"SysClock", a->RB_System, &TMyAnalyser::RB_SystemClick},
                   {"TimeClock", a->RB_Time, &TMyAnalyser::RB_TimeClick},
                   {"ExtClock", a->RB_Ext, &TMyAnalyser::RB_ExtClick}};
    // Only a mode stored as true is switched on and has its handler run. If a key is missing, the
    // present state of the button decides.
    for (const auto& k : knoepfe)
        if (f.readBool(s, QString::fromLatin1(k.Schluessel), k.Knopf->isChecked())) {
            k.Knopf->setChecked(true);
            (a->*k.Klick)();
        }
    // The stored indexes are set after the mode handlers have run, so they stand whatever those
    // handlers do to the lists.
    a->CB_Systemtakt->setCurrentIndex(f.readInteger(s, QStringLiteral("SysClockIndex"), a->CB_Systemtakt->currentIndex()));
    a->CB_TimeBase->setCurrentIndex(f.readInteger(s, QStringLiteral("TimeClockIndex"), a->CB_TimeBase->currentIndex()));
    for (size_t i = 0; i < 8; ++i) {
        a->Text[i]->setText(f.readString(s, QStringLiteral("ChName%1").arg(i), a->Text[i]->text()));
        a->Kanal[i]->Farbe = QColor::fromRgb(
            ColorFromStored(f.readInteger(s, QStringLiteral("ChColour%1").arg(i), ColorToStored(a->Kanal[i]->Farbe.rgb()))));
        a->Kanal[i]->update();
    }
    // Comes after the loop, when the loaded channel names are in place.
    a->FillTriggerCombo();
    return true;
}

void TFP_Analyser::GetWebActions(QStringList& WebContent)
{
    // The analyser offers the start button at trigger index 0, the scope at 1. OnWebAction below
    // has to use the same 0.
    instrumentWebKarte(*this, WebContent, Analyser.data(), 0);
}

void TFP_Analyser::GetWebStatus(QStringList& WebContent)
{
    SaveWebPicture();
    GetWebActions(WebContent);
}

void TFP_Analyser::OnWebAction(int32_t Action)
{
    if (!Analyser || !instrumentWebAktion(*Analyser, Action, 0))
        TFP_Element::OnWebAction(Action);
}

void TFP_Analyser::GetDetailedContent(QStringList& WebContent)
{
    TMyAnalyser* a = Analyser.data();
    if (!RunTimeEditable || !a) {
        TFP_Element::GetDetailedContent(WebContent);
        return;
    }
    GetWebCaption(WebContent);
    WebContent << QStringLiteral("</BR>") << QStringLiteral("<form action=\"/Submit\">");
    WebAddComboOptions(WebContent, *a->TriggerCombo, QLatin1Char('T'));
    WebContent << QLatin1String("<select ") + instrumentFeldName(*this, *a->TriggerCombo) + QLatin1String(">");
    // The order gives the number behind the K: K0 is RB_System, K1 is RB_Time and K2 is RB_Ext.
    // OnWebSubmit relies on it.
    const QRadioButton* knoepfe[] = {a->RB_System, a->RB_Time, a->RB_Ext};
    const char* const namen[] = {"Sys", "Time", "Ext"};
    for (int i = 0; i < 3; ++i)
        WebContent << QStringLiteral("<option VALUE=\"K%1\"%2>%3")
                          .arg(i)
                          .arg(knoepfe[i]->isChecked() ? QStringLiteral("selected") : QString())
                          .arg(QString::fromLatin1(namen[i]));
    WebContent << QStringLiteral("</select> Clock mode</BR>");
    WebAddComboOptions(WebContent, *a->CB_Systemtakt, QLatin1Char('S'));
    WebAddComboOptions(WebContent, *a->CB_TimeBase, QLatin1Char('I'));
    WebContent << QStringLiteral("<HR>") << QStringLiteral("</BR>") << instrumentAbsenden() << QStringLiteral("</form>");
}

void TFP_Analyser::OnWebSubmit(const QString& Value)
{
    TMyAnalyser* a = Analyser.data();
    if (!a || !RunTimeEditable || Value.isEmpty())
        return;
    // An unknown letter returns without a repaint. With a known letter a bad index changes
    // nothing, yet update() still runs.
    switch (Value.at(0).unicode()) {
    case 'I':
        // Both clock lists only get a new index, as with the hotkeys, while 'T' also runs its
        // change handler.
        if (const int i = instrumentEintrag(Value, a->CB_TimeBase->count()); i >= 0)
            a->CB_TimeBase->setCurrentIndex(i);
        break;
    case 'S':
        if (const int i = instrumentEintrag(Value, a->CB_Systemtakt->count()); i >= 0)
            a->CB_Systemtakt->setCurrentIndex(i);
        break;
    case 'K':
        // "K2" gives 2, "K" alone gives 0, and "K5" gives -1, which ends in the default case.
        switch (instrumentEintrag(Value, 3)) {
        case 0: a->RB_System->setChecked(true); a->RB_SystemClick(); break;
        case 1: a->RB_Time->setChecked(true); a->RB_TimeClick(); break;
        case 2: a->RB_Ext->setChecked(true); a->RB_ExtClick(); break;
        default: break;
        }
        break;
    case 'T':
        if (const int i = instrumentEintrag(Value, a->TriggerCombo->count()); i >= 0) {
            a->TriggerCombo->setCurrentIndex(i);
            a->TriggerComboChange();
        }
        break;
    default: return;
    }
    update();
}
