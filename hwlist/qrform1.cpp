/*
 * Prints the device list on A4 pages, for a preview window or a PDF file. vorschau() and
 * speicherePdf() each prepare a printer and leave the drawing to drucke(). That works in one pass
 * from top to bottom: title, notes and key, then the grouped device lines, then the closing texts,
 * while TSeiten holds the current height and breaks the pages. Rows, group, language and texts
 * must be set beforehand, with the rows ordered by the group field. ladeBerichtTexte() reads the
 * free texts from a file divided into sections.
 */
#include "hwlist/qrform1.h"

#include "base/sprachlocale.h"

#include <QDate>
#include <QFile>
#include <QLocale>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QTextStream>

namespace {

// Layout in tenths of a millimetre on the 190 x 277 mm printable area.
constexpr int Breite = 1900;

// One printed column; its left edge is the sum of the widths before it. The colours in use have FF
// as their top byte, so 0 cannot be mistaken for one.
struct TBerichtSpalte {
    TFeld feld;
    int breite;
    const char* kopf;
    QRgb farbe; // 0: no field colour
};
constexpr QRgb InfoFarbe = 0xFFFFFFE1;
// The widths must add up to Breite: 1320 for the first eleven columns and 3 * 130 + 190 = 580 for
// the last four make 1900.
constexpr TBerichtSpalte Spalten[] = {
    {TFeld::MANUFACT, 200, "", 0},
    {TFeld::BORD, 250, "", 0},
    {TFeld::CONNECTION, 120, "@", 0},
    {TFeld::DI, 70, "DI", InfoFarbe},
    {TFeld::DO, 70, "DO", InfoFarbe},
    {TFeld::PIO, 70, "PIO", InfoFarbe},
    {TFeld::AI, 70, "AD", 0xFFFFE8E8},
    {TFeld::AO, 70, "DA", 0xFFFFE8E8},
    {TFeld::REL, 70, "REL", 0xFFE1F0FF},
    {TFeld::COUNT, 70, "CNT", 0xFFE1F0FF},
    {TFeld::OTHER, 260, "", 0},
    {TFeld::DIGITAL, 130, "DIGITAL", 0xFFEEEEEE},
    {TFeld::DMM, 130, "DMM", 0xFFEEEEEE},
    {TFeld::VORRAK, 130, "VORRAK", 0xFFEEEEEE},
    {TFeld::SCOPEWELL, 190, "SCOPEWELL", 0xFFEEEEEE},
};
// Left edge of the DIGITAL column, 1320. It repeats the widths above and must change with them;
// the sample rate heading is centred between here and the right edge.
constexpr int SoftwareLinks = 200 + 250 + 120 + 7 * 70 + 260;
constexpr QRgb Gruppenfeld = 0xFFD8EBEB;
const QColor Silber(0xC0, 0xC0, 0xC0);

// The size is given in pixels, not points, so that it follows the painter's scale: 28 is 2.8 mm on
// paper at any resolution.
QFont schrift(int hoehe, bool fett = false)
{
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(hoehe);
    f.setBold(fett);
    return f;
}

// Entry i is explained by entry i of schluesselTexte(). That list has a twelfth text, which
// drucke() prints beside a dash.
const char* const Schluessel[] = {"@", "DI ", "DO", "PIO", "AD", "DA ", "REL", "CNT", "SIM", "NA", "# "};

// One pass over the pages: each band asks for room and gets a new page (with the group header
// again) when the current one is full.
class TSeiten {
public:
    // The lowest 60 units are kept for the page number: with a height of 2770, bands end at 2710
    // and the number stands between 2720 and 2770.
    TSeiten(QPainter& p, int hoehe, std::function<void()> kopf) : p_(p), unten_(hoehe - 60), kopf_(std::move(kopf)) {}
    QPainter& p() { return p_; }
    int y = 0;
    bool inGruppe = false;
    // To be called before a band of height h is drawn at y. At y == 0 the band stays even if it is
    // too tall, since a new page would offer no more room.
    void platz(int h)
    {
        if (y + h <= unten_ || y == 0)
            return;
        fuss();
        // The cast relies on the painter having been begun on a QPrinter, as drucke() does.
        static_cast<QPrinter*>(p_.device())->newPage();
        ++seite_;
        y = 0;
        if (inGruppe)
            kopf_();
    }
    void fuss()
    {
        p_.setFont(schrift(28));
        p_.setPen(Qt::black);
        p_.drawText(QRect(0, unten_ + 10, Breite, 50), Qt::AlignRight | Qt::AlignVCenter, QString::number(seite_));
    }

private:
    QPainter& p_;
    int unten_;
    int seite_ = 1;
    std::function<void()> kopf_;
};

} // namespace

