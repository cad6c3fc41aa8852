// The main window's controls: menus, tool bar, the buttons beside the circuit, the palette side
// and the circuit's scroll box, with their texts in the current language.

#include "app/form1.h"
#include "app/form1druck.h"
#include "app/iupdater.h"
#include "app/compilieren.h"
#include "core/platine.h"
#include "base/publics.h"
#include "base/translate.h"
#include "core/ui/platinenansicht.h"
#include "hardware/ui/scrollboxex.h"

#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QProgressBar>
#include <QScrollArea>
#include <QStyle>
#include <QTabBar>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// One caption in up to three languages, held as UTF-8 literals so that a call can write it in
// braces. A null entry and an empty one differ: null falls back to the German text, while ""
// counts as a text of its own and is shown as empty.
struct FensterText {
    const char* de;
    const char* en = nullptr; // nullptr: the German text stays
    const char* fr = nullptr;
};

// Picks the text when it is called and keeps no link to the control, so SprachIndex has to be set
// before the window is built. Index 1 is English, 2 is French, and any other value gives German.
// With index 1, {"&?"} has no English entry and yields "&?".
QString fensterText(const FensterText& t)
{
    if (SprachIndex == 1 && t.en)
        return QString::fromUtf8(t.en);
    if (SprachIndex == 2 && t.fr)
        return QString::fromUtf8(t.fr);
    return QString::fromUtf8(t.de);
}

// A command; one without a handler yet is shown disabled.
QAction* fensterPunkt(QMenu* m, const char* name, const FensterText& t, const QKeySequence& taste,
                      std::function<void()> handler)
{
    QAction* a = m->addAction(fensterText(t));
    // The object name is what later code finds the entry by, as SetzeSprache does with "Hardware2"
    // and "Anwendung1". Renaming one here without changing the lookup silently leaves its text as
    // it is.
    a->setObjectName(QString::fromLatin1(name));
    // An entry passed {} for the key has an empty sequence and gets no shortcut.
    if (!taste.isEmpty())
        a->setShortcut(taste);
    // The function is tested before it is moved into the lambda, which then owns it. The menu is
    // the connection's context, so the connection ends with the menu.
    if (handler)
        QObject::connect(a, &QAction::triggered, m, [h = std::move(handler)] { h(); });
    else
        a->setEnabled(false);
    // Returned for the callers that store the action in a member; the others drop it, and the menu
    // goes on owning it.
    return a;
}

// Makes one small flat button, owned by its parent widget. It connects nothing and joins no
// layout: the caller does both. With umschalten the button keeps a pressed state, which a click
// changes before the clicked signal is sent.
QToolButton* fensterKnopf(QWidget* eltern, const QString& text, const FensterText& hinweis, bool umschalten = false)
{
    auto* b = new QToolButton(eltern);
    b->setText(text);
    b->setToolTip(fensterText(hinweis));
    b->setCheckable(umschalten);
    b->setAutoRaise(true);
    // The fixed size makes a text such as "<<<" and an icon take the same space, so changing a
    // caption does not move the column.
    b->setFixedSize(27, 27);
    return b;
}

} // namespace

