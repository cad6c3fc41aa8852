// The main window as host of the circuits: the circuit events, the macro windows (one tab per
// open circuit, one view each), the edit commands of menus, context menu, tool bar and keys,
// and the binding of components to their front-panel elements.

#include "app/form1.h"
#include "app/slist.h"
#include "core/bauteil.h"
#include "core/bthardware.h"
#include "hardware/iointerface.h"
#include "core/makro.h"
#include "core/platine.h"
#include "base/publics.h"
#include "base/translate.h"
#include "base/typedstream.h"
#include "hardware/ui/dialoghelpers.h"
#include "core/ui/platinenansicht.h"
#include "hardware/ui/scrollboxex.h"
#include "panel/design.h"
#include "panel/fp_element.h"
#include "panel/frontplatte.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QCursor>
#include <QAbstractSpinBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTabBar>
#include <QToolBar>
#include <QToolButton>

namespace {

// The component the single-selection commands act on: exactly one marked object with pins.
TIOBauteil* bearbeitenEinzigesMitPins(const TPlatine& S)
{
    TIOBauteil* gefunden = nullptr;
    int n = 0;
    for (TBauteil* b : S.BauteilListe) {
        // Wire segments are passed over, so a component marked together with its wires still
        // counts as the single one. Other marked objects are counted even when they have no pins.
        if (!b->istMarkiert() || S.IstSegment(b))
            continue;
        ++n;
        if (auto* io = dynamic_cast<TIOBauteil*>(b))
            gefunden = io;
    }
    // The count covers marked objects of every kind, not just those with pins: one component plus
    // one marked object without pins gives n = 2 and nullptr. A single marked object without pins
    // also gives nullptr, because gefunden was not set. Callers have to test the result.
    return n == 1 ? gefunden : nullptr;
}

bool bearbeitenHatBauteil(const TPlatine& S)
{
    return std::any_of(S.BauteilListe.begin(), S.BauteilListe.end(),
                       [](const TBauteil* b) { return dynamic_cast<const TIOBauteil*>(b) != nullptr; });
}

// The pins of a macro from the pin components of its circuit, leaving out one that goes.
void bearbeitenMakroPins(TMakro& M, const TPlatine& Innen, const TBauteil* Ohne)
{
    // The pins are matched against the whole list of remaining objects, not by removing one pin.
    // Ohne is compared by address only, so it may still stand in the list while it is being
    // removed; with nullptr nothing is left out.
    std::vector<TBauteil*> bleiben;
    for (TBauteil* b : Innen.BauteilListe)
        if (b != Ohne)
            bleiben.push_back(b);
    MakroPinsAbgleichen(M, bleiben);
}

// What a key press means to the main window. btKeine marks a key that is not handled here and must
// go on to Qt.
enum BearbeitenTaste {
    btKeine,
    btStop,
    btLoeschen,
    btHilfe,
    btStart,
    btFrontplatte,
    btNaechstes,
    btAlles,
    btKopieren,
    btDuplizieren,
    btEinfuegen,
    btAusschneiden,
    btMakroZu
};

// Translates key and modifiers into a command. It is used both to decide whether a key is claimed
// and to carry it out, so the two decisions cannot differ.
BearbeitenTaste bearbeitenTaste(int Taste, Qt::KeyboardModifiers M)
{
    // Only these four modifiers count; others such as the keypad flag are masked out, so Delete on
    // the keypad works too. The comparison below is exact: Ctrl+C is a copy, while Ctrl+Shift+C is
    // btKeine.
    const Qt::KeyboardModifiers m = M & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier | Qt::MetaModifier);
    if (m == Qt::NoModifier) {
        switch (Taste) {
        case Qt::Key_Escape: return btStop;
        case Qt::Key_Delete: return btLoeschen;
        case Qt::Key_F1: return btHilfe;
        case Qt::Key_F9: return btStart;
        case Qt::Key_F12: return btFrontplatte;
        default: return btKeine;
        }
    }
    if (m == Qt::ControlModifier) {
        switch (Taste) {
        case Qt::Key_Tab: return btNaechstes;
        case Qt::Key_A: return btAlles;
        case Qt::Key_C: return btKopieren;
        case Qt::Key_D: return btDuplizieren;
        case Qt::Key_V: return btEinfuegen;
        case Qt::Key_X: return btAusschneiden;
        case Qt::Key_F4: return btMakroZu;
        default: return btKeine;
        }
    }
    return btKeine;
}

// The commands whose keys also mean something inside a text field. Ctrl+D is not among them, so it
// duplicates on the circuit even while a field has the focus.
bool bearbeitenTextTaste(BearbeitenTaste t)
{
    return t == btLoeschen || t == btAlles || t == btKopieren || t == btEinfuegen || t == btAusschneiden;
}

