// Writes the help pages the programs ship: a contents page, a page per palette page, a topic per
// registered component and driver class, and the general topics. Pins and dialog rows come from
// the classes themselves (each is made and its dialog run without a window), so they cannot drift
// from the program; the prose comes from hand-written text files, a folder of them per language.
//
// Usage: tessel_hilfeseiten <text folder> <output folder>
// The text folder holds a folder per language (de/, en/) whose *.txt are read in name order; the
// output gets de/ and en/ and their context tables.

#include "app/klassenanmeldung.h"
#include "base/propdialog.h"
#include "base/translate.h"
#include "core/bauteil.h"
#include "core/biboseiten.h"
#include "core/bthardware.h"
#include "core/klassenregister.h"
#include "drivers/serial/comports.h"
#include "hardware/hardwaredienste.h"
#include "hardware/iointerface.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>

namespace {

// One section of the texts: "[key ctx ctx...]", an optional "= title" line, then paragraphs
// separated by blank lines; lines starting with "- " are list items. "[klasse:A B C]" is a family
// text the classes share; a section "[klasse:A]" of its own then says what A does differently and
// follows the family text on A's page.
struct TProsa {
    QString titel;
    QStringList zeilen;
    QList<int> kontexte;
    int folge = 0;        // place in the texts: the contents list the topics in this order
    QString familie;      // key of the shared family section, if any
    QStringList familienZeilen; // the family's text, shown before the class's own
};

using TProsaTabelle = std::map<QString, TProsa>;

// Reads one file into the table. Keys are unique over all files of a language.
bool leseProsaDatei(const QString& datei, int dateiNr, TProsaTabelle& t, std::map<QString, QString>& herkunft,
                    QString& fehler)
{
    QFile f(datei);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) {
        fehler = datei + QStringLiteral(": ") + f.errorString();
        return false;
    }
    QTextStream in(&f);
    in.setEncoding(QStringConverter::Utf8);
    TProsa* akt = nullptr;
    int nr = 0;
    const QString ort = QFileInfo(datei).fileName();
    auto belege = [&](const QString& key) {
        const auto [it, neu] = herkunft.emplace(key, QStringLiteral("%1:%2").arg(ort).arg(nr));
        if (!neu)
            fehler = QStringLiteral("%1:%2: %3 steht schon in %4").arg(datei).arg(nr).arg(key, it->second);
        return neu;
    };
    while (!in.atEnd()) {
        const QString zeile = in.readLine();
        ++nr;
        if (zeile.startsWith(QLatin1Char('#')))
            continue;
        if (zeile.startsWith(QLatin1Char('['))) {
            const QStringList teile = zeile.mid(1, zeile.indexOf(QLatin1Char(']')) - 1).split(QLatin1Char(' '), Qt::SkipEmptyParts);
            if (teile.isEmpty()) {
                fehler = QStringLiteral("%1:%2: leerer Abschnittsname").arg(datei).arg(nr);
                return false;
            }
            TProsa neu;
            neu.folge = dateiNr * 100000 + nr;
            QStringList schluessel{teile[0]};
            for (int i = 1; i < teile.size(); ++i) {
                bool zahl = false;
                const int k = teile[i].toInt(&zahl);
                if (zahl)
                    neu.kontexte.append(k);
                else
                    schluessel.append(teile[0].section(QLatin1Char(':'), 0, 0) + QLatin1Char(':') + teile[i]);
            }
            if (schluessel.size() == 1) {
                if (!belege(schluessel.first()))
                    return false;
                TProsa& e = t[schluessel.first()];
                neu.familie = e.familie;
                akt = &(e = neu);
                continue;
            }
            // A family: its text lies under a key of its own; each member points to it.
            const QString famKey = QStringLiteral("familie:%1:%2").arg(ort).arg(nr);
            for (const QString& s : schluessel) {
                if (!belege(QStringLiteral("familie von ") + s))
                    return false;
                t[s].familie = famKey;
                if (t[s].folge == 0)
                    t[s].folge = neu.folge;
            }
            akt = &(t[famKey] = neu);
            continue;
        }
        if (!akt)
            continue;
        if (zeile.startsWith(QStringLiteral("= ")) && akt->titel.isEmpty() && akt->zeilen.isEmpty())
            akt->titel = zeile.mid(2).trimmed();
        else
            akt->zeilen.append(zeile);
    }
    return true;
}

