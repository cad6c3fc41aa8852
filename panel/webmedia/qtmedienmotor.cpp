#include "panel/webmedia/motoren.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QMediaPlayer>
#include <QPointer>
#include <QUrl>
#include <QVideoWidget>

namespace {

// QMediaPlayer with its video in a QVideoWidget and its sound on the default device.
class TQtMedienMotor final : public TMedienMotor {
public:
    explicit TQtMedienMotor(QWidget* Element) : fVideo(new QVideoWidget(Element))
    {
        fPlayer.setVideoOutput(fVideo.data());
        // Without an audio output the player cannot even load a sound file; with no sound device
        // the output plays into nothing.
        fAudio = new QAudioOutput(&fPlayer);
        fPlayer.setAudioOutput(fAudio);
        // Length and seekability come in any order: the middle is sought once both are there.
        QObject::connect(&fPlayer, &QMediaPlayer::mediaStatusChanged, &fPlayer, [this] { zurMitte(); });
        QObject::connect(&fPlayer, &QMediaPlayer::durationChanged, &fPlayer, [this] { zurMitte(); });
        QObject::connect(&fPlayer, &QMediaPlayer::seekableChanged, &fPlayer, [this] { zurMitte(); });
    }
    ~TQtMedienMotor() override
    {
        fPlayer.stop();
        delete fVideo.data();
    }

    void Oeffnen(const QString& Datei, bool ZurMitte) override
    {
        fZurMitte = ZurMitte && !Datei.isEmpty();
        fPlayer.setSource(Datei.isEmpty() ? QUrl() : QUrl::fromLocalFile(Datei));
    }
    void Play() override { fPlayer.play(); }
    void Stop() override { fPlayer.stop(); }
    int64_t Length() const override { return fPlayer.duration(); }
    int64_t Position() const override { return fPlayer.position(); }
    void SetPosition(int64_t Ms) override { fPlayer.setPosition(Ms); }
    bool Spielt() const override { return fPlayer.playbackState() == QMediaPlayer::PlayingState; }
    QWidget* Ausgabe() override { return fVideo.data(); }

private:
    void zurMitte()
    {
        if (!fZurMitte || fPlayer.duration() <= 0 || !fPlayer.isSeekable())
            return;
        fZurMitte = false;
        fPlayer.setPosition(fPlayer.duration() / 2);
    }

    QMediaPlayer fPlayer;
    QAudioOutput* fAudio = nullptr;
    QPointer<QVideoWidget> fVideo;
    bool fZurMitte = false;
};

} // namespace

std::unique_ptr<TMedienMotor> NeuerQtMedienMotor(QWidget* Element) { return std::make_unique<TQtMedienMotor>(Element); }
