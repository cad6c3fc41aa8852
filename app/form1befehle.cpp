// The main window's smaller commands and the binding of every menu item and button to its
// handler (see form1befehle.h).

#include "app/form1befehle.h"

#include "app/einstellungen.h"
#include "app/form1.h"
#include "app/form1druck.h"
#include "app/hardwaredlg.h"
#include "app/objektliste.h"
#include "base/dateifehler.h"
#include "base/publics.h"
#include "base/translate.h"
#include "core/bthardware.h"
#include "core/makro.h"
#include "core/platine.h"
#include "core/ui/bibo.h"
#include "core/ui/platinenansicht.h"
#include "hardware/iointerface.h"
#include "hardware/ui/scrollboxex.h"
#include "panel/design.h"
#include "panel/frontplatte.h"
#include "panel/hintbox.h"
#include "platform/inifile.h"
#include "platform/library.h"

#include <QAction>
#include <QCursor>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
#include <QTemporaryDir>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrl>
#include <QWheelEvent>

#include <functional>

// Connects the main window's menu items, tool buttons and palette menu to the functions below,
// which mostly check a precondition and then hand the work to the circuit, its view, the panel
// window or a dialog. form1BefehleEinrichten looks the actions up by object name and binds them,
// so a renamed action silently loses its handler. The handlers keep a reference to the window and
// test the circuit or panel pointers when they run, because these can be absent. Deleting a macro
// takes two steps: form1PopupBibo records the macro under the last click, and form1MakroLoeschen
// later works from that record.
static void befehleBilderLaden()
{
    // The tool bar's pictures live in a static library: their resource is registered by hand.
    Q_INIT_RESOURCE(werkzeuge);
}

namespace {

// Searches the menu bar's whole object tree, so items in submenus are found too. The result is
// null for an unknown name, which befehleBinden and form1FrontplatteMenue both accept.
QAction* befehleMenuePunkt(TForm1& F, const char* Name)
{
    return F.menuBar()->findChild<QAction*>(QString::fromLatin1(Name));
}

// Looks only at the actions placed on the tool bar itself and compares object names. Both the
// pictures and the handlers depend on it, so an action needs its object name before the first
// lookup.
QAction* befehleWerkzeug(TForm1& F, const char* Name)
{
    for (QAction* a : F.ToolBar1->actions())
        if (a->objectName() == QLatin1String(Name))
            return a;
    return nullptr;
}

// Binds Handler as the action's one handler. Freigeben: enabled now (the others follow the
// selection through the edit host).
void befehleBinden(TForm1& F, QAction* a, std::function<void()> Handler, bool Freigeben = true)
{
    if (!a)
        return;
    // Existing receivers of triggered go first, otherwise one click would run the old handler and
    // the new one. This also removes connections made elsewhere.
    QObject::disconnect(a, &QAction::triggered, nullptr, nullptr);
    // With F as the context object Qt drops the connection when the window is destroyed, so the
    // reference captured in a handler is not used after that.
    QObject::connect(a, &QAction::triggered, &F, [h = std::move(Handler)] { h(); });
    if (Freigeben)
        a->setEnabled(true);
}

// Null without a panel window; callers can test this one result before they touch Frontplatte.
TDesign* befehleHauptflaeche()
{
    return Frontplatte ? Frontplatte->MainModul : nullptr;
}

// The macro that the delete item names, set when the palette menu opened over it: its palette
// name and its file, copied, since the palette's entries go whenever a page is loaded.
struct BefehleLoeschMakro {
    QString BiboName;
    QString Datei;
};
// A single record for the whole program, returned by reference so that form1PopupBibo can fill it
// and form1MakroLoeschen can empty it.
BefehleLoeschMakro& befehleLoeschMakro()
{
    static BefehleLoeschMakro m;
    return m;
}

} // namespace

