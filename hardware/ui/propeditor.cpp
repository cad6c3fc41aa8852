/*
 * Turns the rows of a property sheet into widgets: CreatePropEditor picks the editor class from
 * the row's kind, and the base class lays out name panel, value panel and "..." button. Data runs
 * both ways between control and row: a user's change reaches the row's setter through a Qt signal,
 * and PropValueChanged copies the row's value back into the control with that control's signals
 * blocked, so a refresh doesn't write back. Rows edited through a dialog do their work in
 * ChangeClick, reached from the button or from a click on the panel. The editors hold references
 * to row and sheet, so an editor that outlives its row must be cut off with Detach first.
 */
#include "hardware/ui/propeditor.h"

#include "base/format.h"
#include "base/geheimzeile.h"
#include "base/hotkey.h"
#include "base/translate.h"
#include "hardware/ui/default_dlg.h"
#include "hardware/ui/dialoghelpers.h"
#include "hardware/ui/formatdlg.h"
#include "hardware/ui/propscrollbox.h"
#include "hardware/ui/sync_dlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontComboBox>
#include <QFontDatabase>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>
#include <algorithm>

namespace {

// The index test skips needless work and the blocker stops currentIndexChanged, whose handlers
// here would store the index in the row again. The blocker's scope ends with the call, so the
// user's next choice is reported normally.
void propEditorSetCombo(QComboBox* combo, int index)
{
    if (combo->currentIndex() != index) {
        const QSignalBlocker block(combo);
        combo->setCurrentIndex(index);
    }
}

// QSpinBox clamps to its range. With a range of 1 to 10 and a row value of 20 the box shows 10,
// and because signals are blocked the row keeps its 20 until the user changes the box.
void propEditorSetSpin(QSpinBox* spin, int value)
{
    if (spin->value() != value) {
        const QSignalBlocker block(spin);
        spin->setValue(value);
    }
}

void propEditorSetLine(QLineEdit* edit, const QString& text)
{
    // Only a real change: setting the same text would move the caret while the user types.
    if (edit->text() != text) {
        const QSignalBlocker block(edit);
        edit->setText(text);
    }
}

// Focus comes by Tab and not by mouse click, so clicking a toggle leaves the keyboard focus where
// it was.
QToolButton* propEditorToggle(const QString& caption, QWidget* parent)
{
    auto* b = new QToolButton(parent);
    b->setText(caption);
    b->setCheckable(true);
    b->setAutoRaise(true);
    b->setFocusPolicy(Qt::TabFocus);
    return b;
}

// Blocking matters most for toggles that are stored as a group: their handler reads all buttons of
// the group, so an unblocked change of the first would store it together with the old states of
// the others.
void propEditorSetToggle(QToolButton* b, bool on)
{
    if (b->isChecked() != on) {
        const QSignalBlocker block(b);
        b->setChecked(on);
    }
}

// The window that dialogs of rows are centred over: the open properties dialog, else the active
// window (the main window).
QWidget* propEditorDialogOwner()
{
    if (TDefault_Dlg* open = TDefault_Dlg::OpenDialog())
        return open;
    return QApplication::activeWindow();
}

} // namespace

// ---- base

TPropEditor::TPropEditor(TProp& prop, TPropScrollbox& sheet, QWidget* parent)
    : QWidget(parent), Prop(prop), Sheet(sheet)
{
    // The name panel takes the tooltip colours of the current palette. They are copied once here,
    // so a later palette change doesn't reach rows that already exist.
    NamePanel = new QWidget(this);
    NamePanel->setAutoFillBackground(true);
    QPalette pal = NamePanel->palette();
    pal.setColor(QPalette::Window, pal.color(QPalette::ToolTipBase));
    pal.setColor(QPalette::WindowText, pal.color(QPalette::ToolTipText));
    NamePanel->setPalette(pal);
    NameLabel = new QLabel(prop.Name, NamePanel);
    NameLabel->adjustSize();

    PropPanel = new QWidget(this);
    ChangeBtn = new QPushButton(QStringLiteral("..."), PropPanel);
    // Inside a QDialog a push button is auto-default unless told otherwise, and Enter in a text
    // field could then press "..." instead of the dialog's own default button.
    ChangeBtn->setAutoDefault(false);
    ChangeBtn->setDefault(false);
    ChangeBtn->setFocusPolicy(Qt::TabFocus);
    // Hidden until a subclass shows it. layoutParts reserves its 20 pixels beside a stretched
    // control just while it is shown in PropPanel.
    ChangeBtn->hide();
    // The lambda calls the virtual ChangeClick, so the subclass's version runs although the
    // connection is made in the base constructor.
    connect(ChangeBtn, &QPushButton::clicked, this, [this] { ChangeClick(); });

    // A provisional size; ApplyLayout later sets the real geometry from the row.
    resize(std::max(prop.MinWidth, sheet.viewport()->width()), prop.Height);
}

// detached_ is tested first, so after Detach the destructor doesn't touch Prop, which may be gone
// by the time the deferred deletion runs. The comparison with this protects the link of a newer
// editor that has already taken over the row.
TPropEditor::~TPropEditor()
{
    if (!detached_ && Prop.Editor == this)
        Prop.Editor = nullptr;
}

// Cuts the editor off from its row at once but leaves its deletion to the event loop, so it can be
// called while a handler of one of its own controls is still on the stack. Blocking every child's
// signals keeps late edits, such as one caused by losing focus, from reaching the row through the
// lambdas. The labels keep their event filter, which is why eventFilter checks detached_ as well.
void TPropEditor::Detach()
{
    detached_ = true;
    if (Prop.Editor == this)
        Prop.Editor = nullptr;
    for (QObject* child : findChildren<QObject*>())
        child->blockSignals(true);
    removeEventFilter(this);
    PropPanel->removeEventFilter(this);
    panelClickable_ = false;
    hide();
    deleteLater();
}

