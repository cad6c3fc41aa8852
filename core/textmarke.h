#pragma once
// A free text on a circuit sheet, for comments. It has no pins and takes no part in a run; the
// sheet makes one in its text mode and redraws it when it asks (OnNeuZeichnen).

#include "core/bauteil.h"

#include <QFont>
#include <QRgb>
#include <cstdint>
#include <functional>

class TText : public TBauteil {
public:
    using TNeuZeichnenEvent = std::function<void(TText* Sender)>;

    TText();
    ~TText() override;

    void Paint(QPainter& aCanvas) override;
    bool angeklickt(QPoint p, const QTransform& Abbildung) const override;
    QPoint* MausAufAnschluss(QPoint P, const QTransform& Abbildung) override;
    void verschieben(QPoint delta) override;
    TRect MaxRect() const override;
    int32_t ShowDlg() override;
    QString HintText() const override;
    void WriteToStream(TWriter& w) override;
    void ReadFromStream(TReader& r, uint8_t Version) override;

    QString Beschriftung = QStringLiteral("Text");
    int16_t TWidth = 200;  // size of the last paint, board units
    int16_t THeight = 200;
    TNeuZeichnenEvent OnNeuZeichnen;
    // The label's font: family and style here; its height and colour as the record keeps them.
    QFont Font;
    int16_t FontHeight; // negative: character height; positive: cell height (board units)
    QRgb FontColor = qRgb(0, 0, 0);

    static constexpr int MaxTextLaenge = 190;   // what the dialog takes
    static constexpr int MaxNamenLaenge = 31;   // font name in the record
    static constexpr int AlteTextLaenge = 50;   // text of records before version 47
};
