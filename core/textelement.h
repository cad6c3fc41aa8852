#pragma once
// What the text input and text display components ask of their front-panel elements. The
// element classes of the panel layer implement these beside TFrontElement; the component finds
// them on the element the main window binds to it.

#include <QString>
#include <functional>

class TTextEingabeElement {
public:
    virtual ~TTextEingabeElement() = default;
    // The text the operator last confirmed.
    virtual QString Wert() const = 0;
    // Called on the user-interface thread whenever the operator confirms a text.
    virtual void SetOnSetWert(std::function<void()> Handler) = 0;
    // Confirms the text that stands in the edit box, as the operator's button does.
    virtual void ButtonClick() = 0;
};

class TTextAnzeigeElement {
public:
    virtual ~TTextAnzeigeElement() = default;
    virtual const QString& UserText() const = 0;
    // Shows the text; redraws the whole element.
    virtual void setUserText(const QString& Text) = 0;
};
