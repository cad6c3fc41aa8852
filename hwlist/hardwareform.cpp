/*
 * Builds the device list dialog and turns the state of its boxes into the rows shown in the grid.
 * The constructor only creates and connects the widgets; the first show event runs FormShow(),
 * which loads the table, fills the boxes, sets the captions and applies the order. After that a
 * click or choice in the filter boxes leads to ApplyFilter(), which asks the table for the
 * matching row indices and gives them to both the grid model and the report, so a print follows
 * the grid. Report and table are held by reference and must outlive the window.
 */
#include "hwlist/hardwareform.h"

#include "base/translate.h"
#include "hwlist/geraetemodell.h"
#include "hwlist/qrform1.h"
#include "platform/winpath.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// One caption in three languages, stored as UTF-8. A null French text falls back to English in
// text(), just as a null German one does.
struct TText {
    const char* en;
    const char* de; // nullptr: as in English
    const char* fr;
};

// The values are row numbers in Texte, so both lists must change together and keep the same order.
// BoxDI + i is the caption of SpaltenBoxen[i].
enum TextZeile {
    Caption, DruckGruppe, Drucken, Sortiert, Legende, LegSim, LegNa, LegRaute, LegLeer, FilterGruppe, Rst, Veraltet,
    Funktionen, Hersteller, Anschluss, Software, Schliessen,
    // The column boxes, in the order of SpaltenBoxen.
    BoxDI, BoxDO, BoxPIO, BoxAI, BoxAO, BoxREL, BoxCNT, BoxDigital, BoxDMM, BoxVorrak, BoxScopewell
};

// In group titles and on buttons Qt reads a single & as the mark of a shortcut key, so the && in
// the print group's title shows as one &.
const TText Texte[] = {
    {"Hardware supported by QUIRBA software products", "Hardwareunterstützung von QUIRBA-Software-Produkten",
     "Soutien matériel de logiciels de QUIRBA"},
    {"Print && Sort", "Drucken und Sortieren", "Imprimer et trier"},
    {"&Print report...", "&Drucken...", "&Imprimer..."},
    {"sorted by...", "sortiert nach...", "Trié par..."},
    {"Legend:", "Legende:", "Légende:"},
    {"SIM = Tessel simulation frequency", "SIM = Tessel Simulationsfrequenz", "SIM = Fréquence de simulation Tessel"},
    {"NA = Unknown sample rate", "NA = Unbekannte Abtastrate", "NA = Inconnu"},
    {"# = Depending on device type", "# = Abhängig vom Gerätetyp", "# = Dépendante du type d´appareil"},
    {"Empty = Not available or not supported", "Leer = Nicht vorhanden oder nicht unterstützt",
     "Vide = Non supporté ou pas existant"},
    {"Database filter", "Datenbankfilter", "Filtre de base de donnée"},
    {"All filters OFF", "Alle Filter AUS", "Désactiver"},
    {"Hide obsolete (gray) devices", "Veraltete Geräte (grau) ausblenden",
     "Des appareils démodés (gris) faire disparaître"},
    {"Device functions and number of channels", "Gerätefunktionen und Anzahl der Kanäle",
     "Fonctions d´appareil et nombre des canaux"},
    {"Manufacturer", "Hersteller", "Fabricant"},
    {"Connection", "Anschluss", "Raccordement"},
    {"Software and sample rate (samples per second)", "Software und Abtastrate (pro Sekunde)",
     "Logiciel et taux d´echantillonage par seconde"},
    {"&Close", "&Schliessen", "&Fermer"},
    {"Digital IN", nullptr, "Entrées numériq."},
    {"Digital OUT", nullptr, "Sorties numériq."},
    {"Progr. IN/OUT", nullptr, "E/S programm."},
    {"Analogue IN", "Analog IN", "Entrées analog."},
    {"Analogue OUT", "Analog OUT", "Sorties analog."},
    {"Relay", "Relais", "Relais"},
    {"Counter", "Zähler", "Compteurs"},
    {"Digital Tessel", nullptr, nullptr},
    {"DMM Tessel", nullptr, nullptr},
    {"Tessel Vorrak", nullptr, nullptr},
    {"Scopewell", nullptr, nullptr},
};

