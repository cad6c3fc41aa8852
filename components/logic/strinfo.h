#pragma once
// Program and system information as text: 80 items of the machine, the user's locale, this
// program and the processors' load. Items are read when the time text changes (once a second)
// and at the first pass of a run, never by name in the pass.

#include "components/logic/tabellenbauteil.h"

#include <QByteArray>
#include <QStringList>
#include <functional>
#include <vector>

// The processors' load from the kernel's counters (/proc/stat): each refresh takes the
// difference to the previous one, the first one the counts since boot.
class TProzessorLast {
public:
    // Reads a /proc/stat text; false when it holds no processor line.
    bool Aktualisiere(const QByteArray& Stat);
    int32_t Anzahl() const { return int32_t(fLast.size()); }
    // The load of processor i as a fraction 0..1; -1 for a processor the machine lacks.
    double Last(int32_t i) const;
    double Mittel() const;

private:
    struct TZaehler {
        uint64_t Gesamt = 0;
        uint64_t Leer = 0;
    };
    std::vector<TZaehler> fAlt;
    std::vector<double> fLast;
};

// The platform side of the items: where the machine's answers come from.
class TSysInfo {
public:
    TSysInfo();
    // The text of item 0..66; "" where Linux has nothing that answers it ("False" for yes/no items).
    QString Wert(int32_t Item) const;
    // The /proc/stat text; tests hand in their own.
    std::function<QByteArray()> StatLesen;
    // /proc/meminfo in bytes by key ("MemTotal"); 0 when missing.
    std::function<QByteArray()> MemInfoLesen;

    TProzessorLast Last;
};

class TBTStrInfo final : public TTabellenBauteil {
public:
    static constexpr int32_t AnzahlItems = 80;

    TBTStrInfo();
    void Simuliere() override;
    void Reset() override;
    int32_t ShowDlg() override;
    void WriteToStream(TWriter& w) override;
    void ReadFromStream(TReader& r, uint8_t Version) override;

    // The text of item Item now (the processor-load items refresh the measurement).
    QString ItemWert(int32_t Item);

    int32_t InfoWanted = 0;
    QStringList InfoNames;
    TSysInfo SysInfo;
    QString TimeString;
    // The wall-clock second; tests replace it.
    std::function<int64_t()> Sekunde;

private:
    int64_t fSekunde = -1;
    int32_t fItemAlt = -1;
};
