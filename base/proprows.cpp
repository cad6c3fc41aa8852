/*
 * Implements property rows that work on a private copy of a bound variable, and the sheet that
 * owns and lays them out. A typical value row reads its variable in the constructor, takes edits
 * through setters that report real changes to the editor and to OnChange, and stores the result in
 * WriteBack(). Format, sync, frame and dialog rows instead write through their pointers as soon as
 * their own dialog ends. The sheet appends rows downwards from TopPos, and the widget layer joins
 * in through virtual hooks. Layout goes heights first, then name column, then total width, because
 * the last step reads the name width. The link functions at the end turn a row's text into a mail
 * or web address.
 */
#include "base/proprows.h"

#include "base/format.h"
#include "base/geheimzeile.h"
#include "base/hotkey.h"
#include "platform/ansicodepage.h"

#include <QDesktopServices>
#include <algorithm>
#include <cmath>

// ---- rows

TProp::TProp(TPropKind kind, const QString& name) : Name(name), kind_(kind) {}

// Runs after the derived part of the row is gone, so ForgetSecretRow() can rely on nothing but the
// TProp base.
TProp::~TProp() { ForgetSecretRow(*this); }

// The setters call this after storing the new value, so both receivers read the new state. The
// editor comes first: when OnChange runs, the widget has already been told. EditorChanged() passes
// false, which keeps an edit typed into the widget from being sent back to it.
void TProp::changed(bool showInEditor)
{
    if (showInEditor && Editor)
        Editor->PropValueChanged();
    if (OnChange)
        OnChange(*this);
}

void TProp::SetEnabled(bool enabled)
{
    // Without this test a handler that sets the state again would notify the editor each time.
    // OnChange is not involved, since the value stays the same.
    if (enabled_ == enabled)
        return;
    enabled_ = enabled;
    if (Editor)
        Editor->PropEnabledChanged();
}

TCaptionProp::TCaptionProp(const QString& name) : TProp(TPropKind::Caption, name), BarText(name)
{
    // A caption bar asks for more room than the default 180; OptimizePropPanelWidth() widens the
    // row to this.
    MinWidth = 250;
}

// Reads *pStr at once, so the pointer must not be null, and the string must still exist when
// WriteBack() runs. Until then edits stay in text_, and a cancelled dialog leaves the variable as
// it was. The other value rows bind in the same way.
TEditProp::TEditProp(const QString& name, QString* pStr, int32_t maxLen, int32_t wdth)
    : TProp(TPropKind::Edit, name), PVar(pStr), MaxLen(maxLen), Wdth(wdth), text_(*pStr)
{
}

void TEditProp::SetText(const QString& text)
{
    // An equal text ends here, before changed(). This also stops a loop when an OnChange handler
    // sets the same text again.
    if (text == text_)
        return;
    text_ = text;
    changed();
}

bool TEditProp::LinkVisible() const
{
    // Tested before the text is looked at, so a secret row gives no hint of what it holds.
    if (IsSecretRow(*this))
        return false;
    // Upper case makes the search ignore case. The web marks may stand anywhere in the text, not
    // just at its start.
    const QString upper = text_.toUpper();
    return upper.contains(QLatin1String("WWW.")) || upper.contains(QLatin1String("HTTP:"))
        || upper.contains(QLatin1String("HTTPS:")) || IsEmailAddress(text_);
}

void TEditProp::WriteBack() { *PVar = text_; }

TEditComboProp::TEditComboProp(const QString& name, QString* pStr, const QStringList& strings, int32_t wdth)
    : TProp(TPropKind::EditCombo, name), PVar(pStr), Items(strings), Wdth(wdth), text_(*pStr)
{
}

void TEditComboProp::SetText(const QString& text)
{
    if (text == text_)
        return;
    text_ = text;
    changed();
}

void TEditComboProp::WriteBack() { *PVar = text_; }

TComboProp::TComboProp(const QString& name, int32_t* pInt, const QStringList& strings, int32_t wdth)
    : TComboProp(TPropKind::Combo, name, pInt, strings, wdth)
{
}

