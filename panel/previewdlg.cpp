/*
 * Builds the preview window around a page-shaped sheet that the caller paints, with the print
 * options beside it. A repaint goes from the paint box through OnPaint to fOnPaint, while drags
 * come back as steps that add up in Verschiebung. Printer and orientation both lead to
 * SeiteAnpassen, which gives the sheet its proportions. The caller loads the settings with
 * EinstellungenZeigen and collects them afterwards with EinstellungenUebernehmen.
 */
#include "panel/previewdlg.h"

#include "core/druckeinstellungen.h"
#include "panel/frontplatte.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QLabel>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QPageLayout>
#include <QPageSetupDialog>
#include <QPrinter>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPageSize>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPrinterInfo>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>

TPreviewPaintBox::TPreviewPaintBox(QWidget* parent) : QWidget(parent)
{
    setMinimumSize(240, 300);
    setCursor(Qt::OpenHandCursor);
}

// In a widget of 240 x 300 the margin leaves 230 x 290; an A4 portrait page then gets h = 290 and
// b = int(205.05) = 205, and its left edge is 5 + 25 / 2 = 17.
QRect TPreviewPaintBox::Seite() const
{
    // The sheet keeps the page's shape with a 5-pixel margin: a portrait page is fitted by
    // height first, a landscape page by width first; the other side follows, truncated.
    const QRect innen = rect().adjusted(5, 5, -5, -5);
    // A ratio of zero or less falls back to A4 portrait, since b / r below would divide by it.
    const double r = Seitenverhaeltnis > 0 ? Seitenverhaeltnis : 210.0 / 297.0;
    int b, h;
    if (r < 1) {
        h = innen.height();
        b = int(r * h);
        if (b > innen.width()) {
            b = innen.width();
            h = int(b / r);
        }
    } else {
        b = innen.width();
        h = int(b / r);
        if (h > innen.height()) {
            h = innen.height();
            b = int(r * h);
        }
    }
    return QRect(innen.x() + (innen.width() - b) / 2, innen.y() + (innen.height() - h) / 2, std::max(b, 1),
                 std::max(h, 1));
}

void TPreviewPaintBox::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), QColor(0x80, 0x80, 0x80));
    const QRect seite = Seite();
    p.fillRect(seite.translated(3, 3), QColor(0x40, 0x40, 0x40));
    p.fillRect(seite, Qt::white);
    // The clip is set in widget coordinates, so it has to come before the translation; afterwards
    // the callback draws from (0, 0) at the sheet's corner and is kept off the grey surround.
    p.setClipRect(seite);
    p.translate(seite.topLeft());
    if (OnPaint)
        OnPaint(p, seite.size());
}

void TPreviewPaintBox::mousePressEvent(QMouseEvent* event)
{
    fLetzte = event->position().toPoint();
    if (OnDragBeginn)
        OnDragBeginn();
}

void TPreviewPaintBox::mouseMoveEvent(QMouseEvent* event)
{
    if (!(event->buttons() & Qt::LeftButton))
        return;
    const QPoint p = event->position().toPoint();
    if (OnVerschieben)
        OnVerschieben(p - fLetzte);
    // Moving the reference point along makes each step relative to the last move; steps of 3, 2
    // and 4 pixels sum to 9 in Verschiebung.
    fLetzte = p;
}

TprTextDlg::TprTextDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(SprachText("Ausdruck beschriften...", "Inscription for printout",
                              "Inscription pour sortie imprimante"));
    auto* l = new QVBoxLayout(this);
    Label1 = new QLabel(SprachText("Überschrift", "Headline", "En-tête"), this);
    HeadlineEdit = new QLineEdit(this);
    HeadlineEdit->setMaxLength(40);
    Label2 = new QLabel(SprachText("Kommentar", "Comment", "Commentaire"), this);
    Memo1 = new QPlainTextEdit(this);
    Memo1->setMinimumHeight(80);
    OKBtn = new QPushButton(SprachText("Beschriftung fertigstellen", "&Finished", "&Terminer"), this);
    OKBtn->setDefault(true);
    for (QWidget* w : std::initializer_list<QWidget*>{Label1, HeadlineEdit, Label2, Memo1, OKBtn})
        l->addWidget(w);
    connect(OKBtn, &QPushButton::clicked, this, [this] { done(mrOk); });
}

