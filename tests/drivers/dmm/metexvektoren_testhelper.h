#pragma once
// The frame vectors of the fixed-line ASCII meters (tests/data/metex_frames.txt): per line a
// stream name, the kind, the channel count, the frame bytes, the values after it and the display
// text after it ("-": the frame is refused and nothing changes).

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>
#include <vector>

struct MetexVektor {
    QByteArray strom;
    QByteArray art;
    int kanaele = 0;
    QByteArray frame;
    std::vector<double> werte;
    bool verworfen = false;
    QByteArray text;
    int zeile = 0; // in the file, for messages
};

// Bytes written as hex digits.
inline QByteArray hex(const char* h) { return QByteArray::fromHex(h); }

inline QByteArray metexEntschluesseln(const QByteArray& s)
{
    QByteArray out;
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (s[i] != '\\' || i + 1 >= s.size()) {
            out += s[i];
            continue;
        }
        const char c = s[++i];
        if (c == 'r')
            out += '\r';
        else if (c == 'x' && i + 2 < s.size()) {
            out += char(s.mid(i + 1, 2).toInt(nullptr, 16));
            i += 2;
        } else
            out += c;
    }
    return out;
}

// Also the vectors of other text meters, in the same format (kind: the protocol).
inline std::vector<MetexVektor> metexVektoren(const char* Datei = "metex_frames.txt")
{
    std::vector<MetexVektor> v;
    QFile f(QStringLiteral(TESSEL_TEST_DATA "/") + QString::fromLatin1(Datei));
    if (!f.open(QIODevice::ReadOnly))
        return v;
    int nr = 0;
    while (!f.atEnd()) {
        const QByteArray zeile = f.readLine();
        ++nr;
        if (zeile.startsWith('#') || zeile.trimmed().isEmpty())
            continue;
        const QList<QByteArray> teile = zeile.trimmed().split('|');
        if (teile.size() != 6)
            continue;
        MetexVektor m;
        m.zeile = nr;
        m.strom = teile[0].trimmed();
        m.art = teile[1].trimmed();
        m.kanaele = teile[2].trimmed().toInt();
        m.frame = metexEntschluesseln(teile[3].mid(1, teile[3].size() - 2));
        for (const QByteArray& w : teile[4].simplified().split(' '))
            m.werte.push_back(w.toDouble());
        const QByteArray text = teile[5].trimmed();
        m.verworfen = text == "-";
        m.text = m.verworfen ? QByteArray() : metexEntschluesseln(text);
        v.push_back(std::move(m));
    }
    return v;
}