// The menu bar, the tool bar, SB_Status and MakroPathEdit must exist by now. PopupBibo and Del1
// come from BiboErzeugen, so that has to run earlier or the palette part is skipped.
void form1BefehleEinrichten(TForm1& F)
{
    befehleBilderLaden();

    // The tool bar's pictures, by the order of the picture list.
    static const struct {
        const char* Knopf;
        const char* Bild;
    } bilder[] = {
        {"ToolButton1", "NEU"},          {"ToolButton2", "OPEN"},           {"ToolButton3", "SAVE"},
        {"ToolButton4", "PRINT"},        {"ToolButton6", "CUT"},            {"ToolButton7", "COPY"},
        {"ToolButton8", "PASTE"},        {"ToolButton12", "DUPLIZ"},        {"ToolButton9", "DELETE"},
        {"ToolButton15", "TEXT"},        {"SB_Raster", "RASTER"},           {"ToolButton17", "SLIST"},
        {"tb_ZoomPlus", "ZOOMPLUS"},     {"tb_ZoomMinus", "ZOOMMINUS"},     {"tb_ZoomAll", "ZOOMALL"},
        {"tb_ZoomObjects", "ZOOMOBJECTS"}, {"tb_ZoomMarked", "ZOOMMARKED"}, {"tb_Compile", "COMPILE"},
        {"tb_Config", "CONFIGURE"},      {"tb_ConfigHW", "CONFIGUREHW"},    {"tb_Frontplatte", "FPL"},
    };
    // The picture and handler lookups go by object name, so the name is set before the loop;
    // without it this button could be passed over.
    if (F.tb_Compile)
        F.tb_Compile->setObjectName(QStringLiteral("tb_Compile"));
    // A button that is not on the tool bar is skipped. For example, ToolButton1 with "NEU" gets
    // the icon ":/werkzeuge/NEU".
    for (const auto& b : bilder)
        if (QAction* a = befehleWerkzeug(F, b.Knopf))
            a->setIcon(QIcon(QStringLiteral(":/werkzeuge/") + QLatin1String(b.Bild)));

    // Menu items.
    const auto menue = [&F](const char* Name, std::function<void()> Handler) {
        befehleBinden(F, befehleMenuePunkt(F, Name), std::move(Handler));
    };
    menue("Beispiele1", [&F] { form1Beispiele(F); });
    menue("Aufrumen1", [&F] { form1Aufraeumen(F); });
    menue("Eigenschaften1", [] {
        if (Frontplatte)
            Frontplatte->SetupBtnClick();
    });
    menue("NeueFrontplatteerzeugen1", [&F] { form1NeueFrontplatte(F); });
    menue("Lschen3", [&F] { form1FrontplatteLoeschen(F); });
    menue("Drucken2", [] {
        if (Frontplatte)
            Frontplatte->PrintBtnClick();
    });
    menue("Zwischenablage1", [] {
        if (Frontplatte)
            Frontplatte->CopyBtnClick();
    });
    menue("Anwendung1", [&F] { form1Objektbaum(F); });
    menue("Hardware2", [&F] { form1Hardwareverbindungen(F); });
    menue("UntersttzeHardware1", [&F] { form1HardwareListe(F); });
    menue("InternetForum1", [&F] { form1Forum(F); });
    // The state is worked out on aboutToShow, just before the menu appears, so it need not be kept
    // up to date when tabs change.
    for (QMenu* m : F.menuBar()->findChildren<QMenu*>())
        if (m->objectName() == QLatin1String("Frontplatte1"))
            QObject::connect(m, &QMenu::aboutToShow, &F, [&F] { form1FrontplatteMenue(F); });

    // Tool buttons that the edit host did not bind.
    befehleBinden(F, befehleWerkzeug(F, "tb_ZoomPlus"), [&F] { form1ZoomPlus(F); });
    befehleBinden(F, befehleWerkzeug(F, "tb_ZoomMinus"), [&F] { form1ZoomMinus(F); });
    befehleBinden(F, befehleWerkzeug(F, "tb_ZoomAll"), [&F] { F.Ansicht->ZoomAll(); });
    // False leaves the enabled state as it is: this command and the next one depend on the
    // selection.
    befehleBinden(F, befehleWerkzeug(F, "tb_ZoomObjects"), [&F] { F.Ansicht->ZoomObjects(false); }, false);
    befehleBinden(F, befehleWerkzeug(F, "tb_ZoomMarked"), [&F] { F.Ansicht->ZoomObjects(true); }, false);
    befehleBinden(F, befehleWerkzeug(F, "tb_Frontplatte"), [] {
        if (Frontplatte)
            Frontplatte->SetupBtnClick();
    });
    befehleBinden(F, befehleWerkzeug(F, "tb_Config"), [&F] { form1Objektbaum(F); });
    befehleBinden(F, befehleWerkzeug(F, "tb_ConfigHW"), [&F] { form1Hardwareverbindungen(F); });
    // Buttons beside the circuit.
    QObject::connect(F.SB_Status, &QToolButton::clicked, &F, [&F] {
        if (!F.HauptSchaltung)
            return;
        // A checkable button has already toggled when clicked arrives, so this is the new state.
        const bool an = F.SB_Status->isChecked();
        F.HauptSchaltung->WillstePinStatus = an;
        F.HauptSchaltung->PinStatusAnzeigen(an);
        if (Frontplatte && Frontplatte->isVisible())
            Frontplatte->raise();
    });

    // Palette: the delete item and the macro folder.
    if (F.PopupBibo) {
        // Runs before the menu is drawn, so the delete item has its text and visibility in time.
        QObject::connect(F.PopupBibo, &QMenu::aboutToShow, &F, [&F] { form1PopupBibo(F); });
        befehleBinden(F, F.Del1, [&F] { form1MakroLoeschen(F); });
        F.Del1->setVisible(false);
    }
    // textEdited reports typing only. MakroClick sets this text by code, and with textChanged that
    // would lead back into the handler.
    QObject::connect(F.MakroPathEdit, &QLineEdit::textEdited, &F, [&F] { form1MakroPfadGeaendert(F); });
}

