// The palette side of the main window: the table of library pages and the menu built from it,
// stepping through the pages, the macro page made from the macro folder, and handing a chosen
// component or macro to the circuit shown.

#include "app/form1.h"
#include "app/biboseitelader.h"
#include "app/klassenanmeldung.h"
#include "core/biboseiten.h"
#include "core/bauteil.h"
#include "core/klassenregister.h"
#include "core/makro.h"
#include "core/platine.h"
#include "core/projekt.h"
#include "base/publics.h"
#include "base/translate.h"
#include "base/typedstream.h"
#include "core/ui/bibo.h"
#include "panel/design.h"
#include "platform/library.h"
#include "platform/winpath.h"

#include <QAction>
#include <QBoxLayout>
#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QProgressBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <array>
#include <cmath>
#include <exception>
#include <memory>

namespace {

struct Form1BiboZeile {
    const char* de;
    const char* en;
    const char* fr;
    const char* datei;
    uint8_t gruppe;
};

// The page groups of the palette menu, by group number.
const struct {
    const char* name;
    const char* de;
    const char* en;
    const char* fr;
} form1BiboGruppen[5] = {
    {"Frontplattenelemente2", "Frontplattenelemente", "Control elements", "Eléments de commande"},
    {"Frontplattenelemente1", "Logikbauteile", "Logic components", "Composants logiques"},
    {"Analoges1", "Analoges", "Analogue components", "Composants analogiques"},
    {"Diverses1", "Diverses", "Miscellaneous", "Divers"},
    {"Hardware1", "Hardware", "Hardware components", "Composants Hardware"},
};

// The library pages, by entry index.
constexpr Form1BiboZeile form1BiboTabelle[TForm1::BiboEintragAnzahl] = {
    {"Bedienung digital", "Digital controls", "Commandes digitales", "bedien_d.bib", 0},
    {"Bedienung analog", "Analogue controls", "Commandes analogiques", "bedien_a.bib", 0},
    {"Gatter", "Gates", "Portes", "gatter.bib", 1},
    {"Flipflops", "Flip-flops", "Flip-flops", "flipflop.bib", 1},
    {"Zähler", "Counter", "Compteurs", "zaehler.bib", 1},
    {"Register", "Register", "Registres", "register.bib", 1},
    {"Schieberegister", "Shift register", "Reg. à décalage", "schieber.bib", 1},
    {"Multiplexer", "Multiplexer", "Multiplexeurs", "mux.bib", 1},
    {"Arithmetik", "Arithmetic", "Arithmétique", "arithm.bib", 1},
    {"Ram && Rom", "RAM && ROM", "RAM && ROM", "ramrom.bib", 1},
    {"Zeitgeber", "Timer", "Timers", "timer.bib", 1},
    {"Diverses", "Miscellaneous", "Divers", "diverses.bib", 3},
    {"Allgemein, PC", "Miscellaneous", "PC général", "hardware.bib", 4},
    {"Berechnung", "Calculation", "Calcul", "Math.bib", 2},
    {"AD/DA-Wandler", "AD/DA", "AN/NA", "wandler.bib", 1},
    {"Sonstige", "Miscellaneous", "Divers", "analog.bib", 2},
    {"Anzeigen", "Displays", "Afficheurs", "anzeigen.bib", 0},
    {"Digitales", "Logic", "Logique", "digital.bib", 1},
    {"Kolter", "Kolter", "Kolter", "kolter.bib", 4},
    {"ELV", "ELV", "ELV", "elv.bib", 4},
    {"ModulBus", "ModulBus", "ModulBus", "modulbus.bib", 4},
    {"RS-232", "RS-232", "RS-232", "com.bib", 4},
    {"Uhren", "Clocks", "Horloges", "uhren.bib", 0},
    {"Dekoder", "Decoder", "Décodeur", "dekoder.bib", 1},
    {"Multimeter", "Multimeter", "Multimètres", "dmm.bib", 4},
    {"Relaiskarten", "Relay cards", "Cartes Relais", "relais.bib", 4},
    {"Portzugriffe", "Port access", "Port d´accès", "ports.bib", 4},
    {"Digitales", "Logic", "Logique", "digital.bib", 1},
    {"BMC", "BMC", "BMC", "bmc.bib", 4},
    {"Meilhaus", "Meilhaus", "Meilhaus", "meilhaus.bib", 4},
    {"Phidgets", "Phidgets", "Phidgets", "phidgets.bib", 4},
    {"LabJack", "LabJack", "LabJack", "labjack.bib", 4},
    {"Hygrosens", "Hygrosens", "Hygrosens", "Hygrosens.bib", 4},
    {"fischertechnik", "fischertechnik", "fischertechnik", "fischertechnik.bib", 4},
    {"Regler", "Controllers", "Controlleurs", "Regler.bib", 2},
    {"Strings", "Strings", "Chaîne", "Strings.bib", 3},
    {"Schreiber", "Plots", "Plots", "Schreiber.bib", 0},
    {"Dateizugriff", "File access", "Fichers", "Files.bib", 3},
    {"DDE", "DDE", "DDE", "DDE.bib", 3},
    {"Hotkeys", "Hotkeys", "Raccourci", "Hotkeys.bib", 3},
    {"Conrad", "Conrad", "Conrad", "Conrad.bib", 4},
    {"Velleman", "Velleman", "Velleman", "Velleman.bib", 4},
    {"OPC", "OPC", "OPC", "OPC.bib", 4},
    {"MIDI", "MIDI", "MIDI", "MIDI.bib", 4},
    {"Vergleicher", "Comparators", "Comparateurs", "Vergleicher.bib", 2},
    {"Verstärker", "Amplifiers", "Amplificateurs", "Verstaerker.bib", 2},
    {"Multiplexer", "Multiplexer", "Multiplexeurs", "AMUX.bib", 2},
    {"Quellen", "Sources", "Sources", "Quellen.bib", 2},
    {"Plus,Masse,Test", "Vcc,Ground,Test", "Vcc,Ground,Test", "Masse.bib", 3},
    {"Andere Hersteller", "Other manufacturers", "Autres fabricants", "HW_Andere.bib", 4},
    {"Data Translation", "Data Translation", "Data Translation", "DataTranslation.bib", 4},
    {"Modbus/TCP", "Modbus/TCP", "Modbus/TCP", "ModbusTCP.bib", 4},
    {"Modbus/RTU", "Modbus/RTU", "Modbus/RTU", "ModbusRTU.bib", 4},
    {"Quirba", "Quirba", "Quirba", "Quirba.bib", 4},
    {"Code Mercenaries", "Code Mercenaries", "Code Mercenaries", "CodeMercs.bib", 4},
    {"Toradex", "Toradex", "Toradex", "Toradex.bib", 4},
    {"H-TRONIC", "H-TRONIC", "H-TRONIC", "Htronic.bib", 4},
    {"Quancom", "Quancom", "Quancom", "Quancom.bib", 4},
    {"Deditec", "Deditec", "Deditec", "Deditec.bib", 4},
    {"Teracom", "Teracom", "Teracom", "Teracom.bib", 4},
};

// The page menu in the order its items are added; form1BiboTrenner - g is a separator in group g.
constexpr int form1BiboTrenner = -100;
constexpr int form1BiboMenueFolge[] = {
    16, 1, 0, 36, 22, 14, 8, 23, 3, 2, 7, 9, 5, 6, 10, 4, 48, 37, 38, 39, 35, form1BiboTrenner - 3, 11, 13, 46, 47, 34,
    44, 45, form1BiboTrenner - 2, 15, 12, 43, 52, 51, 24, 42, 26, 25, 21, form1BiboTrenner - 4, 53, 28, 54, 40, 50, 58, 19, 33,
    56, 32, 18, 31, 29, 20, 30, 57, 59, 55, 41, form1BiboTrenner - 4, 49};

constexpr int form1BiboStartSeite = 16;
constexpr int form1BiboTrennerTag = 999;
constexpr int form1BiboMakroTag = 1000;

int form1BiboTag(const QAction* a)
{
    return a ? a->data().toInt() : -1;
}

// The palette follows the width of its scroll box's client area. Owned by that client area, so
// it never outlives it; the palette may go first.
class Form1BiboBreitenFilter : public QObject {
public:
    Form1BiboBreitenFilter(QWidget* klient, TBibo* bibo) : QObject(klient), klient_(klient), bibo_(bibo) {}
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (o == klient_ && e->type() == QEvent::Resize && bibo_ && bibo_->width() != klient_->width())
            bibo_->resize(klient_->width(), bibo_->height());
        return false;
    }

private:
    QWidget* klient_;
    QPointer<TBibo> bibo_;
};