// Takes the kind as a parameter so that TImageComboProp can share this code under its own kind.
TComboProp::TComboProp(TPropKind kind, const QString& name, int32_t* pInt, const QStringList& strings,
                       int32_t wdth)
    : TProp(kind, name), PVar(pInt), Wdth(wdth), items_(strings)
{
    // An index outside the list becomes -1, and WriteBack() stores that even if the user changed
    // nothing: a variable holding 5 with three items ends as -1.
    itemIndex_ = *pInt >= 0 && *pInt < items_.size() ? *pInt : -1;
}

void TComboProp::SetItems(const QStringList& items)
{
    items_ = items;
    // The selection is kept by position, not by text. Index 4 with three new items becomes -1;
    // index 1 stays and may now name another item.
    if (itemIndex_ >= items_.size())
        itemIndex_ = -1;
    // Called even when the index is unchanged, because the editor has to show the new list.
    changed();
}

void TComboProp::SetItemIndex(int32_t index)
{
    // Mapped to -1 before the comparison, so a second bad index in a row counts as no change.
    if (index < 0 || index >= items_.size())
        index = -1;
    if (index == itemIndex_)
        return;
    itemIndex_ = index;
    changed();
}

void TComboProp::WriteBack() { *PVar = itemIndex_; }

// SetItems() replaces the texts and leaves Images alone. When both change, set Images first,
// because SetItems() notifies the editor at once.
TImageComboProp::TImageComboProp(const QString& name, int32_t* pInt, const QStringList& strings, int32_t wdth,
                                 const QList<QImage>& images)
    : TComboProp(TPropKind::ImageCombo, name, pInt, strings, wdth), Images(images)
{
}

TCheckProp::TCheckProp(const QString& name, bool* pBool)
    : TProp(TPropKind::Check, name), PVar(pBool), checked_(*pBool)
{
}

void TCheckProp::SetChecked(bool checked)
{
    if (checked == checked_)
        return;
    checked_ = checked;
    changed();
}

void TCheckProp::WriteBack() { *PVar = checked_; }

// Max is raised to at least Min because std::clamp is undefined for a reversed range: 10 and 5
// become 10 and 10. value_ is declared after both limits, so they are ready when it is clamped. A
// variable of 200 in a range of 0 to 100 starts as 100, and OK writes 100.
TSpinProp::TSpinProp(const QString& name, int32_t* pInt, int32_t min, int32_t max, int32_t wdth)
    : TProp(TPropKind::Spin, name), PVar(pInt), Min(min), Max(std::max(min, max)), Wdth(wdth),
      value_(std::clamp(*pInt, Min, Max))
{
}

void TSpinProp::SetValue(int32_t value)
{
    // Clamped before the comparison: with the value already at Max, a still larger one causes no
    // notification.
    value = std::clamp(value, Min, Max);
    if (value == value_)
        return;
    value_ = value;
    changed();
}

void TSpinProp::WriteBack() { *PVar = value_; }

// The two ends are independent texts: each has its own setter and notification, and nothing here
// compares them or puts them in order.
TRangeProp::TRangeProp(const QString& name, QString* pvonStr, QString* pbisStr, int32_t maxLen)
    : TProp(TPropKind::Range, name), PVar(pvonStr), PVar1(pbisStr), MaxLen(maxLen), von_(*pvonStr),
      bis_(*pbisStr)
{
}

void TRangeProp::SetVonText(const QString& text)
{
    if (text == von_)
        return;
    von_ = text;
    changed();
}

void TRangeProp::SetBisText(const QString& text)
{
    if (text == bis_)
        return;
    bis_ = text;
    changed();
}

void TRangeProp::WriteBack()
{
    *PVar = von_;
    *PVar1 = bis_;
}

TMemoProp::TMemoProp(const QString& name, QStringList* pStr, int32_t wdth, int32_t hght)
    : TProp(TPropKind::Memo, name), PVar(pStr), Wdth(wdth), Hght(hght), lines_(*pStr)
{
    // The row takes its height from the memo box plus 5 pixels, so a box of 100 gives a row of
    // 105. It is set here, before the sheet adds Height to TopPos.
    Height = hght + 5;
}

void TMemoProp::SetLines(const QStringList& lines)
{
    if (lines == lines_)
        return;
    lines_ = lines;
    changed();
}

void TMemoProp::WriteBack() { *PVar = lines_; }