// Needs the panel window and does nothing without it. Both handlers assign a single callback, so a
// repeated call replaces them instead of adding a second pair.
void form1FrontplattenAnfragen(TForm1& F)
{
    if (!Frontplatte)
        return;
    // The front-panel window's requests for the hardware and the object tree dialogs.
    Frontplatte->OnRequestHardwareDialog = [&F](TFrontplatte*) {
        if (!F.HauptSchaltung)
            return;
        // The simulation is stopped before the dialog opens, and RReset follows once it has
        // closed, whether it was accepted or cancelled.
        F.HauptSchaltung->SimulationStop();
        form1Hardwareverbindungen(F);
        F.HauptSchaltung->RReset();
    };
    Frontplatte->OnRequestInternalDialog = [&F](TFrontplatte*) {
        if (!F.HauptSchaltung)
            return;
        // The name is fetched once, so the standby file written before the dialog and the one
        // loaded after it belong to the same name.
        const QString datei = F.AktDatei();
        F.SaveStandbyFile(datei);
        F.HauptSchaltung->SimulationStop();
        form1Objektbaum(F);
        F.HauptSchaltung->RReset();
        F.LoadStandbyFile(datei);
    };
}

// --- front panel ---

void form1FrontplatteMenue(TForm1& F)
{
    // Without a panel window both flags are false, and the three items are disabled rather than
    // left in their last state.
    const bool haupt = Frontplatte && Frontplatte->AktiverDesigner == Frontplatte->MainModul;
    const bool mehrere = Frontplatte && Frontplatte->TabCount() > 1;
    for (const char* n : {"NeueFrontplatteerzeugen1", "Eigenschaften1"})
        if (QAction* a = befehleMenuePunkt(F, n))
            a->setEnabled(haupt);
    if (QAction* a = befehleMenuePunkt(F, "Lschen3"))
        a->setEnabled(mehrere);
}

