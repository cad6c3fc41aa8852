#pragma once
// The sampler: records up to 16 channels at a fixed sampling period into its working file and
// plays them back onto its outputs, once or in a loop. A sample file is a plain sequence of
// frames, one 4-byte little-endian float per channel, channel 1 first; it carries no channel
// count. The working file is a private temporary file owned by the component; with "record to
// file" a finished recording is saved to the sample file and a playback loads it first. A
// failed save or load, and a recording the working file could not take, is reported once per
// run; the run goes on. An incomplete recording is not saved over the sample file, and no
// device, pipe or folder is replaced by one.

#include "core/grundbt.h"

#include <QString>
#include <cstdint>
#include <memory>

class QIODevice;
class QTemporaryFile;

class TBTSampler : public TGrundBT {
public:
    // What a stand-alone program must carry along for this one.
    void BenoetigteDateien(TBenoetigteDateien& D) const override;
    static constexpr int32_t MaxKanaele = 16;

    TBTSampler();
    ~TBTSampler() override;

    void Paint(QPainter& aCanvas) override;
    void WriteToStream(TWriter& w) override;
    void ReadFromStream(TReader& r, uint8_t Version) override;
    int32_t ShowDlg() override;
    QString HintText() const override;
    void Simuliere() override;
    void Reset() override;
    void ErsetzeEingangsnamen() override;
    void ErsetzeAusgangsnamen() override;
    void SimulationStart() override;
    void SimulationStop() override;
    QString BiboName() const override;
    TPinAnzahl PinGrenze() const override { return {MaxKanaele + 2, MaxKanaele + 2}; }

    int32_t KanalAnz() const { return fKanalAnz; }
    // The channel count (clamped to 1 .. 16) with inputs and outputs for it.
    void SetKanalAnz(int32_t Anz);

    // Copies the working file into the sample file (replaced as a whole, or left as it was).
    bool SaveSample();
    // Looks the sample file up (FindDataFile) and copies it into the working file, which is
    // left empty when it cannot be read.
    bool LoadSample();
    // Copies a sample file's bytes into the working file; false when Quelle fails to read.
    bool ArbeitsdateiFuellen(QIODevice& Quelle);
    // The working file's name and size in bytes.
    QString TempFileName() const;
    int64_t ArbeitsdateiGroesse() const;

    int32_t SampleRate = 1000; // ms
    bool AltRun = false;
    bool isRunning = false;
    bool isRecording = false;
    bool WillsteLoop = true;
    int64_t AltZeit = 0;
    bool WillsteSpeichern = false;
    QString SaveFileName;

private:
    void ausgaengeMelden(bool PR);
    void durchreichen();
    void abtasten();
    // The working file refused a frame: the recording is incomplete (reported once).
    void aufnahmeFehler();
    void fehlerMelden(const QString& Text);

    int32_t fKanalAnz = 4;
    std::unique_ptr<QTemporaryFile> fTemp;
    bool fStreamOffen = false; // the working file is in use by a playback or recording
    bool fGemeldet = false;    // a failure of this run has been reported
    bool fUnvollstaendig = false; // the working file missed a frame of the recording
};

// Where a sample file is written: an absolute path as it stands; a relative or Windows name
// goes into the data folder under its file name.
QString SampleZiel(const QString& Name);
