/*
 * Runs a property sheet as a modal dialog that fits its rows and opens at the mouse. The caller
 * fills the sheet, sets caption, help and pin fields and calls ShowModal; FormShow then sizes,
 * focuses and places the window before exec runs it. OK writes the rows back before the dialog
 * closes, and done cleans up after every way of closing. InstallPropDialogs has to run before
 * drivers can get configuration dialogs from here, and FreePropDialogs takes that back.
 */
#include "hardware/ui/default_dlg.h"

#include "hardware/iointerface.h"
#include "base/publics.h"
#include "base/translate.h"
#include "hardware/ui/dialoghelpers.h"
#include "hardware/ui/paneldlg.h"
#include "hardware/ui/pinportdlg.h"
#include "hardware/ui/propeditor.h"
#include "hardware/ui/propscrollbox.h"

#include <QCursor>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace {

// Set by FormShow and cleared by done or the destructor, each time only if it still points to that
// dialog.
TDefault_Dlg* defaultDlgOpen = nullptr;
TDefault_Dlg* defaultDlgShared = nullptr;

// The pins button's picture: a chip with its legs.
QIcon defaultDlgPinIcon()
{
    QPixmap pm(24, 24);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(90, 90, 90), 2));
    for (int i = 0; i < 4; ++i) {
        // Legs at y = 5, 10, 15 and 20, all within the body, which reaches from 2 to 22.
        const int y = 5 + i * 5;
        p.drawLine(2, y, 7, y);
        p.drawLine(17, y, 22, y);
    }
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(QColor(60, 60, 70));
    p.drawRoundedRect(QRectF(7, 2, 10, 20), 2, 2);
    return QIcon(pm);
}

// The ten meter styles offered by the meter element: scales from a quarter circle to a full one,
// with and without a needle hub.
QList<QImage> defaultDlgMeterBitmaps()
{
    QList<QImage> images;
    for (int i = 0; i < 10; ++i) {
        QImage image(40, 28, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(Qt::black, 1));
        p.setBrush(i % 2 ? QColor(250, 250, 240) : QColor(235, 235, 235));
        p.drawRect(QRectF(0.5, 0.5, 39, 27));
        // The integer division makes pairs: styles 0 and 1 span 90 degrees, 2 and 3 span 135, 8
        // and 9 span 270. The odd one of each pair has the lighter face and the hub.
        const int span = 90 + (i / 2) * 45; // 90 .. 270 degrees
        const QRectF arc(6, 6, 28, 28);
        p.setPen(QPen(i >= 6 ? QColor(180, 0, 0) : Qt::black, 2));
        // drawArc counts in sixteenths of a degree, anticlockwise from three o'clock. A span of 90
        // starts at 135 degrees and runs clockwise to 45, so the scale is centred at the top.
        p.drawArc(arc, (90 + span / 2) * 16, -span * 16);
        // The needle stands at 65 % of the scale from its left end: for a span of 90 at 135 - 58.5
        // = 76.5 degrees. The sine is negated below because y grows downwards.
        const double a = (90.0 + span / 2.0 - span * 0.65) * M_PI / 180.0;
        const QPointF c = arc.center();
        p.setPen(QPen(Qt::red, 1.5));
        p.drawLine(c, c + QPointF(std::cos(a) * 13, -std::sin(a) * 13));
        if (i % 2) {
            p.setBrush(Qt::black);
            p.drawEllipse(c, 2, 2);
        }
        images.append(image);
    }
    return images;
}

} // namespace

