#include "drivers/dmm/rahmenform.h"

#include <algorithm>

qsizetype TRahmenForm::Laengste() const
{
    if (Art == TRahmenArt::Fest)
        return Laenge;
    return MaxLaenge > 0 ? MaxLaenge : RahmenMaxZeile;
}

bool TZeilenStand::Nimmt(qsizetype n)
{
    if (n != Anders)
        AndersAnz = 0;
    if (Laenge == 0 || n == Laenge || AndersAnz + 1 >= kWechsel) {
        Laenge = uint16_t(n);
        Anders = 0;
        AndersAnz = 0;
        return true;
    }
    Anders = uint16_t(n);
    ++AndersAnz;
    return false;
}

bool RahmenPasst(const TRahmenForm& Form, QByteArrayView Puffer, qsizetype p)
{
    const qsizetype L = Form.Laenge;
    if (p < 0 || p + L > Puffer.size() || L == 0)
        return false;
    const QByteArrayView r = Puffer.sliced(p, L);
    if (Form.Anfang >= 0 && uint8_t(r[0]) != uint8_t(Form.Anfang))
        return false;
    return !Form.Pruefen || Form.Pruefen(r);
}

bool ZeilePasst(const TRahmenForm& Form, QByteArrayView Zeile, qsizetype EndeLaenge)
{
    // A burst without its end is measured as if its end followed.
    const qsizetype ende = Form.Art == TRahmenArt::Zeile && Form.Ende ? QByteArrayView(Form.Ende).size() : 1;
    const qsizetype laenge = Zeile.size() - EndeLaenge + (Form.Art == TRahmenArt::Zeile ? ende : EndeLaenge);
    if (Zeile.isEmpty() || laenge < Form.Laenge || laenge > Form.Laengste())
        return false;
    if (Form.Art == TRahmenArt::Zeile && Form.Anfang >= 0 && uint8_t(Zeile[0]) != uint8_t(Form.Anfang))
        return false;
    return !Form.Pruefen || Form.Pruefen(Zeile);
}

qsizetype ZeilenEnde(const TRahmenForm& Form, QByteArrayView Puffer, qsizetype i)
{
    if (!Form.Ende)
        return Puffer[i] == '\r' || Puffer[i] == '\n' ? 1 : 0;
    const QByteArrayView ende(Form.Ende);
    return Puffer.sliced(i).startsWith(ende) ? ende.size() : 0;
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