// saveDialog sets both the row's kind and the SaveDialog flag, so the two agree from the start.
// The kind cannot be changed later.
TFileProp::TFileProp(const QString& name, QString* pStr, int32_t maxLen, int32_t wdth, const QString& flter,
                     const QString& defExt, bool saveDialog)
    : TProp(saveDialog ? TPropKind::SaveFile : TPropKind::File, name), PVar(pStr), MaxLen(maxLen), Wdth(wdth),
      Flter(flter), DefExt(defExt), SaveDialog(saveDialog), text_(*pStr)
{
}

void TFileProp::SetText(const QString& text)
{
    if (text == text_)
        return;
    text_ = text;
    changed();
}

void TFileProp::WriteBack() { *PVar = text_; }

TDayTimeProp::TDayTimeProp(const QString& name, double* aTime) : TProp(TPropKind::DayTime, name), PVar(aTime)
{
    // The time of day of the value, to the millisecond, then cut to whole seconds. Dates before
    // 1899 count their fraction from midnight as well.
    double whole = 0;
    // modf() keeps the sign, hence fabs(): 2.75 and -1.75 both give 0.75. NaN and infinity count
    // as midnight.
    const double fraction = std::isfinite(*aTime) ? std::fabs(std::modf(*aTime, &whole)) : 0.0;
    // Rounding to milliseconds first keeps a fraction that lies a hair below a full second from
    // losing that second when it is cut.
    int64_t ms = std::llround(fraction * 86400000.0);
    // A fraction just under 1 can round up to 86400000, which would give hour 24; the clamp makes
    // it 23:59:59.
    ms = std::clamp<int64_t>(ms, 0, 86399999);
    // For 0.75 this is 64800 seconds, giving 18:00:00.
    const int64_t seconds = ms / 1000;
    hour_ = int32_t(seconds / 3600);
    minute_ = int32_t(seconds / 60 % 60);
    second_ = int32_t(seconds % 60);
}

void TDayTimeProp::SetTime(int32_t hour, int32_t minute, int32_t second)
{
    // Each part is limited by itself, with no carry: 25:70:-1 becomes 23:59:00.
    hour = std::clamp(hour, 0, 23);
    minute = std::clamp(minute, 0, 59);
    second = std::clamp(second, 0, 59);
    if (hour == hour_ && minute == minute_ && second == second_)
        return;
    hour_ = hour;
    minute_ = minute;
    second_ = second;
    changed();
}

// 06:30:00 is 23400 seconds and is stored as 23400 / 86400, about 0.2708. The whole days of the
// old value are replaced by 0.
void TDayTimeProp::WriteBack() { *PVar = double(hour_ * 3600 + minute_ * 60 + second_) / 86400.0; }

TColorProp::TColorProp(const QString& name, QRgb* pCol) : TProp(TPropKind::Color, name), PVar(pCol), color_(*pCol)
{
}

void TColorProp::SetColor(QRgb color)
{
    // QRgb includes the alpha byte, so a change of alpha alone counts as a change.
    if (color == color_)
        return;
    color_ = color;
    changed();
}

void TColorProp::WriteBack() { *PVar = color_; }

// A font sized in pixels reports -1 for both point sizes, so fontSize_ becomes -1 and means that
// no point size is known.
TFontNameProp::TFontNameProp(const QString& name, QFont* pFnt)
    : TProp(TPropKind::FontName, name), PVar(pFnt), fontName_(pFnt->family()),
      fontSize_(pFnt->pointSize() > 0 ? pFnt->pointSize() : int32_t(std::lround(pFnt->pointSizeF())))
{
}

void TFontNameProp::SetFontName(const QString& family)
{
    if (family == fontName_)
        return;
    fontName_ = family;
    changed();
}

void TFontNameProp::SetFontSize(int32_t points)
{
    // Zero and negative sizes are ignored, so once a point size is known it cannot be lost again.
    if (points <= 0 || points == fontSize_)
        return;
    fontSize_ = points;
    changed();
}

void TFontNameProp::WriteBack()
{
    PVar->setFamily(fontName_);
    // Skipped while no point size is known, which leaves a pixel size in the font. Only family and
    // size are touched, so a font style row can share the same QFont.
    if (fontSize_ > 0)
        PVar->setPointSize(fontSize_);
}