void TprTextDlg::closeEvent(QCloseEvent* event)
{
    setResult(mrCancel);
    QDialog::closeEvent(event);
}

TPreviewDlg::TPreviewDlg(QWidget* parent) : QDialog(parent)
{
    setMinimumSize(300, 300);
    auto* haupt = new QHBoxLayout(this);
    pvPaintBox = new TPreviewPaintBox(this);
    haupt->addWidget(pvPaintBox, 1);
    auto* rechts = new QVBoxLayout;
    haupt->addLayout(rechts);
    auto* form = new QFormLayout;
    rechts->addLayout(form);
    PrinterCombo = new QComboBox(this);
    // Placeholder for the default printer; its text comes from SetzeSprache. It shifts the
    // installed printers up by one, which PrinterIndex and SetPrinterIndex take into account.
    PrinterCombo->addItem(QString());
    PrinterCombo->addItems(QPrinterInfo::availablePrinterNames());
    OrientCombo = new QComboBox(this);
    OrientCombo->addItems({QString(), QString()});
    BitBtn1 = new QPushButton(this);
    // "Max" at the top: the slider's lowest position is the largest zoom.
    GroupBox1 = new QGroupBox(this);
    ZoomScroller = new QSlider(Qt::Vertical, GroupBox1);
    ZoomScroller->setRange(0, 200);
    ZoomScroller->setInvertedAppearance(true);
    ZoomScroller->setValue(100);
    {
        auto* g = new QVBoxLayout(GroupBox1);
        g->addWidget(new QLabel(QStringLiteral("Max"), GroupBox1), 0, Qt::AlignHCenter);
        g->addWidget(ZoomScroller, 1, Qt::AlignHCenter);
        g->addWidget(new QLabel(QStringLiteral("Min"), GroupBox1), 0, Qt::AlignHCenter);
    }
    CB_Mitte = new QCheckBox(this);
    CB_SW = new QCheckBox(this);
    cb_Hintergrund = new QCheckBox(this);
    TextDlg = new TprTextDlg(this);
    // Both pointers lead to widgets of the caption dialog, which lives as long as this dialog; the
    // settings can therefore be loaded and stored without opening it.
    HeadlineEdit = TextDlg->HeadlineEdit;
    Memo1 = TextDlg->Memo1;
    TextBtn = new QPushButton(this);
    form->addRow(SprachText("Drucker:", "Printer:", "Imprimante :"), PrinterCombo);
    form->addRow(SprachText("Ausrichtung:", "Orientation:", "Orientation :"), OrientCombo);
    form->addRow(BitBtn1);
    form->addRow(GroupBox1);
    form->addRow(CB_Mitte);
    form->addRow(CB_SW);
    form->addRow(cb_Hintergrund);
    form->addRow(TextBtn);
    rechts->addStretch(1);
    auto* knoepfe = new QHBoxLayout;
    rechts->addLayout(knoepfe);
    PrintBtn = new QPushButton(this);
    OKBtn = new QPushButton(QStringLiteral("OK"), this);
    CancelBtn = new QPushButton(this);
    knoepfe->addWidget(PrintBtn);
    knoepfe->addWidget(OKBtn);
    knoepfe->addWidget(CancelBtn);
    PrintBtn->setDefault(true);
    connect(PrintBtn, &QPushButton::clicked, this, [this] { done(mrYes); });
    connect(OKBtn, &QPushButton::clicked, this, [this] { done(mrOk); });
    connect(CancelBtn, &QPushButton::clicked, this, [this] { done(mrCancel); });
    // Needs the buttons, boxes and placeholder items created above, as it only fills in their
    // texts.
    SetzeSprache();

    // fOnPaint is looked up at each repaint, so the caller may bind it after construction; until
    // then the sheet stays white.
    pvPaintBox->OnPaint = [this](QPainter& p, QSize s) {
        if (fOnPaint)
            fOnPaint(p, s);
    };
    pvPaintBox->OnDragBeginn = [this] {
        // The picture goes where it is dragged; the place it had when centred is the start.
        CB_Mitte->setChecked(false);
        isMoving = true;
    };
    pvPaintBox->OnVerschieben = [this](QPoint weg) {
        Verschiebung += weg;
        pvPaintBox->update();
    };
    connect(TextBtn, &QPushButton::clicked, this, [this] { TextBtnClick(); });
    connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    for (QCheckBox* cb : {CB_SW, cb_Hintergrund})
        connect(cb, &QCheckBox::toggled, pvPaintBox, qOverload<>(&QWidget::update));
    connect(ZoomScroller, &QSlider::valueChanged, this, [this] {
        if (fOnZoomChange)
            fOnZoomChange();
        pvPaintBox->update();
    });
    connect(CB_Mitte, &QCheckBox::toggled, pvPaintBox, qOverload<>(&QWidget::update));
    connect(PrinterCombo, &QComboBox::currentIndexChanged, this, [this] { SeiteAnpassen(); });
    connect(OrientCombo, &QComboBox::currentIndexChanged, this, [this] { SeiteAnpassen(); });
    // The combos were filled before their signals were connected, so the first page shape has to
    // be set by hand.
    SeiteAnpassen();
    resize(760, 520);
}

