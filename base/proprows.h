#pragma once
// The rows of the property sheet, without any widget: every properties dialog of components,
// panel elements and drivers is a list of typed rows, each bound by pointer to the variable it
// edits. A row keeps the value being edited; the bound variable is written only by WriteBack()
// (the dialog's OK) or, for the rows that open a dialog of their own, when that dialog is
// confirmed. So a dialog can be built, edited and confirmed headless, in a test or in a program
// without a window; the widget sheet (core/ui/propscrollbox.h) only shows and edits the rows.

#include <QFont>
#include <QImage>
#include <QList>
#include <QObject>
#include <QRgb>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class TFormat;
class THotkey;

enum class TPropKind : uint8_t {
    Caption, Edit, EditCombo, Combo, ImageCombo, Check, Spin, Range, Memo, File, SaveFile,
    DayTime, Color, FontName, FontStyle, HotKey, Format, Sync, Frame, Dialog
};

// What the sheet needs of the widget that shows a row.
class TPropEditorLink {
public:
    virtual ~TPropEditorLink() = default;
    // The row's value or item list was changed from code: show it.
    virtual void PropValueChanged() = 0;
    // The row was enabled or disabled from code.
    virtual void PropEnabledChanged() {}
};

class TProp {
public:
    TProp(TPropKind kind, const QString& name);
    virtual ~TProp();
    TProp(const TProp&) = delete;
    TProp& operator=(const TProp&) = delete;

    TPropKind Kind() const { return kind_; }

    QString Name;                     // the row's label
    TPropEditorLink* Editor = nullptr; // the widget showing the row, if any

    // Layout, in pixels; set by the sheet's layout operations.
    int32_t Top = 0;
    int32_t Height = 32;
    int32_t MinWidth = 180;
    int32_t NamePanelWidth = 150;
    int32_t Width = 0;
    bool Visible = true;
    bool NameRightAligned = false;
    // A disabled row shows its value greyed and takes no edits.
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled);

    // Called after every change of the row's value, by the user or by code.
    std::function<void(TProp&)> OnChange;

    // The dialog's OK: writes the edited value into the bound variable. Rows that write back
    // through a dialog of their own (caption, format, sync, framing, dialog) do nothing here.
    virtual void WriteBack() {}

    // For widgets: a value change that came from the editor itself (no echo back to it).
    void EditorChanged() { changed(false); }

protected:
    // Notifies the editor (unless the change came from it) and OnChange.
    void changed(bool showInEditor = true);

private:
    TPropKind kind_;
    bool enabled_ = true;
};

class TCaptionProp : public TProp {
public:
    explicit TCaptionProp(const QString& name);
    QString BarText; // the name, less trailing dots once laid out below the first row
};

class TEditProp : public TProp {
public:
    TEditProp(const QString& name, QString* pStr, int32_t maxLen, int32_t wdth);
    QString* PVar;
    int32_t MaxLen; // 0: no limit
    int32_t Wdth;
    const QString& Text() const { return text_; }
    void SetText(const QString& text);
    // The link button beside the name: the text is a web address or an e-mail address.
    bool LinkVisible() const;
    void WriteBack() override;

private:
    QString text_;
};

class TEditComboProp : public TProp {
public:
    TEditComboProp(const QString& name, QString* pStr, const QStringList& strings, int32_t wdth);
    QString* PVar;
    QStringList Items;
    int32_t Wdth;
    const QString& Text() const { return text_; }
    void SetText(const QString& text);
    void WriteBack() override;

private:
    QString text_;
};

class TComboProp : public TProp {
public:
    TComboProp(const QString& name, int32_t* pInt, const QStringList& strings, int32_t wdth);
    int32_t* PVar;
    int32_t Wdth;
    const QStringList& Items() const { return items_; }
    // New items keep the selected index when it is still inside the list, else none (-1).
    void SetItems(const QStringList& items);
    int32_t ItemIndex() const { return itemIndex_; }
    // -1 selects nothing; an index outside the list selects nothing too.
    void SetItemIndex(int32_t index);
    void WriteBack() override;

protected:
    TComboProp(TPropKind kind, const QString& name, int32_t* pInt, const QStringList& strings,
               int32_t wdth);

private:
    QStringList items_;
    int32_t itemIndex_ = -1;
};