// Gives the right edge the controls need at their own widths, in PropPanel coordinates, not the
// edge they have after stretching; otherwise a row once widened would go on asking for that width.
// For a file row with Wdth 200 the edit starts at 4 and is 177 wide, the browse button is 22: 4 +
// 177 + 1 + 22 = 204. A panel without controls gives 0.
int TPropEditor::ContentRight() const
{
    int right = 0;
    for (QObject* child : PropPanel->children()) {
        auto* w = qobject_cast<QWidget*>(child);
        // isHidden asks whether the control itself was hidden, so the result is also right before
        // the sheet is on screen, when isVisible would be false for every control.
        if (!w || w == ChangeBtn || w->isHidden())
            continue;
        if (w == stretched_)
            right = std::max(right, w->x() + stretchedOwnWidth_);
        else if (w == rightOfStretched_ && stretched_)
            right = std::max(right, stretched_->x() + stretchedOwnWidth_ + 1 + w->width());
        else
            right = std::max(right, w->geometry().right() + 1);
    }
    return right;
}

// The control must already have its geometry: layoutParts keeps its x, y and height and changes
// just the width. ownWidth is the lower limit for stretching and the width ContentRight counts.
// rightOfIt, if given, is moved along one pixel behind the control.
void TPropEditor::setStretched(QWidget* control, int ownWidth, QWidget* rightOfIt)
{
    stretched_ = control;
    stretchedOwnWidth_ = ownWidth;
    rightOfStretched_ = rightOfIt;
    layoutParts();
}

// Brings the widget in line with the row's position, size, visibility, name and enabled state. A
// positive Prop.Width wins; otherwise the row fills the viewport but is at least MinWidth wide.
// With MinWidth 400, a viewport of 350 gives 400 and one of 600 gives 600.
void TPropEditor::ApplyLayout()
{
    const int w = Prop.Width > 0 ? Prop.Width : std::max(Prop.MinWidth, Sheet.viewport()->width());
    setGeometry(0, Prop.Top, w, Prop.Height);
    setVisible(Prop.Visible);
    // A row relabelled by its dialog (a filter row that follows the chosen kind) shows its new name.
    if (NameLabel->text() != Prop.Name)
        NameLabel->setText(Prop.Name);
    PropEnabledChanged();
    // Needed even after setGeometry: with an unchanged size Qt sends no resize event, yet the
    // name, the name panel's width or the visible buttons may have changed.
    layoutParts();
}

// ChangeBtn is set separately because a text row moves it into NamePanel, where disabling
// PropPanel no longer reaches it.
void TPropEditor::PropEnabledChanged()
{
    NameLabel->setEnabled(Prop.Enabled());
    PropPanel->setEnabled(Prop.Enabled());
    ChangeBtn->setEnabled(Prop.Enabled());
}

void TPropEditor::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutParts();
}

// Places the name panel, value panel, "..." and the stretched control for the current size. It is
// virtual, and setStretched calls it from constructors, where the version of the class being
// constructed runs; an override may therefore use just what exists by then.
void TPropEditor::layoutParts()
{
    const int h = height();
    const int nw = Prop.NamePanelWidth;
    // Again isHidden and not isVisible, so that a row laid out before it is shown still reserves
    // its name panel.
    const bool nameShown = !NamePanel->isHidden();
    if (nameShown) {
        NamePanel->setGeometry(0, 0, nw, h);
        NameLabel->adjustSize();
        NameLabel->move(Prop.NameRightAligned ? nw - NameLabel->width() - 5 : 2, 5);
    }
    // The value panel starts one pixel to the right and one down, leaving a thin line of the row's
    // own background between the parts. A row 500 wide with a name panel of 150 gets a value panel
    // at 151 that is 349 wide.
    const int px = (nameShown ? nw : 0) + 1;
    PropPanel->setGeometry(px, 1, std::max(0, width() - px), std::max(0, h - 1));
    // A text row has the button in NamePanel and places it itself; coordinates computed from
    // PropPanel would be wrong there.
    if (ChangeBtn->parentWidget() == PropPanel)
        ChangeBtn->setGeometry(PropPanel->width() - 20, 0, 20, PropPanel->height());
    if (stretched_) {
        // The same margin on the right as on the left, clear of "..." and the browse button.
        int free = PropPanel->width() - stretched_->x() - 4;
        if (ChangeBtn->parentWidget() == PropPanel && !ChangeBtn->isHidden())
            free -= ChangeBtn->width();
        if (rightOfStretched_)
            free -= rightOfStretched_->width() + 1;
        // With a panel of 349 and the control at x = 4, free is 341, or 321 beside a visible
        // "...". If free falls below the control's own width, that width stays and the control
        // runs past the margin instead of shrinking.
        const int w = std::max(stretchedOwnWidth_, free);
        stretched_->resize(w, stretched_->height());
        if (rightOfStretched_)
            rightOfStretched_->move(stretched_->x() + w + 1, rightOfStretched_->y());
    }
}

// Makes a click on the empty panel or on its labels act like "...". The filter goes on the labels
// that exist now, so constructors call this after creating theirs. Other controls get no filter
// and keep their own mouse handling.
void TPropEditor::setPanelClickable()
{
    panelClickable_ = true;
    PropPanel->installEventFilter(this);
    PropPanel->setCursor(Qt::PointingHandCursor);
    for (QLabel* label : PropPanel->findChildren<QLabel*>(Qt::FindDirectChildrenOnly))
        label->installEventFilter(this);
}

