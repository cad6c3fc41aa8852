#pragma once
// The web lines the list elements share (the settings-file list, the selection list, the numeric
// and text inputs): the element's picture with one click area over it, and the detail form that
// lets a browser choose an entry. Every text is escaped and every attribute quoted.

#include <QRgb>
#include <QString>
#include <QStringList>
#include <cstdint>

class TFP_Element;

// Saves the element's picture, then the image, its map and the area of action 1 over the whole
// element, with the hint as alternative text.
void ListenWebBild(TFP_Element& E, QStringList& WebContent);

struct TListenWebForm {
    int32_t Breite = 0;      // of the selection field, in pixels
    QRgb Schrift = 0;
    QRgb Grund = 0;
    bool FormBlank = false;  // the form line ends in a blank
    bool MitWert = false;    // the select tag carries Wert as its value attribute
    QString Wert;
    const QStringList* Eintraege = nullptr;
    int32_t Gewaehlt = -1;
};

// The detail page: caption, the form with the selection field named after this client, panel and
// control, one option per entry (its index as value), the submit button, the end of the form.
void ListenWebFormular(TFP_Element& E, QStringList& WebContent, const TListenWebForm& F);