// All *.txt of a language's folder, in name order. A member of a family gets the family text
// followed by its own.
TProsaTabelle leseProsa(const QString& ordner, QString& fehler)
{
    TProsaTabelle t;
    std::map<QString, QString> herkunft;
    const QStringList dateien = QDir(ordner).entryList({QStringLiteral("*.txt")}, QDir::Files, QDir::Name);
    if (dateien.isEmpty()) {
        fehler = ordner + QStringLiteral(": keine Textdateien");
        return t;
    }
    for (int i = 0; i < dateien.size(); ++i)
        if (!leseProsaDatei(QDir(ordner).filePath(dateien[i]), i + 1, t, herkunft, fehler))
            return t;
    for (auto& [k, p] : t) {
        if (p.familie.isEmpty())
            continue;
        const TProsa& fam = t[p.familie];
        p.familienZeilen = fam.zeilen;
        if (p.titel.isEmpty())
            p.titel = fam.titel;
        if (p.kontexte.isEmpty())
            p.kontexte = fam.kontexte;
    }
    for (auto it = t.begin(); it != t.end();)
        it = it->first.startsWith(QStringLiteral("familie:")) ? t.erase(it) : std::next(it);
    return t;
}

QString esc(const QString& s) { return s.toHtmlEscaped(); }

// A choice that is a control character (a separator such as line feed or tab) is shown by its
// picture, not put raw into the page.
QString auswahlText(QString s)
{
    for (QChar& c : s)
        if (c.unicode() < 0x20)
            c = QChar(0x2400 + c.unicode());
        else if (c.unicode() == 0x7F)
            c = QChar(0x2421);
    return esc(s);
}

// Paragraphs and lists of a section as HTML. "->name" links to name.html.
QString prosaHtml(const QStringList& zeilen)
{
    QString html;
    QStringList absatz;
    bool liste = false;
    auto verlinke = [](QString s) {
        s = esc(s);
        static const QRegularExpression link(QStringLiteral("-&gt;([A-Za-z0-9_]+)(?:\\(([^)]*)\\))?"));
        QString aus;
        qsizetype pos = 0;
        auto it = link.globalMatch(s);
        while (it.hasNext()) {
            const auto m = it.next();
            aus += s.mid(pos, m.capturedStart() - pos);
            const QString ziel = m.captured(1);
            aus += QStringLiteral("<a href=\"%1.html\">%2</a>").arg(ziel, m.captured(2).isEmpty() ? ziel : m.captured(2));
            pos = m.capturedEnd();
        }
        return aus + s.mid(pos);
    };
    auto schliesse = [&] {
        if (!absatz.isEmpty())
            html += QStringLiteral("<p>") + verlinke(absatz.join(QLatin1Char(' '))) + QStringLiteral("</p>\n");
        absatz.clear();
        if (liste)
            html += QStringLiteral("</ul>\n");
        liste = false;
    };
    for (const QString& z : zeilen) {
        if (z.trimmed().isEmpty()) {
            schliesse();
        } else if (z.startsWith(QStringLiteral("- "))) {
            if (!absatz.isEmpty()) {
                html += QStringLiteral("<p>") + verlinke(absatz.join(QLatin1Char(' '))) + QStringLiteral("</p>\n");
                absatz.clear();
            }
            if (!liste)
                html += QStringLiteral("<ul>\n");
            liste = true;
            html += QStringLiteral("<li>") + verlinke(z.mid(2).trimmed()) + QStringLiteral("</li>\n");
        } else {
            absatz.append(z.trimmed());
        }
    }
    schliesse();
    return html;
}

// A COM row lists every number with the device it names on the machine that shows it; the help
// is not that machine, so the numbers are given as their range.
QStringList comAuswahl(const QStringList& items)
{
    static const QRegularExpression com(QStringLiteral("^(COM ?\\d+) ---$"));
    if (items.size() < 3)
        return items;
    for (qsizetype i = 1; i < items.size(); ++i)
        if (!com.match(items[i]).hasMatch())
            return items;
    return {items.first(), com.match(items[1]).captured(1) + QStringLiteral(" \u2026 ") + com.match(items.last()).captured(1)};
}

// The dialog as the help sees it: records the rows a class shows and cancels.
class TZeilenLeser : public TScriptedPropDialog, public TKonfigDialog {
public:
    int32_t ShowModal() override { return TScriptedPropDialog::ShowModal(); }
    void SetHelpContext(int) override {}
};