// Builds the window from the outside in: menus and tool bar first, then a row of three parts,
// namely the palette side, the button column and the circuit. HauptSchaltung must exist already,
// as the view is built on it, and so must the language, as the captions are read while the
// controls are made. LaufEinrichten comes later, since it uses the buttons made here.
void TForm1::ErzeugeFenster()
{
    setObjectName(QStringLiteral("Form1"));
    resize(1000, 700);
    ErzeugeMenue();
    ErzeugeToolbar();

    auto* mitte = new QWidget(this);
    auto* zeile = new QHBoxLayout(mitte);
    zeile->setContentsMargins(0, 0, 0, 0);
    zeile->setSpacing(0);

    // The palette side: its buttons, the palette's scroll box and the macro folder.
    auto* seite = new QWidget(mitte);
    seite->setObjectName(QStringLiteral("P_Bibo"));
    // The side has a fixed width and the button column takes what its buttons need. Only the
    // circuit's part is added to the row with a stretch, so it gets the width gained when the
    // window grows.
    seite->setFixedWidth(180);
    auto* seitenSpalte = new QVBoxLayout(seite);
    seitenSpalte->setContentsMargins(2, 2, 2, 2);
    seitenSpalte->setSpacing(2);
    auto* seitenKnoepfe = new QHBoxLayout;
    seitenKnoepfe->setSpacing(1);
    // The German tip is an empty string rather than null, so in German this button has no tip
    // instead of showing another language's.
    cb_NurText = fensterKnopf(seite, QStringLiteral("T"), {"", "Text only", "Texte seul"}, true);
    sb_BiboMinus = fensterKnopf(seite, QStringLiteral("<"), {"", "Previous page", "Page précédente"});
    sb_BiboPlus = fensterKnopf(seite, QStringLiteral(">"), {"", "Next page", "Page suivante"});
    SearchBtn = fensterKnopf(seite, QStringLiteral("?"),
                             {"Schnell finden...", "Quick find...", "Trouvaille rapide..."}, true);
    for (QToolButton* b : {cb_NurText, sb_BiboMinus, sb_BiboPlus, SearchBtn})
        seitenKnoepfe->addWidget(b);
    // The stretch takes the spare width, keeping the buttons together at the left.
    seitenKnoepfe->addStretch(1);
    seitenSpalte->addLayout(seitenKnoepfe);
    SB_Bibliothek = new QScrollArea(seite);
    SB_Bibliothek->setObjectName(QStringLiteral("SB_Bibliothek"));
    SB_Bibliothek->setBackgroundRole(QPalette::Base);
    // The stretch factor of 1 gives the palette all the height that the button row, the folder
    // line and the progress bar leave.
    seitenSpalte->addWidget(SB_Bibliothek, 1);
    MakroPathEdit = new QLineEdit(seite);
    MakroPathEdit->setReadOnly(true);
    seitenSpalte->addWidget(MakroPathEdit);
    ProgressBar1 = new QProgressBar(seite);
    ProgressBar1->setMaximumHeight(8);
    ProgressBar1->setTextVisible(false);
    // A hidden widget takes no room in the layout, so the bar costs no height until it is shown.
    ProgressBar1->hide();
    seitenSpalte->addWidget(ProgressBar1);
    zeile->addWidget(seite);
    SchnellsucheErzeugen();

    // The buttons at the left of the circuit.
    Panel7 = new QWidget(mitte);
    auto* knoepfe = new QVBoxLayout(Panel7);
    knoepfe->setContentsMargins(1, 2, 1, 2);
    knoepfe->setSpacing(1);
    QStyle* st = style();
    // The text is empty because the icon from the platform's style, set on the next line, is the
    // button's face.
    SB_Start = fensterKnopf(Panel7, QString(), {"Start (F9)", "Start (F9)", "Début (F9)"}, true);
    SB_Start->setIcon(st->standardIcon(QStyle::SP_MediaPlay));
    SB_Stop = fensterKnopf(Panel7, QString(), {"Stop (ESC)", "Stop (ESC)", "Fin (ESC)"}, true);
    SB_Stop->setIcon(st->standardIcon(QStyle::SP_MediaStop));
    SB_HILO = fensterKnopf(Panel7, QStringLiteral("HL"),
                           {"Leitungszustand anzeigen", "Show wire status", "Montrer état du fil"}, true);
    StandardBtn = fensterKnopf(Panel7, QStringLiteral("↖"), {"Standard", "Edit", "Editer"}, true);
    LineBtn = fensterKnopf(Panel7, QStringLiteral("┘"), {"Verbindungen", "Connect", "Connecter"}, true);
    ZoomBtn = fensterKnopf(Panel7, QStringLiteral("Z"), {"Zoom", "Zoom", "Zoom"}, true);
    SB_Front = fensterKnopf(Panel7, QStringLiteral("FP"),
                            {"Frontplatte anzeigen (F12)", "Show front panel", "Montrer panneau de contrôle"});
    SB_Status = fensterKnopf(Panel7, QStringLiteral("S"),
                             {"Bauteilzustand anzeigen", "Show pin status", "Montrer état de la broche"}, true);
    HintBtn = fensterKnopf(Panel7, QStringLiteral("i"),
                           {"Bauteilhinweise anzeigen", "Show component hints", "Montrer commentaire composant"}, true);
    CloseBibo = fensterKnopf(Panel7, QStringLiteral("<<<"),
                             {"Bibliothek ein-/ausblenden", "Hide/show library", "Fermer/ouvrir la librairie"});
    for (QToolButton* b : {SB_Start, SB_Stop, SB_HILO, StandardBtn, LineBtn, ZoomBtn, SB_Front, SB_Status, HintBtn, CloseBibo})
        knoepfe->addWidget(b);
    knoepfe->addStretch(1);
    // The state at rest: no run, and the standard mode chosen. The stop paths in the run control
    // bring Start and Stop back to the same pair.
    SB_Stop->setChecked(true);
    StandardBtn->setChecked(true);
    // Start and stop, and the three sheet modes, are each one group.
    for (QToolButton* b : {SB_Start, SB_Stop}) {
        // These handlers serve only until LaufEinrichten, which disconnects the clicked signal of
        // both buttons from this window and connects its own. Any other clicked connection from
        // these two buttons to the window made before that call is dropped with them.
        connect(b, &QToolButton::clicked, this, [this, b] {
            if (b == SB_Start && !SimLaeuft)
                StarteLauf();
            else if (b == SB_Stop && SimLaeuft)
                SB_StopClick();
            // The buttons show what is, not what was clicked.
            SB_Start->setChecked(SimLaeuft);
            // The click has already toggled the button by now. Pressing Stop with no run under way
            // unchecks it, and this line checks it again because SimLaeuft is false.
            SB_Stop->setChecked(!SimLaeuft);
        });
    }
    // Visibility is read again after the change, so the caption follows the real state: "<<<"
    // while the palette side is open, ">>>" once it is hidden. A run disables this button along
    // with the other editing controls.
    connect(CloseBibo, &QToolButton::clicked, this, [seite, this] {
        seite->setVisible(!seite->isVisible());
        CloseBibo->setText(seite->isVisible() ? QStringLiteral("<<<") : QStringLiteral(">>>"));
    });
    // Bound to toggled and not to clicked, so a change of the checked state from code reaches
    // BauteilHinweise too.
    connect(HintBtn, &QToolButton::toggled, this, [](bool an) { BauteilHinweise = an; });
    zeile->addWidget(Panel7);

    // The circuit: tabs of the open circuits over its scroll box.
    auto* schaltungsSeite = new QWidget(mitte);
    schaltungsSeite->setObjectName(QStringLiteral("Panel4"));
    auto* spalte = new QVBoxLayout(schaltungsSeite);
    spalte->setContentsMargins(0, 0, 0, 0);
    spalte->setSpacing(0);
    P_TabSet = new QWidget(schaltungsSeite);
    auto* tabZeile = new QHBoxLayout(P_TabSet);
    tabZeile->setContentsMargins(0, 0, 0, 0);
    TabSet = new QTabBar(P_TabSet);
    TabSet->setShape(QTabBar::RoundedNorth);
    // The first tab stands for the main circuit, the one the view below is created with.
    TabSet->addTab(SprachText(" Hauptschaltung ", " Main circuit ", " Circuit principal "));
    tabZeile->addWidget(TabSet);
    tabZeile->addStretch(1);
    spalte->addWidget(P_TabSet);
    PlatineScrollbox = new TScrollBoxEx(schaltungsSeite);
    PlatineScrollbox->setObjectName(QStringLiteral("PlatineScrollbox"));
    // Created without a parent and handed to the scroll box on the next line. The main circuit is
    // dereferenced here, so it must have been set before the window is built.
    Ansicht = new TPlatinenAnsicht(*HauptSchaltung);
    PlatineScrollbox->setWidget(Ansicht);
    spalte->addWidget(PlatineScrollbox, 1);
    zeile->addWidget(schaltungsSeite, 1);

    // The main window takes ownership of the central widget, and with it of the whole tree of
    // controls built above.
    setCentralWidget(mitte);
}

