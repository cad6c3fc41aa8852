#include "components/analog/formelprogramm.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// The stand-in for step k: "1." and k in 14 digits, with an exponent no formula that may be
// compiled contains ("9999" anywhere keeps a formula with the text evaluator).
constexpr std::string_view formelMarke = "E+9999";
// Two characters for "1.", 14 digits and six for the mark; the sign is not counted.
constexpr size_t formelStelleLaenge = 22;
// More steps than this end the recording; the formula stays with the text evaluator.
constexpr size_t formelMaxSchritte = 200000;

bool formelBuchstabeOderZiffer(char c)
{
    return (c >= '0' && c <= '9') || c == '.' || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

int32_t formelKlammerTiefe(const std::string& s)
{
    int32_t t = 0, maxT = 0;
    for (char c : s) {
        if (c == '(')
            maxT = std::max(maxT, ++t);
        else if (c == ')')
            --t;
    }
    return maxT;
}

} // namespace

TFormelAufnahme::TFormelAufnahme(TFormelSpur& Spur, const double* Eingaenge, const uint8_t* Negativ, int32_t Anzahl)
    : fSpur(Spur), fEingaenge(Eingaenge), fEingangNegativ(Negativ), fAnzahl(Anzahl)
{
}

// The step, its value and its sign are appended together, so one index fits all three lists. At
// the limit it returns 0, which is still a valid index, and the caller finds out through
// Abgebrochen.
int32_t TFormelAufnahme::Neu(const TFormelSchritt& s, double Wert, bool Negativ)
{
    if (fSpur.Schritte.size() >= formelMaxSchritte) {
        Abgebrochen = true;
        return 0;
    }
    fSpur.Schritte.push_back(s);
    fWerte.push_back(Wert);
    fNegativ.push_back(Negativ);
    return int32_t(fSpur.Schritte.size() - 1);
}

std::string TFormelAufnahme::Text(int32_t Schritt) const
{
    std::string t = fNegativ.empty() || !fNegativ[size_t(Schritt)] ? " 1." : "-1.";
    const std::string n = std::to_string(Schritt);
    t.append(14 - n.size(), '0');
    t += n;
    t += formelMarke;
    return t;
}

bool TFormelAufnahme::Lesen(std::string_view Text, int32_t& Schritt)
{
    if (Abgebrochen)
        return false;
    size_t i = 0;
    while (i < Text.size() && Text[i] == ' ')
        ++i;
    bool minus = false;
    if (i < Text.size() && (Text[i] == '+' || Text[i] == '-'))
        minus = Text[i++] == '-';
    const std::string_view rest = Text.substr(i);
    if (rest.size() == formelStelleLaenge && rest.substr(0, 2) == "1." && rest.substr(16) == formelMarke) {
        int64_t k = 0;
        for (size_t j = 2; j < 16; ++j) {
            if (rest[j] < '0' || rest[j] > '9') {
                Abgebrochen = true;
                return false;
            }
            k = k * 10 + (rest[j] - '0');
        }
        if (k >= int64_t(fSpur.Schritte.size())) {
            Abgebrochen = true;
            return false;
        }
        Schritt = int32_t(k);
        if (minus != fNegativ[size_t(k)]) {
            // The text turned the value's sign (a merged "--", a sign taken as an operator): that
            // depends on the sign, so it is checked.
            Wache(Schritt);
            TFormelSchritt s;
            s.Op = TFormelOp::Neg;
            s.A = Schritt;
            // For example, -2 behind a minus: "5--1.…" merges to "5+1.…", the text shows no sign
            // although the step is negative, and the new step holds 2. Adding 0.0 keeps a negated
            // zero positive.
            const double w = -fWerte[size_t(k)] + 0.0;
            Schritt = Neu(s, w, w < 0);
        }
        return !Abgebrochen;
    }
    if (Text.find("9999") != std::string_view::npos) {
        // A stand-in glued to other characters: its digits would count, so the text evaluator
        // keeps this formula.
        Abgebrochen = true;
        return false;
    }
    // A number written in the formula gets the rounding that writing it as a number text would
    // give it.
    Schritt = Konstante(FormelRunde15(FormelZahlLesen(Text)));
    return !Abgebrochen;
}