void form1NeueFrontplatte(TForm1& F)
{
    if (!befehleHauptflaeche())
        return;
    // Name, tab, moving the selection and showing the new page are the panel window's.
    Frontplatte->NeueFrontplatte1Click();
    F.FrontplatteAnzeigen();
}

void form1FrontplatteLoeschen(TForm1&)
{
    // The tab count is tested again here because the menu item's state is only refreshed when its
    // menu opens.
    if (Frontplatte && Frontplatte->TabCount() > 1)
        Frontplatte->Lschen1Click();
}

// --- view ---

static void befehleZoomStufe(TForm1& F, bool Plus)
{
    // About the centre of the visible part of the circuit.
    const QWidget* v = F.PlatineScrollbox->viewport();
    // The middle of the viewport is used since no mouse position belongs to a button click: a
    // viewport of 800 by 600 gives the point (400, 300), which PlatinenPos converts.
    const QPoint p = F.Ansicht->PlatinenPos(QPoint(v->width() / 2, v->height() / 2));
    if (Plus)
        F.Ansicht->ZoomToolPlus(p);
    else
        F.Ansicht->ZoomToolMinus(p);
}

void form1ZoomPlus(TForm1& F)
{
    befehleZoomStufe(F, true);
}

void form1ZoomMinus(TForm1& F)
{
    befehleZoomStufe(F, false);
}

// Sorts the event by the area its receiver lies in. False means that the event is none of this
// function's business and the caller should let it run on.
bool form1MausRad(TForm1& F, QObject* Empfaenger, QWheelEvent* e)
{
    auto* w = qobject_cast<QWidget*>(Empfaenger);
    // Widgets of other windows, such as dialogs, keep their own wheel behaviour.
    if (!w || w->window() != &F || !F.AktSchaltung)
        return false;
    const int d = e->angleDelta().y();
    QWidget* bibo = F.findChild<QWidget*>(QStringLiteral("P_Bibo"));
    QWidget* schaltung = F.findChild<QWidget*>(QStringLiteral("Panel4"));
    // isAncestorOf does not count the widget itself, hence the extra comparison.
    if (schaltung && (w == schaltung || schaltung->isAncestorOf(w))) {
        const TEditMode m = F.AktSchaltung->EditMode;
        // In the other edit modes nothing zooms, yet the event still counts as taken, so the
        // scroll box does not move the circuit instead.
        if (d != 0 && (m == emZoom || m == emStandard)) {
            // The receiver may be a nested child with its own coordinates, so the position goes
            // through the screen into those of the view.
            const QPoint p = F.Ansicht->mapFromGlobal(e->globalPosition().toPoint());
            F.Ansicht->WheelZoom(d > 0, p);
        }
        return true;
    }
    if (bibo && (w == bibo || bibo->isAncestorOf(w))) {
        if (d == 0)
            return true;
        if (e->buttons() & Qt::MiddleButton) {
            // Turning the wheel up goes to the previous page, turning it down to the next.
            if (d > 0)
                F.sb_BiboMinusClick();
            else
                F.sb_BiboPlusClick();
        } else {
            QScrollBar* s = F.SB_Bibliothek->verticalScrollBar();
            // A tenth of the scroll range, not of the visible height: a range from 0 to 850 moves
            // by 85 per event. The scroll bar itself limits the new value at both ends.
            const int zehntel = (s->maximum() - s->minimum()) / 10;
            s->setValue(s->value() + (d > 0 ? -zehntel : zehntel));
        }
        return true;
    }
    return false;
}

// --- hint box ---

