/*
 * Shows dates and sizes in Qt file dialogs in the program's language. An event filter on the
 * application notices each file dialog as it is polished and lays an identity proxy over its file
 * system model; the proxy formats those two columns and passes everything else through.
 */
#include "hardware/ui/dateidialog.h"

#include "base/sprachlocale.h"

#include <QApplication>
#include <QEvent>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QIdentityProxyModel>

namespace {

// The file system model's columns: name, size, type, date modified.
class TDateiDialogModell final : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role == Qt::DisplayRole && (index.column() == 1 || index.column() == 3))
            if (const auto* fs = qobject_cast<const QFileSystemModel*>(sourceModel())) {
                const QModelIndex q = mapToSource(index);
                // Fetched for each cell, so a change of language needs no new model.
                const QLocale sprache = SprachLocale();
                if (index.column() == 3)
                    return sprache.toString(fs->lastModified(q), QLocale::ShortFormat);
                // A folder has no size to format and falls through to the base model.
                if (!fs->isDir(q))
                    return sprache.formattedDataSize(fs->size(q), 1, QLocale::DataSizeTraditionalFormat);
            }
        return QIdentityProxyModel::data(index, role);
    }
};

class TDateiDialogWaechter final : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* o, QEvent* e) override
    {
        // Polish arrives before the dialog is first shown.
        if (e->type() == QEvent::Polish)
            if (auto* d = qobject_cast<QFileDialog*>(o))
                DateiDialogEinrichten(*d);
        return false;
    }
};

} // namespace

void DateiDialogEinrichten(QFileDialog& Dialog)
{
    if (!Dialog.proxyModel()) // a dialog filtering with a model of its own keeps it
        Dialog.setProxyModel(new TDateiDialogModell(&Dialog));
}

void DateiDialogeEinrichten()
{
    static QObject* waechter = nullptr;
    // Does nothing on a second call or without a QApplication, which owns the filter.
    if (waechter || !qApp)
        return;
    waechter = new TDateiDialogWaechter(qApp);
    qApp->installEventFilter(waechter);
}