class TImageComboProp : public TComboProp {
public:
    TImageComboProp(const QString& name, int32_t* pInt, const QStringList& strings, int32_t wdth,
                    const QList<QImage>& images);
    QList<QImage> Images; // one per item, in order
};

class TCheckProp : public TProp {
public:
    TCheckProp(const QString& name, bool* pBool);
    bool* PVar;
    bool Checked() const { return checked_; }
    void SetChecked(bool checked);
    void WriteBack() override;

private:
    bool checked_;
};

class TSpinProp : public TProp {
public:
    TSpinProp(const QString& name, int32_t* pInt, int32_t min, int32_t max, int32_t wdth);
    int32_t* PVar;
    int32_t Min, Max, Wdth;
    int32_t Value() const { return value_; }
    void SetValue(int32_t value); // kept within Min .. Max
    void WriteBack() override;

private:
    int32_t value_;
};

class TRangeProp : public TProp {
public:
    TRangeProp(const QString& name, QString* pvonStr, QString* pbisStr, int32_t maxLen);
    QString* PVar;  // from
    QString* PVar1; // to
    int32_t MaxLen; // kept for callers; the two boxes take any length
    const QString& VonText() const { return von_; }
    const QString& BisText() const { return bis_; }
    void SetVonText(const QString& text);
    void SetBisText(const QString& text);
    void WriteBack() override;

private:
    QString von_, bis_;
};

class TMemoProp : public TProp {
public:
    TMemoProp(const QString& name, QStringList* pStr, int32_t wdth, int32_t hght);
    QStringList* PVar;
    int32_t Wdth, Hght;
    const QStringList& Lines() const { return lines_; }
    void SetLines(const QStringList& lines);
    void WriteBack() override; // the list becomes exactly the memo's lines

private:
    QStringList lines_;
};

class TFileProp : public TProp {
public:
    TFileProp(const QString& name, QString* pStr, int32_t maxLen, int32_t wdth, const QString& flter,
              const QString& defExt, bool saveDialog);
    QString* PVar;
    int32_t MaxLen, Wdth;
    QString Flter;  // "Text|*.txt|All files|*.*"
    QString DefExt; // without the dot
    bool SaveDialog;
    const QString& Text() const { return text_; }
    void SetText(const QString& text);
    void WriteBack() override;

private:
    QString text_;
};

// A time of day, bound to a date-time (days since 30.12.1899, the fraction the time of day).
class TDayTimeProp : public TProp {
public:
    TDayTimeProp(const QString& name, double* aTime);
    double* PVar;
    int32_t Hour() const { return hour_; }
    int32_t Minute() const { return minute_; }
    int32_t Second() const { return second_; }
    void SetTime(int32_t hour, int32_t minute, int32_t second); // each kept within its range
    // OK writes h:m:s as a day fraction: no date, no milliseconds.
    void WriteBack() override;

private:
    int32_t hour_ = 0, minute_ = 0, second_ = 0;
};

class TColorProp : public TProp {
public:
    TColorProp(const QString& name, QRgb* pCol);
    QRgb* PVar;
    QRgb Color() const { return color_; }
    void SetColor(QRgb color);
    void WriteBack() override;

private:
    QRgb color_;
};

class TFontNameProp : public TProp {
public:
    TFontNameProp(const QString& name, QFont* pFnt);
    QFont* PVar;
    const QString& FontName() const { return fontName_; }
    int32_t FontSize() const { return fontSize_; } // points
    void SetFontName(const QString& family);
    void SetFontSize(int32_t points);
    void WriteBack() override;

private:
    QString fontName_;
    int32_t fontSize_;
};

