#pragma once
// The data recorder: on every falling edge of "|Add" one text line of channel values (and the
// time and date when asked for) is appended to a text file in the data folder. The file is
// chosen at the start of a run: one file that is emptied, or the next free numbered file. Each
// line is written with open, append and close, so the file is complete at every moment. A line
// that cannot be written is lost; the first such failure of a run is reported, the run goes on.

#include "base/format.h"
#include "core/grundbt.h"

#include <QString>
#include <array>
#include <cstdint>

class TFormatProp;

class TBTMesswertRecorder : public TGrundBT {
public:
    static constexpr int32_t MaxKanaele = 64;
    // The numbered-file search gives up here rather than probing without end.
    static constexpr int32_t MaxDateiNummer = 99999;

    TBTMesswertRecorder();

    void Paint(QPainter& aCanvas) override;
    void WriteToStream(TWriter& w) override;
    void ReadFromStream(TReader& r, uint8_t Version) override;
    int32_t ShowDlg() override;
    QString HintText() const override;
    void Simuliere() override;
    void Reset() override;
    void ErsetzeEingangsnamen() override;
    void SimulationStart() override;
    void SimulationStop() override {}
    QString BiboName() const override;
    TPinAnzahl PinGrenze() const override { return {MaxKanaele + 2, 0}; }

    // Copies F into the formats of all channels (the format row's assign-to-all action).
    void AssignFormatToAllChannels(const TFormat& F);
    // The channel count with the pins that go with it.
    void SetKanalAnz(int32_t Anz);
    // The line a falling "|Add" appends now, without the line end.
    QString Zeile() const;

    int32_t KanalAnz = 1;
    QString DateiPraefix;
    QString Datei; // the file in use; empty when none could be chosen
    bool Zeit = true;
    bool Datum = false;
    bool Overwrite = true;
    bool AddAlt = false;
    bool RST_Alt = false;
    std::array<TFormat, MaxKanaele + 1> Formate; // format i for channel i + 1

private:
    void zeileAnhaengen();
    void dateiLeeren();
    void fehlerMelden(const QString& Text);

    bool fGemeldet = false; // a failure of this run has been reported
};
