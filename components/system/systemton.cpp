/*
 * Plays a sound file when an input falls, and turns the signal of a capture device into two output
 * values. For the second task four buffers circulate: Simuliere queues the free ones, the capture
 * device fills them, and ReadLevels steps through a finished one at the pace of the clock before
 * freeing it. The state in each buffer's header tells whose turn it is. SimulationStart opens the
 * device and queues the buffers before recording starts, and the device must be closed before the
 * buffers are destroyed.
 */
#include "components/system/systemton.h"
#include "core/benoetigtedateien.h"

#include "base/proprows.h"
#include "base/publics.h"
#include "base/translate.h"
#include "base/typedstream.h"
#include "components/logic/logikbauteil.h"
#include "core/bauteilhilfen.h"
#include "core/dienste.h"
#include "core/sharedhelpers.h"
#include "platform/alsaaudio.h"
#include "platform/ansicodepage.h"
#include "platform/clock.h"

#include <QFileInfo>
#include <QPainter>

#include <cstring>
#include <vector>

void SystemLautsprecher(QPainter& aCanvas, const TIOBauteil& B)
{
    const QPoint p(LogikMitteX(B), LogikMitteY(B) - 14);
    aCanvas.save();
    aCanvas.setPen(QPen(SymbolFarbe(B), 2));
    aCanvas.setBrush(Qt::NoBrush);
    aCanvas.drawRect(QRect(QPoint(p.x() - 10, p.y() - 10), QPoint(p.x(), p.y() + 10)));
    // The cone needs only three lines, since its fourth side is the right edge of the box.
    const QPoint oben(p.x(), p.y() - 10);
    const QPoint unten(p.x(), p.y() + 10);
    aCanvas.drawLine(oben, QPoint(p.x() + 10, p.y() - 20));
    aCanvas.drawLine(QPoint(p.x() + 10, p.y() - 20), QPoint(p.x() + 10, p.y() + 20));
    aCanvas.drawLine(QPoint(p.x() + 10, p.y() + 20), unten);
    aCanvas.restore();
}

// --- TBTSound ---

TBTSound::TBTSound()
{
    SetKlassenName(QStringLiteral("TBTSound"));
    Praefix = QStringLiteral("SND");
    HasteDialog = true;
    HelpContext = 18550;
    SetEingangsAnz(1);
}

QString TBTSound::BiboName() const { return SprachText("Soundmodul", "Sound module", "Module sonore"); }

void TBTSound::ErsetzeEingangsnamen()
{
    if (!E_Pin.empty())
        E_Pin[0]->Text = QStringLiteral("|E");
}

void TBTSound::Reset()
{
    // With the old level false, an input that is low from the start plays nothing; it must go high
    // first.
    E_Alt = false;
    pDatei = Datei; // a file chosen during a run plays from the next one on
    TGrundBT::Reset();
}

// Plays on the fall from high to low: the levels low, high, low start the file once, in the third
// pass. E_Alt is updated even without a file, so the edge detection stays in step.
void TBTSound::Simuliere()
{
    const bool jetzt = GetBoolean(0);
    if (E_Alt && !jetzt && !pDatei.isEmpty())
        platform::soundPlayer().play(pDatei);
    E_Alt = jetzt;
}

void TBTSound::Paint(QPainter& aCanvas)
{
    TGrundBT::Paint(aCanvas);
    SystemLautsprecher(aCanvas, *this);
}

QString TBTSound::HintText() const
{
    const QString h = TGrundBT::HintText();
    return Datei.isEmpty() ? h : h + QLatin1Char('\r') + QFileInfo(Datei).fileName();
}

void TBTSound::WriteToStream(TWriter& w)
{
    TGrundBT::WriteToStream(w);
    // A short string of 255 characters: the length byte, the name, zeros behind it.
    unsigned char roh[256] = {};
    // The cut comes after the conversion because the length byte counts ANSI bytes, not QString
    // characters. For "a.wav" the record holds the byte 5, five characters and 250 zeros.
    const QByteArray a = platform::toAnsi(Datei).left(255);
    roh[0] = static_cast<unsigned char>(a.size());
    std::memcpy(roh + 1, a.constData(), size_t(a.size()));
    w.Write(roh, 256);
}

void TBTSound::ReadFromStream(TReader& r, uint8_t Version)
{
    TGrundBT::ReadFromStream(r, Version);
    PinAnzahlPruefen(*this, 1, 0);
    unsigned char roh[256];
    r.Read(roh, 256);
    // The length byte cannot exceed 255, so the text stays inside roh whatever the stream holds.
    // The second cut is needed because the path found may be longer than the stored one.
    Datei = FindDataFile(platform::fromAnsi(reinterpret_cast<const char*>(roh + 1), roh[0])).left(255);
}

