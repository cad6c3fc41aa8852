/*
 * Lets the user set up a switch element on one page for each of its four faces, with previews that
 * blink between off and on. Fuellen copies the element's settings into the controls, the preview
 * button, the preview lamp and the dialog's own pictures. Edits change only these copies until
 * Uebernehmen writes the chosen face back and puts the switch into its default state. Hotkeys are
 * the exception: the dialog keeps pointers to the element's own, so the element must outlive its
 * use. Fuellen has to run before the dialog is shown, because showEvent reads the font controls
 * from the preview button.
 */
#include "panel/elements/schalterdlg.h"

#include "base/hotkey.h"
#include "base/propdialog.h"
#include "base/proprows.h"
#include "base/publics.h"
#include "base/translate.h"
#include "hardware/ui/dialoghelpers.h"
#include "hardware/ui/paneldlg.h"
#include "panel/elements/bmpdrehen.h"
#include "panel/elements/gradbtn.h"
#include "panel/elements/iagaloled.h"

#include <QCheckBox>
#include <QEvent>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QFontComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWhatsThis>

namespace {

// Rows of the shape list, in the order the dialog shows them.
constexpr TIALedClass schalterDlgFormen[6] = {ialcRect, ialcRound, ialcHalfCircle, ialcTriangle, ialcTrapezium, ialcRomb};

// Picks one of three wordings given on the spot; other captions here go through Translate with the
// German text as key.
QString schalterDlgText(const char* de, const char* en, const char* fr) { return SprachText(de, en, fr); }

QToolButton* schalterDlgKnopf(const QString& Text, QWidget* Eltern)
{
    auto* b = new QToolButton(Eltern);
    b->setText(Text);
    return b;
}

} // namespace

