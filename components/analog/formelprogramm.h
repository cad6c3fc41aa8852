#pragma once
// The compiled form of a formula. The text evaluator is run once with stand-in numbers in the
// text (each naming a step of a program), and every computation it makes becomes a step. The
// shape of the text, and so the order of the steps, depends on nothing but the signs of the
// numbers that stand bare in the text (a negative value merges with the operator before it), so
// the program checks those signs as it runs (guard steps) and is valid for every input that
// passes them. A program whose guards fail is recorded anew for the new signs; a few programs
// are kept, so inputs that move between sign patterns reuse theirs. Digits right after an input
// name ("E01") run on into the exponent of its number text: what is read there depends on that
// input alone and is worked out in each pass, as an input of its own. Formulas whose input
// names touch a digit before them, a "." or a letter (the text then glues the value into a
// longer number in ways that depend on its digits) and texts the recording cannot follow stay
// with the text evaluator.

#include "components/analog/formelauswerter.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

struct TFormelSchritt {
    TFormelOp Op = TFormelOp::Konstante;
    bool Negativ = false;       // Eingang, Wache: the sign the text showed
    bool ErwarteFehler = false; // the recording failed here: the program ends with 1e33 if it does again
    int32_t A = 0;              // first operand step; Eingang: input number; Wache: step checked
    int32_t B = 0;
    double Wert = 0;            // Konstante
};

struct TFormelSpur {
    std::vector<TFormelSchritt> Schritte;
    int32_t Ergebnis = -1; // step holding the result; -1: the evaluation fails
    uint32_t Vorzeichen = 0; // the inputs' signs it was recorded with (bit k: input k negative)
};

// Turns the evaluator's computations into steps while it runs; see EvaluateFormulaAufnahme.
class TFormelAufnahme {
public:
    TFormelAufnahme(TFormelSpur& Spur, const double* Eingaenge, const uint8_t* Negativ, int32_t Anzahl);

    // The stand-in text of a step's value: its sign, then a number no formula holds.
    std::string Text(int32_t Schritt) const;
    // Reads a number text: a stand-in (negated when the text's sign differs from the value's) or
    // a number of the formula itself. A stand-in glued to other characters ends the recording.
    bool Lesen(std::string_view Text, int32_t& Schritt);
    int32_t Eingang(int32_t k);
    int32_t Konstante(double v);
    // A computed step with its rounded value, or a failing one.
    int32_t Operation(TFormelOp Op, int32_t A, int32_t B, double Wert);
    void Fehler(TFormelOp Op, int32_t A, int32_t B);
    // The value of this step now stands bare in a text with other characters: its sign counts.
    void Wache(int32_t Schritt);
    double Wert(int32_t Schritt) const { return fWerte[size_t(Schritt)]; }
    bool Negativ(int32_t Schritt) const { return fNegativ[size_t(Schritt)]; }

    bool Abgebrochen = false;

private:
    int32_t Neu(const TFormelSchritt& s, double Wert, bool Negativ);

    TFormelSpur& fSpur;
    const double* fEingaenge;
    const uint8_t* fEingangNegativ;
    int32_t fAnzahl;
    std::vector<double> fWerte;
    std::vector<bool> fNegativ;
};

class TFormelProgramm {
public:
    // Formulas longer than this, or with parentheses nested deeper, are not evaluated (1e33).
    static constexpr size_t MaxLaenge = 10000;
    static constexpr int32_t MaxTiefe = 200;
    static constexpr long double FehlerWert = 1e33L;
    static constexpr size_t MaxSpuren = 64;
    static constexpr int32_t MaxEingaenge = 16;

    // Formel as stored (upper case, "." as decimal point), for Anzahl inputs.
    TFormelProgramm(const std::string& Formel, int32_t Anzahl);

    enum class TArt : uint8_t { Leer, Gesperrt, Text, Programm };
    TArt Art() const { return fArt; }

    // The value for these inputs (Anzahl values); the rounding of an input is the one its number
    // text gets. Records a new program when no kept one fits. With Unveraendert, inputs whose
    // number texts are those of the last evaluation set it and evaluate nothing.
    long double Auswerten(const long double* Eingaenge, bool* Unveraendert = nullptr);
    // The next evaluation runs whatever the inputs.
    void Vergessen() { fAltGueltig = false; }
    // Which inputs the formula names (their values are written into the text).
    bool Benutzt(int32_t k) const { return fBenutzt[size_t(k)]; }
    size_t SpurenAnzahl() const { return fSpuren.size(); }
    // How many inputs with digits after their name the compiled form reads.
    size_t Anschluesse() const { return fAnschluesse.size(); }
    // The text the evaluator gets for these inputs: the formula with the values written in, normalised.
    std::string Eingesetzt(const long double* Eingaenge) const;

private:
    enum class TLauf : uint8_t { Wert, Fehler, Abweichung };
    TLauf Abspielen(const TFormelSpur& Spur, double& Ergebnis);
    long double Aufnehmen();
    long double TextAuswerten(const long double* Eingaenge) const;

    // An input whose number text runs on into the digits that follow its name in the formula.
    struct TAnschluss {
        int32_t Eingang;
        std::string Ziffern;
    };

    TArt fArt = TArt::Leer;
    int32_t fAnzahl = 0;
    // The formula in pieces: text between the inputs' places; fStellen[i] is the input written
    // after fTeile[i].
    std::vector<std::string> fTeile;
    std::vector<int32_t> fStellen;
    std::array<bool, MaxEingaenge> fBenutzt{};
    // What the compiled form reads at place i: the value fRund[fPlatz[i]] (an input, or from
    // MaxEingaenge on an input with the digits of fAnschluesse), which takes the first
    // fAngehaengt[i] characters of fTeile[i + 1] with it.
    std::vector<int32_t> fPlatz;
    std::vector<size_t> fAngehaengt;
    std::vector<TAnschluss> fAnschluesse;
    std::string fPuffer;                               // their number texts, grown once
    std::vector<std::unique_ptr<TFormelSpur>> fSpuren; // most recently used first
    std::vector<double> fWerte;                        // the steps' values while one runs
    std::vector<double> fRund;                         // per place value: rounded, and its sign
    std::vector<uint8_t> fNeg;
    std::array<double, MaxEingaenge> fRundAlt{};
    std::array<bool, MaxEingaenge> fNegAlt{};
    bool fAltGueltig = false;
};
