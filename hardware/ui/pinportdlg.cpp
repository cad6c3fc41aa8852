/*
 * Lets the user rename the pins of several ports and set a pin's direction or range. Choosing a
 * port fills the grid with its pins, and choosing a pin shows its details in the box below. Typed
 * names live in the grid until the selection moves or the dialog closes; then they are written to
 * the port that altPortIndex still names, so saving has to come before that index changes. The
 * filling_ flag silences the selection handlers while code refills the lists. Ports and pins are
 * held as plain pointers and changed in place.
 */
#include "hardware/ui/pinportdlg.h"

#include "hardware/iointerface.h"
#include "base/propdialog.h"
#include "base/publics.h"
#include "base/translate.h"
#include "hardware/ui/propscrollbox.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <cmath>

TPinPortDlg* PinPortDlg = nullptr;

namespace {

// A pin's range as the info label shows it: fixed point with 3 decimals, the user's separator.
QString pinPortRangeNumber(long double x)
{
    const double d = double(x);
    // From 1e12 on, fixed notation would get too long, so the exponent form with 11 decimals is
    // used: 5 gives 5.000, and 1e12 gives 1.00000000000E+12, before the separator is replaced.
    QString s = std::fabs(d) < 1e12 ? QString::number(d, 'f', 3) : QString::number(d, 'E', 11);
    s.replace(QLatin1Char('.'), DecimalSeparator);
    return s;
}

// The shortest decimal text of a range value, the user's separator.
QString pinPortShortNumber(long double x)
{
    // Fifteen significant digits hide the rounding error of a double, so 0.1 reads 0.1 and not
    // 0.10000000000000001. The text is edited and read back by PinRangeTextToValue, which expects
    // the same separator.
    QString s = QString::number(double(x), 'g', 15);
    s.replace(QLatin1Char('.'), DecimalSeparator);
    return s;
}

// A row of -1, meaning no selection, or one past the end gives null, which the grid methods accept
// as no port.
TIOPort* pinEditPort(const std::vector<TIOPort*>& ports, int index)
{
    return index >= 0 && size_t(index) < ports.size() ? ports[size_t(index)] : nullptr;
}

} // namespace

bool PinRangeTextToValue(const QString& text, long double& value)
{
    // As the user's number format reads it: only the user's decimal separator, no grouping.
    QString t = text.trimmed();
    if (t.isEmpty())
        return false;
    if (DecimalSeparator != QLatin1Char('.')) {
        if (t.contains(QLatin1Char('.')))
            return false;
        t.replace(DecimalSeparator, QLatin1Char('.'));
    }
    // The C locale fixes the point as decimal sign whatever the system uses; the option refuses
    // 1,000 where the comma would count as grouping.
    QLocale c = QLocale::c();
    c.setNumberOptions(QLocale::RejectGroupSeparator);
    bool ok = false;
    const double d = c.toDouble(t, &ok);
    // The parser also accepts texts such as inf and nan, which are no use as a range limit. On
    // failure value stays untouched.
    if (!ok || !std::isfinite(d))
        return false;
    value = d;
    return true;
}