QPoint form1HinweisPlatz(QPoint Maus, QSize Box, int FensterBreite)
{
    int x = Maus.x();
    // With a window 800 wide, a box of 200 by 40 and the mouse at (700, 300), the right edge would
    // be at 900, beyond 790, so x becomes 590 and y becomes 300 - 40 - 5 = 255. With the mouse at
    // x = 500 the edge is at 700 and x stays.
    if (x + Box.width() > FensterBreite - 10)
        x = FensterBreite - 10 - Box.width();
    return {x, Maus.y() - Box.height() - 5};
}

void form1HinweisText(TForm1& F, const QString& Text)
{
    THintBox* box = F.HintBox;
    if (!box)
        return;
    if (Text.isEmpty()) {
        box->hide();
        return;
    }
    // An unchanged text only moves the box, which spares hiding and repainting it while the mouse
    // travels over the same element.
    if (Text != box->Text()) {
        box->hide();
        box->SetText(Text);
        box->repaint();
    }
    const QPoint maus = F.mapFromGlobal(QCursor::pos());
    // The size is read after SetText, because the place depends on the box as it is for the new
    // text.
    const QPoint platz = form1HinweisPlatz(maus, box->size(), F.width());
    QWidget* eltern = box->parentWidget();
    // The place is in main-window coordinates, but move expects those of the parent; mapFrom
    // converts them and needs the parent to lie inside F.
    box->move(eltern ? eltern->mapFrom(&F, platz) : platz);
    box->show();
    box->raise();
}

// --- palette, macros, examples ---

void form1PopupBibo(TForm1& F)
{
    if (!F.Del1)
        return;
    TMakro* m = F.Bibo ? F.Bibo->MakroBauteil : nullptr;
    if (!m) {
        F.Del1->setVisible(false);
        return;
    }
    const QString hinweis = SprachText("Makro löschen: ", "Delete macro: ", "Effacer macro: ");
    F.Del1->setToolTip(hinweis);
    F.Del1->setText(hinweis + m->BiboName());
    F.Del1->setVisible(true);
    // Name and file are copied before the pointer is cleared. Clearing it makes the next opening
    // hide the item unless another macro has been clicked.
    befehleLoeschMakro() = {m->BiboName(), m->Filename};
    F.Bibo->MakroBauteil = nullptr;
}

void form1MakroLoeschen(TForm1& F)
{
    // Works on a copy, since the message box runs an event loop: the file deleted is then the one
    // named in the question.
    const BefehleLoeschMakro m = befehleLoeschMakro();
    // Empty when no macro has been recorded yet or the recorded one has already been deleted.
    if (m.Datei.isEmpty())
        return;
    QString name = m.BiboName;
    // Keeps what follows the last separator of either kind. In "Makros\Uhr" the backslash is at 6
    // and the slash gives -1, so the name starts at 7; with no separator -1 + 1 = 0 keeps the
    // whole name.
    name = name.mid(std::max(name.lastIndexOf(QLatin1Char('\\')), name.lastIndexOf(QLatin1Char('/'))) + 1);
    const QString text = SprachText("Möchten Sie das Makro ", "OK to delete macro ", "OK pour effacer la macro ") +
                         QLatin1Char('"') + name + QLatin1Char('"') +
                         SprachText(" wirklich löschen?", " ?", " ?");
    QMessageBox frage(QMessageBox::Question, SprachText("Makro löschen", "Delete macro", "Effacer macro"), text,
                      QMessageBox::Ok | QMessageBox::Cancel, &F);
    frage.setWindowModality(Qt::ApplicationModal);
    if (frage.exec() != QMessageBox::Ok)
        return;
    QFile::remove(m.Datei);
    // Emptied so that a further trigger stops at the check above. MakroClick then rebuilds the
    // page from what the folder holds.
    befehleLoeschMakro() = {};
    F.MakroClick();
}