// Language 0 picks German, 2 French and any other number English. A null translation gives English
// too: "Digital IN" has no German text, so language 0 shows it unchanged. zeile is not checked and
// must be a TextZeile value.
QString text(int zeile, int sprache)
{
    const TText& t = Texte[zeile];
    const char* s = sprache == 0 && t.de ? t.de : sprache == 2 && t.fr ? t.fr : t.en;
    return QString::fromUtf8(s);
}

// The column boxes: a checked box keeps the rows where one of its fields is filled.
struct TSpaltenBox {
    const char* name;
    std::vector<TFeld> felder;
};
// cb_DI and cb_DO also accept a filled PIO field: a device with PIO filled and DI empty stays when
// cb_DI is checked. Two checked boxes make two conditions, and both must hold.
const TSpaltenBox SpaltenBoxen[] = {
    {"cb_DI", {TFeld::DI, TFeld::PIO}}, {"cb_DO", {TFeld::DO, TFeld::PIO}}, {"cb_PIO", {TFeld::PIO}},
    {"cb_AI", {TFeld::AI}},             {"cb_AO", {TFeld::AO}},             {"cb_REL", {TFeld::REL}},
    {"cb_CNT", {TFeld::COUNT}},         {"cb_Digital", {TFeld::DIGITAL}},   {"cb_DMM", {TFeld::DMM}},
    {"cb_Vorrak", {TFeld::VORRAK}},     {"cb_Scopewell", {TFeld::SCOPEWELL}},
};
constexpr int BoxAnzahl = int(std::size(SpaltenBoxen));

// The entry that switches a combo box filter off. The range check keeps the index inside the
// three-element array.
QString alleText(int sprache)
{
    static const char* const alle[] = {"Alle", "All", "Tout"};
    return sprache >= 0 && sprache <= 2 ? QString::fromLatin1(alle[sprache]) : QString();
}

// Push buttons and check boxes are both QAbstractButton, so one branch serves them. The dialog
// itself matches none of the casts and gets the text as its window title.
void setzeText(QWidget* w, const QString& t)
{
    if (auto* l = qobject_cast<QLabel*>(w))
        l->setText(t);
    else if (auto* b = qobject_cast<QAbstractButton*>(w))
        b->setText(t);
    else if (auto* g = qobject_cast<QGroupBox*>(w))
        g->setTitle(t);
    else
        w->setWindowTitle(t);
}

} // namespace

// Only the file name counts, in any letter case: "/opt/bin/vorrak" becomes "VORRAK" and matches,
// "vorrak2.exe" does not.
bool istWartungsHost(const QString& programmDatei)
{
    const QString name = QFileInfo(programmDatei).fileName().toUpper();
    return name == QLatin1String("VORRAK.EXE") || name == QLatin1String("VORRAK");
}

