/*
 * Shows one file of a numbered list in a child label that fills the element inside its frame.
 * SetPictureIndex limits the number and asks the shared loader: a cached picture goes straight to
 * zeigen, otherwise the request number waits in fAnfrage until geladen gets the answer carrying
 * it. fAnfrage is 0 while nothing is awaited, so hiding the picture or choosing another makes a
 * late answer fall through. Reading a record clears the selection; closing the dialog selects the
 * same number again.
 */
#include "panel/elements/projektor.h"
#include "core/benoetigtedateien.h"

#include "base/publics.h"
#include "base/translate.h"
#include "base/typedstream.h"
#include "core/sharedhelpers.h"
#include "panel/elements/bildlader.h"
#include "panel/elements/projektordlg.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMovie>
#include <QPainter>

bool ProjektorGifAnimiert = false;

TProjektor::TProjektor(QWidget* AOwner) : TFP_Element(AOwner)
{
    HintergrundWieFrontplatte = true;
    fHintergrundfarbe = FrontplattenFarbe;
    theImage = new QLabel(this);
    theImage->setScaledContents(true);
    // Mouse actions belong to the element (a disabled label would grey the picture).
    theImage->setAttribute(Qt::WA_TransparentForMouseEvents);
    theImage->hide();
    setMinimumSize(16, 16);
    resize(128, 96);
    SetHint(SprachText("Projektor", "Projector", "Projecteur"));
    // The loader is shared, so its signal also reports requests of other projectors; geladen sorts
    // them out by number.
    connect(&TBildLader::Instanz(), &TBildLader::Fertig, this, &TProjektor::geladen);
}

TProjektor::~TProjektor() = default;

// Asks for the label's own hidden flag, so the answer holds even while the panel around it is not
// on screen.
bool TProjektor::BildSichtbar() const { return !theImage->isHidden(); }

QPixmap TProjektor::Bild() const { return theImage->pixmap(); }

void TProjektor::verbergen()
{
    // Disowns a request still under way; without this a late answer would bring the picture back.
    fAnfrage = 0;
    if (fFilm) {
        // The label lets go of the film before it is deleted. fFilm is a QPointer and turns null
        // by itself.
        theImage->setMovie(nullptr);
        delete fFilm.data();
    }
    theImage->hide();
}

void TProjektor::SetPictureIndex(int32_t n)
{
    if (n == fPictureIndex)
        return;
    const int32_t c = int32_t(PictureFiles.size());
    if (n > c) {
        // Already on the last picture: with 3 files, asking for 7 while 3 is shown changes nothing
        // and starts no new request.
        if (fPictureIndex == c)
            return;
        n = c;
    }
    fPictureIndex = n;
    if (n <= 0) {
        verbergen();
        return;
    }
    // The paths were resolved when they entered the list (record or dialog).
    const QString& pfad = PictureFiles.at(n - 1);
    TBildLader& lader = TBildLader::Instanz();
    if (const TBildLader::TBild* b = lader.Suche(pfad, height(), Rand())) {
        fAnfrage = 0;
        zeigen(b->Bild, b->Original, b->Animiert, pfad);
        return;
    }
    // The picture shown so far stays until the new one is there.
    fAngefragt = pfad;
    // Overwrites the number of an earlier request, so after quick changes only the latest choice
    // is shown.
    fAnfrage = lader.Anfordern(pfad, height(), Rand());
}

void TProjektor::geladen(quint64 Nr, bool Ok)
{
    if (Nr != fAnfrage)
        return;
    fAnfrage = 0;
    const TBildLader::TBild* b = Ok ? TBildLader::Instanz().Suche(fAngefragt, height(), Rand()) : nullptr;
    if (!b) {
        // Missing, unreadable, without height, or too large for the cache: hidden, width kept.
        verbergen();
        return;
    }
    zeigen(b->Bild, b->Original, b->Animiert, fAngefragt);
}

void TProjektor::zeigen(const QPixmap& Bild, QSize Original, bool Animiert, const QString& Pfad)
{
    if (fFilm) {
        theImage->setMovie(nullptr);
        delete fFilm.data();
    }
    // The width must be settled before the label is placed, since the label takes its size from
    // width(). A result of 0 or less keeps the present width.
    const int breite = TBildLader::BreiteFuer(Original, height());
    if (breite > 0 && breite != width())
        SetBounds(x(), y(), breite, height());
    const int r = Rand();
    // Leaves the frame free on all sides: 128 x 96 with a frame of 2 gives a label of 124 x 92 at
    // (2, 2). The lower bound of 1 covers elements smaller than their frame.
    theImage->setGeometry(r, r, std::max(1, width() - 2 * r), std::max(1, height() - 2 * r));
    if (Animiert && ProjektorGifAnimiert) {
        // The film reads the file itself and belongs to the label, which deletes it at the latest
        // with the element.
        auto* film = new QMovie(Pfad, QByteArray(), theImage);
        film->setScaledSize(theImage->size());
        fFilm = film;
        theImage->setMovie(film);
        film->start();
    } else {
        theImage->setPixmap(Bild);
    }
    theImage->show();
}

