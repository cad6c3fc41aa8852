#pragma once
// The formula component: its output is an arithmetic formula of up to 16 inputs ("E0" ... "E15"),
// typed as text. The result is the one the text-rewriting evaluator gives (formelauswerter.h);
// the pass runs the formula's compiled form, which gives the same without working on text.

#include "components/analog/formelprogramm.h"
#include "core/grundbt.h"

#include <array>
#include <memory>

class TBTFormel : public TGrundBT {
public:
    static constexpr int32_t MaxEingaenge = 16;

    TBTFormel();
    ~TBTFormel() override;

    void Paint(QPainter& aCanvas) override;
    void WriteToStream(TWriter& w) override;
    void ReadFromStream(TReader& r, uint8_t Version) override;
    TPinAnzahl PinGrenze() const override { return {MaxEingaenge, 1}; }
    int32_t ShowDlg() override;
    QString HintText() const override;
    void Simuliere() override;
    void Reset() override;
    void SetEingangsAnz(int32_t Anz) override;
    void ErsetzeEingangsnamen() override;
    void ErsetzeAusgangsnamen() override;
    QString BiboName() const override;

    const QString& Formel() const { return fFormel; }
    // Stores the formula in upper case with "," as "." and compiles it.
    void SetFormel(const QString& f);
    const TFormelProgramm* Programm() const { return fProgramm.get(); }

private:
    void Uebersetzen();

    QString fFormel;
    std::unique_ptr<TFormelProgramm> fProgramm;
    // The inputs of the last evaluation: unchanged inputs leave the output as it is.
    std::array<long double, MaxEingaenge> fAlt{};
    bool fGueltig = false;
};
