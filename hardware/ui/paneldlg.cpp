/*
 * Edits a frame and its colours in plain controls and paints the outcome at once. The handlers of
 * the spin boxes, combo boxes, radio buttons, colour fields and the check box end in DoVorschau,
 * which copies the control values into the public fields of the preview and asks it to repaint.
 * The controls themselves hold the state: the caller sets them before showing the dialog and reads
 * them afterwards. A colour field stores its colour whether it was picked individually or taken
 * from the front panel.
 */
#include "hardware/ui/paneldlg.h"

#include "base/publics.h"
#include "base/translate.h"
#include "hardware/ui/dialoghelpers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

TPanelDlg* PanelDlg = nullptr;

TColorShape::TColorShape(QWidget* parent) : QWidget(parent)
{
    setFixedSize(41, 21);
    setCursor(Qt::PointingHandCursor);
}

void TColorShape::SetColor(QRgb color)
{
    color_ = color;
    // Schedules a repaint of this field and sends no signal, so code that sets a colour has to
    // bring the preview up to date itself.
    update();
}

void TColorShape::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setPen(Qt::black);
    p.setBrush(QColor::fromRgb(color_));
    // With a one pixel pen drawRect covers one pixel more than the rectangle's width and height,
    // so 41 x 21 is drawn as 40 x 20 to keep the right and bottom lines inside the widget.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

void TColorShape::mouseReleaseEvent(QMouseEvent* event)
{
    QWidget::mouseReleaseEvent(event);
    // The position is tested so that a press can be called off by dragging out of the field before
    // letting go.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit mouseReleased();
}

TFramePreview::TFramePreview(QWidget* parent) : QWidget(parent) { setFixedSize(121, 49); }

namespace {

// One bevel of the given width: raised is light at the top and left, lowered the other way.
QRect panelDlgBevel(QPainter& p, QRect r, int kind, int width)
{
    // No bevel takes no room: the rectangle comes back unchanged.
    if (kind == 0 || width <= 0)
        return r;
    const QColor light(255, 255, 255), dark(128, 128, 128);
    const QColor topLeft = kind == 2 ? light : dark;
    const QColor bottomRight = kind == 2 ? dark : light;
    // Each pass draws a ring one pixel wide and moves inwards by one, so width 3 turns 121 x 49
    // into 115 x 43. The size test ends the loop early when the rectangle is used up before the
    // width is reached.
    for (int i = 0; i < width && r.width() > 1 && r.height() > 1; ++i) {
        p.setPen(topLeft);
        p.drawLine(r.topLeft(), r.topRight());
        p.drawLine(r.topLeft(), r.bottomLeft());
        p.setPen(bottomRight);
        p.drawLine(r.bottomLeft(), r.bottomRight());
        p.drawLine(r.topRight(), r.bottomRight());
        r.adjust(1, 1, -1, -1);
    }
    return r;
}

} // namespace

// Works from the outside in, each step handing the remaining rectangle to the next. With both
// bevels raised, BevelWidth 2 and BorderWidth 5, the width goes 121, 117, 107, 103 and the height
// 49, 45, 35, 31; the shape fills what is left.
void TFramePreview::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), QColor::fromRgb(PanelColor));
    QRect r = panelDlgBevel(p, rect(), BevelOuter, BevelWidth);
    r.adjust(BorderWidth, BorderWidth, -BorderWidth, -BorderWidth);
    r = panelDlgBevel(p, r, BevelInner, BevelWidth);
    // Border and bevels go up to 100 but the preview is only 49 high, so nothing may be left: a
    // border of 25 alone gives a height of -1, and the shape is then skipped.
    if (r.width() > 0 && r.height() > 0) {
        QPen pen(QColor(128, 128, 128));
        pen.setStyle(Qt::DotLine);
        p.setPen(pen);
        p.setBrush(QColor::fromRgb(ShapeColor));
        p.drawRect(r.adjusted(0, 0, -1, -1));
    }
}