void TPreviewDlg::SetzeSprache()
{
    setWindowTitle(SprachText("Schreiber-Druckvorschau", "Preview", "Vue préliminaire"));
    PrinterCombo->setItemText(0, SprachText("Standarddrucker", "Default printer", "Imprimante par défaut"));
    OrientCombo->setItemText(0, SprachText("Hochformat", "Portrait", "Portrait"));
    OrientCombo->setItemText(1, SprachText("Querformat", "Landscape", "Paysage"));
    CB_Mitte->setText(SprachText("Seitenmitte", "&Center", "&Centrer"));
    CB_SW->setText(SprachText("s/w-&Druck", "&Black&&White", "&Noir&&Blanc"));
    cb_Hintergrund->setText(SprachText("Hintergrund", "&Background", "&Fond"));
    PrintBtn->setText(SprachText("Drucken", "&Print", "&Imprimer"));
    OKBtn->setText(QStringLiteral("&OK"));
    TextBtn->setText(SprachText("&Beschriftung...", "&Inscription...", "&Inscription..."));
    BitBtn1->setText(QStringLiteral("&Setup..."));
    GroupBox1->setTitle(SprachText("Größe", "Size", "Dimensions"));
    CancelBtn->setText(SprachText("&Abbrechen", "&Cancel", "&Annuler"));
}

// Entry 0 gives -1 and entry 3 gives 2, the third installed printer.
int32_t TPreviewDlg::PrinterIndex() const { return PrinterCombo->currentIndex() - 1; }

// An index outside the list selects the default printer. With two printers the combo has three
// entries: 1 selects entry 2, while 2 fails the test 3 < 3 and selects entry 0.
void TPreviewDlg::SetPrinterIndex(int32_t Index)
{
    PrinterCombo->setCurrentIndex(Index >= 0 && Index + 1 < PrinterCombo->count() ? Index + 1 : 0);
}

int32_t TPreviewDlg::Orientation() const { return OrientCombo->currentIndex() == 1 ? 1 : 0; }

void TPreviewDlg::SetOrientation(int32_t O) { OrientCombo->setCurrentIndex(O == 1 ? 1 : 0); }

void TPreviewDlg::TextBtnClick()
{
    if (TextDlg->exec() != mrOk)
        return;
    if (fOnBeschriftungChange)
        fOnBeschriftungChange();
    pvPaintBox->update();
}

void TPreviewDlg::EinstellungenZeigen(const TDruckEinstellungen& E)
{
    // Printer and orientation are set before the blockers exist, so their change signals still
    // reach SeiteAnpassen and reshape the sheet.
    SetPrinterIndex(E.PrinterInt);
    SetOrientation(E.PrinterOrient);
    // From here to the end of the method these six widgets stay silent: loading a zoom value must
    // not come back as fOnZoomChange, nor a check mark as a repaint request.
    const QSignalBlocker a(HeadlineEdit), b(Memo1), c(ZoomScroller), d(CB_Mitte), e(CB_SW), f(cb_Hintergrund);
    HeadlineEdit->setText(E.Headline);
    Memo1->setPlainText(E.Kommentar.join(QLatin1Char('\n')));
    ZoomScroller->setValue(E.PrintZoomPos);
    CB_Mitte->setChecked(E.PrintMittig);
    CB_SW->setChecked(E.PrintBW);
    cb_Hintergrund->setChecked(E.PrintBackground);
    Verschiebung = E.PrintDlgVerschiebung;
}