// The page item after (or before) the one tagged Tag: within its group, skipping a separator,
// else the first (last) item of the next (previous) group that has any, wrapping around. A page
// without an item, the macro page among them, counts as standing before the first item of group 0.
QAction* form1BiboNachbar(const std::array<QMenu*, 5>& Gruppen, int Tag, bool Vor)
{
    const int n = int(Gruppen.size());
    int gi = -1, j = -1;
    for (int g = 0; g < n && gi < 0; ++g) {
        const QList<QAction*> l = Gruppen[size_t(g)]->actions();
        for (int k = 0; k < l.size(); ++k)
            if (!l[k]->isSeparator() && form1BiboTag(l[k]) == Tag) {
                gi = g;
                j = k;
                break;
            }
    }
    if (gi < 0)
        gi = 0;
    const QList<QAction*> l = Gruppen[size_t(gi)]->actions();
    const int schritt = Vor ? 1 : -1;
    int k = j + schritt;
    if (k >= 0 && k < l.size() && l[k]->isSeparator())
        k += schritt;
    if (k >= 0 && k < l.size())
        return l[k];
    for (int m = 1; m <= n; ++m) {
        const QList<QAction*> g = Gruppen[size_t(((gi + schritt * m) % n + n) % n)]->actions();
        if (!g.isEmpty())
            return Vor ? g.first() : g.last();
    }
    return nullptr;
}

} // namespace

