#include "hardware/ui/scrollboxex.h"

#include <QScrollBar>

TScrollBoxEx::TScrollBoxEx(QWidget* owner)
    : QScrollArea(owner)
{
    verbinde(horizontalScrollBar(), true);
    verbinde(verticalScrollBar(), false);
}

void TScrollBoxEx::melde(uint16_t code, bool horz)
{
    if (OnScroll)
        OnScroll(this, code, horz);
}

void TScrollBoxEx::verbinde(QScrollBar* leiste, bool horz)
{
    const int i = horz ? 0 : 1;
    // An action moves the bar's position first and its value afterwards; the area scrolls on
    // the value, so the event waits for it. An action at the end of the range changes nothing
    // and is reported at once.
    connect(leiste, &QAbstractSlider::actionTriggered, this, [this, leiste, horz, i](int action) {
        uint16_t code;
        switch (action) {
        case QAbstractSlider::SliderSingleStepSub: code = SB_LINEUP; break;
        case QAbstractSlider::SliderSingleStepAdd: code = SB_LINEDOWN; break;
        case QAbstractSlider::SliderPageStepSub: code = SB_PAGEUP; break;
        case QAbstractSlider::SliderPageStepAdd: code = SB_PAGEDOWN; break;
        case QAbstractSlider::SliderToMinimum: code = SB_TOP; break;
        case QAbstractSlider::SliderToMaximum: code = SB_BOTTOM; break;
        case QAbstractSlider::SliderMove: code = SB_THUMBTRACK; break;
        default: return;
        }
        if (leiste->sliderPosition() == leiste->value())
            melde(code, horz);
        else
            fWartenderCode[i] = code;
    });
    // Connected after the area's own handler, so the contents have moved when this runs.
    connect(leiste, &QAbstractSlider::valueChanged, this, [this, horz, i](int) {
        const int code = fWartenderCode[i];
        if (code < 0)
            return; // moved by the program, not by the user
        fWartenderCode[i] = -1;
        melde(uint16_t(code), horz);
    });
    connect(leiste, &QAbstractSlider::sliderReleased, this, [this, horz] {
        melde(SB_THUMBPOSITION, horz);
        melde(SB_ENDSCROLL, horz);
    });
}