TPinEdit::TPinEdit(QWidget* aOwner) : QWidget(aOwner)
{
    PortListbox = new QListWidget(this);
    PortListbox->setFixedHeight(120);
    PortListbox->setFrameShape(QFrame::Box);
    PortListbox->setFrameShadow(QFrame::Plain);

    Grid = new QTableWidget(this);
    Grid->setColumnCount(2);
    Grid->setFrameShape(QFrame::Box);
    Grid->setFrameShadow(QFrame::Plain);
    Grid->setHorizontalHeaderLabels({SprachText("Anschluss", "Connection", "Connexion"),
                                     SprachText("Beschreibung", "Comment", "Commentaire")});
    Grid->verticalHeader()->hide();
    Grid->verticalHeader()->setDefaultSectionSize(17 + 4);
    Grid->setSelectionMode(QAbstractItemView::SingleSelection);
    Grid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                          | QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);

    Rangebox = new QGroupBox(this);
    Rangebox->setFixedHeight(67);
    ConfigBtn = new QPushButton(SprachText("&Konfigurieren...", "&Configuration...", "&Configuration..."), Rangebox);
    ConfigBtn->setAutoDefault(false);
    InfoLabel = new QLabel(Rangebox);
    InfoLabel->setAlignment(Qt::AlignCenter);
    QPalette pal = InfoLabel->palette();
    pal.setColor(QPalette::WindowText, Qt::gray);
    InfoLabel->setPalette(pal);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(PortListbox);
    layout->addWidget(Grid, 1);
    layout->addWidget(Rangebox);

    connect(PortListbox, &QListWidget::currentRowChanged, this, [this] {
        // Rows also change while code fills the list; reacting then would save and redraw in the
        // middle of the refill.
        if (!filling_)
            PortListClick();
    });
    connect(Grid, &QTableWidget::currentCellChanged, this, [this] {
        if (!filling_)
            PinListeClick();
    });
    connect(ConfigBtn, &QPushButton::clicked, this, [this] { ConfigClick(); });
    PinDatenDarstellen(nullptr);
}

// Passes on borrowed pointers; the caller keeps ownership, and the ports must live as long as this
// editor can show or save them.
void TPinEdit::setPortListe(const std::vector<std::unique_ptr<TIOPort>>& Ports)
{
    std::vector<TIOPort*> ports;
    ports.reserve(Ports.size());
    for (const auto& p : Ports)
        ports.push_back(p.get());
    setPortListe(ports);
}

void TPinEdit::setPortListe(const std::vector<TIOPort*>& Ports)
{
    fPortListe = Ports;
    // Both callbacks belong to the previous list, so a caller has to set its own after this call.
    // The first pin is drawn below without them; the dialog's showEvent draws it again with them.
    OnConfigClick = nullptr;
    OnPinInfo = nullptr;
    filling_ = true;
    PortListbox->clear();
    for (TIOPort* port : fPortListe)
        PortListbox->addItem(port->Name);
    if (!fPortListe.empty())
        PortListbox->setCurrentRow(0);
    filling_ = false;
    altPortIndex = 0;
    GridDatenDarstellen(fPortListe.empty() ? nullptr : fPortListe.front());
}

void TPinEdit::GridDatenDarstellen(TIOPort* aPort)
{
    const int pins = aPort ? int(aPort->PinListe.size()) : 0;
    filling_ = true;
    Grid->setEnabled(pins > 0);
    Grid->clearContents();
    Grid->setRowCount(pins);
    const int w = Grid->viewport()->width() > 0 ? Grid->viewport()->width() : Grid->width();
    Grid->setColumnWidth(0, w / 4);
    // The second column takes the remainder instead of three quarters, so rounding leaves no gap:
    // 401 splits into 100 and 301.
    Grid->setColumnWidth(1, w - w / 4);
    for (int i = 0; i < pins; ++i) {
        const TPin& pin = *aPort->PinListe[size_t(i)];
        auto* shortName = new QTableWidgetItem(pin.KurzName);
        // Without the editable flag the short name can be selected but not typed over.
        shortName->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        Grid->setItem(i, 0, shortName);
        Grid->setItem(i, 1, new QTableWidgetItem(pin.Name));
    }
    filling_ = false;
    if (pins == 0) {
        ActivePin = nullptr;
        PinDatenDarstellen(nullptr);
        altPinIndex = -1;
        return;
    }
    altPinIndex = -1;
    // Without the flag, selecting the cell would run PinListeClick, which looks the pin up in the
    // port of altPortIndex. During PortListClick that is still the previous port, so the wrong pin
    // would be shown.
    filling_ = true;
    Grid->setCurrentCell(0, 1);
    filling_ = false;
    PinDatenDarstellen(aPort->PinListe.front().get());
    altPinIndex = 0;
}