TForm_Hardware::TForm_Hardware(TQRForm1& report, TGeraeteTabelle& tabelle, const QString& ordner, bool wartung,
                               int sprache, QWidget* parent)
    : QDialog(parent), report_(report), tabelle_(tabelle), ordner_(ordner), wartung_(wartung), sprache_(sprache)
{
    // The table's messages (a missing or damaged file) speak the window's language; a value
    // outside 0..2 gives English, as the window's texts do.
    SprachIndex = uint8_t(sprache >= 0 && sprache <= 2 ? sprache : 1);
    setObjectName(QStringLiteral("Form_Hardware"));
    // At least this size; the layout makes it larger where the captions of a language need it.
    resize(wartung ? 850 : 777, 568);
    texte_.emplace_back(this, Caption);
    // Names a widget and, if a row of Texte is given, remembers it for SetzeSprache(), which sets
    // the text later. The default is -1 because 0 is a valid row, Caption. The widget is returned
    // so that a call can stand inside addWidget().
    auto benannt = [this](auto* w, const char* name, int zeile = -1) {
        w->setObjectName(QString::fromLatin1(name));
        if (zeile >= 0)
            texte_.emplace_back(w, zeile);
        return w;
    };

    auto* legende = new QVBoxLayout;
    for (int z : {Legende, LegSim, LegNa, LegRaute, LegLeer})
        legende->addWidget(benannt(new QLabel(this), "", z));

    auto* druck = benannt(new QGroupBox(this), "GroupBoxPrint", DruckGruppe);
    Button1 = benannt(new QPushButton(druck), "Button1", Drucken);
    SortCombo = benannt(new QComboBox(druck), "SortCombo");
    auto* druckLayout = new QVBoxLayout(druck);
    druckLayout->addWidget(Button1);
    druckLayout->addWidget(benannt(new QLabel(druck), "LabelSort", Sortiert));
    druckLayout->addWidget(SortCombo);
    druckLayout->addStretch();

    auto* filter = benannt(new QGroupBox(this), "GroupBoxFilter", FilterGruppe);
    Rst_Btn = benannt(new QPushButton(filter), "Rst_Btn", Rst);
    Rst_Btn->setStyleSheet(QStringLiteral("color: maroon"));
    cb_Veraltet = benannt(new QCheckBox(filter), "cb_Veraltet", Veraltet);
    ManuCombo = benannt(new QComboBox(filter), "ManuCombo");
    AtCombo = benannt(new QComboBox(filter), "AtCombo");
    auto* filterLayout = new QGridLayout(filter);
    filterLayout->addWidget(Rst_Btn, 0, 0);
    filterLayout->addWidget(cb_Veraltet, 1, 0);
    filterLayout->addWidget(benannt(new QLabel(filter), "LabelManu", Hersteller), 2, 0);
    filterLayout->addWidget(ManuCombo, 3, 0);
    filterLayout->addWidget(benannt(new QLabel(filter), "LabelAt", Anschluss), 4, 0);
    filterLayout->addWidget(AtCombo, 5, 0);
    filterLayout->addWidget(benannt(new QLabel(filter), "LabelFunktionen", Funktionen), 0, 1, 1, 7);
    filterLayout->addWidget(benannt(new QLabel(filter), "LabelSoftware", Software), 0, 8, 1, 4);
    std::array<QCheckBox*, BoxAnzahl> boxen;
    for (int i = 0; i < BoxAnzahl; ++i) {
        boxen[i] = benannt(new QCheckBox(filter), SpaltenBoxen[i].name, BoxDI + i);
        // Five boxes to a column, each four grid columns wide: box 7 lands in row 1 + 7 % 5 = 3
        // and column 1 + (7 / 5) * 4 = 5. Row 0 is left to the headings.
        filterLayout->addWidget(boxen[i], 1 + i % 5, 1 + (i / 5) * 4, 1, 4);
        // clicked is not sent by setChecked(), so Rst_BtnClick() can clear the boxes without a
        // filter run for each.
        connect(boxen[i], &QCheckBox::clicked, this, &TForm_Hardware::ApplyFilter);
    }
    // These positions follow SpaltenBoxen; an entry inserted there shifts them, and the list in
    // spaltenBox() as well.
    cb_DI = boxen[0], cb_DO = boxen[1], cb_PIO = boxen[2], cb_AI = boxen[3], cb_AO = boxen[4], cb_REL = boxen[5];
    cb_CNT = boxen[6], cb_Digital = boxen[7], cb_DMM = boxen[8], cb_Vorrak = boxen[9], cb_Scopewell = boxen[10];

    CloseBtn = benannt(new QPushButton(this), "CloseBtn", Schliessen);

    // The legend above the print group, so the captions of every language fit a screen's width.
    auto* links = new QVBoxLayout;
    links->addLayout(legende);
    links->addWidget(druck);
    links->addStretch();
    auto* oben = new QHBoxLayout;
    oben->addLayout(links);
    oben->addWidget(filter, 1);
    oben->addWidget(CloseBtn, 0, Qt::AlignTop);
    auto* panel = new QWidget(this);
    panel->setMinimumHeight(225);
    panel->setLayout(oben);

    modell_ = new TGeraeteModell(tabelle_, wartung_, this);
    modell_->setzeSprache(sprache_);
    DBGrid1 = benannt(new QTableView(this), "DBGrid1");
    DBGrid1->setModel(modell_);
    DBGrid1->setSelectionBehavior(wartung_ ? QAbstractItemView::SelectItems : QAbstractItemView::SelectRows);
    DBGrid1->setEditTriggers(wartung_ ? QAbstractItemView::AllEditTriggers : QAbstractItemView::NoEditTriggers);
    DBGrid1->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    // The view's columns are numbered by TFeld. The model has to be set before this, because the
    // header ignores a column it does not have yet.
    DBGrid1->setColumnHidden(static_cast<int>(TFeld::ALT), !wartung_);

    auto* haupt = new QVBoxLayout(this);
    haupt->addWidget(panel);
    haupt->addWidget(DBGrid1, 1);

    // activated is sent for a choice by the user, not for setCurrentIndex(). Code that sets an
    // index must therefore call SortComboChange() or ApplyFilter() itself.
    connect(SortCombo, &QComboBox::activated, this, &TForm_Hardware::SortComboChange);
    connect(AtCombo, &QComboBox::activated, this, &TForm_Hardware::ApplyFilter);
    connect(ManuCombo, &QComboBox::activated, this, &TForm_Hardware::ApplyFilter);
    connect(cb_Veraltet, &QCheckBox::clicked, this, &TForm_Hardware::ApplyFilter);
    connect(Rst_Btn, &QPushButton::clicked, this, &TForm_Hardware::Rst_BtnClick);
    // No data is passed here: ApplyFilter(), SortComboChange() and SetzeSprache() have already put
    // rows, group and titles into the report.
    connect(Button1, &QPushButton::clicked, this, [this] { report_.vorschau(this); });
    connect(CloseBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(modell_, &TGeraeteModell::schreibFehler, this, &TForm_Hardware::zeigeFehler);
}

TForm_Hardware::~TForm_Hardware() = default;

// Gives the box that belongs to SpaltenBoxen[i]. i must lie between 0 and BoxAnzahl - 1; nothing
// checks it.
QCheckBox* TForm_Hardware::spaltenBox(int i) const
{
    const std::array<QCheckBox*, BoxAnzahl> boxen = {cb_DI, cb_DO, cb_PIO, cb_AI, cb_AO, cb_REL,
                                                     cb_CNT, cb_Digital, cb_DMM, cb_Vorrak, cb_Scopewell};
    return boxen[i];
}

// The setup runs once, so hiding and showing the window again keeps the filters and does not read
// the file anew. The flag is set before FormShow() because an error box in there runs its own
// event loop.
void TForm_Hardware::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!gezeigt_) {
        gezeigt_ = true;
        FormShow();
    }
}