// A read-only field does not count as being typed in, so Delete or Ctrl+A pressed there goes to
// the circuit. A spin box counts in either case. A null widget gives false, since qobject_cast
// passes null through.
bool bearbeitenTextFeld(const QWidget* w)
{
    if (const auto* z = qobject_cast<const QLineEdit*>(w))
        return !z->isReadOnly();
    if (const auto* t = qobject_cast<const QPlainTextEdit*>(w))
        return !t->isReadOnly();
    if (const auto* t = qobject_cast<const QTextEdit*>(w))
        return !t->isReadOnly();
    return qobject_cast<const QAbstractSpinBox*>(w) != nullptr;
}

} // namespace

// Searches all levels of the menu bar by object name. The result is nullptr for an unknown name,
// and the callers test for that.
QAction* TForm1::Aktion(const char* Name) const
{
    return menuBar()->findChild<QAction*>(QString::fromLatin1(Name));
}

// Runs once the main circuit, menu bar, tool bar and tabs exist, because it looks up their actions
// and connects them. The object names are the only link between an action and its handler here, so
// renaming an action cuts it off without a message.
void TForm1::BearbeitenEinrichten()
{
    HauptSchaltung->Sichtbar = true;

    // Menu commands: the ones made without a handler get theirs here, the others are bound
    // anew so each runs one handler.
    const auto binde = [this](const char* name, void (TForm1::*handler)()) {
        QAction* a = Aktion(name);
        if (!a)
            return;
        // With null receiver and method this drops every connection of the triggered signal,
        // whoever made it. Without it a command bound earlier would run twice for one click.
        QObject::disconnect(a, &QAction::triggered, nullptr, nullptr);
        connect(a, &QAction::triggered, this, [this, handler] { (this->*handler)(); });
        a->setEnabled(true);
    };
    binde("Ausschneiden1", &TForm1::Ausschneiden1Click);
    binde("Kopieren1", &TForm1::Kopieren1Click);
    binde("Einfgen1", &TForm1::Einfuegen1Click);
    binde("Duplizieren1", &TForm1::Duplizieren1Click);
    binde("Allesauswhlen1", &TForm1::Allesauswaehlen1Click);
    binde("Lschen1", &TForm1::Loeschen1Click);
    binde("Nachvornesetzen1", &TForm1::Nachvornesetzen1Click);
    binde("Nachhintensetzen1", &TForm1::Nachhintensetzen1Click);
    binde("FPAnzeigen", &TForm1::FrontplatteAnzeigen);
    binde("Raster", &TForm1::RasterClick);
    binde("Hinweistexte", &TForm1::HinweistexteClick);
    binde("naechstes1", &TForm1::Naechstes1Click);
    binde("Makrofensterschliessen1", &TForm1::Makrofensterschliessen1Click);
    binde("Index", &TForm1::HilfeClick);
    // A checkable action flips its own mark when clicked; the real state lives in the flags that
    // the click handlers change. OptionClick sets the mark from those flags each time the menu
    // opens.
    if (QAction* a = Aktion("Raster"))
        a->setCheckable(true);
    if (QAction* a = Aktion("Hinweistexte"))
        a->setCheckable(true);
    // The states of these menu items are worked out at the moment their menu opens, so no other
    // code has to keep them up to date while the menu is closed.
    for (QMenu* m : menuBar()->findChildren<QMenu*>()) {
        if (m->objectName() == QLatin1String("Bearbeiten1"))
            connect(m, &QMenu::aboutToShow, this, [this] { Bearbeiten1Click(); });
        else if (m->objectName() == QLatin1String("Fenster1"))
            connect(m, &QMenu::aboutToShow, this, [this] { Fenster1Click(); });
        else if (m->objectName() == QLatin1String("Optionen1"))
            connect(m, &QMenu::aboutToShow, this, [this] { OptionClick(); });
    }

    // Tool bar commands, known by their names.
    struct Werkzeug {
        const char* Name;
        // A null handler means the action is only remembered: its existing connections and its
        // enabled state stay as they are.
        void (TForm1::*Handler)();
        // Where to keep the action that was found, so that WerkzeugeAktualisieren can enable and
        // disable it later. Null for buttons whose state does not depend on the selection.
        QAction** Merken;
    };
    const Werkzeug werkzeuge[] = {
        {"ToolButton6", &TForm1::Ausschneiden1Click, &fTbAusschneiden},
        {"ToolButton7", &TForm1::Kopieren1Click, &fTbKopieren},
        {"ToolButton8", &TForm1::Einfuegen1Click, &fTbEinfuegen},
        {"ToolButton12", &TForm1::Duplizieren1Click, &fTbDuplizieren},
        {"ToolButton9", &TForm1::Loeschen1Click, &fTbLoeschen},
        {"ToolButton15", &TForm1::NeuerTextClick, nullptr},
        {"SB_Raster", &TForm1::RasterClick, nullptr},
        {"tb_ZoomMarked", nullptr, &fTbZoomMarkierte},
        {"tb_ZoomObjects", nullptr, &fTbZoomAlle},
    };
    for (QAction* a : ToolBar1->actions()) {
        for (const Werkzeug& w : werkzeuge) {
            if (a->objectName() != QLatin1String(w.Name))
                continue;
            if (w.Merken)
                *w.Merken = a;
            if (!w.Handler)
                continue;
            QObject::disconnect(a, &QAction::triggered, nullptr, nullptr);
            connect(a, &QAction::triggered, this, [this, h = w.Handler] { (this->*h)(); });
            a->setEnabled(true);
        }
    }

    // Edit-mode buttons, the front panel button, the tabs.
    StandardBtn->setProperty("tag", 1);
    // The tags 1, 2 and 3 are the numbers EditModeBtnClick takes for standard, zoom and line.
    // EditModusKnoepfeNachfuehren passes the same numbers, so they have to be changed together.
    ZoomBtn->setProperty("tag", 2);
    LineBtn->setProperty("tag", 3);
    for (QToolButton* b : {StandardBtn, ZoomBtn, LineBtn})
        connect(b, &QToolButton::clicked, this, [this, b] { EditModeBtnClick(b->property("tag").toInt()); });
    connect(SB_Front, &QToolButton::clicked, this, [this] { FrontplatteAnzeigen(); });
    // Switching the circuit runs through the tab index: handlers set the index and TabSetChange
    // does the rest. Code that changes the tabs without wanting this blocks the signal of TabSet.
    connect(TabSet, &QTabBar::currentChanged, this, [this](int i) { TabSetChange(i); });

    // The context menu of the circuit.
    BauteilMenu = new QMenu(this);
    BauteilMenu->setObjectName(QStringLiteral("BauteilMenu"));
    // Adds one item to the context menu. The object name given here is what PlatinePopupRequest
    // searches for, and it uses the result without a null test, so both places must keep the same
    // names.
    const auto punkt = [this](const char* name, const QString& text, void (TForm1::*handler)()) {
        QAction* a = BauteilMenu->addAction(text);
        a->setObjectName(QString::fromLatin1(name));
        if (handler)
            connect(a, &QAction::triggered, this, [this, handler] { (this->*handler)(); });
        return a;
    };
    punkt("Eigenschaften", SprachText("Eigenschaften", "Properties...", "Propriétés..."), &TForm1::Eigenschaften2Click);
    punkt("Hilfe2", SprachText("Hilfe...", "Help...", "Aide..."), &TForm1::HilfeClick);
    QAction* info = punkt("HerstellerDatenblattVertrieb1",
                          SprachText("Weitere Informationen...", "More information...", "Plus d´information..."), nullptr);
    // The component is looked up when the item is clicked, not when the menu is built, because the
    // selection and the current circuit change in between.
    connect(info, &QAction::triggered, this, [this] {
        // The maker links of the marked hardware component's driver.
        auto* hw = AktSchaltung ? dynamic_cast<TBTHardware*>(bearbeitenEinzigesMitPins(*AktSchaltung)) : nullptr;
        if (hw && hw->Hardware)
            hw->Hardware->ShowHerstellerDlg();
    });
    BauteilMenu->addSeparator();
    punkt("Ausschneiden2", SprachText("Ausschneiden", "Cut", "Couper"), &TForm1::Ausschneiden1Click);
    punkt("Kopieren", SprachText("Kopieren", "Copy", "Copier"), &TForm1::Kopieren1Click);
    punkt("Einfgen", SprachText("Einfügen", "Paste", "Coller"), &TForm1::Einfuegen1Click);
    punkt("Duplizieren", SprachText("Duplizieren", "Duplicate", "Dupliquer"), &TForm1::Duplizieren1Click);
    BauteilMenu->addSeparator();
    punkt("Lschen2", SprachText("Löschen", "Delete", "Effacer"), &TForm1::Loeschen1Click);
    BauteilMenu->addSeparator();
    punkt("NachVorn", SprachText("Nach vorne setzen", "To front", "Vers l´avant"), &TForm1::Nachvornesetzen1Click);
    punkt("NachHinten", SprachText("Nach hinten setzen", "To back", "Vers l´arrière"), &TForm1::Nachhintensetzen1Click);
    BauteilMenu->addSeparator();
    punkt("Tauschen", SprachText("Drehen", "Flip", "Rotation"), &TForm1::Drehen1Click);
    punkt("Bearbeiten2", SprachText("Makro bearbeiten", "Edit macro", "Editer macro"), &TForm1::MakroBearbeiten1Click);

    WerkzeugeAktualisieren();
}