class TFontStyleProp : public TProp {
public:
    TFontStyleProp(const QString& name, QFont* pFnt);
    QFont* PVar;
    bool Bold() const { return bold_; }
    bool Italic() const { return italic_; }
    bool StrikeOut() const { return strikeOut_; }
    bool Underline() const { return underline_; }
    void SetStyle(bool bold, bool italic, bool strikeOut, bool underline);
    void WriteBack() override;

private:
    bool bold_, italic_, strikeOut_, underline_;
};

class THotkeyProp : public TProp {
public:
    THotkeyProp(const QString& name, THotkey* htkey, const QStringList* actionStrings);
    THotkey* PVar;
    bool HasActions;          // an action list was given
    QStringList ActionStrings;
    int32_t KeyIndex() const { return keyIndex_; } // index into HotKeyNames
    bool Ctrl() const { return ctrl_; }
    bool Alt() const { return alt_; }
    bool Shift() const { return shift_; }
    int32_t Action() const { return action_; }
    void SetKeyIndex(int32_t index);
    void SetShift(bool ctrl, bool alt, bool shift);
    void SetAction(int32_t action);
    void WriteBack() override;

private:
    int32_t keyIndex_;
    bool ctrl_, alt_, shift_;
    int32_t action_;
};

// Opens the number-format dialog; its OK writes the bound format at once.
class TFormatProp : public TProp {
public:
    TFormatProp(const QString& name, TFormat* pForm);
    TFormat* PVar;
    std::function<void(TFormat&)> OnAssignToAllChannels;
    QString LabelText() const; // the name of the format's style
    // The format dialog was confirmed with these values.
    void ApplyDialog(const TFormat& result, bool assignToAllChannels);
};

// Opens the sync dialog on an 8-bit byte-list text; its OK writes the bound text at once.
class TSyncProp : public TProp {
public:
    TSyncProp(const QString& name, QByteArray* pStr);
    QByteArray* PVar;
    QString Text() const; // the bound bytes as text (ANSI code page)
    virtual QString LabelText() const;
    void ApplyDialog(const QString& text);

protected:
    TSyncProp(TPropKind kind, const QString& name);
};

// Opens the framing dialog on a prefix and a suffix; its OK writes both at once.
class TFrameProp : public TSyncProp {
public:
    TFrameProp(const QString& name, QString* pPrefixStr, QString* pSuffixStr);
    QString* PPrefix;
    QString* PSuffix;
    QString LabelText() const override; // prefix + " // " + suffix
    void ApplyDialog(const QString& prefix, const QString& suffix);
};

// Runs a dialog of the caller's; its modal result goes into the bound Integer at once.
class TDialogProp : public TProp {
public:
    TDialogProp(const QString& name, int32_t* pResult, QObject* aDialog);
    int32_t* PVar;
    QObject* TheDialog; // a QDialog in a program with widgets; not owned
    QString LabelText;  // the link's text; empty: "Bearbeiten", translated
    void SetLabelText(const QString& text)
    {
        LabelText = text;
        changed();
    }
    std::function<void(TDialogProp&)> OnDialogShow;
    std::function<void(TDialogProp&)> OnDialogClose;
    // The row's click: with a dialog, OnDialogShow, the modal run (showModal gets the dialog and
    // returns its result) and the result into the bound Integer; OnDialogClose in any case.
    void Run(const std::function<int32_t(QObject* dialog)>& showModal);
};

// The sheet: rows in display order, layout and write-back. TPropScrollbox (the widget) derives
// from it and shows every row that is added.
class TPropSheet {
public:
    TPropSheet();
    virtual ~TPropSheet();
    TPropSheet(const TPropSheet&) = delete;
    TPropSheet& operator=(const TPropSheet&) = delete;

    int32_t TopPos = 0; // top of the next row
    std::vector<std::unique_ptr<TProp>> PropList;
    // After a caption bar was clicked and the rows were laid out again.
    std::function<void()> OnHeightChange;