int32_t TFormelAufnahme::Eingang(int32_t k)
{
    TFormelSchritt s;
    s.Op = TFormelOp::Eingang;
    s.A = k;
    // The sign comes from the raw input, because a tiny negative input can round to 0 and still
    // have a "-" in its number text.
    s.Negativ = fEingangNegativ[k] != 0;
    return Neu(s, fEingaenge[k], s.Negativ);
}

int32_t TFormelAufnahme::Konstante(double v)
{
    TFormelSchritt s;
    s.Op = TFormelOp::Konstante;
    s.Wert = v;
    return Neu(s, v, v < 0);
}

int32_t TFormelAufnahme::Operation(TFormelOp Op, int32_t A, int32_t B, double Wert)
{
    TFormelSchritt s;
    s.Op = Op;
    s.A = A;
    // A function has no second operand; pointing B at A gives the replay a valid index to read.
    s.B = B < 0 ? A : B;
    return Neu(s, Wert, Wert < 0);
}

void TFormelAufnahme::Fehler(TFormelOp Op, int32_t A, int32_t B)
{
    TFormelSchritt s;
    s.Op = Op;
    s.A = A;
    s.B = B < 0 ? A : B;
    // The replay runs this step like any other but counts on its failing. The 0 stored below is
    // only a placeholder.
    s.ErwarteFehler = true;
    Neu(s, 0, false);
}

// Adds a step that compares a sign with the recorded one when replayed. A constant needs none, as
// its sign cannot change.
void TFormelAufnahme::Wache(int32_t Schritt)
{
    const TFormelSchritt& z = fSpur.Schritte[size_t(Schritt)];
    if (z.Op == TFormelOp::Konstante)
        return;
    TFormelSchritt s;
    s.Op = TFormelOp::Wache;
    s.A = Schritt;
    s.Negativ = fNegativ[size_t(Schritt)];
    Neu(s, 0, false);
}

