/*
 * Tests the dialog for the frame and background of a panel, with its live preview. Changes to the
 * widgets take effect in VorschauPanel at once, so the tests set a control and read the preview or
 * the colour fields directly, without running the dialog modally. Only the colour chooser opens a
 * modal dialog, which is answered by a handler registered beforehand. Colours can follow the
 * global FrontplattenFarbe or be chosen individually, separately for panel and background.
 */
#include "hardware/ui/paneldlg.h"

#include "prop_testsupport.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

namespace {

class PanelDlgTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { PropTestEnsureApp(); }
    // Lives around the dialog of each test: built before it and destroyed after it.
    PropTestState state;
};

TEST_F(PanelDlgTest, TransparentHidesThePreviewAndDisablesEverySetting)
{
    TPanelDlg dlg;
    // The controls that lose their meaning without a frame or background. A new setting belongs in
    // this list too, to have its enabling checked in both directions.
    const std::vector<QWidget*> settings = {dlg.GroupBox1, dlg.GroupBox2, dlg.GroupBox3, dlg.GroupBox4,
                                            dlg.se_Border, dlg.cb_Outer, dlg.cb_Inner, dlg.se_Bevel,
                                            dlg.rb_Individuell, dlg.rb_Anpassen, dlg.rb_BK_Individuell,
                                            dlg.rb_BK_Anpassen, dlg.ColorShape, dlg.BK_Shape};
    dlg.cb_Transparent->setChecked(true);
    EXPECT_TRUE(dlg.VorschauPanel->isHidden());
    for (QWidget* w : settings)
        EXPECT_FALSE(w->isEnabled()) << w->metaObject()->className();
    // The check box itself and both buttons must stay usable, or the choice could be neither
    // undone nor confirmed.
    EXPECT_TRUE(dlg.cb_Transparent->isEnabled());
    EXPECT_TRUE(dlg.OKBtn->isEnabled());
    EXPECT_TRUE(dlg.CancelBtn->isEnabled());

    dlg.cb_Transparent->setChecked(false);
    EXPECT_FALSE(dlg.VorschauPanel->isHidden());
    for (QWidget* w : settings)
        EXPECT_TRUE(w->isEnabled()) << w->metaObject()->className();
}

TEST_F(PanelDlgTest, PanelColourChoiceSetsTheColourFieldAtOnce)
{
    const QRgb saved = FrontplattenFarbe;
    // A colour unlike the red and blue set below, so that taking it over is visible. The global is
    // put back at the end of the test.
    FrontplattenFarbe = qRgb(236, 233, 216);
    TPanelDlg dlg;
    dlg.ColorShape->SetColor(qRgb(255, 0, 0));
    dlg.rb_Individuell->setChecked(true);
    dlg.BK_Shape->SetColor(qRgb(0, 0, 255));
    dlg.rb_BK_Individuell->setChecked(true);

    // Choosing the panel's colour replaces the red at once in the field and in the preview,
    // without a click on the field.
    dlg.rb_Anpassen->setChecked(true);
    EXPECT_EQ(dlg.ColorShape->Color(), FrontplattenFarbe);
    EXPECT_EQ(dlg.VorschauPanel->PanelColor, FrontplattenFarbe);
    EXPECT_EQ(dlg.BK_Shape->Color(), qRgb(0, 0, 255)); // the background is a choice of its own
    // Back to an own colour: the field keeps the panel's colour until it is clicked.
    dlg.rb_Individuell->setChecked(true);
    EXPECT_EQ(dlg.ColorShape->Color(), FrontplattenFarbe);

    dlg.rb_BK_Anpassen->setChecked(true);
    EXPECT_EQ(dlg.BK_Shape->Color(), FrontplattenFarbe);
    EXPECT_EQ(dlg.VorschauPanel->ShapeColor, FrontplattenFarbe);
    FrontplattenFarbe = saved;
}