struct TDlgZeile {
    QString name;
    QString art;
    QStringList auswahl;
};

struct TPinInfo {
    QString kurz;
    QString lang;
};

struct TKlasse {
    QString name;
    bool treiber = false;
    int kontext = 0;
    QString titel;
    QStringList seiten;
    std::vector<TPinInfo> eingaenge, ausgaenge;
    std::vector<TDlgZeile> zeilen;
    bool eigenerDialog = false; // a dialog of its own, not rows
    bool dialog = false;
    QString fehler;             // what went wrong making it
};

QString artName(TPropKind k, int s)
{
    switch (k) {
    case TPropKind::Caption: return s ? QStringLiteral("group") : QStringLiteral("Gruppe");
    case TPropKind::Edit: return s ? QStringLiteral("text") : QStringLiteral("Text");
    case TPropKind::EditCombo: return s ? QStringLiteral("text or choice") : QStringLiteral("Text oder Auswahl");
    case TPropKind::Combo:
    case TPropKind::ImageCombo: return s ? QStringLiteral("choice") : QStringLiteral("Auswahl");
    case TPropKind::Check: return s ? QStringLiteral("yes/no") : QStringLiteral("Ja/Nein");
    case TPropKind::Spin: return s ? QStringLiteral("number") : QStringLiteral("Zahl");
    case TPropKind::Range: return s ? QStringLiteral("range") : QStringLiteral("Bereich");
    case TPropKind::Memo: return s ? QStringLiteral("lines") : QStringLiteral("Zeilen");
    case TPropKind::File:
    case TPropKind::SaveFile: return s ? QStringLiteral("file") : QStringLiteral("Datei");
    case TPropKind::DayTime: return s ? QStringLiteral("time") : QStringLiteral("Uhrzeit");
    case TPropKind::Color: return s ? QStringLiteral("colour") : QStringLiteral("Farbe");
    case TPropKind::FontName:
    case TPropKind::FontStyle: return s ? QStringLiteral("font") : QStringLiteral("Schrift");
    case TPropKind::HotKey: return s ? QStringLiteral("key") : QStringLiteral("Taste");
    case TPropKind::Format: return s ? QStringLiteral("number format") : QStringLiteral("Zahlenformat");
    case TPropKind::Sync:
    case TPropKind::Frame: return s ? QStringLiteral("bytes") : QStringLiteral("Bytes");
    case TPropKind::Dialog: return s ? QStringLiteral("dialog") : QStringLiteral("Dialog");
    }
    return {};
}

// Makes the class, reads its pins and runs its dialog headless. Language s: 0 German, 1 English.
TKlasse erfasse(const QString& name, bool treiber, int s)
{
    TKlasse k;
    k.name = name;
    k.treiber = treiber;
    SprachIndex = uint8_t(s);
    std::unique_ptr<TBauteil> b;
    try {
        b = treiber ? std::make_unique<TBTHardware>(name) : std::unique_ptr<TBauteil>(BauteilKlassen().Create(name));
    } catch (const std::exception& e) {
        k.fehler = QString::fromUtf8(e.what());
        return k;
    }
    k.kontext = b->HelpContext;
    auto* io = dynamic_cast<TIOBauteil*>(b.get());
    if (io) {
        k.titel = io->BiboName().replace(QLatin1Char('\r'), QLatin1Char(' ')).simplified();
        auto* hw = dynamic_cast<TBTHardware*>(io);
        TIOInterface* drv = hw ? hw->Hardware.get() : nullptr;
        if (drv)
            k.kontext = drv->GetHelpContext();
        // A hardware component whose driver has no pin (the driver base) shows placeholder
        // labels only: the page lists none.
        const bool ohnePins = hw && (!drv || drv->Pinanzahl() == 0);
        for (int i = 0; !ohnePins && i < int(io->E_Pin.size()); ++i)
            k.eingaenge.push_back({io->E_Pin[i]->Text.str(), drv && i < drv->OutputAnz ? drv->OutPinName(i) : QString()});
        // Outputs are listed top to bottom: the k-th from the top is at count-1-k.
        const int n = ohnePins ? 0 : int(io->A_Pin.size());
        for (int i = 0; i < n; ++i)
            k.ausgaenge.push_back({io->A_Pin[n - 1 - i]->Text.str(), drv ? drv->InPinName(i) : QString()});
    }
    if (k.titel.isEmpty())
        k.titel = name;
    k.dialog = b->HasteDialog || treiber;
    bool gezeigt = false;
    auto lies = [&](TScriptedPropDialog& d) {
        gezeigt = true;
        for (const auto& row : d.PropScrollBox().PropList) {
            TDlgZeile z{row->Name, artName(row->Kind(), s), {}};
            if (auto* c = dynamic_cast<TComboProp*>(row.get()))
                z.auswahl = comAuswahl(c->Items());
            k.zeilen.push_back(std::move(z));
        }
        return 2;
    };
    TZeilenLeser leser;
    leser.Script = lies;
    SetDefaultDlg(&leser);
    HardwareDienste().CreateKonfigDlg = [&](TIOInterface&) {
        auto d = std::make_unique<TZeilenLeser>();
        d->Script = lies;
        return std::unique_ptr<TKonfigDialog>(std::move(d));
    };
    try {
        if (k.dialog)
            b->ShowDlg();
    } catch (const std::exception& e) {
        k.fehler = QString::fromUtf8(e.what());
    }
    SetDefaultDlg(nullptr);
    HardwareDienste().CreateKonfigDlg = nullptr;
    k.eigenerDialog = k.dialog && !gezeigt;
    return k;
}

