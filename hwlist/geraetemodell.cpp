/*
 * Maps grid cells to the device table through zeilen_, where the entry at a grid row is an index
 * into tabelle_.geraete(). Reading and writing both go through that mapping, and filtering or
 * sorting just means handing setzeZeilen another list. The stored indexes are not checked against
 * the table, so a reloaded table needs a new list. An edit goes to the table first, and the views
 * are told once it has succeeded.
 */
#include "hwlist/geraetemodell.h"

#include <QBrush>
#include <QColor>

namespace {

// The fixed look of one column. Colours carry alpha in the top byte, so an opaque one (0xFF......)
// can't be mistaken for the 0 that means none.
struct TGitterSpalte {
    const char* titel;
    int breite;
    bool links;
    QRgb farbe; // 0: the grid's own background
};
// Indexed by TFeld.
constexpr TGitterSpalte GitterSpalten[FeldAnzahl] = {
    {"", 94, true, 0},           {"", 123, true, 0},           {"@", 32, false, 0},
    {"DI", 23, false, 0xFFFFFFC1}, {"DO", 23, false, 0xFFFFFFC1}, {"PIO", 23, false, 0xFFFFFFC1},
    {"AD", 23, false, 0xFFFFC1C1}, {"DA", 23, false, 0xFFFFC1C1}, {"REL", 23, false, 0xFFB9DCFF},
    {"CNT", 23, false, 0xFFB9DCFF}, {"", 111, false, 0},         {"DIGITAL", 45, false, 0xFFEFEFEF},
    {"DMM", 45, false, 0xFFEFEFEF}, {"VORRAK", 45, false, 0xFFEFEFEF}, {"SCOPEWELL", 59, false, 0xFFEFEFEF},
    {"ALT", 23, false, 0},
};

} // namespace

int gitterBreite(int spalte)
{
    return GitterSpalten[spalte].breite;
}

// Row count and row meaning change together, so the views are reset and drop their old indexes.
void TGeraeteModell::setzeZeilen(std::vector<int> zeilen)
{
    beginResetModel();
    zeilen_ = std::move(zeilen);
    endResetModel();
}

int TGeraeteModell::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(zeilen_.size());
}

int TGeraeteModell::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : FeldAnzahl;
}

QVariant TGeraeteModell::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= int(zeilen_.size()))
        return {};
    const TGeraet& g = tabelle_.geraete()[zeilen_[index.row()]];
    const TGitterSpalte& sp = GitterSpalten[index.column()];
    switch (role) {
    case Qt::DisplayRole:
        if (index.column() == int(TFeld::CONNECTION))
            return anschlussText(g.zelle[index.column()], sprache_);
        return g.zelle[index.column()];
    // The editor gets the table's own word, not the translated one; otherwise editing a connection
    // would write the translation into the table.
    case Qt::EditRole:
        return g.zelle[index.column()];
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(Qt::Alignment((sp.links ? Qt::AlignLeft : Qt::AlignHCenter) | Qt::AlignVCenter));
    case Qt::BackgroundRole:
        return sp.farbe ? QVariant(QBrush(QColor::fromRgb(sp.farbe))) : QVariant();
    case Qt::ForegroundRole:
        return g.veraltet() ? QVariant(QBrush(QColor(0xC0, 0xC0, 0xC0))) : QVariant();
    default:
        return {};
    }
}

QVariant TGeraeteModell::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= FeldAnzahl)
        return QAbstractTableModel::headerData(section, orientation, role);
    // Grid titles differ from the table's field names in places: field AI is headed AD, COUNT is
    // headed CNT.
    return QString::fromLatin1(GitterSpalten[section].titel);
}

Qt::ItemFlags TGeraeteModell::flags(const QModelIndex& index) const
{
    const Qt::ItemFlags f = QAbstractTableModel::flags(index);
    return wartung_ ? f | Qt::ItemIsEditable : f;
}

bool TGeraeteModell::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!wartung_ || role != Qt::EditRole || !index.isValid() || index.row() >= int(zeilen_.size()))
        return false;
    if (!tabelle_.schreibe(zeilen_[index.row()], static_cast<TFeld>(index.column()), value.toString())) {
        emit schreibFehler(tabelle_.fehler());
        return false;
    }
    // The whole row is reported because the grey text of each cell depends on the device's
    // veraltet(), not on the cell alone. zeilen_ is untouched, so the row keeps its place.
    emit dataChanged(index.siblingAtColumn(0), index.siblingAtColumn(FeldAnzahl - 1));
    return true;
}