TFormelProgramm::TFormelProgramm(const std::string& Formel, int32_t Anzahl)
    : fAnzahl(std::clamp(Anzahl, 0, MaxEingaenge)), fRund(MaxEingaenge, 0.0), fNeg(MaxEingaenge, 0)
{
    if (Formel.empty()) {
        fArt = TArt::Leer;
        return;
    }
    // Too long or too deeply nested formulas are never evaluated; Auswerten answers them with
    // FehlerWert.
    if (Formel.size() > MaxLaenge || formelKlammerTiefe(Formel) > MaxTiefe) {
        fArt = TArt::Gesperrt;
        return;
    }
    // The inputs are written in from the highest number down, so "E10" is taken before "E1" can
    // match inside it; a value's text holds no "E" followed by a digit, so only the formula's own
    // characters are matched.
    struct Stueck {
        std::string Text;
        int32_t Eingang; // -1: text
    };
    std::vector<Stueck> stuecke{{Formel, -1}};
    for (int32_t k = fAnzahl - 1; k >= 0; --k) {
        const std::string name = "E" + std::to_string(k);
        std::vector<Stueck> neu;
        for (Stueck& s : stuecke) {
            if (s.Eingang >= 0) {
                neu.push_back(std::move(s));
                continue;
            }
            size_t von = 0, p;
            while ((p = s.Text.find(name, von)) != std::string::npos) {
                neu.push_back({s.Text.substr(von, p - von), -1});
                neu.push_back({{}, k});
                von = p + name.size();
            }
            // The rest is kept even when empty, so that text pieces and places keep their order.
            neu.push_back({s.Text.substr(von), -1});
        }
        stuecke = std::move(neu);
    }
    // There is always one piece more than there are places: "E0+2*E1" gives "", "+2*" and ""
    // around inputs 0 and 1. Later code relies on it when it reads fTeile[i + 1].
    fTeile.emplace_back();
    for (const Stueck& s : stuecke) {
        if (s.Eingang < 0) {
            fTeile.back() += s.Text;
        } else {
            fStellen.push_back(s.Eingang);
            fBenutzt[size_t(s.Eingang)] = true;
            fTeile.emplace_back();
        }
    }
    fArt = TArt::Programm;
    if (Formel.find("9999") != std::string::npos) {
        fArt = TArt::Text;
        return;
    }
    // Digits right after a place run on into the exponent of the number written there (blanks
    // go before evaluation): that place reads an input of its own, the input with its digits.
    fPlatz = fStellen;
    fAngehaengt.assign(fStellen.size(), 0);
    for (size_t i = 0; i < fStellen.size(); ++i) {
        const std::string& nach = fTeile[i + 1];
        std::string ziffern;
        for (size_t n = 0; n < nach.size() && (nach[n] == ' ' || (nach[n] >= '0' && nach[n] <= '9')); ++n)
            if (nach[n] != ' ') {
                ziffern += nach[n];
                // Counts blanks between the digits as well, so the recording can skip exactly
                // these characters: " 1+2" gives 2.
                fAngehaengt[i] = n + 1;
            }
        if (ziffern.empty())
            continue;
        const TAnschluss a{fStellen[i], ziffern};
        const auto gleich = [&a](const TAnschluss& b) { return b.Eingang == a.Eingang && b.Ziffern == a.Ziffern; };
        // Places with the same input and the same digits share one slot.
        auto it = std::find_if(fAnschluesse.begin(), fAnschluesse.end(), gleich);
        if (it == fAnschluesse.end())
            it = fAnschluesse.insert(fAnschluesse.end(), a);
        // Slots of lengthened inputs follow the ordinary ones, so fRund and fNeg serve both with
        // one index.
        fPlatz[i] = MaxEingaenge + int32_t(it - fAnschluesse.begin());
        // Room for the 23 characters of a number text and the digits, so that evaluation does not
        // have to allocate.
        fPuffer.reserve(std::max(fPuffer.capacity(), 24 + ziffern.size()));
    }
    // Blanks go before evaluation, so a value touches the next character that is not one.
    auto rand = [](std::string_view t, bool ende) -> char {
        if (ende) {
            for (size_t i = t.size(); i-- > 0;)
                if (t[i] != ' ')
                    return t[i];
        } else {
            for (char c : t)
                if (c != ' ')
                    return c;
        }
        return '\0';
    };
    for (size_t i = 0; i < fStellen.size(); ++i) {
        // Digits already taken by the place before no longer count as its neighbours.
        const std::string_view vorText = std::string_view(fTeile[i]).substr(i > 0 ? fAngehaengt[i - 1] : 0);
        const std::string_view nachText = std::string_view(fTeile[i + 1]).substr(fAngehaengt[i]);
        const char vor = rand(vorText, true);
        const char nach = rand(nachText, false);
        const bool vorWert = vor == '\0' && i > 0;                     // another value before it
        const bool nachWert = nach == '\0' && i + 1 < fStellen.size(); // another value after it
        if (formelBuchstabeOderZiffer(vor) || formelBuchstabeOderZiffer(nach) || vorWert || nachWert) {
            fArt = TArt::Text;
            fAnschluesse.clear();
            return;
        }
    }
    fRund.resize(MaxEingaenge + fAnschluesse.size(), 0.0);
    fNeg.resize(fRund.size(), 0);
}

// Values go in without parentheses, so their signs take part in the rewriting: "E0^2" with -2
// becomes "-2.…^2", where the power takes only the 2 and the result is -4.
std::string TFormelProgramm::Eingesetzt(const long double* Eingaenge) const
{
    std::string t = fTeile.empty() ? std::string() : fTeile[0];
    for (size_t i = 0; i < fStellen.size(); ++i) {
        t += FormelZahlText(Eingaenge[fStellen[i]]);
        t += fTeile[i + 1];
    }
    return NormaliseFormula(std::move(t));
}

long double TFormelProgramm::TextAuswerten(const long double* Eingaenge) const
{
    const std::string r = EvaluateFormula(Eingesetzt(Eingaenge));
    if (r.empty() || r[0] == '#')
        return FehlerWert;
    return FormelZahlLesen(r);
}

