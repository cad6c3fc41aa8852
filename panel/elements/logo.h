#pragma once
// The picture element: a picture file (BMP, GIF, JPEG or PNG) stretched over the interior, or a
// crossed 40 x 40 placeholder while the file is missing or unreadable. The picture is scaled once
// per interior size and kept.

#include "panel/elements/beschriftung.h"

#include <QImage>
#include <QString>

class TLogo : public TDekorElement {
    Q_OBJECT
public:
    // What a stand-alone program must carry along for this one.
    void BenoetigteDateien(TBenoetigteDateien& D) const override;
    // A picture file larger than this on either side, or one that decodes to more than
    // MaxBildMB megabytes, is not loaded: no element shows more.
    static constexpr int MaxBildSeite = 8192;
    static constexpr int MaxBildMB = 128;

    explicit TLogo(QWidget* AOwner = nullptr);

    void Paint(QPainter& Canvas) override;
    void WriteToStream(TWriter& w) override;
    void ReadFromStream(TReader& r, uint8_t Version) override;
    int32_t ShowDlg() override;
    void ShowPanelDlg() override;

    // Resolves BitmapDatei through the data folders and loads it; the placeholder, and the
    // element sized to it, when that fails.
    void LadeBitmap();
    // The element's size for the picture shown 1:1: the picture plus the frame on each side.
    void GroesseZumBild();
    const QImage& Bild() const { return fBild; }
    bool Platzhalter() const { return fPlatzhalter; }
    // Times the picture was scaled for the interior.
    uint32_t Skalierungen() const { return fSkalierungen; }

    QString BitmapDatei;

private:
    void platzhalterZeigen();

    QImage fBild;
    bool fPlatzhalter = true;
    QImage fSkaliert;
    uint32_t fSkalierungen = 0;
};
