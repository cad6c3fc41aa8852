#pragma once
// The configuration window: the components and front-panel elements of a circuit as a tree;
// a double click opens an object's properties. Objects the operator may change during a run
// are bold and green while no run is active.

#include "core/objektbaum.h"

#include <QDialog>

class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class TPlatine;

class TObjektliste : public QDialog {
    Q_OBJECT
public:
    explicit TObjektliste(QWidget* parent = nullptr);

    QTreeWidget* VTree;
    QPushButton* Button1;
    TObjektKnoten Baum;

    TPlatine* Schaltung() const { return fSchaltung; }
    // Stores the circuit and shows its object tree.
    void SetSchaltung(TPlatine* S);
    // Font and colour of every item from the run state now.
    void Einfaerben();
    void VTreeDblClick();
    // The node an item shows.
    static TObjektKnoten* Knoten(const QTreeWidgetItem* Item);

private:
    void SetzeSprache();
    TPlatine* fSchaltung = nullptr;
};