// Connects a circuit to this window. The handlers compare the sender with AktSchaltung, so events
// of a circuit in a background tab change neither menu nor buttons.
void TForm1::SchaltungsEreignisseBinden(TPlatine& S)
{
    // Both mode fields are set together, as EditModeBtnClick does, so a newly bound circuit starts
    // in the standard mode in each of them.
    S.EditMode = S.AltEditMode = emStandard;
    S.OnPopupRequest = [this](TPlatine* p) { PlatinePopupRequest(p); };
    S.OnModeChange = [this](TPlatine* p) {
        if (p == AktSchaltung)
            EditModusKnoepfeNachfuehren(p->EditMode);
    };
    S.OnAktTools = [this](TPlatine* p) {
        if (p == AktSchaltung)
            WerkzeugeAktualisieren();
    };
}

// --- circuit events ---

void TForm1::PlatinePopupRequest(TPlatine* S)
{
    if (!BauteilMenu || S != AktSchaltung)
        return;
    // One answer decides all six commands that work on the selection; paste, properties, flip and
    // macro editing each have their own question to the circuit.
    const bool kopieren = S->kannsteKopieren();
    for (const char* n : {"Ausschneiden2", "Duplizieren", "Kopieren", "Lschen2", "NachVorn", "NachHinten"})
        BauteilMenu->findChild<QAction*>(QString::fromLatin1(n))->setEnabled(kopieren);
    BauteilMenu->findChild<QAction*>(QStringLiteral("Einfgen"))->setEnabled(S->kannsteEinfuegen());
    BauteilMenu->findChild<QAction*>(QStringLiteral("Eigenschaften"))->setEnabled(S->kannsteEigenschaften());
    BauteilMenu->findChild<QAction*>(QStringLiteral("Tauschen"))->setEnabled(S->kannsteTauschen());
    BauteilMenu->findChild<QAction*>(QStringLiteral("Bearbeiten2"))->setEnabled(S->kannsteBearbeiten());
    QAction* hilfe = BauteilMenu->findChild<QAction*>(QStringLiteral("Hilfe2"));
    QAction* info = BauteilMenu->findChild<QAction*>(QStringLiteral("HerstellerDatenblattVertrieb1"));
    if (TIOBauteil* b = bearbeitenEinzigesMitPins(*S)) {
        QString name = b->BiboName();
        // A library name can contain carriage returns as line breaks; the menu text needs it on
        // one line.
        name.replace(QLatin1Char('\r'), QLatin1Char(' '));
        hilfe->setText(SprachText("Hilfe zu ´", "Help for ´", "Aide pour ´") + name + QStringLiteral("´"));
        hilfe->setVisible(true);
        info->setVisible(dynamic_cast<TBTHardware*>(b) != nullptr);
    } else {
        hilfe->setVisible(false);
        info->setVisible(false);
    }
    // Not modal: the circuit's mouse handler that asked for it returns first.
    BauteilMenu->popup(QCursor::pos());
}

