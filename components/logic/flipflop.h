#pragma once
// One-bit storage: RS, clocked RS, master-slave RS, JK and D, and the transparent D latch. The
// master-slave types take their data on the rising clock edge and show it on the falling one.
// Their state is kept in the retained-state file; the prefix (and so the section) of some types
// depends on the language, so a section written under another language is taken over.

#include "components/logic/logikbauteil.h"
#include "core/passkern.h"

// Pins, prefix and retained-state section handling shared by the six. Output 0 is "/Q", output 1
// "Q". No dialog, no clock pass, no fields in the record.
class TBTFlipFlop : public TGrundBT {
public:
    void ReadFromStream(TReader& r, uint8_t Version) override;
    void ErsetzeEingangsnamen() override;
    void ErsetzeAusgangsnamen() override;
    // The prefixes of the three languages.
    QStringList AltePraefixe() const override;

    // The prefixes of the three languages (German, English, French).
    struct TPraefixe {
        const char* de;
        const char* en;
        const char* fr;
    };

protected:
    TBTFlipFlop(std::initializer_list<const char*> Eingaenge, TPraefixe Praefixe, int32_t HelpContext);
    // Drives Q with q and /Q with its inverse.
    void ZeigeQ(bool q) { ZeigeQ(TPinZugriff{*this}, q); }
    template <class Z>
    static void ZeigeQ(Z Pins, bool q)
    {
        Pins.A(1, q);
        Pins.A(0, !q);
    }
    // The kernel of T, whose pass is T::Lauf over the pins. Where the inputs in Offen (bit i for
    // input i: the asynchronous set and reset) are all open, a kernel that takes them as high,
    // and where moreover every other input reads a plain value, one that reads levels without
    // looking for text pins and inversions: a flip-flop's step is little more than its reads.
    template <class T, uint32_t Offen = 0>
    bool KernAnbieten(TPassKernBau& Bau)
    {
        if (E_Pin.size() != fEingangsNamen.size() || A_Pin.size() != 2)
            return false;
        if (!Bau.Pins(*this, fKernE, fKernA))
            return false;
        // Block and state share one cache line.
        if constexpr (Offen != 0) {
            if (Bau.StetsHoch(fKernE, Offen)) {
                if (TPassKernBau::NurWerte(fKernE, E_Pin.size()))
                    Bau.Kern<&KernLauf<T, Offen, true>, 1>(static_cast<T*>(this), fKernE);
                else
                    Bau.Kern<&KernLauf<T, Offen, false>, 1>(static_cast<T*>(this), fKernE);
                return true;
            }
        }
        Bau.Kern<&KernLauf<T, 0, false>, 1>(static_cast<T*>(this), fKernE);
        return true;
    }
    template <class T, uint32_t Hoch, bool NurWerte>
    [[gnu::always_inline]] static inline void KernLauf(void* Daten)
    {
        auto& t = *static_cast<T*>(Daten);
        const TBTFlipFlop& f = t;
        t.Lauf(TKernZugriffHoch<Hoch, NurWerte>{f.fKernE, f.fKernA});
    }
private:
    std::vector<const char*> fEingangsNamen;
    TPraefixe fPraefixe;
    // The kernel's block comes last and starts a cache line, whose 56 bytes leave room for the
    // few bytes of state of the class laid out right after it: the pass fetches that one line
    // ahead, and a ring of flip-flops spread over the heap then waits for none of them.
    alignas(64) TKernEingang fKernE[5];
    TKernAusgang fKernA[2];
};

class TBTRSFF final : public TBTFlipFlop {
public:
    TBTRSFF();
    void SaveStandby(platform::IniFile& f, const QString& S) override;
    bool LoadStandby(platform::IniFile& f, const QString& S, bool TestOnly) override;
    void Simuliere() override;
    bool PassKern(TPassKernBau& Bau) override;
    void Reset() override;
    // The pass over the pins, as Simuliere and the kernel reach them.
    template <class Z>
    [[gnu::always_inline]] inline void Lauf(Z Pins);
    QString BiboName() const override;

    bool Bit = false;
};

class TBTRSFFZ final : public TBTFlipFlop {
public:
    TBTRSFFZ();
    void SaveStandby(platform::IniFile& f, const QString& S) override;
    bool LoadStandby(platform::IniFile& f, const QString& S, bool TestOnly) override;
    void Simuliere() override;
    bool PassKern(TPassKernBau& Bau) override;
    void Reset() override;
    // The pass over the pins, as Simuliere and the kernel reach them.
    template <class Z>
    [[gnu::always_inline]] inline void Lauf(Z Pins);
    QString BiboName() const override;

    bool Bit = false;
};

class TBTRSFFF final : public TBTFlipFlop {
public:
    TBTRSFFF();
    void Paint(QPainter& aCanvas) override;
    void SaveStandby(platform::IniFile& f, const QString& S) override;
    bool LoadStandby(platform::IniFile& f, const QString& S, bool TestOnly) override;
    void Simuliere() override;
    bool PassKern(TPassKernBau& Bau) override;
    void Reset() override;
    // The pass over the pins, as Simuliere and the kernel reach them.
    template <class Z>
    [[gnu::always_inline]] inline void Lauf(Z Pins);
    QString BiboName() const override;

    TFlanke CKAlt;
    bool QAlt = false;
    bool QFF1 = false; // master
};

class TBTJKFF final : public TBTFlipFlop {
public:
    TBTJKFF();
    void Paint(QPainter& aCanvas) override;
    void SaveStandby(platform::IniFile& f, const QString& S) override;
    bool LoadStandby(platform::IniFile& f, const QString& S, bool TestOnly) override;
    void Simuliere() override;
    bool PassKern(TPassKernBau& Bau) override;
    void Reset() override;
    // The pass over the pins, as Simuliere and the kernel reach them.
    template <class Z>
    [[gnu::always_inline]] inline void Lauf(Z Pins);
    QString BiboName() const override;

    TFlanke CKAlt;
    bool QAlt = false;
    bool IJ1 = false; // master copy of J
    bool IK1 = false; // master copy of K
};

class TBTDFFZ final : public TBTFlipFlop {
public:
    TBTDFFZ();
    void SaveStandby(platform::IniFile& f, const QString& S) override;
    bool LoadStandby(platform::IniFile& f, const QString& S, bool TestOnly) override;
    void Simuliere() override;
    bool PassKern(TPassKernBau& Bau) override;
    void Reset() override;
    // The pass over the pins, as Simuliere and the kernel reach them.
    template <class Z>
    [[gnu::always_inline]] inline void Lauf(Z Pins);
    QString BiboName() const override;

    bool Bit = false;
};

class TBTDFFF final : public TBTFlipFlop {
public:
    TBTDFFF();
    void Paint(QPainter& aCanvas) override;
    void SaveStandby(platform::IniFile& f, const QString& S) override;
    bool LoadStandby(platform::IniFile& f, const QString& S, bool TestOnly) override;
    void Simuliere() override;
    bool PassKern(TPassKernBau& Bau) override;
    void Reset() override;
    // The pass over the pins, as Simuliere and the kernel reach them.
    template <class Z>
    [[gnu::always_inline]] inline void Lauf(Z Pins);
    QString BiboName() const override;

    bool LatchedInput = false; // master
    TFlanke CKAlt;
    bool QAlt = false;
};