bool BiboSeiteAusTabelle(const QString& Datei, const TDateiKennung& Kennung, QBuffer& Ziel)
{
    for (const TBiboSeite& seite : BiboSeiten()) {
        if (seite.Datei.compare(Datei, Qt::CaseInsensitive) != 0)
            continue;
        Ziel.open(QIODevice::ReadWrite);
        TWriter W(Ziel, 2000);
        WriteFileHeader(W, Kennung, false);
        W.WriteInteger(int32_t(seite.Klassen.size()));
        for (const QString& k : seite.Klassen) {
            std::unique_ptr<TBauteil> b = ErzeugeBauteil(k);
            // A driver's entry is a hardware component, whose record names its driver.
            const QString name = BauteilKlassen().RegisteredName(k);
            W.WriteString(name.isEmpty() ? b->KlassenName() : name);
            b->WriteToStream(W);
        }
        W.FlushBuffer();
        return true;
    }
    return false;
}

// --- creation ---

void TForm1::BiboErzeugen()
{
    // The table: German names and every file and group first, then the names of the language.
    for (int i = 0; i < BiboEintragAnzahl; ++i) {
        const Form1BiboZeile& z = form1BiboTabelle[i];
        BiboEintrag[size_t(i)] = {QString::fromUtf8(z.de), QString::fromUtf8(z.datei), z.gruppe};
    }
    if (SprachIndex == 1 || SprachIndex == 2)
        for (int i = 0; i < BiboEintragAnzahl; ++i)
            BiboEintrag[size_t(i)].Name =
                QString::fromUtf8(SprachIndex == 1 ? form1BiboTabelle[i].en : form1BiboTabelle[i].fr);
    BiboEintrag[39].Name = Translate(QStringLiteral("Hotkeys"));

    // The menu: five groups, the macro page and deleting a macro.
    PopupBibo = new QMenu(this);
    PopupBibo->setObjectName(QStringLiteral("PopupBibo"));
    const auto& gruppen = form1BiboGruppen;
    for (size_t g = 0; g < BiboGruppen.size(); ++g) {
        BiboGruppen[g] = PopupBibo->addMenu(SprachText(gruppen[g].de, gruppen[g].en, gruppen[g].fr));
        BiboGruppen[g]->setObjectName(QString::fromLatin1(gruppen[g].name));
    }
    for (const int e : form1BiboMenueFolge) {
        if (e < 0) {
            QAction* t = BiboGruppen[size_t(form1BiboTrenner - e)]->addSeparator();
            t->setData(form1BiboTrennerTag);
            continue;
        }
        QAction* a = BiboGruppen[BiboEintrag[size_t(e)].Gruppe]->addAction(BiboEintrag[size_t(e)].Name);
        a->setData(e);
        connect(a, &QAction::triggered, this, [this, a] { BiboSeiteClick(a); });
    }
    PopupBibo->addSeparator();
    Makros1 = PopupBibo->addAction(SprachText("Makros", "Macros", "Macros"));
    Makros1->setObjectName(QStringLiteral("Makros1"));
    Makros1->setData(form1BiboMakroTag);
    connect(Makros1, &QAction::triggered, this, [this] { MakroClick(); });
    PopupBibo->addSeparator();
    // Deleting a macro file comes with the main window's macro commands.
    Del1 = PopupBibo->addAction(QStringLiteral("Makro löschen"));
    Del1->setObjectName(QStringLiteral("Del1"));
    Del1->setVisible(false);

    // The palette button above the palette; its menu is the page menu.
    BiboButton = new QToolButton(SB_Bibliothek->parentWidget());
    BiboButton->setObjectName(QStringLiteral("BiboButton"));
    BiboButton->setMenu(PopupBibo);
    BiboButton->setPopupMode(QToolButton::InstantPopup);
    BiboButton->setToolButtonStyle(Qt::ToolButtonTextOnly);
    BiboButton->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    if (auto* spalte = qobject_cast<QBoxLayout*>(SB_Bibliothek->parentWidget()->layout()))
        spalte->insertWidget(spalte->indexOf(SB_Bibliothek), BiboButton);

    // The palette in its scroll box.
    Bibo = new TBibo;
    Bibo->setObjectName(QStringLiteral("Bibo"));
    SB_Bibliothek->setWidgetResizable(false);
    SB_Bibliothek->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    SB_Bibliothek->setWidget(Bibo);
    Bibo->resize(SB_Bibliothek->viewport()->width(), Bibo->height());
    SB_Bibliothek->viewport()->installEventFilter(new Form1BiboBreitenFilter(SB_Bibliothek->viewport(), Bibo));
    // The page menu is also the palette's own context menu (after the click has set MakroBauteil).
    Bibo->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(Bibo, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { PopupBibo->popup(Bibo->mapToGlobal(p)); });
    Bibo->OnBiboSelect = [this](TBibo* s) { BiboSelect(s); };
    Bibo->OnMakroSelect = [this](TBibo* s) { MakroSelect(s); };
    Bibo->OnLeseDateiKennung = [this](QIODevice& s, TReader& R) { BiboLeseDateiKennung(s, R); };

    connect(sb_BiboPlus, &QToolButton::clicked, this, [this] { sb_BiboPlusClick(); });
    connect(sb_BiboMinus, &QToolButton::clicked, this, [this] { sb_BiboMinusClick(); });
    connect(cb_NurText, &QToolButton::toggled, this, [this] { cb_NurTextClick(); });
}