// Builds the pages first and connects the signals last, so filling the lists and setting start
// values here triggers no handler.
TSchalterDlg::TSchalterDlg(QWidget* AOwner) : QDialog(AOwner)
{
    setWindowTitle(schalterDlgText("Schalter / Taster", "Switch / Push button", "Interrupteur / Bouton-poussoir"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, !CompiledFlag);
    auto* haupt = new QVBoxLayout(this);

    auto* darstellung = new QGroupBox(schalterDlgText("Darstellung", "Representation", "Représentation"), this);
    TypCombo = new QComboBox(darstellung);
    // The row is the face number 0..3 and also the page index in Seiten, so entries and pages must
    // keep the same order.
    static const char* const flaechen[4][3] = {
        {"Schalter / Taster", "Switch / Push button", "Interrupteur / Bouton-poussoir"},
        {"Schaltfläche", "Active area", "Zone active"},
        {"Benutzerdefinierte Bitmap", "User-defined bitmap", "Avec image personnalisée"},
        {"Plastiklampenschalter", "Plastic lamp switch", "Interrupteur avec lampe plastique"}};
    for (const auto& f : flaechen)
        TypCombo->addItem(schalterDlgText(f[0], f[1], f[2]));
    (new QVBoxLayout(darstellung))->addWidget(TypCombo);

    DefaultBox = new QGroupBox(QStringLiteral("Default"), this);
    RB_DefOn = new QRadioButton(QStringLiteral("O&N"), DefaultBox);
    RB_DefOff = new QRadioButton(QStringLiteral("O&FF"), DefaultBox);
    RB_DefOff->setChecked(true);
    auto* dl = new QHBoxLayout(DefaultBox);
    dl->addWidget(RB_DefOn);
    dl->addWidget(RB_DefOff);
    auto* oben = new QHBoxLayout;
    oben->addWidget(darstellung, 1);
    oben->addWidget(DefaultBox);
    haupt->addLayout(oben);

    // Pages are added in face order below; the group boxes are created without a parent because
    // the stack takes them over.
    Seiten = new QStackedWidget(this);
    haupt->addWidget(Seiten);

    // Face 0: kind, colour, turned preview.
    GB_Bitmap = new QGroupBox(schalterDlgText("Eigenschaften", "Properties", "Propriétés"));
    // Filled in table order, so the current row can be used directly as TSchalterTyp; the colour
    // box does the same for TFarbe.
    Typ = new QListWidget(GB_Bitmap);
    for (const TSchalterArt& a : SchalterArten)
        Typ->addItem(schalterDlgText(a.De, a.En, a.Fr));
    // High enough for eleven rows, the number of kinds, plus 4 pixels for the frame.
    Typ->setFixedHeight(Typ->sizeHintForRow(0) * 11 + 4);
    Farbe = new QComboBox(GB_Bitmap);
    for (const TSchalterFarbe& f : SchalterFarben)
        Farbe->addItem(schalterDlgText(f.De, f.En, f.Fr));
    Image1 = new QLabel(GB_Bitmap);
    Image1->setAlignment(Qt::AlignCenter);
    Image1->setMinimumSize(110, 110);
    Image1->setFrameShape(QFrame::StyledPanel);
    BitBtn1 = schalterDlgKnopf(QStringLiteral("↺"), GB_Bitmap);
    BitBtn2 = schalterDlgKnopf(QStringLiteral("↻"), GB_Bitmap);
    {
        auto* g = new QGridLayout(GB_Bitmap);
        g->addWidget(Typ, 0, 0, 3, 1);
        g->addWidget(Farbe, 0, 1, 1, 2);
        g->addWidget(Image1, 1, 1, 1, 2);
        g->addWidget(BitBtn1, 2, 1);
        g->addWidget(BitBtn2, 2, 2);
    }
    Seiten->addWidget(GB_Bitmap);

    // Face 1: caption and font, gradient, preview button.
    GB_Button = new QGroupBox;
    {
        auto* beschriftung = new QGroupBox(schalterDlgText("Beschriftung", "Inscription", "Inscription"), GB_Button);
        Text = new QLineEdit(beschriftung);
        cbFontName = new QFontComboBox(beschriftung);
        cbFontSize = new QComboBox(beschriftung);
        cbFontSize->setEditable(true);
        for (int s : {6, 7, 8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72})
            cbFontSize->addItem(QString::number(s));
        BoldBtn = schalterDlgKnopf(QStringLiteral("B"), beschriftung);
        ItalicBtn = schalterDlgKnopf(QStringLiteral("I"), beschriftung);
        UnderlineBtn = schalterDlgKnopf(QStringLiteral("U"), beschriftung);
        StrikeoutBtn = schalterDlgKnopf(QStringLiteral("S"), beschriftung);
        cbFontFX = new QComboBox(beschriftung);
        // The row number is cast to TTextStyle further down, so the entries must follow that enum.
        cbFontFX->addItems({Translate(QStringLiteral("Kein")), Translate(QStringLiteral("Erhöhung")),
                            Translate(QStringLiteral("Vertiefung"))});
        FontColShape = new TColorShape(beschriftung);
        FontColShape->setFixedSize(24, 20);
        auto* g = new QGridLayout(beschriftung);
        g->addWidget(Text, 0, 0, 1, 6);
        g->addWidget(cbFontName, 1, 0, 1, 4);
        g->addWidget(cbFontSize, 1, 4, 1, 2);
        int spalte = 0;
        for (QToolButton* b : {BoldBtn, ItalicBtn, UnderlineBtn, StrikeoutBtn}) {
            b->setCheckable(true);
            g->addWidget(b, 2, spalte++);
        }
        g->addWidget(cbFontFX, 2, 4);
        g->addWidget(FontColShape, 2, 5);

        auto* verlauf = new QGroupBox(schalterDlgText("Farbverlauf", "Colour", "Couleur"), GB_Button);
        VonColShape = new TColorShape(verlauf);
        VonColShape->setFixedSize(24, 20);
        cbVerlauf = new QComboBox(verlauf);
        // Row 0 is horizontal, any other row counts as vertical when read.
        cbVerlauf->addItems({Translate(QStringLiteral("Horizontal")), Translate(QStringLiteral("Vertikal"))});
        bisColShape = new TColorShape(verlauf);
        bisColShape->setFixedSize(24, 20);
        auto* vl = new QHBoxLayout(verlauf);
        vl->addWidget(VonColShape);
        vl->addWidget(cbVerlauf, 1);
        vl->addWidget(bisColShape);

        auto* vorschau = new QGroupBox(schalterDlgText("Vorschau", "Preview", "Vue préliminaire"), GB_Button);
        GradBtn1 = new TGradBtn(vorschau);
        // Keeps the preview out of the keyboard focus chain.
        GradBtn1->setFocusPolicy(Qt::NoFocus);
        GradBtn1->setMinimumSize(80, 40);
        (new QVBoxLayout(vorschau))->addWidget(GradBtn1);

        auto* l = new QVBoxLayout(GB_Button);
        l->addWidget(beschriftung);
        l->addWidget(verlauf);
        l->addWidget(vorschau, 1);
    }
    Seiten->addWidget(GB_Button);

    // Face 2: own pictures.
    GB_Btmap3 = new QGroupBox;
    {
        BitBtn3 = new QPushButton(
            schalterDlgText("Bitmap für &ausgeschalteten Zustand laden...", "Load bitmap for OFF status",
                            "Charger image pour état OFF"),
            GB_Btmap3);
        BitBtn4 = new QPushButton(
            schalterDlgText("Bitmap für &eingeschalteten Zustand laden...", "Load bitmap for ON status",
                            "Charger image pour état ON"),
            GB_Btmap3);
        Image2 = new QLabel(GB_Btmap3);
        Image2->setAlignment(Qt::AlignCenter);
        Image2->setMinimumSize(110, 110);
        Image2->setFrameShape(QFrame::StyledPanel);
        BitBtn5 = schalterDlgKnopf(QStringLiteral("↺"), GB_Btmap3);
        BitBtn6 = schalterDlgKnopf(QStringLiteral("↻"), GB_Btmap3);
        cb_Transparent = new QCheckBox(QStringLiteral("&transparent"), GB_Btmap3);
        auto* g = new QGridLayout(GB_Btmap3);
        g->addWidget(BitBtn3, 0, 0, 1, 2);
        g->addWidget(BitBtn4, 1, 0, 1, 2);
        g->addWidget(Image2, 2, 0, 1, 2);
        g->addWidget(BitBtn5, 3, 0);
        g->addWidget(BitBtn6, 3, 1);
        g->addWidget(cb_Transparent, 4, 0, 1, 2);
    }
    Seiten->addWidget(GB_Btmap3);

    // Face 3: plastic lamp.
    GB_Plastik = new QGroupBox;
    {
        auto* design = new QGroupBox(QStringLiteral("Design"), GB_Plastik);
        PlastikColShape = new TColorShape(design);
        PlastikColShape->setFixedSize(40, 20);
        CB_Form = new QComboBox(design);
        // Same order as schalterDlgFormen, which turns the row into the lamp's shape.
        CB_Form->addItems({schalterDlgText("Rechteck", "Rectangle", "Rectangle"), schalterDlgText("Kreis", "Circle", "Cercle"),
                           schalterDlgText("Halbkreis", "Semicircle", "Demi-cercle"),
                           schalterDlgText("Dreieck", "Triangle", "Triangle"), schalterDlgText("Trapez", "Trapezium", "Trapèze"),
                           schalterDlgText("Raute", "Rhomb", "Losange")});
        cbWinkel = new QComboBox(design);
        // The row times 900 gives the lamp's angle, in tenths of a degree.
        cbWinkel->addItems({QStringLiteral("0°"), QStringLiteral("90°"), QStringLiteral("180°"), QStringLiteral("270°")});
        SE_Rand = new QSpinBox(design);
        SE_Rand->setRange(0, 8);
        SE_Rand->setValue(2);
        auto* g = new QGridLayout(design);
        const QString namen[4] = {schalterDlgText("Farbe:", "Colour:", "Couleur:"), schalterDlgText("Form:", "Shape:", "Forme:"),
                                  schalterDlgText("Winkel:", "Angle:", "Angle:"),
                                  schalterDlgText("Randstärke:", "Borderwidth:", "Bordure:")};
        QWidget* felder[4] = {PlastikColShape, CB_Form, cbWinkel, SE_Rand};
        for (int i = 0; i < 4; ++i) {
            g->addWidget(new QLabel(namen[i], design), i, 0);
            g->addWidget(felder[i], i, 1);
        }
        GB_LampenVorschau = new QGroupBox(schalterDlgText("Vorschau", "Preview", "Vue préliminaire"), GB_Plastik);
        GB_LampenVorschau->setMinimumSize(190, 160);
        // No layout manages this lamp; showEvent places it once the group box has its size.
        Lampe = new TIAgaloLED(GB_LampenVorschau);
        auto* l = new QHBoxLayout(GB_Plastik);
        l->addWidget(design);
        l->addWidget(GB_LampenVorschau, 1);
    }
    Seiten->addWidget(GB_Plastik);

    auto* hinweis = new QGroupBox(schalterDlgText("Hinweistext", "Hint", "Commentaire"), this);
    HintEdit = new QLineEdit(hinweis);
    (new QVBoxLayout(hinweis))->addWidget(HintEdit);
    haupt->addWidget(hinweis);
    cb_Editierbar = new QCheckBox(
        schalterDlgText("Eigenschaften zur Laufzeit einstellbar", "&Editable at run-time", "&Modifiable en mode-RUN"), this);
    haupt->addWidget(cb_Editierbar);

    auto* knoepfe = new QHBoxLayout;
    HotBtn = new QPushButton(schalterDlgText("&Hotkeys...", "&Hotkeys...", "&Raccourcis..."), this);
    OkBtn = new QPushButton(QStringLiteral("&OK"), this);
    OkBtn->setDefault(true);
    CancelBtn = new QPushButton(schalterDlgText("A&bbrechen", "&Cancel", "&Annuler"), this);
    knoepfe->addWidget(HotBtn);
    knoepfe->addStretch(1);
    knoepfe->addWidget(OkBtn);
    knoepfe->addWidget(CancelBtn);
    haupt->addLayout(knoepfe);
    // The window always takes the size its content asks for, so the user can't resize it.
    haupt->setSizeConstraint(QLayout::SetFixedSize);

    // Blinks the previews once a second. It isn't started here but by TypComboChange.
    VorschauTimer = new QTimer(this);
    VorschauTimer->setInterval(1000);

    // OK ends with 1, which is QDialog::Accepted. Cancel ends with 2, not with Rejected (0), so a
    // caller has to compare with 1 and not just test for nonzero.
    connect(OkBtn, &QPushButton::clicked, this, [this] { done(1); });
    connect(CancelBtn, &QPushButton::clicked, this, [this] { done(2); });
    connect(TypCombo, &QComboBox::currentIndexChanged, this, &TSchalterDlg::TypComboChange);
    connect(VorschauTimer, &QTimer::timeout, this, &TSchalterDlg::VorschauTimerTimer);
    connect(Typ, &QListWidget::currentRowChanged, this, &TSchalterDlg::ZeigeVorschau);
    connect(Farbe, &QComboBox::currentIndexChanged, this, &TSchalterDlg::ZeigeVorschau);
    connect(BitBtn1, &QToolButton::clicked, this, &TSchalterDlg::BitBtn1Click);
    connect(BitBtn2, &QToolButton::clicked, this, &TSchalterDlg::BitBtn2Click);
    // Tag 0 loads the off picture, 1 the on picture. An empty name means the file dialog was
    // cancelled and gives no message.
    const auto laden = [this](int tag) {
        const QString datei = QFileDialog::getOpenFileName(this, {}, {}, QStringLiteral("Bitmaps (*.bmp)"));
        if (!datei.isEmpty() && !BildLaden(tag, datei))
            QMessageBox::warning(this, windowTitle(),
                                 Translate(QStringLiteral("Ungültiges Bild")) + QStringLiteral(": ") + datei);
    };
    // The lambda is captured by value because laden is a local of the constructor and is gone when
    // the button is clicked.
    connect(BitBtn3, &QPushButton::clicked, this, [laden] { laden(0); });
    connect(BitBtn4, &QPushButton::clicked, this, [laden] { laden(1); });
    // 0 is the left turn, 1 the right turn; either one turns both pictures.
    connect(BitBtn5, &QToolButton::clicked, this, [this] { BitBtn5Click(0); });
    connect(BitBtn6, &QToolButton::clicked, this, [this] { BitBtn5Click(1); });
    connect(cb_Transparent, &QCheckBox::toggled, this, &TSchalterDlg::cb_TransparentClick);
    connect(SE_Rand, &QSpinBox::valueChanged, this, &TSchalterDlg::SE_RandChange);
    connect(CB_Form, &QComboBox::currentIndexChanged, this, &TSchalterDlg::CB_FormChange);
    connect(cbWinkel, &QComboBox::currentIndexChanged, this, &TSchalterDlg::cbWinkelChange);
    connect(PlastikColShape, &TColorShape::mouseReleased, this, [this] {
        farbeWaehlen(PlastikColShape);
        Lampe->SetLedPlasticColor(PlastikColShape->Color());
    });
    connect(HotBtn, &QPushButton::clicked, this, &TSchalterDlg::HotBtnClick);
    connect(Text, &QLineEdit::textChanged, this, &TSchalterDlg::AktualisiereVorschau);
    connect(cbVerlauf, &QComboBox::currentIndexChanged, this, &TSchalterDlg::AktualisiereVorschau);
    connect(cbFontName, &QFontComboBox::currentFontChanged, this, &TSchalterDlg::fontGeaendert);
    connect(cbFontSize, &QComboBox::currentTextChanged, this, &TSchalterDlg::fontGeaendert);
    for (QToolButton* b : {BoldBtn, ItalicBtn, UnderlineBtn, StrikeoutBtn})
        connect(b, &QToolButton::toggled, this, &TSchalterDlg::fontGeaendert);
    // The range check also drops -1, which a combo box reports when nothing is selected.
    connect(cbFontFX, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (i >= tsNormal && i <= tsInset)
            GradBtn1->SetTextStyle(TTextStyle(i));
    });
    connect(FontColShape, &TColorShape::mouseReleased, this, [this] {
        farbeWaehlen(FontColShape);
        GradBtn1->SetFontColor(FontColShape->Color());
    });
    connect(VonColShape, &TColorShape::mouseReleased, this, [this] {
        farbeWaehlen(VonColShape);
        AktualisiereVorschau();
    });
    connect(bisColShape, &TColorShape::mouseReleased, this, [this] {
        farbeWaehlen(bisColShape);
        AktualisiereVorschau();
    });
}