TEST_F(PanelDlgTest, ColourFieldClickSelectsItsRadioButtonEvenWhenTheColourDialogIsCancelled)
{
    TPanelDlg dlg;
    dlg.ColorShape->SetColor(qRgb(1, 2, 3));
    dlg.rb_Anpassen->setChecked(true);
    // Read after rb_Anpassen was chosen, so this is the panel's colour and no longer (1, 2, 3).
    const QRgb before = dlg.ColorShape->Color();
    PropTestWhenModal<QColorDialog>([](QColorDialog* c) {
        c->setCurrentColor(Qt::green);
        c->reject();
    });
    // Called directly in place of a mouse click. It blocks in the colour dialog until the handler
    // has closed it.
    dlg.ColorShapeMouseUp();
    // The radio button switches even though the dialog was cancelled; only the colour depends on
    // accepting.
    EXPECT_TRUE(dlg.rb_Individuell->isChecked());
    EXPECT_EQ(dlg.ColorShape->Color(), before);

    PropTestWhenModal<QColorDialog>([](QColorDialog* c) {
        c->setCurrentColor(QColor(10, 20, 30));
        c->accept();
    });
    dlg.BK_ShapeMouseUp();
    EXPECT_TRUE(dlg.rb_BK_Individuell->isChecked());
    // An accepted colour goes to the field and to the preview's ShapeColor.
    EXPECT_EQ(dlg.BK_Shape->Color(), qRgb(10, 20, 30));
    EXPECT_EQ(dlg.VorschauPanel->ShapeColor, qRgb(10, 20, 30));
}

TEST_F(PanelDlgTest, PreviewFollowsTheSettings)
{
    TPanelDlg dlg;
    // The list index is used as the bevel number: 0 none, 1 lowered, 2 raised. Outer and inner get
    // different values so that a mix-up would show.
    dlg.cb_Outer->setCurrentIndex(2);
    dlg.cb_Inner->setCurrentIndex(1);
    dlg.se_Bevel->setValue(3);
    dlg.se_Border->setValue(4);
    EXPECT_EQ(dlg.VorschauPanel->BevelOuter, 2);
    EXPECT_EQ(dlg.VorschauPanel->BevelInner, 1);
    EXPECT_EQ(dlg.VorschauPanel->BevelWidth, 3);
    EXPECT_EQ(dlg.VorschauPanel->BorderWidth, 4);
    // Wider bevels and borders are drawn within the preview and do not make it grow.
    EXPECT_EQ(dlg.VorschauPanel->size(), QSize(121, 49));
    // Grabbing forces the preview to paint itself with these settings.
    EXPECT_FALSE(dlg.VorschauPanel->grab().isNull());
}

TEST_F(PanelDlgTest, CaptionsAndBevelItemsInEveryLanguage)
{
    struct Case {
        uint8_t language;
        const char* title;
        const char* transparent;
        // In the order of the list indexes, since the index is what the preview receives.
        QStringList bevels;
        const char* cancel;
    };
    const Case cases[] = {
        {0, "Rahmen & Hintergrund", "&transparent (Rahmen unsichtbar)",
         {QStringLiteral("Kein"), QStringLiteral("Vertiefung"), QStringLiteral("Erhöhung")}, "&Abbrechen"},
        {1, "Frame & Background", "transparent (invisible frame)",
         {QStringLiteral("None"), QStringLiteral("Lowered"), QStringLiteral("Raised")}, "&Cancel"},
        {2, "Cadre & Fond", "&transparent",
         {QStringLiteral("Aucun"), QStringLiteral("Enfoncé"), QStringLiteral("Surélevé")}, "&Annuler"},
    };
    for (const Case& c : cases) {
        // Stacked on the state of the fixture for one pass; the dialog declared after it is
        // destroyed first.
        PropTestState language(c.language);
        TPanelDlg dlg;
        EXPECT_EQ(dlg.windowTitle(), QString::fromUtf8(c.title));
        EXPECT_EQ(dlg.cb_Transparent->text(), QString::fromUtf8(c.transparent));
        EXPECT_EQ(dlg.CancelBtn->text(), QString::fromUtf8(c.cancel));
        // Both lists must offer the same three entries in the same order.
        for (QComboBox* cb : {dlg.cb_Outer, dlg.cb_Inner}) {
            // Stops the test on a wrong count before the items are compared one by one.
            ASSERT_EQ(cb->count(), 3);
            for (int i = 0; i < 3; ++i)
                EXPECT_EQ(cb->itemText(i), c.bevels[i]);
        }
    }
}

} // namespace