// --- pages ---

QAction* TForm1::BiboSeitenItem(int Eintrag) const
{
    for (QMenu* g : BiboGruppen)
        for (QAction* a : g->actions())
            if (!a->isSeparator() && form1BiboTag(a) == Eintrag)
                return a;
    return nullptr;
}

void TForm1::BiboSeiteClick(QAction* Item)
{
    MakroPathEdit->hide();
    int e = Item ? form1BiboTag(Item) : form1BiboStartSeite;
    if (e < 0 || e >= BiboEintragAnzahl)
        e = form1BiboStartSeite;
    const TBiboEintrag& seite = BiboEintrag[size_t(e)];
    BiboButton->setText(seite.Name);
    BiboButtonTag = e;
    BiboSeiteLaden(seite.Datei);
    SB_Bibliothek->verticalScrollBar()->setValue(0);
}

void TForm1::BiboSeiteLaden(const QString& Datei)
{
    const QString pfad = platform::resolveWinPath(BiboVerz, Datei);
    try {
        if (QFileInfo(pfad).isFile()) {
            Bibo->BiboLaden(pfad);
            return;
        }
        QBuffer seite;
        if (BiboSeiteAusTabelle(Datei, DateiKennung, seite)) {
            Bibo->BiboLadenAusStream(seite, pfad);
            return;
        }
        // The program does not ship this library (yet): the page stays empty.
        QBuffer leer;
        leer.open(QIODevice::ReadOnly);
        Bibo->BiboLadenAusStream(leer, pfad);
    } catch (const std::exception& e) {
        Meldung(QStringLiteral("Tessel"), QDir::toNativeSeparators(pfad) + QStringLiteral(": ") + FehlerText(e));
    }
}

void TForm1::sb_BiboPlusClick()
{
    if (QAction* a = form1BiboNachbar(BiboGruppen, BiboButtonTag, true))
        a->trigger();
}