void TProjektor::Paint(QPainter& Canvas)
{
    TFP_Element::Paint(Canvas);
    const int r = Rand();
    QPen stift(Qt::DotLine);
    // Width 0 is Qt's cosmetic pen: one pixel wide at any scaling.
    stift.setWidth(0);
    if (FUserEdit)
        stift.setColor(Qt::black);
    else if (!GetTransparent())
        stift.setColor(QColor::fromRgb(FrontplattenFarbe));
    else
        return;
    Canvas.save();
    Canvas.setPen(stift);
    if (GetTransparent())
        Canvas.setBrush(Qt::NoBrush);
    else
        Canvas.setBrush(QColor::fromRgb(fHintergrundfarbe));
    Canvas.drawRect(QRect(QPoint(r, r), QPoint(width() - r - 1, height() - r - 1)));
    Canvas.restore();
}

void TProjektor::WriteToStream(TWriter& w)
{
    TFP_Element::WriteToStream(w);
    w.WriteInteger(int32_t(width()));
    w.WriteInteger(int32_t(height()));
    // Stores the highest index, not the count: 3 pictures give 2, an empty list gives -1.
    // ReadFromStream relies on this.
    w.WriteInteger(int32_t(PictureFiles.size()) - 1);
    for (const QString& s : PictureFiles)
        w.WriteString(s);
}

void TProjektor::ReadFromStream(TReader& r, uint8_t Version)
{
    TFP_Element::ReadFromStream(r, Version);
    const int32_t breite = r.ReadInteger();
    const int32_t hoehe = r.ReadInteger();
    if (breite < 0 || hoehe < 0)
        throw EReadError(QStringLiteral("Ungültige Größe des Projektors (%1 x %2)").arg(breite).arg(hoehe));
    const int32_t n = r.ReadInteger();
    if (n < -1 || n >= MaxBilder)
        throw EReadError(QStringLiteral("Ungültige Bildanzahl des Projektors (%1)").arg(int64_t(n) + 1));
    // Checks the count against the stream before the loop starts to read names.
    r.CheckCount(int64_t(n) + 1);
    // Collected apart, so a read that throws midway leaves PictureFiles as it was.
    QStringList liste;
    for (int32_t i = 0; i <= n; ++i)
        liste.append(FindDataFile(r.ReadString()));
    TFP_Element::SetBounds(x(), y(), ElementGroesse(breite), ElementGroesse(hoehe));
    PictureFiles = liste;
    // Nothing is shown until the component selects a picture.
    fPictureIndex = 0;
    verbergen();
}

int32_t TProjektor::ShowDlg()
{
    TProjektor_Dlg dlg(this);
    dlg.PictureFiles = PictureFiles;
    dlg.cb_Editierbar->setChecked(RunTimeEditable);
    dlg.cb_Editierbar->setVisible(FUserEdit);
    dlg.HintEdit->setText(Hint());
    dlg.setWindowTitle(Hint());
    const int32_t ergebnis = dlg.exec() == QDialog::Accepted ? 1 : 2;
    if (ergebnis == 1) {
        SetHint(dlg.HintEdit->text());
        RunTimeEditable = dlg.cb_Editierbar->isChecked();
        PictureFiles = dlg.PictureFiles;
    }
    // A file changed or moved meanwhile shows at once.
    for (const QString& p : PictureFiles)
        TBildLader::Instanz().Vergessen(p);
    const int32_t alt = fPictureIndex;
    // No picture has this number, so SetPictureIndex gets past its test for an unchanged number
    // and loads anew, after Cancel too. If the list became shorter, it falls back to the last
    // picture.
    fPictureIndex = -1;
    SetPictureIndex(alt);
    update();
    return ergebnis;
}

namespace {

void projektorBenoetigt(const TFrontElement& E, TBenoetigteDateien& D)
{
    for (const QString& bild : static_cast<const TProjektor&>(E).PictureFiles)
        D.Datei(bild);
}


} // namespace

void TProjektor::BenoetigteDateien(TBenoetigteDateien& D) const { projektorBenoetigt(*this, D); }