// The text is stored first, since critical() returns only after the user has closed the box;
// meldung() is already up to date while it is open.
void TForm_Hardware::zeigeFehler(const QString& text)
{
    meldung_ = text;
    QMessageBox::critical(this, windowTitle(), text);
}

// The order matters. FillCombos() needs the loaded table, and ApplyFilter() reads the filled
// boxes. SetzeSprache() fills SortCombo, so entry 0 can be chosen only after it; SortComboChange()
// then sets the order and filters again. If loading fails, the setup still runs with what the
// table holds, and the message comes last.
void TForm_Hardware::FormShow()
{
    const QString datei = platform::resolveWinPath(ordner_, QStringLiteral("DEVICES.DBF"));
    const bool offen = tabelle_.lade(datei);
    FillCombos();
    ApplyFilter();
    // A column is at least as wide as its title in this font.
    for (int f = 0; f < FeldAnzahl; ++f)
        DBGrid1->setColumnWidth(f, std::max(gitterBreite(f), DBGrid1->horizontalHeader()->sectionSizeHint(f)));
    SetzeSprache();
    SortCombo->setCurrentIndex(0);
    SortComboChange();
    // The captions of the language are in: the window takes the size they need, and is centred
    // for that size once the shown widgets have settled it.
    layout()->activate();
    QTimer::singleShot(0, this, &TForm_Hardware::zentrieren);
    if (!offen)
        zeigeFehler(tabelle_.fehler());
}

// With a free area of 1920 x 1040 at 0,0, no parent and a window of 850 x 568, the centre is
// 959,519 and the corner becomes 534,235.
void TForm_Hardware::zentrieren()
{
    const QScreen* bildschirm = screen();
    if (!bildschirm)
        return;
    const QRect frei = bildschirm->availableGeometry();
    const QRect bezug = parentWidget() ? parentWidget()->window()->geometry() : frei;
    QPoint ecke = bezug.center() - QPoint(width() / 2, height() / 2);
    // right() is the last column inside the area, hence the + 1. The inner max keeps the upper
    // limit from falling below the lower one, which std::clamp does not allow; a window wider than
    // the screen starts at the left edge.
    ecke.setX(std::clamp(ecke.x(), frei.left(), std::max(frei.left(), frei.right() + 1 - width())));
    ecke.setY(std::clamp(ecke.y(), frei.top(), std::max(frei.top(), frei.bottom() + 1 - height())));
    move(ecke);
}

