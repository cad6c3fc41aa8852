#pragma once
// The scroll box of the circuit sheet, the palette, the property sheet and the front panel: an
// ordinary scroll area that also reports every scroll action, after it has scrolled.

#include <QScrollArea>
#include <cstdint>
#include <functional>

class QScrollBar;

class TScrollBoxEx : public QScrollArea {
public:
    // Code is the scroll code of the scroll messages the handlers were written against.
    using TScrollNotifyEvent = std::function<void(TScrollBoxEx* Sender, uint16_t Code, bool Horz)>;

    enum : uint16_t {
        SB_LINEUP = 0, SB_LINEDOWN = 1, SB_PAGEUP = 2, SB_PAGEDOWN = 3, SB_THUMBPOSITION = 4,
        SB_THUMBTRACK = 5, SB_TOP = 6, SB_BOTTOM = 7, SB_ENDSCROLL = 8
    };

    explicit TScrollBoxEx(QWidget* owner = nullptr);

    TScrollNotifyEvent OnScroll;
    bool SmoothScrolling = true; // stored only

private:
    void verbinde(QScrollBar* leiste, bool horz);
    void melde(uint16_t code, bool horz);

    int fWartenderCode[2] = {-1, -1}; // per bar: an action whose scroll is still to come
};
