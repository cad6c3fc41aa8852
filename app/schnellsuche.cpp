// The quick search: collecting the palette's names, the word filter, and the main window's
// search panel (button, edit, result list and its popup menu).

#include "app/schnellsuche.h"

#include "app/biboseitelader.h"
#include "app/form1.h"
#include "base/publics.h"
#include "base/typedstream.h"
#include "base/translate.h"
#include "core/bauteil.h"
#include "core/bthardware.h"
#include "core/klassenregister.h"
#include "core/platine.h"
#include "core/projektdatei.h"
#include "core/ui/bibo.h"
#include "hardware/iointerface.h"
#include "panel/design.h"

#include <QAction>
#include <QBoxLayout>
#include <QBuffer>
#include <QEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QScrollArea>
#include <QToolButton>

#include <exception>

namespace {

constexpr QLatin1StringView schnellsucheHardware("Hardware");

// The result list's mouse: a double click arms the add, the next button release runs it. The
// add happens in the release's own handling, so no event loop runs inside another.
class SchnellsucheMausFilter : public QObject {
public:
    SchnellsucheMausFilter(QObject* eltern, TForm1& form) : QObject(eltern), form_(form) {}
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::MouseButtonDblClick)
            form_.SearchResultListboxDblClick();
        else if (e->type() == QEvent::MouseButtonRelease)
            form_.SearchResultListboxMouseUp();
        return false;
    }

private:
    TForm1& form_;
};

} // namespace

// --- the lists ---

QString SuchName(const QString& BiboName)
{
    QString n = BiboName;
    if (const qsizetype k = n.indexOf(QLatin1Char('\r')); k >= 0)
        n[k] = QLatin1Char(' ');
    return n;
}

void TSuchListen::Aufnehmen(const TBauteil* B)
{
    const auto* io = dynamic_cast<const TIOBauteil*>(B);
    if (!io)
        return;
    const QString name = SuchName(io->BiboName());
    const QString gefaltet = name.toCaseFolded();
    if (fGefaltet.contains(gefaltet))
        return;
    fGefaltet.insert(gefaltet);
    Namen.push_back(name);
    const auto* hw = dynamic_cast<const TBTHardware*>(io);
    Klassen.push_back(hw && hw->Hardware ? schnellsucheHardware + hw->Hardware->ClassName() : io->KlassenName());
}

void TSuchListen::Leeren()
{
    Namen.clear();
    Klassen.clear();
    fGefaltet.clear();
}

TSuchListen SammleBauteilNamen(const QStringList& Dateien, const QString& BiboVerz, const TDateiKennung& Kennung)
{
    TSuchListen l;
    // One palette control of its own, never shown; the one beside the circuit keeps its page.
    TBibo bibo;
    bibo.NoPaint = true;
    for (const QString& datei : Dateien) {
        if (datei.isEmpty())
            continue;
        try {
            if (!BiboSeiteLadenIn(bibo, BiboVerz, datei, Kennung))
                continue;
        } catch (const std::exception&) {
            // What was read before the break stays in the control and is taken.
        }
        for (const TBauteil* b : bibo.BauteilListe)
            l.Aufnehmen(b);
    }
    return l;
}

// --- the filter ---