void TForm_Hardware::FillCombos()
{
    const QString alle = alleText(sprache_);
    AtCombo->clear();
    AtCombo->addItem(alle);
    QStringList hersteller{alle};
    for (const TGeraet& g : tabelle_.geraete()) {
        // The item shows the translated text but carries the table's own word as data, because
        // ApplyFilter() passes that word to the filter. The search goes by the data too, so a
        // repeated connection is added once.
        if (AtCombo->findData(g[TFeld::CONNECTION], Qt::UserRole, Qt::MatchFixedString | Qt::MatchCaseSensitive) < 0)
            AtCombo->addItem(anschlussText(g[TFeld::CONNECTION], sprache_), g[TFeld::CONNECTION]);
        if (!hersteller.contains(g[TFeld::MANUFACT]))
            hersteller.append(g[TFeld::MANUFACT]);
    }
    // The "all" entry is sorted in among the makers, so its place varies: "Abc", "Alle", "Xyz"
    // puts it at 1. alleHersteller_ keeps that index. Names differing only in letter case both
    // stay, in file order.
    std::stable_sort(hersteller.begin(), hersteller.end(),
                     [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    ManuCombo->clear();
    ManuCombo->addItems(hersteller);
    alleHersteller_ = int(hersteller.indexOf(alle));
    AtCombo->setCurrentIndex(0);
    ManuCombo->setCurrentIndex(alleHersteller_);
}

// The filter is built anew from the widgets on each call, so no condition lingers from an earlier
// one.
void TForm_Hardware::ApplyFilter()
{
    TGeraeteFilter f;
    f.anschlussAktiv = AtCombo->currentIndex() > 0;
    f.anschluss = AtCombo->currentData().toString();
    f.herstellerAktiv = ManuCombo->currentIndex() != alleHersteller_;
    f.hersteller = ManuCombo->currentText();
    for (int i = 0; i < BoxAnzahl; ++i)
        if (spaltenBox(i)->isChecked())
            f.gefuellt.push_back(SpaltenBoxen[i].felder);
    f.veralteteAusblenden = cb_Veraltet->isChecked();
    // The report prints its note on obsolete devices only while such devices are not filtered out.
    report_.veraltetDrucken = !f.veralteteAusblenden;
    // A null order means file order. The rows are indices into the table, and the report uses the
    // same ones, so a reloaded table needs a new ApplyFilter().
    modell_->setzeZeilen(tabelle_.auswahl(f, ordnung_ ? &*ordnung_ : nullptr));
    report_.zeilen = modell_->zeilen();
    Rst_Btn->setEnabled(f.aktiv());
}

// Filters once, after all boxes are neutral. The order chosen in SortCombo is kept.
void TForm_Hardware::Rst_BtnClick()
{
    AtCombo->setCurrentIndex(0);
    ManuCombo->setCurrentIndex(alleHersteller_);
    for (int i = 0; i < BoxAnzahl; ++i)
        spaltenBox(i)->setChecked(false);
    cb_Veraltet->setChecked(false);
    ApplyFilter();
}

// Indices 0 and 1 match the entries added in SetzeSprache(). Any other, such as 2 for "Device" in
// the English list, leaves ordnung_ empty and the rows in file order.
void TForm_Hardware::SortComboChange()
{
    const int i = SortCombo->currentIndex();
    ordnung_.reset();
    if (i == 0)
        ordnung_ = TFeld::MANUFACT;
    else if (i == 1)
        ordnung_ = TFeld::CONNECTION;
    // The report starts a group when the value changes, so it must group by the field the rows are
    // ordered by.
    report_.gruppe = ordnung_;
    ApplyFilter();
}

// Refilling SortCombo loses the user's choice, so the caller has to select an entry afterwards.
void TForm_Hardware::SetzeSprache()
{
    const int s = sprache_ >= 0 && sprache_ <= 2 ? sprache_ : 1;
    for (const auto& [w, zeile] : texte_)
        setzeText(w, text(zeile, s));
    SortCombo->clear();
    if (s == 1)
        SortCombo->addItems({QStringLiteral("Manufacturer"), QStringLiteral("Connection"), QStringLiteral("Device")});
    else
        SortCombo->addItems({text(Hersteller, s), text(Anschluss, s)});
    // The language goes over unlimited, because the report does its own fallback to English. The
    // titles are read here, after the loop has set the window title.
    report_.sprache = sprache_;
    report_.titel = windowTitle();
    report_.ueberschrift = windowTitle();
}
