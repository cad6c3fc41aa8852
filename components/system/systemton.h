#pragma once
// The sound components: a wave file played when an input falls, and the audio input whose
// outputs follow the captured left and right samples.

#include "core/grundbt.h"

#include <QStringList>
#include <array>
#include <cstdint>
#include <memory>

class QPainter;
class TIOBauteil;

// The loudspeaker on the body, around the point 14 units above its centre.
void SystemLautsprecher(QPainter& aCanvas, const TIOBauteil& B);

namespace platform {
class AudioCapture;
}

class TBTSound : public TGrundBT {
public:
    // What a stand-alone program must carry along for this one.
    void BenoetigteDateien(TBenoetigteDateien& D) const override;
    TBTSound();
    void Paint(QPainter& aCanvas) override;
    void WriteToStream(TWriter& w) override;
    void ReadFromStream(TReader& r, uint8_t Version) override;
    int32_t ShowDlg() override;
    QString HintText() const override;
    void Simuliere() override;
    void Reset() override;
    void ErsetzeEingangsnamen() override;
    QString BiboName() const override;

    QString pDatei; // the file a run plays, taken at its start
    bool E_Alt = false;
    QString Datei;  // at most 255 characters
};

// One capture device of the fixed format: 44.1 kHz, 16 bits, stereo.
class TAudioInput {
public:
    TAudioInput();
    ~TAudioInput();
    TAudioInput(const TAudioInput&) = delete;
    TAudioInput& operator=(const TAudioInput&) = delete;

    void open();
    void Close();
    void StartRecording();
    void StopRecording();
    void SetDeviceID(int32_t Id);
    int32_t DeviceID() const { return fDeviceID; }
    bool IsOpen() const;
    // The ALSA name of the open device; empty when none is open.
    QString OffenesGeraet() const;
    platform::AudioCapture& Capture() { return *fCapture; }

    int32_t MaxDeviceID = 0;
    // First the no-device entry, then each device (entry k is device k-1).
    QStringList DeviceNames;

private:
    QStringList fGeraete; // ALSA names, in device order
    int32_t fDeviceID = 0;
    std::unique_ptr<platform::AudioCapture> fCapture;
};

class TBTAudioTrigger : public TGrundBT {
public:
    static constexpr int32_t WelleFrames = 11025; // a quarter second

    TBTAudioTrigger();
    ~TBTAudioTrigger() override;
    void Paint(QPainter& aCanvas) override;
    void WriteToStream(TWriter& w) override;
    void ReadFromStream(TReader& r, uint8_t Version) override;
    int32_t ShowDlg() override;
    void Simuliere() override;
    void ErsetzeAusgangsnamen() override;
    void SimulationStop() override;
    void SimulationStart() override;
    QString BiboName() const override;

    TAudioInput AudioInput;
    int32_t DevNo = 0;
    long double VU_Links = 0;
    long double VU_Rechts = 0;
    int32_t AktiverHeader = 0;
    int64_t StartZeit = 0;

private:
    struct TWellenPuffer;
    void Einreihen(int32_t i);
    void ReadLevels();
    std::unique_ptr<std::array<TWellenPuffer, 4>> Welle;
};
