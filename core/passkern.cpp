/*
 * Decides whether a component's pass can run as a kernel, and fills the address words that the
 * kernel reads and writes through. Uebersetzen clears what the previous component left, then lets
 * PassKern choose a kernel, no pass or a level.
 */
#include "core/passkern.h"

bool TIOBauteil::PassKern(TPassKernBau&)
{
    return false;
}

bool TPassKernBau::Uebersetzen(TIOBauteil& B, TPassKernAufruf& Aufruf)
{
    if (B.RunTimeEditable)
        return false;
    for (const TBauteilPin* a : B.A_Pin)
        if (a->VerbundeneAusgaenge.size() >= 2)
            return false; // the combining writer
    fAufruf = TPassKernAufruf{};
    fArt = Kernel;
    fZustand = nullptr;
    if (!B.PassKern(*this))
        return false;
    if (fArt == Ohne)
        return true;
    // A level is written to one output, so any other number of outputs means no translation.
    if (fArt == Stand)
        return B.A_Pin.size() == 1;
    if (!fAufruf.Fn)
        return false;
    Aufruf = fAufruf;
    return true;
}

void TPassKernBau::Eingang(TKernEingang& E, const TBauteilPin& P)
{
    // Open inputs read the constant high pin, so a kernel needs no null test.
    const TBauteilPin* q = P.ConnectedTo ? P.ConnectedTo : fOffen;
    const bool ueberPin = !fFest(q);
    E.Setzen(ueberPin ? static_cast<const void*>(q) : &q->Value.Ref(), ueberPin, P.Invertiert);
}

void TPassKernBau::Ausgang(TKernAusgang& A, TBauteilPin& P)
{
    A.Setzen(&P.Value.Ref(), P.Invertiert);
}

bool TPassKernBau::Pins(TIOBauteil& B, TKernEingang* E, size_t MaxE, TKernAusgang* A, size_t MaxA)
{
    if (B.E_Pin.size() > MaxE || B.A_Pin.size() > MaxA)
        return false;
    for (size_t i = 0; i < B.E_Pin.size(); ++i)
        Eingang(E[i], *B.E_Pin[i]);
    for (size_t i = 0; i < B.A_Pin.size(); ++i)
        Ausgang(A[i], *B.A_Pin[i]);
    return true;
}
