#pragma once
// The widgets that show the rows of a property sheet. A row editor is a strip of the sheet: the
// name on the left, the value controls on the right, and a "..." button for rows that open a
// dialog of their own. Editors only show and edit their row (core/proprows.h); writing the
// bound variables is the row's business.

#include "base/proprows.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QFontComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QToolButton;
class TPropScrollbox;

class TPropEditor : public QWidget, public TPropEditorLink {
public:
    TPropEditor(TProp& prop, TPropScrollbox& sheet, QWidget* parent);
    ~TPropEditor() override;

    TProp& Prop;
    TPropScrollbox& Sheet;
    QWidget* NamePanel;
    QLabel* NameLabel;
    QWidget* PropPanel;
    QPushButton* ChangeBtn; // "...", hidden unless the row shows it

    // Right edge of the visible value controls in PropPanel, "..." not counted.
    virtual int ContentRight() const;
    // Takes top, height, width, visibility and the name column from the row.
    void ApplyLayout();
    void PropValueChanged() override {}
    void PropEnabledChanged() override;
    // What "...", or a click into the value panel, does for this row.
    virtual void ChangeClick() {}
    // The row is about to be freed: the editor goes quiet at once and is deleted from the event
    // loop, as the dialog may close from inside one of its own handlers.
    void Detach();

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    virtual void layoutParts();
    // Rows that open a dialog take clicks into their value panel and its labels.
    void setPanelClickable();
    // The height of the row: the row's value and the sheet's TopPos follow it.
    void setRowHeight(int height);
    // The value control that takes the free width of the sheet, never less than its own width;
    // a control right of it (a browse button) moves along. The sheet's width is measured with
    // the own widths.
    void setStretched(QWidget* control, int ownWidth, QWidget* rightOfIt = nullptr);

private:
    bool panelClickable_ = false;
    bool detached_ = false;
    QWidget* stretched_ = nullptr;
    QWidget* rightOfStretched_ = nullptr;
    int stretchedOwnWidth_ = 0;
};

class TCaptionPropEditor : public TPropEditor {
public:
    TCaptionPropEditor(TCaptionProp& prop, TPropScrollbox& sheet, QWidget* parent);
    QLabel* BarLabel;
    int ContentRight() const override { return 0; }
    void PropValueChanged() override;
    void ChangeClick() override;

protected:
    void layoutParts() override;
};

class TEditPropEditor : public TPropEditor {
public:
    TEditPropEditor(TEditProp& prop, TPropScrollbox& sheet, QWidget* parent);
    QLineEdit* Edit;
    void PropValueChanged() override;
    void ChangeClick() override; // the link button in the name panel

protected:
    void layoutParts() override;

private:
    void updateLinkButton();
    // A secret row shows its mask character in place of each one.
    void applySecretMask();
};

class TEditComboPropEditor : public TPropEditor {
public:
    TEditComboPropEditor(TEditComboProp& prop, TPropScrollbox& sheet, QWidget* parent);
    QComboBox* Combo;
    void PropValueChanged() override;
};

// Also the editor of picture drop-downs.
class TComboPropEditor : public TPropEditor {
public:
    TComboPropEditor(TComboProp& prop, TPropScrollbox& sheet, QWidget* parent);
    QComboBox* Combo;
    void PropValueChanged() override;

private:
    void fillItems();
    QStringList shownItems_;
};

class TCheckPropEditor : public TPropEditor {
public:
    TCheckPropEditor(TCheckProp& prop, TPropScrollbox& sheet, QWidget* parent);
    QCheckBox* Check;
    void PropValueChanged() override;
};

class TSpinPropEditor : public TPropEditor {
public:
    TSpinPropEditor(TSpinProp& prop, TPropScrollbox& sheet, QWidget* parent);
    QSpinBox* Spin;
    void PropValueChanged() override;
};

class TRangePropEditor : public TPropEditor {
public:
    TRangePropEditor(TRangeProp& prop, TPropScrollbox& sheet, QWidget* parent);
    QLineEdit* VonEdit;
    QLineEdit* BisEdit;
    void PropValueChanged() override;
};

class TMemoPropEditor : public TPropEditor {
public:
    TMemoPropEditor(TMemoProp& prop, TPropScrollbox& sheet, QWidget* parent);
    QPlainTextEdit* Memo;
    void PropValueChanged() override;
    // The memo's text as lines, and back; a final line break adds no empty line.
    static QStringList LinesOf(const QString& text);
    static QString TextOf(const QStringList& lines);
};

class TFilePropEditor : public TPropEditor {
public:
    TFilePropEditor(TFileProp& prop, TPropScrollbox& sheet, QWidget* parent);
    QLineEdit* Edit;
    QToolButton* BrowseBtn;
    void PropValueChanged() override;
    // "Text|*.txt|All|*.*" as a file dialog's filter list.
    static QString QtFilter(const QString& flter);

private:
    void browse();
};

class TDayTimePropEditor : public TPropEditor {
public:
    TDayTimePropEditor(TDayTimeProp& prop, TPropScrollbox& sheet, QWidget* parent);
    QSpinBox* HourSpin;
    QSpinBox* MinuteSpin;
    QSpinBox* SecondSpin;
    void PropValueChanged() override;
};

class TColorPropEditor : public TPropEditor {
public:
    TColorPropEditor(TColorProp& prop, TPropScrollbox& sheet, QWidget* parent);
    QPushButton* Swatch;
    void PropValueChanged() override;
    void ChangeClick() override; // the colour dialog, preset with the swatch

private:
    void paintSwatch();
};

class TFontNamePropEditor : public TPropEditor {
public:
    TFontNamePropEditor(TFontNameProp& prop, TPropScrollbox& sheet, QWidget* parent);
    QFontComboBox* NameCombo;
    QComboBox* SizeCombo;
    void PropValueChanged() override;
};

class TFontStylePropEditor : public TPropEditor {
public:
    TFontStylePropEditor(TFontStyleProp& prop, TPropScrollbox& sheet, QWidget* parent);
    QToolButton* BoldBtn;
    QToolButton* ItalicBtn;
    QToolButton* StrikeBtn;
    QToolButton* UnderBtn;
    void PropValueChanged() override;
};

class THotkeyPropEditor : public TPropEditor {
public:
    THotkeyPropEditor(THotkeyProp& prop, TPropScrollbox& sheet, QWidget* parent);
    QComboBox* KeyCombo;
    QToolButton* CtrlBtn;
    QToolButton* AltBtn;
    QToolButton* ShiftBtn;
    QComboBox* ActionCombo;
    void PropValueChanged() override;
};

class TFormatPropEditor : public TPropEditor {
public:
    TFormatPropEditor(TFormatProp& prop, TPropScrollbox& sheet, QWidget* parent);
    QLabel* FormatLabel;
    void PropValueChanged() override;
    void ChangeClick() override; // the format dialog
};

// Sync and framing rows.
class TSyncPropEditor : public TPropEditor {
public:
    TSyncPropEditor(TSyncProp& prop, TPropScrollbox& sheet, QWidget* parent);
    QLabel* SyncLabel;
    void PropValueChanged() override;
    void ChangeClick() override; // the sync or the framing dialog
};

class TDialogPropEditor : public TPropEditor {
public:
    TDialogPropEditor(TDialogProp& prop, TPropScrollbox& sheet, QWidget* parent);
    QLabel* DialogLabel;
    void PropValueChanged() override; // the link's text
    void ChangeClick() override; // the row's dialog, centred over the properties dialog
};

// The editor for a row of any kind.
TPropEditor* CreatePropEditor(TProp& prop, TPropScrollbox& sheet, QWidget* parent);