// Builds the menu bar from left to right, the order of the calls being the order on screen.
// Actions are kept in members where they have to be reached directly later, and the rest are found
// by object name. A run locks the menus by disabling the top-level entries of the bar, not the
// single commands.
void TForm1::ErzeugeMenue()
{
    QMenuBar* leiste = menuBar();
    const auto menue = [&](const char* name, const FensterText& t) {
        QMenu* m = leiste->addMenu(fensterText(t));
        m->setObjectName(QString::fromLatin1(name));
        return m;
    };
    const auto ctrl = [](int k) { return QKeySequence(Qt::CTRL | k); };

    Datei1 = menue("Datei1", {"&Datei", "&File", "&Fichier"});
    // Runs each time the menu is about to open, so Datei1Click can bring the entries up to date
    // before they are seen.
    connect(Datei1, &QMenu::aboutToShow, this, [this] { Datei1Click(); });
    DateiNeuBtn = fensterPunkt(Datei1, "DateiNeuBtn", {"&Neu", "&New", "&Nouveau"}, ctrl(Qt::Key_N), [this] { NewProject(); });
    ffnen2 = fensterPunkt(Datei1, "ffnen2", {"Ö&ffnen...", "&Open...", "&Ouvrir..."}, ctrl(Qt::Key_L), [this] { ffnen2Click(); });
    Speichern1 = fensterPunkt(Datei1, "Speichern1", {"&Speichern", "&Save", "&Sauvegarder"}, ctrl(Qt::Key_S),
                              [this] { Speichern1Click(); });
    // The empty braces in the key position mean no shortcut; the handler follows as the last
    // argument.
    Speichernals1 = fensterPunkt(Datei1, "Speichernals1", {"Speichern &unter..", "Save &as...", "Sauvegarder &comme..."}, {},
                                 [this] { Speichernals1Click(); });
    Datei1->addSeparator();
    // Here the last argument is an empty handler, so the entry is shown greyed. Its key stays
    // written beside it, but a disabled action does not react to that key.
    fensterPunkt(Datei1, "Beispiele1", {"&Beispiele...", "&Examples...", "&Exemples..."}, ctrl(Qt::Key_B), {});
    Datei1->addSeparator();
    Makroimportieren1 = fensterPunkt(Datei1, "Makroimportieren1", {"&Makro importieren...", "&Import macro...", "&Importer macro..."},
                                     ctrl(Qt::Key_J), [this] { Makroimportieren1Click(); });
    MakroSpeichern1 = fensterPunkt(Datei1, "MakroSpeichern1",
                                   {"Als Makro s&peichern...", "Save as &macro...", "Sauvegarder comme &macro..."},
                                   ctrl(Qt::Key_M), [this] { MakroSpeichern1Click(); });
    Datei1->addSeparator();
    Drucken1 = fensterPunkt(Datei1, "Drucken1", {"&Drucken...", "&Print...", "&Imprimer..."}, ctrl(Qt::Key_P),
                            [this] { form1Drucken(*this); });
    // This separator is held in a member because it is hidden and shown separately from the
    // compile entry it belongs to.
    N3 = Datei1->addSeparator();
    Compilieren = fensterPunkt(Datei1, "Compilieren", {"&Compilieren...", "&Compile...", "&Compiler..."}, {},
                              [this] { form1Compilieren(*this, false); });
    N3->setVisible(false);
    // The entry is built in full but starts hidden, as does its counterpart on the tool bar,
    // tb_Compile. Both call form1Compilieren with the same arguments.
    Compilieren->setVisible(false);
    Datei1->addSeparator();
    for (int i = 0; i < 4; ++i) {
        // Four places for recent files, created without a text. The array counts from 0, while the
        // object names and HistoryClick count from 1: i = 0 is "History1" and calls
        // HistoryClick(1), i = 3 is "History4" and calls HistoryClick(4).
        History[size_t(i)] = Datei1->addAction(QString());
        History[size_t(i)]->setObjectName(QStringLiteral("History%1").arg(i + 1));
        // The index is captured by value, since the loop variable is gone when the entry is
        // chosen.
        connect(History[size_t(i)], &QAction::triggered, this, [this, i] { HistoryClick(i + 1); });
    }
    HistoryTrenner = Datei1->addSeparator();
    // Quits by closing the window, so it takes the same path through the close event as the
    // window's own close button.
    Beenden1 = fensterPunkt(Datei1, "Beenden1", {"&Beenden", "&Quit", "&Quitter"}, {}, [this] { close(); });

    QMenu* bearbeiten = menue("Bearbeiten1", {"&Bearbeiten", "&Edit", "&Editer"});
    fensterPunkt(bearbeiten, "Ausschneiden1", {"A&usschneiden", "&Cut", "&Couper"}, ctrl(Qt::Key_X), {});
    fensterPunkt(bearbeiten, "Kopieren1", {"Kopieren", "&Copy", "&Copier"}, ctrl(Qt::Key_C), {});
    fensterPunkt(bearbeiten, "Einfgen1", {"&Einfügen", "&Paste", "&Coller"}, ctrl(Qt::Key_V), {});
    fensterPunkt(bearbeiten, "Duplizieren1", {"&Duplizieren", "&Duplicate", "&Dupliquer"}, ctrl(Qt::Key_D), {});
    // AktSchaltung is read when the command is chosen, not when the menu is built, so the command
    // acts on the circuit that is current at that moment. The other edit commands with a handler
    // do the same.
    fensterPunkt(bearbeiten, "Allesauswhlen1", {"&Alles auswählen", "&Select all", "&Tout sélectionner"}, ctrl(Qt::Key_A),
                 [this] { AktSchaltung->AllesMarkieren(true); });
    bearbeiten->addSeparator();
    fensterPunkt(bearbeiten, "Aufrumen1", {"Aufräumen", "&Clean up", "&Éclaircir"}, ctrl(Qt::Key_Delete), {});
    // Delete alone removes, while the entry above has Ctrl+Delete. The two differ only in the
    // modifier, so the sequences must stay distinct.
    fensterPunkt(bearbeiten, "Lschen1", {"&Löschen", "&Delete", "&Effacer"}, QKeySequence(Qt::Key_Delete),
                 [this] { AktSchaltung->OnDelete(); });
    bearbeiten->addSeparator();
    fensterPunkt(bearbeiten, "Nachvornesetzen1", {"Nach &vorne setzen", "&To front", "&Vers l´avant"},
                 QKeySequence(Qt::SHIFT | Qt::Key_PageUp), [this] { AktSchaltung->btBringToFront(); });
    fensterPunkt(bearbeiten, "Nachhintensetzen1", {"Nach &hinten setzen", "To &back", "Vers &l´arrière"},
                 QKeySequence(Qt::SHIFT | Qt::Key_PageDown), [this] { AktSchaltung->btSendToBack(); });

    QMenu* fp = menue("Frontplatte1", {"&Frontplatte", "&Front panel", "&Panneau de contrôle"});
    fensterPunkt(fp, "Eigenschaften1", {"&Eigenschaften...", "P&roperties...", "&Propriétés..."}, ctrl(Qt::Key_F), {});
    fp->addSeparator();
    fensterPunkt(fp, "NeueFrontplatteerzeugen1",
                 {"&Hinzufügen", "&Add new front panel", "&Ajouter nouveau panneau de contrôle"}, ctrl(Qt::Key_O), {});
    fp->addSeparator();
    fensterPunkt(fp, "Lschen3", {"&Löschen", "&Delete", "&Effacer"}, {}, {});
    fp->addSeparator();
    fensterPunkt(fp, "FPAnzeigen", {"&Anzeigen", "&Show", "&Montrer"}, QKeySequence(Qt::Key_F12), {});
    fensterPunkt(fp, "Drucken2", {"&Drucken...", "&Print...", "&Imprimer..."}, {}, {});
    fensterPunkt(fp, "Zwischenablage1", {"&Kopieren", "&Copy", "&Copier"}, {}, {});

    QMenu* konfig = menue("Konfiguration1", {"Konfiguration", "&Configuration", "&Configuration"});
    // Given in German only, as is the next entry: SetzeSprache finds both by name and writes the
    // translated word over this text.
    fensterPunkt(konfig, "Anwendung1", {"&Anwendung..."}, ctrl(Qt::Key_I), {});
    fensterPunkt(konfig, "Hardware2", {"&Hardware..."}, ctrl(Qt::Key_H), {});

    QMenu* optionen = menue("Optionen1", {"&Optionen", "&Options", "&Options"});
    fensterPunkt(optionen, "Raster", {"&Raster", "&Grid", "&Grille"}, ctrl(Qt::Key_G), {});
    fensterPunkt(optionen, "Hinweistexte", {"&Hinweistexte", "&Show hints", "&Montrer commentaires"}, {}, {});
    optionen->addSeparator();
    fensterPunkt(optionen, "Stueckliste", {"&Stückliste erstellen...", "&Components list...", "&Liste de composants..."}, {},
                 [this] { form1Stueckliste(*this); });

    QMenu* fenster = menue("Fenster1", {"&Fenster", "&Window", "&Fenêtre"});
    fensterPunkt(fenster, "naechstes1", {"&Nächstes", "&Next", "&Suivant"}, ctrl(Qt::Key_Tab), {});
    fensterPunkt(fenster, "Makrofensterschliessen1", {"Makro&fenster schliessen", "&Close macro", "&Fermer macro"},
                 ctrl(Qt::Key_F4), {});

    QMenu* hilfe = menue("Hilfe1", {"&?"});
    fensterPunkt(hilfe, "Index", {"&Hilfethemen...", "&Contents", "&Contenu"}, ctrl(Qt::Key_F1), {});
    fensterPunkt(hilfe, "UntersttzeHardware1", {"Unterstütze Har&dware...", "&Supported hardware...", "&Soutien matériel..."}, {}, {});
    hilfe->addSeparator();
    // The null English entry makes the German text stand in for English as well; only French has
    // its own wording.
    fensterPunkt(hilfe, "InternetUpdate1", {"Internet &Update...", nullptr, "&Mise à jour Internet..."}, {}, [this] { form1InternetUpdate(*this); });
    fensterPunkt(hilfe, "InternetForum1", {"Internet &Forum..."}, {}, {});
    hilfe->addSeparator();
    fensterPunkt(hilfe, "Info", {"I&nfo..."}, {}, [this] { form1Info(*this); });
}

