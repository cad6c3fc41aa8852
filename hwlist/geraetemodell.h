#pragma once
// The grid's view of the device table: the chosen rows in their order, grey text for obsolete
// devices, column colours; cells are editable only in maintenance mode.

#include "hwlist/geraetetabelle.h"

#include <QAbstractTableModel>

class TGeraeteModell : public QAbstractTableModel {
    Q_OBJECT
public:
    TGeraeteModell(TGeraeteTabelle& tabelle, bool wartung, QObject* parent = nullptr)
        : QAbstractTableModel(parent), tabelle_(tabelle), wartung_(wartung) {}

    void setzeZeilen(std::vector<int> zeilen);
    // The language the connection column is shown in (the cells keep the table's word).
    void setzeSprache(int sprache) { sprache_ = sprache; }
    const std::vector<int>& zeilen() const { return zeilen_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

signals:
    void schreibFehler(const QString& meldung);

private:
    TGeraeteTabelle& tabelle_;
    bool wartung_;
    int sprache_ = 1;
    std::vector<int> zeilen_;
};
int gitterBreite(int spalte); // the grid width of a column, by TFeld