void TPinEdit::GridDatenSpeichern(TIOPort* aPort)
{
    if (!aPort)
        return;
    // Limits the loop to what both sides have, so a grid and a port of different length cannot
    // lead past either end.
    const int rows = std::min(Grid->rowCount(), int(aPort->PinListe.size()));
    for (int i = 0; i < rows; ++i)
        if (const QTableWidgetItem* item = Grid->item(i, 1))
            aPort->PinListe[size_t(i)]->Name = item->text();
}

void TPinEdit::PinDatenDarstellen(TPin* aPin)
{
    ActivePin = aPin;
    if (!aPin) {
        Rangebox->hide();
        Rangebox->setTitle(QString());
        ConfigBtn->setEnabled(false);
        InfoLabel->clear();
        return;
    }
    Rangebox->show();
    Rangebox->setTitle(aPin->Name + QLatin1String(" [") + aPin->KurzName + QLatin1Char(']'));
    ConfigBtn->setEnabled(aPin->Einstellbar);
    // A callback replaces the standard text for adjustable pins. Otherwise an input from 0 to 5
    // reads, with a point as separator and in English, 0.000 ... 5.000 (input).
    if (aPin->Einstellbar && OnPinInfo) {
        InfoLabel->setText(OnPinInfo(*aPin));
    } else if (aPin->Einstellbar) {
        const QString direction = aPin->Direction == pdOutput ? SprachText("(Ausgang)", "(output)", "(Sortie)")
                                                              : SprachText("(Eingang)", "(input)", "(Entrée)");
        InfoLabel->setText(pinPortRangeNumber(aPin->LowValue) + QLatin1String(" ... ")
                           + pinPortRangeNumber(aPin->HighValue) + QLatin1Char(' ') + direction);
    } else {
        InfoLabel->clear();
    }
    placeRangeControls();
}

void TPinEdit::placeRangeControls()
{
    // The button centred, the text beside it; a text too long for the right half moves the
    // button left rather than being cut.
    const int top = Rangebox->fontInfo().pixelSize() + Rangebox->height() / 2 - 16;
    InfoLabel->adjustSize();
    // The furthest left edge at which the button of 120, the gap of 20, the text and a margin of 8
    // still fit. For a box of 400 and a text of 150, centring gives 140 but this gives 102, so the
    // button goes to 102 and the text runs from 242 to 392.
    const int fitting = Rangebox->width() - 8 - InfoLabel->width() - 20 - 120;
    const int left = std::max(8, std::min((Rangebox->width() - 120) / 2, fitting));
    ConfigBtn->setGeometry(left, std::max(0, top), 120, 32);
    InfoLabel->move(ConfigBtn->geometry().right() + 1 + 20, ConfigBtn->y() + 10);
}

void TPinEdit::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const int w = Grid->viewport()->width();
    Grid->setColumnWidth(0, w / 4);
    Grid->setColumnWidth(1, w - w / 4);
    // Button and label are in no layout, so they have to be placed again whenever the width
    // changes.
    placeRangeControls();
}

void TPinEdit::PortListClick()
{
    // The grid still holds the previous port's names here, so they are saved before it is
    // refilled; altPortIndex moves on last.
    GridDatenSpeichern(pinEditPort(fPortListe, altPortIndex));
    const int selected = PortListbox->currentRow();
    GridDatenDarstellen(pinEditPort(fPortListe, selected));
    altPortIndex = selected;
}

void TPinEdit::PinListeClick()
{
    TIOPort* port = pinEditPort(fPortListe, altPortIndex);
    // Saves all rows before the new pin is shown, so a name just typed also appears in the box
    // title. An altPinIndex of -1 means the grid holds no pins to save.
    if (altPinIndex >= 0)
        GridDatenSpeichern(port);
    const int r = Grid->currentRow(); // the first pin is row 0 here, under the header
    if (port && r >= 0 && size_t(r) < port->PinListe.size()) {
        PinDatenDarstellen(port->PinListe[size_t(r)].get());
        altPinIndex = r;
    }
}