// Builds the tool bar in display order: the commands, a spacer, then the speed box and the rate.
// The commands become tool buttons and the last two do not, and EditierElementeFreigeben relies on
// this: it locks only actions whose widget is a QToolButton, so speed and rate stay usable in a
// run.
void TForm1::ErzeugeToolbar()
{
    ToolBar1 = addToolBar(QStringLiteral("ToolBar1"));
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setMovable(false);
    ToolBar1->setIconSize(QSize(20, 20));
    // The tool bar's counterpart to fensterPunkt, with the same rule that an empty handler gives a
    // disabled command. The window itself is the connection's context here.
    const auto knopf = [this](const QIcon& icon, const QString& text, const FensterText& hinweis,
                              std::function<void()> handler) {
        QAction* a = ToolBar1->addAction(icon, text);
        a->setToolTip(fensterText(hinweis));
        if (handler)
            connect(a, &QAction::triggered, this, [h = std::move(handler)] { h(); });
        else
            a->setEnabled(false);
        return a;
    };
    const QIcon keins;
    // Each button is known by its name; its picture comes with the commands
    // (form1BefehleEinrichten), and its text stands in while there is none.
    const auto benannt = [](QAction* a, const char* name) {
        a->setObjectName(QString::fromLatin1(name));
        return a;
    };
    benannt(knopf(keins, QStringLiteral("Neu"), {"Neu", "New", "Nouveau"}, [this] { NewProject(); }), "ToolButton1");
    benannt(knopf(keins, QStringLiteral("Öffnen"), {"Öffnen", "Open", "Ouvrir"}, [this] { ffnen2Click(); }), "ToolButton2");
    // Kept in a member as well as named, so the save button can be reached without a search.
    ToolButton3 = benannt(knopf(keins, QStringLiteral("Speichern"), {"Speichern", "Save", "Sauvegarder"},
                                [this] { Speichern1Click(); }),
                          "ToolButton3");
    benannt(knopf(keins, QStringLiteral("Drucken"), {"Drucken", "Print", "Imprimer"}, [this] { form1Drucken(*this); }),
            "ToolButton4");
    ToolBar1->addSeparator();
    benannt(knopf(keins, QStringLiteral("Ausschneiden"), {"Ausschneiden", "Cut", "Couper"}, {}), "ToolButton6");
    benannt(knopf(keins, QStringLiteral("Kopieren"), {"Kopieren", "Copy", "Copier"}, {}), "ToolButton7");
    benannt(knopf(keins, QStringLiteral("Einfügen"), {"Einfügen", "Paste", "Coller"}, {}), "ToolButton8");
    benannt(knopf(keins, QStringLiteral("Duplizieren"), {"Duplizieren", "Duplicate", "Dupliquer"}, {}), "ToolButton12");
    benannt(knopf(keins, QStringLiteral("Löschen"), {"Löschen", "Delete", "Effacer"}, {}), "ToolButton9");
    ToolBar1->addSeparator();
    benannt(knopf(keins, QStringLiteral("Neuer Text"), {"Neuer Text", "Label", "Texte"}, {}), "ToolButton15");
    // The handler reads the member only when it runs, by which time the assignment is done. The
    // checked state has already changed when triggered is sent, so isChecked gives the new
    // setting, and the circuit is then redrawn with or without its grid.
    SB_Raster = benannt(knopf(keins, QStringLiteral("Raster"), {"Raster", "Grid", "Grille"}, [this] {
                            AktSchaltung->WillsteRaster = SB_Raster->isChecked();
                            AktSchaltung->Invalidate();
                        }),
                        "SB_Raster");
    // Needed for the handler above: an action that is not checkable always reports isChecked as
    // false.
    SB_Raster->setCheckable(true);
    benannt(knopf(keins, QStringLiteral("Stückliste"), {"Stückliste", "Components list", "Liste de composants"},
                  [this] { form1Stueckliste(*this); }),
            "ToolButton17");
    ToolBar1->addSeparator();
    // With both other entries null this tip is the same in every language, as is the next one.
    benannt(knopf(keins, QStringLiteral("Zoom +"), {"Zoom (plus)", nullptr, nullptr}, {}), "tb_ZoomPlus");
    benannt(knopf(keins, QStringLiteral("Zoom -"), {"Zoom (minus)", nullptr, nullptr}, {}), "tb_ZoomMinus");
    benannt(knopf(keins, QStringLiteral("Zoom"), {"Zoom (ganzer Arbeitsbereich)", "Zoom (page)", "Zoom (page)"}, {}),
            "tb_ZoomAll");
    benannt(knopf(keins, QStringLiteral("Zoom"), {"Zoom (alle Objekte)", "Zoom (objects)", "Zoom (objets)"}, {}),
            "tb_ZoomObjects");
    benannt(knopf(keins, QStringLiteral("Zoom"),
                  {"Zoom (alle markierten Objekte)", "Zoom (marked objects)", "Zoom (Objets sélectionnés)"}, {}),
            "tb_ZoomMarked");
    ToolBar1->addSeparator();
    // The empty tips of these three are placeholders. SetzeSprache finds the buttons by name and
    // puts in a tip composed of two translated words.
    benannt(knopf(keins, QStringLiteral("Frontplatte"), {""}, {}), "tb_Frontplatte");
    benannt(knopf(keins, QStringLiteral("Anwendung"), {""}, {}), "tb_Config");
    benannt(knopf(keins, QStringLiteral("Hardware"), {""}, {}), "tb_ConfigHW");
    ToolBar1->addSeparator();
    tb_Compile = knopf(keins, QStringLiteral("C"), {"Compilieren...", "Compile...", "Compiler..."},
                       [this] { form1Compilieren(*this, false); });
    // Hiding the action also hides its button on the bar.
    tb_Compile->setVisible(false);

    // The run's speed and the pass rate, right of the commands.
    auto* platz = new QWidget(ToolBar1);
    // An empty widget that expands sideways takes all the spare width and so pushes the speed box
    // and the rate to the right edge.
    platz->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    ToolBar1->addWidget(platz);
    cbSpeed = new QComboBox(ToolBar1);
    // The order of the two items is part of the logic: cbSpeedChange takes index 0 as the fast
    // mode, whatever the text says. Only French has its own words; every other language index
    // shows the English ones.
    cbSpeed->addItem(SprachIndex == 2 ? QStringLiteral("Rapide") : QStringLiteral("Fast"));
    cbSpeed->addItem(SprachIndex == 2 ? QStringLiteral("Lente") : QStringLiteral("Slow"));
    ToolBar1->addWidget(cbSpeed);
    // The dashes stand for no run. The run control writes the pass rate over them and puts them
    // back at a stop or a failed start.
    Status = new QLabel(QStringLiteral("---"), ToolBar1);
    Status->setToolTip(QStringLiteral("Freq."));
    // The minimum width keeps the label from changing size with short texts, as when "---" gives
    // way to a rate such as "9999 Hz" or "12.3 kHz".
    Status->setMinimumWidth(80);
    Status->setAlignment(Qt::AlignCenter);
    ToolBar1->addWidget(Status);
}

