#include "drivers/dmm/rahmenform.h"

#include "drivers/dmm/hidmultimeter.h"

#include <algorithm>
#include <limits>

qsizetype TRahmenForm::Laengste() const
{
    if (Art == TRahmenArt::Fest)
        return Laenge;
    if (Art == TRahmenArt::Stoss && MaxLaenge == 0)
        return std::numeric_limits<qsizetype>::max();
    return MaxLaenge > 0 ? MaxLaenge : RahmenMaxZeile;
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

bool ZeilePasst(const TRahmenForm& Form, QByteArrayView Zeile)
{
    if (Zeile.isEmpty() || Zeile.size() < Form.Laenge || Zeile.size() > Form.Laengste())
        return false;
    if (Form.Art != TRahmenArt::Start && Form.Anfang >= 0 && uint8_t(Zeile[0]) != uint8_t(Form.Anfang))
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

bool VC8x0Ende(QByteArrayView R) { return R.size() == 14 && (uint8_t(R[13]) == 232 || uint8_t(R[13]) == 225); }

bool CRLFAmEnde(QByteArrayView R) { return R.endsWith("\r\n"); }

bool UT61E(QByteArrayView R)
{
    return R.size() == 14 && CRLFAmEnde(R) && (uint8_t(R[0]) & 0xF0) == 0x30 && (uint8_t(R[6]) & 0xF0) == 0x30;
}

bool MetexWerte(QByteArrayView R)
{
    for (qsizetype z = 0; z + 14 <= R.size(); z += 14) {
        QByteArrayView wert = R.sliced(z + 2, 7).trimmed();
        if (wert.contains("OL") || wert.contains("O.L"))
            continue;
        double w = 0;
        if (!hidmulti::MesswertZahl(wert, w))
            return false;
    }
    return true;
}

} // namespace rahmenfeld