TPanelDlg::TPanelDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Rahmen & Hintergrund"));

    GroupBox1 = new QGroupBox(QStringLiteral("Rand"), this);
    Label3 = new QLabel(QStringLiteral("Randbreite:"), GroupBox1);
    se_Border = new QSpinBox(GroupBox1);
    se_Border->setRange(0, 100);
    Label1 = new QLabel(QStringLiteral("Äusserer Rand:"), GroupBox1);
    cb_Outer = new QComboBox(GroupBox1);
    Label2 = new QLabel(QStringLiteral("Innerer Rand:"), GroupBox1);
    cb_Inner = new QComboBox(GroupBox1);
    Label4 = new QLabel(QStringLiteral("Höhe/Tiefe:"), GroupBox1);
    se_Bevel = new QSpinBox(GroupBox1);
    se_Bevel->setRange(0, 100);
    auto* rand = new QGridLayout(GroupBox1);
    rand->addWidget(Label3, 0, 0);
    rand->addWidget(se_Border, 0, 1);
    rand->addWidget(Label1, 1, 0);
    rand->addWidget(cb_Outer, 1, 1);
    rand->addWidget(Label2, 2, 0);
    rand->addWidget(cb_Inner, 2, 1);
    rand->addWidget(Label4, 3, 0);
    rand->addWidget(se_Bevel, 3, 1);

    GroupBox2 = new QGroupBox(QStringLiteral("Randfarbe"), this);
    // Radio buttons exclude each other within their parent, so the two pairs must stay in separate
    // group boxes to be chosen independently.
    rb_Individuell = new QRadioButton(QStringLiteral("&individuelle Farbe:"), GroupBox2);
    ColorShape = new TColorShape(GroupBox2);
    rb_Anpassen = new QRadioButton(QStringLiteral("an &Frontplatte anpassen"), GroupBox2);
    auto* randFarbe = new QGridLayout(GroupBox2);
    randFarbe->addWidget(rb_Individuell, 0, 0);
    randFarbe->addWidget(ColorShape, 0, 1);
    randFarbe->addWidget(rb_Anpassen, 1, 0, 1, 2);
    randFarbe->setColumnStretch(2, 1);

    GroupBox4 = new QGroupBox(QStringLiteral("Hintergrundfarbe"), this);
    rb_BK_Individuell = new QRadioButton(QStringLiteral("i&ndividuelle Farbe:"), GroupBox4);
    BK_Shape = new TColorShape(GroupBox4);
    rb_BK_Anpassen = new QRadioButton(QStringLiteral("an F&rontplatte anpassen"), GroupBox4);
    auto* hgFarbe = new QGridLayout(GroupBox4);
    hgFarbe->addWidget(rb_BK_Individuell, 0, 0);
    hgFarbe->addWidget(BK_Shape, 0, 1);
    hgFarbe->addWidget(rb_BK_Anpassen, 1, 0, 1, 2);
    hgFarbe->setColumnStretch(2, 1);

    GroupBox3 = new QGroupBox(QStringLiteral("Vorschau"), this);
    VorschauPanel = new TFramePreview(GroupBox3);
    auto* vorschau = new QHBoxLayout(GroupBox3);
    vorschau->addStretch();
    vorschau->addWidget(VorschauPanel);
    vorschau->addStretch();
    // 49 is the fixed height of the preview. The minimum keeps the box from collapsing when
    // DoVorschau hides the preview for a transparent frame, as a hidden widget takes no room in
    // the layout.
    GroupBox3->setMinimumHeight(49 + 40);

    cb_Transparent = new QCheckBox(QStringLiteral("&transparent (Rahmen unsichtbar)"), this);
    OKBtn = new QPushButton(QStringLiteral("&OK"), this);
    OKBtn->setDefault(true);
    CancelBtn = new QPushButton(QStringLiteral("&Abbrechen"), this);
    CancelBtn->setAutoDefault(false);

    auto* left = new QVBoxLayout;
    left->addWidget(GroupBox1);
    left->addWidget(GroupBox3);
    auto* right = new QVBoxLayout;
    right->addWidget(GroupBox2);
    right->addWidget(GroupBox4);
    right->addStretch();
    auto* columns = new QHBoxLayout;
    columns->addLayout(left);
    columns->addLayout(right);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cb_Transparent);
    buttons->addStretch();
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(columns);
    layout->addLayout(buttons);

    // Comes after the widgets exist, because it fills the combo boxes and relabels the rest.
    SetzeSprache();

    connect(se_Border, &QSpinBox::valueChanged, this, [this] { DoVorschau(); });
    connect(se_Bevel, &QSpinBox::valueChanged, this, [this] { DoVorschau(); });
    connect(cb_Outer, &QComboBox::currentIndexChanged, this, [this] { DoVorschau(); });
    connect(cb_Inner, &QComboBox::currentIndexChanged, this, [this] { DoVorschau(); });
    connect(ColorShape, &TColorShape::mouseReleased, this, [this] { ColorShapeMouseUp(); });
    connect(BK_Shape, &TColorShape::mouseReleased, this, [this] { BK_ShapeMouseUp(); });
    // Checking a radio button from code counts as choosing it, as the element fills the dialog.
    for (QRadioButton* rb : {rb_Individuell, rb_Anpassen})
        connect(rb, &QRadioButton::toggled, this, [this](bool on) {
            // A change of choice emits toggled from both buttons of the pair; acting on the one
            // switched on runs the handler once.
            if (on)
                rb_IndividuellClick();
        });
    for (QRadioButton* rb : {rb_BK_Individuell, rb_BK_Anpassen})
        connect(rb, &QRadioButton::toggled, this, [this](bool on) {
            if (on)
                rb_BK_IndividuellClick();
        });
    connect(cb_Transparent, &QCheckBox::toggled, this, [this] { cb_TransparentClick(); });
    connect(OKBtn, &QPushButton::clicked, this, [this] { done(1); });
    // The Cancel button ends with 2, while Escape ends with 0 through reject(), so a caller should
    // test for 1 rather than for one particular cancel value.
    connect(CancelBtn, &QPushButton::clicked, this, [this] { done(2); });
}