void TForm1::sb_BiboMinusClick()
{
    if (QAction* a = form1BiboNachbar(BiboGruppen, BiboButtonTag, false))
        a->trigger();
}

void TForm1::cb_NurTextClick()
{
    Bibo->NurText = cb_NurText->isChecked();
    Bibo->PositionenBerechnen();
    Bibo->update();
}

// --- what the palette hands over ---

void TForm1::BiboLeseDateiKennung(QIODevice&, TReader& R)
{
    // The header of project files, checked as theirs: a newer or foreign file is refused.
    const TDateiKennung k = ReadFileHeader(R, false, Bibo->Datei);
    Bibo->DateiVersion = VersionsByte(k);
}

void TForm1::BiboSelect(TBibo* Sender)
{
    if (!Sender->BiboStream || !AktSchaltung)
        return;
    TPlatine* s = AktSchaltung;
    s->BiboPaste = true;
    try {
        s->OnPaste(*Sender->BiboStream, uint8_t(AktuelleDateiVersion));
    } catch (const std::exception& e) {
        s->BiboPaste = false;
        Meldung(QStringLiteral("Tessel"), FehlerText(e));
        return;
    }
    if (s->EditMode != emPaste)
        s->BiboPaste = false; // nothing was pasted, so no drop will clear it
    if (AktDesigner)
        AktDesigner->NachVorn(); // the new component's element comes to the front
}

void TForm1::MakroSelect(TBibo* Sender)
{
    if (Sender->MakroBauteil && AktSchaltung)
        ImportMacro(Sender->MakroBauteil->Filename, true, AktSchaltung);
}

// --- the macro page ---

void TForm1::MakroClick()
{
    // A folder that is gone falls back to the program's macros.
    if (MakroPfad.isEmpty() || !QFileInfo(MakroPfad).isDir()) {
        MakroPfad = ProgrammPfad;
        const QString makros = platform::resolveWinPath(ProgrammPfad, QStringLiteral("MAKROS"));
        if (QFileInfo(makros).isDir())
            MakroPfad = makros + QLatin1Char('/');
        MakroPathEdit->setText(MakroPfad);
    }
    BiboButton->setText(SprachText("Makros", "Macros", "Macros"));
    BiboButtonTag = -1;
    if (!MakroPfad.endsWith(QLatin1Char('/')))
        MakroPfad += QLatin1Char('/');

    // The macro files in name order, as the file list shows them.
    const QStringList dateien = QDir(MakroPfad).entryList({QStringLiteral("*.mak")}, QDir::Files,
                                                          QDir::Name | QDir::IgnoreCase);
    SB_Bibliothek->hide();
    ProgressBar1->setValue(0);
    ProgressBar1->show();

    // A circuit of their own for the macros, read onto the main surface, which stays hidden.
    std::unique_ptr<TPlatine> temp = fProjekt->NeueSchaltung();
    temp->Hauptschaltung = HauptSchaltung;
    TDesign* altDesigner = AktDesigner;
    AktDesigner = Hauptflaeche();
    const bool flaecheSichtbar = AktDesigner && AktDesigner->isVisible();
    if (AktDesigner)
        AktDesigner->hide();

    // Each file as a macro (what cannot be read is reported and left out).
    std::vector<TMakro*> makros;
    QStringList namen;
    const int n = int(dateien.size());
    for (int i = 0; i < n; ++i) {
        if (ImportMacro(MakroPfad + dateien[i], false, temp.get())) {
            TMakro* m = nullptr;
            for (auto it = temp->BauteilListe.rbegin(); it != temp->BauteilListe.rend() && !m; ++it)
                m = dynamic_cast<TMakro*>(*it);
            if (m && std::find(makros.begin(), makros.end(), m) == makros.end()) {
                if (TDesign* eltern = AlsDesign(m->ParentDesigner); eltern && m->Designer)
                    eltern->DeSelectBauteil(AlsDesign(m->Designer));
                m->OnRead = nullptr;
                m->OnWrite = nullptr;
                makros.push_back(m);
                namen << dateien[i];
            }
        }
        ProgressBar1->setValue(int(std::lround(double(i + 1) / n * 100.0)));
    }

    for (TMakro* m : makros)
        if (TDesign* flaeche = AlsDesign(m->Designer))
            flaeche->hide();
    if (AktDesigner && flaecheSichtbar)
        AktDesigner->show();
    AktDesigner = altDesigner;

    // The macros as a library, as the circuit writes one in library mode (no nested
    // circuits, no element flags); kept in memory rather than in a shared temporary folder.
    try {
        QBuffer bibliothek;
        bibliothek.open(QIODevice::ReadWrite);
        {
            TWriter W(bibliothek, 2000);
            WriteFileHeader(W, DateiKennung, false);
            W.WriteInteger(int32_t(makros.size()));
            for (TMakro* m : makros) {
                W.WriteString(m->KlassenName());
                m->WriteToStream(W);
            }
            W.FlushBuffer();
        }
        Bibo->BiboLadenAusStream(bibliothek, MakroPfad + QStringLiteral("Temp.bib"));

        // Names, files and pins of the macros.
        for (size_t i = 0; i < makros.size() && i < Bibo->BauteilListe.size(); ++i) {
            auto* p = dynamic_cast<TMakro*>(Bibo->BauteilListe[i]);
            if (!p)
                continue;
            p->Name = MakroNameAusDatei(namen[int(i)]);
            p->Filename = MakroPfad + namen[int(i)];
            if (TPlatine* innen = temp->InnereSchaltung(makros[i]))
                MakroPinsAbgleichen(*p, innen->BauteilListe);
        }
        Bibo->PositionenBerechnen();
        Bibo->update();
    } catch (const std::exception& e) {
        Meldung(QStringLiteral("Tessel"), FehlerText(e));
    }

    // The temporary circuit goes as the circuit shown, so its macros' windows go with it.
    TPlatine* altSchaltung = AktSchaltung;
    AktSchaltung = temp.get();
    temp.reset();
    AktSchaltung = altSchaltung;

    MakroPathEdit->show();
    MakroPathEdit->setToolTip(MakroPfad);
    ProgressBar1->hide();
    SB_Bibliothek->show();
}