// A file that cannot be opened gives empty texts, and drucke() leaves those parts out. Lines
// before the first heading or under an unknown one are dropped, because neither target pointer is
// set.
TBerichtTexte ladeBerichtTexte(const QString& dateiName)
{
    TBerichtTexte t;
    QFile f(dateiName);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return t;
    QTextStream in(&f);
    QStringList* liste = nullptr;
    QString* absatz = nullptr;
    QStringList herstellerAlle;
    // Records that a section exists, not that it has lines: an empty "Hersteller 1" still keeps
    // the common list out of language 1.
    std::array<bool, 3> herstellerEigen{};
    while (!in.atEnd()) {
        const QString zeile = in.readLine();
        if (zeile.startsWith(u';'))
            continue;
        if (zeile.startsWith(u'[') && zeile.endsWith(u']')) {
            const QString name = zeile.mid(1, zeile.size() - 2);
            // Both targets are cleared at every heading, so the lines of an unknown section do not
            // run into the one before.
            liste = nullptr;
            absatz = nullptr;
            if (name == QLatin1String("Kontakt"))
                liste = &t.kontakt;
            else if (name == QLatin1String("Hersteller"))
                liste = &herstellerAlle;
            for (int s = 0; s < 3; ++s) {
                if (name == QStringLiteral("Hersteller %1").arg(s)) {
                    liste = &t.hersteller[s];
                    herstellerEigen[s] = true;
                }
                if (name == QStringLiteral("Spalten %1").arg(s))
                    absatz = &t.spalten[s];
                if (name == QStringLiteral("Hinweis %1").arg(s))
                    absatz = &t.hinweis[s];
            }
            continue;
        }
        // Lists keep one entry per line and drop blank ones. Paragraphs are joined with spaces and
        // wrapped again when printed: "Eins" and "zwei" become "Eins zwei".
        if (liste && !zeile.isEmpty())
            liste->append(zeile);
        else if (absatz)
            *absatz += (absatz->isEmpty() ? QString() : QStringLiteral(" ")) + zeile;
    }
    // Done after reading, so the common section may stand before or after those of single
    // languages.
    for (int s = 0; s < 3; ++s)
        if (!herstellerEigen[s])
            t.hersteller[s] = herstellerAlle;
    // Blank lines at the end of a paragraph have added spaces. Trimming removes them.
    for (auto* a : {&t.spalten, &t.hinweis})
        for (QString& s : *a)
            s = s.trimmed();
    return t;
}

QStringList TQRForm1::schluesselTexte() const
{
    switch (sprache) {
    case 0:
        return {"Anschluss", "Anzahl digitaler Eingangskanäle", "Anzahl digitaler Ausgangskanäle",
                "Ein-/Ausgänge mit prog. Richtung", "Anzahl analoger Eingänge", "Anzahl analoger Ausgänge",
                "Anzahl der Relaisaugänge", "Anzahl der Hardwarezähler", "Tessel-Simulationsfrequenz",
                "Nicht bekannt", "Abhängig vom Gerätetyp", "Nicht vorhanden oder nicht unterstützt"};
    case 2:
        return {"Raccordement", "Entrées numêriques", "Sorties numêriques", "Entrées/Sorties programmable",
                "Entrées analogiques", "Sorties analogiques", "Relais", "Compteurs",
                "Fréquence de simulation Tessel", "Inconnu", "Dépendante du type d´appareil",
                "Non supporté ou pas existant"};
    default:
        return {"Connection type", "Number of digital input channels", "Number of digital output channels",
                "Digital IO with programmable direction", "Number of analogue input channels",
                "Number of analogue outut channels", "Number of relay outputs", "Number of hardware counters",
                "Tessel simulation frequency", "Unknown sample rate", "Depending on device type",
                "Not available or not supported"};
    }
}

