/*
 * Shows a picture file stretched to the inside of the element's border, or a crossed box when no
 * picture can be loaded. LadeBitmap fills fBild, and Paint keeps a scaled copy in fSkaliert, which
 * has to be cleared whenever fBild changes. GroesseZumBild works the other way round and fits the
 * element to the picture.
 */
#include "panel/elements/logo.h"
#include "core/benoetigtedateien.h"

#include "base/propdialog.h"
#include "base/proprows.h"
#include "base/translate.h"
#include "base/typedstream.h"
#include "core/sharedhelpers.h"
#include "panel/elements/rohfeld.h"

#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <algorithm>

namespace {

constexpr int logoPlatzhalterSeite = 40;

QImage logoPlatzhalter()
{
    QImage b(logoPlatzhalterSeite, logoPlatzhalterSeite, QImage::Format_ARGB32_Premultiplied);
    b.fill(Qt::white);
    QPainter p(&b);
    p.setPen(QPen(Qt::black, 0));
    const int e = logoPlatzhalterSeite - 1;
    p.drawRect(0, 0, e, e);
    p.drawLine(0, 0, e, e);
    p.drawLine(0, e, e, 0);
    return b;
}

} // namespace

TLogo::TLogo(QWidget* AOwner) : TDekorElement(AOwner)
{
    SetHint(QStringLiteral("Bitmap"));
    platzhalterZeigen();
}

// The box is drawn once and shared by later calls. Unlike a successful LadeBitmap, this also
// resizes the element, to 40 pixels plus the border on both sides.
void TLogo::platzhalterZeigen()
{
    static const QImage platzhalter = logoPlatzhalter();
    fBild = platzhalter;
    fPlatzhalter = true;
    fSkaliert = QImage();
    GroesseZumBild();
}

void TLogo::GroesseZumBild()
{
    // Calculated in 64 bits so that the sum cannot overflow before ElementGroesse receives it; a
    // picture 40 wide with Rand 3 asks for 46.
    const int64_t rand2 = 2 * int64_t(Rand());
    SetBounds(x(), y(), ElementGroesse(fBild.width() + rand2), ElementGroesse(fBild.height() + rand2));
    update();
}

void TLogo::LadeBitmap()
{
    const QString pfad = FindDataFile(BitmapDatei);
    // The name found replaces the one given, cut to the 255 characters WriteToStream stores;
    // loading still uses the uncut path.
    BitmapDatei = pfad.left(255);
    QImage bild;
    if (QFileInfo(pfad).isFile()) {
        QImageReader leser(pfad);
        leser.setAllocationLimit(MaxBildMB);
        // A size the file declares is checked before any pixel is decoded, the decoded one after.
        const QSize groesse = leser.size();
        if (!groesse.isValid() || (groesse.width() <= MaxBildSeite && groesse.height() <= MaxBildSeite))
            leser.read(&bild);
        if (bild.width() > MaxBildSeite || bild.height() > MaxBildSeite)
            bild = QImage();
    }
    // A missing file, a failed read and an oversized picture all end here with a null image.
    if (bild.isNull()) {
        platzhalterZeigen();
        return;
    }
    fBild = bild.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    fPlatzhalter = false;
    // Paint compares only sizes, so without this a new picture would be hidden by the old scaled
    // copy.
    fSkaliert = QImage();
    update();
}

void TLogo::Paint(QPainter& Canvas)
{
    TFP_Element::Paint(Canvas);
    const int r = Rand();
    // Both corners are included: width 46 and Rand 3 give columns 3 to 42, 40 in all. A border
    // that leaves no room makes the rectangle invalid.
    const QRect innen(QPoint(r, r), QPoint(width() - r - 1, height() - r - 1));
    if (!innen.isValid() || fBild.isNull())
        return;
    if (ElementBildZuGross(innen.size())) {
        // Scaled as it is drawn, only where the painter reaches.
        fSkaliert = QImage();
        Canvas.save();
        Canvas.setRenderHint(QPainter::SmoothPixmapTransform);
        Canvas.drawImage(innen, fBild);
        Canvas.restore();
        return;
    }
    // Scales again only when the inner size has changed or the copy was cleared; a picture that
    // already fits is used as it is.
    if (fSkaliert.size() != innen.size()) {
        fSkaliert = fBild.size() == innen.size()
                        ? fBild
                        : fBild.scaled(innen.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        ++fSkalierungen;
    }
    Canvas.drawImage(innen.topLeft(), fSkaliert);
}

void TLogo::WriteToStream(TWriter& w)
{
    TFP_Element::WriteToStream(w);
    RohShortStringSchreiben(w, BitmapDatei, 255);
    RohInt16Schreiben(w, int16_t(width()));
    RohInt16Schreiben(w, int16_t(height()));
}

void TLogo::ReadFromStream(TReader& r, uint8_t Version)
{
    TFP_Element::ReadFromStream(r, Version);
    BitmapDatei = RohShortStringLesen(r, 255, KlassenName());
    // The element record sized the element already.
    const int breite = RohGroesseLesen(r, KlassenName());
    const int hoehe = RohGroesseLesen(r, KlassenName());
    // The two sizes only decide whether to load; a zero in either leaves the picture unloaded.
    if (breite != 0 && hoehe != 0)
        LadeBitmap();
}

int32_t TLogo::ShowDlg()
{
    Default_Dlg->Caption = Hint();
    Default_Dlg->HelpContext = 0;
    TPropSheet& s = Default_Dlg->PropScrollBox();
    QString datei = BitmapDatei;
    bool einsZuEins = false;
    s.AddFileProp(QStringLiteral("Bitmap"), &datei, 255, 300,
                  QStringLiteral("Bitmap (*.bmp)|*.bmp|Bitmap (*.gif)|*.gif|Bitmap (*.jpg)|*.jpg|Bitmap (*.png)|*.png"),
                  QStringLiteral("BMP"));
    s.AddCheckProp(Translate(QStringLiteral("Grösse")) + QStringLiteral(" 1:1"), &einsZuEins);
    AddElementEndRows(s);
    const int32_t ergebnis = Default_Dlg->ShowModal();
    if (ergebnis == 1) {
        BitmapDatei = datei.left(255);
        LadeBitmap();
        // Must follow LadeBitmap, as the size is taken from the picture just loaded.
        if (einsZuEins)
            GroesseZumBild();
        update();
    }
    return ergebnis;
}

void TLogo::ShowPanelDlg()
{
    TFP_Element::ShowPanelDlg();
    GroesseZumBild();
}

namespace {

// An empty name adds nothing; otherwise the file is looked up with FindDataFile, as in LadeBitmap.
void logoBenoetigt(const TFrontElement& E, TBenoetigteDateien& D)
{
    const QString& bild = static_cast<const TLogo&>(E).BitmapDatei;
    if (!bild.isEmpty())
        D.Datei(FindDataFile(bild));
}


} // namespace

void TLogo::BenoetigteDateien(TBenoetigteDateien& D) const { logoBenoetigt(*this, D); }