// Steps refer only to earlier ones, so one forward pass is enough. fWerte must hold at least as
// many entries as the recording has steps, which Aufnehmen ensures.
TFormelProgramm::TLauf TFormelProgramm::Abspielen(const TFormelSpur& Spur, double& Ergebnis)
{
    const TFormelSchritt* s = Spur.Schritte.data();
    const size_t n = Spur.Schritte.size();
    double* w = fWerte.data();
    for (size_t i = 0; i < n; ++i) {
        const TFormelSchritt& z = s[i];
        switch (z.Op) {
        case TFormelOp::Eingang: w[i] = fRund[size_t(z.A)]; break;
        case TFormelOp::Konstante: w[i] = z.Wert; break;
        case TFormelOp::Neg: w[i] = -w[z.A] + 0.0; break;
        case TFormelOp::Wache: {
            const TFormelSchritt& q = s[z.A];
            // An input is judged by its raw sign, as in its number text; other steps by their
            // rounded value.
            const bool neg = q.Op == TFormelOp::Eingang ? fNeg[size_t(q.A)] != 0 : w[z.A] < 0;
            if (neg != z.Negativ)
                return TLauf::Abweichung;
            break;
        }
        case TFormelOp::Fehler: return TLauf::Fehler;
        default: {
            double r = 0;
            const bool ok = FormelRechne(z.Op, w[z.A], w[z.B], r);
            r = FormelRunde15(r);
            // A failure the recording expected is the formula's result. An unexpected failure, or
            // a success where one was expected, means that this recording does not fit.
            if (!ok || !std::isfinite(r))
                return z.ErwarteFehler ? TLauf::Fehler : TLauf::Abweichung;
            if (z.ErwarteFehler)
                return TLauf::Abweichung;
            w[i] = r;
        }
        }
    }
    // Without a result step the recorded evaluation ended in failure.
    if (Spur.Ergebnis < 0)
        return TLauf::Fehler;
    Ergebnis = w[Spur.Ergebnis];
    return TLauf::Wert;
}

long double TFormelProgramm::Aufnehmen()
{
    auto spur = std::make_unique<TFormelSpur>();
    TFormelAufnahme a(*spur, fRund.data(), fNeg.data(), fAnzahl);
    std::vector<int32_t> schritt(fRund.size(), -1);
    for (size_t k = 0; k < fRund.size(); ++k) {
        if (k >= MaxEingaenge || fBenutzt[k]) {
            schritt[k] = a.Eingang(int32_t(k));
            a.Wache(schritt[k]);
        }
    }
    std::string t = fTeile[0];
    for (size_t i = 0; i < fStellen.size(); ++i) {
        t += a.Text(schritt[size_t(fPlatz[i])]);
        // Skips the digits that the slot of this place has already absorbed.
        t.append(fTeile[i + 1], fAngehaengt[i]);
    }
    const std::string r = EvaluateFormulaAufnahme(NormaliseFormula(std::move(t)), a);
    if (a.Abgebrochen) {
        // An aborted recording settles the matter for good: from now on this formula goes through
        // the text evaluator.
        fArt = TArt::Text;
        fSpuren.clear();
        return -1; // the caller evaluates the text
    }
    long double wert = FehlerWert;
    if (r[0] == '#') {
        // If the last step is not an expected failure, the text itself caused the "#", for
        // instance an unclosed parenthesis. A step of its own makes the replay fail there too.
        if (spur->Schritte.empty() || !spur->Schritte.back().ErwarteFehler) {
            TFormelSchritt f;
            f.Op = TFormelOp::Fehler;
            spur->Schritte.push_back(f);
        }
    } else {
        int32_t k = -1;
        if (!a.Lesen(r, k)) {
            fArt = TArt::Text;
            fSpuren.clear();
            return -1;
        }
        spur->Ergebnis = k;
        wert = a.Wert(k);
    }
    // After the last step is added, since the recordings share this storage; it only grows.
    if (fWerte.size() < spur->Schritte.size())
        fWerte.resize(spur->Schritte.size());
    // The newest goes to the front and, beyond MaxSpuren, the last drops out. As Auswerten moves
    // hits to the front, that is the one unused for longest.
    fSpuren.insert(fSpuren.begin(), std::move(spur));
    if (fSpuren.size() > MaxSpuren)
        fSpuren.pop_back();
    return wert;
}

