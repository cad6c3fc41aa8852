#pragma once
// What a component asks of the front-panel element it owns. The element classes live in the
// front-panel layer and implement this; the component only holds the pointer the main window
// gives it when it binds the two.

#include <QString>

struct TBenoetigteDateien;

class TFrontElement {
public:
    virtual ~TFrontElement() = default;
    // The element's hint, appended to the component's hint text.
    virtual QString Hint() const = 0;
    // Adds the files a stand-alone program needs for this element (core/benoetigtedateien.h);
    // most need none.
    virtual void BenoetigteDateien(TBenoetigteDateien& D) const { (void)D; }
};