// German has four lines, the other languages three; drucke() takes the height from the lines it
// has drawn, so their number may change.
QStringList TQRForm1::veraltetTexte() const
{
    switch (sprache) {
    case 0:
        return {"Veraltete Geräte erscheinen hellgrau.", "Diese Geräte sind nicht mehr käuflich zu erwerben oder",
                "der Hersteller liefert keine aktuellen Gerätetreiber mehr.",
                "Die Softwareunterstützung bleibt - so wie sie ist - erhalten."};
    case 2:
        return {"Les dispositifs d´Obsolte apparaissent dans gris-clair.",
                "des programmes pilotes de périphérique ne sont plus", "mis à jour par le fabricant."};
    default:
        return {"Obsolete devices appear in light gray.",
                "No longer sold, or the maker no longer updates their drivers.",
                "Software support for them stays as it is."};
    }
}

QString TQRForm1::abtastrateText() const
{
    return sprache == 0   ? QStringLiteral("Abtastrate pro Sekunde")
           : sprache == 2 ? QStringLiteral("Taux d´echantillonage par seconde")
                          : QStringLiteral("Samples per second");
}

QString TQRForm1::legendeText() const
{
    return sprache == 0 ? QStringLiteral("Legende") : sprache == 2 ? QStringLiteral("Légende") : QStringLiteral("Legend");
}