void TForm1::EditModusKnoepfeNachfuehren(int Modus)
{
    // The buttons are clicked as the user would, which sets every open circuit's mode.
    switch (Modus) {
    case emZoom: EditModeBtnClick(2); break;
    case emStandard: EditModeBtnClick(1); break;
    case emLine: EditModeBtnClick(3); break;
    // Modes without a button, such as emText, leave the buttons and the other circuits as they
    // are.
    default: break;
    }
}

void TForm1::WerkzeugeAktualisieren()
{
    // During a run the tool bar is left untouched. The null tests below cover tool buttons that
    // were not found by name when the window was set up.
    if (SimLaeuft || !AktSchaltung)
        return;
    const bool kopieren = AktSchaltung->kannsteKopieren();
    for (QAction* a : {fTbAusschneiden, fTbKopieren, fTbLoeschen, fTbDuplizieren, fTbZoomMarkierte})
        if (a)
            a->setEnabled(kopieren);
    if (fTbEinfuegen)
        fTbEinfuegen->setEnabled(AktSchaltung->kannsteEinfuegen());
    if (fTbZoomAlle)
        fTbZoomAlle->setEnabled(bearbeitenHatBauteil(*AktSchaltung));
}

void TForm1::EditModeBtnClick(int Tag)
{
    // Tag 2 gives emZoom, tag 3 emLine, and any other value emStandard, though the standard button
    // is shown pressed only for tag 1.
    const TEditMode modus = Tag == 2 ? emZoom : Tag == 3 ? emLine : emStandard;
    // The mode goes to every open circuit, not only the one shown, so changing the tab does not
    // change the tool the user has chosen.
    for (TPlatine* s : SchaltungsListe)
        s->EditMode = s->AltEditMode = modus;
    StandardBtn->setChecked(Tag == 1);
    ZoomBtn->setChecked(Tag == 2);
    LineBtn->setChecked(Tag == 3);
    if (Ansicht)
        Ansicht->setCursor(Tag == 2 ? Qt::CrossCursor : Tag == 3 ? Qt::BlankCursor : Qt::ArrowCursor);
}

void TForm1::NeuerTextClick()
{
    if (!AktSchaltung || SimLaeuft)
        return;
    // Text mode is set on the current circuit only and AltEditMode keeps its value, unlike with
    // the mode buttons. The three mode buttons also keep their state meanwhile.
    AktSchaltung->EditMode = emText;
    if (Ansicht)
        Ansicht->setCursor(Qt::IBeamCursor);
}

void TForm1::RasterClick()
{
    // The main circuit holds the grid setting for the whole window; the tool button is set from it
    // here and the menu mark in OptionClick. Only the circuit shown needs repainting.
    HauptSchaltung->WillsteRaster = !HauptSchaltung->WillsteRaster;
    SB_Raster->setChecked(HauptSchaltung->WillsteRaster);
    AktSchaltung->Invalidate();
}

