// The raw TCP link's messages: a peer's byte stream, cut by the receive mode (at a separator,
// every n bytes, or as it comes). The first bytes choose mode, separator, n and the size of the
// pieces the stream arrives in. Cut at a separator or every n bytes, the messages do not depend
// on how the stream was split on its way; nothing is lost or made up (messages, separators and
// the rest give the stream again); no message exceeds the limit; the message log hands them on in
// order.

#include "drivers/net/puretcp.h"

#include <QByteArray>
#include <QList>

#include <cstddef>
#include <cstdint>

namespace {

QList<QByteArray> puretcpSchneiden(TRecMode Modus, const QByteArray& Trenner, int32_t Anzahl,
                                   const QByteArray& Strom, qsizetype Stueck, QByteArray& Rest)
{
    TNachrichtenSchnitt s;
    s.Einstellen(Modus, Trenner, Anzahl);
    QList<QByteArray> m;
    for (qsizetype i = 0; i < Strom.size(); i += Stueck)
        s.Hinzu(Strom.mid(i, Stueck), [&m](const QByteArray& n) { m << n; });
    Rest = Strom.right(s.Rest());
    return m;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 4)
        return 0;
    const TRecMode modus = TRecMode(data[0] % 3);
    static const QByteArray trenner[] = {"\r", "\r\n", "\n", "ab", QByteArray()};
    const QByteArray t = trenner[data[1] % 5];
    const int32_t anzahl = 1 + data[2] % 16;
    const qsizetype stueck = 1 + data[3] % 64;
    const QByteArray strom(reinterpret_cast<const char*>(data) + 4, qsizetype(size - 4));

    QByteArray rest;
    const QList<QByteArray> m = puretcpSchneiden(modus, t, anzahl, strom, stueck, rest);
    QByteArray wieder;
    for (const QByteArray& n : m) {
        if (n.size() > MaxTcpNachricht)
            __builtin_trap();
        wieder += n;
        if (modus == rmSync && !t.isEmpty())
            wieder += t;
    }
    if (wieder + rest != strom)
        __builtin_trap();
    if (modus != rmAll && !(modus == rmSync && t.isEmpty())) {
        QByteArray restGanz;
        if (puretcpSchneiden(modus, t, anzahl, strom, strom.size() + 1, restGanz) != m || restGanz != rest)
            __builtin_trap();
    }
    TNachrichtenLog log;
    for (const QByteArray& n : m)
        log.Hinzu(n);
    uint64_t gelesen = 0;
    QByteArray n;
    qsizetype k = m.size() - qsizetype(std::min<size_t>(size_t(m.size()), TNachrichtenLog::Max));
    while (log.Naechste(gelesen, n))
        if (k >= m.size() || n != m[k++])
            __builtin_trap();
    if (k != m.size())
        __builtin_trap();
    return 0;
}
