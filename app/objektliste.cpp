/*
 * Shows a circuit's object tree and opens the property dialog of the object double-clicked.
 * SetSchaltung builds the nodes in Baum and mirrors them as tree items, each holding a raw pointer
 * to its node, so items and nodes have to be replaced together. Colouring and double click both go
 * from the item back to its node. What the core layer cannot know about panel elements it learns
 * through the ElementAuskunft functions, which the constructor sets.
 */
#include "app/objektliste.h"

#include "base/publics.h"
#include "base/translate.h"
#include "core/bauteil.h"
#include "core/frontelement.h"
#include "core/makro.h"
#include "core/platine.h"
#include "panel/design.h"
#include "panel/fp_element.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

// Recurses through the children of K; K itself gets no item. A null Ziel puts the items at the top
// level of Baum.
static void objektlisteFuellen(QTreeWidgetItem* Ziel, QTreeWidget* Baum, const TObjektKnoten& K)
{
    for (const auto& kind : K.Kinder) {
        auto* item = Ziel ? new QTreeWidgetItem(Ziel, {kind->Text}) : new QTreeWidgetItem(Baum, {kind->Text});
        item->setData(0, Qt::UserRole, QVariant::fromValue(static_cast<void*>(kind.get())));
        objektlisteFuellen(item, Baum, *kind);
    }
}

// Whether the node's object may be changed during a run.
static const TFP_Element* objektlisteElement(const TFrontElement* E) { return dynamic_cast<const TFP_Element*>(E); }

// The panel's answers for the tree: an element's run-time flag, its page's caption and its name.
static void objektlisteAuskunftSetzen()
{
    // The functions capture nothing, so they remain usable after the window that set them is gone.
    ElementAuskunft.RunTimeEditable = [](const TFrontElement* e) {
        const TFP_Element* el = objektlisteElement(e);
        return el && el->RunTimeEditable;
    };
    ElementAuskunft.Seite = [](const TFrontElement* e) {
        const TFP_Element* el = objektlisteElement(e);
        const TDesign* d = el ? el->Designer : nullptr;
        // The page number is checked against the tabs present: with three tabs 0 to 2 are valid,
        // and others give an empty caption.
        if (!d || !d->aTabControl || el->fFrontplattenNr < 0 || el->fFrontplattenNr >= d->aTabControl->TabCount())
            return QString();
        return d->aTabControl->TabCaption(el->fFrontplattenNr);
    };
    ElementAuskunft.Text = [](const TFrontElement* e) {
        const TFP_Element* el = objektlisteElement(e);
        return el ? el->Bezeichner : QString();
    };
}

// A front-panel element decides before its component. The macro test precedes the TIOBauteil test,
// so a macro is never highlighted, whatever its flag says.
static bool objektlisteLaufzeit(const TObjektKnoten& K)
{
    if (K.Element)
        return ElementAuskunft.RunTimeEditable && ElementAuskunft.RunTimeEditable(K.Element);
    if (dynamic_cast<const TMakro*>(K.Bauteil))
        return false;
    const auto* io = dynamic_cast<const TIOBauteil*>(K.Bauteil);
    return io && io->RunTimeEditable;
}

TObjektliste::TObjektliste(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Objektliste"));
    resize(360, 480);
    VTree = new QTreeWidget(this);
    VTree->setObjectName(QStringLiteral("VTree"));
    VTree->setHeaderHidden(true);
    VTree->setIndentation(19);
    VTree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Button1 = new QPushButton(this);
    auto* unten = new QHBoxLayout;
    unten->addStretch();
    unten->addWidget(Button1);
    auto* l = new QVBoxLayout(this);
    l->addWidget(VTree);
    l->addLayout(unten);
    connect(Button1, &QPushButton::clicked, this, [this] { done(1); });
    connect(VTree, &QTreeWidget::itemDoubleClicked, this, [this] { VTreeDblClick(); });
    SetzeSprache();
    objektlisteAuskunftSetzen();
}

void TObjektliste::SetzeSprache()
{
    setWindowTitle(SprachText("Konfiguration", "Configuration", "Configuration"));
    Button1->setText(SprachText("&Schliessen", "&Close", "&Fermer"));
}

TObjektKnoten* TObjektliste::Knoten(const QTreeWidgetItem* Item)
{
    return Item ? static_cast<TObjektKnoten*>(Item->data(0, Qt::UserRole).value<void*>()) : nullptr;
}

// A null S leaves an empty tree. The items are cleared before the nodes because they point into
// Baum.Kinder; Einfaerben comes last because it walks the finished items.
void TObjektliste::SetSchaltung(TPlatine* S)
{
    fSchaltung = S;
    VTree->clear();
    Baum.Kinder.clear();
    if (S)
        getTreeNodes(*S, Baum, nullptr, &IstIOBauteil);
    objektlisteFuellen(nullptr, VTree, Baum);
    VTree->expandAll();
    Einfaerben();
}

// Reads SimLaeuft at the moment of the call, so it has to be called again when a run starts or
// ends. Every item gets both font and colour, which also takes back an earlier highlight.
void TObjektliste::Einfaerben()
{
    for (QTreeWidgetItemIterator it(VTree); *it; ++it) {
        const TObjektKnoten* k = Knoten(*it);
        const bool hervor = k && !SimLaeuft && objektlisteLaufzeit(*k);
        QFont f = VTree->font();
        f.setBold(hervor);
        (*it)->setFont(0, f);
        (*it)->setForeground(0, hervor ? QColor(0, 128, 0) : QColor(Qt::black));
    }
}

// An element takes precedence over the component of the same node; a macro opens nothing.
void TObjektliste::VTreeDblClick()
{
    TObjektKnoten* k = Knoten(VTree->currentItem());
    if (!k)
        return;
    if (k->Element) {
        if (auto* el = dynamic_cast<TFP_Element*>(k->Element))
            el->ShowDlg();
    } else if (auto* io = dynamic_cast<TIOBauteil*>(k->Bauteil); io && !dynamic_cast<TMakro*>(io)) {
        io->ShowDlg();
    }
    // Shows a run-time flag that has changed by now.
    Einfaerben();
}