void TQRForm1::drucke(QPrinter& printer) const
{
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageOrientation(QPageLayout::Portrait);
    printer.setPageMargins(QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter);
    printer.setDocName(titel);
    QPainter p;
    // If the printer cannot be started, nothing is drawn and the method returns without a message.
    if (!p.begin(&printer))
        return;
    const QRectF seite = printer.pageLayout().paintRect(QPageLayout::Millimeter);
    // An inch has 254 tenths of a millimetre, so at 600 dpi one layout unit becomes 600 / 254 =
    // 2.36 device dots.
    const double mass = printer.resolution() / 254.0;
    p.scale(mass, mass);
    // The arrays in texte have three entries, so the index must be limited. The text methods take
    // sprache itself, as they treat any other value as English.
    const int sprachIndex = sprache >= 0 && sprache <= 2 ? sprache : 1;

    // Two lines of 55 units and a gap of 5: the 115 added to y is also what the loop below asks
    // platz() for.
    auto gruppenKopf = [&](TSeiten& s, const QString& wert) {
        p.fillRect(QRect(0, s.y, Breite, 110), QColor::fromRgb(Gruppenfeld));
        p.setPen(Qt::black);
        p.setFont(schrift(38, true));
        p.drawText(QRect(0, s.y, SoftwareLinks, 55), Qt::AlignCenter, wert);
        p.setFont(schrift(28));
        p.drawText(QRect(SoftwareLinks, s.y, Breite - SoftwareLinks, 55), Qt::AlignCenter, abtastrateText());
        int x = 0;
        for (const auto& sp : Spalten) {
            p.drawText(QRect(x, s.y + 55, sp.breite, 55), Qt::AlignCenter, QString::fromLatin1(sp.kopf));
            x += sp.breite;
        }
        s.y += 115;
    };
    // The page header callback reads this by reference, so a header repeated on a new page shows
    // the group current at that moment.
    QString gruppenWert;
    TSeiten s(p, int(seite.height() * 10), [&] { gruppenKopf(s, gruppenWert); });

    // Title band.
    p.fillRect(QRect(0, 0, Breite - 400, 80), QColor::fromRgb(Gruppenfeld));
    p.setFont(schrift(53, true));
    p.drawText(QRect(20, 0, Breite - 420, 80), Qt::AlignVCenter | Qt::AlignLeft, ueberschrift);
    p.setFont(schrift(30));
    p.drawText(QRect(Breite - 380, 0, 380, 80), Qt::AlignRight | Qt::AlignVCenter,
               SprachLocale(uint8_t(sprachIndex), QLocale::system()).toString(QDate::currentDate(), QLocale::ShortFormat));
    s.y = 100;
    if (!texte.kontakt.isEmpty()) {
        const int h = int(texte.kontakt.size()) * 38 + 20;
        p.fillRect(QRect(0, s.y, 700, h), QColor(0xE0, 0xE0, 0xE0));
        p.setFont(schrift(30));
        for (int i = 0; i < texte.kontakt.size(); ++i)
            p.drawText(QRect(20, s.y + 10 + i * 38, 680, 38), Qt::AlignVCenter, texte.kontakt[i]);
    }
    // The note on the right starts level with the contact box and counts its own height.
    int rechts = s.y;
    if (veraltetDrucken) {
        p.setPen(Silber);
        p.setFont(schrift(30));
        for (const QString& z : veraltetTexte()) {
            p.drawText(QRect(750, rechts, Breite - 750, 38), Qt::AlignVCenter, z);
            rechts += 38;
        }
        p.setPen(Qt::black);
    }
    // Moves below the taller of the two blocks: three contact lines ask for 3 * 38 + 40 = 154,
    // four note lines for 4 * 38 + 20 = 172, so y grows by 172.
    s.y += std::max<int>(texte.kontakt.size() * 38 + 40, rechts - s.y + 20);
    p.setFont(schrift(32, true));
    p.drawText(QRect(0, s.y, Breite, 40), Qt::AlignVCenter, legendeText());
    s.y += 45;
    p.setFont(schrift(28));
    const QStringList erklaerung = schluesselTexte();
    for (int i = 0; i < int(std::size(Schluessel)); ++i) {
        p.drawText(QRect(0, s.y, 150, 34), Qt::AlignVCenter, QString::fromLatin1(Schluessel[i]).trimmed());
        p.drawText(QRect(150, s.y, Breite - 150, 34), Qt::AlignVCenter, erklaerung.value(i));
        s.y += 34;
    }
    p.drawText(QRect(0, s.y, 150, 34), Qt::AlignVCenter, QStringLiteral("-"));
    p.drawText(QRect(150, s.y, Breite - 150, 34), Qt::AlignVCenter, erklaerung.value(11));
    s.y += 44;
    if (!texte.spalten[sprachIndex].isEmpty()) {
        // The wrapped text is measured first, because its height decides where the device lines
        // begin.
        const QRect r = p.boundingRect(QRect(0, s.y, Breite, 2000), Qt::TextWordWrap, texte.spalten[sprachIndex]);
        p.drawText(QRect(0, s.y, Breite, r.height()), Qt::TextWordWrap, texte.spalten[sprachIndex]);
        s.y += r.height() + 20;
    }

    // Groups and detail lines.
    bool ersteZeile = true;
    // The entries are indices into Dbf1.geraete(), not the record numbers in satz.
    for (int zeile : zeilen) {
        const TGeraet& g = Dbf1.geraete()[zeile];
        // Groups are compared by the printed text, for connections the translated one. Without a
        // group field the value stays empty and a single group takes the whole list.
        const QString wert = !gruppe ? QString() : *gruppe == TFeld::CONNECTION ? anschlussText(g[*gruppe], sprache) : g[*gruppe];
        p.setFont(schrift(25));
        // The tallest cell sets the height, with 42 as the least. The 8 taken from the width and
        // added to the height are the border of 4 units left on each side when drawing.
        int hoehe = 42;
        for (const auto& sp : Spalten)
            hoehe = std::max(hoehe, p.boundingRect(QRect(0, 0, sp.breite - 8, 1000), Qt::TextWordWrap | Qt::AlignCenter, g[sp.feld]).height() + 8);
        // ersteZeile is needed because an empty first value equals the initial gruppenWert and
        // would get no header.
        if (ersteZeile || wert != gruppenWert) {
            gruppenWert = wert;
            // Switched off during the page break; otherwise platz() would print the new group's
            // header and the call after it would print it again.
            s.inGruppe = false;
            // Header and first line are asked for together, so a header is not left alone at the
            // foot of a page.
            s.platz(115 + hoehe);
            gruppenKopf(s, wert);
            s.inGruppe = true;
            ersteZeile = false;
        } else {
            s.platz(hoehe);
        }
        // The header and a page break change font and pen, so both are set again for the line.
        p.setFont(schrift(25));
        p.setPen(g.veraltet() ? Silber : QColor(Qt::black));
        int x = 0;
        for (const auto& sp : Spalten) {
            const QRect r(x, s.y, sp.breite, hoehe);
            // The inset leaves a narrow uncoloured gap between neighbouring fields.
            if (sp.farbe)
                p.fillRect(r.adjusted(2, 1, -2, -1), QColor::fromRgb(sp.farbe));
            // x < 450 holds for the first two columns, which start at 0 and 200; CONNECTION starts
            // at 450 and is centred.
            const int ausrichtung = x < 450 || sp.feld == TFeld::OTHER ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignCenter;
            p.drawText(r.adjusted(4, 4, -4, -4), Qt::TextWordWrap | ausrichtung,
                       sp.feld == TFeld::CONNECTION ? anschlussText(g[sp.feld], sprache) : g[sp.feld]);
            x += sp.breite;
        }
        s.y += hoehe;
    }
    // The closing texts belong to no group, so a page break from here on must not repeat a header.
    s.inGruppe = false;
    p.setPen(Qt::black);

    // Summary: the makers' addresses and the closing note.
    s.y += 30;
    p.setFont(schrift(26));
    for (const QString& z : texte.hersteller[sprachIndex]) {
        s.platz(34);
        p.drawText(QRect(0, s.y, Breite, 34), Qt::AlignVCenter, z);
        s.y += 34;
    }
    if (!texte.hinweis[sprachIndex].isEmpty()) {
        p.setFont(schrift(28));
        const QRect r = p.boundingRect(QRect(0, 0, Breite - 40, 3000), Qt::TextWordWrap, texte.hinweis[sprachIndex]);
        // Asks for room for the whole box, so that the note is not split; the 10 units above it
        // and the 20 of padding fit into the 40.
        s.platz(r.height() + 40);
        s.y += 10;
        p.fillRect(QRect(0, s.y, Breite, r.height() + 20), QColor::fromRgb(InfoFarbe));
        p.drawText(QRect(20, s.y + 10, Breite - 40, r.height()), Qt::TextWordWrap, texte.hinweis[sprachIndex]);
        s.y += r.height() + 20;
    }
    // platz() numbers a page only on leaving it, so the last page needs its own call.
    s.fuss();
    p.end();
}

// Format and file name must be set before drucke(), whose begin() starts the output.
bool TQRForm1::speicherePdf(const QString& dateiName) const
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dateiName);
    drucke(printer);
    return QFile::exists(dateiName);
}

// The preview may request the pages more than once, and each time drucke() runs with the fields as
// they are then. The printer is declared before the dialog because the dialog keeps a pointer to
// it.
void TQRForm1::vorschau(QWidget* parent) const
{
    QPrinter printer(QPrinter::HighResolution);
    QPrintPreviewDialog dlg(&printer, parent);
    dlg.setWindowTitle(titel);
    QObject::connect(&dlg, &QPrintPreviewDialog::paintRequested, [this](QPrinter* pr) { drucke(*pr); });
    dlg.exec();
}