struct TTexte {
    const char* de;
    const char* en;
};
enum TextId {
    Inhalt, Allgemein, Seiten, Weitere, Eingaenge, Ausgaenge, Keine, Dialog, KeinDialog, EigenerDialog,
    EigenerDialogOhneText, Zeile, Art, Werte, Pin, Bedeutung, Palette, KontextT, TreiberT, BauteilT, ZurueckInhalt, KeinText, Klassen,
    FranzHinweis, TreiberHinweis, OhneBeschriftung,
};
const TTexte Texte[] = {
    {"Inhalt", "Contents"},
    {"Allgemeines", "General topics"},
    {"Palettenseiten", "Palette pages"},
    {"Weitere Klassen (nicht auf einer Palettenseite)", "Further classes (on no palette page)"},
    {"Eingänge", "Inputs"},
    {"Ausgänge", "Outputs"},
    {"keine", "none"},
    {"Dialog", "Dialog"},
    {"Diese Klasse hat keinen Eigenschaftendialog.", "This class has no properties dialog."},
    {"Die Klasse zeigt einen eigenen Dialog; seine Felder erklärt der Text oben.",
     "The class shows a dialog of its own; the text above explains its fields."},
    {"Die Klasse zeigt einen eigenen Dialog.", "The class shows a dialog of its own."},
    {"Zeile", "Row"},
    {"Art", "Kind"},
    {"Auswahl", "Choices"},
    {"Pin", "Pin"},
    {"Bedeutung", "Meaning"},
    {"Palettenseite", "Palette page"},
    {"Hilfekontext", "Help context"},
    {"Gerätetreiber", "Device driver"},
    {"Bauteil", "Component"},
    {"Inhalt", "Contents"},
    {"", ""},
    {"Klassen", "Classes"},
    {"", "Cette aide n'existe qu'en allemand et en anglais : vous lisez la version anglaise."},
    {"Was für alle Gerätetreiber gilt (Verbindung, Fehler, ohne Gerät): ",
     "What holds for every device driver (connection, faults, running without the device): "},
    {"(ohne Beschriftung)", "(unlabelled)"},
};
QString tx(TextId id, int s) { return QString::fromUtf8(s ? Texte[id].en : Texte[id].de); }

QString seite(const QString& titel, const QString& rumpf, int s)
{
    return QStringLiteral("<!DOCTYPE html>\n<html lang=\"%1\"><head><meta charset=\"utf-8\"><title>%2</title></head>\n"
                          "<body>\n<p><a href=\"index.html\">%3</a></p>\n<h1>%2</h1>\n%4</body></html>\n")
        .arg(s ? QStringLiteral("en") : QStringLiteral("de"), esc(titel), tx(ZurueckInhalt, s), rumpf);
}

QString seitenDatei(const QString& bib)
{
    QString n = bib.toLower();
    n.chop(4);
    return QStringLiteral("seite_") + n + QStringLiteral(".html");
}

bool schreibe(const QString& datei, const QString& text)
{
    QSaveFile f(datei);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.write(text.toUtf8());
    return f.commit();
}