TDefault_Dlg::TDefault_Dlg(QWidget* parent) : QDialog(parent)
{
    QFont f(QStringLiteral("Segoe UI"));
    f.setPixelSize(13);
    setFont(f);
    // The font was set in pixels, so its own pointSize() would be -1; fontInfo gives the size in
    // points of the font really used.
    DefaultFontSize = fontInfo().pointSize();
    setMinimumWidth(250);

    PropScrollBoxWidget = new TPropScrollbox(this);
    Panel1 = new QWidget(this);
    Panel1->setFixedHeight(49);

    PinBtn = new QToolButton(Panel1);
    PinBtn->setFixedSize(32, 32);
    PinBtn->setIcon(defaultDlgPinIcon());
    PinBtn->setIconSize(QSize(24, 24));
    PinBtn->setAutoRaise(true);
    PinBtn->hide();
    OKBtn = new QPushButton(QStringLiteral("&OK"), Panel1);
    OKBtn->setFixedSize(110, 33);
    OKBtn->setDefault(true);
    CancelBtn = new QPushButton(Panel1);
    CancelBtn->setFixedSize(110, 33);
    // Keeps Enter on OK even while Cancel has the focus.
    CancelBtn->setAutoDefault(false);

    switch (SprachIndex) {
    case 1:
        CancelBtn->setText(QStringLiteral("&Cancel"));
        PinBtn->setToolTip(QStringLiteral("Pins connections..."));
        break;
    case 2:
        CancelBtn->setText(QStringLiteral("&Annuler"));
        PinBtn->setToolTip(QStringLiteral("Raccordements..."));
        break;
    default:
        CancelBtn->setText(QStringLiteral("&Abbrechen"));
        PinBtn->setToolTip(QStringLiteral("Anschlüsse..."));
        break;
    }

    auto* bar = new QHBoxLayout(Panel1);
    bar->setContentsMargins(4, 0, 8, 0);
    bar->setSpacing(8);
    bar->addWidget(PinBtn);
    bar->addStretch();
    bar->addWidget(OKBtn);
    bar->addWidget(CancelBtn);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(PropScrollBoxWidget, 1);
    layout->addWidget(Panel1);

    MeterBitmaps = defaultDlgMeterBitmaps();
    resize(314, 289);

    PropScrollBoxWidget->OnHeightChange = [this] {
        RecalcHeight();
        RecalcHeight();
    };
    connect(OKBtn, &QPushButton::clicked, this, [this] { OKBtnClicked(); });
    connect(CancelBtn, &QPushButton::clicked, this, [this] { done(2); });
    connect(PinBtn, &QToolButton::clicked, this, [this] { PinBtnClick(); });
}

TDefault_Dlg::~TDefault_Dlg()
{
    if (defaultDlgOpen == this)
        defaultDlgOpen = nullptr;
    if (Default_Dlg == this)
        SetDefaultDlg(nullptr);
    // The rows' editors are children of the sheet; free the rows first.
    PropScrollBoxWidget->Clear();
}

TPropSheet& TDefault_Dlg::PropScrollBox() { return *PropScrollBoxWidget; }

TDefault_Dlg* TDefault_Dlg::OpenDialog() { return defaultDlgOpen; }

QRect TDefault_Dlg::workArea() const
{
    // The screen under the mouse comes first because the dialog opens there, then the dialog's own
    // screen, then a fixed size.
    QScreen* s = QGuiApplication::screenAt(QCursor::pos());
    if (!s)
        s = screen();
    return s ? s->availableGeometry() : QRect(0, 0, 1024, 768);
}

// With the 49 px bar, TopPos 300 gives a height of 350. On a work area 1000 px high the limit is
// 750: TopPos 800 would need 850, is cut to 750, and since 800 exceeds 750 - 50 the width grows by
// 18.
void TDefault_Dlg::RecalcHeight()
{
    TPropScrollbox& sheet = *PropScrollBoxWidget;
    sheet.OptimizeHeight();
    sheet.OptimizeNameLabelWidth();
    sheet.OptimizePropPanelWidth(CancelBtn->width() + OKBtn->width());
    int clientWidth = width();
    // The first row's width stands for all rows; an empty sheet keeps the present width.
    if (!sheet.PropList.empty())
        clientWidth = sheet.PropList.front()->Width;
    const int bar = Panel1->height();
    int clientHeight = sheet.TopPos + bar + 1;
    clientHeight = std::min(clientHeight, maximumHeight());
    if (sheet.TopPos > clientHeight - bar - 1)
        clientWidth += 18; // room for the vertical scroll bar
    resize(std::max(clientWidth, minimumWidth()), clientHeight);
}

