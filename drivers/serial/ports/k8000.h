#pragma once
// The Velleman K8000 card on a parallel port through the K8D library: 16 digital lines (all
// outputs, read back as inputs), 4 analog inputs, 8 six-bit and one eight-bit analog output; up
// to four cards (0..3) share one port. Two drivers: TK8000 picks one of three standard ports and
// the card in its base address, TK8000N takes any port address and keeps the card number with
// the pins. The card is polled at most every 500 ms.
//
// K8D does its own port I/O, so the card's four port addresses must be granted to the process
// through the port backend's ioperm path before any K8D call (ppdev cannot serve a library).
// A real card needs a library with the entries below, each with the parameter list beside it,
// in the library folder. A read entry that returns a negative number (or a converter value
// above 255) counts as no answer: reported once per run, the inputs keep their values.

#include "drivers/serial/driverhelpers.h"
#include "drivers/serial/ports/tvicinterface.h"

#include <QStringList>
#include <array>
#include <cstdint>

namespace platform {
class VendorLibrary;
}

enum TK8dEintrag : int {
    k8dReadADchannel,
    k8dOutputDACchannel,
    k8dOutputDAchannel,
    k8dReadIOchip,
    k8dIOoutput,
    k8dConfigAllIOasOutput,
    k8dStart_K8000,
    k8dStop_K8000,
    k8dSelectI2CprinterPort,
    k8dSetI2CprinterPortAddress,
    k8dClearIOchannel,
    k8dSetIOchannel,
    k8dEintragAnzahl
};

namespace k8d {
using ReadADchannel = int32_t (*)(int32_t channel);              // channel 1..16; 0..255
using OutputDACchannel = void (*)(int32_t channel, int32_t value); // channel 1..32, value 0..63
using OutputDAchannel = void (*)(int32_t channel, int32_t value);  // channel 1..4, value 0..255
using ReadIOchip = int32_t (*)(int32_t chip);                    // chip 0..7; lines in the low byte
using IOoutput = void (*)(int32_t chip, int32_t value);          // value 0..255
using Aufruf = void (*)();                                       // ConfigAllIOasOutput, Start_K8000, Stop_K8000
using SelectI2CprinterPort = void (*)(int32_t code);             // 0 $3BC, 1 $378, 2 $278
using SetI2CprinterPortAddress = void (*)(int32_t address);
} // namespace k8d

inline constexpr const char* K8dLibName = "libk8d.so";

// Loaded on first use and kept until the program ends; both K8000 drivers share it.
platform::VendorLibrary& K8dBibliothek();
bool LoadK8dLibrary();

class TK8000Basis;

// One port of the card; what it does is its row of the port table.
class TK8000Port : public TIOPort {
public:
    struct Art;
    TK8000Port(TK8000Basis& treiber, const Art& art, bool neu);
    QString ClassName() const override;
    void SimStart() override;
    void MachEsJetzt() override;

    // The words last sent, per pin (analog) or the whole word (digital); 0xFFFF: unknown, so the
    // first step of a run sends.
    std::array<uint16_t, 9> Alt{};

private:
    TK8000Basis& fTreiber;
    const Art& fArt;
    bool fNeu;
};

class TK8000Basis : public TTVicInterface {
public:
    enum : int { DOut, DIn, AIn, AOut };
    QString Praefix() override { return QStringLiteral("K8000-"); }
    QString BiboName() override { return Name; }
    QString Beschriftung() override { return Name; }
    void GetRequiredExtFiles(QStringList& FilesRequired) override;
    void SimStart() override;
    void SimStop() override;
    void MachEsJetzt() override;

    // The card number 0..3.
    virtual int Karte() const = 0;
    // A read the card did not answer: said once per run; the frame paces the next step.
    void Lesefehler();
    bool Aktiv() const { return fAktiv; }

    uint64_t TT = 0; // tick count of the last poll
    QStringList CardStrings;
    int32_t KarteInt = 0;
    TBibliothekZeile BibliothekZeile;

protected:
    explicit TK8000Basis(bool neu);
    int PortAnzahl() const override { return 4; }
    // The port's selection after Start_K8000.
    virtual void PortWaehlen() = 0;
    void KartenListe();
    // The dialog's rows of both drivers after their own: the card, the library's path.
    void KartenZeilen(TPropDialog& dlg);
    void BibliothekUebernehmen();

    bool fAktiv = false;
    bool fLesefehlerGemeldet = false;
};

// BasisAdresse: bits 0..3 the port (0 LPT 1 $378, 1 LPT 2 $278, 2 LPT 3 $3BC), bits 4..7 the card.
class TK8000 : public TK8000Basis {
public:
    TK8000();
    // The palette's second line tells the two K8000 drivers apart.
    QString BiboName() override;
    int Karte() const override { return (BasisAdresse >> 4) & 0xF; }
    int32_t PortBasis() const override;
    void getKonfigData() override;
    void setKonfigData() override;
    void writeToIni(platform::IniFile& f, const QString& s) override;
    void readFromIni(platform::IniFile& f, const QString& s) override;

    QStringList LPTStrings;

protected:
    void PortWaehlen() override;
};

// BasisAdresse: the port address; the card number is option word 9 of the first digital input.
class TK8000N : public TK8000Basis {
public:
    TK8000N();
    QString BiboName() override;
    int Karte() const override;
    void SetKarte(int karte);
    void getKonfigData() override;
    void setKonfigData() override;

protected:
    void PortWaehlen() override;
};