TFontStyleProp::TFontStyleProp(const QString& name, QFont* pFnt)
    : TProp(TPropKind::FontStyle, name), PVar(pFnt), bold_(pFnt->bold()), italic_(pFnt->italic()),
      strikeOut_(pFnt->strikeOut()), underline_(pFnt->underline())
{
}

// Takes all four flags in one call, so a change of several gives a single notification.
void TFontStyleProp::SetStyle(bool bold, bool italic, bool strikeOut, bool underline)
{
    if (bold == bold_ && italic == italic_ && strikeOut == strikeOut_ && underline == underline_)
        return;
    bold_ = bold;
    italic_ = italic;
    strikeOut_ = strikeOut;
    underline_ = underline;
    changed();
}

void TFontStyleProp::WriteBack()
{
    PVar->setBold(bold_);
    PVar->setItalic(italic_);
    PVar->setStrikeOut(strikeOut_);
    PVar->setUnderline(underline_);
}

// A null actionStrings means no actions at all, while an empty list still sets HasActions. The key
// is held as an index and turned back into a key code in WriteBack().
THotkeyProp::THotkeyProp(const QString& name, THotkey* htkey, const QStringList* actionStrings)
    : TProp(TPropKind::HotKey, name), PVar(htkey), HasActions(actionStrings != nullptr),
      ActionStrings(actionStrings ? *actionStrings : QStringList()), keyIndex_(KeyCodeToKeyIndex(htkey->TheKey)),
      ctrl_(htkey->TheShift.testFlag(ssCtrl)), alt_(htkey->TheShift.testFlag(ssAlt)),
      shift_(htkey->TheShift.testFlag(ssShift)), action_(htkey->Action)
{
}

void THotkeyProp::SetKeyIndex(int32_t index)
{
    // The index is stored without a range check; KeyIndexToKeyCode() receives it as it is.
    if (index == keyIndex_)
        return;
    keyIndex_ = index;
    changed();
}

void THotkeyProp::SetShift(bool ctrl, bool alt, bool shift)
{
    if (ctrl == ctrl_ && alt == alt_ && shift == shift_)
        return;
    ctrl_ = ctrl;
    alt_ = alt;
    shift_ = shift;
    changed();
}

void THotkeyProp::SetAction(int32_t action)
{
    if (action == action_)
        return;
    action_ = action;
    changed();
}

void THotkeyProp::WriteBack()
{
    PVar->Action = action_;
    PVar->TheKey = KeyIndexToKeyCode(keyIndex_);
    // setFlag() sets or clears just this flag, so flags in TheShift other than these three keep
    // their state.
    PVar->TheShift.setFlag(ssCtrl, ctrl_);
    PVar->TheShift.setFlag(ssAlt, alt_);
    PVar->TheShift.setFlag(ssShift, shift_);
}

TFormatProp::TFormatProp(const QString& name, TFormat* pForm) : TProp(TPropKind::Format, name), PVar(pForm) {}

QString TFormatProp::LabelText() const { return FormatOptionText(PVar->Options); }

void TFormatProp::ApplyDialog(const TFormat& result, bool assignToAllChannels)
{
    // Written before changed(), because LabelText() reads the bound format and must find the new
    // options. There is no edited copy, so cancelling the sheet later does not undo this.
    PVar->assign(result);
    changed();
    // Runs last and passes the bound format, which already holds the confirmed values.
    if (assignToAllChannels && OnAssignToAllChannels)
        OnAssignToAllChannels(*PVar);
}

TSyncProp::TSyncProp(const QString& name, QByteArray* pStr) : TProp(TPropKind::Sync, name), PVar(pStr) {}

// For frame rows, which bind two strings of their own and leave PVar null. Text() then returns an
// empty string.
TSyncProp::TSyncProp(TPropKind kind, const QString& name) : TProp(kind, name), PVar(nullptr) {}

QString TSyncProp::Text() const { return PVar ? platform::fromAnsi(*PVar) : QString(); }

QString TSyncProp::LabelText() const { return Text(); }

// Needs a bound byte array, so it must not be called on a frame row.
void TSyncProp::ApplyDialog(const QString& text)
{
    *PVar = platform::toAnsi(text);
    changed();
}