void TPreviewDlg::EinstellungenUebernehmen(TDruckEinstellungen& E) const
{
    E.PrinterOrient = Orientation();
    E.PrinterInt = PrinterIndex();
    E.PrintMittig = CB_Mitte->isChecked();
    E.PrintBW = CB_SW->isChecked();
    E.PrintBackground = cb_Hintergrund->isChecked();
    E.PrintZoomPos = ZoomScroller->value();
    E.Headline = HeadlineEdit->text();
    E.Kommentar = Kommentar();
    E.PrintDlgVerschiebung = Verschiebung;
}

// Splitting an empty text would give one empty line, so it is turned into an empty list. A
// trailing line break counts: "a" followed by a break gives "a" and an empty line.
QStringList TPreviewDlg::Kommentar() const
{
    const QString text = Memo1->toPlainText();
    return text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
}

QString TPreviewDlg::DruckerName() const
{
    return PrinterIndex() >= 0 ? PrinterCombo->currentText() : QPrinterInfo::defaultPrinterName();
}

void TPreviewDlg::TitelNachDrucker()
{
    // The caption names the printer the picture goes to; without any printer it stays the form's own.
    const QString name = DruckerName();
    if (name.isEmpty())
        setWindowTitle(SprachText("Schreiber-Druckvorschau", "Preview", "Vue préliminaire"));
    else
        setWindowTitle(name);
}

// The default printer is looked up again at each showing, as it may have changed since
// construction; title and sheet then follow it.
void TPreviewDlg::showEvent(QShowEvent* event)
{
    TitelNachDrucker();
    SeiteAnpassen();
    QDialog::showEvent(event);
}

void TPreviewDlg::BitBtn1Click()
{
    // Temporary printer that only carries the choice into the setup dialog and back; orientation
    // and printer name are what is read out of it.
    QPrinter drucker;
    const QString name = DruckerName();
    if (!name.isEmpty())
        drucker.setPrinterName(name);
    drucker.setPageOrientation(Orientation() == 1 ? QPageLayout::Landscape : QPageLayout::Portrait);
    QPageSetupDialog dlg(&drucker, this);
    if (dlg.exec() == QDialog::Accepted) {
        SetOrientation(drucker.pageLayout().orientation() == QPageLayout::Landscape ? 1 : 0);
        const int i = PrinterCombo->findText(drucker.printerName());
        // findText gives -1 for an unknown name and 0 is the placeholder, so both are skipped. The
        // default printer leaves the selection alone, which keeps entry 0 from being swapped for
        // that printer's own entry.
        if (i > 0 && drucker.printerName() != QPrinterInfo::defaultPrinterName())
            PrinterCombo->setCurrentIndex(i);
    }
    TitelNachDrucker();
    SeiteAnpassen();
}

void TPreviewDlg::SeiteAnpassen()
{
    const QString name = DruckerName();
    // A4 stands in when there is no printer or its default page size is invalid.
    QSizeF seite = QPageSize(QPageSize::A4).size(QPageSize::Millimeter);
    if (!name.isEmpty()) {
        const QPageSize ps = QPrinterInfo::printerInfo(name).defaultPageSize();
        if (ps.isValid())
            seite = ps.size(QPageSize::Millimeter);
    }
    if (Orientation() == 1)
        seite.transpose();
    // For A4 this gives 210 / 297, about 0.707, in portrait and 297 / 210, about 1.414, once
    // transposed; Seite fits the sheet by height below 1 and by width otherwise.
    pvPaintBox->Seitenverhaeltnis = seite.height() > 0 ? seite.width() / seite.height() : 210.0 / 297.0;
    pvPaintBox->update();
}