void form1MakroPfadGeaendert(TForm1& F)
{
    const QString text = F.MakroPathEdit->text();
    // Runs on each edit, so a half-typed path is ignored until it names a folder. The edit is
    // visible on the macro page only: MakroClick shows it and BiboSeiteClick hides it.
    if (!F.MakroPathEdit->isVisible() || text.isEmpty() || !QFileInfo(text).isDir())
        return;
    // Stored as typed; MakroClick appends the closing slash that it needs for joining file names.
    F.MakroPfad = text;
    F.MakroPathEdit->setToolTip(text);
    F.MakroClick();
}

QString form1BeispielOrdner(const QString& ProgrammOrdner, int Sprache)
{
    static const char* const namen[] = {"Beispiele", "Examples", "Exemples"};
    const QDir dir(ProgrammOrdner);
    const QStringList da = dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    // A language number outside 0 to 2 counts as German.
    const int erste = Sprache >= 0 && Sprache < 3 ? Sprache : 0;
    for (int i = 0; i < 3; ++i) {
        // Starts at the language's own name and wraps around: language 2 tries "Exemples", then
        // "Beispiele", then "Examples".
        const QString gesucht = QString::fromLatin1(namen[(erste + i) % 3]);
        // Compares with the real directory entries, so the returned path has the spelling on disk,
        // which matters where file names are case-sensitive.
        for (const QString& d : da)
            if (d.compare(gesucht, Qt::CaseInsensitive) == 0)
                return dir.filePath(d);
    }
    return dir.path();
}

void form1Beispiele(TForm1& F)
{
    const QString datei = F.DateiWaehlen(TDateiDialogArt::Beispiele);
    if (!datei.isEmpty())
        F.LoadProjectFile(datei);
}

void form1Aufraeumen(TForm1& F)
{
    TPlatine* s = F.AktSchaltung;
    if (!s)
        return;
    // The earlier selection is cleared first, so it does not mix with the wires that the loop
    // selects.
    s->AllesMarkieren(false);
    // Each step selects one more loose wire; a finite sheet runs out of them.
    while (s->RedundanzEntfernen()) {
    }
    s->Invalidate();
}

// --- configuration ---

void form1Hardwareverbindungen(TForm1& F)
{
    if (!F.HauptSchaltung)
        return;
    // The sections travel in memory; the file behind them lives in a folder of our own.
    QTemporaryDir ordner;
    // Without the folder there is no place for the sections, so the reason is reported and the
    // dialog does not open.
    if (!ordner.isValid()) {
        F.Meldung(SprachText("Hardware", "Hardware", "Matériel"), TempOrdnerFehler(ordner));
        return;
    }
    // Declared after the folder and therefore destroyed before it, so the folder is removed only
    // when the file object is gone.
    platform::IniFile ini(ordner.filePath(QStringLiteral("TEMP.INI")));
    int32_t nummer = 1;
    WriteHardwareSettings(*F.HauptSchaltung, ini, nummer);
    THardware_Dlg& dlg = form1HardwareDlg(F);
    dlg.ReadGridFromIni(ini);
    dlg.setWindowFlag(Qt::WindowContextHelpButtonHint, !CompiledFlag);
    if (dlg.exec() == QDialog::Accepted) {
        // Only an accepted dialog writes its grid back; after a cancel the circuit's settings are
        // not read in again.
        dlg.WriteGridToIni(ini);
        // The counter is passed as a variable for writing, so it is set back to 1 to make reading
        // start at the same number.
        nummer = 1;
        ReadHardwareSettings(*F.HauptSchaltung, ini, nummer);
    }
}

void form1Objektbaum(TForm1& F)
{
    TObjektliste& d = form1Objektliste(F);
    // The dialog object is obtained from form1Objektliste and may hold an earlier tree, so that is
    // cleared before the circuit is set.
    d.VTree->clear();
    d.SetSchaltung(F.AktSchaltung);
    d.exec();
}

// --- help menu ---

