// The text input and text display components with their front-panel elements: bound by the
// element class they name, the input's output follows what the operator confirms, the display
// is handed only changed texts.

#include "components/logic/strfront.h"

#include "../../components/logic/schaltkreis_testhelper.h"
#include "components/logic/strtext.h"
#include "core/textelement.h"
#include "panel/bedienbauteil.h"
#include "panel/design.h"
#include "panel/elementklassen.h"
#include "panel/elements/eingabefeld.h"
#include "panel/fp_element.h"

#include <QLineEdit>
#include <gtest/gtest.h>

namespace {

// The smallest elements that speak what the components ask.
class StrEingabeProbe : public TFP_Element, public TTextEingabeElement {
public:
    explicit StrEingabeProbe(TDesign* D) : TFP_Element(D) {}
    QString Wert() const override { return fWert; }
    void SetOnSetWert(std::function<void()> Handler) override { fHandler = std::move(Handler); }
    void ButtonClick() override
    {
        fWert = Eingabe;
        if (fHandler)
            fHandler();
    }
    QString Eingabe; // what stands in the edit box
    QString fWert;
    std::function<void()> fHandler;
};

class StrAnzeigeProbe : public TFP_Element, public TTextAnzeigeElement {
public:
    explicit StrAnzeigeProbe(TDesign* D) : TFP_Element(D) {}
    const QString& UserText() const override { return fText; }
    void setUserText(const QString& Text) override
    {
        fText = Text;
        ++Aufrufe;
    }
    QString fText;
    int Aufrufe = 0;
};

void strfrontRegistrieren()
{
    // Where the panel's own element classes are not there, the probes stand in under their names.
    ElementKlassen().Register(QStringLiteral("TFP_Str_Edit"),
                              [](TDesign* D) -> TFP_Element* { return new StrEingabeProbe(D); });
    ElementKlassen().Register(QStringLiteral("TTDisplay"),
                              [](TDesign* D) -> TFP_Element* { return new StrAnzeigeProbe(D); });
}

class StrFront : public ::testing::Test {
protected:
    static void SetUpTestSuite() { strfrontRegistrieren(); }
    TDesign flaeche;
    Schaltkreis s;
};

TEST_F(StrFront, ElementsComeFromTheClassesTheComponentsName)
{
    TBTStrEdit& edit = s.Neu<TBTStrEdit>();
    TBTStrDisplay& anzeige = s.Neu<TBTStrDisplay>();
    ASSERT_NE(FrontElementEinrichten(edit, flaeche), nullptr);
    ASSERT_NE(FrontElementEinrichten(anzeige, flaeche), nullptr);
    EXPECT_NE(edit.Element(), nullptr);
    EXPECT_NE(anzeige.Element(), nullptr);
    FrontElementEntfernen(edit);
    FrontElementEntfernen(anzeige);
    EXPECT_EQ(edit.Element(), nullptr);
    EXPECT_EQ(anzeige.Element(), nullptr);
}

TEST_F(StrFront, InputTakesTheConfirmedText)
{
    TBTStrEdit& edit = s.Neu<TBTStrEdit>();
    auto* el = new StrEingabeProbe(&flaeche);
    edit.SetFrontplattenPointer(el);
    el->Eingabe = QStringLiteral("Start");
    s.Start(); // Reset confirms what stands in the box
    EXPECT_EQ(edit.A_Pin[0]->StringValue(), QStringLiteral("Start"));
    el->Eingabe = QStringLiteral("weiter");
    s.Pass();
    EXPECT_EQ(edit.A_Pin[0]->StringValue(), QStringLiteral("Start")); // no pass of its own
    el->ButtonClick();
    EXPECT_EQ(edit.A_Pin[0]->StringValue(), QStringLiteral("weiter"));
    s.Stop();
    edit.SetFrontplattenPointer(nullptr);
    EXPECT_FALSE(el->fHandler); // unbound: the element no longer calls the component
    delete el;
}

// The panel's own text input: the start of a run publishes its field, a browser's text reaches
// the output once.
TEST_F(StrFront, InputFollowsThePanelsTextField)
{
    TBTStrEdit& edit = s.Neu<TBTStrEdit>();
    auto* el = new TFP_Str_Edit(&flaeche);
    edit.SetFrontplattenPointer(el);
    ASSERT_EQ(edit.Element(), static_cast<TTextEingabeElement*>(el));
    el->Edit->setText(QStringLiteral("Start"));
    s.Start();
    EXPECT_EQ(edit.A_Pin[0]->StringValue(), QStringLiteral("Start"));
    el->OnWebSubmit(QStringLiteral("vom Netz"));
    EXPECT_EQ(edit.A_Pin[0]->StringValue(), QStringLiteral("vom Netz"));
    s.Stop();
    edit.SetFrontplattenPointer(nullptr);
    EXPECT_FALSE(el->fOnSetWert);
    delete el;
}

TEST_F(StrFront, DisplayIsHandedOnlyChangedTexts)
{
    TBT_Str_Fest& quelle = s.Neu<TBT_Str_Fest>();
    TBTStrDisplay& anzeige = s.Neu<TBTStrDisplay>();
    auto* el = new StrAnzeigeProbe(&flaeche);
    anzeige.SetFrontplattenPointer(el);
    Schaltkreis::Verbinde(quelle, 0, anzeige, 0);
    quelle.Konstante = QStringLiteral("Hallo");
    s.Start();
    EXPECT_EQ(el->UserText(), QStringLiteral("$String")); // until the first pass
    EXPECT_EQ(el->Aufrufe, 1);
    for (int i = 0; i < 5; ++i)
        s.Pass();
    EXPECT_EQ(el->UserText(), QStringLiteral("Hallo"));
    EXPECT_EQ(el->Aufrufe, 2);
    quelle.A_Pin[0]->SetStringValue(QStringLiteral("neu"));
    s.Pass();
    s.Pass();
    EXPECT_EQ(el->UserText(), QStringLiteral("neu"));
    EXPECT_EQ(el->Aufrufe, 3);
    s.Stop();
    anzeige.SetFrontplattenPointer(nullptr);
    delete el;
}

} // namespace
