/*
 * Shows a sheet of paper in the page's proportions, with controls for zoom, inscription, page
 * setup and black and white. The dialog draws just the white sheet and leaves the chart to
 * OnPaint; OnZoomChange and OnBeschriftungChange report changes before the sheet is repainted.
 * Dragging on the sheet adds up in Verschiebung. FormResize fits the sheet whenever the panel or
 * the page setup changes. OK merely accepts the dialog, so printing is up to the caller.
 */
#include "gaugette/chart/vorschau.h"

#include "base/translate.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>
#include <cmath>

namespace logger {

TprTextDlg::TprTextDlg(QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Ausdruck beschriften..."));
    HeadlineEdit = new QLineEdit(this);
    HeadlineEdit->setMaxLength(40);
    Memo1 = new QPlainTextEdit(this);
    auto* ok = new QPushButton(QStringLiteral("Beschriftung fertigstellen"), this);
    ok->setDefault(true);
    ok->setObjectName(QStringLiteral("OKBtn"));
    auto* l = new QVBoxLayout(this);
    auto* kopf = new QLabel(QStringLiteral("Überschrift"), this);
    kopf->setObjectName(QStringLiteral("Label1"));
    auto* memo = new QLabel(QStringLiteral("Kommentar"), this);
    memo->setObjectName(QStringLiteral("Label2"));
    l->addWidget(kopf);
    l->addWidget(HeadlineEdit);
    l->addWidget(memo);
    l->addWidget(Memo1);
    l->addWidget(ok);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    SetzeSprache();
}

void TprTextDlg::SetzeSprache()
{
    // Index 0 keeps the German texts set in the constructor.
    if (SprachIndex == 0)
        return;
    setWindowTitle(SprachText("", "Inscription for printout", "Inscription pour sortie imprimante"));
    findChild<QLabel*>(QStringLiteral("Label1"))->setText(SprachText("", "Headline", "En-tête"));
    findChild<QLabel*>(QStringLiteral("Label2"))->setText(SprachText("", "Comment", "Commentaire"));
    findChild<QPushButton*>(QStringLiteral("OKBtn"))->setText(SprachText("", "&Finished", "&Terminer"));
}

// Logarithmic, so equal steps of the scroll bar change the size by equal ratios: 0 gives 0.1, 100
// gives 1, 130 gives about 2 and 200 gives 10.
double ZoomFaktor(int position) { return std::pow(10.0, position / 100.0) / 10; }

TPreviewDlg::TPreviewDlg(QPrinter* printer, QWidget* parent)
    : QDialog(parent)
    , aPrinter(printer)
{
    setWindowTitle(QStringLiteral("Schreiber-Druckvorschau"));
    setMinimumSize(300, 300);
    setWindowState(Qt::WindowMaximized);
    // Created once and reused, so headline and comment survive from one opening to the next.
    TextDlg = new TprTextDlg(this);
    auto* gruppe = new QGroupBox(QStringLiteral("Skalierung"), this);
    gruppe->setObjectName(QStringLiteral("GroupBox1"));
    ZoomScroller = new QScrollBar(Qt::Horizontal, gruppe);
    ZoomScroller->setRange(0, 200);
    // The middle position means factor 1. It is set before valueChanged is connected, so
    // OnZoomChange isn't called during construction.
    ZoomScroller->setValue(100);
    (new QHBoxLayout(gruppe))->addWidget(ZoomScroller);
    auto* textBtn = new QPushButton(QStringLiteral("&Beschriftung..."), this);
    textBtn->setObjectName(QStringLiteral("TextBtn"));
    auto* setupBtn = new QPushButton(QStringLiteral("&Einstellungen..."), this);
    setupBtn->setObjectName(QStringLiteral("BitBtn1"));
    CB_SW = new QCheckBox(QStringLiteral("s/w-&Druck"), this);
    auto* ok = new QPushButton(QStringLiteral("&Drucken"), this);
    ok->setObjectName(QStringLiteral("OK"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("&Abbrechen"), this);
    cancel->setObjectName(QStringLiteral("CancelBtn"));
    auto* leiste = new QHBoxLayout;
    leiste->addWidget(gruppe, 1);
    for (QWidget* w : {static_cast<QWidget*>(textBtn), static_cast<QWidget*>(setupBtn),
                       static_cast<QWidget*>(CB_SW), static_cast<QWidget*>(ok), static_cast<QWidget*>(cancel)})
        leiste->addWidget(w);
    pvPanel = new QWidget(this);
    // Paper is in no layout; FormResize alone places it inside pvPanel.
    Paper = new QWidget(pvPanel);
    Paper->setAutoFillBackground(true);
    QPalette pal = Paper->palette();
    pal.setColor(QPalette::Window, Qt::white);
    Paper->setPalette(pal);
    // Both are plain widgets, so the filter handles their painting, mouse and resize events in
    // place of subclasses.
    Paper->installEventFilter(this);
    pvPanel->installEventFilter(this);
    auto* l = new QVBoxLayout(this);
    l->addLayout(leiste);
    l->addWidget(pvPanel, 1);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ZoomScroller, &QScrollBar::valueChanged, this, [this] {
        if (OnZoomChange)
            OnZoomChange();
        Paper->update();
    });
    // OnPaint receives just a painter and a size, so whoever draws has to read this box itself.
    connect(CB_SW, &QCheckBox::toggled, Paper, qOverload<>(&QWidget::update));
    connect(textBtn, &QPushButton::clicked, this, [this] {
        // Closing the text dialog any other way reports nothing, though the edits keep what was
        // typed.
        if (TextDlg->exec() != QDialog::Accepted)
            return;
        if (OnBeschriftungChange)
            OnBeschriftungChange();
        Paper->update();
    });
    connect(setupBtn, &QPushButton::clicked, this, [this] {
        if (!aPrinter)
            return;
        QPageSetupDialog d(aPrinter, this);
        if (d.exec() == QDialog::Accepted) {
            setWindowTitle(aPrinter->printerName());
            // Page size or orientation may have changed, so the sheet needs new proportions.
            FormResize();
        }
    });
    // Without a printer name the general title stays; SetzeSprache leaves the title alone.
    if (aPrinter && !aPrinter->printerName().isEmpty())
        setWindowTitle(aPrinter->printerName());
    SetzeSprache();
}

void TPreviewDlg::SetzeSprache()
{
    if (SprachIndex == 0)
        return;
    // Index 1 is English; every other index that gets this far is French.
    const bool en = SprachIndex == 1;
    findChild<QGroupBox*>(QStringLiteral("GroupBox1"))->setTitle(en ? "Size" : "Taille:");
    findChild<QPushButton*>(QStringLiteral("BitBtn1"))->setText(en ? "&Setup printer..." : "Réglage im&primante...");
    findChild<QPushButton*>(QStringLiteral("OK"))->setText(en ? "&Print" : "&Imprimer");
    findChild<QPushButton*>(QStringLiteral("CancelBtn"))->setText(en ? "&Cancel" : "&Annuler");
    findChild<QPushButton*>(QStringLiteral("TextBtn"))->setText(en ? "C&omments..." : "I&nscription...");
    // The doubled ampersand shows as one; the single one marks the shortcut key.
    CB_SW->setText(en ? "&B/W" : "&Noir&&Blanc");
}

// Fits the page into the panel with a 5 pixel margin along the leading side. A 595 by 842 page in
// an 800 by 610 panel gets height 600 and width 423, placed at x = 188. In a 300 by 610 panel 423
// is too wide, so the width leads: 290 by 410 at y = 100.
void TPreviewDlg::FormResize()
{
    // Just the ratio of the sides matters here. The full page is used, margins included, and a
    // portrait page stands in when there is no printer.
    const QSizeF seite = aPrinter ? aPrinter->pageLayout().fullRectPoints().size() : QSizeF(595, 842);
    const int pw = pvPanel->width(), ph = pvPanel->height();
    auto hoch = [&] {
        // Keeps the leading side at 1 or more when the panel is smaller than its margins.
        const int h = std::max(1, ph - 10);
        const int w = int(std::trunc(seite.width() / seite.height() * h));
        Paper->setGeometry((pw - w) / 2, 5, w, h);
    };
    auto quer = [&] {
        const int w = std::max(1, pw - 10);
        const int h = int(std::trunc(seite.height() / seite.width() * w));
        Paper->setGeometry(5, (ph - h) / 2, w, h);
    };
    if (seite.width() < seite.height()) {
        hoch();
        if (pw < Paper->width())
            quer();
    } else {
        // Landscape and square pages start from the width and fall back to the height if the sheet
        // is too tall.
        quer();
        if (ph < Paper->height())
            hoch();
    }
}

bool TPreviewDlg::eventFilter(QObject* o, QEvent* e)
{
    // Only reacts and doesn't consume: the event goes on to the base class below.
    if (o == pvPanel && e->type() == QEvent::Resize)
        FormResize();
    if (o != Paper)
        return QDialog::eventFilter(o, e);
    switch (e->type()) {
    case QEvent::Paint: {
        // A widget may be painted only during its paint event, so the painter is created here and
        // handed on. Returning true keeps Paper's own handler from running.
        QPainter p(Paper);
        p.fillRect(Paper->rect(), Qt::white);
        if (OnPaint)
            OnPaint(p, Paper->size());
        return true;
    }
    case QEvent::MouseButtonPress:
        isMoving = true;
        AltMausPos = static_cast<QMouseEvent*>(e)->position().toPoint();
        return true;
    case QEvent::MouseMove:
        if (isMoving) {
            const QPoint p = static_cast<QMouseEvent*>(e)->position().toPoint();
            // Adds the step since the last event, so the offset carries over from one drag to the
            // next. Moving from (10,10) to (14,9) adds (4,-1). Local positions suffice because the
            // sheet stays put while its content shifts.
            Verschiebung += p - AltMausPos;
            AltMausPos = p;
            Paper->update();
        }
        return true;
    case QEvent::MouseButtonRelease:
        isMoving = false;
        return true;
    default:
        return QDialog::eventFilter(o, e);
    }
}

} // namespace logger