THardwareListeErgebnis form1HardwareListe(TForm1& F, const QString& Bibliothek)
{
    QString pfad = Bibliothek;
    if (pfad.isEmpty())
        for (const QString& dir : platform::librarySearchDirs()) {
            const QString k = QDir(dir).filePath(QStringLiteral("DLL_Vorrak.so"));
            // Relative folders are passed over, so the current working directory has no say in
            // which library is loaded. The first folder that holds the file wins.
            if (QDir::isAbsolutePath(dir) && QFileInfo(k).isFile()) {
                pfad = k;
                break;
            }
        }
    const QString titel = SprachText("Unterstützte Hardware", "Supported hardware", "Soutien matériel");
    platform::SharedLibrary lib;
    // An empty path counts as a missing library and load is not tried.
    if (pfad.isEmpty() || !lib.load(pfad)) {
        F.Meldung(titel, SprachText("Die Bibliothek der Hardwareliste \"DLL_Vorrak.so\" fehlt im Programmordner.",
                                    "The hardware list library \"DLL_Vorrak.so\" is missing from the program folder.",
                                    "La bibliothèque de la liste du matériel \"DLL_Vorrak.so\" manque dans le dossier du programme."),
                  TMeldungsArt::Warnung);
        return THardwareListeErgebnis::KeineBibliothek;
    }
    using TShowVorrak = void (*)(bool, bool, bool, bool);
    // The signature is taken on trust from this type: it must match the library's function, as the
    // lookup goes by name alone.
    auto zeige = lib.function<TShowVorrak>("ShowVorrak");
    if (!zeige) {
        lib.unload();
        F.Meldung(titel, SprachText("Die Bibliothek \"%1\" hat keinen Einsprung ShowVorrak.",
                                    "The library \"%1\" has no entry ShowVorrak.",
                                    "La bibliothèque \"%1\" n'a pas de point d'entrée ShowVorrak.")
                             .arg(pfad),
                  TMeldungsArt::Warnung);
        return THardwareListeErgebnis::KeinEinsprung;
    }
    const TProgramm p = F.Programm;
    // At most one of the first three flags is true, since the program has one value; the fourth is
    // fixed at false.
    zeige(p == TProgramm::Vorrak, p == TProgramm::Programm0, p == TProgramm::Programm1, false);
    // Unloaded only after the call has returned; zeige points into the library and must not be
    // used from here on.
    lib.unload();
    return THardwareListeErgebnis::Gezeigt;
}

QString form1ForumAdresse(const platform::IniFile& Einstellungen)
{
    // The default applies when the entry is missing. An entry that is present but blank is trimmed
    // to nothing and fails the host check below.
    const QString text = Einstellungen.readString(QStringLiteral("Internet"), QStringLiteral("Forum"),
                                                  QStringLiteral("https://www.example.org/forum/"))
                             .trimmed();
    const QUrl url(text, QUrl::StrictMode);
    const QString schema = url.scheme().toLower();
    // A bare host name without a scheme fails here, as does an ftp address. The result is then
    // empty, which form1Forum takes as the sign to warn.
    if (!url.isValid() || url.host().isEmpty() || (schema != QLatin1String("http") && schema != QLatin1String("https")))
        return QString();
    return url.toString();
}

void form1Forum(TForm1& F)
{
    // Missing settings lead to the same warning as an unusable address, and no browser is opened.
    const QString adresse = F.TSIniFile ? form1ForumAdresse(*F.TSIniFile) : QString();
    if (adresse.isEmpty()) {
        F.Meldung(QStringLiteral("Internet Forum"),
                  SprachText("Die Forumsadresse in den Einstellungen ist keine http- oder https-Adresse.",
                             "The forum address in the settings is not an http or https address.",
                             "L'adresse du forum dans les paramètres n'est pas une adresse http ou https."),
                  TMeldungsArt::Warnung);
        return;
    }
    QDesktopServices::openUrl(QUrl(adresse));
}