void TPanelDlg::SetzeSprache()
{
    const QStringList bevels = {SprachText("Kein", "None", "Aucun"), SprachText("Vertiefung", "Lowered", "Enfoncé"),
                                SprachText("Erhöhung", "Raised", "Surélevé")};
    for (QComboBox* cb : {cb_Outer, cb_Inner}) {
        // Clearing the list loses the selection, so it is saved and put back with signals blocked.
        // On the first call the boxes are empty and the index is -1, which leaves them with no
        // selection until the caller sets one.
        const int index = cb->currentIndex();
        const QSignalBlocker block(cb);
        cb->clear();
        cb->addItems(bevels); // item 1 lowered, item 2 raised in every language
        cb->setCurrentIndex(index);
    }
    // The constructor has already set the German texts, so other languages than 1 and 2 keep them.
    if (SprachIndex != 1 && SprachIndex != 2)
        return;
    const bool en = SprachIndex == 1;
    setWindowTitle(en ? QStringLiteral("Frame & Background") : QStringLiteral("Cadre & Fond"));
    GroupBox1->setTitle(en ? QStringLiteral("Frame") : QStringLiteral("Bordure"));
    GroupBox2->setTitle(en ? QStringLiteral("Frame colour") : QStringLiteral("Couleur bordure"));
    GroupBox3->setTitle(en ? QStringLiteral("Preview") : QStringLiteral("Prévision"));
    GroupBox4->setTitle(en ? QStringLiteral("Background colour") : QStringLiteral("Couleur fond"));
    Label3->setText(en ? QStringLiteral("Frame width:") : QStringLiteral("Largeur bordure:"));
    Label1->setText(en ? QStringLiteral("Outer frame:") : QStringLiteral("Bordure externe:"));
    Label2->setText(en ? QStringLiteral("Inner frame:") : QStringLiteral("Bordure intérieur:"));
    Label4->setText(QStringLiteral("Pen width:"));
    cb_Transparent->setText(en ? QStringLiteral("transparent (invisible frame)") : QStringLiteral("&transparent"));
    rb_Individuell->setText(en ? QStringLiteral("&individual colour:") : QStringLiteral("&couleur individuellement:"));
    rb_BK_Individuell->setText(en ? QStringLiteral("&individual colour:") : QStringLiteral("c&ouleur individuellement:"));
    rb_Anpassen->setText(en ? QStringLiteral("&match with frontpanel") : QStringLiteral("a&dapter avant panneau de contrôle"));
    rb_BK_Anpassen->setText(en ? QStringLiteral("&match with frontpanel")
                               : QStringLiteral("ada&pter avant panneau de contrôle"));
    CancelBtn->setText(en ? QStringLiteral("&Cancel") : QStringLiteral("&Annuler"));
}

