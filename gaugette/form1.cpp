/*
 * Builds the logger's main window and runs it. The constructor lays out the widgets, creates the
 * chart Graf, loads the meter into Graf->Hardware and starts Timer1, whose tick reads the meter
 * and passes each valid reading through ShowMesswert to the display and the list. The chart
 * reports back through callbacks, which switch the buttons on start and stop and take over its
 * time base. Driver messages arrive through the HardwareDienste hooks as queued calls, so their
 * boxes open from the event loop. The time base is held as Graf->TBIndex, an index shared by the
 * seconds table and the texts in TBStringList. Closing stops the timers and writes the settings
 * once.
 */
#include "gaugette/form1.h"

#include "base/translate.h"
#include "drivers/dmm/dmminterface.h"
#include "drivers/serial/comports.h"
#include "gaugette/chart/graf.h"
#include "gaugette/konfig_dlg.h"
#include "gaugette/messgeraet.h"
#include "gaugette/setup.h"
#include "gaugette/ytgraf.h"
#include "hardware/ui/dateidialog.h"
#include "hardware/ui/dialoghelpers.h"
#include "hardware/ui/radweitergabe.h"
#include "hardware/hardwaredienste.h"
#include "hardware/iointerface.h"
#include "platform/ansicodepage.h"
#include "platform/signalende.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QDir>
#include <QFrame>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QStyle>
#include <QTextCursor>
#include <QToolButton>
#include <QVBoxLayout>
#include <array>

// The pictures live in a static library: their resource is registered by hand.
static void f1BilderLaden() { Q_INIT_RESOURCE(gaugettebilder); }

