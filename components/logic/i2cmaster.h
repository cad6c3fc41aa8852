#pragma once
// The I2C master: a short program of I2C words, expanded at a falling edge of "|NOW" into a
// queue of bus steps (pull or release SCL and SDA, sample SDA, wait for an acknowledge) that run
// one per pass or one per edge of an external clock, through open-collector style outputs.

#include "core/grundbt.h"

#include <cstdint>
#include <functional>
#include <vector>

// Program words, as the record stores them and the dialog's buttons carry them.
enum TI2CWort : int32_t {
    I2CStart = 0,
    I2CSendeLeseAdresse = 1,
    I2CSendeSchreibAdresse = 2,
    I2CSendeDaten = 3,
    I2CEmpfange = 4,
    I2CStop = 5,
    I2CQuittiere = 6,
    I2CWarteQuittung = 7,
    I2CKeineQuittung = 8,
    I2CSchleifeAnfang = 9,
    I2CSchleifeEnde = 10,
};
inline constexpr int32_t I2CWortAnzahl = 11;
// The text of a program word in the program list.
const char* I2CWortText(int32_t Wort);

// One transaction at a time across every I2C master of the program: set when a trigger expands
// a program, cleared when a step empties a queue and by every master's Reset.
extern bool I2CBusy;

class TBT_I2C_Master : public TGrundBT {
public:
    // Bus steps in the queue.
    enum TSchritt : uint8_t {
        SclTief = 0,
        SclFrei = 1,
        SdaTief = 2,
        SdaFrei = 3,
        LiesBit0 = 4, // 4 + k samples bit k; bit 0 also ends the byte
        WarteQuittung = 12,
    };
    static constexpr uint32_t MaxLoopValue = 100000;
    // What a record may bring and one trigger may queue; far beyond any program the dialog
    // makes, it keeps a damaged record or a runaway loop from taking all memory.
    static constexpr int32_t MaxProgrammWorte = 65536;
    static constexpr uint64_t MaxSchritte = uint64_t(1) << 26;
    // Milliseconds an acknowledge may take.
    static constexpr uint64_t QuittungsZeit = 1000;

    TBT_I2C_Master();
    void Paint(QPainter& aCanvas) override;
    int32_t ShowDlg() override;
    void WriteToStream(TWriter& w) override;
    void ReadFromStream(TReader& r, uint8_t Version) override;
    void Simuliere() override;
    void Reset() override;
    void ErsetzeEingangsnamen() override;
    void ErsetzeAusgangsnamen() override;
    QString BiboName() const override;

    // The bus steps not yet taken, first one first.
    size_t Wartend() const { return CommandList.size() - fKopf; }
    uint8_t Schritt(size_t i) const { return CommandList[fKopf + i]; }

    bool CLK_Alt = false;
    bool GO_Alt = false;
    uint8_t ReadByte = 0;
    std::vector<int32_t> ProgrammList;
    std::vector<uint8_t> CommandList; // taken from fKopf on
    QString ReadData;
    QString WriteData;
    int32_t WR_Counter = 1;
    bool CLK_Internal = true;
    uint64_t TimeOutTime = 0; // valid while fZeitLaeuft
    int32_t LOOPCOUNT = 0;
    uint32_t LoopValue = 1;

private:
    void Ausloesen();
    // Walks the program as a trigger does, handing each bus step to Ziel; returns false when the
    // walk would exceed MaxSchritte steps or word visits.
    template <class TZiel>
    bool Erweitere(TZiel& Ziel, uint8_t Adresse);
    void Takten();
    void Entnehmen();

    size_t fKopf = 0;
    bool fZeitLaeuft = false;
    bool fRDNeu = true; // ReadData changed since "$RD" last showed it
};

// The program dialog, set by the widget library; without one ShowDlg cancels.
using TI2CDialog = std::function<int32_t(TBT_I2C_Master&)>;
void SetI2CDialog(TI2CDialog Dialog);
