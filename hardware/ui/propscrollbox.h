#pragma once
// The property sheet of every properties dialog: the rows of core/proprows.h shown one under the
// other in a scroll box, each by its editor (core/ui/propeditor.h).

#include "base/proprows.h"
#include "hardware/ui/scrollboxex.h"

class QDialog;
class TPropEditor;

class TPropScrollbox : public TScrollBoxEx, public TPropSheet {
public:
    explicit TPropScrollbox(QWidget* owner = nullptr);
    ~TPropScrollbox() override;

    // The editor that shows a row of this sheet.
    static TPropEditor* EditorOf(const TProp& row);
    // Holds the editors; as wide as the widest row and as high as TopPos.
    QWidget* RowHost() const { return rowHost_; }

protected:
    void RowAdded(TProp& row) override;
    void RowsLaidOut() override;
    void RowsCleared() override;
    void ScrollToTop() override;
    int32_t NameTextWidth(const TProp& row) const override;
    int32_t BarTextWidth(const TCaptionProp& row) const override;
    int32_t PropContentRight(const TProp& row) const override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void fitRowHost();
    QWidget* rowHost_;
};

// Shows the form modally with its centre on the mouse cursor, kept on the screen; returns the
// modal result (1 OK, 2 Cancel, also for Escape), 0 for no form.
int ShowModalAtCursor(QDialog* form);
// A modal run's result in the system's numbering: a rejected dialog (0) is a Cancel (2).
int ModalResultOf(int execResult);