bool BiboSeiteLadenIn(TBibo& Ziel, const QString& BiboVerz, const QString& Datei, const TDateiKennung& Kennung)
{
    // The page's pictures are no drivers in use: a vendor library they lack is reported when one
    // is placed, configured or run.
    const platform::LeiseLaden leise;
    Ziel.OnLeseDateiKennung = [&Ziel](QIODevice&, TReader& R) {
        const TDateiKennung k = ReadFileHeader(R, false, Ziel.Datei);
        Ziel.DateiVersion = VersionsByte(k);
    };
    const QString pfad = platform::resolveWinPath(BiboVerz, Datei);
    if (QFileInfo(pfad).isFile()) {
        Ziel.BiboLaden(pfad);
        return true;
    }
    QBuffer seite;
    if (BiboSeiteAusTabelle(Datei, Kennung, seite)) {
        Ziel.BiboLadenAusStream(seite, pfad);
        return true;
    }
    return false;
}

QString BiboSeitenTitel(const QString& Datei, int Sprache)
{
    for (const Form1BiboZeile& z : form1BiboTabelle)
        if (Datei.compare(QLatin1String(z.datei), Qt::CaseInsensitive) == 0) {
            const char* t = Sprache == 0 ? z.de : Sprache == 2 ? z.fr : z.en;
            return QString::fromUtf8(t).replace(QStringLiteral("&&"), QStringLiteral("&"));
        }
    return Datei;
}

QString BiboSeitenTitelEindeutig(const QString& Datei, int Sprache)
{
    const QString titel = BiboSeitenTitel(Datei, Sprache);
    const Form1BiboZeile* eigene = nullptr;
    bool doppelt = false;
    for (const Form1BiboZeile& z : form1BiboTabelle) {
        if (Datei.compare(QLatin1String(z.datei), Qt::CaseInsensitive) == 0)
            eigene = &z;
        else if (BiboSeitenTitel(QLatin1String(z.datei), Sprache) == titel)
            doppelt = true;
    }
    if (!eigene || !doppelt)
        return titel;
    const auto& g = form1BiboGruppen[eigene->gruppe < 5 ? eigene->gruppe : 0];
    const QString gruppe = QString::fromUtf8(Sprache == 0 ? g.de : Sprache == 2 ? g.fr : g.en);
    return gruppe == titel ? titel : titel + QStringLiteral(" (") + gruppe + QLatin1Char(')');
}