TSchalterDlg::~TSchalterDlg() = default;

// Opens the colour choice with the field's present colour and stores the answer. The field reports
// no change itself, so callers pass the new colour on to the preview.
void TSchalterDlg::farbeWaehlen(TColorShape* Feld) { Feld->SetColor(SelectColor(Feld->Color())); }

// Setting the controls fires handlers along the way, which draw previews from half-filled fields.
// The explicit AktualisiereVorschau and the TypComboChange at the end put them right.
void TSchalterDlg::Fuellen(TSchalter& E)
{
    TypCombo->setCurrentIndex(E.SchalterTyp);
    if (!E.Hint().isEmpty())
        setWindowTitle(E.Hint());
    const TGradBtn& b = *E.GButton;
    Text->setText(b.Caption());
    // The element's button holds its colours exchanged while on; the dialog shows the designed.
    const QRgb von = b.Down() ? b.EndColor() : b.BeginColor();
    // Example: designed red to blue, a pressed button holds begin = blue and end = red, so von
    // reads the end colour and is red again.
    const QRgb bis = b.Down() ? b.BeginColor() : b.EndColor();
    VonColShape->SetColor(von);
    bisColShape->SetColor(bis);
    GradBtn1->SetTxtHiliteClr(von);
    GradBtn1->SetTxtShadowClr(bis);
    cbVerlauf->setCurrentIndex(b.GradientStyle() != gsHorizontal ? 1 : 0);
    GradBtn1->SetTextStyle(b.TextStyle());
    GradBtn1->SetFontColor(b.FontColor());
    GradBtn1->setFont(b.font());
    // Needed because the text and gradient signals may have run before all values were in, or not
    // at all if nothing changed.
    AktualisiereVorschau();
    Typ->setCurrentRow(E.FTyp);
    Farbe->setCurrentIndex(E.FFarbe);
    Rotation = E.Rotation;
    // Copies, so loading or turning a picture here leaves the element alone until Uebernehmen.
    EinBitmap = E.EinBitmap;
    AusBitmap = E.AusBitmap;
    {
        // Blocked because cb_TransparentClick would write the box's state into both pictures just
        // copied.
        const QSignalBlocker sperre(cb_Transparent);
        cb_Transparent->setChecked(E.GetTransparent());
    }
    // The preview lamp is set first; SetFields then reads the lamp controls from it.
    Lampe->SetLedPlasticColor(E.Lampe->LedPlasticColor());
    Lampe->SetLedClass(E.Lampe->LedClass());
    Lampe->SetAngle(E.Lampe->Angle());
    Lampe->SetOuterBorderDepth(E.Lampe->OuterBorderDepth());
    Lampe->SetOuterBorderStyle(E.Lampe->OuterBorderStyle());
    SetFields();
    HintEdit->setText(E.Hint());
    // A push button is on only while held, so its default is fixed at off and can't be chosen.
    if (E.Taster()) {
        DefaultBox->setEnabled(false);
        RB_DefOn->setEnabled(false);
        RB_DefOff->setEnabled(false);
        RB_DefOff->setChecked(true);
    } else {
        (E.Default ? RB_DefOn : RB_DefOff)->setChecked(true);
    }
    cb_Editierbar->setChecked(E.RunTimeEditable);
    // Hidden but still filled, so Uebernehmen writes the element's present value back unchanged.
    cb_Editierbar->hide();
    // Pointers into the element, not copies.
    HotKeyList = &E.HotKeyList;
    ActionStrings = E.HotKeyActions.get();
    // For face 0 the combo box was already on row 0 and sent no signal, so without this call the
    // blink timer would not start.
    TypComboChange();
}