// --- removed components ---

// Its element goes with it in the project's panel part.
void TForm1::BauteilEntferntEditor(TPlatine* S, TIOBauteil* B)
{
    if (MeterPin)
        MeterPin = nullptr; // it may have been one of B's
    // A macro pin that goes: the macro keeps one pin less.
    if (dynamic_cast<TBTPin*>(B) && S->BenutztVonMakro && S->MakroPinAktualisieren)
        bearbeitenMakroPins(*S->BenutztVonMakro, *S, B);
}

// --- edit commands ---

void TForm1::Loeschen1Click()
{
    // Never while the front panel or a dialog has the keyboard.
    if (SimLaeuft || QApplication::activeWindow() != this)
        return;
    AktSchaltung->OnDelete();
    WerkzeugeAktualisieren();
}

void TForm1::Eigenschaften2Click()
{
    AktSchaltung->OnEigenschaften();
}

void TForm1::Drehen1Click()
{
    AktSchaltung->OnTauschen();
}

void TForm1::Nachvornesetzen1Click()
{
    AktSchaltung->btBringToFront();
}

void TForm1::Nachhintensetzen1Click()
{
    AktSchaltung->btSendToBack();
}

// Copy and paste read and write streams: a failure is shown and ends the command, and never
// leaves through the event loop.
bool TForm1::BearbeitenSicher(const std::function<void()>& Befehl)
{
    try {
        // The return value tells the caller whether the command ran to its end. Cut deletes and
        // duplicate pastes only on true, so a failed copy leaves the circuit unchanged by the
        // second step.
        Befehl();
        return true;
    } catch (const std::exception& e) {
        Meldung(QStringLiteral("Tessel"), FehlerText(e));
        return false;
    }
}

void TForm1::Kopieren1Click()
{
    if (!AktSchaltung->kannsteKopieren())
        return;
    // The result is not needed, because no later step depends on the copy. Copying changes nothing
    // in the circuit and is therefore not barred during a run.
    BearbeitenSicher([this] { AktSchaltung->OnKopieren(); });
    WerkzeugeAktualisieren();
}

void TForm1::Einfuegen1Click()
{
    if (SimLaeuft)
        return;
    // Reading moves the position in the stream. Going back to the start lets the same copy be
    // pasted several times and lets duplicate paste right after a copy.
    AblageStream->seek(0);
    if (!BearbeitenSicher([this] { AktSchaltung->OnPaste(*AblageStream, uint8_t(AktuelleDateiVersion)); }))
        return;
    if (AktDesigner)
        AktDesigner->NachVorn();
    WerkzeugeAktualisieren();
}

void TForm1::Ausschneiden1Click()
{
    if (SimLaeuft || !AktSchaltung->kannsteKopieren())
        return;
    // Nothing is deleted that was not copied.
    if (BearbeitenSicher([this] { AktSchaltung->OnKopieren(); }))
        AktSchaltung->OnDelete();
    WerkzeugeAktualisieren();
}

void TForm1::Duplizieren1Click()
{
    if (SimLaeuft || !AktSchaltung->kannsteKopieren())
        return;
    if (BearbeitenSicher([this] { AktSchaltung->OnKopieren(); }))
        Einfuegen1Click();
    // Called after the paste, when the duplicated components are already in the circuit, so that
    // the pin status display is switched on with them present.
    if (SB_Status->isChecked())
        AktSchaltung->PinStatusAnzeigen(true);
}

void TForm1::Allesauswaehlen1Click()
{
    AktSchaltung->AllesMarkieren(true);
    WerkzeugeAktualisieren();
}

void TForm1::MakroBearbeiten1Click()
{
    // With several macros marked, the first one in list order that has an inner circuit is opened
    // and the search ends there.
    for (TBauteil* b : AktSchaltung->BauteilListe)
        if (b->istMarkiert())
            if (auto* m = dynamic_cast<TMakro*>(b); m && AktSchaltung->InnereSchaltung(m)) {
                MakroFensterOeffnen(m);
                return;
            }
}

void TForm1::Bearbeiten1Click()
{
    const bool kopieren = AktSchaltung->kannsteKopieren();
    for (const char* n : {"Ausschneiden1", "Duplizieren1", "Kopieren1", "Lschen1", "Nachvornesetzen1", "Nachhintensetzen1"})
        if (QAction* a = Aktion(n))
            a->setEnabled(kopieren);
    if (QAction* a = Aktion("Einfgen1"))
        a->setEnabled(AktSchaltung->kannsteEinfuegen());
    // Clean-up comes with its command; select all needs a component.
    if (QAction* a = Aktion("Allesauswhlen1"))
        a->setEnabled(bearbeitenHatBauteil(*AktSchaltung));
}

void TForm1::Fenster1Click()
{
    // Index 0 is the main circuit, which cannot be closed; -1 means there is no tab at all. Both
    // disable the item.
    if (QAction* a = Aktion("Makrofensterschliessen1"))
        a->setEnabled(TabSet->currentIndex() > 0);
    if (QAction* a = Aktion("naechstes1"))
        a->setEnabled(SchaltungsListe.size() > 1);
}