void TPanelDlg::DoVorschau()
{
    VorschauPanel->setVisible(!cb_Transparent->isChecked());
    VorschauPanel->PanelColor = ColorShape->Color();
    // An index of -1, meaning nothing selected, counts as 0, no bevel. The other indexes match the
    // bevel kinds directly, so the item order in SetzeSprache must not change.
    VorschauPanel->BevelInner = std::max(0, cb_Inner->currentIndex());
    VorschauPanel->BevelOuter = std::max(0, cb_Outer->currentIndex());
    VorschauPanel->BevelWidth = se_Bevel->value();
    VorschauPanel->BorderWidth = se_Border->value();
    VorschauPanel->ShapeColor = BK_Shape->Color();
    VorschauPanel->update();
}

void TPanelDlg::cb_TransparentClick()
{
    const bool enabled = !cb_Transparent->isChecked();
    // The check box itself is left out of the list, otherwise transparency could not be switched
    // off again.
    for (QWidget* w : std::initializer_list<QWidget*>{GroupBox1, GroupBox2, GroupBox3, GroupBox4, se_Border, cb_Outer,
                                                      cb_Inner, se_Bevel, rb_Individuell, rb_Anpassen, rb_BK_Individuell,
                                                      rb_BK_Anpassen, ColorShape, BK_Shape})
        w->setEnabled(enabled);
    DoVorschau();
}

void TPanelDlg::ColorShapeMouseUp()
{
    rb_Individuell->setFocus();
    // If the front panel's colour was chosen before, this fires toggled and runs
    // rb_IndividuellClick, which keeps the present colour; SelectColor therefore starts from the
    // colour shown.
    rb_Individuell->setChecked(true);
    ColorShape->SetColor(SelectColor(ColorShape->Color()));
    DoVorschau();
}

void TPanelDlg::BK_ShapeMouseUp()
{
    rb_BK_Individuell->setFocus();
    rb_BK_Individuell->setChecked(true);
    BK_Shape->SetColor(SelectColor(BK_Shape->Color()));
    DoVorschau();
}

void TPanelDlg::rb_IndividuellClick()
{
    // Serves both buttons of the pair. When the other one is chosen, the front panel's colour is
    // copied over the field's own, so going back to the individual choice does not restore the
    // earlier colour. A caller filling the dialog likewise loses a colour set before it switches
    // to the front panel choice.
    if (!rb_Individuell->isChecked())
        ColorShape->SetColor(FrontplattenFarbe);
    DoVorschau();
}

void TPanelDlg::rb_BK_IndividuellClick()
{
    // Same rule as for the frame colour: the front panel's colour replaces the stored one at the
    // moment of choosing.
    if (!rb_BK_Individuell->isChecked())
        BK_Shape->SetColor(FrontplattenFarbe);
    DoVorschau();
}

void TPanelDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Colours set with SetColor before showing trigger no handler, so the preview is brought up to
    // date here.
    DoVorschau();
}

void TPanelDlg::keyPressEvent(QKeyEvent* event)
{
    // Plain F1 is used up here; other keys, Escape and Enter among them, must reach QDialog to
    // keep their usual effect.
    if (event->key() == Qt::Key_F1 && event->modifiers() == Qt::NoModifier) {
        ShowHelpContext(5200);
        return;
    }
    QDialog::keyPressEvent(event);
}