TFrameProp::TFrameProp(const QString& name, QString* pPrefixStr, QString* pSuffixStr)
    : TSyncProp(TPropKind::Frame, name), PPrefix(pPrefixStr), PSuffix(pSuffixStr)
{
}

QString TFrameProp::LabelText() const { return *PPrefix + QLatin1String(" // ") + *PSuffix; }

// Hides the one-argument form of the base class, which writes through PVar. Both strings are set
// before the single notification, so a handler sees a matching pair.
void TFrameProp::ApplyDialog(const QString& prefix, const QString& suffix)
{
    *PPrefix = prefix;
    *PSuffix = suffix;
    changed();
}

TDialogProp::TDialogProp(const QString& name, int32_t* pResult, QObject* aDialog)
    : TProp(TPropKind::Dialog, name), PVar(pResult), TheDialog(aDialog)
{
}

void TDialogProp::Run(const std::function<int32_t(QObject* dialog)>& showModal)
{
    // Without a dialog the bound result stays untouched and the row acts as a plain link, with
    // OnDialogClose as its click handler. With one, OnDialogShow can prepare it before the modal
    // run, and OnDialogClose finds the result in *PVar.
    if (TheDialog) {
        if (OnDialogShow)
            OnDialogShow(*this);
        *PVar = showModal(TheDialog);
    }
    if (OnDialogClose)
        OnDialogClose(*this);
}

// ---- sheet

TPropSheet::TPropSheet() = default;

// Frees the remaining rows without calling RowsCleared(); that hook belongs to Clear().
TPropSheet::~TPropSheet() = default;

// The sheet owns the row, and the returned pointer is a plain reference to it. It stays valid as
// PropList grows, since only the unique_ptrs move, and ends with Clear() or the sheet.
template <class Row>
Row* TPropSheet::append(std::unique_ptr<Row> row)
{
    Row* r = row.get();
    r->Top = TopPos;
    PropList.push_back(std::move(row));
    RowAdded(*r);
    // Height is read after RowAdded(), because the hook may change it. With the default of 32,
    // three rows get the tops 0, 32 and 64.
    TopPos += r->Height;
    return r;
}

TCaptionProp* TPropSheet::AddCaptionProp(const QString& name)
{
    return append(std::make_unique<TCaptionProp>(name));
}

TEditProp* TPropSheet::AddEditProp(const QString& name, QString* pStr, int32_t maxLen, int32_t wdth)
{
    return append(std::make_unique<TEditProp>(name, pStr, maxLen, wdth));
}

TEditProp* TPropSheet::AddEditPropR(const QString& name, QString* pStr, int32_t maxLen, int32_t wdth)
{
    return AddEditProp(name, pStr, maxLen, wdth);
}

TEditComboProp* TPropSheet::AddEditComboProp(const QString& name, QString* pStr, const QStringList& strings,
                                             int32_t wdth)
{
    return append(std::make_unique<TEditComboProp>(name, pStr, strings, wdth));
}

TComboProp* TPropSheet::AddComboProp(const QString& name, int32_t* pInt, const QStringList& strings, int32_t wdth)
{
    return append(std::make_unique<TComboProp>(name, pInt, strings, wdth));
}

TImageComboProp* TPropSheet::AddImageComboProp(const QString& name, int32_t* pInt, const QStringList& strings,
                                               int32_t wdth, const QList<QImage>& images)
{
    return append(std::make_unique<TImageComboProp>(name, pInt, strings, wdth, images));
}

TCheckProp* TPropSheet::AddCheckProp(const QString& name, bool* pBool)
{
    return append(std::make_unique<TCheckProp>(name, pBool));
}

TSpinProp* TPropSheet::AddSpinProp(const QString& name, int32_t* pInt, int32_t min, int32_t max, int32_t wdth)
{
    return append(std::make_unique<TSpinProp>(name, pInt, min, max, wdth));
}

TRangeProp* TPropSheet::AddRangeProp(const QString& name, QString* pvonStr, QString* pbisStr, int32_t maxLen)
{
    return append(std::make_unique<TRangeProp>(name, pvonStr, pbisStr, maxLen));
}

