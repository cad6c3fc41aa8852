// The correction table's pairs as a project record (the first byte even) and as an import file
// (odd). Whatever is read is a table of at least two pairs in the order the exchange sort leaves
// (checked against it for small tables), an import of more than two pairs keeps no two equal
// inputs in a row, and the record written again reads back to the same pairs.

#include "base/typedstream.h"
#include "components/analog/korrekturtabelle.h"

#include <QBuffer>
#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

namespace {

using KorrekturFuzzPaare = std::vector<std::pair<long double, long double>>;

KorrekturFuzzPaare korrekturFuzzPaare(const TKorrekturwerte& w)
{
    KorrekturFuzzPaare p;
    for (int32_t i = 0; i < w.Count(); ++i)
        p.push_back({w[i].Eingang, w[i].Ausgang});
    return p;
}

bool korrekturFuzzGleich(const KorrekturFuzzPaare& a, const KorrekturFuzzPaare& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::memcmp(&a[i].first, &b[i].first, 10) != 0 || std::memcmp(&a[i].second, &b[i].second, 10) != 0)
            return false;
    return true;
}

// The record's pairs as they stand in it, when the bytes are a record at all.
bool korrekturFuzzRecordPaare(const QByteArray& bytes, KorrekturFuzzPaare& p)
{
    QByteArray kopie = bytes;
    QBuffer b(&kopie);
    b.open(QIODevice::ReadOnly);
    try {
        TReader r(b);
        const int32_t n = r.ReadInteger();
        for (int32_t i = 0; i < n && i < 64; ++i) {
            const long double e = r.ReadFloat();
            p.push_back({e, r.ReadFloat()});
        }
        return n <= 64;
    } catch (const EReadError&) {
        return false;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    QByteArray bytes(reinterpret_cast<const char*>(data) + 1, qsizetype(size - 1));
    TKorrekturwerte w;
    const bool import = data[0] & 1;
    if (import) {
        QBuffer datei(&bytes);
        datei.open(QIODevice::ReadOnly);
        w.Importieren(datei);
    } else {
        QBuffer b(&bytes);
        b.open(QIODevice::ReadOnly);
        try {
            TReader r(b);
            w.ReadFromStream(r);
        } catch (const EReadError&) {
            return 0;
        }
    }
    const KorrekturFuzzPaare p = korrekturFuzzPaare(w);
    if (p.size() < 2)
        __builtin_trap();
    // No later input below an earlier one (NaN compares with nothing); an import keeps the first
    // of equal inputs only.
    long double groesste = 0;
    bool eins = false;
    for (size_t i = 0; i < p.size(); ++i) {
        if (p[i].first != p[i].first)
            continue;
        if (eins && p[i].first < groesste)
            __builtin_trap();
        groesste = p[i].first;
        eins = true;
        // (Two pairs may share one: the completion after the cut adds (1, 1) to a lone (1, a).)
        if (import && p.size() > 2 && i > 0 && p[i].first == p[i - 1].first)
            __builtin_trap();
    }
    // A small record against the exchange sort itself, pair by pair.
    KorrekturFuzzPaare satz;
    if (!import && korrekturFuzzRecordPaare(bytes, satz) && satz.size() >= 2) {
        for (size_t i = 0; i < satz.size(); ++i)
            for (size_t j = i + 1; j < satz.size(); ++j)
                if (satz[j].first < satz[i].first)
                    std::swap(satz[i], satz[j]);
        if (!korrekturFuzzGleich(satz, p))
            __builtin_trap();
    }
    // Written and read again: the same pairs.
    QByteArray wieder;
    {
        QBuffer b(&wieder);
        b.open(QIODevice::WriteOnly);
        TWriter wr(b);
        w.WriteToStream(wr);
    }
    QBuffer b(&wieder);
    b.open(QIODevice::ReadOnly);
    TReader r(b);
    TKorrekturwerte v;
    v.ReadFromStream(r);
    if (!korrekturFuzzGleich(korrekturFuzzPaare(v), p))
        __builtin_trap();
    for (long double x : {-1.0L, 0.0L, 0.5L, 1e30L, p.front().first, p.back().first})
        v.GetInterpoliert(x);
    return 0;
}
