/*
 * Holds a table of hardware resources in memory, shows it as a list and lets the user change the
 * value of the selected rows. ReadGridFromIni fills Grid and Schluessel side by side, FillList
 * draws the list from Grid, GridDblClick changes Grid and draws again, and WriteGridToIni carries
 * the values back under the remembered keys. Row 0 of both vectors belongs to the titles, so list
 * item i stands for row i + 1. Edits live in Grid alone until WriteGridToIni is called.
 */
#include "app/hardwaredlg.h"

#include "base/propdialog.h"
#include "base/translate.h"
#include "drivers/serial/ports/joystick.h"
#include "platform/inifile.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QMessageBox>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

// May stay unset: MidiGeraeteListe tests it first, and the list then holds just the entry for no
// device.
std::function<QStringList(bool Eingaenge)> MidiGeraeteQuelle;

namespace {

// Pairs an ini key with the kind shown in the third column. The kind picks the editor in
// GridDblClick; one without a branch there gets the plain text field, as SERIALNO and ADDRESS do.
struct THwSchluessel {
    const char* Schluessel;
    const char* Art;
};
// The resource keys in the order rows are made from a section.
constexpr THwSchluessel hwSchluessel[] = {
    {"Basisadresse", "PORT"}, {"COM", "COM"},           {"LPT", "LPT"},         {"Device", "ID"},
    {"SerialNo", "SERIALNO"}, {"DeviceIndex", "ID"},    {"Joystick#", "JOYST"}, {"MIDIIN", "MIDI IN"},
    {"MIDIOUT", "MIDI OUT"},  {"ADDRESS", "ADDRESS"},
};

// Built afresh on each call, so the titles follow the language set at that moment.
THardware_Dlg::TZeile hwTitel()
{
    return {SprachText("Bezeichnung", "Designation", "Désignation"), SprachText("Name", "Name", "Nom"),
            SprachText("Verbindung", "Connection", "Connexion"), SprachText("Wert", "Value", "Valeur")};
}

} // namespace

// The entry for no device comes first, which makes a stored number a position in this list: 0 is
// none, 1 the first device. FillList and GridDblClick both rely on that.
QStringList MidiGeraeteListe(bool Eingaenge)
{
    QStringList l{Translate(QStringLiteral("Kein"))};
    if (MidiGeraeteQuelle)
        l << MidiGeraeteQuelle(Eingaenge);
    return l;
}

THardware_Dlg::THardware_Dlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Hardware_Dlg"));
    setWindowTitle(QStringLiteral("Hardware"));
    resize(640, 360);
    NewGrid = new QTreeWidget(this);
    NewGrid->setObjectName(QStringLiteral("NewGrid"));
    NewGrid->setRootIsDecorated(false);
    NewGrid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    NewGrid->setAlternatingRowColors(true);
    QPalette pal = NewGrid->palette();
    pal.setColor(QPalette::AlternateBase, QColor(185, 220, 255));
    NewGrid->setPalette(pal);
    NewGrid->setColumnCount(4);
    const int breiten[] = {90, 230, 70, 200};
    for (int i = 0; i < 4; ++i)
        NewGrid->setColumnWidth(i, breiten[i]);
    OK_Btn = new QPushButton(QStringLiteral("&OK"), this);
    OK_Btn->setDefault(true);
    CancelBtn = new QPushButton(QStringLiteral("&Abbrechen"), this);
    ChangeBtn = new QPushButton(QStringLiteral("&Ändern..."), this);
    ChangeBtn->setEnabled(false);
    auto* knoepfe = new QHBoxLayout;
    knoepfe->addWidget(ChangeBtn);
    knoepfe->addStretch();
    knoepfe->addWidget(OK_Btn);
    knoepfe->addWidget(CancelBtn);
    auto* l = new QVBoxLayout(this);
    l->addWidget(NewGrid);
    l->addLayout(knoepfe);
    // The dialog ends with 1 for OK and 2 for cancel. Neither button undoes or saves the edits.
    connect(OK_Btn, &QPushButton::clicked, this, [this] { done(1); });
    connect(CancelBtn, &QPushButton::clicked, this, [this] { done(2); });
    connect(ChangeBtn, &QPushButton::clicked, this, [this] { GridDblClick(); });
    connect(NewGrid, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateChangeButton(); });
    connect(NewGrid, &QTreeWidget::itemDoubleClicked, this, [this] { GridDblClick(); });
    // The title row has to exist from the start, because FillList reads Grid[0] unchecked.
    // Schluessel gets its empty partner so that the indexes match.
    Grid.push_back(hwTitel());
    Schluessel.emplace_back();
    SetzeSprache();
}