TMemoProp* TPropSheet::AddMemoProp(const QString& name, QStringList* pStr, int32_t wdth, int32_t hght)
{
    return append(std::make_unique<TMemoProp>(name, pStr, wdth, hght));
}

TFileProp* TPropSheet::AddFileProp(const QString& name, QString* pStr, int32_t maxLen, int32_t wdth,
                                   const QString& flter, const QString& defExt)
{
    return append(std::make_unique<TFileProp>(name, pStr, maxLen, wdth, flter, defExt, false));
}

TFileProp* TPropSheet::AddSaveFileProp(const QString& name, QString* pStr, int32_t maxLen, int32_t wdth,
                                       const QString& flter, const QString& defExt)
{
    return append(std::make_unique<TFileProp>(name, pStr, maxLen, wdth, flter, defExt, true));
}

TDayTimeProp* TPropSheet::AddDayTimeProp(const QString& name, double* aTime)
{
    return append(std::make_unique<TDayTimeProp>(name, aTime));
}

TColorProp* TPropSheet::AddColorProp(const QString& name, QRgb* pCol)
{
    return append(std::make_unique<TColorProp>(name, pCol));
}

TFontNameProp* TPropSheet::AddFontNameProp(const QString& name, QFont* pFnt)
{
    return append(std::make_unique<TFontNameProp>(name, pFnt));
}

TFontStyleProp* TPropSheet::AddFontStyleProp(const QString& name, QFont* pFnt)
{
    return append(std::make_unique<TFontStyleProp>(name, pFnt));
}

THotkeyProp* TPropSheet::AddHotKeyProp(const QString& name, THotkey* htkey, const QStringList* actionStrings)
{
    return append(std::make_unique<THotkeyProp>(name, htkey, actionStrings));
}

TFormatProp* TPropSheet::AddFormatProp(const QString& name, TFormat* pForm)
{
    return append(std::make_unique<TFormatProp>(name, pForm));
}

TSyncProp* TPropSheet::AddSyncProp(const QString& name, QByteArray* pStr)
{
    return append(std::make_unique<TSyncProp>(name, pStr));
}

TFrameProp* TPropSheet::AddFrameProp(const QString& name, QString* pPrefixStr, QString* pSuffixStr)
{
    return append(std::make_unique<TFrameProp>(name, pPrefixStr, pSuffixStr));
}

TDialogProp* TPropSheet::AddDialogProp(const QString& name, int32_t* pResult, QObject* aDialog)
{
    return append(std::make_unique<TDialogProp>(name, pResult, aDialog));
}

void TPropSheet::OptimizeHeight()
{
    TopPos = 0;
    bool first = true;
    for (const auto& row : PropList) {
        // A hidden row also gets a top but does not advance TopPos: with the middle one of three
        // 32-pixel rows hidden, the tops are 0, 32 and 32. At the end TopPos is the height of the
        // visible rows.
        row->Top = TopPos;
        if (row->Visible)
            TopPos += row->Height;
        // The first row in the list keeps its dots, visible or not. Later captions lose them in
        // BarText, while Name stays as given. The cast relies on the kind Caption being used by
        // TCaptionProp.
        if (!first && row->Kind() == TPropKind::Caption) {
            auto* caption = static_cast<TCaptionProp*>(row.get());
            while (caption->BarText.endsWith(QLatin1Char('.')))
                caption->BarText.chop(1);
        }
        first = false;
    }
    RowsLaidOut();
}

int32_t TPropSheet::NameWidthForLabel(int32_t widestLabel)
{
    // Both branches meet at 100 for a label of 90; a label of 95 gives 105.
    return widestLabel >= 90 ? widestLabel + 10 : 100;
}

void TPropSheet::OptimizeNameLabelWidth()
{
    int32_t w = 0;
    // Hidden rows are measured too, so the name column need not grow when a section is opened.
    for (const auto& row : PropList)
        w = std::max(w, NameTextWidth(*row));
    const int32_t nameWidth = NameWidthForLabel(w);
    for (const auto& row : PropList)
        row->NamePanelWidth = nameWidth;
    RowsLaidOut();
}

