#pragma once
// The picture projector: one picture out of an ordered list of picture files (its tray),
// selected by number by the projector component; 0 shows none. The element keeps the height
// and takes the width from the picture's aspect ratio. Pictures are decoded off the
// user-interface thread (TBildLader); animated GIFs move once a projector component has
// switched animation on.

#include "panel/fp_element.h"

#include <QPointer>
#include <QStringList>
#include <cstdint>

class QLabel;
#include <QMovie>

// Switched on by the first projector component: GIF pictures shown afterwards are animated.
extern bool ProjektorGifAnimiert;

class TProjektor : public TFP_Element {
    Q_OBJECT
public:
    // What a stand-alone program must carry along for this one.
    void BenoetigteDateien(TBenoetigteDateien& D) const override;
    // A record with more pictures than this is refused.
    static constexpr int32_t MaxBilder = 10000;

    explicit TProjektor(QWidget* AOwner = nullptr);
    ~TProjektor() override;

    void Paint(QPainter& Canvas) override;
    void WriteToStream(TWriter& w) override;
    void ReadFromStream(TReader& r, uint8_t Version) override;
    int32_t ShowDlg() override;
    void Resize() {}

    // Shows picture n (from 1); n beyond the list shows the last one, 0 or less none.
    void SetPictureIndex(int32_t n);
    int32_t PictureIndex() const { return fPictureIndex; }
    // Whether a picture is shown, and the one shown (null while none or an animation runs).
    bool BildSichtbar() const;
    QPixmap Bild() const;
    QMovie* Film() const { return fFilm.data(); }
    // A picture has been asked for and not arrived yet.
    bool Laedt() const { return fAnfrage != 0; }

    QLabel* theImage = nullptr; // owned child
    QStringList PictureFiles;

private:
    void zeigen(const QPixmap& Bild, QSize Original, bool Animiert, const QString& Pfad);
    void verbergen();
    void geladen(quint64 Nr, bool Ok);

    int32_t fPictureIndex = 0;
    uint64_t fAnfrage = 0;
    QString fAngefragt;
    QPointer<QMovie> fFilm;
};