void TForm1::OptionClick()
{
    // setChecked does not emit triggered, so bringing the mark up to date does not run RasterClick
    // and flip the grid.
    if (QAction* a = Aktion("Raster"))
        a->setChecked(HauptSchaltung->WillsteRaster);
    if (QAction* a = Aktion("Hinweistexte"))
        a->setChecked(fHinweiseZeigen);
}

void TForm1::HilfeClick()
{
    const TIOBauteil* b = bearbeitenEinzigesMitPins(*AktSchaltung);
    // Without exactly one marked component the help is asked for with context 0 and an empty
    // class.
    ShowHelpContext(b ? b->HelpContext : 0, b ? HilfeKlasse(*b) : QString());
}

void TForm1::FrontplatteAnzeigen()
{
    if (!Frontplatte)
        return;
    // showNormal also brings the window back when it is minimised; raise alone would not.
    Frontplatte->showNormal();
    Frontplatte->raise();
}

void TForm1::HinweistexteClick() { fHinweiseZeigen = !fHinweiseZeigen; }

// --- macro windows ---

void TForm1::SchaltungZeigen(TPlatine* S)
{
    if (!S)
        return;
    // The circuit is already on screen, so only the state is confirmed. Going on would park the
    // view and fetch it straight back.
    if (Ansicht && &Ansicht->Platine() == S) {
        AktSchaltung = S;
        S->Sichtbar = true;
        return;
    }
    bool neu = false;
    if (Ansicht) {
        TPlatine& alt = Ansicht->Platine();
        // The scroll position has to be read while the old view is still in the scroll box,
        // because the bars belong to the box and follow whichever widget it holds.
        alt.ScrollPos = QPoint(PlatineScrollbox->horizontalScrollBar()->value(),
                               PlatineScrollbox->verticalScrollBar()->value());
        alt.Sichtbar = false;
        // One zoom entry is kept per circuit: an existing entry is overwritten, otherwise one is
        // added.
        auto z = std::find_if(fAnsichtZoom.begin(), fAnsichtZoom.end(), [&alt](const auto& e) { return e.first == &alt; });
        if (z == fAnsichtZoom.end())
            fAnsichtZoom.emplace_back(&alt, Ansicht->Zoom());
        else
            z->second = Ansicht->Zoom();
        // Taken out of the scroll box it has no parent; kept hidden until its circuit shows again.
        PlatineScrollbox->takeWidget();
        Ansicht->hide();
        fAnsichten.emplace_back(&alt, Ansicht);
        Ansicht = nullptr;
    }
    auto it = std::find_if(fAnsichten.begin(), fAnsichten.end(), [S](const auto& e) { return e.first == S; });
    if (it != fAnsichten.end()) {
        Ansicht = it->second;
        // A view is either the shown one in Ansicht or a parked one in fAnsichten, not both.
        // Leaving the entry in place would make AnsichtenFreigeben delete the same view twice.
        fAnsichten.erase(it);
    } else {
        Ansicht = new TPlatinenAnsicht(*S);
        neu = true;
    }
    PlatineScrollbox->setWidget(Ansicht);
    Ansicht->show();
    AktSchaltung = S;
    S->Sichtbar = true;
    if (SimLaeuft)
        Ansicht->setCursor(Qt::CrossCursor);
    if (neu) {
        // A new view has no scroll position worth restoring, so it is fitted to its objects. A
        // parked view goes back to where it was left, which is possible only after setWidget has
        // given the bars their range again.
        Ansicht->ZoomObjects(false);
    } else {
        PlatineScrollbox->horizontalScrollBar()->setValue(S->ScrollPos.x());
        PlatineScrollbox->verticalScrollBar()->setValue(S->ScrollPos.y());
    }
}

void TForm1::MakroFensterOeffnen(TMakro* M)
{
    if (!M || !M->Schaltung)
        return;
    TPlatine* innen = M->Schaltung;
    const auto it = std::find(SchaltungsListe.begin(), SchaltungsListe.end(), innen);
    if (it != SchaltungsListe.end()) {
        // The position in SchaltungsListe is also the tab index. Whoever inserts or removes in one
        // has to do the same in the other.
        TabSet->setCurrentIndex(int(it - SchaltungsListe.begin()));
        return;
    }
    innen->AllesMarkieren(false);
    if (SimLaeuft && !CompiledFlag) {
        // Locked like the others until the run ends.
        fLaufEditModes.emplace_back(innen, int(innen->EditMode));
        innen->EditMode = emZoom;
    }
    // A window opened anew shows all of its circuit.
    std::erase_if(fAnsichtZoom, [innen](const auto& e) { return e.first == innen; });
    SchaltungsListe.push_back(innen);
    M->OnNeuerName = [this](TMakro* m) { MakroUmbenannt(m); };
    {
        const QSignalBlocker sperre(TabSet);
        TabSet->addTab(QStringLiteral(" ") + QString(M->Name) + QStringLiteral(" "));
    }
    // This is what shows the circuit: the index change calls TabSetChange, which looks the circuit
    // up in SchaltungsListe. The circuit therefore had to be appended before.
    TabSet->setCurrentIndex(TabSet->count() - 1);
}

