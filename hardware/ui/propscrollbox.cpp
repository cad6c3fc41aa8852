/*
 * Ties the rows of a property sheet to Qt widgets. The row hooks create, lay out and detach an
 * editor for each row, and the measuring hooks answer from the editors' own fonts and controls.
 * All editors are children of one host widget in the scroll area, sized by hand to the widest
 * editor and to TopPos. The row's Editor pointer links the two sides. The free functions at the
 * end run a dialog modally and number its result.
 */
#include "hardware/ui/propscrollbox.h"

#include "base/propdialog.h"
#include "hardware/ui/propeditor.h"

#include <QCursor>
#include <QDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QScrollBar>
#include <algorithm>

TPropScrollbox::TPropScrollbox(QWidget* owner) : TScrollBoxEx(owner)
{
    setFrameShape(QFrame::NoFrame);
    // The host keeps the size fitRowHost gives it; a resizable one would be sized by the area
    // instead.
    setWidgetResizable(false);
    rowHost_ = new QWidget;
    rowHost_->resize(0, 0);
    setWidget(rowHost_);
}

TPropScrollbox::~TPropScrollbox()
{
    // The rows outlive this part of the object only briefly; their editors go first.
    for (const auto& row : PropList) {
        // Left to the host, the editors would be deleted with the scroll area, after TPropSheet is
        // gone, while they still hold references to row and sheet.
        delete EditorOf(*row);
        row->Editor = nullptr;
    }
}

TPropEditor* TPropScrollbox::EditorOf(const TProp& row) { return dynamic_cast<TPropEditor*>(row.Editor); }

void TPropScrollbox::RowAdded(TProp& row)
{
    TPropEditor* editor = CreatePropEditor(row, *this, rowHost_);
    row.Editor = editor;
    editor->ApplyLayout();
    // A child added to a parent that is already visible stays hidden until it is shown.
    editor->show();
    rowHost_->resize(std::max(rowHost_->width(), editor->width()), row.Top + row.Height);
}

void TPropScrollbox::RowsLaidOut()
{
    for (const auto& row : PropList)
        if (TPropEditor* editor = EditorOf(*row))
            editor->ApplyLayout();
    fitRowHost();
}

void TPropScrollbox::RowsCleared()
{
    for (const auto& row : PropList)
        if (TPropEditor* editor = EditorOf(*row))
            editor->Detach();
    rowHost_->resize(0, 0);
}

void TPropScrollbox::ScrollToTop() { verticalScrollBar()->setValue(0); }

int32_t TPropScrollbox::NameTextWidth(const TProp& row) const
{
    if (TPropEditor* editor = EditorOf(row))
        return editor->NameLabel->fontMetrics().horizontalAdvance(row.Name);
    return TPropSheet::NameTextWidth(row);
}

int32_t TPropScrollbox::BarTextWidth(const TCaptionProp& row) const
{
    if (auto* editor = dynamic_cast<TCaptionPropEditor*>(row.Editor))
        return editor->BarLabel->fontMetrics().horizontalAdvance(row.BarText);
    return TPropSheet::BarTextWidth(row);
}

int32_t TPropScrollbox::PropContentRight(const TProp& row) const
{
    if (TPropEditor* editor = EditorOf(row))
        return editor->ContentRight();
    return TPropSheet::PropContentRight(row);
}

void TPropScrollbox::resizeEvent(QResizeEvent* event)
{
    TScrollBoxEx::resizeEvent(event);
    // Rows not yet fitted follow the sheet's width.
    for (const auto& row : PropList)
        if (row->Width <= 0)
            if (TPropEditor* editor = EditorOf(*row))
                editor->ApplyLayout();
    fitRowHost();
}

void TPropScrollbox::fitRowHost()
{
    // Starting from 0 lets the host shrink again, whereas RowAdded only ever widens it.
    int w = 0;
    for (const auto& row : PropList)
        if (TPropEditor* editor = EditorOf(*row))
            w = std::max(w, editor->width());
    rowHost_->resize(w, TopPos);
}

int ModalResultOf(int execResult) { return execResult == QDialog::Rejected ? 2 : execResult; }

int ShowModalAtCursor(QDialog* form)
{
    if (!form)
        return 0;
    form->ensurePolished();
    // A form with a size of its own keeps it. The size must be settled before the move, which
    // centres by it.
    if (!form->testAttribute(Qt::WA_Resized))
        form->adjustSize();
    const QPoint cursor = QCursor::pos();
    QScreen* screen = QGuiApplication::screenAt(cursor);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (screen)
        form->move(FormPosAtCursor(cursor, form->size(), screen->availableGeometry()));
    return ModalResultOf(form->exec());
}
