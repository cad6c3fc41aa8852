#include "core/passkern.h"

#include "core/segment.h"

#include <algorithm>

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
    const size_t eingaenge = fEingaenge.size();
    fAufruf = TPassKernAufruf{};
    if (!B.PassKern(*this) || !fAufruf.Fn) {
        fEingaenge.resize(eingaenge);
        return false;
    }
    Aufruf = fAufruf;
    fKerne.push_back(&B);
    return true;
}

void TPassKernBau::Binden()
{
    std::sort(fKerne.begin(), fKerne.end());
    for (TKernEingang* e : fEingaenge) {
        const auto* q = static_cast<const TBauteilPin*>(e->Ort);
        bool fest = fFest(q);
        if (!fest && !q->Text.istText() && q->S && q->S->Bauteil) {
            const TIOBauteil* b = q->S->Bauteil;
            fest = std::binary_search(fKerne.begin(), fKerne.end(), b) &&
                   std::find(b->A_Pin.begin(), b->A_Pin.end(), q) != b->A_Pin.end();
        }
        if (fest) {
            e->Ort = &q->Value.Ref();
            e->UeberPin = false;
        }
    }
    fEingaenge.clear();
}

void TPassKernBau::Eingang(TKernEingang& E, const TBauteilPin& P)
{
    E.Inv = P.Invertiert;
    if (!P.ConnectedTo) {
        E.Ort = &fOffen->Value.Ref();
        E.UeberPin = false;
        return;
    }
    E.Ort = P.ConnectedTo;
    E.UeberPin = true;
    fEingaenge.push_back(&E);
}

void TPassKernBau::Ausgang(TKernAusgang& A, TBauteilPin& P)
{
    A.Inv = P.Invertiert;
    A.W = &P.Value.Ref();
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

void TPassKernBau::Kern(void (*Fn)(void*), void* Daten, const void* Block)
{
    fAufruf.Fn = Fn;
    fAufruf.Daten = Daten;
    fAufruf.Vorab = Block;
}