// Replaces the titles in Grid and the button captions; the list header takes the new titles at the
// next FillList.
void THardware_Dlg::SetzeSprache()
{
    if (!Grid.empty())
        Grid[0] = hwTitel();
    ChangeBtn->setText(SprachText("&Ändern...", "&Modify...", "&Modifier..."));
    CancelBtn->setText(SprachText("&Abbrechen", "&Cancel", "&Annuler"));
}

void THardware_Dlg::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    UpdateChangeButton();
}

// A section gives one row for each known key it holds, so one with both COM and SerialNo appears
// twice under the same name. Earlier rows are dropped, unsaved edits included.
void THardware_Dlg::ReadGridFromIni(const platform::IniFile& F)
{
    const QStringList sektionen = F.sections();
    Grid.assign(1, hwTitel());
    Schluessel.assign(1, QString());
    // The placeholder row gets an empty key, which keeps WriteGridToIni away from it. The disabled
    // list below also stops UpdateChangeButton from offering it for editing.
    if (sektionen.isEmpty()) {
        Grid.push_back({QStringLiteral("-"),
                        SprachText("Projekt verwendet keine Hardware", "No hardware devices in project",
                                   "Aucun module matériel dans le projet"),
                        QStringLiteral("-"), QStringLiteral("-")});
        Schluessel.emplace_back();
    }
    NewGrid->setEnabled(!sektionen.isEmpty());
    for (const QString& s : sektionen)
        for (const THwSchluessel& k : hwSchluessel) {
            const QString key = QString::fromLatin1(k.Schluessel);
            if (!F.valueExists(s, key))
                continue;
            Grid.push_back({s, F.readString(s, QStringLiteral("Name"), QString()), QString::fromLatin1(k.Art),
                            F.readString(s, key, QString())});
            Schluessel.push_back(key);
        }
    FillList();
}

void THardware_Dlg::ReadGridFromIni(const QString& Datei)
{
    const platform::IniFile f(Datei);
    ReadGridFromIni(f);
}

void THardware_Dlg::WriteGridToIni(platform::IniFile& F) const
{
    for (size_t i = 1; i < Grid.size() && i < Schluessel.size(); ++i) {
        // Each row goes back to the key it came from; keys are never created.
        const QString& key = Schluessel[i];
        if (!key.isEmpty() && F.valueExists(Grid[i][0], key))
            F.writeString(Grid[i][0], key, Grid[i][3]);
    }
}

// Unchanged contents are not saved and count as success, so false means that updateFile failed.
bool THardware_Dlg::WriteGridToIni(const QString& Datei) const
{
    platform::IniFile f(Datei);
    WriteGridToIni(f);
    return !f.isDirty() || f.updateFile();
}

void THardware_Dlg::FillList()
{
    NewGrid->clear();
    QStringList titel;
    for (const QString& t : Grid[0])
        titel << t;
    NewGrid->setHeaderLabels(titel);
    const QStringList midiEin = MidiGeraeteListe(true), midiAus = MidiGeraeteListe(false);
    for (size_t i = 1; i < Grid.size(); ++i) {
        const TZeile& z = Grid[i];
        QString wert = z[3];
        // Grid keeps the number, only the list shows the name. With three entries "2" appears as
        // the last one, while "3" or a text that is no number is shown as it stands.
        if (z[2] == QLatin1String("MIDI IN") || z[2] == QLatin1String("MIDI OUT")) {
            const QStringList& liste = z[2] == QLatin1String("MIDI IN") ? midiEin : midiAus;
            bool ok = false;
            const int n = wert.toInt(&ok);
            if (ok && n >= 0 && n < liste.size())
                wert = liste[n];
        }
        new QTreeWidgetItem(NewGrid, {z[0], z[1], z[2], wert});
    }
}

std::vector<int32_t> THardware_Dlg::AusgewaehlteZeilen() const
{
    std::vector<int32_t> zeilen;
    for (int i = 0; i < NewGrid->topLevelItemCount(); ++i)
        if (NewGrid->topLevelItem(i)->isSelected())
            zeilen.push_back(i + 1);
    return zeilen;
}