void TPropSheet::OptimizePropPanelWidth(int32_t minW)
{
    int32_t m = 0;
    for (const auto& row : PropList) {
        if (row->Kind() == TPropKind::Caption)
            m = std::max(m, BarTextWidth(*static_cast<const TCaptionProp*>(row.get())));
        else
            m = std::max(m, PropContentRight(*row));
    }
    // minW is a lower limit for the value part, before the margin of 10 is added; zero or less
    // means no limit.
    if (minW > 0)
        m = std::max(m, minW);
    const int32_t a = m + 10;
    for (const auto& row : PropList) {
        // A row below its minimum gets the missing pixels in its name column. With m = 60, a is
        // 70; a name width of 100 makes 170, so a row with MinWidth 180 gets a name width of 110
        // and a width of 180.
        if (row->NamePanelWidth + a < row->MinWidth)
            row->NamePanelWidth = row->MinWidth - a;
        row->Width = row->NamePanelWidth + a;
    }
    RowsLaidOut();
}

void TPropSheet::CaptionPropClick(TCaptionProp* row)
{
    ScrollToTop();
    // A row that is not in this sheet opens nothing, but the layout and OnHeightChange still
    // follow.
    auto it = std::find_if(PropList.begin(), PropList.end(), [row](const auto& r) { return r.get() == row; });
    if (it != PropList.end()) {
        // A section runs from the row after its caption to the next caption or the end of the
        // list. Rows are only shown, so a second click does not hide them again.
        for (++it; it != PropList.end() && (*it)->Kind() != TPropKind::Caption; ++it)
            (*it)->Visible = true;
    }
    OptimizeHeight();
    if (OnHeightChange)
        OnHeightChange();
}

void TPropSheet::WriteBack()
{
    // If two rows are bound to the same variable, the later one wins.
    for (const auto& row : PropList)
        row->WriteBack();
}

void TPropSheet::Clear()
{
    // Must come before the rows are freed, so that the hook can still reach them. Afterwards every
    // row pointer handed out by the Add methods is invalid, and edits not written back are lost.
    RowsCleared();
    PropList.clear();
    TopPos = 0;
}

void TPropSheet::RowAdded(TProp&) {}
void TPropSheet::RowsLaidOut() {}
void TPropSheet::RowsCleared() {}
void TPropSheet::ScrollToTop() {}

int32_t TPropSheet::NameTextWidth(const TProp& row) const
{
    // Without a window an average character of the dialog font stands in for the measure.
    return int32_t(row.Name.size()) * 7;
}

int32_t TPropSheet::BarTextWidth(const TCaptionProp& row) const { return int32_t(row.BarText.size()) * 7; }

// Without a window the value controls add nothing, so caption texts and minW alone decide the
// panel width.
int32_t TPropSheet::PropContentRight(const TProp&) const { return 0; }

// ---- links

bool IsEmailAddress(const QString& s)
{
    const qsizetype at = s.indexOf(QLatin1Char('@'));
    if (at < 1)
        return false; // no at sign, or the text begins with it
    const qsizetype dot = s.indexOf(QLatin1Char('.'), at);
    // Demands at least one character between the at sign and the first dot after it: positions 1
    // and 3 give 3 and pass, positions 1 and 2 give 2 and fail. What follows the dot is not
    // checked.
    return dot >= 0 && dot - at + 1 >= 3;
}

QUrl LinkUrl(const QString& s)
{
    const QString text = s.trimmed();
    // Decided before the mail test, because a web address may contain an at sign too and would
    // otherwise become a mail link.
    const bool webScheme = text.startsWith(QLatin1String("http://"), Qt::CaseInsensitive)
        || text.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
    if (!webScheme && IsEmailAddress(text)) {
        const QUrl mail(text.startsWith(QLatin1String("mailto:"), Qt::CaseInsensitive) ? text
                                                                                         : QLatin1String("mailto:") + text);
        return mail.isValid() ? mail : QUrl();
    }
    if (!webScheme && !text.contains(QLatin1String("www."), Qt::CaseInsensitive))
        return QUrl();
    const QUrl web = QUrl::fromUserInput(text);
    if (!web.isValid() || web.host().isEmpty())
        return QUrl();
    const QString scheme = web.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https") ? web : QUrl();
}

void OpenLink(const QString& s)
{
    const QUrl url = LinkUrl(s);
    if (url.isValid() && !url.isEmpty())
        QDesktopServices::openUrl(url);
}
