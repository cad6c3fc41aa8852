/*
 * Keeps a meter's channel values and display text between the frame decoder that writes them and
 * the readers, and supplies the number parsing the protocols share. SetKanalAnz comes first: it
 * sizes the array and the bound that GetMesswert and SetMesswert check. Channel values are
 * independent relaxed atomics, while the text is copied under a lock with its overload flag kept
 * beside it.
 */
#include "drivers/dmm/multimeter.h"

#include "base/translate.h"

void TMultimeter::SetKanalAnz(int32_t K)
{
    if (K < 0)
        K = 0;
    FKanalAnz = K;
    // The old array is freed here without a lock, so no other thread may read or write a channel
    // during this call.
    MesswertListe = std::make_unique<std::atomic<double>[]>(size_t(K));
    KanalNamen.clear();
    KanalKurzNamen.clear();
    const QString lang = SprachText("Kanal ", "Channel ", "Canal ");
    const QString kurz = SprachText("K", "CH", "CH");
    for (int n = 1; n <= K; ++n) {
        KanalNamen << lang + QString::number(n);
        KanalKurzNamen << kurz + QString::number(n);
    }
    AlleMesswerteInvalidieren();
}

long double TMultimeter::GetMesswert(int32_t Kanal) const
{
    if (Kanal < 1 || Kanal > FKanalAnz)
        return 0;
    return MesswertListe[size_t(Kanal - 1)].load(std::memory_order_relaxed);
}

void TMultimeter::SetMesswert(int32_t Kanal, double Wert)
{
    if (Kanal >= 1 && Kanal <= FKanalAnz)
        MesswertListe[size_t(Kanal - 1)].store(Wert, std::memory_order_relaxed);
}

void TMultimeter::AlleMesswerteInvalidieren()
{
    for (int32_t i = 0; i < FKanalAnz; ++i)
        MesswertListe[size_t(i)].store(0.0, std::memory_order_relaxed);
}

long double TMultimeter::Dekade(const QByteArray& u) const { return DekadeVon(u); }

long double DekadeVon(QByteArrayView u)
{
    // "psi" is picked out first, because its p would otherwise count as a prefix and scale by
    // 1e-12.
    if (u.isEmpty() || u == QByteArrayView("psi"))
        return 1;
    // Only the first byte decides: "mV" gives 0.001, "MOhm" 1e6, "Hz" 1. The cast lets the micro
    // sign match 181 even where char is signed.
    switch (uint8_t(u[0])) {
    case 'p':
        return 1e-12L;
    case 'n':
        return 1e-9L;
    case 'u':
    case 181:
        return 1e-6L;
    case 'm':
        return 0.001L;
    case 'K':
    case 'k':
        return 1000;
    case 'M':
        return 1e6L;
    case 'G':
        return 1e9L;
    default:
        return 1;
    }
}

QByteArray TMultimeter::TrimString(const QByteArray& s) const
{
    qsizetype a = 0, e = s.size();
    while (a < e && s[a] == ' ')
        ++a;
    while (e > a && s[e - 1] == ' ')
        --e;
    return s.mid(a, e - a);
}

QByteArray TMultimeter::ExtractNumValueString(const QByteArray& s) { return ZahlTextVon(s).toByteArray(); }

QByteArrayView ZahlTextVon(QByteArrayView s)
{
    const auto zahlZeichen = [](char c) {
        return c == '+' || c == '-' || c == '.' || c == 'E' || (c >= '0' && c <= '9');
    };
    // "DC -1.25 V" skips to the minus and yields "-1.25". The result points into the bytes of s
    // and must not outlive them.
    qsizetype a = 0;
    while (a < s.size() && !zahlZeichen(s[a]))
        ++a;
    qsizetype e = a;
    while (e < s.size() && zahlZeichen(s[e]))
        ++e;
    return s.sliced(a, e - a);
}

QByteArray TMultimeter::MesswertString() const
{
    std::lock_guard<std::mutex> g(textLock_);
    return fMesswertString;
}

void TMultimeter::SetMesswertString(const QByteArray& Text, bool AndereZeileUeber)
{
    const bool ol = AndereZeileUeber || ZeigtUeberlauf(Text);
    {
        std::lock_guard<std::mutex> g(textLock_);
        fMesswertString = Text;
    }
    fUeberlauf.store(ol, std::memory_order_release);
}

bool ZeigtUeberlauf(const QByteArray& Text)
{
    return Text.contains("OL") || Text.contains("O.L");
}
