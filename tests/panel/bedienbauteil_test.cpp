/*
 * Checks how a component gets its element on the panel, using a small component that names
 * TTestElement as its element class. FrontElementEinrichten creates the element, enters it in the
 * surface's list and links both sides; FrontElementEntfernen undoes all of it. The other tests
 * cover language texts and the check of pin counts.
 */
#include "core/bauteilhilfen.h"
#include "panel/bedienbauteil.h"

#include "core/grundbt.h"
#include "core/klassenregister.h"
#include "panel_testsupport.h"

namespace {

// A component that owns a test element.
class BedienTestBauteil : public TBTFront {
public:
    BedienTestBauteil()
    {
        SetEingangsAnz(1);
        FrontplattenTyp = QStringLiteral("TTestElement");
        Praefix = QStringLiteral("TB");
        // Prefix and number together become the element's name, TB7.
        setPRIndex(7);
    }
};

TEST(BedienBauteil, BindsBothWaysAndRemoves)
{
    PanelGlobals globals;
    TDesign flaeche;
    BedienTestBauteil b;
    TFP_Element* el = FrontElementEinrichten(b, flaeche);
    ASSERT_NE(el, nullptr);
    EXPECT_NE(dynamic_cast<TTestElement*>(el), nullptr);
    EXPECT_EQ(el->Bezeichner, QStringLiteral("TB7"));
    EXPECT_EQ(el->Designer, &flaeche);
    EXPECT_EQ(el->Bauteil, &b);
    EXPECT_EQ(b.FrontplattenPointer(), el);
    ASSERT_EQ(flaeche.Liste.size(), 1u);
    EXPECT_EQ(flaeche.Liste.back()->Komponente, el);

    // Removal has to clear the component's pointer as well as the list entry, or the component
    // would keep pointing at an element that is gone.
    FrontElementEntfernen(b);
    EXPECT_EQ(b.FrontplattenPointer(), nullptr);
    EXPECT_TRUE(flaeche.Liste.empty());
    FrontElementEntfernen(b); // nothing left: nothing happens
}

TEST(BedienBauteil, NoElementClassOrAnUnknownOne)
{
    PanelGlobals globals;
    TDesign flaeche;
    BedienTestBauteil b;
    // An empty class name means the component has no element and gives null; an unknown name
    // throws and must leave neither a list entry nor a pointer behind.
    b.FrontplattenTyp.clear();
    EXPECT_EQ(FrontElementEinrichten(b, flaeche), nullptr);
    b.FrontplattenTyp = QStringLiteral("TGibtEsNicht");
    EXPECT_THROW(FrontElementEinrichten(b, flaeche), EClassNotFound);
    EXPECT_TRUE(flaeche.Liste.empty());
    EXPECT_EQ(b.FrontplattenPointer(), nullptr);
}

TEST(BedienBauteil, TextsAndPinCounts)
{
    PanelGlobals globals;
    const char* const erwartet[] = {"Taster", "Push button", "Bouton-poussoir"};
    for (uint8_t spr = 0; spr < 3; ++spr) {
        SprachIndex = spr;
        EXPECT_EQ(SprachText("Taster", "Push button", "Bouton-poussoir"), QString::fromUtf8(erwartet[spr]));
    }
    BedienTestBauteil b;
    EXPECT_NO_THROW(PinAnzahlPruefen(b, 1, 0));
    // The component has one input, so asking for two throws.
    EXPECT_THROW(PinAnzahlPruefen(b, 2, 0), EReadError);
    b.SetAusgangsAnz(3);
    EXPECT_THROW(PinAnzahlPruefen(b, 1, 0), EReadError);
    // Three outputs fail against an expected 0, but the fourth argument, 3, makes them acceptable.
    EXPECT_NO_THROW(PinAnzahlPruefen(b, 1, 0, 3));
}

} // namespace
