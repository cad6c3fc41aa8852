#include "panel/bildtakt.h"

#include "panel/fp_element.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace {

// Counts its refreshes and its paints.
class BtElement : public TFP_Element {
public:
    using TFP_Element::TFP_Element;
    int Aufgefrischt = 0;
    int Gemalt = 0;

protected:
    void BildAuffrischen() override
    {
        ++Aufgefrischt;
        TFP_Element::BildAuffrischen();
    }
    void paintEvent(QPaintEvent* e) override
    {
        ++Gemalt;
        TFP_Element::paintEvent(e);
    }
};

// Only the repaint requests Qt posted, no timer: what the frame clock holds stays held.
void btAngefragtes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest); }

TEST(BildTakt, ValuesOfManyPassesReachThePictureOnceAFrame)
{
    BtElement e;
    for (int pass = 0; pass < 1000; ++pass)
        e.BildAnfordern();
    EXPECT_TRUE(e.BildAngefordert());
    EXPECT_EQ(e.Aufgefrischt, 0) << "nothing in the pass";
    TBildTakt::Instanz().Jetzt();
    EXPECT_EQ(e.Aufgefrischt, 1);
    EXPECT_FALSE(e.BildAngefordert());
    TBildTakt::Instanz().Jetzt();
    EXPECT_EQ(e.Aufgefrischt, 1) << "no new value: no refresh";
    e.BildAnfordern();
    TBildTakt::Instanz().Jetzt();
    EXPECT_EQ(e.Aufgefrischt, 2);

    // An element that goes while it waits is left out.
    auto weg = std::make_unique<BtElement>();
    weg->BildAnfordern();
    weg.reset();
    TBildTakt::Instanz().Jetzt();
}

TEST(BildTakt, APacedWindowPaintsOnTheTickOnly)
{
    QWidget fenster;
    fenster.resize(200, 100);
    auto* a = new BtElement(&fenster);
    auto* b = new BtElement(&fenster);
    a->setGeometry(0, 0, 90, 90);
    b->setGeometry(100, 0, 90, 90);
    TBildTakt::Instanz().Takten(fenster);
    fenster.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&fenster));
    TBildTakt::Instanz().Jetzt();
    a->Gemalt = b->Gemalt = 0;

    // Repaints asked for between two ticks wait for the tick and are painted there together.
    for (int i = 0; i < 50; ++i) {
        a->update();
        b->update(QRect(0, 0, 10, 10));
        btAngefragtes();
    }
    EXPECT_EQ(a->Gemalt, 0);
    EXPECT_EQ(b->Gemalt, 0);
    const uint64_t takte = TBildTakt::Instanz().Takte();
    TBildTakt::Instanz().Jetzt();
    EXPECT_EQ(TBildTakt::Instanz().Takte(), takte + 1);
    EXPECT_EQ(a->Gemalt, 1);
    EXPECT_EQ(b->Gemalt, 1);

    // A value given to an element is painted in the same tick that refreshes it.
    a->BildAnfordern();
    btAngefragtes();
    EXPECT_EQ(a->Gemalt, 1);
    TBildTakt::Instanz().Jetzt();
    EXPECT_EQ(a->Aufgefrischt, 1);
    EXPECT_EQ(a->Gemalt, 2);
}

} // namespace