// The title bar's help button would switch to What's This mode; that mode is left at once and the
// help topic opened instead.
bool TSchalterDlg::event(QEvent* event)
{
    if (event->type() == QEvent::EnterWhatsThisMode) {
        QWhatsThis::leaveWhatsThisMode();
        ShowHelpContext(17900);
        return true;
    }
    return QDialog::event(event);
}

// Brings the font controls in line with the preview button, which holds the font in force. Every
// font edit is written to that button, so showing the dialog again loses nothing.
void TSchalterDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    const QFont f = GradBtn1->font();
    // Each of these controls triggers a handler that writes to the preview button. Unblocked, the
    // first one set would rebuild the font from the others' old values and overwrite what is being
    // read here.
    const QSignalBlocker s1(BoldBtn), s2(ItalicBtn), s3(UnderlineBtn), s4(StrikeoutBtn), s5(cbFontName), s6(cbFontSize),
        s7(cbFontFX);
    BoldBtn->setChecked(f.bold());
    ItalicBtn->setChecked(f.italic());
    UnderlineBtn->setChecked(f.underline());
    StrikeoutBtn->setChecked(f.strikeOut());
    cbFontName->setCurrentFont(f);
    // pointSize is -1 for a font set in pixels; the pixel size is shown then.
    cbFontSize->setCurrentText(QString::number(f.pointSize() > 0 ? f.pointSize() : f.pixelSize()));
    FontColShape->SetColor(GradBtn1->FontColor());
    cbFontFX->setCurrentIndex(GradBtn1->TextStyle());
    // A square of half the group box's width, a quarter of that width in from the left and top:
    // 190 wide gives 95 x 95 at 47, 47.
    const int w = GB_LampenVorschau->width() / 2;
    Lampe->SetBounds(GB_LampenVorschau->width() / 4, GB_LampenVorschau->width() / 4, w, w);
}