int32_t TBTSound::ShowDlg()
{
    TLogikDialog dlg(*this, TLogikDialog::TitelName);
    dlg.Sheet().AddFileProp(Translate(QStringLiteral("Datei")) + QStringLiteral(" [*.wav]"), &Datei, 0, 300,
                            QStringLiteral("Wave (*.wav)|*.wav"), QStringLiteral("WAV"));
    dlg.Optionen();
    const int32_t ergebnis = dlg.Zeigen();
    // Keeps the name within the length of the stream record; it runs after cancelling too, as the
    // row works directly on Datei.
    Datei = Datei.left(255);
    return ergebnis;
}

// --- TAudioInput ---

TAudioInput::TAudioInput() : fCapture(std::make_unique<platform::AudioCapture>())
{
    // This entry shifts DeviceNames by one against fGeraete: choice 0 means no device and choice 1
    // is fGeraete[0]. Only the displayed names are cut to 32 characters; opening uses the full
    // ones.
    DeviceNames << SprachText("KEIN", "NONE", "AUCUN");
    for (const platform::AudioDevice& d : platform::captureDevices()) {
        fGeraete << d.name;
        DeviceNames << d.name.left(32);
    }
    MaxDeviceID = int32_t(fGeraete.size());
}

TAudioInput::~TAudioInput() = default;

bool TAudioInput::IsOpen() const { return fCapture->isOpen(); }

QString TAudioInput::OffenesGeraet() const { return IsOpen() ? fCapture->deviceName() : QString(); }

// Does nothing when a device is already open or the number is outside the list, such as -1 for
// none. A failure is only reported as a warning, so callers have to ask IsOpen afterwards.
void TAudioInput::open()
{
    if (IsOpen() || fDeviceID < 0 || fDeviceID >= MaxDeviceID)
        return;
    const QString fehler = fCapture->open(fGeraete[fDeviceID], 2, 44100);
    if (!fehler.isEmpty())
        if (const auto& w = Dienste().Hardware().Warnung)
            w(QStringLiteral("Audio Device"), fGeraete[fDeviceID] + QStringLiteral(": ") + fehler);
}

void TAudioInput::Close() { fCapture->close(); }
void TAudioInput::StartRecording() { fCapture->start(); }
void TAudioInput::StopRecording() { fCapture->stop(); }

// Closes the old device in any case, but opens the new one only if one was open before. A caller
// starting from a closed device must call open itself.
void TAudioInput::SetDeviceID(int32_t Id)
{
    const bool warOffen = IsOpen();
    Close();
    fDeviceID = Id;
    if (warOffen && Id >= 0 && Id < MaxDeviceID)
        open();
}

// --- TBTAudioTrigger ---

struct TBTAudioTrigger::TWellenPuffer {
    // Two samples per frame, left and right interleaved.
    std::vector<int16_t> daten = std::vector<int16_t>(size_t(WelleFrames) * 2);
    platform::AudioCapture::Buffer kopf;
};

TBTAudioTrigger::TBTAudioTrigger() : Welle(std::make_unique<std::array<TWellenPuffer, 4>>())
{
    SetKlassenName(QStringLiteral("TBTAudioTrigger"));
    Praefix = QStringLiteral("AUD");
    HasteDialog = true;
    HelpContext = 18566;
    SetAusgangsAnz(2);
    for (TWellenPuffer& w : *Welle) {
        // The header points into the vector's memory, so daten must not be resized after this.
        w.kopf.data = w.daten.data();
        w.kopf.frames = WelleFrames;
    }
}

// The device is closed (and its thread joined) before the buffers it fills go.
TBTAudioTrigger::~TBTAudioTrigger() { AudioInput.Close(); }

QString TBTAudioTrigger::BiboName() const { return SprachText("Audioeingang", "Audio input", "Entrée Audio"); }

void TBTAudioTrigger::ErsetzeAusgangsnamen()
{
    if (A_Pin.size() >= 2) {
        A_Pin[0]->Text = QStringLiteral("L");
        A_Pin[1]->Text = QStringLiteral("R");
    }
}

void TBTAudioTrigger::Einreihen(int32_t i)
{
    if (AudioInput.IsOpen())
        AudioInput.Capture().queue((*Welle)[size_t(i)].kopf);
}