void TForm1::TabSetChange(int Index)
{
    // The tab bar reports -1 when it has no current tab, and an index beyond the list has no
    // circuit to show.
    if (Index < 0 || size_t(Index) >= SchaltungsListe.size())
        return;
    TPlatine* s = SchaltungsListe[size_t(Index)];
    // A pin picked for measuring belongs to the circuit being left, so it is dropped with every
    // change of tab.
    MeterPin = nullptr;
    SchaltungZeigen(s);
    TMakro* m = s->BenutztVonMakro;
    // A macro with its own designer gets that one; the main circuit, and a macro without one, get
    // the main designer.
    AktDesigner = m && m->Designer ? AlsDesign(m->Designer) : HauptDesigner.data();
    if (Frontplatte && AktDesigner) {
        Frontplatte->AktiviereDesigner(AktDesigner);
        Frontplatte->NewToolPanel->setVisible(AktDesigner == Frontplatte->MainModul);
        // Activating a designer comes first, then editing is switched off again, so changing tabs
        // during a run does not open the front panel for editing.
        if (SimLaeuft)
            Frontplatte->SetEditMode(false, Frontplatte->MainModul);
    }
    WerkzeugeAktualisieren();
    if (!SimLaeuft)
        ToolButton3->setEnabled(Index == 0);
}

void TForm1::Makrofensterschliessen1Click()
{
    const int i = TabSet->currentIndex();
    if (i <= 0 || size_t(i) >= SchaltungsListe.size())
        return;
    TPlatine* weg = SchaltungsListe[size_t(i)];
    // The last tab gives way to the one before it, any other to the one after it.
    TabSet->setCurrentIndex(i == TabSet->count() - 1 ? i - 1 : i + 1);
    SchaltungsListe.erase(SchaltungsListe.begin() + i);
    {
        // The circuit on screen stays the same and only its index may move down, so TabSetChange
        // has nothing to do here.
        const QSignalBlocker sperre(TabSet);
        TabSet->removeTab(i);
    }
    auto it = std::find_if(fAnsichten.begin(), fAnsichten.end(), [weg](const auto& e) { return e.first == weg; });
    if (it != fAnsichten.end()) {
        delete it->second;
        fAnsichten.erase(it);
    }
    weg->Sichtbar = false;
    // Closed during a run: it gets back the mode it had before.
    for (auto m = fLaufEditModes.begin(); m != fLaufEditModes.end(); ++m)
        if (m->first == weg) {
            weg->EditMode = TEditMode(m->second);
            // Erasing invalidates the iterator, so the loop has to end at once. Removing the entry
            // also keeps this mode from being applied a second time.
            fLaufEditModes.erase(m);
            break;
        }
    if (!SimLaeuft)
        ToolButton3->setEnabled(TabSet->currentIndex() == 0);
}

void TForm1::Naechstes1Click()
{
    if (TabSet->count() < 2)
        return;
    // Wraps around at the end: with three tabs and index 2, (2 + 1) % 3 gives 0, the main circuit.
    TabSet->setCurrentIndex((TabSet->currentIndex() + 1) % TabSet->count());
}

void TForm1::MakroUmbenannt(TMakro* M)
{
    if (AktSchaltung)
        AktSchaltung->Invalidate();
    // A macro can be renamed while its window is not open; then it has no tab and only the repaint
    // remains.
    const auto it = std::find(SchaltungsListe.begin(), SchaltungsListe.end(), M->Schaltung);
    if (it != SchaltungsListe.end())
        TabSet->setTabText(int(it - SchaltungsListe.begin()), QStringLiteral(" ") + QString(M->Name) + QStringLiteral(" "));
}

// Removes every reference this window holds to a circuit that is going away: tab, views, zoom,
// saved mode and current circuit. It has to run while S still exists, since the view shown is
// asked for its circuit and SchaltungZeigen writes to the one it leaves.
void TForm1::SchaltungsFensterEntfernen(TPlatine* S)
{
    if (!S)
        return;
    if (MeterPin)
        MeterPin = nullptr;
    // The circuit shown goes: the main circuit shows instead.
    if (Ansicht && &Ansicht->Platine() == S && HauptSchaltung && S != HauptSchaltung) {
        // The signal is blocked and TabSetChange called by hand, so the change happens exactly
        // once, even if the index was already 0 and the tab bar would have reported nothing.
        const QSignalBlocker sperre(TabSet);
        TabSet->setCurrentIndex(0);
        TabSetChange(0);
    }
    // Runs backwards so that erasing does not shift entries still to be visited, and stops before
    // index 0: with three entries it visits 2 and 1. The main circuit thus keeps its tab.
    for (size_t i = SchaltungsListe.size(); i-- > 1;) {
        if (SchaltungsListe[i] != S)
            continue;
        SchaltungsListe.erase(SchaltungsListe.begin() + std::ptrdiff_t(i));
        if (TabSet && int(i) < TabSet->count()) {
            const QSignalBlocker sperre(TabSet);
            TabSet->removeTab(int(i));
        }
    }
    for (auto it = fAnsichten.begin(); it != fAnsichten.end();) {
        if (it->first == S) {
            delete it->second;
            it = fAnsichten.erase(it);
        } else {
            ++it;
        }
    }
    // These lists are keyed by address. An entry left behind could be taken for that of a new
    // circuit created later at the same address.
    std::erase_if(fAnsichtZoom, [S](const auto& e) { return e.first == S; });
    std::erase_if(fLaufEditModes, [S](const auto& e) { return e.first == S; });
    if (AktSchaltung == S)
        AktSchaltung = HauptSchaltung;
}