// Shows the page of the chosen face and decides whether the previews blink. An index of -1 counts
// as face 0.
void TSchalterDlg::TypComboChange()
{
    const int flaeche = std::max(0, TypCombo->currentIndex());
    Seiten->setCurrentIndex(flaeche);
    // The gradient button's preview has no on and off picture to alternate between.
    if (flaeche == 1)
        VorschauTimer->stop();
    else
        VorschauTimer->start();
    ZeigeVorschau();
}

void TSchalterDlg::VorschauTimerTimer()
{
    VorschauStatus = !VorschauStatus;
    ZeigeVorschau();
}

// Redraws the previews of faces 0, 2 and 3 together, whichever page is open, all in the state
// given by VorschauStatus.
void TSchalterDlg::ZeigeVorschau()
{
    const auto zeigen = [](QLabel* Ziel, const QImage& Bild) {
        Ziel->setPixmap(QPixmap::fromImage(Bild));
    };
    const int typ = Typ->currentRow();
    const int farbe = Farbe->currentIndex();
    // Both lists report -1 while nothing is selected; the picture on show then stays.
    if (typ >= 0 && typ < SchalterTypAnzahl && farbe >= 0 && farbe < FarbeAnzahl) {
        // Turning before masking works because the transparent kinds have the key colour in all
        // four corners, so the new top-left pixel still names it.
        BM = SchalterBildGedreht(SchalterBild(TFarbe(farbe), TSchalterTyp(typ), VorschauStatus), Rotation);
        QImage bild = SchalterBildMaskiert(BM, SchalterArten[typ].Transparent);
        // The four large rockers are shown at half size, for example 50 x 72 for Wippe1's 100 x
        // 144. The test relies on Wippe1 to Wippe4 being consecutive in the enum.
        if (typ >= Wippe1 && typ <= Wippe4)
            bild = bild.scaled(bild.size() / 2, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        zeigen(Image1, bild);
    }
    // One flag is enough to mask both pictures, since the dialog has a single box for the two.
    const bool transparent = EinBitmap.Transparent || AusBitmap.Transparent;
    const TSchalterBitmap& eigen = VorschauStatus ? EinBitmap : AusBitmap;
    zeigen(Image2, SchalterBildMaskiert(eigen.Bild, transparent));
    Lampe->SetLedOn(VorschauStatus);
    Lampe->SetOuterBorderStyle(VorschauStatus ? iablsDown : iablsUp);
}

// One quarter turn left. Rotation counts clockwise quarter turns and stays in 0..3, so 0 wraps to
// 3.
void TSchalterDlg::BitBtn1Click()
{
    Rotation = Rotation == 0 ? 3 : Rotation - 1;
    ZeigeVorschau();
}

// One quarter turn right; 3 wraps to 0.
void TSchalterDlg::BitBtn2Click()
{
    Rotation = Rotation == 3 ? 0 : Rotation + 1;
    ZeigeVorschau();
}

// Returns false and keeps the old picture when the file can't be opened, exceeds the record's
// limit or is no readable BMP.
bool TSchalterDlg::BildLaden(int Tag, const QString& Datei)
{
    QFile f(Datei);
    // The size is checked before reading, so a file over 16 MiB (16 << 20 bytes) is never loaded
    // into memory.
    if (!f.open(QIODevice::ReadOnly) || f.size() > MaxSchalterBmpBytes)
        return false;
    TSchalterBitmap neu;
    if (!neu.SetzeBmp(f.readAll()))
        return false;
    // A new TSchalterBitmap starts opaque, so it takes over the present state of the box.
    neu.Transparent = cb_Transparent->isChecked();
    (Tag == 0 ? AusBitmap : EinBitmap) = neu;
    ZeigeVorschau();
    return true;
}

// Turns both pictures so on and off stay aligned; a missing one is skipped.
void TSchalterDlg::BitBtn5Click(int Tag)
{
    for (TSchalterBitmap* b : {&EinBitmap, &AusBitmap}) {
        if (b->Empty())
            continue;
        // The turn works on a copy of the bytes, so when it fails the picture stays as it was.
        QByteArray bytes = b->Bmp;
        if (bytes.isEmpty()) {
            // A drawn picture is turned as it is, then kept as BMP like a loaded one.
            b->Setze(SchalterBildGedreht(b->Bild, Tag == 0 ? 3 : 1));
            continue;
        }
        const bool ok = Tag == 0 ? RotateBitmap90(bytes) : TurnBitmap(bytes, 1);
        if (ok) {
            // The flag is kept across the reload of the picture.
            const bool t = b->Transparent;
            b->SetzeBmp(bytes);
            b->Transparent = t;
        }
    }
    // Sets both flags from the box again and redraws the preview.
    cb_TransparentClick();
}

void TSchalterDlg::cb_TransparentClick()
{
    EinBitmap.Transparent = cb_Transparent->isChecked();
    AusBitmap.Transparent = cb_Transparent->isChecked();
    ZeigeVorschau();
}

void TSchalterDlg::SE_RandChange()
{
    Lampe->SetOuterBorderDepth(SE_Rand->value());
    Lampe->SetBounds(Lampe->x(), Lampe->y(), 95, 60);
}

void TSchalterDlg::CB_FormChange()
{
    const int i = CB_Form->currentIndex();
    // Guards the table access against -1, the index for no selection.
    if (i >= 0 && i < 6)
        Lampe->SetLedClass(schalterDlgFormen[i]);
}

void TSchalterDlg::cbWinkelChange()
{
    // Row 1 (90°) gives 900, row 3 (270°) gives 2700.
    if (cbWinkel->currentIndex() >= 0)
        Lampe->SetAngle(cbWinkel->currentIndex() * 900);
}

// Sets the lamp controls from the preview lamp, the reverse of the three change handlers above.
void TSchalterDlg::SetFields()
{
    // Without the blocks each control would write back to the lamp while it is being read, and
    // SE_RandChange would also resize it.
    const QSignalBlocker s1(CB_Form), s2(cbWinkel), s3(SE_Rand);
    for (int i = 0; i < 6; ++i)
        if (schalterDlgFormen[i] == Lampe->LedClass())
            CB_Form->setCurrentIndex(i);
    switch (Lampe->Angle()) {
    // A quarter turn back is the same position as 270°, hence row 3. An angle outside the four
    // cases leaves the selection as it is.
    case -900:
        cbWinkel->setCurrentIndex(3);
        break;
    case 0:
        cbWinkel->setCurrentIndex(0);
        break;
    case 900:
        cbWinkel->setCurrentIndex(1);
        break;
    case 1800:
        cbWinkel->setCurrentIndex(2);
        break;
    default:
        break;
    }
    // The box holds 0..8. A depth of 12 shows as 8, but as the signal is blocked the lamp keeps 12
    // until the user changes the box.
    SE_Rand->setValue(Lampe->OuterBorderDepth());
    PlastikColShape->SetColor(Lampe->LedPlasticColor());
}

// Passes caption, direction and colours from the fields to the preview button. The text's
// highlight and shadow follow the begin and end colours. The font has its own path in
// fontGeaendert.
void TSchalterDlg::AktualisiereVorschau()
{
    GradBtn1->SetCaption(Text->text());
    GradBtn1->SetGradientStyle(cbVerlauf->currentIndex() != 0 ? gsVertical : gsHorizontal);
    GradBtn1->SetEndColor(bisColShape->Color());
    GradBtn1->SetTxtShadowClr(bisColShape->Color());
    GradBtn1->SetBeginColor(VonColShape->Color());
    GradBtn1->SetTxtHiliteClr(VonColShape->Color());
}

// Builds the font anew from all controls on any change and sets it on the preview button, from
// which Uebernehmen takes it.
void TSchalterDlg::fontGeaendert()
{
    QFont f = cbFontName->currentFont();
    bool ok = false;
    const int groesse = cbFontSize->currentText().toInt(&ok);
    // The size box is editable and reports each keystroke, so its text may be empty or unfinished.
    // Text that is no number, or lies outside 1..500, keeps the present point size, or uses 8 if
    // the font has none.
    if (ok && groesse > 0 && groesse <= 500)
        f.setPointSize(groesse);
    else
        f.setPointSize(GradBtn1->font().pointSize() > 0 ? GradBtn1->font().pointSize() : 8);
    f.setBold(BoldBtn->isChecked());
    f.setItalic(ItalicBtn->isChecked());
    f.setUnderline(UnderlineBtn->isChecked());
    f.setStrikeOut(StrikeoutBtn->isChecked());
    GradBtn1->setFont(f);
    GradBtn1->update();
}

// Lists the element's hotkeys in the shared property dialog, numbered from 1. Does nothing before
// Fuellen has set the list.
void TSchalterDlg::HotBtnClick()
{
    if (!HotKeyList)
        return;
    Default_Dlg->Caption = Translate(QStringLiteral("Hotkeys"));
    TPropSheet& s = Default_Dlg->PropScrollBox();
    const QString name = Translate(QStringLiteral("Hotkey"));
    // Passes the element's own hotkey objects, so this route does not go through Uebernehmen.
    for (size_t n = 0; n < HotKeyList->size(); ++n)
        s.AddHotKeyProp(name + QLatin1Char(' ') + QString::number(n + 1), (*HotKeyList)[n].get(), ActionStrings);
    Default_Dlg->ShowModal();
}

// Writes only the settings of the chosen face; edits made on the other pages are dropped. Hint,
// run-time flag and default state apply to every face.
void TSchalterDlg::Uebernehmen(TSchalter& E)
{
    E.RunTimeEditable = cb_Editierbar->isChecked();
    E.SetHint(HintEdit->text());
    // Limits -1 (no selection) to face 0; colour and kind below are limited the same way before
    // they are cast to their enums.
    const int flaeche = std::clamp(TypCombo->currentIndex(), 0, 3);
    E.SchalterTyp = int16_t(flaeche);
    switch (flaeche) {
    case 0: {
        E.GButton->hide();
        E.Lampe->hide();
        const int farbe = std::clamp(Farbe->currentIndex(), 0, FarbeAnzahl - 1);
        const int typ = std::clamp(Typ->currentRow(), 0, SchalterTypAnzahl - 1);
        E.setFarbe(TFarbe(farbe));
        E.setTyp(TSchalterTyp(typ));
        E.Rotation = Rotation;
        // Unlike the first call, this one runs with the new kind and rotation already in place.
        E.setFarbe(E.FFarbe);
        break;
    }
    case 1: {
        TGradBtn& b = *E.GButton;
        b.SetCaption(Text->text());
        // Designed colours with the button up; the state below sets it down again when on.
        b.SetDown(false);
        b.SetBeginColor(VonColShape->Color());
        b.SetEndColor(bisColShape->Color());
        b.SetTxtHiliteClr(b.BeginColor());
        b.SetTxtShadowClr(b.EndColor());
        b.SetGradientStyle(cbVerlauf->currentIndex() != 0 ? gsVertical : gsHorizontal);
        // Style, font and font colour come from the preview button, where their handlers keep the
        // current values; caption and colours come straight from the fields.
        b.SetTextStyle(GradBtn1->TextStyle());
        b.setFont(GradBtn1->font());
        b.SetFontColor(GradBtn1->FontColor());
        b.SetDown(E.FEingeschaltet);
        break;
    }
    case 2:
        // Copies the BMP bytes and the decoded picture together, so the two stay in step.
        E.EinBitmap = EinBitmap;
        E.AusBitmap = AusBitmap;
        E.SetTransparent(cb_Transparent->isChecked());
        break;
    case 3:
        E.Lampe->SetLedPlasticColor(Lampe->LedPlasticColor());
        E.Lampe->SetLedClass(Lampe->LedClass());
        E.Lampe->SetAngle(Lampe->Angle());
        E.Lampe->SetOuterBorderDepth(Lampe->OuterBorderDepth());
        E.Lampe->SetOuterBorderStyle(Lampe->OuterBorderStyle());
        E.Lampe->SetLedOn(E.FEingeschaltet);
        break;
    }
    // Called with the value already stored above, so that the button and the lamp are shown or
    // hidden to match the face.
    E.SetSchalterTyp(E.SchalterTyp);
    // The button is off for push buttons, as Fuellen disables the choice, so their default is
    // written as off.
    E.Default = RB_DefOn->isChecked();
    // Inverted twice, so the face just set up shows the state.
    E.setStatus(!E.Default);
    // The switch ends in its default state, whatever it was before. The call above made sure this
    // one is a real change, even if the state already matched.
    E.setStatus(E.Default);
    E.update();
}