// Enables the button only when the selected rows are all of one kind, since one new value will go
// to all of them. It also notes the first selected row, from which GridDblClick takes kind and
// starting value.
void THardware_Dlg::UpdateChangeButton()
{
    ChangeBtn->setEnabled(false);
    const std::vector<int32_t> zeilen = AusgewaehlteZeilen();
    if (zeilen.empty() || !NewGrid->isEnabled())
        return;
    FirstSelected = zeilen.front();
    const QString art = Grid[size_t(FirstSelected)][2];
    for (int32_t z : zeilen)
        if (Grid[size_t(z)][2] != art)
            return;
    ChangeBtn->setEnabled(true);
}

// A double click and the button both end here, so the button's state also guards the double click:
// with rows of mixed kinds nothing happens.
void THardware_Dlg::GridDblClick()
{
    if (!ChangeBtn->isEnabled())
        return;
    const std::vector<int32_t> zeilen = AusgewaehlteZeilen();
    if (zeilen.empty())
        return;
    const TZeile& erste = Grid[size_t(FirstSelected)];
    const QString art = erste[2];
    TPropDialog& d = *Default_Dlg;
    d.Caption = zeilen.size() == 1 ? erste[1] : art;
    d.HelpContext = 0;
    TPropSheet& sheet = d.PropScrollBox();
    // Number and text are both prepared, and the branch below hands the address of one of them to
    // the sheet. Both must outlive ShowModal, as the result is read from them afterwards.
    int32_t index = erste[3].toInt();
    QString text = erste[3];
    bool liste = true;
    TJoystickAuswahl joysticks; // rows by number, as the joystick driver's dialog lists them
    // List position and stored number agree here: position 0 is none, position 3 is COM3. LPT
    // works the same way.
    if (art == QLatin1String("COM")) {
        QStringList l{Translate(QStringLiteral("Kein"))};
        for (int n = 1; n <= 99; ++n)
            l << QStringLiteral("COM") + QString::number(n);
        sheet.AddComboProp(art, &index, l, 120);
    } else if (art == QLatin1String("LPT")) {
        sheet.AddComboProp(art, &index,
                           {Translate(QStringLiteral("Kein")), QStringLiteral("LPT1"), QStringLiteral("LPT2"),
                            QStringLiteral("LPT3")},
                           120);
    } else if (art == QLatin1String("JOYST")) {
        // The stored joystick number is not itself the list position, so Zeile turns it into a row
        // and Nummer turns the chosen row back.
        joysticks = JoystickAuswahl(index);
        index = joysticks.Zeile(index);
        sheet.AddComboProp(art, &index, joysticks.Texte, 200);
    } else if (art == QLatin1String("MIDI OUT") || art == QLatin1String("MIDI IN")) {
        sheet.AddComboProp(art, &index, MidiGeraeteListe(art == QLatin1String("MIDI IN")), 200);
    } else if (art == QLatin1String("PORT") || art == QLatin1String("ID")) {
        sheet.AddEditProp(art, &text, 4, 120);
        liste = false;
    } else {
        sheet.AddEditProp(art, &text, 15, 120);
        liste = false;
    }
    if (d.ShowModal() != 1)
        return;
    QString neu;
    if (art == QLatin1String("JOYST")) {
        neu = QString::number(joysticks.Nummer(index));
    } else if (liste) {
        neu = QString::number(index);
    } else if (art == QLatin1String("PORT") || art == QLatin1String("ID")) {
        bool ok = false;
        // Read as hexadecimal. A text that does not parse returns before Grid is touched, so no
        // row changes.
        const uint wert = text.trimmed().toUInt(&ok, 16);
        if (!ok) {
            FehlerMelden(QStringLiteral("\"") + text + QStringLiteral("\": ") +
                         SprachText("keine gültige Hexadezimalzahl", "not a valid hexadecimal number",
                                    "pas un nombre hexadécimal valide"));
            return;
        }
        // Keeps the low 16 bits and writes four capital digits: "378" becomes "0378" and "1f"
        // becomes "001F".
        neu = QStringLiteral("%1").arg(wert & 0xFFFFu, 4, 16, QLatin1Char('0')).toUpper();
    } else {
        neu = text;
    }
    for (int32_t z : zeilen)
        Grid[size_t(z)][3] = neu;
    // Rebuilding the list loses the selection, so the button has to be worked out again.
    FillList();
    UpdateChangeButton();
}

void THardware_Dlg::FehlerMelden(const QString& Text) { QMessageBox::warning(this, windowTitle(), Text); }