// The left press is consumed and the action waits for the release, so dragging off the widget
// before letting go cancels the click. The position is relative to the watched widget and is
// therefore tested against that widget's own rectangle. Other buttons pass through.
bool TPropEditor::eventFilter(QObject* watched, QEvent* event)
{
    if (panelClickable_ && !detached_ && (watched == PropPanel || watched->parent() == PropPanel)) {
        if (event->type() == QEvent::MouseButtonPress)
            return static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton;
        if (event->type() == QEvent::MouseButtonRelease) {
            auto* me = static_cast<QMouseEvent*>(event);
            auto* w = static_cast<QWidget*>(watched);
            if (me->button() == Qt::LeftButton && w->rect().contains(me->position().toPoint())) {
                ChangeClick();
                // Consuming the release keeps it from travelling from a label up to PropPanel,
                // where this same filter would run ChangeClick a second time.
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

// The height is stored in the row as well, because ApplyLayout takes it from there and would
// otherwise undo the resize.
void TPropEditor::setRowHeight(int height)
{
    Prop.Height = height;
    resize(width(), height);
}

// ---- caption

TCaptionPropEditor::TCaptionPropEditor(TCaptionProp& prop, TPropScrollbox& sheet, QWidget* parent)
    : TPropEditor(prop, sheet, parent)
{
    // With the name panel hidden, layoutParts lets the bar begin at x = 1 and take the whole row.
    NamePanel->hide();
    PropPanel->setAutoFillBackground(true);
    QPalette pal = PropPanel->palette();
    pal.setColor(QPalette::Window, pal.color(QPalette::Dark));
    pal.setColor(QPalette::WindowText, Qt::white);
    PropPanel->setPalette(pal);
    BarLabel = new QLabel(prop.BarText, PropPanel);
    QFont bold = BarLabel->font();
    bold.setBold(true);
    BarLabel->setFont(bold);
    BarLabel->adjustSize();
    setPanelClickable();
}

void TCaptionPropEditor::PropValueChanged()
{
    BarLabel->setText(static_cast<TCaptionProp&>(Prop).BarText);
    BarLabel->adjustSize();
}

void TCaptionPropEditor::ChangeClick() { Sheet.CaptionPropClick(&static_cast<TCaptionProp&>(Prop)); }

// The bar text is centred vertically after the base has sized the panel: a panel 24 high with a
// label of 16 puts it at y = 4. A label taller than the panel stays at 0, so its top remains
// visible.
void TCaptionPropEditor::layoutParts()
{
    TPropEditor::layoutParts();
    BarLabel->setText(static_cast<TCaptionProp&>(Prop).BarText); // layout may have cut its dots
    BarLabel->adjustSize();
    BarLabel->move(4, std::max(0, (PropPanel->height() - BarLabel->height()) / 2));
}

// ---- text

TEditPropEditor::TEditPropEditor(TEditProp& prop, TPropScrollbox& sheet, QWidget* parent)
    : TPropEditor(prop, sheet, parent)
{
    // Length limit and text are set before textChanged is connected, so filling the field doesn't
    // write to the row. From then on each change of the text goes straight into the row.
    Edit = new QLineEdit(PropPanel);
    if (prop.MaxLen > 0)
        Edit->setMaxLength(prop.MaxLen);
    Edit->setText(prop.Text());
    applySecretMask();
    Edit->setGeometry(4, 1, prop.Wdth, Edit->sizeHint().height());
    setStretched(Edit, prop.Wdth);
    connect(Edit, &QLineEdit::textChanged, this, [this](const QString& text) {
        static_cast<TEditProp&>(Prop).SetText(text);
        updateLinkButton();
    });
    // The "..." becomes the link button beside the name.
    ChangeBtn->setParent(NamePanel);
    ChangeBtn->setToolTip(QStringLiteral("www / e-mail"));
    // Must follow setParent, which hides a widget; this call then shows the button again if the
    // row has a link.
    updateLinkButton();
}

// The style sheet property takes the mask as a character number: for '*' the text ends in 42. A
// null mask leaves the character to the style. Rows that aren't secret return before anything is
// changed.
void TEditPropEditor::applySecretMask()
{
    if (!IsSecretRow(Prop))
        return;
    Edit->setEchoMode(QLineEdit::Password);
    if (const QChar maske = SecretRowMask(Prop); !maske.isNull())
        Edit->setStyleSheet(QStringLiteral("lineedit-password-character: %1").arg(maske.unicode()));
}

void TEditPropEditor::PropValueChanged()
{
    applySecretMask();
    propEditorSetLine(Edit, static_cast<TEditProp&>(Prop).Text());
    // Called explicitly because the text was set with signals blocked, so the textChanged handler
    // that normally does this didn't run.
    updateLinkButton();
}

void TEditPropEditor::ChangeClick() { OpenLink(static_cast<TEditProp&>(Prop).Text()); }

// The base leaves the button alone once it sits in NamePanel, so it gets its place here, in the
// last 20 pixels of the name panel.
void TEditPropEditor::layoutParts()
{
    TPropEditor::layoutParts();
    ChangeBtn->setGeometry(NamePanel->width() - 20, 0, 20, NamePanel->height());
}

void TEditPropEditor::updateLinkButton()
{
    const auto& p = static_cast<TEditProp&>(Prop);
    ChangeBtn->setVisible(p.LinkVisible());
}

TEditComboPropEditor::TEditComboPropEditor(TEditComboProp& prop, TPropScrollbox& sheet, QWidget* parent)
    : TPropEditor(prop, sheet, parent)
{
    Combo = new QComboBox(PropPanel);
    Combo->setEditable(true);
    // Text that the user confirms with Enter is not added to the list; it goes into the row
    // through editTextChanged like any other typing.
    Combo->setInsertPolicy(QComboBox::NoInsert);
    Combo->setMaxVisibleItems(20);
    Combo->addItems(prop.Items);
    // After addItems, since filling an empty combo selects its first entry and would replace the
    // text.
    Combo->setEditText(prop.Text());
    Combo->setGeometry(4, 1, prop.Wdth, Combo->sizeHint().height());
    setStretched(Combo, prop.Wdth);
    connect(Combo, &QComboBox::editTextChanged, this,
            [this](const QString& text) { static_cast<TEditComboProp&>(Prop).SetText(text); });
}

void TEditComboPropEditor::PropValueChanged()
{
    const auto& row = static_cast<TEditComboProp&>(Prop);
    if (Combo->currentText() != row.Text()) {
        const QSignalBlocker block(Combo);
        Combo->setEditText(row.Text());
    }
}

// ---- drop-downs

TComboPropEditor::TComboPropEditor(TComboProp& prop, TPropScrollbox& sheet, QWidget* parent)
    : TPropEditor(prop, sheet, parent)
{
    Combo = new QComboBox(PropPanel);
    Combo->setMaxVisibleItems(20);
    fillItems();
    int height = Combo->sizeHint().height();
    if (prop.Kind() == TPropKind::ImageCombo) {
        // Item height from the pictures; the list 8 higher, the row one more.
        const auto& images = static_cast<TImageComboProp&>(prop).Images;
        QSize icon(0, 0);
        // expandedTo takes the larger width and the larger height separately: pictures of 16x32
        // and 24x20 give 24x32.
        for (const QImage& image : images)
            icon = icon.expandedTo(image.size());
        if (!icon.isEmpty())
            Combo->setIconSize(icon);
        // The font height is the lower limit, so the text fits when the pictures are small or
        // there are none. Pictures 32 high with a font of 16 give an item of 32, a combo of 40 and
        // a row of 41.
        const int item = std::max(icon.height(), Combo->fontMetrics().height());
        height = item + 8;
        Combo->setGeometry(4, 0, prop.Wdth, height);
        setRowHeight(height + 1);
    } else {
        Combo->setGeometry(4, 1, prop.Wdth, height);
        setRowHeight(height + 5);
    }
    setStretched(Combo, prop.Wdth);
    connect(Combo, &QComboBox::currentIndexChanged, this,
            [this](int index) { static_cast<TComboProp&>(Prop).SetItemIndex(index); });
}

// Rebuilds the list from the row. Signals stay blocked throughout, as clear and the first addItem
// change the current index and would overwrite the row's choice before it is read in the last
// step.
void TComboPropEditor::fillItems()
{
    const auto& row = static_cast<TComboProp&>(Prop);
    const QSignalBlocker block(Combo);
    Combo->clear();
    const QList<QImage>* images =
        row.Kind() == TPropKind::ImageCombo ? &static_cast<const TImageComboProp&>(row).Images : nullptr;
    for (qsizetype i = 0; i < row.Items().size(); ++i) {
        // The picture list may be shorter than the text list; entries beyond its end appear as
        // text alone.
        if (images && i < images->size())
            Combo->addItem(QIcon(QPixmap::fromImage(images->at(i))), row.Items().at(i));
        else
            Combo->addItem(row.Items().at(i));
    }
    // Kept for PropValueChanged, which refills the combo just when the texts differ from the ones
    // shown here.
    shownItems_ = row.Items();
    Combo->setCurrentIndex(row.ItemIndex());
}

void TComboPropEditor::PropValueChanged()
{
    const auto& row = static_cast<TComboProp&>(Prop);
    if (shownItems_ != row.Items())
        fillItems();
    propEditorSetCombo(Combo, row.ItemIndex());
}

// ---- check, spin, range, memo

TCheckPropEditor::TCheckPropEditor(TCheckProp& prop, TPropScrollbox& sheet, QWidget* parent)
    : TPropEditor(prop, sheet, parent)
{
    Check = new QCheckBox(QStringLiteral(" "), PropPanel);
    Check->setChecked(prop.Checked());
    Check->setGeometry(4, 4, 25, 25);
    connect(Check, &QCheckBox::toggled, this, [this](bool on) { static_cast<TCheckProp&>(Prop).SetChecked(on); });
}

void TCheckPropEditor::PropValueChanged()
{
    const bool on = static_cast<TCheckProp&>(Prop).Checked();
    if (Check->isChecked() != on) {
        const QSignalBlocker block(Check);
        Check->setChecked(on);
    }
}

TSpinPropEditor::TSpinPropEditor(TSpinProp& prop, TPropScrollbox& sheet, QWidget* parent)
    : TPropEditor(prop, sheet, parent)
{
    Spin = new QSpinBox(PropPanel);
    // The range comes before the value: a new spin box runs from 0 to 99 and would cut a value of
    // 200 to 99.
    Spin->setRange(prop.Min, prop.Max);
    Spin->setValue(prop.Value());
    Spin->setGeometry(4, 1, prop.Wdth, Spin->sizeHint().height());
    connect(Spin, &QSpinBox::valueChanged, this, [this](int v) { static_cast<TSpinProp&>(Prop).SetValue(v); });
}

void TSpinPropEditor::PropValueChanged() { propEditorSetSpin(Spin, static_cast<TSpinProp&>(Prop).Value()); }

TRangePropEditor::TRangePropEditor(TRangeProp& prop, TPropScrollbox& sheet, QWidget* parent)
    : TPropEditor(prop, sheet, parent)
{
    // Both ends are handed over as text, each through its own setter, and this editor doesn't
    // compare them. The boxes have fixed places, from 4 to 144 and from 150 to 290, and don't
    // stretch.
    VonEdit = new QLineEdit(prop.VonText(), PropPanel);
    BisEdit = new QLineEdit(prop.BisText(), PropPanel);
    VonEdit->setGeometry(4, 1, 140, VonEdit->sizeHint().height());
    BisEdit->setGeometry(150, 1, 140, BisEdit->sizeHint().height());
    connect(VonEdit, &QLineEdit::textChanged, this,
            [this](const QString& t) { static_cast<TRangeProp&>(Prop).SetVonText(t); });
    connect(BisEdit, &QLineEdit::textChanged, this,
            [this](const QString& t) { static_cast<TRangeProp&>(Prop).SetBisText(t); });
}

void TRangePropEditor::PropValueChanged()
{
    propEditorSetLine(VonEdit, static_cast<TRangeProp&>(Prop).VonText());
    propEditorSetLine(BisEdit, static_cast<TRangeProp&>(Prop).BisText());
}

TMemoPropEditor::TMemoPropEditor(TMemoProp& prop, TPropScrollbox& sheet, QWidget* parent)
    : TPropEditor(prop, sheet, parent)
{
    Memo = new QPlainTextEdit(PropPanel);
    Memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    Memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Tab moves on to the next control instead of inserting a tab character, so the keyboard can
    // leave the memo.
    Memo->setTabChangesFocus(true);
    Memo->setPlainText(TextOf(prop.Lines()));
    Memo->setGeometry(4, 1, prop.Wdth, prop.Hght);
    setRowHeight(prop.Hght + 5);
    setStretched(Memo, prop.Wdth);
    connect(Memo, &QPlainTextEdit::textChanged, this,
            [this] { static_cast<TMemoProp&>(Prop).SetLines(LinesOf(Memo->toPlainText())); });
}

// Compares lines, not raw text. After the user types "a" and Enter the memo holds "a\n" and the
// row just the line "a"; a comparison of texts would see a difference, set the text again and take
// away the new line and the caret position.
void TMemoPropEditor::PropValueChanged()
{
    const auto& lines = static_cast<TMemoProp&>(Prop).Lines();
    if (LinesOf(Memo->toPlainText()) != lines) {
        const QSignalBlocker block(Memo);
        Memo->setPlainText(TextOf(lines));
    }
}

// One empty piece after a final line break is dropped, as the break ends the last line: "a\nb\n"
// gives a and b, while "a\n\n" gives a and an empty line. Empty text gives no lines.
QStringList TMemoPropEditor::LinesOf(const QString& text)
{
    if (text.isEmpty())
        return {};
    QStringList lines = text.split(QLatin1Char('\n'));
    if (lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

QString TMemoPropEditor::TextOf(const QStringList& lines) { return lines.join(QLatin1Char('\n')); }

// ---- file names

TFilePropEditor::TFilePropEditor(TFileProp& prop, TPropScrollbox& sheet, QWidget* parent)
    : TPropEditor(prop, sheet, parent)
{
    Edit = new QLineEdit(prop.Text(), PropPanel);
    if (prop.MaxLen > 0)
        Edit->setMaxLength(prop.MaxLen);
    BrowseBtn = new QToolButton(PropPanel);
    BrowseBtn->setText(QStringLiteral("\u2026"));
    // At least 40, which leaves the edit 17 pixels beside the browse button of 22 and the gap of
    // 1.
    const int w = std::max(prop.Wdth, 40);
    Edit->setGeometry(4, 1, w - 23, 25);
    BrowseBtn->setGeometry(4 + w - 22, 1, 22, 25);
    setStretched(Edit, w - 23, BrowseBtn);
    connect(Edit, &QLineEdit::textChanged, this,
            [this](const QString& t) { static_cast<TFileProp&>(Prop).SetText(t); });
    connect(BrowseBtn, &QToolButton::clicked, this, [this] { browse(); });
}

void TFilePropEditor::PropValueChanged() { propEditorSetLine(Edit, static_cast<TFileProp&>(Prop).Text()); }

// Converts pairs of description and pattern, separated by '|', into Qt's form:
// "Web|*.htm;*.html|All|*.*" becomes "Web (*.htm *.html);;All (*.*)". A last description without a
// pattern is left out.
QString TFilePropEditor::QtFilter(const QString& flter)
{
    const QStringList parts = flter.split(QLatin1Char('|'));
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts[i + 1];
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        // The file dialog takes the patterns from the last parentheses of each entry.
        filters << parts[i] + QLatin1String(" (") + patterns + QLatin1Char(')');
    }
    return filters.join(QLatin1String(";;"));
}

// The chosen name goes into Edit with signals on, so the textChanged handler stores it in the row,
// subject to the field's length limit. Cancelling changes nothing.
void TFilePropEditor::browse()
{
    auto& row = static_cast<TFileProp&>(Prop);
    // Named like every file dialog of the program: by what is chosen, in the current language.
    QString titel = row.Name.trimmed();
    if (titel.endsWith(QLatin1Char(':')))
        titel.chop(1);
    QFileDialog dlg(window(), titel);
    dlg.setAcceptMode(row.SaveDialog ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dlg.setFileMode(row.SaveDialog ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    if (!row.Flter.isEmpty())
        dlg.setNameFilter(QtFilter(row.Flter));
    dlg.setDefaultSuffix(row.DefExt);
    if (!row.Text().isEmpty()) {
        const QFileInfo current(row.Text());
        // Starts in the folder of the current file; a relative name is resolved against the
        // working directory.
        dlg.setDirectory(current.absolutePath());
        dlg.selectFile(current.fileName());
    }
    if (dlg.exec() == QDialog::Accepted && !dlg.selectedFiles().isEmpty())
        Edit->setText(dlg.selectedFiles().constFirst());
}

// ---- time of day

TDayTimePropEditor::TDayTimePropEditor(TDayTimeProp& prop, TPropScrollbox& sheet, QWidget* parent)
    : TPropEditor(prop, sheet, parent)
{
    // Each box is filled before its signal is connected. The handler reads all three members, so
    // it must not run before HourSpin, MinuteSpin and SecondSpin have been assigned.
    const auto makeSpin = [this](int max, int value, int left, const QString& hint) {
        auto* s = new QSpinBox(PropPanel);
        s->setRange(0, max);
        s->setValue(value);
        s->setToolTip(hint);
        s->setGeometry(left, 1, 60, s->sizeHint().height());
        connect(s, &QSpinBox::valueChanged, this, [this] {
            static_cast<TDayTimeProp&>(Prop).SetTime(HourSpin->value(), MinuteSpin->value(), SecondSpin->value());
        });
        return s;
    };
    HourSpin = makeSpin(23, prop.Hour(), 4, QStringLiteral("H"));
    MinuteSpin = makeSpin(59, prop.Minute(), 64, QStringLiteral("M"));
    SecondSpin = makeSpin(59, prop.Second(), 124, QStringLiteral("S"));
}

// The blocked signals keep the time whole: going from 10:30 to 11:45, an unblocked hour box would
// store 11:30 in the row, and the minute read next would already be the wrong one.
void TDayTimePropEditor::PropValueChanged()
{
    const auto& row = static_cast<TDayTimeProp&>(Prop);
    propEditorSetSpin(HourSpin, row.Hour());
    propEditorSetSpin(MinuteSpin, row.Minute());
    propEditorSetSpin(SecondSpin, row.Second());
}

// ---- colour

TColorPropEditor::TColorPropEditor(TColorProp& prop, TPropScrollbox& sheet, QWidget* parent)
    : TPropEditor(prop, sheet, parent)
{
    Swatch = new QPushButton(PropPanel);
    Swatch->setAutoDefault(false);
    Swatch->setGeometry(4, 4, 34, 21);
    paintSwatch();
    connect(Swatch, &QPushButton::clicked, this, [this] { ChangeClick(); });
    setPanelClickable();
}

// A style sheet is used because many native styles ignore a palette's background colour on push
// buttons.
void TColorPropEditor::paintSwatch()
{
    const QColor c = QColor::fromRgb(static_cast<TColorProp&>(Prop).Color());
    Swatch->setStyleSheet(QStringLiteral("QPushButton { background-color: %1; border: 2px outset #a0a0a0; }")
                              .arg(c.name(QColor::HexRgb)));
}

void TColorPropEditor::PropValueChanged() { paintSwatch(); }

// Hands the current colour to SelectColor and stores what comes back. The swatch isn't repainted
// here but in PropValueChanged.
void TColorPropEditor::ChangeClick()
{
    auto& row = static_cast<TColorProp&>(Prop);
    row.SetColor(SelectColor(row.Color()));
}

// ---- fonts

TFontNamePropEditor::TFontNamePropEditor(TFontNameProp& prop, TPropScrollbox& sheet, QWidget* parent)
    : TPropEditor(prop, sheet, parent)
{
    NameCombo = new QFontComboBox(PropPanel);
    NameCombo->setMaxVisibleItems(40);
    NameCombo->setCurrentFont(QFont(prop.FontName()));
    NameCombo->setGeometry(4, 1, 220, NameCombo->sizeHint().height());
    SizeCombo = new QComboBox(PropPanel);
    SizeCombo->setMaxVisibleItems(40);
    QList<int> sizes = QFontDatabase::standardSizes();
    // A stored size missing from Qt's standard list is sorted in, so that it can be shown: 13
    // lands between 12 and 14. A size of 0 or less isn't added; findData then gives -1 and nothing
    // is selected.
    if (!sizes.contains(prop.FontSize()) && prop.FontSize() > 0) {
        sizes.append(prop.FontSize());
        std::sort(sizes.begin(), sizes.end());
    }
    for (int s : sizes)
        SizeCombo->addItem(QString::number(s), s);
    SizeCombo->setCurrentIndex(SizeCombo->findData(prop.FontSize()));
    SizeCombo->setGeometry(4 + 220 + 5, 1, 60, SizeCombo->sizeHint().height());
    connect(NameCombo, &QFontComboBox::currentFontChanged, this,
            [this](const QFont& f) { static_cast<TFontNameProp&>(Prop).SetFontName(f.family()); });
    connect(SizeCombo, &QComboBox::currentIndexChanged, this, [this](int i) {
        // Index -1 means no selection and has no data; toInt would turn it into a size of 0.
        if (i >= 0)
            static_cast<TFontNameProp&>(Prop).SetFontSize(SizeCombo->itemData(i).toInt());
    });
}

void TFontNamePropEditor::PropValueChanged()
{
    const auto& row = static_cast<TFontNameProp&>(Prop);
    if (NameCombo->currentFont().family() != row.FontName()) {
        const QSignalBlocker block(NameCombo);
        NameCombo->setCurrentFont(QFont(row.FontName()));
    }
    // The size is looked up by item data, not by position, since the list can hold added sizes.
    // One that is still missing goes to the end of the list, with signals blocked, and is then
    // selected.
    int i = SizeCombo->findData(row.FontSize());
    if (i < 0) {
        const QSignalBlocker block(SizeCombo);
        SizeCombo->addItem(QString::number(row.FontSize()), row.FontSize());
        i = SizeCombo->count() - 1;
    }
    propEditorSetCombo(SizeCombo, i);
}

TFontStylePropEditor::TFontStylePropEditor(TFontStyleProp& prop, TPropScrollbox& sheet, QWidget* parent)
    : TPropEditor(prop, sheet, parent)
{
    const int panelWidth = 285;
    const int w = panelWidth / 4;
    const int h = 2 * fontMetrics().height();
    // style is a pointer to a QFont setter, so each button's caption is drawn in the style it
    // switches. The handler reads all four buttons, which is possible because no toggle is
    // reported until all of them exist.
    const auto make = [&](const QString& caption, int i, void (QFont::*style)(bool)) {
        QToolButton* b = propEditorToggle(caption, PropPanel);
        QFont f = b->font();
        (f.*style)(true);
        b->setFont(f);
        // Integer division makes each button 71 wide, at x = 0, 71, 142 and 213. A font height of
        // 16 gives buttons 32 high and a row of at least 35.
        b->setGeometry(i * w, 1, w, h);
        connect(b, &QToolButton::toggled, this, [this] {
            static_cast<TFontStyleProp&>(Prop).SetStyle(BoldBtn->isChecked(), ItalicBtn->isChecked(),
                                                        StrikeBtn->isChecked(), UnderBtn->isChecked());
        });
        return b;
    };
    BoldBtn = make(QStringLiteral("BOLD"), 0, &QFont::setBold);
    ItalicBtn = make(QStringLiteral("ITALIC"), 1, &QFont::setItalic);
    StrikeBtn = make(QStringLiteral("STRIKE"), 2, &QFont::setStrikeOut);
    UnderBtn = make(QStringLiteral("UNDER"), 3, &QFont::setUnderline);
    PropValueChanged();
    setRowHeight(std::max(prop.Height, h + 3));
}

void TFontStylePropEditor::PropValueChanged()
{
    const auto& row = static_cast<TFontStyleProp&>(Prop);
    propEditorSetToggle(BoldBtn, row.Bold());
    propEditorSetToggle(ItalicBtn, row.Italic());
    propEditorSetToggle(StrikeBtn, row.StrikeOut());
    propEditorSetToggle(UnderBtn, row.Underline());
}

// ---- hot key

THotkeyPropEditor::THotkeyPropEditor(THotkeyProp& prop, TPropScrollbox& sheet, QWidget* parent)
    : TPropEditor(prop, sheet, parent)
{
    KeyCombo = new QComboBox(PropPanel);
    KeyCombo->setMaxVisibleItems(40);
    KeyCombo->addItems(HotKeyNames);
    // The position in HotKeyNames is the row's key index, so the combo must keep the order of that
    // list.
    KeyCombo->setCurrentIndex(prop.KeyIndex());
    const int h = KeyCombo->sizeHint().height();
    KeyCombo->setGeometry(4, 1, 80, h);
    // Each toggle is 35 wide with a gap of 1, so they stand at 85, 121 and 157, and the action
    // list at 193.
    int x = 4 + 80 + 1;
    CtrlBtn = propEditorToggle(QStringLiteral("Ctrl"), PropPanel);
    CtrlBtn->setGeometry(x, 1, 35, h);
    x += 36;
    AltBtn = propEditorToggle(QStringLiteral("Alt"), PropPanel);
    AltBtn->setGeometry(x, 1, 35, h);
    x += 36;
    ShiftBtn = propEditorToggle(QStringLiteral("Shift"), PropPanel);
    ShiftBtn->setGeometry(x, 1, 35, h);
    x += 36;
    ActionCombo = new QComboBox(PropPanel);
    ActionCombo->setMaxVisibleItems(40);
    ActionCombo->addItems(prop.ActionStrings);
    ActionCombo->setCurrentIndex(prop.Action());
    ActionCombo->setGeometry(x, 1, 80, h);
    ActionCombo->setVisible(prop.HasActions);
    // Sets the toggles before their signals are connected. When they are, any one of them stores
    // all three states together.
    PropValueChanged();

    connect(KeyCombo, &QComboBox::currentIndexChanged, this,
            [this](int i) { static_cast<THotkeyProp&>(Prop).SetKeyIndex(i); });
    for (QToolButton* b : {CtrlBtn, AltBtn, ShiftBtn})
        connect(b, &QToolButton::toggled, this, [this] {
            static_cast<THotkeyProp&>(Prop).SetShift(CtrlBtn->isChecked(), AltBtn->isChecked(), ShiftBtn->isChecked());
        });
    connect(ActionCombo, &QComboBox::currentIndexChanged, this,
            [this](int i) { static_cast<THotkeyProp&>(Prop).SetAction(i); });
}

void THotkeyPropEditor::PropValueChanged()
{
    const auto& row = static_cast<THotkeyProp&>(Prop);
    propEditorSetCombo(KeyCombo, row.KeyIndex());
    propEditorSetToggle(CtrlBtn, row.Ctrl());
    propEditorSetToggle(AltBtn, row.Alt());
    propEditorSetToggle(ShiftBtn, row.Shift());
    if (row.HasActions)
        propEditorSetCombo(ActionCombo, row.Action());
}

// ---- rows with a dialog of their own

TFormatPropEditor::TFormatPropEditor(TFormatProp& prop, TPropScrollbox& sheet, QWidget* parent)
    : TPropEditor(prop, sheet, parent)
{
    FormatLabel = new QLabel(prop.LabelText(), PropPanel);
    FormatLabel->move(4, 4);
    FormatLabel->adjustSize();
    ChangeBtn->show();
    setPanelClickable();
}

void TFormatPropEditor::PropValueChanged()
{
    FormatLabel->setText(static_cast<TFormatProp&>(Prop).LabelText());
    FormatLabel->adjustSize();
}

// The dialog receives the current format, and the row changes through ApplyDialog on result 1
// alone, so cancelling leaves it as it was. Whether the row has a handler for assigning to all
// channels is passed along to SetFormat. PVar must point to a format, as it is dereferenced before
// the dialog opens.
void TFormatPropEditor::ChangeClick()
{
    auto& row = static_cast<TFormatProp&>(Prop);
    TFormatDlg dlg(window());
    dlg.setWindowTitle(row.Name);
    dlg.SetFormat(*row.PVar, bool(row.OnAssignToAllChannels));
    if (ShowModalAtCursor(&dlg) == 1)
        row.ApplyDialog(dlg.ResultFormat(*row.PVar), dlg.cb_AllChannels->isChecked());
}

TSyncPropEditor::TSyncPropEditor(TSyncProp& prop, TPropScrollbox& sheet, QWidget* parent)
    : TPropEditor(prop, sheet, parent)
{
    SyncLabel = new QLabel(prop.LabelText(), PropPanel);
    // Otherwise QLabel would guess the format, and text that looks like tags would be rendered as
    // markup instead of being shown as it is.
    SyncLabel->setTextFormat(Qt::PlainText);
    SyncLabel->move(4, 4);
    SyncLabel->adjustSize();
    ChangeBtn->show();
    setPanelClickable();
}

void TSyncPropEditor::PropValueChanged()
{
    SyncLabel->setText(static_cast<TSyncProp&>(Prop).LabelText());
    SyncLabel->adjustSize();
}

// Serves two kinds of row: a Frame row edits prefix and suffix in one dialog, the other kind a
// single text. In both, ApplyDialog is called on result 1 alone.
void TSyncPropEditor::ChangeClick()
{
    if (Prop.Kind() == TPropKind::Frame) {
        auto& row = static_cast<TFrameProp&>(Prop);
        TFrame_Dlg dlg(window());
        dlg.setWindowTitle(row.Name);
        dlg.PrefixEdit->setText(*row.PPrefix);
        dlg.SuffixEdit->setText(*row.PSuffix);
        if (ShowModalAtCursor(&dlg) == 1)
            row.ApplyDialog(dlg.PrefixEdit->text(), dlg.SuffixEdit->text());
        return;
    }
    auto& row = static_cast<TSyncProp&>(Prop);
    TSync_Dlg dlg(window());
    dlg.setWindowTitle(row.Name);
    dlg.SynchronEdit->setText(row.Text());
    if (ShowModalAtCursor(&dlg) == 1)
        row.ApplyDialog(dlg.SynchronEdit->text());
}

TDialogPropEditor::TDialogPropEditor(TDialogProp& prop, TPropScrollbox& sheet, QWidget* parent)
    : TPropEditor(prop, sheet, parent)
{
    DialogLabel = new QLabel(PropPanel);
    QFont f = DialogLabel->font();
    f.setUnderline(true);
    f.setPixelSize(14);
    DialogLabel->setFont(f);
    QPalette pal = DialogLabel->palette();
    pal.setColor(QPalette::WindowText, Qt::blue);
    DialogLabel->setPalette(pal);
    DialogLabel->setCursor(Qt::PointingHandCursor);
    DialogLabel->move(4, 4);
    PropValueChanged();
    ChangeBtn->show();
    setPanelClickable();
}

void TDialogPropEditor::PropValueChanged()
{
    const auto& row = static_cast<const TDialogProp&>(Prop);
    // The fallback caption is translated at each refresh, so it follows a change of language once
    // PropValueChanged runs again.
    DialogLabel->setText(row.LabelText.isEmpty() ? Translate(QStringLiteral("Bearbeiten")) : row.LabelText);
    DialogLabel->adjustSize();
}

// The row runs its own dialog and gets a function that shows it and returns the modal result. An
// object that isn't a QDialog can't be shown and yields 2, the same number as Cancel.
void TDialogPropEditor::ChangeClick()
{
    auto& row = static_cast<TDialogProp&>(Prop);
    if (auto* dlg = qobject_cast<QDialog*>(row.TheDialog))
        dlg->setWindowTitle(row.Name);
    row.Run([](QObject* dialog) -> int32_t {
        auto* dlg = qobject_cast<QDialog*>(dialog);
        if (!dlg)
            return 2;
        return ModalResultOf(ShowModalCentered(dlg, propEditorDialogOwner()));
    });
}

// ---- factory

TPropEditor* CreatePropEditor(TProp& prop, TPropScrollbox& sheet, QWidget* parent)
{
    switch (prop.Kind()) {
    case TPropKind::Caption: return new TCaptionPropEditor(static_cast<TCaptionProp&>(prop), sheet, parent);
    case TPropKind::Edit: return new TEditPropEditor(static_cast<TEditProp&>(prop), sheet, parent);
    case TPropKind::EditCombo: return new TEditComboPropEditor(static_cast<TEditComboProp&>(prop), sheet, parent);
    case TPropKind::Combo:
    case TPropKind::ImageCombo: return new TComboPropEditor(static_cast<TComboProp&>(prop), sheet, parent);
    case TPropKind::Check: return new TCheckPropEditor(static_cast<TCheckProp&>(prop), sheet, parent);
    case TPropKind::Spin: return new TSpinPropEditor(static_cast<TSpinProp&>(prop), sheet, parent);
    case TPropKind::Range: return new TRangePropEditor(static_cast<TRangeProp&>(prop), sheet, parent);
    case TPropKind::Memo: return new TMemoPropEditor(static_cast<TMemoProp&>(prop), sheet, parent);
    case TPropKind::File:
    case TPropKind::SaveFile: return new TFilePropEditor(static_cast<TFileProp&>(prop), sheet, parent);
    case TPropKind::DayTime: return new TDayTimePropEditor(static_cast<TDayTimeProp&>(prop), sheet, parent);
    case TPropKind::Color: return new TColorPropEditor(static_cast<TColorProp&>(prop), sheet, parent);
    case TPropKind::FontName: return new TFontNamePropEditor(static_cast<TFontNameProp&>(prop), sheet, parent);
    case TPropKind::FontStyle: return new TFontStylePropEditor(static_cast<TFontStyleProp&>(prop), sheet, parent);
    case TPropKind::HotKey: return new THotkeyPropEditor(static_cast<THotkeyProp&>(prop), sheet, parent);
    case TPropKind::Format: return new TFormatPropEditor(static_cast<TFormatProp&>(prop), sheet, parent);
    case TPropKind::Sync:
    case TPropKind::Frame: return new TSyncPropEditor(static_cast<TSyncProp&>(prop), sheet, parent);
    case TPropKind::Dialog: return new TDialogPropEditor(static_cast<TDialogProp&>(prop), sheet, parent);
    }
    // A kind without a case gets the plain base editor: its name beside an empty value panel. As
    // the switch has no default, compilers can warn when a new kind is left out.
    return new TPropEditor(prop, sheet, parent);
}
