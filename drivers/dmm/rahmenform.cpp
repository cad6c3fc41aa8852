#include "drivers/dmm/rahmenform.h"

#include <algorithm>

bool RahmenPasst(const TRahmenForm& Form, QByteArrayView Puffer, qsizetype p)
{
    const qsizetype L = Form.Laenge;
    if (p < 0 || p + L > Puffer.size() || L == 0)
        return false;
    const QByteArrayView r = Puffer.sliced(p, L);
    if (Form.Anfang >= 0 && uint8_t(r[0]) != uint8_t(Form.Anfang))
        return false;
    if (Form.Ende) {
        const QByteArrayView ende(Form.Ende);
        const qsizetype zeile = L / std::max<qsizetype>(Form.Zeilen, 1);
        for (qsizetype z = zeile; z <= L; z += zeile) {
            if (!r.sliced(z - ende.size(), ende.size()).startsWith(ende))
                return false;
            // In text the end stands only at the end of each line.
            if (Form.EndeNurAmEnde && r.sliced(z - zeile, zeile - ende.size()).indexOf(ende.first(1)) >= 0)
                return false;
        }
    }
    return !Form.Pruefen || Form.Pruefen(r);
}

bool ZeilePasst(const TRahmenForm& Form, QByteArrayView Zeile)
{
    if (Zeile.isEmpty() || (Form.Anfang >= 0 && uint8_t(Zeile[0]) != uint8_t(Form.Anfang)))
        return false;
    return !Form.Pruefen || Form.Pruefen(Zeile);
}

namespace rahmenfeld {

bool Zeichen0bis6(QByteArrayView R)
{
    if (R.size() < 7)
        return false;
    for (int i = 0; i < 7; ++i)
        if ((uint8_t(R[i]) & 0xF0) != 0x30)
            return false;
    return true;
}

namespace {

bool zwischenraum(char c) { return c == ' ' || c == '\r' || c == '\n'; }

} // namespace

bool DreiWorte(QByteArrayView R)
{
    int worte = 0;
    for (qsizetype i = 0; i < R.size(); ++i)
        if (!zwischenraum(R[i]) && (i == 0 || zwischenraum(R[i - 1])))
            ++worte;
    return worte == 3;
}

bool EineZahl(QByteArrayView R)
{
    const auto zahlZeichen = [](char c) { return (c >= '0' && c <= '9') || c == '.'; };
    int laeufe = 0;
    for (qsizetype i = 0; i < R.size(); ++i)
        if (zahlZeichen(R[i]) && (i == 0 || !zahlZeichen(R[i - 1])))
            ++laeufe;
    return laeufe == 1;
}

bool IndexNibbles(QByteArrayView R)
{
    for (qsizetype i = 0; i < R.size(); ++i)
        if ((uint8_t(R[i]) >> 4) != i + 1)
            return false;
    return true;
}

bool Sartorius(QByteArrayView R)
{
    const qsizetype n = R.size() - 2; // without CR LF
    if (n < 13 || n > 16 || (R[0] != '+' && R[0] != '-'))
        return false;
    // Its sign is the line's only one: a line cut short with the next glued to it has two.
    for (qsizetype i = 1; i < n; ++i)
        if (R[i] == '+' || R[i] == '-')
            return false;
    return true;
}

bool VC8x0Ende(QByteArrayView R) { return R.size() == 14 && (uint8_t(R[13]) == 232 || uint8_t(R[13]) == 225); }

} // namespace rahmenfeld