QStringList SuchWoerter(const QString& Text)
{
    return Text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

QString SuchGross(const QString& Text)
{
    QString s = Text;
    for (QChar& c : s)
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = QChar(c.unicode() - ('a' - 'A'));
        else if (c == u'\u00B9') // superscript one, two, three: "I2C" finds "I²C"
            c = QLatin1Char('1');
        else if (c == u'\u00B2' || c == u'\u00B3')
            c = QChar(u'2' + (c.unicode() - 0xB2));
    return s;
}

QStringList FiltereBauteilNamen(const QStringList& Namen, const QString& Text)
{
    QStringList woerter = SuchWoerter(Text);
    if (woerter.isEmpty())
        return Namen;
    for (QString& w : woerter)
        w = SuchGross(w);
    QStringList treffer;
    for (const QString& n : Namen) {
        const QString gross = SuchGross(n);
        bool alle = true;
        for (const QString& w : woerter)
            if (!gross.contains(w)) {
                alle = false;
                break;
            }
        if (alle)
            treffer.push_back(n);
    }
    return treffer;
}

std::unique_ptr<TBauteil> SuchBauteilErzeugen(const QString& Klasse)
{
    if (!Klasse.startsWith(schnellsucheHardware))
        return std::unique_ptr<TBauteil>(BauteilKlassen().Create(Klasse));
    // A component without a driver first, which then takes the driver made by its class.
    std::unique_ptr<TIOInterface> treiber(TreiberKlassen().Create(Klasse.mid(schnellsucheHardware.size(), 100)));
    auto hw = std::make_unique<TBTHardware>();
    hw->SetzeTreiber(std::move(treiber));
    return hw;
}

// --- the main window's search panel ---

void TForm1::SchnellsucheErzeugen()
{
    QWidget* seite = SB_Bibliothek->parentWidget();
    SearchPanel = new QWidget(seite);
    SearchPanel->setObjectName(QStringLiteral("SearchPanel"));
    auto* spalte = new QVBoxLayout(SearchPanel);
    spalte->setContentsMargins(0, 0, 0, 0);
    spalte->setSpacing(2);
    SearchEdit = new QLineEdit(SearchPanel);
    SearchEdit->setObjectName(QStringLiteral("SearchEdit"));
    SearchEdit->setClearButtonEnabled(true);
    spalte->addWidget(SearchEdit);
    SearchResultListbox = new QListWidget(SearchPanel);
    SearchResultListbox->setObjectName(QStringLiteral("SearchResultListbox"));
    SearchResultListbox->setMinimumHeight(160);
    spalte->addWidget(SearchResultListbox);
    SearchPanel->hide();
    if (auto* seitenSpalte = qobject_cast<QBoxLayout*>(seite->layout()))
        seitenSpalte->insertWidget(seitenSpalte->indexOf(SB_Bibliothek), SearchPanel);

    SearchPopup = new QMenu(this);
    SearchPopup->setObjectName(QStringLiteral("SearchPopup"));
    SearchAdd = SearchPopup->addAction(SprachText("Zum Projekt hinzufügen", "Add to project", "Ajoutez au projet"));
    SearchAdd->setObjectName(QStringLiteral("SearchAdd"));
    connect(SearchAdd, &QAction::triggered, this, [this] { SearchAddClick(); });
    connect(SearchPopup, &QMenu::aboutToShow, this, [this] { SearchPopupPopup(); });
    SearchResultListbox->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(SearchResultListbox, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { SearchPopup->popup(SearchResultListbox->viewport()->mapToGlobal(p)); });
    SearchResultListbox->viewport()->installEventFilter(new SchnellsucheMausFilter(SearchResultListbox, *this));

    connect(SearchBtn, &QToolButton::clicked, this, [this] { SearchBtnClick(); });
    connect(SearchEdit, &QLineEdit::textChanged, this, [this] { SearchEditChange(); });
}

void TForm1::SammleBauteilNamen()
{
    QStringList dateien;
    for (const TBiboEintrag& e : BiboEintrag)
        dateien << e.Datei;
    TSuchListen l = ::SammleBauteilNamen(dateien, BiboVerz, DateiKennung);
    AlleBauteilNamen = std::move(l.Namen);
    AlleBauteilKlassen = std::move(l.Klassen);
}

void TForm1::SearchBtnClick()
{
    const bool zeigen = SearchPanel->isHidden();
    SearchPanel->setVisible(zeigen);
    SearchBtn->setChecked(zeigen);
    if (zeigen)
        SearchEdit->setFocus();
}

void TForm1::SearchEditChange()
{
    SearchResultListbox->clear();
    SearchResultListbox->addItems(FiltereBauteilNamen(AlleBauteilNamen, SearchEdit->text()));
}

void TForm1::SearchPopupPopup()
{
    SearchAdd->setEnabled(!SearchResultListbox->selectedItems().isEmpty());
}

void TForm1::SearchResultListboxDblClick()
{
    SearchMouseIsDown = true;
}

void TForm1::SearchResultListboxMouseUp()
{
    const bool hinzufuegen = SearchMouseIsDown;
    SearchMouseIsDown = false;
    if (hinzufuegen)
        SearchAddClick();
}

void TForm1::SearchAddClick()
{
    const QList<QListWidgetItem*> gewaehlt = SearchResultListbox->selectedItems();
    TPlatine* s = AktSchaltung;
    // Nothing is added during a run, nor while a paste still follows the mouse: that paste
    // would refuse the new one after it was taken out of the circuit.
    if (gewaehlt.isEmpty() || !s || SimLaeuft || s->EditMode == emPaste)
        return;
    const qsizetype i = AlleBauteilNamen.indexOf(gewaehlt.first()->text());
    if (i < 0 || i >= AlleBauteilKlassen.size())
        return;
    s->AllesMarkieren(false);
    std::unique_ptr<TBauteil> neu;
    try {
        neu = SuchBauteilErzeugen(AlleBauteilKlassen[i]);
    } catch (const std::exception& e) {
        Meldung(QStringLiteral("Tessel"), FehlerText(e));
        return;
    }
    // Taken in, copied, taken out and pasted: it arrives numbered and set up as any pasted
    // component, and follows the mouse.
    TBauteil* b = neu.release();
    s->BauteilAufnehmen(b);
    if (auto* io = dynamic_cast<TIOBauteil*>(b))
        s->AddAnschluesse(io);
    s->BtMarkieren(b, true);
    const bool kopiert = BearbeitenSicher([s] { s->OnKopieren(); });
    s->OnDelete();
    if (!kopiert)
        return;
    AblageStream->seek(0);
    if (!BearbeitenSicher([this, s] { s->OnPaste(*AblageStream, uint8_t(AktuelleDateiVersion)); }))
        return;
    if (AktDesigner)
        AktDesigner->NachVorn();
    s->Invalidate();
    WerkzeugeAktualisieren();
}
