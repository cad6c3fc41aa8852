/*
 * Checks that a scroll box reports scroll actions on either bar to its OnScroll handler, and only
 * once the contents have moved. The fixture shows a 100 by 100 box over a 1000 by 1000 child and
 * records each event in meldungen. The test then triggers actions on the bars and compares the
 * record.
 */
#include "hardware/ui/scrollboxex.h"

#include <QApplication>
#include <QScrollBar>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

QApplication& scrollboxexApp()
{
    // QApplication takes argc by reference and needs it and argv for its whole life, hence the
    // statics.
    static int argc = 1;
    static char name[] = "test_core_ui";
    static char* argv[] = {name, nullptr};
    static QApplication* app = qobject_cast<QApplication*>(QCoreApplication::instance())
                                   ? qobject_cast<QApplication*>(QCoreApplication::instance())
                                   : new QApplication(argc, argv);
    return *app;
}

struct ScrollBoxMeldung {
    uint16_t code;
    bool horz;
    int wert; // the bar's value when the event came
};

class ScrollBoxEx : public ::testing::Test {
protected:
    void SetUp() override
    {
        scrollboxexApp();
        boxPtr = std::make_unique<TScrollBoxEx>();
        TScrollBoxEx& box = *boxPtr;
        box.resize(100, 100);
        auto* inhalt = new QWidget;
        inhalt->resize(1000, 1000);
        box.setWidget(inhalt);
        box.show();
        box.OnScroll = [this, &box](TScrollBoxEx* s, uint16_t code, bool horz) {
            EXPECT_EQ(s, &box);
            QScrollBar* leiste = horz ? box.horizontalScrollBar() : box.verticalScrollBar();
            meldungen.push_back({code, horz, leiste->value()});
            // The child sits at the negated bar values, so a bar at 50 puts it at -50. Checked
            // inside the handler, this shows that the contents moved before the event came.
            EXPECT_EQ(box.widget()->pos(), QPoint(-box.horizontalScrollBar()->value(),
                                                  -box.verticalScrollBar()->value()));
        };
    }
    std::unique_ptr<TScrollBoxEx> boxPtr; // made once the application exists
    std::vector<ScrollBoxMeldung> meldungen;
};

TEST_F(ScrollBoxEx, ReportsActionsAfterScrolling)
{
    TScrollBoxEx& box = *boxPtr;
    EXPECT_TRUE(box.SmoothScrolling);
    QScrollBar* v = box.verticalScrollBar();
    v->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    box.horizontalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepAdd);
    v->triggerAction(QAbstractSlider::SliderToMinimum);
    v->triggerAction(QAbstractSlider::SliderPageStepSub); // already at the top: still reported
    ASSERT_EQ(meldungen.size(), 4u);
    EXPECT_EQ(meldungen[0].code, TScrollBoxEx::SB_LINEDOWN);
    EXPECT_FALSE(meldungen[0].horz);
    EXPECT_GT(meldungen[0].wert, 0);
    // The codes are shared by both bars: a page to the right arrives as SB_PAGEDOWN, and horz
    // alone tells the bars apart.
    EXPECT_EQ(meldungen[1].code, TScrollBoxEx::SB_PAGEDOWN);
    EXPECT_TRUE(meldungen[1].horz);
    EXPECT_EQ(meldungen[2].code, TScrollBoxEx::SB_TOP);
    EXPECT_EQ(meldungen[2].wert, 0);
    EXPECT_EQ(meldungen[3].code, TScrollBoxEx::SB_PAGEUP);

    v->setValue(50); // moved by the program: no event
    EXPECT_EQ(meldungen.size(), 4u);
}

} // namespace