// Deletes the parked views and the one shown, but not the circuits. Ansicht becomes null, so the
// next SchaltungZeigen skips the parking step and builds a new view.
void TForm1::AnsichtenFreigeben()
{
    for (auto& [s, v] : fAnsichten)
        delete v;
    fAnsichten.clear();
    fAnsichtZoom.clear();
    delete Ansicht;
    Ansicht = nullptr;
}

// --- keys ---

bool TForm1::TasteGedrueckt(int Taste, Qt::KeyboardModifiers Modifiers)
{
    const BearbeitenTaste t = bearbeitenTaste(Taste, Modifiers);
    if (t == btKeine)
        return false;
    if (TasteNochGedrueckt)
        return true; // a held Ctrl combination acts once
    // Only Ctrl combinations set the latch, so holding Delete or a function key can repeat. While
    // it is set, other command keys are swallowed too. Any real key release clears it: with Ctrl
    // held, letting go of C is enough for Ctrl+V to work.
    if (Modifiers & Qt::ControlModifier)
        TasteNochGedrueckt = true;
    // Commands that change the circuit wait for the end of a run, like their menu items.
    const bool aendert = t == btLoeschen || t == btDuplizieren || t == btEinfuegen || t == btAusschneiden;
    if (SimLaeuft && aendert)
        return true;
    switch (t) {
    case btStop:
        // Escape acts only while a run is active or starting; otherwise the key is used up without
        // effect.
        if (LaufOderStart()) {
            SB_StopClick();
            SB_Stop->setChecked(true);
        }
        break;
    case btLoeschen: Loeschen1Click(); break;
    case btHilfe: HilfeClick(); break;
    case btStart:
        if (!SimLaeuft)
            StarteLauf();
        break;
    case btFrontplatte: FrontplatteAnzeigen(); break;
    case btNaechstes: Naechstes1Click(); break;
    case btAlles: Allesauswaehlen1Click(); break;
    case btKopieren: Kopieren1Click(); break;
    case btDuplizieren: Duplizieren1Click(); break;
    case btEinfuegen: Einfuegen1Click(); break;
    case btAusschneiden: Ausschneiden1Click(); break;
    case btMakroZu: Makrofensterschliessen1Click(); break;
    case btKeine: break;
    }
    return true;
}

// Called for events of other objects as well. True stops the event, false lets it continue to its
// receiver, so everything not meant for this window has to leave with false.
bool TForm1::BearbeitenEreignis(QObject* o, QEvent* e)
{
    const QEvent::Type typ = e->type();
    if (typ == QEvent::WindowDeactivate && o == this) {
        TasteNochGedrueckt = false; // its release went to another window
        return false;
    }
    // The hint option governs the bill of materials window as well as this one.
    if (typ == QEvent::ToolTip && !fHinweiseZeigen)
        if (auto* w = qobject_cast<QWidget*>(o); w && qobject_cast<TSList*>(w->window()))
            return true;
    if (typ != QEvent::ShortcutOverride && typ != QEvent::KeyPress && typ != QEvent::KeyRelease)
        return false;
    auto* w = qobject_cast<QWidget*>(o);
    // Keys pressed in other windows, such as the front panel or a dialog, stay with them.
    if (!w || w->window() != this)
        return false;
    auto* k = static_cast<QKeyEvent*>(e);
    if (typ == QEvent::KeyRelease) {
        // Some platforms send release events while a key is merely held and repeating. Counting
        // those would clear the latch and let a held Ctrl+V paste again and again.
        if (!k->isAutoRepeat())
            TasteNochGedrueckt = false;
        return false;
    }
    const BearbeitenTaste taste = bearbeitenTaste(k->key(), k->modifiers());
    if (QApplication::activeWindow() != this || taste == btKeine)
        return false;
    // A text field being typed in keeps its own editing keys.
    if (bearbeitenTextTaste(taste) && bearbeitenTextFeld(QApplication::focusWidget()))
        return false;
    if (typ == QEvent::ShortcutOverride) {
        // Ours, not the menu shortcut's: it comes back as a key press.
        e->accept();
        return true;
    }
    // Reached only for the real key press, so a key that first arrived as a ShortcutOverride runs
    // its command once.
    return TasteGedrueckt(k->key(), k->modifiers());
}