void TPinEdit::ConfigClick()
{
    TPin* pin = ActivePin;
    if (OnConfigClick) {
        // The driver's own dialog may change the pin's range: show the pin again.
        OnConfigClick(pin);
        // The callback may have switched the editor to another pin or list, and then the new
        // display is left alone.
        if (pin && ActivePin == pin)
            PinDatenDarstellen(pin);
        return;
    }
    if (!pin)
        return;
    TPropDialog& dlg = *Default_Dlg;
    dlg.HelpContext = 0;
    dlg.Caption = pin->Name;
    dlg.PinBtnVisible = false;
    if (pin->PinType == ptDigital) {
        // The number is the position in the list below, 0 for input and 1 for output, so the two
        // must be kept in step.
        int32_t direction = pin->Direction == pdOutput ? 1 : 0;
        dlg.PropScrollBox().AddComboProp(Translate(QStringLiteral("Richtung")), &direction,
                                         {Translate(QStringLiteral("Eingang")), Translate(QStringLiteral("Ausgang"))}, 200);
        if (dlg.ShowModal() == 1)
            pin->Direction = direction == 1 ? pdOutput : pdInput;
    } else {
        QString von = pinPortShortNumber(pin->LowValue);
        QString bis = pinPortShortNumber(pin->HighValue);
        dlg.PropScrollBox().AddRangeProp(Translate(QStringLiteral("Bereich")) + QLatin1String(" [min/max]"), &von, &bis,
                                         0);
        if (dlg.ShowModal() == 1) {
            long double low = 0, high = 0;
            // Both limits must be readable, otherwise the pair is replaced by 0 to 5: with 2 and
            // abc entered, the 2 is dropped too.
            if (PinRangeTextToValue(von, low) && PinRangeTextToValue(bis, high)) {
                pin->LowValue = low;
                pin->HighValue = high;
            } else {
                pin->LowValue = 0;
                pin->HighValue = 5.0L;
            }
        }
    }
    if (ActivePin == pin)
        PinDatenDarstellen(pin);
}

TPinPortDlg::TPinPortDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Pins & Ports"));
    QFont f(QStringLiteral("Segoe UI"));
    f.setPixelSize(14);
    setFont(f);

    PinEdit1 = new TPinEdit(this);
    auto* bar = new QWidget(this);
    bar->setFixedHeight(50);
    OKBtn = new QPushButton(QStringLiteral("&OK"), bar);
    OKBtn->setFixedSize(120, 32);
    OKBtn->setDefault(true);
    CancelBtn = new QPushButton(SprachText("&Abbrechen", "&Cancel", "&Annuler"), bar);
    CancelBtn->setFixedSize(120, 32);
    CancelBtn->setAutoDefault(false);
    auto* barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(8, 0, 8, 0);
    barLayout->addStretch();
    barLayout->addWidget(OKBtn);
    barLayout->addWidget(CancelBtn);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* edit = new QVBoxLayout;
    edit->setContentsMargins(8, 8, 8, 8);
    edit->addWidget(PinEdit1);
    layout->addLayout(edit, 1);
    layout->addWidget(bar);
    resize(414, 442);

    connect(OKBtn, &QPushButton::clicked, this, [this] { done(1); });
    connect(CancelBtn, &QPushButton::clicked, this, [this] { done(2); });
}

int TPinPortDlg::ShowModal() { return ModalResultOf(exec()); }

void TPinPortDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!PinEdit1->Portliste().empty()) {
        // If row 0 is already current, this sends no signal, so PortListClick is called directly
        // to draw the port again. When the row does change, the second run merely saves and
        // redraws the same port.
        PinEdit1->PortListbox->setCurrentRow(0);
        PinEdit1->PortListClick();
    }
}

// Saving comes before QDialog::done, so the pins carry the new names by the time exec() returns to
// the caller. Going through PinListeClick picks the current port and skips the saving when it has
// no pins.
void TPinPortDlg::done(int result)
{
    // Whatever the result: the names typed into the grid go into the pins.
    PinEdit1->PinListeClick();
    QDialog::done(result);
}