// The order counts: the height limit must be set before RecalcHeight applies it, and the move
// comes last because it needs the final size.
void TDefault_Dlg::FormShow()
{
    defaultDlgOpen = this;
    const QRect screenRect = workArea();
    setMaximumHeight(screenRect.height() - screenRect.height() / 4);
    setWindowTitle(PropDialogCaption(Caption));
    PinBtn->setVisible(PinBtnVisible);
    RecalcHeight();
    // The first control of the first row that takes the focus.
    for (const auto& row : PropScrollBoxWidget->PropList) {
        TPropEditor* editor = TPropScrollbox::EditorOf(*row);
        if (!editor || !row->Visible)
            continue;
        QWidget* target = nullptr;
        for (QWidget* w : editor->PropPanel->findChildren<QWidget*>()) {
            // The dialog is not on screen yet, so isVisible() would be false for every control;
            // isHidden() tells only whether this one was hidden explicitly. A row whose only
            // candidate is its ChangeBtn is passed over.
            if (w != editor->ChangeBtn && !w->isHidden() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus)) {
                target = w;
                break;
            }
        }
        if (target) {
            target->setFocus();
            break;
        }
    }
    move(PropDialogPosAtCursor(QCursor::pos(), size(), screenRect));
}

int TDefault_Dlg::ShowModal()
{
    FormShow();
    return ModalResultOf(exec());
}

void TDefault_Dlg::OKBtnClicked()
{
    // Must come before done, which frees the rows through FormClose.
    OKBtnClick();
    done(1);
}

// OK, Cancel, Escape and the window's close button all end here. Escape and the close button bring
// 0 rather than 2, so ShowModal passes the result through ModalResultOf.
void TDefault_Dlg::done(int result)
{
    QDialog::done(result);
    if (defaultDlgOpen == this)
        defaultDlgOpen = nullptr;
    FormClose();
    PinBtn->hide();
}

void TDefault_Dlg::keyPressEvent(QKeyEvent* event)
{
    // Plain F1 stops here even when there is no topic to open.
    if (event->key() == Qt::Key_F1 && event->modifiers() == Qt::NoModifier) {
        if ((HelpContext != 0 || !HilfeKlasse.isEmpty()) && !CompiledFlag)
            ShowHelpContext(HelpContext, HilfeKlasse);
        return;
    }
    QDialog::keyPressEvent(event);
}

void TDefault_Dlg::PinBtnClick()
{
    if (!PinPortDlg)
        return;
    PinPortDlg->setWindowTitle(windowTitle());
    // The pin dialog is shared, so without a list it gets an empty one; otherwise it would still
    // show the ports of the previous driver.
    if (PinPortListe)
        PinPortDlg->PinEdit1->setPortListe(*PinPortListe);
    else
        PinPortDlg->PinEdit1->setPortListe(std::vector<TIOPort*>());
    PinPortDlg->PinEdit1->OnConfigClick = OnPinConfigClick;
    PinPortDlg->PinEdit1->OnPinInfo = PinInfoText;
    // The first pin was shown while the port list was filled, before the handlers were set.
    PinPortDlg->PinEdit1->PinDatenDarstellen(PinPortDlg->PinEdit1->ActivePin);
    PinPortDlg->ShowModal();
}

// Each pointer is tested first, so a second call creates no second set of dialogs.
void InstallPropDialogs()
{
    if (!defaultDlgShared) {
        defaultDlgShared = new TDefault_Dlg;
        SetDefaultDlg(defaultDlgShared);
    }
    if (!PinPortDlg)
        PinPortDlg = new TPinPortDlg;
    if (!PanelDlg)
        PanelDlg = new TPanelDlg;
    // Each call makes a new dialog that belongs to the caller. It keeps a pointer to the driver's
    // port list, so the driver must outlive it.
    HardwareDienste().CreateKonfigDlg = [](TIOInterface& driver) -> std::unique_ptr<TKonfigDialog> {
        auto dlg = std::make_unique<TDefault_Dlg>();
        dlg->Caption = driver.Name;
        dlg->HelpContext = 0;
        dlg->HilfeKlasse = driver.ClassName();
        dlg->PinBtnVisible = true;
        dlg->PinPortListe = &driver.PortListe;
        return dlg;
    };
}

void FreePropDialogs()
{
    // Withdrawn first, so no driver gets a new dialog while the shared ones go. The pointers are
    // set to null so that InstallPropDialogs can build them again.
    HardwareDienste().CreateKonfigDlg = nullptr;
    delete defaultDlgShared;
    defaultDlgShared = nullptr;
    SetDefaultDlg(nullptr);
    delete PinPortDlg;
    PinPortDlg = nullptr;
    delete PanelDlg;
    PanelDlg = nullptr;
}