    // Names pass as given; callers translate them.
    TCaptionProp* AddCaptionProp(const QString& name);
    TEditProp* AddEditProp(const QString& name, QString* pStr, int32_t maxLen, int32_t wdth);
    TEditProp* AddEditPropR(const QString& name, QString* pStr, int32_t maxLen, int32_t wdth);
    TEditComboProp* AddEditComboProp(const QString& name, QString* pStr, const QStringList& strings,
                                     int32_t wdth);
    TComboProp* AddComboProp(const QString& name, int32_t* pInt, const QStringList& strings, int32_t wdth);
    TImageComboProp* AddImageComboProp(const QString& name, int32_t* pInt, const QStringList& strings,
                                       int32_t wdth, const QList<QImage>& images);
    TCheckProp* AddCheckProp(const QString& name, bool* pBool);
    TSpinProp* AddSpinProp(const QString& name, int32_t* pInt, int32_t min, int32_t max, int32_t wdth);
    TRangeProp* AddRangeProp(const QString& name, QString* pvonStr, QString* pbisStr, int32_t maxLen);
    TMemoProp* AddMemoProp(const QString& name, QStringList* pStr, int32_t wdth, int32_t hght);
    TFileProp* AddFileProp(const QString& name, QString* pStr, int32_t maxLen, int32_t wdth,
                           const QString& flter, const QString& defExt);
    TFileProp* AddSaveFileProp(const QString& name, QString* pStr, int32_t maxLen, int32_t wdth,
                               const QString& flter, const QString& defExt);
    TDayTimeProp* AddDayTimeProp(const QString& name, double* aTime);
    TColorProp* AddColorProp(const QString& name, QRgb* pCol);
    TFontNameProp* AddFontNameProp(const QString& name, QFont* pFnt);
    TFontStyleProp* AddFontStyleProp(const QString& name, QFont* pFnt);
    // actionStrings: nullptr when the owner offers no actions.
    THotkeyProp* AddHotKeyProp(const QString& name, THotkey* htkey, const QStringList* actionStrings);
    TFormatProp* AddFormatProp(const QString& name, TFormat* pForm);
    TSyncProp* AddSyncProp(const QString& name, QByteArray* pStr);
    TFrameProp* AddFrameProp(const QString& name, QString* pPrefixStr, QString* pSuffixStr);
    TDialogProp* AddDialogProp(const QString& name, int32_t* pResult, QObject* aDialog);

    // Layout, in this order, before the dialog is shown.
    void OptimizeHeight();
    void OptimizeNameLabelWidth();
    void OptimizePropPanelWidth(int32_t minW);
    // The name column for the widest name label (pixels): w + 10 from 90 up, else 100.
    static int32_t NameWidthForLabel(int32_t widestLabel);

    // Handler of a caption bar: shows its section, lays out again, OnHeightChange.
    void CaptionPropClick(TCaptionProp* row);

    // The dialog's OK: every row in list order.
    void WriteBack();
    // The dialog closed: rows freed, TopPos 0.
    void Clear();

protected:
    // Hooks for the widget sheet. Headless they do nothing.
    virtual void RowAdded(TProp& row);         // before TopPos advances: may set row.Height
    virtual void RowsLaidOut();                // tops, visibility, widths or bar texts changed
    virtual void RowsCleared();                // before the rows are freed
    virtual void ScrollToTop();
    // Text width of a row's name label / of a caption bar's text, in pixels.
    virtual int32_t NameTextWidth(const TProp& row) const;
    virtual int32_t BarTextWidth(const TCaptionProp& row) const;
    // Right edge of the row's visible value controls (the "..." button not counted).
    virtual int32_t PropContentRight(const TProp& row) const;

private:
    template <class Row>
    Row* append(std::unique_ptr<Row> row);
};

// The opening of a link text. E-mail addresses become "mailto:", texts that name a web address
// ("www." or an http/https address) open in the browser; everything else (files, other schemes)
// gives an empty address and is not opened: a text from a project is never executed.
bool IsEmailAddress(const QString& s);
QUrl LinkUrl(const QString& s);
void OpenLink(const QString& s);