// Needs the tool bar and the menus to exist, as it looks its targets up in them by object name. It
// sets each text whole and never appends, so calling it again gives the same result and no doubled
// words.
void TForm1::SetzeSprache()
{
    // The composed texts, in every language; the rest was made in the current language.
    const QString k = Translate(QStringLiteral("Konfiguration"));
    const QString anwendung = Translate(QStringLiteral("Anwendung"));
    const QString hardware = Translate(QStringLiteral("Hardware"));
    const QString frontplatte = Translate(QStringLiteral("Frontplatte"));
    // The list also holds the separators, the spacer and the two widgets at the right. Their names
    // match none of those asked for, so they pass through untouched.
    for (QAction* a : ToolBar1->actions()) {
        if (a->objectName() == QLatin1String("tb_Config"))
            a->setToolTip(k + QStringLiteral(": ") + anwendung + QStringLiteral("..."));
        else if (a->objectName() == QLatin1String("tb_ConfigHW"))
            a->setToolTip(k + QStringLiteral(": ") + hardware + QStringLiteral("..."));
        else if (a->objectName() == QLatin1String("tb_Frontplatte"))
            a->setToolTip(k + QStringLiteral(": ") + frontplatte + QStringLiteral("..."));
    }
    // The search goes down through all levels, which is needed because the entries are children of
    // their menus and the menus are children of the bar.
    for (QAction* a : menuBar()->findChildren<QAction*>()) {
        if (a->objectName() == QLatin1String("Hardware2"))
            a->setText(QStringLiteral("&") + hardware + QStringLiteral("..."));
        else if (a->objectName() == QLatin1String("Anwendung1"))
            a->setText(QStringLiteral("&") + anwendung + QStringLiteral("..."));
    }
}