QString pinTabelle(const std::vector<TPinInfo>& pins, TextId titel, int s)
{
    QString h = QStringLiteral("<h3>%1</h3>\n").arg(tx(titel, s));
    if (pins.empty())
        return h + QStringLiteral("<p>%1</p>\n").arg(tx(Keine, s));
    bool lang = false;
    for (const auto& p : pins)
        lang = lang || !p.lang.isEmpty();
    h += QStringLiteral("<table border=\"1\" cellpadding=\"3\" cellspacing=\"0\"><tr><th>%1</th>").arg(tx(Pin, s));
    if (lang)
        h += QStringLiteral("<th>%1</th>").arg(tx(Bedeutung, s));
    h += QStringLiteral("</tr>\n");
    for (const auto& p : pins) {
        // A pin drawn without a label (a gain's input, say) is named so, not left blank.
        h += QStringLiteral("<tr><td>%1</td>").arg(esc(p.kurz.isEmpty() ? tx(OhneBeschriftung, s) : p.kurz));
        if (lang)
            h += QStringLiteral("<td>%1</td>").arg(esc(p.lang));
        h += QStringLiteral("</tr>\n");
    }
    return h + QStringLiteral("</table>\n");
}

int erzeuge(const QString& textOrdner, const QString& ausgabe)
{
    const QList<QString> sprachen{QStringLiteral("de"), QStringLiteral("en")};
    std::array<TProsaTabelle, 2> prosa;
    for (int s = 0; s < 2; ++s) {
        QString fehler;
        prosa[s] = leseProsa(QDir(textOrdner).filePath(sprachen[s]), fehler);
        if (!fehler.isEmpty()) {
            std::fprintf(stderr, "%s\n", qPrintable(fehler));
            return 1;
        }
    }

    // No serial device of the building machine goes into the pages: the port table looks at an
    // empty device tree.
    QTemporaryDir leer;
    ComPorts().SetWurzeln({leer.filePath(QStringLiteral("dev")), leer.filePath(QStringLiteral("sys"))});
    ComPorts().Leeren();

    RegisterAlleKlassen();
    QStringList namen; // components first, then drivers; bases and wires stay out of the palette
    std::map<QString, bool> istTreiber;
    for (const QString& n : BauteilKlassen().Names())
        if (n != QLatin1String("TSegment")) {
            namen.append(n);
            istTreiber[n] = false;
        }
    for (const QString& n : TreiberKlassen().Names())
        if (!BauteilKlassen().Contains(n)) {
            namen.append(n);
            istTreiber[n] = true;
        }
    std::map<QString, QStringList> seitenVon;
    for (const TBiboSeite& p : BiboSeiten())
        for (const QString& k : p.Klassen)
            seitenVon[BauteilKlassen().Contains(k) ? BauteilKlassen().RegisteredName(k) : TreiberKlassen().RegisteredName(k)]
                .append(p.Datei);

    // Modal windows a class opens in place of rows are closed at once.
    QTimer schliesser;
    QObject::connect(&schliesser, &QTimer::timeout, [] {
        if (QWidget* w = QApplication::activeModalWidget())
            w->close();
    });
    schliesser.start(20);

    int fehlerAnzahl = 0;
    for (int s = 0; s < 2; ++s) {
        const QString ziel = QDir(ausgabe).filePath(sprachen[s]);
        QDir().mkpath(ziel);
        const TProsaTabelle& P = prosa[s];
        auto abschnitt = [&](const QString& key) -> const TProsa* {
            const auto it = P.find(key);
            return it == P.end() ? nullptr : &it->second;
        };
        QMap<int, QStringList> kontexte;
        std::vector<TKlasse> klassen;
        for (const QString& n : namen) {
            TKlasse k = erfasse(n, istTreiber[n], s);
            k.seiten = seitenVon[n];
            klassen.push_back(std::move(k));
        }
        const TProsa* treiberAllgemein = abschnitt(QStringLiteral("thema:treiber"));
        for (const TKlasse& k : klassen) {
            if (!k.fehler.isEmpty() && s == 0)
                std::fprintf(stderr, "%s: %s\n", qPrintable(k.name), qPrintable(k.fehler));
            kontexte[k.kontext].append(k.name);
            QString h = QStringLiteral("<a name=\"%1\"></a>\n<p><i>%2</i> %3 &middot; %4 %5")
                            .arg(esc(k.name), k.treiber ? tx(TreiberT, s) : tx(BauteilT, s), esc(k.name),
                                 tx(KontextT, s), QString::number(k.kontext));
            for (const QString& p : k.seiten)
                h += QStringLiteral(" &middot; %1 <a href=\"%2\">%3</a>")
                         .arg(tx(Palette, s), seitenDatei(p), esc(BiboSeitenTitelEindeutig(p, s)));
            h += QStringLiteral("</p>\n");
            // The class's own text is marked, so that a check can tell it from the palette page's.
            // A family's shared text and the class's own are marked apart.
            const TProsa* eigen = abschnitt(QStringLiteral("klasse:") + k.name);
            if (eigen && !eigen->familienZeilen.isEmpty())
                h += QStringLiteral("<div class=\"familie\">\n") + prosaHtml(eigen->familienZeilen) + QStringLiteral("</div>\n");
            if (eigen && !eigen->zeilen.isEmpty())
                h += QStringLiteral("<div class=\"text\">\n") + prosaHtml(eigen->zeilen) + QStringLiteral("</div>\n");
            else if (!k.seiten.isEmpty())
                // No text of its own yet: what its palette page offers.
                if (const TProsa* p = abschnitt(QStringLiteral("seite:") + k.seiten.first().toLower()))
                    h += QStringLiteral("<div class=\"seitentext\">\n") + prosaHtml(p->zeilen) + QStringLiteral("</div>\n");
            if (k.treiber && treiberAllgemein)
                h += QStringLiteral("<p>%1<a href=\"treiber.html\">%2</a></p>\n")
                         .arg(tx(TreiberHinweis, s), esc(treiberAllgemein->titel));
            h += pinTabelle(k.eingaenge, Eingaenge, s);
            h += pinTabelle(k.ausgaenge, Ausgaenge, s);
            h += QStringLiteral("<h3>%1</h3>\n").arg(tx(Dialog, s));
            if (!k.dialog)
                h += QStringLiteral("<p>%1</p>\n").arg(tx(KeinDialog, s));
            else if (k.eigenerDialog) {
                // "Explained above" only where the class's own text speaks of its dialog.
                const bool erklaert = eigen && eigen->zeilen.join(QLatin1Char(' ')).contains(QStringLiteral("ialog"));
                h += QStringLiteral("<p>%1</p>\n").arg(tx(erklaert ? EigenerDialog : EigenerDialogOhneText, s));
            } else {
                h += QStringLiteral("<table border=\"1\" cellpadding=\"3\" cellspacing=\"0\"><tr><th>%1</th><th>%2</th><th>%3</th></tr>\n")
                         .arg(tx(Zeile, s), tx(Art, s), tx(Werte, s));
                for (const TDlgZeile& z : k.zeilen)
                    h += QStringLiteral("<tr><td>%1</td><td>%2</td><td>%3</td></tr>\n")
                             .arg(esc(z.name), esc(z.art), auswahlText(z.auswahl.join(QStringLiteral(", "))));
                h += QStringLiteral("</table>\n");
            }
            const QString titel = k.titel == k.name ? k.name : k.titel + QStringLiteral(" (") + k.name + QStringLiteral(")");
            if (!schreibe(QDir(ziel).filePath(k.name + QStringLiteral(".html")), seite(titel, h, s)))
                ++fehlerAnzahl;
        }

        // General topics: "[thema:name ctx...]" becomes name.html, reached by its contexts too.
        QString allgemein;
        std::vector<std::pair<QString, const TProsa*>> themen;
        for (const auto& [key, p] : P)
            if (key.startsWith(QStringLiteral("thema:")))
                themen.emplace_back(key.mid(6), &p);
        std::sort(themen.begin(), themen.end(), [](const auto& a, const auto& b) { return a.second->folge < b.second->folge; });
        for (const auto& [name, pp] : themen) {
            const TProsa& p = *pp;
            for (int c : p.kontexte)
                kontexte[c].prepend(name);
            allgemein += QStringLiteral("<li><a href=\"%1.html\">%2</a></li>\n").arg(name, esc(p.titel));
            if (!schreibe(QDir(ziel).filePath(name + QStringLiteral(".html")), seite(p.titel, prosaHtml(p.zeilen), s)))
                ++fehlerAnzahl;
        }

        // One page per palette page, listing its classes.
        QString seitenListe;
        for (const TBiboSeite& p : BiboSeiten()) {
            const QString titel = BiboSeitenTitelEindeutig(p.Datei, s);
            seitenListe += QStringLiteral("<li><a href=\"%1\">%2</a></li>\n").arg(seitenDatei(p.Datei), esc(titel));
            QString h;
            if (const TProsa* pr = abschnitt(QStringLiteral("seite:") + p.Datei.toLower()))
                h += prosaHtml(pr->zeilen);
            h += QStringLiteral("<h3>%1</h3>\n<ul>\n").arg(tx(Klassen, s));
            for (const QString& kn : p.Klassen) {
                const auto it = std::find_if(klassen.begin(), klassen.end(),
                                             [&](const TKlasse& k) { return k.name.compare(kn, Qt::CaseInsensitive) == 0; });
                if (it != klassen.end())
                    h += QStringLiteral("<li><a href=\"%1.html\">%2</a> (%1)</li>\n").arg(esc(it->name), esc(it->titel));
            }
            h += QStringLiteral("</ul>\n");
            if (!schreibe(QDir(ziel).filePath(seitenDatei(p.Datei)), seite(titel, h, s)))
                ++fehlerAnzahl;
        }

        QString weitere;
        for (const TKlasse& k : klassen)
            if (k.seiten.isEmpty())
                weitere += QStringLiteral("<li><a href=\"%1.html\">%2</a> (%1)</li>\n").arg(esc(k.name), esc(k.titel));

        // A context several classes share gets a page listing them.
        QString tabelle;
        for (auto it = kontexte.begin(); it != kontexte.end(); ++it) {
            tabelle += QString::number(it.key()) + QLatin1Char('\t') + it.value().join(QLatin1Char(' ')) + QLatin1Char('\n');
            if (it.value().size() > 1) {
                QString h = QStringLiteral("<ul>\n");
                for (const QString& n : it.value())
                    h += QStringLiteral("<li><a href=\"%1.html\">%1</a></li>\n").arg(esc(n));
                h += QStringLiteral("</ul>\n");
                schreibe(QDir(ziel).filePath(QStringLiteral("kontext_%1.html").arg(it.key())),
                         seite(tx(KontextT, s) + QLatin1Char(' ') + QString::number(it.key()), h, s));
            }
        }
        if (!schreibe(QDir(ziel).filePath(QStringLiteral("kontexte.txt")), tabelle))
            ++fehlerAnzahl;

        QString inhalt;
        if (const TProsa* p = abschnitt(QStringLiteral("start")))
            inhalt += prosaHtml(p->zeilen);
        inhalt += QStringLiteral("<h2>%1</h2>\n<ul>\n%2</ul>\n").arg(tx(Allgemein, s), allgemein);
        inhalt += QStringLiteral("<h2>%1</h2>\n<ul>\n%2</ul>\n").arg(tx(Seiten, s), seitenListe);
        inhalt += QStringLiteral("<h2>%1</h2>\n<ul>\n%2</ul>\n").arg(tx(Weitere, s), weitere);
        const TProsa* start = abschnitt(QStringLiteral("start"));
        const QString inhaltTitel = start && !start->titel.isEmpty() ? start->titel : tx(Inhalt, s);
        if (!schreibe(QDir(ziel).filePath(QStringLiteral("index.html")), seite(inhaltTitel, inhalt, s)))
            ++fehlerAnzahl;
        // French readers get the English pages, and a contents page of their own that says so.
        if (s == 1
            && !schreibe(QDir(ziel).filePath(QStringLiteral("index_fr.html")),
                         seite(inhaltTitel, QStringLiteral("<p lang=\"fr\"><i>%1</i></p>\n").arg(esc(tx(FranzHinweis, s))) + inhalt, s)))
            ++fehlerAnzahl;
        std::printf("%s: %d classes\n", qPrintable(sprachen[s]), int(klassen.size()));
    }
    return fehlerAnzahl ? 1 : 0;
}

} // namespace

int main(int argc, char** argv)
{
    // Classes are made and their dialogs run with no screen.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // What the classes say while they are made (a vendor library not found) is not the help's.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    HardwareDienste().Warnung = [](const QString&, const QString&) {};
    InitTranslations();
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <text folder> <output folder>\n", argv[0]);
        return 2;
    }
    return erzeuge(QString::fromLocal8Bit(argv[1]), QString::fromLocal8Bit(argv[2]));
}