namespace logger {

namespace {

// Seconds for each Graf->TBIndex, in the same order as the texts in TBStringList: index 3 is 1 s
// and shows "1 Sek", index 8 is 60 s and shows "1 Min". An entry added here needs its text in each
// language's list.
constexpr std::array<double, 9> f1Zeitbasen = {0.1, 0.2, 0.5, 1, 2, 5, 10, 30, 60};

// The size is in pixels, not points, so the text height does not follow the screen's DPI setting
// and keeps fitting the fixed panel width.
QFont f1Schrift(const char* familie, int pixel, bool fett)
{
    QFont f(QString::fromLatin1(familie));
    f.setPixelSize(pixel);
    f.setBold(fett);
    return f;
}

// Labels and frames paint their background with Window, a text edit with Base, so both get the
// same colour. The disabled group is set too: the reading list is disabled and would otherwise
// turn grey.
void f1Farben(QWidget* w, const QColor& hinten, const QColor& vorn)
{
    QPalette p = w->palette();
    p.setColor(QPalette::Window, hinten);
    p.setColor(QPalette::Base, hinten);
    p.setColor(QPalette::WindowText, vorn);
    p.setColor(QPalette::Text, vorn);
    p.setColor(QPalette::Disabled, QPalette::Text, vorn);
    p.setColor(QPalette::Disabled, QPalette::Base, hinten);
    w->setPalette(p);
    w->setAutoFillBackground(true);
}

} // namespace

// The order of the steps counts: Meldung is set before LoadSetup may report a failure, the widgets
// exist before SetzeSprache changes their texts, and Graf exists before LoadSetup stores the
// driver in it.
TForm1::TForm1(QWidget* parent, std::function<void(const QString& Text)> meldung)
    : QWidget(parent), Meldung(std::move(meldung))
{
    setWindowTitle(QStringLiteral("Gaugette 4.0"));
    resize(729, 500);
    // Qt's own texts (file dialogs, message box buttons) in the program's language.
    QtTexteLaden(SprachIndex);
    DateiDialogeEinrichten();
    // COM numbers name devices through the table tessel40 shares, before the meter opens its port.
    ComPortsLaden();
    // This default box is modal and waits for its answer, so a failure in LoadSetup below holds up
    // the constructor until the user has replied.
    if (!Meldung)
        Meldung = [this](const QString& text) { QMessageBox::warning(this, QStringLiteral("Gaugette"), text); };
    // Queued: a driver may report from the meter's thread or from inside its timer.
    HardwareDienste().Warnung = [form = QPointer<TForm1>(this)](const QString& caption, const QString& text) {
        // Caption and text are captured by value, because the call runs only after the driver's
        // function has returned. The pointer is tested again at that time.
        QMetaObject::invokeMethod(form.data(), [form, caption, text] {
            if (form)
                form->WarnungZeigen(caption, text);
        }, Qt::QueuedConnection);
    };
    // Works like Warnung, with a key in addition by which ZustandZeigen finds the box already open
    // for the same device.
    HardwareDienste().Zustand = [form = QPointer<TForm1>(this)](const QString& caption, const QString& schluessel,
                                                               const QString& text) {
        QMetaObject::invokeMethod(form.data(), [form, caption, schluessel, text] {
            if (form)
                form->ZustandZeigen(caption, schluessel, text);
        }, Qt::QueuedConnection);
    };
    HardwareDienste().RadWeitergeben = &RadWeitergeben;

    auto* haupt = new QHBoxLayout(this);
    haupt->setContentsMargins(0, 0, 0, 0);
    haupt->setSpacing(0);
    auto* links = new QVBoxLayout;
    links->setSpacing(0);
    haupt->addLayout(links, 1);

    Panel1 = new QWidget(this);
    auto* p1 = new QVBoxLayout(Panel1);
    p1->setContentsMargins(0, 0, 0, 0);
    links->addWidget(Panel1, 1);

    P_Speebbar = new QFrame(this);
    P_Speebbar->setFixedHeight(48);
    P_Speebbar->setFrameStyle(QFrame::Panel | QFrame::Raised);
    auto* leiste = new QHBoxLayout(P_Speebbar);
    leiste->setContentsMargins(4, 4, 4, 4);
    links->addWidget(P_Speebbar);

    P_TimeBase = new QFrame(P_Speebbar);
    f1Farben(P_TimeBase, Qt::black, QColor(0, 255, 0));
    auto* tb = new QHBoxLayout(P_TimeBase);
    tb->setContentsMargins(2, 2, 2, 2);
    P_TBDisplay = new QLabel(QStringLiteral("0.1 Sek"), P_TimeBase);
    P_TBDisplay->setMinimumWidth(70);
    f1Farben(P_TBDisplay, Qt::black, QColor(0, 255, 0));
    tb->addWidget(P_TBDisplay);
    auto* spin = new QVBoxLayout;
    spin->setSpacing(0);
    SB_TBUp = new QToolButton(P_TimeBase);
    SB_TBUp->setArrowType(Qt::UpArrow);
    SB_TBDown = new QToolButton(P_TimeBase);
    SB_TBDown->setArrowType(Qt::DownArrow);
    for (QToolButton* b : {SB_TBUp, SB_TBDown}) {
        b->setFixedSize(18, 16);
        spin->addWidget(b);
    }
    tb->addLayout(spin);
    leiste->addWidget(P_TimeBase);
    connect(SB_TBUp, &QToolButton::clicked, this, [this] { SB_TBUpDownUpClick(); });
    connect(SB_TBDown, &QToolButton::clicked, this, [this] { SB_TBUpDownDownClick(); });

    // Must come before the buttons: knopf loads pictures by their ":/" path, which is found only
    // once the resource is registered.
    f1BilderLaden();
    // Makes one tool bar button and picks its face: a standard icon if one is given, a picture if
    // the text begins with ':', else the text itself. SP_CustomBase stands for "no standard icon".
    auto knopf = [&](int tag, const QString& text, QStyle::StandardPixmap bild = QStyle::SP_CustomBase) {
        auto* b = new QToolButton(P_Speebbar);
        b->setProperty("Tag", tag);
        b->setAutoRaise(true);
        b->setFixedSize(36, 36);
        if (bild != QStyle::SP_CustomBase)
            b->setIcon(style()->standardIcon(bild));
        else if (text.startsWith(QLatin1Char(':')))
            b->setIcon(QIcon(text));
        else
            b->setText(text);
        leiste->addWidget(b);
        return b;
    };
    SB_Start = knopf(1, QString(), QStyle::SP_MediaPlay);
    SB_Stop = knopf(2, QString(), QStyle::SP_MediaStop);
    // In the exclusive group, checking one button releases the other, so GrafStarted and
    // GrafStopped each set just one of them.
    fStartStop = new QButtonGroup(this);
    fStartStop->setExclusive(true);
    for (QToolButton* b : {SB_Start, SB_Stop}) {
        b->setCheckable(true);
        fStartStop->addButton(b);
    }
    SB_Stop->setChecked(true);
    leiste->addSpacing(8);
    SpeedButton2 = knopf(10, QStringLiteral("+"));
    SpeedButton1 = knopf(9, QStringLiteral("\u2212"));
    SB_YRange = knopf(3, QStringLiteral("Y"));
    SB_ZoomAll = knopf(8, QStringLiteral("\u2195\u2194"));
    leiste->addSpacing(8);
    SB_Clipboard = knopf(7, QStringLiteral(":/gaugette/ZWISCHENABLAGE"));
    SB_Print = knopf(6, QStringLiteral(":/gaugette/DRUCKEN"));
    SB_Load = knopf(5, QString(), QStyle::SP_DialogOpenButton);
    SB_Save = knopf(4, QString(), QStyle::SP_DialogSaveButton);
    // Graf does not exist yet at this point. The lambda captures this and looks Graf up at the
    // click, when the constructor has long set it; b is captured by value because the loop
    // variable ends here.
    for (QToolButton* b : {SB_Start, SB_Stop, SpeedButton2, SpeedButton1, SB_YRange, SB_ZoomAll, SB_Clipboard,
                           SB_Print, SB_Load, SB_Save})
        connect(b, &QToolButton::clicked, this, [this, b] { Graf->OnPopupClick(b); });
    leiste->addSpacing(8);
    SB_Fliessend = knopf(0, QStringLiteral("\u21e0"));
    SB_Fliessend->setCheckable(true);
    SB_Fliessend->setChecked(true);
    connect(SB_Fliessend, &QToolButton::clicked, this, [this] { SB_FliessendClick(); });
    leiste->addStretch();

    Panel2 = new QFrame(this);
    Panel2->setFixedWidth(167);
    f1Farben(Panel2, QColor(0xC0, 0xC0, 0xC0), Qt::black);
    auto* p2 = new QVBoxLayout(Panel2);
    p2->setContentsMargins(4, 4, 4, 4);
    P_AktMesswert = new QLabel(Panel2);
    P_AktMesswert->setFont(f1Schrift("Courier New", 17, true));
    // A reading fits one line; "Multimeter getrennt" and its kin take two.
    P_AktMesswert->setWordWrap(true);
    // Room for two lines from the start, so the list below does not jump when a reading gives way
    // to a longer text. With a line spacing of 20 pixels the minimum is 2 * 20 + 6 = 46.
    P_AktMesswert->setMinimumHeight(2 * P_AktMesswert->fontMetrics().lineSpacing() + 6);
    P_AktMesswert->setAlignment(Qt::AlignCenter);
    f1Farben(P_AktMesswert, Qt::black, QColor(0, 255, 0));
    p2->addWidget(P_AktMesswert);
    Messwert_Tabelle = new QPlainTextEdit(Panel2);
    Messwert_Tabelle->setReadOnly(true);
    // Disabled, the list takes neither focus nor selection; f1Farben gives the disabled state its
    // normal colours.
    Messwert_Tabelle->setEnabled(false);
    Messwert_Tabelle->setFont(f1Schrift("Courier New", 17, false));
    Messwert_Tabelle->setLineWrapMode(QPlainTextEdit::NoWrap);
    f1Farben(Messwert_Tabelle, Qt::white, Qt::black);
    // Sends the list's resize events to eventFilter, which works out MemoAnz from them.
    Messwert_Tabelle->installEventFilter(this);
    p2->addWidget(Messwert_Tabelle, 1);
    auto* kasten = new QFrame(Panel2);
    f1Farben(kasten, Qt::black, Qt::yellow);
    auto* k = new QVBoxLayout(kasten);
    DMM_Label = new QLabel(kasten);
    Label3 = new QLabel(QStringLiteral("an"), kasten);
    COM_Label = new QLabel(QStringLiteral("kein..."), kasten);
    for (QLabel* l : {DMM_Label, Label3, COM_Label}) {
        l->setFont(f1Schrift("MS Sans Serif", 20, true));
        f1Farben(l, Qt::black, Qt::yellow);
        l->setAlignment(Qt::AlignCenter);
        k->addWidget(l);
    }
    // The USB models' names ("Multimeter M-3890D USB") are wider than the panel.
    DMM_Label->setWordWrap(true);
    SetupKnopf = new QPushButton(QStringLiteral("&Multimeter..."), kasten);
    k->addWidget(SetupKnopf);
    p2->addWidget(kasten);
    haupt->addWidget(Panel2);
    connect(SetupKnopf, &QPushButton::clicked, this, [this] { SetupKnopfClick(); });

    Konfig_Dlg = new TKonfig_Dlg(this);

    SB_Start->setToolTip(QStringLiteral("Start"));
    SB_Stop->setToolTip(QStringLiteral("Stop"));
    SpeedButton2->setToolTip(QStringLiteral("Zoom +"));
    SpeedButton1->setToolTip(QStringLiteral("Zoom -"));
    SB_YRange->setToolTip(QStringLiteral("Y-Achse-Dialog"));
    SB_ZoomAll->setToolTip(QStringLiteral("Zoom alles"));
    SB_Clipboard->setToolTip(QStringLiteral("Zwischenablage"));
    SB_Print->setToolTip(QStringLiteral("Drucken"));
    SB_Load->setToolTip(QStringLiteral("Laden"));
    SB_Save->setToolTip(QStringLiteral("Speichern"));
    SB_Fliessend->setToolTip(QStringLiteral("Fliessende Darstellung"));
    P_TimeBase->setToolTip(QStringLiteral("Aufnahmerate"));
    // The German texts are already in place; this replaces them only for the other languages, so
    // it must follow the last of them.
    SetzeSprache();

    // The file SaveSetup writes. LoadSetup asks SetupLeseDatei for the one to read, and that may
    // return an empty name.
    SetupDatei = SetupBenutzerDatei();
    Graf = new TYTGraf(Panel1);
    p1->addWidget(Graf);
    Graf->OnStart = [this] { GrafStarted(); };
    Graf->OnStop = [this] { GrafStopped(); };
    Graf->Meldung = [this](const QString& text) {
        if (Meldung)
            Meldung(text);
    };

    // Nine texts in the order of f1Zeitbasen. With any other SprachIndex the list stays empty; the
    // up arrow and TimeBaseLoaded then return at their range checks, as TBIndex 0 is not below a
    // size of 0.
    switch (SprachIndex) {
    case 0:
        TBStringList = {"0.1 Sek", "0.2 Sek", "0.5 Sek", "1 Sek", "2 Sek", "5 Sek", "10 Sek", "30 Sek", "1 Min"};
        break;
    case 1:
        TBStringList = {"0.1 sec", "0.2 sec", "0.5 sec", "1 sec", "2 sec", "5 sec", "10 sec", "30 sec", "1 min"};
        break;
    case 2:
        TBStringList = {"0.1 Sec", "0.2 Sec", "0.5 Sec", "1 Sec", "2 Sec", "5 Sec", "10 Sec", "30 Sec", "1 Min"};
        break;
    default:
        break;
    }

    // Time base and index are set separately and must agree: index 0 stands for 0.1 s, which
    // P_TBDisplay already shows.
    Graf->SetTimeBase(0.1);
    Graf->TBIndex = 0;
    Graf->SetFliessend(true);
    SB_Fliessend->setChecked(true);

    LoadSetup();

    Graf->OnTBLoad = [this] { TimeBaseLoaded(); };
    // The display is refreshed twice a second, whatever time base the chart records with.
    Timer1.setInterval(500);
    connect(&Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
    Timer1.start();
}

// The hooks are cleared because they refer to this window and HardwareDienste outlives it. The
// timers stop while chart and driver still exist: Graf is a child widget and is deleted only
// later, by the QWidget destructor.
TForm1::~TForm1()
{
    ProgrammEndeVorbei();
    HardwareDienste().Warnung = nullptr;
    HardwareDienste().Zustand = nullptr;
    HardwareDienste().RadWeitergeben = nullptr;
    Timer1.stop();
    Graf->MyTimer.stop();
}

void TForm1::WarnungZeigen(const QString& Caption, const QString& Text)
{
    // Caption and text together are the key. The same warning repeated by a driver opens no second
    // box until the first is answered, while a different text gets a box of its own.
    const QString schluessel = Caption + QLatin1Char('\n') + Text;
    if (fOffeneWarnungen.contains(schluessel))
        return;
    fOffeneWarnungen.insert(schluessel);
    auto* box = new QMessageBox(QMessageBox::Warning, Caption, Text, QMessageBox::Ok, this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
    // Answered, not destroyed: the window takes its boxes with it when it goes.
    connect(box, &QMessageBox::finished, this, [this, schluessel] { fOffeneWarnungen.remove(schluessel); });
    box->show();
}

void TForm1::ZustandZeigen(const QString& Caption, const QString& Schluessel, const QString& Text)
{
    const QString schluessel = Caption + QLatin1Char('\n') + Schluessel;
    // The box deletes itself when closed, which empties the QPointer but leaves the map entry. So
    // a found entry counts only if its pointer is still set; otherwise the new box below takes
    // over the same entry.
    if (const auto it = fZustandsBoxen.find(schluessel); it != fZustandsBoxen.end() && it->second) {
        it->second->setText(Text);
        return;
    }
    auto* box = new QMessageBox(QMessageBox::Warning, Caption, Text, QMessageBox::Ok, this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
    fZustandsBoxen[schluessel] = box;
    box->show();
}

// Changes only what differs from the German texts of the constructor, so SprachIndex 0 changes
// nothing and "Start" and "Stop" stay in each language. Label3, the German word between model and
// port, is emptied. The time base text is the one for index 0, which is what the constructor sets
// after this call.
void TForm1::SetzeSprache()
{
    if (SprachIndex == 1) {
        Label3->setText(QString());
        SetupKnopf->setText(QStringLiteral("&Setup"));
        SB_Clipboard->setToolTip(QStringLiteral("Clipboard"));
        SB_YRange->setToolTip(QStringLiteral("Range"));
        SB_Print->setToolTip(QStringLiteral("Print"));
        SB_Load->setToolTip(QStringLiteral("Open"));
        SB_Save->setToolTip(QStringLiteral("Save"));
        SB_ZoomAll->setToolTip(QStringLiteral("Zoom all"));
        SB_Fliessend->setToolTip(QStringLiteral("Soft scrolling"));
        P_TimeBase->setToolTip(QStringLiteral("Sampling rate"));
        P_TBDisplay->setText(QStringLiteral("0.1 sec"));
    } else if (SprachIndex == 2) {
        Label3->setText(QString());
        SetupKnopf->setText(QStringLiteral("&Multimètre..."));
        SB_Clipboard->setToolTip(QStringLiteral("Presse-papiers"));
        SB_YRange->setToolTip(QStringLiteral("Gamme"));
        SB_Print->setToolTip(QStringLiteral("Imprimer"));
        SB_Load->setToolTip(QStringLiteral("Charger"));
        SB_Save->setToolTip(QStringLiteral("Sauver"));
        SB_ZoomAll->setToolTip(QStringLiteral("Zoomer tout"));
        SpeedButton1->setToolTip(QStringLiteral("Zoomer -"));
        SpeedButton2->setToolTip(QStringLiteral("Zoomer +"));
        SB_Fliessend->setToolTip(QStringLiteral("Soft scrolling"));
        P_TimeBase->setToolTip(QString());
        P_TBDisplay->setText(QStringLiteral("0.1 Sec"));
    }
}

// Turns the index into seconds for the chart, so TBIndex must be changed first: 4 gives 2 s. An
// index outside the table leaves the chart's time base as it is.
void TForm1::ApplyTimeBase()
{
    const int i = Graf->TBIndex;
    if (i >= 0 && i < int(f1Zeitbasen.size()))
        Graf->SetTimeBase(f1Zeitbasen[size_t(i)]);
}

// One step to a slower rate: from index 3, "1 Sek", to 4, "2 Sek". At index 8 of nine texts, 8 >=
// 9 - 1 holds and nothing changes.
void TForm1::SB_TBUpDownUpClick()
{
    if (Graf->TBIndex >= TBStringList.size() - 1)
        return;
    ++Graf->TBIndex;
    P_TBDisplay->setText(TBStringList.value(Graf->TBIndex));
    ApplyTimeBase();
}

// One step to a faster rate, ending at index 0, 0.1 s.
void TForm1::SB_TBUpDownDownClick()
{
    if (Graf->TBIndex <= 0)
        return;
    --Graf->TBIndex;
    P_TBDisplay->setText(TBStringList.value(Graf->TBIndex));
    ApplyTimeBase();
}

// Brings display and chart in line with a TBIndex set by the chart itself. An index without a
// text, such as -1 or 9, leaves both unchanged.
void TForm1::TimeBaseLoaded()
{
    if (Graf->TBIndex < 0 || Graf->TBIndex >= TBStringList.size())
        return;
    P_TBDisplay->setText(TBStringList[Graf->TBIndex]);
    ApplyTimeBase();
}

// The button has already toggled when clicked arrives, so isChecked gives the new state. Switching
// on jumps to the latest values at once and repaints grid and x scale to match; switching off
// leaves the view where it is.
void TForm1::SB_FliessendClick()
{
    Graf->SetFliessend(SB_Fliessend->isChecked());
    if (Graf->Fliessend()) {
        Graf->ScrollToLast();
        Graf->Graf->Raster->update();
        Graf->Graf->XScale->update();
    }
}

// Loading, saving, printing, copying and zooming out are locked while the recording runs;
// GrafStopped releases the same five buttons. setChecked emits no clicked signal, so setting the
// start button does not call Graf->OnPopupClick again.
void TForm1::GrafStarted()
{
    for (QToolButton* b : {SB_ZoomAll, SB_Print, SB_Clipboard, SB_Save, SB_Load})
        b->setEnabled(false);
    SB_Start->setChecked(true);
}

void TForm1::GrafStopped()
{
    for (QToolButton* b : {SB_ZoomAll, SB_Print, SB_Clipboard, SB_Save, SB_Load})
        b->setEnabled(true);
    // Also when the recording ended by itself.
    SB_Stop->setChecked(true);
}

void TForm1::Timer1Timer()
{
    if (!Graf->Hardware)
        return;
    // The driver's step: a meter whose port went away is looked for every 2000 ms.
    if (Graf->Hardware->SimGestartet)
        Graf->Hardware->MachEsJetzt();
    // Only a real reading enters the list. Any other state replaces the large display alone, so
    // the earlier readings stay visible while the meter is away.
    const TMeterAnzeige a = MeterLesen(*Graf->Hardware);
    if (a.Zustand == TMeterZustand::Messwert)
        ShowMesswert(a.Text.trimmed());
    else
        P_AktMesswert->setText(MeterZustandText(a.Zustand));
}

void TForm1::ShowMesswert(QByteArray s)
{
    // The meters send the ohm sign as byte 234 and one more character.
    if (s.size() > 8 && uint8_t(s[s.size() - 2]) == 234)
        s = s.left(s.size() - 2) + "Ohm";
    const QString text = platform::fromAnsi(s.constData(), s.size());
    P_AktMesswert->setText(text);
    // Newest first, cut at the end to MemoAnz lines: with MemoAnz 10 the eleventh reading drops
    // the oldest. The lower bound 0 ends the loop at an empty list even if MemoAnz were negative.
    fZeilen.prepend(text);
    while (fZeilen.size() > std::max(MemoAnz, 0))
        fZeilen.removeLast();
    Messwert_Tabelle->setPlainText(fZeilen.join(QLatin1Char('\n')));
    // Puts the cursor back at the start so the newest reading stays in view.
    QTextCursor c = Messwert_Tabelle->textCursor();
    c.setPosition(0);
    Messwert_Tabelle->setTextCursor(c);
}

// The fallback meter when there are no settings or none can be read at start: a serial M 4660 with
// port index 0, for which ShowInterfaceLabels has a text of its own.
void TForm1::standardMeter()
{
    USBFlag = false;
    auto d = std::make_unique<TDMMInterface>();
    d->setComIndex(0);
    d->Name = QStringLiteral("M 4660");
    // The protocol follows the name, as when the name is read from the settings.
    d->SetModell(d->FindeModell(d->Name));
    Graf->Hardware = std::move(d);
}

void TForm1::LoadSetup()
{
    const QString datei = SetupLeseDatei();
    TSetup s;
    QString fehler;
    // Three outcomes: no file gives the standard meter, a readable file replaces the driver, and
    // an unreadable one keeps the present driver after a message.
    if (datei.isEmpty()) {
        if (Graf->Hardware)
            Graf->Hardware->SimStop();
        standardMeter();
    } else if (SetupLesen(datei, s, fehler)) {
        // The running meter is stopped only once the new settings have been read, just before the
        // assignment replaces its driver.
        if (Graf->Hardware)
            Graf->Hardware->SimStop();
        Graf->Hardware = std::move(s.Treiber);
        USBFlag = s.USBFlag;
    } else {
        Meldung(SprachText("Die Einstellungen \"%1\" können nicht gelesen werden: %2\nDas Multimeter bleibt unverändert.",
                           "The settings \"%1\" cannot be read: %2\nThe meter stays unchanged.",
                           "Les réglages \"%1\" ne peuvent pas être lus : %2\nLe multimètre reste inchangé.")
                    .arg(QDir::toNativeSeparators(datei), fehler));
        // At start there is no earlier meter to keep, so the standard one steps in; the two calls
        // below need a driver.
        if (!Graf->Hardware)
            standardMeter();
        else if (auto* com = dynamic_cast<TDMMInterface*>(Graf->Hardware.get()))
            com->getCate(); // the port slot back from the driver that was read and dropped
    }
    MeterStarten(*Graf->Hardware);
    ShowInterfaceLabels();
}

bool TForm1::SaveSetup()
{
    // Without a meter nothing is written, and this case gives no message.
    if (!Graf->Hardware)
        return false;
    QString fehler;
    if (SetupSchreiben(SetupDatei, USBFlag, *Graf->Hardware, fehler))
        return true;
    Meldung(SprachText("Die Einstellungen \"%1\" können nicht gespeichert werden: %2",
                       "The settings \"%1\" cannot be saved: %2", "Les réglages \"%1\" ne peuvent pas être enregistrés : %2")
                .arg(QDir::toNativeSeparators(SetupDatei), fehler));
    return false;
}

// Needs a driver in Graf->Hardware. A USB meter has no COM number, so both port labels are hidden;
// for a serial one, index 3 shows "COM3" and 0 the word for none.
void TForm1::ShowInterfaceLabels()
{
    TIOInterface& d = *Graf->Hardware;
    const bool usb = IstUSBTreiber(d);
    COM_Label->setVisible(!usb);
    Label3->setVisible(!usb);
    if (!usb) {
        const int com = MeterComIndex(d);
        COM_Label->setText(com != 0 ? QStringLiteral("COM%1").arg(com) : SprachText("kein...", "None", "Aucun"));
    }
    DMM_Label->setText(d.Name);
}

void TForm1::SetupKnopfClick()
{
    // The meter is stopped before the dialogs open. Their event loops let Timer1 go on, so
    // Timer1Timer may still run in between.
    Graf->Hardware->SimStop();
    Konfig_Dlg->RB_USB->setChecked(USBFlag);
    Konfig_Dlg->RB_COM->setChecked(!USBFlag);
    Konfig_Dlg->exec();
    // Ended meanwhile: the meter's own dialog does not follow, the close takes the settings.
    if (ProgrammEndet())
        return;
    // The result of exec is not looked at: the radio buttons decide, however the dialog was
    // closed.
    const bool usb = Konfig_Dlg->RB_USB->isChecked();
    if (usb != USBFlag) {
        // The old driver is released before the new one is made, so the two do not exist side by
        // side. The choice of the same kind keeps the driver and its settings.
        Graf->Hardware.reset();
        Graf->Hardware = NeuerMeterTreiber(usb);
        USBFlag = usb;
    }
    TIOInterface& d = *Graf->Hardware;
    // The dialog is filled from the driver before it is shown, and its values go back only on
    // result 1, the accepted one. Afterwards it is released before the driver is reset and started
    // again.
    d.KonfigDlg = d.CreateKonfigDlg();
    d.getKonfigData();
    if (d.DoKonfigDlg() == 1 && !ProgrammEndet())
        d.setKonfigData();
    d.KonfigDlg.reset();
    // When the program is ending, the meter is not started again; closing the window still saves
    // the settings.
    if (ProgrammEndet())
        return;
    d.reset();
    MeterStarten(d);
    ShowInterfaceLabels();
}

void TForm1::FormClose()
{
    // The settings are written once, however often this is called. The timers stop first because a
    // failed save may open a box, whose event loop would otherwise let them tick.
    if (fGeschlossen)
        return;
    fGeschlossen = true;
    Timer1.stop();
    Graf->MyTimer.stop();
    SaveSetup();
}

// Works out how many readings fit the list: at a height of 400 and a font height of 20, 400 / 23
// gives 17. ShowMesswert applies the number at the next reading. The event itself goes on to the
// list.
bool TForm1::eventFilter(QObject* o, QEvent* e)
{
    // The list's own size, once the layout has given it: the window's comes before.
    if (o == Messwert_Tabelle && e->type() == QEvent::Resize)
        MemoAnz = Messwert_Tabelle->height() / (Messwert_Tabelle->fontMetrics().height() + 3);
    return QWidget::eventFilter(o, e);
}

void TForm1::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    // The window's own showing, not a restore from the task bar that would end a recording's view.
    if (!e->spontaneous() && !Graf->Running)
        Graf->Reset();
}

// The window closes even if the settings could not be saved; SaveSetup has reported that by then.
void TForm1::closeEvent(QCloseEvent* e)
{
    FormClose();
    e->accept();
}

void SignalEndeVerbinden(platform::TSignalEnde& Signale, TForm1& Form)
{
    // The end is announced first, so that code returning from a dialog, such as SetupKnopfClick,
    // sees ProgrammEndet and stops. Only after the last dialog has returned is the window closed,
    // which runs FormClose.
    const auto ende = [&Form] {
        ProgrammEndeBeginnen();
        NachAllenDialogen(&Form, [&Form] { Form.close(); });
    };
    // With Form as context the connection ends with the window, so the captured reference is not
    // used after it.
    QObject::connect(&Signale, &platform::TSignalEnde::Ende, &Form, ende);
    // It may have come while a box of the start was open: the window closes as soon as it is made.
    if (Signale.Angefordert())
        ende();
}

} // namespace logger