void TBTAudioTrigger::SimulationStart()
{
    TGrundBT::SimulationStart();
    StartZeit = platform::perfCounter();
    AktiverHeader = 0;
    // DevNo counts from the "none" entry, so 0 becomes -1 and open then leaves the device closed.
    AudioInput.SetDeviceID(DevNo - 1);
    AudioInput.open();
    for (int32_t i = 0; i < 4; ++i) {
        std::fill((*Welle)[size_t(i)].daten.begin(), (*Welle)[size_t(i)].daten.end(), int16_t(0));
        (*Welle)[size_t(i)].kopf.state = platform::AudioCapture::Free;
        Einreihen(i);
    }
    // Recording starts only after all four buffers are queued, so the device has somewhere to
    // write from the first frame.
    if (AudioInput.IsOpen())
        AudioInput.StartRecording();
    VU_Links = 0;
}

void TBTAudioTrigger::SimulationStop()
{
    if (AudioInput.IsOpen())
        AudioInput.StopRecording();
    AudioInput.Close();
    TGrundBT::SimulationStop();
}

// Takes the elapsed time as a position in the active buffer: 10 ms after StartZeit is frame 441.
// Once the position reaches WelleFrames, the buffer is freed and the first finished one by index
// takes over, with the clock restarted. If none is finished, the position stays beyond the end and
// both levels keep their last values.
void TBTAudioTrigger::ReadLevels()
{
    const auto position = [this] {
        const int64_t f = LogikZaehlerFrequenz();
        // In long double: counts times 44100 would overflow 64 bits after a few days.
        return f > 0 ? int64_t(static_cast<long double>(platform::perfCounter() - StartZeit) * 44100 / f) : 0;
    };
    int64_t p = position();
    if (p >= WelleFrames) {
        (*Welle)[size_t(AktiverHeader)].kopf.state = platform::AudioCapture::Free;
        for (int32_t i = 0; i < 4; ++i)
            if ((*Welle)[size_t(i)].kopf.state == platform::AudioCapture::Done) {
                AktiverHeader = i;
                StartZeit = platform::perfCounter();
                p = position();
                break;
            }
    }
    if (p >= 0 && p < WelleFrames) {
        // Frame p starts at sample 2p, with left first and right behind it.
        const int16_t* frame = (*Welle)[size_t(AktiverHeader)].daten.data() + p * 2;
        VU_Links = frame[0];
        VU_Rechts = frame[1];
    }
}

void TBTAudioTrigger::Simuliere()
{
    // Queuing comes before ReadLevels, so a buffer freed in this pass returns to the device in the
    // next one.
    if (AudioInput.IsOpen())
        for (int32_t i = 0; i < 4; ++i)
            if ((*Welle)[size_t(i)].kopf.state == platform::AudioCapture::Free)
                Einreihen(i);
    ReadLevels();
    // Scales a single signed sample, so 32767 gives 100 and negative half-waves give negative
    // values; nothing is averaged.
    SetExtended(0, VU_Links / 32767 * 100);
    SetExtended(1, VU_Rechts / 32767 * 100);
}

void TBTAudioTrigger::Paint(QPainter& aCanvas)
{
    TGrundBT::Paint(aCanvas);
    SystemLautsprecher(aCanvas, *this);
}

void TBTAudioTrigger::WriteToStream(TWriter& w)
{
    TGrundBT::WriteToStream(w);
    w.WriteInteger(DevNo);
}

void TBTAudioTrigger::ReadFromStream(TReader& r, uint8_t Version)
{
    TGrundBT::ReadFromStream(r, Version);
    PinAnzahlPruefen(*this, 0, 2);
    DevNo = r.ReadInteger();
}

int32_t TBTAudioTrigger::ShowDlg()
{
    int32_t nr = DevNo;
    TLogikDialog dlg(*this, TLogikDialog::TitelBiboName);
    dlg.Sheet().AddComboProp(Translate(QStringLiteral("Eingang")), &nr, AudioInput.DeviceNames, 180);
    dlg.Optionen();
    const int32_t ergebnis = dlg.Zeigen();
    // Works on a copy, so cancelling or an empty selection keeps DevNo. A new number takes effect
    // at the next SimulationStart.
    if (ergebnis == 1 && nr >= 0)
        DevNo = nr;
    return ergebnis;
}

namespace {

void tonBenoetigt(const TBauteil& B, TBenoetigteDateien& D)
{
    // The cast is unchecked, so B must be a TBTSound.
    const QString& datei = static_cast<const TBTSound&>(B).Datei;
    if (!datei.isEmpty())
        D.Datei(FindDataFile(datei));
}


} // namespace

void TBTSound::BenoetigteDateien(TBenoetigteDateien& D) const { tonBenoetigt(*this, D); }
