/*
 * Plays a video or sound file inside a panel element through an engine made by a factory that the
 * program supplies. Loading, the dialog and the start of a run all lead to OpenMedia, which opens
 * FileName and then has videoPlatzieren put the engine's output widget inside the frame. Ten
 * hotkeys share the handler hotkey(), which starts or stops the engine or calls OnReset. Without
 * an engine, play and stop do nothing and no file is opened.
 */
#include "panel/elements/mediaplayer.h"
#include "core/benoetigtedateien.h"

#include "base/hotkey.h"
#include "base/propdialog.h"
#include "base/proprows.h"
#include "base/publics.h"
#include "base/translate.h"
#include "base/typedstream.h"
#include "core/sharedhelpers.h"
#include "panel/medienmotor.h"

#include <QPainter>
#include <exception>

namespace {

constexpr int mediaplHotkeys = 10;

QString mediaplDatenDatei(const QString& s) { return s.isEmpty() ? s : FindDataFile(s); }

} // namespace

TMediPlayer::TMediPlayer(QWidget* AOwner) : TFP_Element(AOwner)
{
    resize(128, 96);
    SetHint(QStringLiteral("Media"));
    setFocusPolicy(Qt::NoFocus);
    HintergrundWieFrontplatte = true;
    for (int i = 0; i < mediaplHotkeys; ++i) {
        auto h = std::make_unique<THotkey>();
        h->OnPressed = [this](THotkey* k) { hotkey(k->Action); };
        HotKeyList.push_back(std::move(h));
    }
    // The order matches the case numbers in hotkey(): 1 plays, 2 stops, 3 resets, and 0 falls
    // through to the default and does nothing. Change both together.
    HotKeyActions = std::make_unique<QStringList>(
        QStringList{QStringLiteral(" ---"), QStringLiteral("= RUN"), QStringLiteral("= STP"), QStringLiteral("= RST")});
    if (MedienMotorFabrik())
        fMotor = MedienMotorFabrik()(this);
    videoPlatzieren();
}

// Defined here because the header only forward-declares TMedienMotor, and unique_ptr needs the
// complete type to delete it.
TMediPlayer::~TMediPlayer() = default;

void TMediPlayer::hotkey(int32_t Action)
{
    switch (Action) {
    case 1:
        if (fMotor)
            fMotor->Play();
        break;
    case 2:
        if (fMotor)
            fMotor->Stop();
        break;
    case 3:
        if (OnReset)
            OnReset(this);
        break;
    default:
        break;
    }
}

QRect TMediPlayer::VideoRect() const
{
    const int r = Rand();
    // A frame wider than the element gives an empty rectangle, not a negative one: width 10 with a
    // frame of 6 gives 0 instead of -2.
    return QRect(r, r, std::max(0, width() - 2 * r), std::max(0, height() - 2 * r));
}

void TMediPlayer::videoPlatzieren()
{
    if (!fMotor)
        return;
    if (QWidget* v = fMotor->Ausgabe()) {
        // Reparenting hides a widget in Qt, so it is done only when needed, and show() has to come
        // afterwards.
        if (v->parentWidget() != this)
            v->setParent(this);
        v->setGeometry(VideoRect());
        // Clicks on the video pass through to the element itself.
        v->setAttribute(Qt::WA_TransparentForMouseEvents);
        v->show();
    }
}

void TMediPlayer::OpenMedia()
{
    try {
        if (!fMotor)
            return;
        fMotor->Oeffnen(FileName, true);
        videoPlatzieren();
    } catch (const std::exception&) {
        // A medium that cannot be opened leaves the player closed, without a message.
    }
}

void TMediPlayer::resizeEvent(QResizeEvent* event)
{
    TFP_Element::resizeEvent(event);
    // The medium stays open (reopening would lose a running playback); only the video follows.
    videoPlatzieren();
}

void TMediPlayer::SimPrepare()
{
    OpenMedia();
    setEnabled(false);
}

void TMediPlayer::Paint(QPainter& Canvas)
{
    TFP_Element::Paint(Canvas);
    const int r = Rand();
    QPen stift(Qt::DotLine);
    // Width 0 is a cosmetic pen: one pixel wide under any scaling.
    stift.setWidth(0);
    stift.setColor(FUserEdit ? QColor(Qt::black) : QColor::fromRgb(FrontplattenFarbe));
    Canvas.save();
    Canvas.setPen(stift);
    Canvas.setBrush(Qt::NoBrush);
    Canvas.drawRect(QRect(QPoint(r, r), QPoint(width() - r - 1, height() - r - 1)));
    Canvas.restore();
}

void TMediPlayer::PaintWebBitmap(QImage&) {}

bool TMediPlayer::GetWebPublished() const { return false; }

void TMediPlayer::WriteToStream(TWriter& w)
{
    TFP_Element::WriteToStream(w);
    w.WriteString(FileName);
}

void TMediPlayer::ReadFromStream(TReader& r, uint8_t Version)
{
    TFP_Element::ReadFromStream(r, Version);
    // The stored name is resolved through FindDataFile, so FileName can differ from what was
    // written. An empty name skips the search.
    FileName = mediaplDatenDatei(r.ReadString());
    OpenMedia();
}

int32_t TMediPlayer::ShowDlg()
{
    Default_Dlg->Caption = Hint();
    Default_Dlg->HelpContext = 18087;
    TPropSheet& s = Default_Dlg->PropScrollBox();
    QString datei = FileName;
    s.AddCaptionProp(QStringLiteral("Media"));
    s.AddFileProp(SprachText("Datei", "File", "Ficher") + QStringLiteral(" [*.*]"), &datei, 255, 300,
                  QStringLiteral("Media (*.*)|*.*"), QString());
    s.AddCaptionProp(SprachText("Hotkeys", "Hotkeys", "Raccourci"));
    for (size_t i = 0; i < HotKeyList.size(); ++i)
        s.AddHotKeyProp(QStringLiteral("Hotkey %1").arg(i + 1), HotKeyList[i].get(), HotKeyActions.get());
    s.AddCaptionProp(SprachText("Optionen", "Options", "Options"));
    // The colour row appears only when the element paints a background of its own.
    if (!HintergrundWieFrontplatte && !GetTransparent())
        s.AddColorProp(SprachText("Hintergrund", "Background", "Fond"), &fHintergrundfarbe);
    QString hinweis = Hint();
    s.AddEditProp(SprachText("Hinweistext", "Hint", "Commentaire"), &hinweis, 0, 190);
    if (FUserEdit)
        s.AddCheckProp(SprachText("Zur Laufzeit einstellbar", "Configurable at run-time", "Configurable en mode-RUN"),
                       &RunTimeEditable);
    const int32_t ergebnis = Default_Dlg->ShowModal();
    // Unlike the file below, the hint is taken over only for result 1.
    if (ergebnis == 1)
        SetHint(hinweis);
    // The file is taken whatever the result, as the dialog always did.
    FileName = datei;
    OpenMedia();
    update();
    return ergebnis;
}

namespace {

// The cast relies on the caller passing a TMediPlayer; BenoetigteDateien passes *this.
void mediPlayerBenoetigt(const TFrontElement& E, TBenoetigteDateien& D) { D.Datei(static_cast<const TMediPlayer&>(E).FileName); }


} // namespace

void TMediPlayer::BenoetigteDateien(TBenoetigteDateien& D) const { mediPlayerBenoetigt(*this, D); }
