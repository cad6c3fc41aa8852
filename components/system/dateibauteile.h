#pragma once
// Three components that give a circuit access to files: a byte reader that delivers a file byte
// by byte on eight data outputs at each falling clock edge, a byte writer that appends the byte
// on its eight data inputs at each rising clock edge, and a line reader that outputs the text of
// the line its number input names. Stored names are found through FindDataFile, so a project
// finds its files beside it or in the "Data" folder.
//
// The byte components open and close the file for every byte, so other programs may change or
// extend it between clocks. The path is worked out once per run; an edge only opens, reads or
// writes one byte and closes.

#include "core/grundbt.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>

class TBTFileRead : public TGrundBT {
public:
    // What a stand-alone program must carry along for this one.
    void BenoetigteDateien(TBenoetigteDateien& D) const override;
    TBTFileRead();
    ~TBTFileRead() override;
    void Paint(QPainter& aCanvas) override;
    void WriteToStream(TWriter& w) override;
    void ReadFromStream(TReader& r, uint8_t Version) override;
    int32_t ShowDlg() override;
    QString HintText() const override;
    void Simuliere() override;
    void Reset() override;
    void ErsetzeEingangsnamen() override;
    void ErsetzeAusgangsnamen() override;
    void SimulationStop() override;
    QString BiboName() const override;

    // Opens Datei (found through FindDataFile) for reading at the read position.
    void OpenFile();
    void CloseFile();
    // One byte at the read position, 0 when nothing was read.
    uint8_t ReadFile();
    // True when the file is not open or everything has been read.
    bool FileEOF() const;
    int64_t FileLen() const;

    bool RST_Alt = true;
    bool CLK_Alt = false;
    QString Datei;
    bool FileIsOpen() const { return fFd >= 0; }
    uint32_t BytesRead = 0;

private:
    int fFd = -1;
    QByteArray fNativ; // the path found for this run, encoded for the system
};

class TBTFileWrite : public TGrundBT {
public:
    TBTFileWrite();
    ~TBTFileWrite() override;
    void Paint(QPainter& aCanvas) override;
    void WriteToStream(TWriter& w) override;
    void ReadFromStream(TReader& r, uint8_t Version) override;
    int32_t ShowDlg() override;
    QString HintText() const override;
    void Simuliere() override;
    void Reset() override;
    void ErsetzeEingangsnamen() override;
    void SimulationStop() override;
    QString BiboName() const override;

    // Opens Datei for appending, creating it when missing. A name whose folder does not exist
    // (a relative name among them: the working folder means nothing here) is looked for through
    // FindDataFile and else made in the "Data" folder; for a full path the user is told where
    // the bytes go. A file that cannot be opened is reported once per run.
    void OpenFile();
    void CloseFile();
    void WriteByte(uint8_t b);
    // Empties the file and opens it again.
    void NewFile();

    bool RST = true; // writing enabled: /RST at the last falling clock edge
    bool RST_Alt = true;
    bool CLK_Alt = false;
    QString Datei;
    bool FileIsOpen() const { return fFd >= 0; }

private:
    bool PfadFinden();
    void fehlerMelden(const QString& Text);
    int fFd = -1;
    QByteArray fNativ; // empty until worked out in this run
    bool fGemeldet = false; // a failure of this run has been reported
};

class TBTFileReadLine : public TGrundBT {
public:
    // What a stand-alone program must carry along for this one.
    void BenoetigteDateien(TBenoetigteDateien& D) const override;
    // Larger files are not read: the list holds the failure line instead.
    static constexpr int64_t MaxDateiGroesse = 64 * 1024 * 1024;

    TBTFileReadLine();
    void Paint(QPainter& aCanvas) override;
    void WriteToStream(TWriter& w) override;
    void ReadFromStream(TReader& r, uint8_t Version) override;
    int32_t ShowDlg() override;
    QString HintText() const override;
    void Simuliere() override;
    // Loads the file's lines again (start of a run and the reload input); outputs stay.
    void Reset() override;
    void ErsetzeEingangsnamen() override;
    void ErsetzeAusgangsnamen() override;
    QString BiboName() const override;

    QStringList FileStrings;
    int32_t LineNoAlt = -1;
    bool RST_Alt = false; // kept over runs
    QString Datei;
};

// The lines of a text file's bytes: a byte-order mark selects UTF-8 or UTF-16 (either order),
// else the bytes are cp1252. Lines end at CR, LF or CR LF; a last line break adds no line.
QStringList TextDateiZeilen(const QByteArray& Bytes);