long double TFormelProgramm::Auswerten(const long double* Eingaenge, bool* Unveraendert)
{
    switch (fArt) {
    case TArt::Leer: return 0;
    case TArt::Gesperrt: return FehlerWert;
    default: break;
    }
    // Starts false before the first complete pass, when there is nothing to compare with.
    bool gleich = fAltGueltig;
    bool endlich = true;
    uint32_t vorzeichen = 0;
    for (int32_t k = 0; k < fAnzahl; ++k) {
        if (!fBenutzt[size_t(k)])
            continue;
        const long double x = Eingaenge[k];
        const double r = FormelRunde15(x);
        fRund[size_t(k)] = r;
        fNeg[size_t(k)] = x < 0;
        vorzeichen |= uint32_t(x < 0) << k;
        // Compares the rounded values bit by bit, so a change beyond the 15th digit counts as
        // none. Even a NaN can equal itself this way.
        gleich = gleich && std::memcmp(&r, &fRundAlt[size_t(k)], sizeof r) == 0 &&
                 (fNeg[size_t(k)] != 0) == fNegAlt[size_t(k)];
        // A value beyond double precision fails wherever the evaluator reads it.
        endlich = endlich && std::isfinite(r);
    }
    if (Unveraendert) {
        *Unveraendert = gleich;
        // This 0 is no result; *Unveraendert tells the caller that the inputs are the same as
        // before.
        if (gleich)
            return 0;
    }
    // Stored before the failure return below, so the same non-finite inputs count as unchanged
    // next time.
    std::copy_n(fRund.begin(), MaxEingaenge, fRundAlt.begin());
    std::copy_n(fNeg.begin(), MaxEingaenge, fNegAlt.begin());
    fAltGueltig = true;
    if (!endlich)
        return FehlerWert;
    if (fArt == TArt::Text)
        return TextAuswerten(Eingaenge);
    // What the evaluator reads where an input runs on into digits. A number beyond double
    // precision there fails only where the text reads it, and the text may leave it unread (the
    // rest of "(+A+B)" after A): the programs are recorded for finite numbers, so such a pass
    // takes the text.
    for (size_t j = 0; j < fAnschluesse.size(); ++j) {
        const TAnschluss& z = fAnschluesse[j];
        const double r = FormelZahlMitZiffern(Eingaenge[z.Eingang], z.Ziffern, fPuffer);
        if (!std::isfinite(r))
            return TextAuswerten(Eingaenge);
        fRund[MaxEingaenge + j] = r;
        // The digits only lengthen the exponent, so the sign remains that of the input.
        fNeg[MaxEingaenge + j] = fNeg[size_t(z.Eingang)];
    }
    for (size_t i = 0; i < fSpuren.size(); ++i) {
        // Other input signs would fail a sign check anyway; comparing the masks saves the replay.
        if (fSpuren[i]->Vorzeichen != vorzeichen)
            continue;
        double e = 0;
        const TLauf l = Abspielen(*fSpuren[i], e);
        if (l == TLauf::Abweichung)
            continue;
        // Moves the hit to the front and shifts those before it back by one: A, B, C with i = 2
        // becomes C, A, B. Steady inputs then match at the first attempt.
        if (i != 0)
            std::rotate(fSpuren.begin(), fSpuren.begin() + long(i), fSpuren.begin() + long(i) + 1);
        return l == TLauf::Wert ? e : FehlerWert;
    }
    const long double w = Aufnehmen();
    // Aufnehmen returns -1 when the recording was aborted. That could also be a real result, so
    // fArt is tested instead.
    if (fArt == TArt::Text)
        return TextAuswerten(Eingaenge);
    // The new recording stands at the front, where Aufnehmen inserted it.
    fSpuren.front()->Vorzeichen = vorzeichen;
    return w;
}
